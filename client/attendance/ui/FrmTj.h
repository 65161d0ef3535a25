// The period statistics "考勤统计处理": the day statistics stored by the
// daily revision, summed per employee of one department (or of all) over a
// range of days, on two tabs: attendance figures with a "合计" row, and
// the shifts worked. Either tab can be viewed and printed through the common
// result window or written to a text file.
//
// A run (and a department load) holds the window busy: the wait cursor, the
// department choice, the dates, the run, print and file buttons and closing
// are refused meanwhile; CmdStop stays usable, and a click on it ends the
// run after the day being read.
//
// The run names, in one box at its end, the days it left out: a day whose
// figures could not be read, and a day saved in part (one of its two items
// stored, the other not), which would otherwise sum as a day nobody came.
#pragma once

#include "client/common/ui/WindowBusy.h"

#include <QWidget>

class QComboBox;
class QDateEdit;
class QTabWidget;

namespace hostra {

class FlexGrid;
class ImageButton;
class ProtocolApi;

class FrmTj : public QWidget {
    Q_OBJECT
public:
    static inline const QString kCaption = QStringLiteral("考勤统计处理");
    static inline const QString kAllDepartments = QStringLiteral("所有部门");
    // What the run's closing box says of the days saved in part, before
    // their dates.
    static inline const QString kHalfSavedDaysText =
        QStringLiteral("以下日期的考勤统计数据不完整（只保存了一部分），未计入本表，请重新生成并保存该日统计：");

    explicit FrmTj(QWidget* owner = nullptr);
    explicit FrmTj(ProtocolApi& api, QWidget* owner = nullptr);

    QDateEdit* KsDate() const { return m_ksDate; }
    QDateEdit* JsDate() const { return m_jsDate; }
    QComboBox* ComBm() const { return m_comBm; }
    ImageButton* CmdTj() const { return m_cmdTj; }
    ImageButton* CmdStop() const { return m_cmdStop; }
    ImageButton* CmdPrint() const { return m_cmdPrint; }
    ImageButton* CmdFile() const { return m_cmdFile; }
    QTabWidget* SSTab1() const { return m_ssTab1; }
    FlexGrid* KqtjQd() const { return m_kqtjQd; }
    FlexGrid* BctjQd() const { return m_bctjQd; }
    // The department loaded last (ComBm's tag).
    QString ComBmTag() const { return m_comBmTag; }
    bool Busy() const { return m_busy; }

    // The total row of the columns whose caption occurs anywhere inside the
    // comma-separated list (a plain substring match), for any grid.
    static void SetTotal(FlexGrid& grid, const QString& columns, const QString& format);

public slots:
    void ComBm_Click();
    void CmdTj_Click();
    void CmdStop_Click();
    void CmdPrint_Click();
    void CmdFile_Click();
    void KqtjQd_DblClick();

private:
    void Form_Load();
    void setBusy(bool busy);
    enum class Load { Done, Unread, Gone };
    // Appends the employees of one department to both grids; Gone when the
    // window went meanwhile, Unread (nothing appended) when the department's
    // records could not be read.
    Load loadDepartment(const QString& department);
    // True once the department list has been read; a list the opening could
    // not read is read again here (its departments put before 所有部门), and
    // told when it still cannot be.
    bool departmentsRead();
    void tellUnread(const QString& text);

    ProtocolApi& m_api;
    QDateEdit* m_ksDate = nullptr;
    QDateEdit* m_jsDate = nullptr;
    QComboBox* m_comBm = nullptr;
    ImageButton* m_cmdTj = nullptr;
    ImageButton* m_cmdStop = nullptr;
    ImageButton* m_cmdPrint = nullptr;
    ImageButton* m_cmdFile = nullptr;
    QTabWidget* m_ssTab1 = nullptr;
    FlexGrid* m_kqtjQd = nullptr;
    FlexGrid* m_bctjQd = nullptr;
    QString m_comBmTag;
    // The department list was read: 所有部门 lists it whole.
    bool m_departmentsRead = false;
    WindowBusyFlag m_busy{this};
};

}  // namespace hostra

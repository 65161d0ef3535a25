// The business-report window "营业报表处理": the operator picks a report kind
// (BbZl) and a day or a span of days (StDay, EndDay) and makes the report
// into the grid BbQd, which can then be sorted by a click on a caption, saved
// as text (CmdFile) or printed through the common result window (CmdPrint).
// The reports themselves are made by the rules (client/reports/rules); the
// window lays out the kind, gathers the dates and shows the rows.
#pragma once

#include "client/reports/rules/ReportKind.h"

#include <QWidget>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;

namespace hostra {

class FlexGrid;
class ImageButton;

class YybbFrm : public QWidget {
    Q_OBJECT
public:
    // Told after a report whose parts could not be read, the parts following.
    static inline const QString kUnreadText = QStringLiteral("以下部分读取失败，报表不完整，请重试：");

    explicit YybbFrm(QWidget* owner = nullptr);

    QLabel* BbBt() const { return m_bbBt; }
    QLabel* Label12() const { return m_label12; }
    QLineEdit* Jsr() const { return m_jsr; }
    FlexGrid* BbQd() const { return m_bbQd; }
    QLabel* Label6(int index) const { return m_label6[index]; }
    QComboBox* BbZl() const { return m_bbZl; }
    QDateEdit* StDay() const { return m_stDay; }
    QDateEdit* EndDay() const { return m_endDay; }
    ImageButton* MakeCmd() const { return m_makeCmd; }
    ImageButton* CmdStop() const { return m_cmdStop; }
    ImageButton* CmdFile() const { return m_cmdFile; }
    ImageButton* CmdPrint() const { return m_cmdPrint; }

    // The kind the window is laid out for ("" before the first layout).
    QString BbZlTag() const { return m_bbZlTag; }
    // A report is being made: the wait pointer shows and closing is refused.
    bool Busy() const { return m_busy; }

    // The daily occupancy reports and their span statistics.
    void MakeKfxsRb();
    void MakeLcxsRb();
    void MakeKfztRb();
    void MakeKfxsTj();
    void MakeLcxsTj();
    // The income statistics of the chosen kind over its charge item.
    void MakeFyTj(const QString& item);
    void MakeTdFyTj(const QString& item);

public slots:
    void Form_Load();
    void BbZl_Click();
    void BbZl_Change();
    void BbQd_Click();
    void MakeCmd_Click();
    void CmdFile_Click();
    void CmdPrint_Click();
    void CmdStop_Click();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void ListInHouseGuests();
    void DayList(const reports::ReportKind& kind);
    // The occupancy report of the action's kind into the grid.
    void MakeOccupancy(reports::ReportAction action);
    // The grid's rows as texts, and the rows shown in the grid.
    reports::ReportRows GridRows() const;
    void ShowRows(const reports::ReportRows& rows);
    void SetBusy(bool busy);
    // Tells the parts of the report just shown that could not be read.
    void TellUnread(const QStringList& parts);

    QLabel* m_bbBt;
    QLabel* m_label12;
    QLineEdit* m_jsr;
    FlexGrid* m_bbQd;
    QLabel* m_label6[3];
    QComboBox* m_bbZl;
    QDateEdit* m_stDay;
    QDateEdit* m_endDay;
    ImageButton* m_makeCmd;
    ImageButton* m_cmdStop;
    ImageButton* m_cmdFile;
    ImageButton* m_cmdPrint;
    QString m_bbZlTag;
    bool m_busy = false;
};

}  // namespace hostra

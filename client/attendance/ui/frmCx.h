// The attendance record query "员工考勤纪录查询": the clock records of a
// range of days that match conditions stated in the common query window,
// one row per event with all its fields; a click on a photo cell shows the
// photo, printing goes through the common result window, and a running
// query can be stopped, by its stop button or by closing the window.
#pragma once

#include "client/attendance/rules/AttendanceDayDb.h"

#include <QWidget>

class QLabel;

namespace hostra {

class FlexGrid;
class ImageButton;
class ProtocolApi;

class frmCx : public QWidget {
    Q_OBJECT
public:
    static inline const QString kCaption = QStringLiteral("员工考勤纪录查询");
    static inline const QString kQueryCaption = QStringLiteral("请输入员工考勤记录信息查询组合条件");
    static inline const QString kPrintTitle = QStringLiteral("员工考勤统计表");

    explicit frmCx(QWidget* owner = nullptr);
    frmCx(ProtocolApi& api, QWidget* owner = nullptr);

    ImageButton* Scancmd() const { return m_scancmd; }
    ImageButton* CmdStop() const { return m_cmdStop; }
    ImageButton* CmdPrint() const { return m_cmdPrint; }
    QLabel* LstLb() const { return m_lstLb; }
    FlexGrid* Kqqd() const { return m_kqqd; }

    // Whether a query runs (CmdStop enabled while it does).
    bool Querying() const { return m_querying; }

    // The attendance helpers of this window, with its own remembered day
    // database.
    QString CreateRVL(const QString& date);
    QString DownZhaop(const QString& photoName);
    qint16 CompuMin(const QString& time) const;

public slots:
    void Scancmd_Click();
    void CmdStop_Click();
    void Kqqd_Click();
    void CmdPrint_Click();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Form_Load();
    void runQuery(const QString& conditions, const QDate& first, const QDate& last);

    ProtocolApi& m_api;
    DayDbNamer m_namer;
    ImageButton* m_scancmd = nullptr;
    ImageButton* m_cmdStop = nullptr;
    ImageButton* m_cmdPrint = nullptr;
    QLabel* m_lstLb = nullptr;
    FlexGrid* m_kqqd = nullptr;
    bool m_querying = false;
    bool m_closeAfterQuery = false;
};

}  // namespace hostra

// The parameter window "宾馆系统基本参数": shows the ParameterSet on five
// tabs (read-only entries disabled) and passes the few edits back to it, and
// on its last tab edits the workday calendar. Readers of parameters never
// need this window: they read the ParameterSet.
//
// The window is never closed during the run: a close request is refused
// while it is shown or busy, and it hides itself when it loses activation,
// keeping the grid and every edit.
#pragma once

#include "client/common/ui/WindowBusy.h"
#include "client/core/WorkdayCalendar.h"

#include <QTimer>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QTabWidget;
class QToolButton;

namespace hostra {

class ClockService;
class FlexGrid;
class ParameterSet;
class ServApi;
class Transport;
struct LoginSession;

class ParaFrm : public QWidget {
    Q_OBJECT
public:
    static inline const QString kCaption = QStringLiteral("宾馆系统基本参数");
    static inline const QString kLoadMark = QStringLiteral("Load");
    static inline const QString kLoadedMark = QStringLiteral("Loaded");
    static inline const QString kCalendarUnread = QStringLiteral("工作日定义信息读取失败，请重试！");
    static inline const QString kPastDate =
        QStringLiteral("没有必要设定以前的日期，正确的做法应该在考勤之前定义好以后的特殊工作日！");
    static constexpr int kTimerMs = 500;

    ParaFrm(ParameterSet& parameters, ServApi& api, const Transport& transport, const LoginSession& session,
            ClockService& clock, QWidget* owner = nullptr);
    // Over the program's parameters, connection, operator and clock.
    explicit ParaFrm(QWidget* owner = nullptr);
    ~ParaFrm() override;

    WorkdayCalendar& calendar() { return m_calendar; }
    FlexGrid& grid() { return *m_grid; }
    QTimer& timer1() { return m_timer1; }
    QTabWidget& tabs() { return *m_tabs; }
    bool busy() const { return m_busy; }

    // Loads the calendar once, when connected and an operator is logged in.
    void Timer1_Timer();
    void AddRq_Click();
    void DelRq_Click();
    void SaveRq_Click();
    // The picker's value against "now": an earlier one is refused and reset.
    void Tsrq_Check();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    QWidget* buildTab(int tab);
    QWidget* buildCalendar();
    QWidget* control(const QString& name);
    void refreshGrid();
    // The calendar read (again, after a load without an answer) before the
    // operator's change is made on it; false, told, while it cannot be read.
    bool calendarRead();
    void setBusy(bool busy);
    void message(const QString& text, const QString& title);

    ParameterSet& m_parameters;
    const Transport& m_transport;
    const LoginSession& m_session;
    ClockService& m_clock;
    WorkdayCalendar m_calendar;
    // The connection the calendar is saved through.
    ServApi& m_api;

    QTabWidget* m_tabs = nullptr;
    FlexGrid* m_grid = nullptr;
    QComboBox* m_rqsm = nullptr;
    QDateEdit* m_tsrq = nullptr;
    QComboBox* m_hsxq = nullptr;
    QToolButton* m_addRq = nullptr;
    QToolButton* m_delRq = nullptr;
    QToolButton* m_saveRq = nullptr;
    QTimer m_timer1;
    bool m_shown = false;
    WindowBusyFlag m_busy{this};
    bool m_messaging = false;
    bool m_checking = false;
    // The grid shows the stored calendar (its last load was answered).
    bool m_calendarRead = true;
};

}  // namespace hostra

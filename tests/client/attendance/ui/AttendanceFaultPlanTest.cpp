// The attendance saves under the fault plan: a swipe at the terminal (the
// first of a new day, and one in a day already open whose key is taken), a
// clock row revised, an absence added or deleted by hand or its class
// revised, and the closing of a day (the
// absence list generated, the day statistics stored), each with one request
// refused or its reply lost, followed by the operator's retry and compared
// with the undisturbed save; the revision window's loading too. The monthly
// report runs as the loading of the report window, the clock-in list as its
// act. Beside them, a revision or an absence left unconfirmed and made once
// more, and a swipe left unconfirmed at a terminal opened again.
#include "client/attendance/rules/AbsenceList.h"
#include "client/attendance/rules/AttendanceDayDb.h"
#include "client/attendance/rules/ClockRecord.h"
#include "client/attendance/rules/ClockRegistration.h"
#include "client/attendance/rules/ClockRevision.h"
#include "client/attendance/rules/DayStatistics.h"
#include "client/attendance/rules/AttendanceMonthDb.h"
#include "client/attendance/rules/MonthlyReport.h"
#include "client/attendance/rules/WholeItemRecords.h"
#include "client/attendance/ui/FrmKq.h"
#include "client/attendance/ui/FrmKqCount.h"
#include "client/attendance/ui/frmCheck.h"
#include "client/common/rules/KeptRetry.h"
#include "client/common/rules/ReadChecked.h"
#include "client/common/rules/SettledWrite.h"
#include "client/common/ui/WaitFrm.h"
#include "client/core/LoginSession.h"
#include "client/devices/ui/AutoCam.h"
#include "client/personnel/rules/StaffDatabases.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/ImageButton.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"
#include "shared/text/TimeStamp.h"
#include "tests/client/attendance/rules/MonthDbTestSupport.h"
#include "tests/support/FakeCaptureBackend.h"
#include "tests/support/FaultPlan.h"
#include "tests/support/ForwardingProtocolApi.h"
#include "tests/support/GridTestSupport.h"
#include "tests/support/KeyboardInput.h"
#include "tests/support/RecordingClockFeedback.h"
#include "tests/support/RecordingPopupNotifier.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTabWidget>

#include <vector>

#include <gtest/gtest.h>

namespace hostra::test::faults {

namespace {

using tavo::GetTagValue;

const QString kFrontDesk = QStringLiteral("前厅部");

QString Summary(const QString& number, const QString& name, const QString& card)
{
    return QStringLiteral("<编号>%1</编号>\r\n<姓名>%2</姓名>\r\n<所在部门>前厅部</所在部门>\r\n<职务>服务员</职务>\r\n"
                          "<识别卡号>%3</识别卡号>")
        .arg(number, name, card);
}

// Both employees of the staff databases, with a morning and an afternoon
// shift in their detail records.
void PutStaff(ProtocolApi& api)
{
    const QString periods =
        QStringLiteral("<01><班次名称>早班</班次名称><缺勤折算>0.5</缺勤折算><开始时间>08:00:00</开始时间><可提前>15</可提前>"
                       "<结束时间>12:00:00</结束时间><可延迟>15</可延迟><考勤方式>常规</考勤方式><星期设定>1111111</星期设定>"
                       "</01><02><班次名称>午班</班次名称><缺勤折算>0.5</缺勤折算><开始时间>13:00:00</开始时间>"
                       "<可提前>15</可提前><结束时间>17:00:00</结束时间><可延迟>15</可延迟><考勤方式>常规</考勤方式>"
                       "<星期设定>1111111</星期设定></02>");
    for (const QString& db : {StaffDatabases::Summary(), StaffDatabases::Detail()}) {
        ASSERT_EQ(api.CreateDatabase(db), 0);
        ASSERT_EQ(api.CreateItem(db, kFrontDesk, QString()), 0);
    }
    const QList<std::array<QString, 3>> staff{{QStringLiteral("0001"), QStringLiteral("张三"), QStringLiteral("8800000001")},
                                              {QStringLiteral("0002"), QStringLiteral("李四"), QStringLiteral("8800000002")}};
    for (const auto& [number, name, card] : staff) {
        ASSERT_EQ(api.WriteRecord(StaffDatabases::Summary(), kFrontDesk, number, Summary(number, name, card)), 0);
        ASSERT_EQ(api.WriteRecord(StaffDatabases::Detail(), kFrontDesk, number,
                                  QStringLiteral("<编号>%1</编号>\r\n<姓名>%2</姓名>\r\n<所在部门>前厅部</所在部门>\r\n"
                                                 "<考勤时段>%3</考勤时段>")
                                      .arg(number, name, periods)),
                  0);
    }
}

void NewDay(ProtocolApi& api, const QString& db)
{
    ASSERT_EQ(api.CreateDatabase(db), 0);
    ASSERT_EQ(api.CreateItem(db, kClockItem, QString()), 0);
    ASSERT_EQ(api.CreateItem(db, kAbsenceItem, QString()), 0);
}

QString Event(const QString& number, const QString& name, const QString& time, const QString& direction,
              const QString& shift)
{
    return QStringLiteral("<编号>%1</编号>\r\n<姓名>%2</姓名>\r\n<所在部门>前厅部</所在部门>\r\n<实到时间>%3</实到时间>\r\n"
                          "<状态>正常</状态>\r\n<班次名称>%5</班次名称>\r\n<考勤方式>常规</考勤方式>\r\n<考勤功能>%4</考勤功能>")
        .arg(number, name, time, direction, shift);
}

// ---- the terminal ----

// One card swiped at the terminal; the next ordinary action is the second
// employee's swipe in the same second.
class TerminalSwipe final : public FaultScenario {
public:
    // newDay: the terminal was opened the evening before and the swipe is the
    // first of the day, so the day database is created by it. Otherwise the
    // day is open and another terminal's event holds the swipe's second.
    // laterSelf: the other record is the same employee's swipe at 13:00:05,
    // of the morning's direction as the terminal decides it: an event of
    // its own, never taken for the morning's swipe kept unconfirmed.
    explicit TerminalSwipe(bool newDay, bool laterSelf = false) : m_newDay(newDay), m_laterSelf(laterSelf) {}
    ~TerminalSwipe() override
    {
        m_window.reset();
        tavo::SetTimeStampSource({});
        Parameters().setOption(QStringLiteral("KqQdSx"), m_wasRefreshing);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void setUp(PlanRun& run) override
    {
        PutStaff(run.inspector());
        if (!m_newDay) {
            NewDay(run.inspector(), dayDb());
            ASSERT_EQ(run.inspector().WriteRecord(dayDb(), kClockItem, QStringLiteral("270310080003"),
                                                  Event(QStringLiteral("0900"), QStringLiteral("他人"),
                                                        QStringLiteral("08:00:03"), QStringLiteral("上班"),
                                                        QStringLiteral("早班"))),
                      0);
        }
    }
    void prepare(PlanRun& run) override
    {
        m_wasRefreshing = Parameters().option(QStringLiteral("KqQdSx")) != 0;
        Parameters().setOption(QStringLiteral("KqQdSx"), false);
        // The server's clock is the client's: the rule asks the server.
        FixedClock& clock = run.clock();
        tavo::SetTimeStampSource([&clock] { return clock.now(); });
        clock.set(m_newDay ? QDateTime(QDate(2027, 3, 9), QTime(23, 59, 50))
                           : QDateTime(QDate(2027, 3, 10), QTime(7, 59, 0)));
        m_camera = std::make_unique<AutoCam>(std::make_unique<FakeCaptureBackend>(0));
        open(run);
        run.clock().set(QDateTime(QDate(2027, 3, 10), QTime(8, 0, 3)));
    }
    // The terminal closed and started again (the swipe is retried in the
    // same second: a second event would take another key); a restart reads
    // the keeper anew in between.
    bool reopen(PlanRun& run) override
    {
        reopenTerminal(run, false);
        return true;
    }
    bool restart(PlanRun& run) override
    {
        reopenTerminal(run, true);
        return true;
    }
    // The terminal logs each time it is opened; the saves are compared.
    QStringList log(PlanRun& run) override
    {
        QStringList lines = FaultScenario::log(run);
        lines.removeAll(QStringLiteral("启动员工考勤登记|"));
        return lines;
    }
    // 李四 swipes first; or 张三 himself in the afternoon, told (on the
    // terminal) that his morning swipe stands when it was kept.
    bool otherRecord(PlanRun& run) override
    {
        if (!m_laterSelf) {
            swipe(QStringLiteral("8800000002"));
            return true;
        }
        run.clock().set(QDateTime(QDate(2027, 3, 10), QTime(13, 0, 5)));
        m_feedback.calls.clear();
        swipe(QStringLiteral("8800000001"));
        m_toldStands = !m_feedback.calls.filter(QStringLiteral("|") + kKeptSettledPrefix).isEmpty() &&
                       m_feedback.calls.filter(QStringLiteral("没有保存")).isEmpty();
        return true;
    }
    // The employee's retry with a note typed at the terminal this time: the
    // kept swipe found standing within the repeat interval is his retry
    // whatever its note, one not stored is stored with the note.
    bool remarkChanged(PlanRun& run) override
    {
        (void)run;
        m_note = QStringLiteral("补录");
        return true;
    }
    QString cannotMeet(RetryMode mode) const override
    {
        if (mode == RetryMode::EqualRecord)
            return QStringLiteral("nobody at the terminal can be asked: the same employee's swipe of the same "
                                  "direction within the repeat interval is his retry of the kept one, a later one an "
                                  "event of its own (the swipe of the same employee an hour later)");
        return {};
    }
    Reported act(PlanRun& run) override
    {
        (void)run;
        // Told that his swipe stands, the employee does not swipe again.
        if (std::exchange(m_toldStands, false))
            return Reported::Done;
        m_feedback.calls.clear();
        if (!m_note.isEmpty())
            m_window->Kqsm()->setText(m_note);
        swipe(QStringLiteral("8800000001"));
        return m_feedback.calls.contains(QStringLiteral("sound:") + ParaTexts().Text(QStringLiteral("KqCg")))
                   ? Reported::Done
                   : Reported::Told;
    }
    void next(PlanRun& run) override
    {
        (void)run;
        swipe(QStringLiteral("8800000002"));
    }
    QStringList invariants(PlanRun& run) override
    {
        QStringList faults;
        // Every row with a key shows an event the day holds under that key.
        FlexGrid& list = *m_window->Kqqd();
        const int keyCol = int(ClockRecord::ListHeaders().indexOf(clock_tag::kKey));
        const int numberCol = int(ClockRecord::ListHeaders().indexOf(clock_tag::kNumber));
        for (int r = 1; r < list.Rows(); ++r) {
            const QString key = list.TextMatrix(r, keyCol);
            if (key.isEmpty() || key == kNotStored || key == kNotConfirmed)
                continue;
            const CheckedRead read = ReadChecked(run.inspector(), dayDb(), kClockItem, key);
            if (read.outcome != ReadOutcome::Found ||
                GetTagValue(read.value, QStringLiteral("编号")) != list.TextMatrix(r, numberCol))
                faults.append(QStringLiteral("the list shows %1 stored under %2, the day holds %3")
                                  .arg(list.TextMatrix(r, numberCol), key, read.value));
        }
        return faults;
    }

private:
    void open(PlanRun& run)
    {
        FrmKq::Seams seams;
        seams.api = &run.api();
        seams.camera = m_camera.get();
        seams.feedback = &m_feedback;
        seams.workdays = [](const QString&, QString&) { return 0; };
        seams.random = [] { return 0.5; };
        seams.machineNumber = QStringLiteral("12345678");
        m_window = std::make_unique<FrmKq>(seams);
        m_window->Timer1()->stop();
        ASSERT_TRUE(ShowActive(m_window.get()));
    }
    void reopenTerminal(PlanRun& run, bool restart)
    {
        m_window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (restart)
            run.restartKeeper();
        open(run);
    }
    QString dayDb() const { return QStringLiteral("Kqxx\\2703\\270310.rvl"); }
    void swipe(const QString& code)
    {
        for (const QChar c : code)
            PressKey(KeyFor(c), QString(c));
        PressEnterKey();
    }
    bool m_newDay;
    bool m_laterSelf;
    bool m_toldStands = false;
    QString m_note;
    bool m_wasRefreshing = false;
    RecordingClockFeedback m_feedback;
    std::unique_ptr<AutoCam> m_camera;
    std::unique_ptr<FrmKq> m_window;
};

// ---- the revision window: yesterday, 2027-03-09 ----

const QString kYesterdayDb = QStringLiteral("Kqxx\\2703\\270309.rvl");

// 0001 came and went in the morning; 0002 came in the morning only.
void PutYesterday(ProtocolApi& api)
{
    PutStaff(api);
    NewDay(api, kYesterdayDb);
    const QList<std::array<QString, 5>> events{
        {"0001", "张三", "07:55:00", "上班", "早班"},
        {"0001", "张三", "12:05:00", "下班", "早班"},
        {"0002", "李四", "07:58:00", "上班", "早班"}};
    for (const auto& [number, name, time, direction, shift] : events) {
        const QString key = QStringLiteral("270309") + QString(time).remove(QLatin1Char(':'));
        ASSERT_EQ(api.WriteRecord(kYesterdayDb, kClockItem, key, Event(number, name, time, direction, shift)), 0);
    }
}

class RevisionScenario : public FaultScenario {
public:
    ~RevisionScenario() override
    {
        m_window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void setUp(PlanRun& run) override { PutYesterday(run.inspector()); }
    void prepare(PlanRun& run) override
    {
        run.clock().set(QDateTime(QDate(2027, 3, 10), QTime(9, 0)));
        CurrentSession().userName = QStringLiteral("王经理");
    }
    // The window opened on yesterday: the shift periods of every employee,
    // the day's clock records and absences.
    Reported load(PlanRun& run) override
    {
        const int mark = run.mark();
        const int alerts = int(m_notifier.alerts.size());
        m_window = std::make_unique<frmCheck>(run.api(), [](const QString&, QString& weekday) {
            weekday.clear();
            return 0;
        });
        m_window->resize(1400, 800);
        EXPECT_TRUE(ShowActive(m_window.get()));
        return told(run, mark, alerts) ? Reported::Told : Reported::Done;
    }
    // What the revision acts on: the shift periods, the clock records and the
    // absences, row by row.
    QStringList shown(PlanRun& run) override
    {
        (void)run;
        QStringList lines;
        const std::pair<const char*, FlexGrid*> grids[] = {
            {"shifts", m_window->KqsdQd()}, {"clocks", m_window->Kqqd()}, {"absences", m_window->KqqqQd()}};
        for (const auto& [name, grid] : grids) {
            for (int r = 1; r < grid->Rows(); ++r)
                lines.append(QString::fromUtf8(name) + QLatin1Char(' ') + grid->Matrix().RowTexts(r).join(QLatin1Char('|')));
        }
        return lines;
    }

    // The window closed and opened again; a restart reads the keeper anew
    // in between. It settles what it kept as it opens.
    bool reopen(PlanRun& run) override
    {
        reopenWindow(run, false);
        return true;
    }
    bool restart(PlanRun& run) override
    {
        reopenWindow(run, true);
        return true;
    }

protected:
    // Told: an alert or a message since the mark.
    bool told(PlanRun& run, int mark, int alerts) const
    {
        return !run.messagesSince(mark).isEmpty() || int(m_notifier.alerts.size()) > alerts;
    }
    void reopenWindow(PlanRun& run, bool restart)
    {
        m_window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (restart)
            run.restartKeeper();
        load(run);
    }
    // 0002's 07:58 record moved to the afternoon shift with a click on its
    // shift cell: a record of its own.
    void reviseOtherRow()
    {
        m_window->KqTab()->setCurrentIndex(0);
        m_window->Kqbc()->setCurrentText(QStringLiteral("午班"));
        ClickCell(*m_window->Kqqd(), int(Column(*m_window->Kqqd(), revision_col::kKey).indexOf("270309075800")) + 1,
                  revision_col::kShiftName);
    }

    RecordingPopupNotifier m_notifier;
    std::unique_ptr<frmCheck> m_window;
};

// The 12:05 record of 0001 moved to the afternoon shift with a click on its
// shift cell; the next ordinary action revises 0002's record the same way.
class ClockRowRevision final : public RevisionScenario {
public:
    Reported load(PlanRun& run) override
    {
        const Reported loaded = RevisionScenario::load(run);
        m_window->KqTab()->setCurrentIndex(0);
        m_window->Kqbc()->setCurrentText(QStringLiteral("午班"));
        return loaded;
    }
    Reported act(PlanRun& run) override
    {
        const int mark = run.mark();
        const int alerts = int(m_notifier.alerts.size());
        ClickCell(*m_window->Kqqd(), row(QStringLiteral("270309120500")), revision_col::kShiftName);
        return told(run, mark, alerts) ? Reported::Told : Reported::Done;
    }
    void next(PlanRun& run) override
    {
        (void)run;
        ClickCell(*m_window->Kqqd(), row(QStringLiteral("270309075800")), revision_col::kShiftName);
    }
    bool asksBeforeStoringAgain() const override { return true; }
    // 0002's record revised first, the window then as the clerk left it.
    bool otherRecord(PlanRun& run) override
    {
        (void)run;
        reviseOtherRow();
        return true;
    }
    // Another revision of the same record (its mark "删除" set), answered 是.
    bool equalRecord(PlanRun& run) override
    {
        (void)run;
        ClickCell(*m_window->Kqqd(), row(QStringLiteral("270309120500")), revision_col::kMark);
        return true;
    }
    QString cannotMeet(RetryMode mode) const override
    {
        if (mode == RetryMode::RemarkChanged)
            return QStringLiteral("a shift revised by a click carries no remark: the record's note is a revision of "
                                  "its own cell, asked as a revision of the same record");
        return {};
    }
    QStringList invariants(PlanRun& run) override
    {
        // Every row shows the shift and the reviser its record holds, but
        // for one whose revision was told "保存未确认" (the keeper holds it):
        // which of the two stands is not known, and the row shows the one
        // it read.
        QStringList faults;
        FlexGrid& grid = *m_window->Kqqd();
        const QList<KeptWrite> kept = run.keeper().entries(AttendanceCheckScope());
        for (int r = 1; r < grid.Rows(); ++r) {
            const QString key = grid.TextMatrix(r, revision_col::kKey);
            if (std::any_of(kept.cbegin(), kept.cend(), [&key](const KeptWrite& e) { return e.key == key; }))
                continue;
            const QString stored = run.inspector().ReadRecord(kYesterdayDb, kClockItem, key);
            for (const auto& [col, tag] : {std::pair{revision_col::kShiftName, QStringLiteral("班次名称")},
                                           std::pair{revision_col::kReviser, QStringLiteral("修订人")}}) {
                if (grid.TextMatrix(r, col) != GetTagValue(stored, tag))
                    faults.append(QStringLiteral("row %1 shows %2 %3, the record holds %4")
                                      .arg(key, tag, grid.TextMatrix(r, col), GetTagValue(stored, tag)));
            }
        }
        return faults;
    }

private:
    int row(const QString& key) const
    {
        return int(Column(*m_window->Kqqd(), revision_col::kKey).indexOf(key)) + 1;
    }
};

// The absence list generated and stored (confirmed with Yes): 0002 never
// clocked out of the morning shift and has no afternoon; 0001 has no
// afternoon.
class AbsenceGenerationRun final : public RevisionScenario {
public:
    Reported load(PlanRun& run) override
    {
        const Reported loaded = RevisionScenario::load(run);
        m_window->QsLb()->setCurrentText(QStringLiteral("病假"));
        return loaded;
    }
    Reported act(PlanRun& run) override
    {
        const int mark = run.mark();
        const int alerts = int(m_notifier.alerts.size());
        run.sink().answers = {tavo::ui::MsgAnswer::Yes};
        m_window->MakeQq()->click();
        // The confirmation is asked every time; only what follows it tells.
        return int(run.messagesSince(mark).size()) > 1 || int(m_notifier.alerts.size()) > alerts ? Reported::Told
                                                                                               : Reported::Done;
    }
    QStringList invariants(PlanRun& run) override
    {
        // Not told: the list shown is the list stored.
        QStringList faults;
        if (m_notifier.alerts.isEmpty()) {
            const QList<QStringList> shown = m_window->KqqqQd()->Matrix().Texts().mid(1);
            int n = 0;
            for (const QStringList& row : shown) {
                if (row.value(1).isEmpty())
                    continue;
                ++n;
                const QString stored = run.inspector().ReadRecord(kYesterdayDb, kAbsenceItem, QString::number(n));
                if (GetTagValue(stored, QStringLiteral("编号")) != row.value(1) ||
                    GetTagValue(stored, QStringLiteral("班次名称")) != row.value(3))
                    faults.append(QStringLiteral("absence %1 shows %2 %3, the list holds %4")
                                      .arg(n)
                                      .arg(row.value(1), row.value(3), stored));
            }
        }
        return faults;
    }
    QStringList attemptLogged() const override { return {QStringLiteral("处理某天缺勤记录操作")}; }
    // 0002's record revised first, then the list generated again.
    bool otherRecord(PlanRun& run) override
    {
        (void)run;
        reviseOtherRow();
        return true;
    }
    QString cannotMeet(RetryMode mode) const override
    {
        if (mode == RetryMode::EqualRecord)
            return QStringLiteral("the list is generated whole and stored in place of the day's: a list equal to the "
                                  "kept one is that list, never a second one");
        if (mode == RetryMode::RemarkChanged)
            return QStringLiteral("a generated list carries no remark");
        return {};
    }
};

// The day statistics computed, then stored (confirmed with Yes); a told
// failure disables the store until they are computed again.
class DayStatisticsRun final : public RevisionScenario {
public:
    // The statistics computed once the window is open.
    Reported load(PlanRun& run) override
    {
        const int mark = run.mark();
        const int alerts = int(m_notifier.alerts.size());
        const Reported loaded = RevisionScenario::load(run);
        m_window->FreshTj()->click();
        return loaded == Reported::Told || told(run, mark, alerts) || !m_window->SaveTj()->isEnabled()
                   ? Reported::Told
                   : Reported::Done;
    }
    Reported act(PlanRun& run) override
    {
        const int mark = run.mark();
        const int alerts = int(m_notifier.alerts.size());
        run.sink().answers = {tavo::ui::MsgAnswer::Yes};
        m_window->SaveTj()->click();
        return int(run.messagesSince(mark).size()) > 1 || int(m_notifier.alerts.size()) > alerts ? Reported::Told
                                                                                               : Reported::Done;
    }
    void retry(PlanRun& run) override
    {
        m_window->FreshTj()->click();
        act(run);
    }
    QStringList attemptLogged() const override
    {
        return {QStringLiteral("保存某天统计处理记录操作"), QStringLiteral("生成某天统计处理记录操作")};
    }
    // 0002's record revised first, then the statistics computed again.
    bool otherRecord(PlanRun& run) override
    {
        (void)run;
        reviseOtherRow();
        m_window->FreshTj()->click();
        return true;
    }
    QString cannotMeet(RetryMode mode) const override
    {
        if (mode == RetryMode::EqualRecord)
            return QStringLiteral("the day's statistics are stored whole in place of the day's: statistics equal to "
                                  "the kept ones are those, never a second copy");
        if (mode == RetryMode::RemarkChanged)
            return QStringLiteral("the day's statistics carry no remark");
        return {};
    }
};

// A manual absence added (张三, 早班, 事假 1.0) to the day's list; the next
// ordinary action adds 李四's.
class AbsenceAddRun final : public RevisionScenario {
public:
    Reported act(PlanRun& run) override
    {
        const int mark = run.mark();
        const int alerts = int(m_notifier.alerts.size());
        add(QStringLiteral("0001"), QStringLiteral("早班"), m_note);
        return told(run, mark, alerts) ? Reported::Told : Reported::Done;
    }
    void next(PlanRun& run) override
    {
        (void)run;
        add(QStringLiteral("0002"), QStringLiteral("午班"), QStringLiteral("外出"));
    }
    QStringList attemptLogged() const override { return {QStringLiteral("手工增加处理缺勤记录操作")}; }
    bool asksBeforeStoringAgain() const override { return true; }
    // 李四's absence added first.
    bool otherRecord(PlanRun& run) override
    {
        (void)run;
        add(QStringLiteral("0002"), QStringLiteral("早班"), QStringLiteral("外出"));
        return true;
    }
    // Another absence of 张三 in the same shift, class and amount (another
    // note), answered 是.
    bool equalRecord(PlanRun& run) override
    {
        (void)run;
        add(QStringLiteral("0001"), QStringLiteral("早班"), QStringLiteral("另一次"));
        return true;
    }
    // The same absence with another note.
    bool remarkChanged(PlanRun& run) override
    {
        (void)run;
        m_note = QStringLiteral("补录");
        return true;
    }

private:
    void add(const QString& number, const QString& shift, const QString& note)
    {
        m_window->YgBh()->setCurrentIndex(m_window->YgBh()->findText(number));
        m_window->Qqbc()->setCurrentIndex(m_window->Qqbc()->findText(shift));
        m_window->Qqlb()->setCurrentText(QStringLiteral("事假"));
        m_window->Qqzs()->setText(QStringLiteral("1"));
        m_window->Qqsm()->setText(note);
        m_window->AddQq()->click();
    }
    QString m_note = QStringLiteral("补假");
};

// The day's list of three absences: 张三's 早班 and 午班, 李四's 午班.
void PutAbsences(PlanRun& run)
{
    QString list;
    const QList<std::array<const char*, 4>> absences{
        {"0001", "张三", "早班", "事假"}, {"0001", "张三", "午班", "事假"}, {"0002", "李四", "午班", "病假"}};
    for (int i = 0; i < absences.size(); ++i) {
        const auto& [number, name, shift, leaveClass] = absences.at(i);
        list += QStringLiteral("<%1><编号>%2</编号><姓名>%3</姓名><班次名称>%4</班次名称><缺勤类别>%5</缺勤类别>"
                               "<缺勤折算>1.0</缺勤折算><缺勤说明>请假条</缺勤说明></%1>\r\n")
                    .arg(i + 1)
                    .arg(QString::fromUtf8(number), QString::fromUtf8(name), QString::fromUtf8(shift),
                         QString::fromUtf8(leaveClass));
    }
    ASSERT_EQ(run.inspector().WriteRecord(kYesterdayDb, QString(), kAbsenceItem, list), 0);
}

// The absence grid's row showing that employee's absence of that shift (0
// for none).
int GridRowOf(frmCheck& window, const QString& number, const QString& shift)
{
    const FlexGrid& grid = *window.KqqqQd();
    for (int r = 1; r < grid.Rows(); ++r)
        if (grid.TextMatrix(r, absence_col::kNumber) == number && grid.TextMatrix(r, absence_col::kShift) == shift)
            return r;
    return 0;
}

// What the absence grid lists, against what the day's list stores: once
// nothing is kept, the rows are the stored absences, each named by its
// element.
QStringList AbsencesListedAsStored(PlanRun& run, frmCheck& window)
{
    if (!run.keeper().entries(AttendanceCheckScope()).isEmpty())
        return {};
    QStringList listed;
    QStringList stored;
    const FlexGrid& grid = *window.KqqqQd();
    for (int r = 1; r < grid.Rows(); ++r)
        if (!grid.Matrix().RowData(r).isEmpty())
            listed.append(grid.Matrix().RowData(r) + QLatin1Char(' ') +
                          grid.Matrix().RowTexts(r).mid(absence_col::kNumber, 4).join(QLatin1Char('/')));
    for (const ItemRecord& record :
         RecordsInKeyOrder(run.inspector().ReadRecord(kYesterdayDb, QString(), kAbsenceItem), true))
        stored.append(record.key + QLatin1Char(' ') + AbsenceRowOf(record.value).mid(absence_col::kNumber, 4).join(QLatin1Char('/')));
    listed.sort();
    stored.sort();
    if (listed == stored)
        return {};
    return {QStringLiteral("the absences listed: ") + listed.join(QStringLiteral(", ")) +
            QStringLiteral("; stored: ") + stored.join(QStringLiteral(", "))};
}

// A save of the day's absence list, its three absences (PutAbsences) shown
// on the window's absence tab: once nothing is kept, the grid lists them as
// stored.
class AbsenceListScenario : public RevisionScenario {
public:
    void setUp(PlanRun& run) override
    {
        RevisionScenario::setUp(run);
        PutAbsences(run);
    }
    Reported load(PlanRun& run) override
    {
        const Reported loaded = RevisionScenario::load(run);
        m_window->KqTab()->setCurrentIndex(1);
        return loaded;
    }
    QStringList invariants(PlanRun& run) override { return AbsencesListedAsStored(run, *m_window); }
};

// 张三's 早班 absence deleted by hand (the row chosen, then 删除); the
// operator's retry is 删除 again without choosing anything, as the box
// "保存未确认" invites; the next ordinary action deletes 李四's.
class AbsenceDeleteRun final : public AbsenceListScenario {
public:
    Reported act(PlanRun& run) override
    {
        const int mark = run.mark();
        const int alerts = int(m_notifier.alerts.size());
        const int row = GridRowOf(*m_window, QStringLiteral("0001"), QStringLiteral("早班"));
        if (row > 0) {
            ClickCell(*m_window->KqqqQd(), row, absence_col::kNumber);
            clickDelete();
        }
        return told(run, mark, alerts) ? Reported::Told : Reported::Done;
    }
    void retry(PlanRun& run) override
    {
        (void)run;
        clickDelete();
    }
    void next(PlanRun& run) override
    {
        (void)run;
        ClickCell(*m_window->KqqqQd(), GridRowOf(*m_window, QStringLiteral("0002"), QStringLiteral("午班")),
                  absence_col::kNumber);
        clickDelete();
    }
    QStringList attemptLogged() const override { return {QStringLiteral("手工删除缺勤记录操作")}; }
    // 李四's absence deleted first: a 删除 that settles the kept delete ends
    // there (told), so the clerk, seeing 李四's still listed, deletes it again.
    bool otherRecord(PlanRun& run) override
    {
        next(run);
        if (GridRowOf(*m_window, QStringLiteral("0002"), QStringLiteral("午班")) > 0)
            next(run);
        return true;
    }
    QString cannotMeet(RetryMode mode) const override
    {
        if (mode == RetryMode::EqualRecord)
            return QStringLiteral("a delete stores no record: no other delete is equal to it");
        if (mode == RetryMode::RemarkChanged)
            return QStringLiteral("a delete carries no remark");
        return {};
    }

private:
    void clickDelete() { ClickAt(m_window->DelQq(), m_window->DelQq()->rect().center()); }
};

// 李四's absence revised to 旷工 (缺勤类别 clicked); the next ordinary action
// revises 张三's 午班 the same way.
class AbsenceClassRevision final : public AbsenceListScenario {
public:
    Reported load(PlanRun& run) override
    {
        const Reported loaded = AbsenceListScenario::load(run);
        m_window->Qqlb()->setCurrentText(QStringLiteral("旷工"));
        return loaded;
    }
    Reported act(PlanRun& run) override
    {
        const int mark = run.mark();
        const int alerts = int(m_notifier.alerts.size());
        revise(QStringLiteral("0002"), QStringLiteral("午班"), absence_col::kClass);
        return told(run, mark, alerts) ? Reported::Told : Reported::Done;
    }
    void next(PlanRun& run) override
    {
        (void)run;
        revise(QStringLiteral("0001"), QStringLiteral("午班"), absence_col::kClass);
    }
    bool asksBeforeStoringAgain() const override { return true; }
    // 张三's 午班 revised first.
    bool otherRecord(PlanRun& run) override
    {
        next(run);
        return true;
    }
    // Another revision of the same absence (its note), answered 是.
    bool equalRecord(PlanRun& run) override
    {
        (void)run;
        m_window->Qqsm()->setText(QStringLiteral("补交病假条"));
        revise(QStringLiteral("0002"), QStringLiteral("午班"), absence_col::kNote);
        return true;
    }
    QString cannotMeet(RetryMode mode) const override
    {
        if (mode == RetryMode::RemarkChanged)
            return QStringLiteral("a class revised by a click carries no remark: the note is a revision of its own "
                                  "cell, asked as a revision of the same absence");
        return {};
    }

private:
    void revise(const QString& number, const QString& shift, int col)
    {
        const int row = GridRowOf(*m_window, number, shift);
        if (row > 0)
            ClickCell(*m_window->KqqqQd(), row, col);
    }
};

// ---- the monthly report ----

// The report window opened and the report of April and May 2031 run (April
// has no month database): the loading. The clock-ins of the same range
// listed: the act, which stores nothing; the list must show what the month
// holds, or tell what it could not read.
class MonthlyReportRun final : public FaultScenario {
public:
    ~MonthlyReportRun() override
    {
        m_window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void setUp(PlanRun& run) override
    {
        ProtocolApi& api = run.inspector();
        test::WriteStaffDetail(api, {{kFrontDesk, {{"0001", "张三"}, {"0002", "李四"}}}, {kRooms, {{"0003", "王五"}}}});
        const QString may = test::MonthDb(QStringLiteral("3105"));
        test::WriteMonthRecords(api, may, kMonthClockInItem,
                                {{"310505080500", test::ClockInValue("0001", kFrontDesk, "是")},
                                 {"310506080500", test::ClockInValue("0002", kFrontDesk, "否")},
                                 {"310506080600", test::ClockInValue("0003", kRooms, "是")}});
        test::WriteMonthRecords(api, may, kMonthClockOutItem, {{"310505180000", test::ClockOutValue("0001", "否", "2")}});
        test::WriteMonthRecords(api, may, kMonthAbsenceItem,
                                {{"310507000001", test::AbsenceValue("0002", "请假", "1.5")}});
    }
    void prepare(PlanRun& run) override { run.clock().set(QDateTime(QDate(2031, 6, 2), QTime(9, 0))); }
    Reported load(PlanRun& run) override
    {
        const int mark = run.mark();
        m_window = std::make_unique<FrmKqCount>(run.api());
        m_window->resize(1200, 800);
        EXPECT_TRUE(ShowActive(m_window.get()));
        m_window->SsDate()->setDate(QDate(2031, 4, 1));
        m_window->eDate()->setDate(QDate(2031, 5, 31));
        m_window->SSTab1()->setCurrentIndex(3);
        m_window->CmdBbCount()->click();
        // Told: an error box, or an end message naming what it could not read.
        const QStringList& notices = WaitFrm::Instance().History();
        const bool named = !notices.isEmpty() && notices.last().contains(QStringLiteral("未能读取"));
        return errorsSince(run, mark) || named ? Reported::Told : Reported::Done;
    }
    QStringList shown(PlanRun& run) override
    {
        (void)run;
        QStringList lines = Rows(*m_window->MSFDQcount());
        lines.append(QStringLiteral("count ") + m_window->LabYg()->text());
        return lines;
    }
    Reported act(PlanRun& run) override
    {
        const int mark = run.mark();
        m_window->SSTab1()->setCurrentIndex(0);
        m_window->CmdShcount()->click();
        m_told = errorsSince(run, mark);
        return m_told ? Reported::Told : Reported::Done;
    }
    // The list shows the clock-ins an undisturbed read lists: all of them,
    // or (told) some of them and nothing else.
    QStringList invariants(PlanRun& run) override
    {
        QStringList expected;
        const MonthRange range = MakeMonthRange(QDate(2031, 4, 1), QDate(2031, 5, 31));
        FillRecordList(run.inspector(), range.months, WrapConditions(range.dateRows), ClockInListKind(), {},
                       [&](const QStringList& row) { expected.append(row.join(QLatin1Char('|'))); });
        const QStringList listed = Rows(*m_window->MSFShb());
        QStringList faults;
        if (!m_told && listed != expected)
            faults.append(QStringLiteral("not told, and the list shows\n  ") + listed.join(QStringLiteral("\n  ")));
        for (const QString& row : listed) {
            if (!expected.contains(row))
                faults.append(QStringLiteral("a row no record holds: ") + row);
        }
        if (m_told && m_window->LabN()->text() != QString::number(listed.size()))
            faults.append(QStringLiteral("the count shows ") + m_window->LabN()->text());
        return faults;
    }

private:
    static QStringList Rows(const FlexGrid& grid)
    {
        QStringList rows;
        for (int r = 1; r < grid.Rows(); ++r)
            rows.append(grid.Matrix().RowTexts(r).join(QLatin1Char('|')));
        return rows;
    }
    static bool errorsSince(PlanRun& run, int mark)
    {
        for (int i = mark; i < run.sink().calls.size(); ++i)
            if (run.sink().calls.at(i).title == QStringLiteral("错误"))
                return true;
        return false;
    }
    const QString kRooms = QStringLiteral("客房部");
    bool m_told = false;
    std::unique_ptr<FrmKqCount> m_window;

public:
    QString cannotMeet(RetryMode mode) const override
    {
        (void)mode;
        return QStringLiteral("the report and the clock-in list store nothing: no write is left unknown");
    }
};

// The saves that write: two faults start with a write's reply lost.
const std::vector<ScenarioRow> kWritingRows{
    {"terminal: first swipe of a new day", [] { return std::make_unique<TerminalSwipe>(true); }},
    {"terminal: swipe in an open day", [] { return std::make_unique<TerminalSwipe>(false); }},
    {"revision of a clock row", [] { return std::make_unique<ClockRowRevision>(); }},
    {"closing a day: absence list", [] { return std::make_unique<AbsenceGenerationRun>(); }},
    {"an absence added by hand", [] { return std::make_unique<AbsenceAddRun>(); }},
    {"an absence deleted by hand", [] { return std::make_unique<AbsenceDeleteRun>(); }},
    {"an absence's class revised", [] { return std::make_unique<AbsenceClassRevision>(); }},
    {"closing a day: day statistics", [] { return std::make_unique<DayStatisticsRun>(); }},
};
// Every row, the report (which writes nothing) among them.
const std::vector<ScenarioRow> kRows = [] {
    std::vector<ScenarioRow> rows = kWritingRows;
    rows.push_back({"the monthly report, then the clock-in list", [] { return std::make_unique<MonthlyReportRun>(); }});
    return rows;
}();

// The open day's swipe whose other record is the same employee an hour
// later: its act is the open day's, so it runs in the retry modes only.
const ScenarioRow kLaterSelfRow{"terminal: swipe, then the same employee an hour later",
                                [] { return std::make_unique<TerminalSwipe>(false, true); }};
const std::vector<ScenarioRow> kRetryRows = [] {
    std::vector<ScenarioRow> rows = kRows;
    rows.push_back(kLaterSelfRow);
    return rows;
}();

class AttendanceFaultPlan : public ::testing::TestWithParam<ScenarioRow> {};

TEST_P(AttendanceFaultPlan, EveryRequestRefusedOrItsReplyLostEndsWhereTheUndisturbedSaveEnds)
{
    RunFaultPlan(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Saves, AttendanceFaultPlan, ::testing::ValuesIn(kRows), ScenarioTestName);

class AttendanceTwoFaultPlan : public ::testing::TestWithParam<ScenarioRow> {};

TEST_P(AttendanceTwoFaultPlan, EachWritesReplyLostAndItsRecoveryRefusedEndsWhereTheUndisturbedSaveEnds)
{
    RunTwoFaultPlan(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Saves, AttendanceTwoFaultPlan, ::testing::ValuesIn(kWritingRows), ScenarioTestName);

// The whole retry matrix (make test-keeper-matrix): every save of the
// table, each write left unknown, retried from the window opened again,
// after a restart, and after another record; the saves without a retry
// mode are listed.
class AttendanceRetryMatrix : public ::testing::TestWithParam<ScenarioRow> {};

TEST_P(AttendanceRetryMatrix, EveryWriteLeftUnknownRetriedInEveryModeEndsWhereTheUndisturbedSaveEnds)
{
    RunRetryMatrix(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Saves, AttendanceRetryMatrix, ::testing::ValuesIn(kRetryRows), ScenarioTestName);

// The family's sample of the retry modes in every run: a swipe in an open
// day, each write left unknown, retried from the terminal opened again,
// after a restart and after another employee's swipe.
TEST(AttendanceRetryModes, ASwipeLeftUnknownIsOneEventInEveryRetryMode)
{
    EXPECT_EQ(RunRetryModes(kRows[1]), QStringList{});
}

// The sample's swipe kept unconfirmed, then the same employee's swipe of the
// same direction an hour later: stored as his own, the morning's told.
TEST(AttendanceRetryModes, ASwipeOfTheSameEmployeeAnHourAfterAKeptOneIsStored)
{
    EXPECT_GT(RunRetryMode(kLaterSelfRow, RetryMode::OtherRecord), 0);
}

// ---- the revision window: a revision left unconfirmed, clicked once more ----

// The revision window opened on 2027-03-09 by 王经理: 张三's 07:55:00 上班,
// 12:05:00 下班 and 李四's 07:58:00 上班; 李四's absence in the afternoon
// shift (病假 0.5).
class RevisionRetry : public ::testing::Test {
public:
    void SetUp() override
    {
        ASSERT_TRUE(run.ready());
        PutYesterday(run.inspector());
        ASSERT_EQ(run.inspector().WriteRecord(kYesterdayDb, kAbsenceItem, QStringLiteral("1"),
                                              QStringLiteral("<编号>0002</编号><姓名>李四</姓名><班次名称>午班</班次名称>"
                                                             "<缺勤类别>病假</缺勤类别><缺勤折算>0.5</缺勤折算>")),
                  0);
        run.clock().set(QDateTime(QDate(2027, 3, 10), QTime(9, 0)));
        CurrentSession().userName = QStringLiteral("王经理");
        run.login().setUserName(QStringLiteral("王经理"));
        open();
    }
    void TearDown() override
    {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void open()
    {
        window = std::make_unique<frmCheck>(run.api(), [](const QString&, QString& weekday) {
            weekday.clear();
            return 0;
        });
        window->resize(1400, 800);
        ASSERT_TRUE(ShowActive(window.get()));
    }
    // The window closed and opened again; with `restart`, the program
    // started again in between (its keeper read anew from its file).
    void reopen(bool restart)
    {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (restart)
            run.restartKeeper();
        open();
    }
    // The clerk clicks the cell of the clock record.
    void clickClock(const QString& key, int col)
    {
        window->KqTab()->setCurrentIndex(0);
        const int row = int(Column(*window->Kqqd(), revision_col::kKey).indexOf(key)) + 1;
        ASSERT_GT(row, 0) << key.toStdString();
        ClickCell(*window->Kqqd(), row, col);
    }
    // The clerk clicks the cell of the absence of that element.
    void clickAbsence(const QString& element, int col)
    {
        window->KqTab()->setCurrentIndex(1);
        FlexGrid& grid = *window->KqqqQd();
        int row = 0;
        for (int r = 1; r < grid.Rows() && row == 0; ++r)
            if (grid.Matrix().RowData(r) == element)
                row = r;
        ASSERT_GT(row, 0) << element.toStdString();
        ClickCell(grid, row, col);
    }
    // The next write of that word has its reply lost and the reads that
    // would settle it refused: told "保存未确认" (an alert of the window).
    void leaveNextWriteUnknown(const QString& word)
    {
        run.channel().leaveUnknown(word, WriteSettleTiming().reads);
        m_alerts = int(notifier.alerts.size());
    }
    void expectToldUnconfirmed()
    {
        ASSERT_TRUE(run.channel().leftUnknown());
        ASSERT_EQ(notifier.alerts.size(), m_alerts + 1);
        EXPECT_TRUE(notifier.alerts.last().text.contains(kSaveUnconfirmedNoted)) << notifier.alerts.last().text.toStdString();
    }
    QString clockTag(const QString& key, const QString& tag)
    {
        return GetTagValue(run.inspector().ReadRecord(kYesterdayDb, kClockItem, key), tag);
    }
    QString shown(const QString& key, int col)
    {
        const int row = int(Column(*window->Kqqd(), revision_col::kKey).indexOf(key)) + 1;
        return row > 0 ? window->Kqqd()->TextMatrix(row, col) : QStringLiteral("(not listed)");
    }
    // The absences stored for the day, "编号 班次名称 缺勤类别" each.
    QStringList absences()
    {
        QStringList rows;
        const StoreSnapshot state = run.snapshot();
        const QString prefix = kYesterdayDb.toUpper() + QLatin1Char('|') + kAbsenceItem + QLatin1Char('|');
        for (auto it = state.cbegin(); it != state.cend(); ++it)
            if (it.key().startsWith(prefix))
                rows.append(QStringList{GetTagValue(it.value(), QStringLiteral("编号")),
                                        GetTagValue(it.value(), QStringLiteral("班次名称")),
                                        GetTagValue(it.value(), QStringLiteral("缺勤类别"))}
                                .join(QLatin1Char(' ')));
        return rows;
    }

    PlanRun run;
    RecordingPopupNotifier notifier;
    std::unique_ptr<frmCheck> window;

private:
    int m_alerts = 0;
};

// The clerk toggles 张三's 07:55:00 record (考勤功能 上班 → 下班, or its mark
// "删除"); the reply is lost and the reads after it refused: "保存未确认…请稍后
// 再操作一次". The toggle stands. He comes back to it in the same window, in
// the window opened again, or after a restart: the window tells him the
// revision stands (opened again: as it opens, in one box) and the row shows
// it. He clicks once more, as told: he is asked whether to revise it once
// more, by what the kept revision wrote and not by what the row shows.
// 否 (the default) stores nothing, and says so: the record stays toggled;
// 是 toggles it back.
TEST_F(RevisionRetry, AToggleDoneOnceMoreAfterAnUnconfirmedOneIsAskedFirst)
{
    const QString key = QStringLiteral("270309075500");
    const QString record = QStringLiteral("张三的考勤（03-09 07:55:00）");
    const QString question =
        QStringLiteral("上次未确认的张三的考勤（03-09 07:55:00）已经保存（操作员：王经理）。本次是否再修改一次？");
    struct Case {
        const char* what;
        int col;
        const char* tag;
        const char* before;
        const char* toggled;
        int reopened;  // 0 the same window, 1 opened again, 2 after a restart
        tavo::ui::MsgAnswer answer;
    };
    using tavo::ui::MsgAnswer;
    const Case cases[] = {
        {"direction, the same window, 否", revision_col::kDirection, "考勤功能", "上班", "下班", 0, MsgAnswer::No},
        {"direction, opened again, 否", revision_col::kDirection, "考勤功能", "上班", "下班", 1, MsgAnswer::No},
        {"direction, after a restart, 否", revision_col::kDirection, "考勤功能", "上班", "下班", 2, MsgAnswer::No},
        {"direction, after a restart, 是", revision_col::kDirection, "考勤功能", "上班", "下班", 2, MsgAnswer::Yes},
        {"mark, the same window, 否", revision_col::kMark, "标记", "", "删除", 0, MsgAnswer::No},
        {"mark, opened again, 否", revision_col::kMark, "标记", "", "删除", 1, MsgAnswer::No},
        {"mark, after a restart, 是", revision_col::kMark, "标记", "", "删除", 2, MsgAnswer::Yes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString tag = QString::fromUtf8(c.tag);
        const QString before = QString::fromUtf8(c.before);
        const QString toggled = QString::fromUtf8(c.toggled);
        ASSERT_EQ(clockTag(key, tag), before);
        leaveNextWriteUnknown(tavo::protocol::cmd::kReplaceRecord);
        clickClock(key, c.col);
        expectToldUnconfirmed();
        EXPECT_EQ(clockTag(key, tag), toggled);
        // Not known: the row shows what it read.
        EXPECT_EQ(shown(key, c.col), before);

        int mark = run.mark();
        if (c.reopened > 0) {
            reopen(c.reopened == 2);
            EXPECT_EQ(run.messagesSince(mark), QStringList{KeptSaveFoundText(record)});
            EXPECT_EQ(shown(key, c.col), toggled);
            mark = run.mark();
        }
        run.sink().noByDefaultAnswers = {c.answer};
        clickClock(key, c.col);
        QStringList told = run.messagesSince(mark);
        if (c.reopened == 0 && !told.isEmpty()) {
            // The same window tells what its click found first.
            EXPECT_EQ(told.takeFirst(), KeptSaveFoundText(record));
        }
        if (c.answer == MsgAnswer::No) {
            EXPECT_EQ(told, (QStringList{question, kNotSavedThisTime}));
            EXPECT_EQ(clockTag(key, tag), toggled);
            EXPECT_EQ(shown(key, c.col), toggled);
        } else {
            EXPECT_EQ(told, QStringList{question});
            EXPECT_EQ(clockTag(key, tag), before);
            EXPECT_EQ(shown(key, c.col), before);
        }
        ASSERT_EQ(run.sink().noByDefaultTexts().constLast(), question);
        EXPECT_TRUE(run.keeper().entries(AttendanceCheckScope()).isEmpty());
        // Put back for the next case; the told revision is forgotten with
        // the day.
        run.inspector().WriteRecord(kYesterdayDb, kClockItem, key,
                                    Event(QStringLiteral("0001"), QStringLiteral("张三"), QStringLiteral("07:55:00"),
                                          QStringLiteral("上班"), QStringLiteral("早班")));
        run.keeper().forgetToldBefore(QDate(2027, 3, 11));
        reopen(false);
    }
}

// 张三's 07:55:00 toggled 上班 → 下班, the reply lost and the reads after it
// refused: "保存未确认". Before he comes back to it, another desk changes
// another field of the record, the toggle standing: its place, or its note
// revised in that desk's window (修订人 李经理). The revision is judged by
// its column alone: told saved (in the same window at his click, opened again
// as it opens, after a restart likewise), the row shows what stands, and the
// click asks before revising it again: 否 stores nothing and keeps the other
// desk's change; 是 toggles it back on what stands.
TEST_F(RevisionRetry, ARevisionFoundStandingBesideAnotherDesksChangeIsToldSavedAndAskedFirst)
{
    const QString key = QStringLiteral("270309075500");
    const QString record = QStringLiteral("张三的考勤（03-09 07:55:00）");
    const QString question =
        QStringLiteral("上次未确认的张三的考勤（03-09 07:55:00）已经保存（操作员：王经理）。本次是否再修改一次？");
    const QString original = Event(QStringLiteral("0001"), QStringLiteral("张三"), QStringLiteral("07:55:00"),
                                   QStringLiteral("上班"), QStringLiteral("早班"));
    using tavo::ui::MsgAnswer;
    struct Case {
        const char* what;
        const char* tag;  // the other desk's field
        const char* value;
        bool revisedThere;  // by that desk's revision: stamped 李经理
        int reopened;       // 0 the same window, 1 opened again, 2 after a restart
        MsgAnswer answer;
    };
    const Case cases[] = {
        {"its place, the same window, 否", "地点", "大堂", false, 0, MsgAnswer::No},
        {"its place, opened again, 否", "地点", "大堂", false, 1, MsgAnswer::No},
        {"its place, after a restart, 是", "地点", "大堂", false, 2, MsgAnswer::Yes},
        {"its note revised there, the same window, 否", "考勤说明", "补卡", true, 0, MsgAnswer::No},
        {"its note revised there, after a restart, 否", "考勤说明", "补卡", true, 2, MsgAnswer::No},
    };
    const QString direction = QStringLiteral("考勤功能");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString tag = QString::fromUtf8(c.tag);
        const QString value = QString::fromUtf8(c.value);
        leaveNextWriteUnknown(tavo::protocol::cmd::kReplaceRecord);
        clickClock(key, revision_col::kDirection);
        expectToldUnconfirmed();
        ASSERT_EQ(clockTag(key, direction), QStringLiteral("下班"));

        QString changed = run.inspector().ReadRecord(kYesterdayDb, kClockItem, key);
        changed = tavo::ClientTag::SetTagValue(changed, tag, value);
        if (c.revisedThere)
            changed = tavo::ClientTag::SetTagValue(changed, QStringLiteral("修订人"), QStringLiteral("李经理"));
        ASSERT_EQ(run.inspector().WriteRecord(kYesterdayDb, kClockItem, key, changed), 0);

        int mark = run.mark();
        QStringList expected;
        if (c.reopened > 0) {
            reopen(c.reopened == 2);
            EXPECT_EQ(run.messagesSince(mark), QStringList{KeptSaveFoundText(record)});
            EXPECT_EQ(shown(key, revision_col::kDirection), QStringLiteral("下班"));
            mark = run.mark();
        } else {
            expected.append(KeptSaveFoundText(record));
        }
        expected.append(question);
        if (c.answer == MsgAnswer::No)
            expected.append(kNotSavedThisTime);
        run.sink().noByDefaultAnswers = {c.answer};
        clickClock(key, revision_col::kDirection);
        EXPECT_EQ(run.messagesSince(mark), expected);
        const QString toggled = c.answer == MsgAnswer::No ? QStringLiteral("下班") : QStringLiteral("上班");
        EXPECT_EQ(clockTag(key, direction), toggled);
        EXPECT_EQ(shown(key, revision_col::kDirection), toggled);
        // The other desk's change stays, whatever was answered.
        EXPECT_EQ(clockTag(key, tag), value);
        if (c.revisedThere)
            EXPECT_EQ(shown(key, revision_col::kNote), value);
        EXPECT_TRUE(run.keeper().entries(AttendanceCheckScope()).isEmpty());

        run.inspector().WriteRecord(kYesterdayDb, kClockItem, key, original);
        run.keeper().forgetToldBefore(QDate(2027, 3, 11));
        reopen(false);
    }
}

// A revision kept unconfirmed that never landed: the click that makes the
// same revision stores it without a word of the earlier one; another row's
// revision is not asked about a kept one, and a revision of another row
// found standing asks nothing of this one.
TEST_F(RevisionRetry, ARevisionThatDidNotLandIsMadeByTheSameClickAndOtherRowsAreNotAsked)
{
    const QString key = QStringLiteral("270309075500");
    run.channel().leaveUnknown(tavo::protocol::cmd::kReplaceRecord, WriteSettleTiming().reads, Fault::Refused);
    clickClock(key, revision_col::kDirection);
    ASSERT_TRUE(run.channel().leftUnknown());
    EXPECT_EQ(clockTag(key, QStringLiteral("考勤功能")), QStringLiteral("上班"));
    int mark = run.mark();
    clickClock(key, revision_col::kDirection);
    EXPECT_EQ(run.messagesSince(mark), QStringList{});
    EXPECT_EQ(clockTag(key, QStringLiteral("考勤功能")), QStringLiteral("下班"));
    EXPECT_TRUE(run.keeper().entries(AttendanceCheckScope()).isEmpty());

    // 李四's row revised unconfirmed (it stands), then 张三's 12:05:00: told,
    // not asked.
    leaveNextWriteUnknown(tavo::protocol::cmd::kReplaceRecord);
    clickClock(QStringLiteral("270309075800"), revision_col::kDirection);
    expectToldUnconfirmed();
    mark = run.mark();
    clickClock(QStringLiteral("270309120500"), revision_col::kDirection);
    EXPECT_EQ(run.messagesSince(mark), QStringList{KeptSaveFoundText(QStringLiteral("李四的考勤（03-09 07:58:00）"))});
    EXPECT_EQ(clockTag(QStringLiteral("270309120500"), QStringLiteral("考勤功能")), QStringLiteral("上班"));
    EXPECT_TRUE(run.sink().noByDefaultTexts().isEmpty());
}

// An absence's class revised, the reply lost: after a restart the window
// tells it saved as it opens; revising the same absence again asks first
// (否: it stays), another absence is not asked about it.
TEST_F(RevisionRetry, AnAbsenceRevisedAgainAfterAnUnconfirmedRevisionIsAskedFirst)
{
    window->Qqlb()->setCurrentText(QStringLiteral("事假"));
    leaveNextWriteUnknown(tavo::protocol::cmd::kReplaceRecord);
    clickAbsence(QStringLiteral("1"), absence_col::kClass);
    expectToldUnconfirmed();
    EXPECT_EQ(absences(), QStringList{QStringLiteral("0002 午班 事假")});

    int mark = run.mark();
    reopen(true);
    EXPECT_EQ(run.messagesSince(mark), QStringList{KeptSaveFoundText(QStringLiteral("李四的缺勤（午班）"))});
    mark = run.mark();
    window->Qqlb()->setCurrentText(QStringLiteral("旷工"));
    clickAbsence(QStringLiteral("1"), absence_col::kClass);
    EXPECT_EQ(run.messagesSince(mark),
              (QStringList{QStringLiteral("上次未确认的李四的缺勤（午班）已经保存（操作员：王经理）。本次是否再修改一次？"),
                           kNotSavedThisTime}));
    EXPECT_EQ(absences(), QStringList{QStringLiteral("0002 午班 事假")});
}

// 李四's absence revised 病假 → 事假, the reply lost and the reads after it
// refused: "保存未确认". Before the clerk comes back to it, another desk
// revises another field of that absence in its window (its note or its
// amount, stamped 李经理). The revision is judged by its column alone: told
// saved (in the same window at his click, opened again as it opens, after a
// restart likewise), the row shows what stands, the other desk's change
// included. The same click once more stores nothing and asks nothing (the row
// holds 事假 already); a click that revises the absence again (旷工) is asked
// first: 否 stores nothing and keeps both; 是 revises it on what stands, the
// other desk's change kept.
TEST_F(RevisionRetry, AnAbsenceRevisionFoundStandingBesideAnotherDesksChangeIsToldSavedAndAskedFirst)
{
    const QString element = QStringLiteral("1");
    const QString record = QStringLiteral("李四的缺勤（午班）");
    const QString question = QStringLiteral("上次未确认的李四的缺勤（午班）已经保存（操作员：王经理）。本次是否再修改一次？");
    const QString original = run.inspector().ReadRecord(kYesterdayDb, kAbsenceItem, element);
    const QString classTag = QStringLiteral("缺勤类别");
    using tavo::ui::MsgAnswer;
    struct Case {
        const char* what;
        int col;  // the other desk's field
        const char* value;
        int reopened;  // 0 the same window, 1 opened again, 2 after a restart
        const char* again;  // the class of the clerk's click
        MsgAnswer answer;
    };
    const Case cases[] = {
        {"its note, the same window, the same click", absence_col::kNote, "补假条", 0, "事假", MsgAnswer::No},
        {"its note, the same window, 否", absence_col::kNote, "补假条", 0, "旷工", MsgAnswer::No},
        {"its note, opened again, 否", absence_col::kNote, "补假条", 1, "旷工", MsgAnswer::No},
        {"its note, after a restart, 是", absence_col::kNote, "补假条", 2, "旷工", MsgAnswer::Yes},
        {"its amount, the same window, 是", absence_col::kAmount, "1.0", 0, "旷工", MsgAnswer::Yes},
        {"its amount, after a restart, the same click", absence_col::kAmount, "1.0", 2, "事假", MsgAnswer::No},
    };
    const auto absenceTag = [&](const QString& tag) {
        return GetTagValue(run.inspector().ReadRecord(kYesterdayDb, kAbsenceItem, element), tag);
    };
    const auto shownAbsence = [&](int col) {
        const FlexGrid& grid = *window->KqqqQd();
        for (int r = 1; r < grid.Rows(); ++r)
            if (grid.Matrix().RowData(r) == element)
                return grid.TextMatrix(r, col);
        return QStringLiteral("(not listed)");
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString tag = AbsenceGridHeaders().at(c.col);
        const QString value = QString::fromUtf8(c.value);
        const QString again = QString::fromUtf8(c.again);
        window->Qqlb()->setCurrentText(QStringLiteral("事假"));
        leaveNextWriteUnknown(tavo::protocol::cmd::kReplaceRecord);
        clickAbsence(element, absence_col::kClass);
        expectToldUnconfirmed();
        ASSERT_EQ(absenceTag(classTag), QStringLiteral("事假"));

        QString changed = run.inspector().ReadRecord(kYesterdayDb, kAbsenceItem, element);
        changed = tavo::ClientTag::SetTagValue(changed, tag, value);
        changed = tavo::ClientTag::SetTagValue(changed, QStringLiteral("修订人"), QStringLiteral("李经理"));
        ASSERT_EQ(run.inspector().WriteRecord(kYesterdayDb, kAbsenceItem, element, changed), 0);

        int mark = run.mark();
        QStringList expected;
        if (c.reopened > 0) {
            reopen(c.reopened == 2);
            EXPECT_EQ(run.messagesSince(mark), QStringList{KeptSaveFoundText(record)});
            EXPECT_EQ(shownAbsence(absence_col::kClass), QStringLiteral("事假"));
            EXPECT_EQ(shownAbsence(c.col), value);
            mark = run.mark();
        } else {
            expected.append(KeptSaveFoundText(record));
        }
        const bool revises = again != QStringLiteral("事假");
        if (revises) {
            expected.append(question);
            if (c.answer == MsgAnswer::No)
                expected.append(kNotSavedThisTime);
        }
        run.sink().noByDefaultAnswers = {c.answer};
        window->Qqlb()->setCurrentText(again);
        clickAbsence(element, absence_col::kClass);
        EXPECT_EQ(run.messagesSince(mark), expected);
        const QString stands = revises && c.answer == MsgAnswer::Yes ? again : QStringLiteral("事假");
        EXPECT_EQ(absenceTag(classTag), stands);
        EXPECT_EQ(shownAbsence(absence_col::kClass), stands);
        // The other desk's change stays, whatever was answered.
        EXPECT_EQ(absenceTag(tag), value);
        EXPECT_EQ(shownAbsence(c.col), value);
        EXPECT_EQ(absenceTag(QStringLiteral("修订人")), stands == again && revises ? QStringLiteral("王经理")
                                                                                  : QStringLiteral("李经理"));
        EXPECT_TRUE(run.keeper().entries(AttendanceCheckScope()).isEmpty());

        run.inspector().WriteRecord(kYesterdayDb, kAbsenceItem, element, original);
        run.keeper().forgetToldBefore(QDate(2027, 3, 11));
        reopen(false);
    }
}

// A manual absence added (张三, 早班, 事假 1.0), the list's reply lost: after a
// restart the window tells it saved; adding an absence equal to it (its note
// aside) asks first: 否 adds nothing, 是 adds a second one. Another
// employee's is added without a question.
TEST_F(RevisionRetry, AnAbsenceAddedAgainAfterAnUnconfirmedAddIsAskedFirst)
{
    const auto add = [&](const QString& number, const QString& shift, const QString& note) {
        window->KqTab()->setCurrentIndex(1);
        window->YgBh()->setCurrentIndex(window->YgBh()->findText(number));
        window->Qqbc()->setCurrentIndex(window->Qqbc()->findText(shift));
        ASSERT_EQ(window->Qqbc()->currentText(), shift);
        window->Qqlb()->setCurrentText(QStringLiteral("事假"));
        window->Qqzs()->setText(QStringLiteral("1"));
        window->Qqsm()->setText(note);
        window->AddQq()->click();
    };
    // The add stores the list by a compare-and-set over the list it knows.
    leaveNextWriteUnknown(tavo::protocol::cmd::kReplaceRecord);
    add(QStringLiteral("0001"), QStringLiteral("早班"), QStringLiteral("补假"));
    expectToldUnconfirmed();
    const QStringList first{QStringLiteral("0002 午班 病假"), QStringLiteral("0001 早班 事假")};
    EXPECT_EQ(absences(), first);

    int mark = run.mark();
    reopen(true);
    EXPECT_EQ(run.messagesSince(mark), QStringList{KeptSaveFoundText(QStringLiteral("张三的缺勤（早班）"))});
    const QString question = QStringLiteral("上次未确认的张三的缺勤（早班）已经保存（操作员：王经理）。本次是否另记一笔？");
    mark = run.mark();
    add(QStringLiteral("0001"), QStringLiteral("早班"), QStringLiteral("补录"));
    EXPECT_EQ(run.messagesSince(mark), (QStringList{question, kNotSavedThisTime}));
    EXPECT_EQ(absences(), first);

    mark = run.mark();
    run.sink().noByDefaultAnswers = {tavo::ui::MsgAnswer::Yes};
    add(QStringLiteral("0001"), QStringLiteral("早班"), QStringLiteral("补录"));
    EXPECT_EQ(run.messagesSince(mark), QStringList{question});
    EXPECT_EQ(absences(), first + QStringList{QStringLiteral("0001 早班 事假")});

    mark = run.mark();
    add(QStringLiteral("0002"), QStringLiteral("早班"), QStringLiteral("补录"));
    EXPECT_EQ(run.messagesSince(mark), QStringList{});
    EXPECT_EQ(absences().size(), 4);
}

// 张三's 07:55:00 toggled 上班 → 下班, the reply lost: after a restart the
// window tells it saved. Since, another desk revised the record back (上班,
// 修订人 李经理). The told revision no longer stands: the clerk's click on
// the row revises it without a question, whether his window still lists the
// told revision or was opened again on the record as it stands.
TEST_F(RevisionRetry, ARevisionToldSavedAndChangedSinceIsStoredWithoutAQuestion)
{
    const QString key = QStringLiteral("270309075500");
    const QString direction = QStringLiteral("考勤功能");
    const QString original =
        Event(QStringLiteral("0001"), QStringLiteral("张三"), QStringLiteral("07:55:00"), QStringLiteral("上班"),
              QStringLiteral("早班"));
    struct Case {
        const char* what;
        bool openedAgain;  // on the record as the other desk left it
        const char* stored;
    };
    const Case cases[] = {
        {"the window still lists the told revision", false, "上班"},
        {"the window opened again", true, "下班"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        leaveNextWriteUnknown(tavo::protocol::cmd::kReplaceRecord);
        clickClock(key, revision_col::kDirection);
        expectToldUnconfirmed();
        int mark = run.mark();
        reopen(true);
        ASSERT_EQ(run.messagesSince(mark),
                  QStringList{KeptSaveFoundText(QStringLiteral("张三的考勤（03-09 07:55:00）"))});
        ASSERT_EQ(shown(key, revision_col::kDirection), QStringLiteral("下班"));

        ASSERT_EQ(run.inspector().WriteRecord(kYesterdayDb, kClockItem, key,
                                              original + QStringLiteral("\r\n<修订人>李经理</修订人>")),
                  0);
        if (c.openedAgain)
            reopen(false);
        mark = run.mark();
        clickClock(key, revision_col::kDirection);
        EXPECT_EQ(run.messagesSince(mark), QStringList{});
        EXPECT_EQ(clockTag(key, direction), QString::fromUtf8(c.stored));
        EXPECT_EQ(clockTag(key, QStringLiteral("修订人")), QStringLiteral("王经理"));

        run.inspector().WriteRecord(kYesterdayDb, kClockItem, key, original);
        run.keeper().forgetToldBefore(QDate(2027, 3, 11));
        reopen(false);
    }
}

// 李四's absence revised to 事假 and 张三's added by hand, each reply lost and
// told saved. Since, another desk revised 李四's to 旷工 (the window still
// lists 事假), and the clerk deleted 张三's: neither stands. Revising 李四's
// row again (病假, once the refusal of the row listing 事假 listed it anew)
// and adding 张三's again store without a question.
TEST_F(RevisionRetry, AnAbsenceToldSavedAndRevisedOrDeletedSinceIsStoredWithoutAQuestion)
{
    const auto add = [&] {
        window->KqTab()->setCurrentIndex(1);
        window->YgBh()->setCurrentIndex(window->YgBh()->findText(QStringLiteral("0001")));
        window->Qqbc()->setCurrentIndex(window->Qqbc()->findText(QStringLiteral("早班")));
        window->Qqlb()->setCurrentText(QStringLiteral("事假"));
        window->Qqzs()->setText(QStringLiteral("1"));
        window->Qqsm()->setText(QStringLiteral("补假"));
        window->AddQq()->click();
    };
    window->Qqlb()->setCurrentText(QStringLiteral("事假"));
    leaveNextWriteUnknown(tavo::protocol::cmd::kReplaceRecord);
    clickAbsence(QStringLiteral("1"), absence_col::kClass);
    expectToldUnconfirmed();
    // The add's click tells the revision found saved first.
    int mark = run.mark();
    leaveNextWriteUnknown(tavo::protocol::cmd::kReplaceRecord);
    add();
    expectToldUnconfirmed();
    ASSERT_EQ(run.messagesSince(mark), QStringList{KeptSaveFoundText(QStringLiteral("李四的缺勤（午班）"))});
    ASSERT_EQ(absences(), (QStringList{QStringLiteral("0002 午班 事假"), QStringLiteral("0001 早班 事假")}));
    mark = run.mark();
    reopen(true);
    ASSERT_EQ(run.messagesSince(mark), QStringList{KeptSaveFoundText(QStringLiteral("张三的缺勤（早班）"))});

    ASSERT_EQ(run.inspector().WriteRecord(kYesterdayDb, kAbsenceItem, QStringLiteral("1"),
                                          QStringLiteral("<编号>0002</编号><姓名>李四</姓名><班次名称>午班</班次名称>"
                                                         "<缺勤类别>旷工</缺勤类别><缺勤折算>0.5</缺勤折算>"
                                                         "<修订人>李经理</修订人>")),
              0);
    // Its class changed elsewhere: the class revision of the row that still
    // lists 事假 is refused, told and listed anew; made again on 旷工, it is
    // stored, nothing asked.
    mark = run.mark();
    window->Qqlb()->setCurrentText(QStringLiteral("病假"));
    clickAbsence(QStringLiteral("1"), absence_col::kClass);
    EXPECT_EQ(run.messagesSince(mark), QStringList{kAbsenceChangedText});
    EXPECT_EQ(absences(), (QStringList{QStringLiteral("0002 午班 旷工"), QStringLiteral("0001 早班 事假")}));
    mark = run.mark();
    clickAbsence(QStringLiteral("1"), absence_col::kClass);
    EXPECT_EQ(run.messagesSince(mark), QStringList{});
    EXPECT_EQ(absences(), (QStringList{QStringLiteral("0002 午班 病假"), QStringLiteral("0001 早班 事假")}));

    // 张三's, the list's second row, deleted.
    window->KqqqQd()->SetRow(2);
    ASSERT_EQ(window->KqqqQd()->TextMatrix(2, absence_col::kNumber), QStringLiteral("0001"));
    window->DelQq()->click();
    ASSERT_EQ(absences(), QStringList{QStringLiteral("0002 午班 病假")});
    mark = run.mark();
    add();
    EXPECT_EQ(run.messagesSince(mark), QStringList{});
    EXPECT_EQ(absences(), (QStringList{QStringLiteral("0002 午班 病假"), QStringLiteral("0001 早班 事假")}));
}

// What the window left unconfirmed is told in one box as it opens again,
// those found saved, then on a line of their own those found not saved: a
// clock revision that stands, and a store of the day's absence list that
// never landed (the keeper holding it as a click that could not settle it
// left it).
TEST_F(RevisionRetry, TheWindowOpenedAgainTellsWhatItKeptInOneBox)
{
    leaveNextWriteUnknown(tavo::protocol::cmd::kReplaceRecord);
    clickClock(QStringLiteral("270309120500"), revision_col::kDirection);
    expectToldUnconfirmed();
    UnconfirmedWrites(AttendanceCheckScope())
        .keep({kYesterdayDb, QString(), kAbsenceItem, QStringLiteral("<1><编号>0001</编号></1>"), std::nullopt});
    const int mark = run.mark();
    reopen(false);
    EXPECT_EQ(run.messagesSince(mark),
              QStringList{KeptSaveFoundText(QStringLiteral("张三的考勤（03-09 12:05:00）")) + QLatin1Char('\n') +
                          KeptSaveNotFoundText(QStringLiteral("03-09的缺勤记录"))});
    EXPECT_TRUE(run.keeper().entries(AttendanceCheckScope()).isEmpty());
    EXPECT_EQ(shown(QStringLiteral("270309120500"), revision_col::kDirection), QStringLiteral("上班"));
}

// ---- a swipe left unconfirmed, the terminal opened again ----

// The terminal of the retry tests: 张三 (card 8800000001) and 李四 at a
// terminal opened at 07:59 of 2027-03-10, the server's clock the client's.
class TerminalRetry : public ::testing::Test {
public:
    void SetUp() override
    {
        ASSERT_TRUE(run.ready());
        PutStaff(run.inspector());
        m_wasRefreshing = Parameters().option(QStringLiteral("KqQdSx")) != 0;
        Parameters().setOption(QStringLiteral("KqQdSx"), false);
        FixedClock& clock = run.clock();
        tavo::SetTimeStampSource([&clock] { return clock.now(); });
        at(QTime(7, 59, 0));
        window = openTerminal();
    }
    void TearDown() override
    {
        window.reset();
        tavo::SetTimeStampSource({});
        Parameters().setOption(QStringLiteral("KqQdSx"), m_wasRefreshing);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void at(const QTime& time) { run.clock().set(QDateTime(QDate(2027, 3, 10), time)); }
    std::unique_ptr<FrmKq> openTerminal()
    {
        FrmKq::Seams seams;
        seams.api = terminalApi ? terminalApi : &run.api();
        seams.camera = &camera;
        seams.feedback = &feedback;
        seams.workdays = [](const QString&, QString&) { return 0; };
        seams.random = [] { return 0.5; };
        seams.machineNumber = QStringLiteral("12345678");
        auto terminal = std::make_unique<FrmKq>(seams);
        terminal->Timer1()->stop();
        EXPECT_TRUE(ShowActive(terminal.get()));
        return terminal;
    }
    // The terminal closed and opened again; with `restart`, the program
    // started again in between (its keeper read anew from its file).
    void reopen(bool restart)
    {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (restart)
            run.restartKeeper();
        window = openTerminal();
    }
    // A card swiped at `time`; the feedback it got.
    QStringList swipe(const QTime& time, const QString& code = QStringLiteral("8800000001"))
    {
        return swipe(QDateTime(QDate(2027, 3, 10), time), code);
    }
    QStringList swipe(const QDateTime& moment, const QString& code)
    {
        run.clock().set(moment);
        feedback.calls.clear();
        for (const QChar c : code)
            PressKey(KeyFor(c), QString(c));
        PressEnterKey();
        return feedback.calls;
    }
    // The employee's swipe at 08:00:03 (张三's card unless another is
    // given) with its claim's reply lost and the reads that would settle it
    // refused: told "保存未确认", the event stands.
    void unconfirmedSwipe(const QString& code = QStringLiteral("8800000001"),
                          const QString& number = QStringLiteral("0001"))
    {
        const QStringList before = events();
        run.channel().leaveUnknown(tavo::protocol::cmd::kReplaceRecord, WriteSettleTiming().reads);
        const QStringList told = swipe(QTime(8, 0, 3), code);
        ASSERT_TRUE(run.channel().leftUnknown());
        EXPECT_TRUE(told.contains(QStringLiteral("popup:103|%1|3|%2").arg(kSaveUnconfirmedNoted, kSaveUnconfirmedTitle)))
            << told.join('\n').toStdString();
        EXPECT_EQ(rowsOf(number), QStringList{kNotConfirmed});
        ASSERT_EQ(events().size(), before.size() + 1);
    }
    // The keys of the employee's rows in the terminal's clock list.
    QStringList rowsOf(const QString& number) const
    {
        const int keyCol = int(ClockRecord::ListHeaders().indexOf(clock_tag::kKey));
        const int numberCol = int(ClockRecord::ListHeaders().indexOf(clock_tag::kNumber));
        QStringList keys;
        for (int r = 1; r < window->Kqqd()->Rows(); ++r)
            if (window->Kqqd()->TextMatrix(r, numberCol) == number)
                keys.append(window->Kqqd()->TextMatrix(r, keyCol));
        return keys;
    }
    // The keys of the day's events as stored (yyMMdd: another day's).
    QStringList events(const QString& day = QStringLiteral("270310")) const
    {
        const QString dayDb = QStringLiteral("Kqxx\\%1\\%2.rvl").arg(day.left(4), day).toUpper();
        QStringList keys;
        const StoreSnapshot state = run.snapshot();
        for (auto it = state.cbegin(); it != state.cend(); ++it)
            if (it.key().startsWith(dayDb + QLatin1Char('|') + kClockItem + QLatin1Char('|')))
                keys.append(it.key().section(QLatin1Char('|'), 2));
        return keys;
    }
    static QString popup(const QString& text) { return QStringLiteral("popup:103|%1|3|提示").arg(text); }
    static QString success() { return QStringLiteral("sound:") + ParaTexts().Text(QStringLiteral("KqCg")); }

    PlanRun run;
    RecordingClockFeedback feedback;
    AutoCam camera{std::make_unique<FakeCaptureBackend>(0)};
    // The terminal's procedures when not the run's own.
    ProtocolApi* terminalApi = nullptr;
    std::unique_ptr<FrmKq> window;

private:
    bool m_wasRefreshing = false;
};

// The terminal is closed and opened again, or the program ends and starts
// again (its keeper read anew from the workstation's file): the terminal's
// opening settles the event it kept and tells whoever opens it, in one box,
// that it was saved; the list shows it stored under its key. The employee,
// told "保存未确认" at his swipe, swipes again six seconds later: nobody can
// be asked at the terminal, and within its repeat interval the swipe is his
// retry of the event found standing: the day holds one event of his, listed
// once, and he is told it was saved and not stored again.
TEST_F(TerminalRetry, ASwipeLeftUnconfirmedIsOneEventAfterTheTerminalIsOpenedAgainOrStartsAgain)
{
    struct Case {
        const char* what;
        bool restart;
        const char* code;
        const char* number;
        const char* name;
        const char* key;
    };
    const Case cases[] = {
        {"the terminal closed and opened again", false, "8800000001", "0001", "张三", "270310080003"},
        {"the program started again", true, "8800000002", "0002", "李四", "270310080004"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString number = QString::fromLatin1(c.number);
        const QString key = QString::fromLatin1(c.key);
        const QString event = QStringLiteral("%1的考勤（03-10 %2）")
                                  .arg(QString::fromUtf8(c.name),
                                       QDateTime::fromString(QStringLiteral("20") + key, QStringLiteral("yyyyMMddHHmmss"))
                                           .toString(QStringLiteral("HH:mm:ss")));
        unconfirmedSwipe(QString::fromLatin1(c.code), number);
        ASSERT_TRUE(events().contains(key));
        const int mark = run.mark();
        reopen(c.restart);
        EXPECT_EQ(run.messagesSince(mark), QStringList{KeptSaveFoundText(event)});
        EXPECT_EQ(rowsOf(number), QStringList{key});
        EXPECT_TRUE(run.keeper().entries(ClockTerminalScope()).isEmpty());

        const int stored = int(events().size());
        const QStringList told = swipe(QTime(8, 0, 9), QString::fromLatin1(c.code));
        EXPECT_EQ(events().size(), stored);
        EXPECT_EQ(rowsOf(number), QStringList{key});
        EXPECT_TRUE(told.contains(popup(KeptRetryFoundText(event)))) << told.join('\n').toStdString();
        EXPECT_TRUE(told.contains(success()));
        // Only that one retry: his next swipe is an event of its own.
        const QStringList again = swipe(QTime(8, 0, 30), QString::fromLatin1(c.code));
        EXPECT_TRUE(again.filter(kKeptSettledPrefix).isEmpty()) << again.join('\n').toStdString();
        EXPECT_EQ(events().size(), stored + 1);
    }
}

// An event the opening found standing that was deleted since (by the
// revision window, at another desk) is no retry: the employee's swipe is
// stored.
TEST_F(TerminalRetry, AnEventToldAtTheOpeningAndDeletedSinceTakesNoSwipe)
{
    unconfirmedSwipe();
    reopen(true);
    ASSERT_TRUE(run.inspector().DeleteRecord(QStringLiteral("Kqxx\\2703\\270310.rvl"), kClockItem,
                                             QStringLiteral("270310080003")) == 0);
    const QStringList told = swipe(QTime(8, 0, 9));
    EXPECT_TRUE(told.filter(kKeptSettledPrefix).isEmpty()) << told.join('\n').toStdString();
    EXPECT_TRUE(told.contains(success()));
    EXPECT_EQ(events(), QStringList{QStringLiteral("270310080009")});
}

// A swipe whose store the opening cannot settle either (the day not
// readable): the opening tells "保存未确认" and lists it "未确认"; the
// employee's retry settles it once the day answers again.
TEST_F(TerminalRetry, AnEventTheOpeningCannotSettleStaysUnconfirmed)
{
    unconfirmedSwipe();
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    run.restartKeeper();
    // The opening's settling reads refused.
    run.channel().leaveUnknown(tavo::protocol::cmd::kReadRecord, WriteSettleTiming().reads - 1, Fault::Refused);
    const int mark = run.mark();
    window = openTerminal();
    EXPECT_EQ(run.messagesSince(mark), QStringList{kSaveUnconfirmedNoted});
    EXPECT_EQ(rowsOf(QStringLiteral("0001")), QStringList{kNotConfirmed});
    EXPECT_FALSE(run.keeper().entries(ClockTerminalScope()).isEmpty());
    const QStringList told = swipe(QTime(8, 0, 9));
    EXPECT_TRUE(told.contains(popup(KeptRetryFoundText(QStringLiteral("张三的考勤（03-10 08:00:03）")))))
        << told.join('\n').toStdString();
    EXPECT_EQ(events(), QStringList{QStringLiteral("270310080003")});
}

// His next swipe an hour or more on is an event of its own, whatever was
// kept of his morning: at 09:05:00, 12:05:00 and 13:00:05, each of the
// direction the terminal gave the kept one, it is stored, on the same
// terminal, on the terminal opened again and after a restart; the kept
// 08:00:03 is told as found and leaves the keeper.
TEST_F(TerminalRetry, ASwipeOfTheSameEmployeeAnHourAfterAKeptOneIsStored)
{
    const QList<QTime> times{QTime(9, 5, 0), QTime(12, 5, 0), QTime(13, 0, 5)};
    for (const QTime& time : times) {
        for (int reopened = 0; reopened < 3; ++reopened) {
            SCOPED_TRACE(time.toString().toStdString() +
                         (reopened == 0 ? ", the same terminal" : reopened == 1 ? ", opened again" : ", after a restart"));
            for (const QString& key : events())
                run.inspector().DeleteRecord(QStringLiteral("Kqxx\\2703\\270310.rvl"), kClockItem, key);
            // A terminal of its own each time: its list read afresh.
            at(QTime(7, 59, 0));
            reopen(false);
            unconfirmedSwipe();
            ASSERT_EQ(events(), QStringList{QStringLiteral("270310080003")});
            // Opened again, the terminal tells it found as it opens; the
            // same terminal at the swipe that settles it.
            const int mark = run.mark();
            if (reopened > 0)
                reopen(reopened == 2);
            const QString found = KeptSaveFoundText(QStringLiteral("张三的考勤（03-10 08:00:03）"));
            EXPECT_EQ(run.messagesSince(mark), reopened > 0 ? QStringList{found} : QStringList{});
            const QString key = QStringLiteral("270310") + time.toString(QStringLiteral("HHmmss"));
            const QStringList told = swipe(time);
            EXPECT_EQ(events(), (QStringList{QStringLiteral("270310080003"), key}));
            EXPECT_EQ(told.contains(popup(found)), reopened == 0) << told.join('\n').toStdString();
            EXPECT_TRUE(told.contains(success()));
            EXPECT_TRUE(rowsOf(QStringLiteral("0001")).contains(key));
            EXPECT_TRUE(run.keeper().entries(ClockTerminalScope()).isEmpty());
            // Each of the kept one's direction, as the terminal decides it.
            const auto direction = [&](const QString& of) {
                return GetTagValue(
                    ReadChecked(run.inspector(), QStringLiteral("Kqxx\\2703\\270310.rvl"), kClockItem, of).value,
                    QStringLiteral("考勤功能"));
            };
            EXPECT_EQ(direction(key), direction(QStringLiteral("270310080003")));
        }
    }
}

// A kept swipe absorbs the employee's retry only until he is told how it
// ended: taken once (told saved, nothing stored again), its entry leaves,
// and his next swipe a few seconds later is stored as an event of its own.
TEST_F(TerminalRetry, AKeptSwipeAbsorbsOnlyTheRetryBeforeItIsTold)
{
    unconfirmedSwipe();
    const QStringList retried = swipe(QTime(8, 0, 9));
    EXPECT_TRUE(retried.contains(popup(KeptRetryFoundText(QStringLiteral("张三的考勤（03-10 08:00:03）")))))
        << retried.join('\n').toStdString();
    EXPECT_EQ(events(), QStringList{QStringLiteral("270310080003")});
    const QStringList again = swipe(QTime(8, 0, 20));
    EXPECT_TRUE(again.filter(kKeptSettledPrefix).isEmpty()) << again.join('\n').toStdString();
    EXPECT_TRUE(again.contains(success()));
    EXPECT_EQ(events(), (QStringList{QStringLiteral("270310080003"), QStringLiteral("270310080020")}));
}

// The employee swipes at 23:59:30, the claim's reply lost and the reads
// after it refused: "保存未确认". The terminal is opened again before
// midnight (or the program started again): it tells the event saved. His
// repeat a minute later, at 00:00:30 of the next day, lies within the
// terminal's repeat interval of it: not stored, and he is told it was saved.
TEST_F(TerminalRetry, ARepeatJustAfterMidnightOfAnEventToldBeforeItIsNotStored)
{
    struct Case {
        const char* what;
        bool restart;
        bool restartAfterMidnight;  // started again once more between midnight and the repeat
        const char* code;
        const char* name;
    };
    const Case cases[] = {
        {"the terminal opened again", false, false, "8800000001", "张三"},
        {"the program started again before and after midnight", true, true, "8800000002", "李四"},
    };
    const QDate day(2027, 3, 10);
    const QString key = QStringLiteral("270310235930");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString code = QString::fromLatin1(c.code);
        const QString event = QStringLiteral("%1的考勤（03-10 23:59:30）").arg(QString::fromUtf8(c.name));
        for (const QString& stored : events())
            run.inspector().DeleteRecord(QStringLiteral("Kqxx\\2703\\270310.rvl"), kClockItem, stored);
        run.clock().set(QDateTime(day, QTime(23, 59, 0)));
        reopen(false);
        run.channel().leaveUnknown(tavo::protocol::cmd::kReplaceRecord, WriteSettleTiming().reads);
        const QStringList unconfirmed = swipe(QDateTime(day, QTime(23, 59, 30)), code);
        ASSERT_TRUE(run.channel().leftUnknown());
        EXPECT_TRUE(unconfirmed.contains(
            QStringLiteral("popup:103|%1|3|%2").arg(kSaveUnconfirmedNoted, kSaveUnconfirmedTitle)))
            << unconfirmed.join('\n').toStdString();
        ASSERT_EQ(events(), QStringList{key});

        run.clock().set(QDateTime(day, QTime(23, 59, 45)));
        const int mark = run.mark();
        reopen(c.restart);
        EXPECT_EQ(run.messagesSince(mark), QStringList{KeptSaveFoundText(event)});
        if (c.restartAfterMidnight) {
            run.clock().set(QDateTime(day.addDays(1), QTime(0, 0, 10)));
            reopen(true);
        }

        const QStringList told = swipe(QDateTime(day.addDays(1), QTime(0, 0, 30)), code);
        EXPECT_TRUE(told.contains(popup(KeptRetryFoundText(event)))) << told.join('\n').toStdString();
        EXPECT_TRUE(told.contains(success()));
        EXPECT_EQ(events(), QStringList{key});
        EXPECT_EQ(events(QStringLiteral("270311")), QStringList{});
    }
}

// The terminal's procedures with the reads of one clock event refused while
// `refused` names its key.
class RefusingEventReads final : public ForwardingProtocolApi {
public:
    using ForwardingProtocolApi::ForwardingProtocolApi;
    QString refused;
    int refusals = 0;

    QString ReadRecord(const QString& d, const QString& i, const QString& k) override
    {
        if (!refused.isEmpty() && i == kClockItem && k == refused) {
            ++refusals;
            return Unanswered(QStringLiteral("<ERROR>无法连接服务器</ERROR>"));
        }
        return ForwardingProtocolApi::ReadRecord(d, i, k);
    }
};

// 张三's swipe at 08:00:03 left unconfirmed and told saved as the terminal
// opens again; his repeat at 08:00:09 finds the read of that event refused:
// whether the repeat is that event is not known, so nothing is stored and he
// is told "保存未确认"; the told event stays kept. His next repeat, the read
// answered, is that event: the day still holds one event of his.
TEST_F(TerminalRetry, ARepeatWhoseReadOfTheToldEventIsRefusedIsNotStored)
{
    RefusingEventReads refusing(run.api());
    terminalApi = &refusing;
    reopen(false);
    unconfirmedSwipe();
    const QString key = QStringLiteral("270310080003");
    const QString event = QStringLiteral("张三的考勤（03-10 08:00:03）");
    int mark = run.mark();
    reopen(true);
    EXPECT_EQ(run.messagesSince(mark), QStringList{KeptSaveFoundText(event)});

    refusing.refused = key;
    const QStringList refused = swipe(QTime(8, 0, 9));
    EXPECT_GT(refusing.refusals, 0);
    EXPECT_TRUE(refused.contains(QStringLiteral("popup:103|%1|3|%2").arg(kSaveUnconfirmedNoted, kSaveUnconfirmedTitle)))
        << refused.join('\n').toStdString();
    EXPECT_FALSE(refused.contains(success()));
    EXPECT_TRUE(refused.filter(kKeptSettledPrefix).isEmpty()) << refused.join('\n').toStdString();
    EXPECT_EQ(events(), QStringList{key});
    EXPECT_EQ(rowsOf(QStringLiteral("0001")), QStringList{key});
    EXPECT_EQ(run.keeper().told().size(), 1);

    refusing.refused.clear();
    const QStringList again = swipe(QTime(8, 0, 20));
    EXPECT_TRUE(again.contains(popup(KeptRetryFoundText(event)))) << again.join('\n').toStdString();
    EXPECT_TRUE(again.contains(success()));
    EXPECT_EQ(events(), QStringList{key});
    EXPECT_EQ(rowsOf(QStringLiteral("0001")), QStringList{key});
    window.reset();
}

}  // namespace

}  // namespace hostra::test::faults

// Closing a day in the revision window against the in-process server: the
// manual absence add and its element names, a whole-list store refused by
// the channel, the absence generation with its confirmation and its
// relabel written back, the day statistics computed and stored, and the
// busy window while a generation waits for the server.
#include "client/attendance/rules/AttendanceDayDb.h"
#include "client/attendance/rules/ClockRevision.h"
#include "client/attendance/rules/DayStatistics.h"
#include "client/attendance/rules/PeriodStatistics.h"
#include "client/attendance/ui/FrmTj.h"
#include "client/attendance/ui/frmCheck.h"
#include "client/core/LoginSession.h"
#include "client/personnel/rules/StaffDatabases.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/ImageButton.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TimeStamp.h"
#include "tests/client/attendance/ui/TerminalTestSupport.h"
#include "tests/client/core/ClientTestSupport.h"
#include "tests/support/ForwardingProtocolApi.h"
#include "tests/support/GridTestSupport.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QTabWidget>
#include <QTimer>

using namespace hostra;
using namespace hostra::test;
using tavo::GetTagValue;
using tavo::ClientTag::GetTagNameAt;

namespace {

// The window opens on yesterday: Monday 2031-05-05.
const QString kDay = QStringLiteral("2031-05-05");
// The folder is the day's two-digit year and month and the file adds the day, so 2031-05-05 gives
// 3105 and 310505. Both paths are spelled out by hand and must change together with kDay and the
// fixed clock in SetUp.
const QString kDayDb = QStringLiteral("Kqxx\\3105\\310505.rvl");
const QString kStatsDb = QStringLiteral("Kqtj\\3105\\310505.rvl");

// The mode comes before the factor in the parameters, but the template takes the factor as %3 and
// the mode as %6. The arg call below puts them in the template's order, so a new field has to be
// placed in both lists.
QString Period(int n, const QString& name, const QString& start, const QString& end,
               const QString& mode = QStringLiteral("常规"), const QString& factor = QStringLiteral("0.5"))
{
    // The tag is padded to two digits, so period 1 is stored as element 01 and period 2 as 02.
    // Several periods can then be joined end to end in one 考勤时段 text.
    const QString tag = QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
    return QStringLiteral("<%1><班次名称>%2</班次名称><缺勤折算>%3</缺勤折算><开始时间>%4</开始时间><可提前>15</可提前>"
                          "<结束时间>%5</结束时间><可延迟>15</可延迟><考勤方式>%6</考勤方式><星期设定>1111111</星期设定></%1>")
        .arg(tag, name, factor, start, end, mode);
}

// Direction comes before shift here, while the template wants the shift as %3 and the direction as
// %4. The extra text is appended as it stands after the last tag, so it has to bring its own line
// break, as the marked record of the rotating test does.
QString Event(const QString& number, const QString& time, const QString& direction, const QString& shift,
              const QString& extra = {})
{
    return QStringLiteral("<编号>%1</编号>\r\n<姓名>员工%1</姓名>\r\n<实到时间>%2</实到时间>\r\n<状态>正常</状态>\r\n"
                          "<班次名称>%3</班次名称>\r\n<考勤方式>常规</考勤方式>\r\n<考勤功能>%4</考勤功能>%5")
        .arg(number, time, shift, direction, extra);
}

// The client's procedures with a channel that can refuse the next whole-item
// writes, or hold the next one until the test's steps in it have run.
class ScriptedApi final : public ForwardingProtocolApi {
public:
    using ForwardingProtocolApi::ForwardingProtocolApi;
    // Counts refusals across both kinds of store, the plain write and the compare-and-set. A test
    // that sets 2 and expects one failed add needs that add to use up both, because its next add
    // has to be stored without the counter being reset.
    int refuseWholeItemWrites = 0;
    // Every whole-item write of the item of that name is refused.
    QString refuseWholeItem;
    // Runs once, while a plain whole-item write is held back. It stays empty in tests that do not
    // need it, and a compare-and-set does not trigger it.
    std::function<void()> duringNextWholeItemWrite;

    // An empty second argument marks a write of a whole item. Writes of a single element skip the
    // three checks and go straight to the server, so a test can still revise one row while whole
    // lists are being refused.
    int WriteRecord(const QString& d, const QString& i, const QString& k, const QString& v) override
    {
        // A refusal by name comes first and uses up nothing, so it holds for as long as the name
        // is set, however often the client tries again.
        if (i.isEmpty() && !refuseWholeItem.isEmpty() && k == refuseWholeItem)
            return 1;
        // Checked before the held steps, so a refused write leaves the waiting steps in place for
        // the next write that gets through.
        if (i.isEmpty() && refuseWholeItemWrites > 0) {
            --refuseWholeItemWrites;
            return 1;
        }
        if (i.isEmpty() && duringNextWholeItemWrite) {
            // The member is emptied before the steps run. A whole-item write made while this one
            // waits would otherwise find the steps still set and be held in its turn.
            const std::function<void()> steps = std::exchange(duringNextWholeItemWrite, {});
            bool done = false;
            // The steps are queued on the event loop and not called directly, so they meet the
            // window in the state a clerk's click would find it in during the wait.
            QTimer::singleShot(0, [&] {
                steps();
                done = true;
            });
            // Only after the steps have run is the write forwarded below, so the held operation
            // still completes and the test can check its result.
            WaitUntil([&] { return done; }, 10000);
        }
        return ForwardingProtocolApi::WriteRecord(d, i, k, v);
    }
    // An add's or a delete's store of the list: a compare-and-set of the
    // whole item, refused alike.
    CompareWrite ReplaceRecordIf(const QString& d, const QString& i, const QString& k, const QString& v,
                                 const QString& e) override
    {
        if (i.isEmpty() && ((!refuseWholeItem.isEmpty() && k == refuseWholeItem) || refuseWholeItemWrites > 0)) {
            // A refusal by item name does not touch the counter; only one made on the counter's
            // account takes one off. With no name set, each refused compare-and-set therefore
            // lowers it by one.
            if (refuseWholeItemWrites > 0 && !(k == refuseWholeItem))
                --refuseWholeItemWrites;
            return {CompareOutcome::Failed, {}};
        }
        return ForwardingProtocolApi::ReplaceRecordIf(d, i, k, v, e);
    }
};

// Two clients are logged in to one in-process server: the first drives the window, the second
// prepares the data and reads back what is stored. What a test reads through the second is the
// server's state, not the window's own view of it.
class DayClosingE2E : public TerminalWindowTest {
protected:
    void SetUp() override
    {
        TerminalWindowTest::SetUp();
        // The clock stands one day after kDay, which makes the window open on the day whose
        // databases are filled below. It also fixes the 2031-05-06 that the generated absence
        // carries as its date.
        tavo::SetTimeStampSource([] { return QDateTime(QDate(2031, 5, 6), QTime(8, 0)); });
        ASSERT_TRUE(server.start());
        for (TestClient* c : {&first, &second}) {
            ASSERT_EQ(c->exchange.ConnectServer(QStringLiteral("127.0.0.1"), server.port()), 0);
            ASSERT_EQ(Login(c->exchange, kUser, kPassword), 0);
        }
        // The session is shared beyond this fixture, so the old name is kept here and put back in
        // TearDown. The name set next is the one expected in the generated absence's operator
        // column.
        previousName = CurrentSession().userName;
        CurrentSession().userName = QStringLiteral("王经理");
        ASSERT_EQ(other().CreateDatabase(StaffDatabases::Detail()), 0);
        ASSERT_EQ(other().CreateItem(StaffDatabases::Detail(), kFrontDesk, QString()), 0);
        ASSERT_EQ(other().CreateDatabase(kDayDb), 0);
        other().CreateItem(kDayDb, kClockItem, QString());
        other().CreateItem(kDayDb, kAbsenceItem, QString());
    }
    void TearDown() override
    {
        // The window goes first, while the connections, the session name and the fixed clock it
        // was opened with are still in place.
        check.reset();
        CurrentSession().userName = previousName;
        TerminalWindowTest::TearDown();
        tavo::SetTimeStampSource({});
    }

    ProtocolApi& other() { return second.api; }
    void putEmployee(const QString& number, const QString& periods)
    {
        ASSERT_EQ(other().WriteRecord(StaffDatabases::Detail(), kFrontDesk, number,
                                      QStringLiteral("<编号>%1</编号>\r\n<姓名>员工%1</姓名>\r\n<所在部门>前厅部</所在部门>\r\n"
                                                     "<考勤时段>%2</考勤时段>")
                                          .arg(number, periods)),
                  0);
    }
    // 0001 and 0002, each with 早班 08-12 and 午班 13-17.
    void putTwoEmployees()
    {
        // Both periods keep the default factor 0.5, so a missed shift counts as half a day; the
        // generation test expects that 0.5 in its absence row.
        const QString periods = Period(1, QStringLiteral("早班"), QStringLiteral("08:00:00"), QStringLiteral("12:00:00")) +
                                Period(2, QStringLiteral("午班"), QStringLiteral("13:00:00"), QStringLiteral("17:00:00"));
        putEmployee(QStringLiteral("0001"), periods);
        putEmployee(QStringLiteral("0002"), periods);
    }
    // The key is the date and time run together: 310505075500 is 07:55:00 on 2031-05-05. The time
    // inside the value is written separately, so a test has to keep the two in step.
    void putEvent(const QString& key, const QString& value)
    {
        ASSERT_EQ(other().WriteRecord(kDayDb, kClockItem, key, value), 0);
    }
    // The window belongs to the fixture, and the returned reference holds only until the next open
    // or a reset of check. The callback gives the same answer for any day: an empty weekday and 0.
    frmCheck& open(ProtocolApi& api)
    {
        check = std::make_unique<frmCheck>(api, [](const QString&, QString& weekday) {
            weekday.clear();
            return 0;
        });
        return *check;
    }
    // Reads the whole list, whose elements are named 1, 2 and so on; absence() below reads the
    // content of one of them by its name.
    QString absences() { return other().ReadRecord(kDayDb, QString(), kAbsenceItem); }
    QString absence(const QString& name) { return other().ReadRecord(kDayDb, kAbsenceItem, name); }
    // Picks the employee and the inputs of an add, then clicks AddQq.
    void add(frmCheck& w, const QString& number, const QString& shift, const QString& leaveClass,
             const QString& amount, const QString& note)
    {
        // The number has to be in the box already: findText gives -1 for an unknown one, which
        // leaves no employee selected. Employees are therefore stored before the window is opened.
        w.YgBh()->setCurrentIndex(w.YgBh()->findText(number));
        w.Qqbc()->setCurrentText(shift);
        w.Qqlb()->setCurrentText(leaveClass);
        w.Qqzs()->setText(amount);
        w.Qqsm()->setText(note);
        w.AddQq()->click();
    }

    // Members are destroyed in reverse order, so the declaration order matters: the window goes
    // before the two clients, and the server goes last, after the connections to it.
    TestServer server;
    TestClient first;
    TestClient second;
    QString previousName;
    std::unique_ptr<frmCheck> check;
};

}  // namespace

TEST_F(DayClosingE2E, AnAddStoresElementOneAndARevisionAfterASortWritesTheRowsOwnElement)
{
    putTwoEmployees();
    frmCheck& w = open(first.api);
    EXPECT_EQ(w.KqqqQd()->Rows(), 2);  // the empty row of a day without absences
    login.clearLog();
    add(w, QStringLiteral("0001"), QStringLiteral("早班"), QStringLiteral("事假"), QStringLiteral("1"), QStringLiteral("请假条"));
    // Names are asked for by position from 1, and an empty name means the list has ended. Name 1
    // followed by an empty second one shows that exactly one element is stored.
    EXPECT_EQ(GetTagNameAt(absences(), 1), QStringLiteral("1"));
    EXPECT_EQ(GetTagNameAt(absences(), 2), QString());
    // The typed 1 is stored with one decimal, as 1.0, and the log entry below shows the same form.
    EXPECT_EQ(GetTagValue(absence(QStringLiteral("1")), QStringLiteral("缺勤折算")), QStringLiteral("1.0"));
    EXPECT_EQ(Column(*w.KqqqQd(), 0), QStringList{QStringLiteral("1")});
    EXPECT_EQ(login.log(), (QList<MemoryLoginState::LogRecord>{
                               {QStringLiteral("手工增加处理缺勤记录操作"), QStringLiteral("0001:事假, 折算:1.0")}}));

    add(w, QStringLiteral("0002"), QStringLiteral("午班"), QStringLiteral("病假"), QStringLiteral("0.5"), QStringLiteral("病假条"));
    EXPECT_EQ(GetTagValue(absence(QStringLiteral("2")), QStringLiteral("编号")), QStringLiteral("0002"));
    EXPECT_EQ(Column(*w.KqqqQd(), 0), (QStringList{"1", "2"}));

    // A header sort puts the second row on top.
    w.resize(1400, 800);
    // The clicks below go to places on the screen, so the window has to be large enough and shown,
    // with the tab of the absence grid in front.
    w.show();
    w.KqTab()->setCurrentIndex(1);
    // The loop does not depend on which direction the first click sorts in. It gives up after six
    // clicks, so a sort that never brings 0002 up ends at the check below and not in an endless
    // loop.
    for (int n = 0; n < 6 && w.KqqqQd()->TextMatrix(1, 1) != QStringLiteral("0002"); ++n)
        ClickHeader(*w.KqqqQd(), 1);
    ASSERT_EQ(w.KqqqQd()->TextMatrix(1, 1), QStringLiteral("0002"));
    // For the rest of this test the name first means this text and no longer the client of the
    // fixture. It is taken before the click, to show afterwards that element 1 was left alone.
    const QString first = absence(QStringLiteral("1"));
    w.Qqsm()->setText(QStringLiteral("补交病假条"));
    // Row 1 now shows element 2. A revision that went by the row's position would write the note
    // into element 1, which the checks below rule out from both sides.
    ClickCell(*w.KqqqQd(), 1, 6);
    EXPECT_EQ(w.KqqqQd()->TextMatrix(1, 6), QStringLiteral("补交病假条"));
    EXPECT_EQ(GetTagValue(absence(QStringLiteral("2")), QStringLiteral("缺勤说明")), QStringLiteral("补交病假条"));
    EXPECT_EQ(absence(QStringLiteral("1")), first);
    EXPECT_TRUE(notifier.alerts.isEmpty());
}

TEST_F(DayClosingE2E, ARefusedWholeListWriteIsToldAndTheStoredListStaysAsItWas)
{
    putTwoEmployees();
    ScriptedApi api(first.api);
    frmCheck& w = open(api);
    // 1.25 is rounded to one decimal, and the box, the grid and the stored element all have to
    // show the same 1.3.
    add(w, QStringLiteral("0001"), QStringLiteral("早班"), QStringLiteral("事假"), QStringLiteral("1.25"), QStringLiteral("请假条"));
    EXPECT_EQ(w.Qqzs()->text(), QStringLiteral("1.3"));
    EXPECT_EQ(w.KqqqQd()->TextMatrix(1, 5), QStringLiteral("1.3"));
    EXPECT_EQ(GetTagValue(absence(QStringLiteral("1")), QStringLiteral("缺勤折算")), QStringLiteral("1.3"));
    const QString before = absences();

    api.refuseWholeItemWrites = 2;
    add(w, QStringLiteral("0002"), QStringLiteral("早班"), QStringLiteral("迟到"), QStringLiteral("abc"), QStringLiteral("晚到"));
    // Two refused stores lead to a single alert: the clerk is told once per click, not once per
    // attempt.
    ASSERT_EQ(notifier.alerts.size(), 1);
    EXPECT_TRUE(notifier.alerts[0].text.contains(QStringLiteral("缺勤记录保存失败!")));
    EXPECT_TRUE(notifier.alerts[0].text.contains(QStringLiteral("意外错误")));
    EXPECT_EQ(absences(), before);
    // The grid lists the list as stored: the absence told not saved is gone
    // from it, and the next change stores only its own.
    EXPECT_EQ(w.KqqqQd()->Rows(), 2);
    EXPECT_EQ(w.KqqqQd()->TextMatrix(1, 5), QStringLiteral("1.3"));

    // Had the refused 早班 absence stayed in the window's list, it would be stored now as element 2
    // and this one as element 3. The note found in element 2 and the empty third name show that it
    // did not. An amount that is no number is stored as 0.
    add(w, QStringLiteral("0002"), QStringLiteral("午班"), QStringLiteral("迟到"), QStringLiteral("abc"), QStringLiteral("又晚到"));
    EXPECT_EQ(GetTagValue(absence(QStringLiteral("2")), QStringLiteral("缺勤折算")), QStringLiteral("0"));
    EXPECT_EQ(GetTagValue(absence(QStringLiteral("2")), QStringLiteral("缺勤说明")), QStringLiteral("又晚到"));
    EXPECT_EQ(GetTagNameAt(absences(), 3), QString());
}

TEST_F(DayClosingE2E, TheGenerationWritesTheAfternoonAbsenceAndARefusalChangesNothing)
{
    putTwoEmployees();
    // 0001 gets a full morning and nothing for the afternoon, while the loop below gives 0002 both
    // shifts complete. The one absence left to generate is 0001's 午班.
    putEvent(QStringLiteral("310505075500"), Event("0001", "07:55:00", "上班", "早班"));
    putEvent(QStringLiteral("310505120500"), Event("0001", "12:05:00", "下班", "早班"));
    for (const QString& t : {QStringLiteral("075000"), QStringLiteral("120000"), QStringLiteral("125500"),
                             QStringLiteral("170500")}) {
        // Turns 075000 into 07:50:00. The comparison with 123000 works on text because all the
        // times have six digits.
        const QString time = t.left(2) + ':' + t.mid(2, 2) + ':' + t.right(2);
        const bool morning = t < QStringLiteral("123000");
        putEvent(QStringLiteral("310505") + t,
                 Event("0002", time, t == QStringLiteral("075000") || t == QStringLiteral("125500") ? "上班" : "下班",
                       morning ? "早班" : "午班"));
    }
    // An absence already stored gives the refusal something to preserve and the generation
    // something to clear: 0002 has complete records, so his entry must be gone afterwards.
    ASSERT_EQ(other().WriteRecord(kDayDb, QString(), kAbsenceItem,
                                  QStringLiteral("<1><编号>0002</编号><缺勤类别>事假</缺勤类别></1>")),
              0);
    frmCheck& w = open(first.api);
    w.QsLb()->setCurrentText(QStringLiteral("病假"));
    const QList<QStringList> grid = w.KqqqQd()->Matrix().Texts();
    const QList<QStringList> clock = w.Kqqd()->Matrix().Texts();
    const QString before = absences();
    login.clearLog();
    // One answer is queued, so the No meets the first click only; the second click is answered
    // Yes.
    messages.answers = {tavo::ui::MsgAnswer::No};
    w.MakeQq()->click();
    ASSERT_EQ(messages.calls.size(), 1);
    EXPECT_EQ(messages.calls[0].title, QStringLiteral("慎重确认"));
    EXPECT_EQ(messages.calls[0].text, QStringLiteral("本操作将清除原来的已经产生的缺勤信息，包括数据库中的纪录！真的要继续吗?"));
    EXPECT_EQ(w.KqqqQd()->Matrix().Texts(), grid);
    EXPECT_EQ(w.Kqqd()->Matrix().Texts(), clock);
    EXPECT_EQ(absences(), before);
    EXPECT_TRUE(login.log().isEmpty());

    w.MakeQq()->click();  // answered Yes
    ASSERT_EQ(w.KqqqQd()->Rows(), 2);
    // The amount is the factor of the missed period, and the note ends with the class chosen in
    // the window before the click. The last two columns come from the session name and the fixed
    // clock.
    EXPECT_EQ(w.KqqqQd()->Matrix().RowTexts(1),
              (QStringList{"1", "0001", "员工0001", "午班", "病假", "0.5", "没有任何考勤纪录,默认为病假", "王经理",
                           "2031-05-06"}));
    EXPECT_EQ(GetTagNameAt(absences(), 1), QStringLiteral("1"));
    EXPECT_EQ(GetTagNameAt(absences(), 2), QString());
    EXPECT_EQ(GetTagValue(absence(QStringLiteral("1")), QStringLiteral("班次名称")), QStringLiteral("午班"));
    EXPECT_EQ(GetTagValue(absence(QStringLiteral("1")), QStringLiteral("缺勤说明")),
              QStringLiteral("没有任何考勤纪录,默认为病假"));
    EXPECT_EQ(login.log(), (QList<MemoryLoginState::LogRecord>{
                               {QStringLiteral("处理某天缺勤记录操作"), QStringLiteral("2031-05-05当天缺勤数据")}}));
    // One confirmation for each click and nothing else; a relabelled shift would have added a
    // third message.
    EXPECT_EQ(messages.calls.size(), 2);  // no "adjusted" message
}

TEST_F(DayClosingE2E, ARotatingRelabelIsWrittenBackAndMarkedRecordsCountAsNone)
{
    putEmployee(QStringLiteral("0001"),
                Period(1, QStringLiteral("早班"), QStringLiteral("08:00:00"), QStringLiteral("12:00:00"), QStringLiteral("常规"),
                       QStringLiteral("1")));
    // Both rotating shifts start at 08:00 and differ only in their end, 16:00 or 20:00. The
    // arrival at 07:58 is recorded under X班 and the departure at 20:05 under Y班, within 15 minutes
    // of its end, so the arrival has to be moved to Y班 for the two to pair.
    putEmployee(QStringLiteral("0002"),
                Period(1, QStringLiteral("X班"), QStringLiteral("08:00:00"), QStringLiteral("16:00:00"), QStringLiteral("倒班")) +
                    Period(2, QStringLiteral("Y班"), QStringLiteral("08:00:00"), QStringLiteral("20:00:00"),
                           QStringLiteral("倒班")));
    putEvent(QStringLiteral("310505075000"),
             Event("0001", "07:50:00", "上班", "早班", QStringLiteral("\r\n<标记>删除</标记>")));
    putEvent(QStringLiteral("310505075800"), Event("0002", "07:58:00", "上班", "X班"));
    putEvent(QStringLiteral("310505200500"), Event("0002", "20:05:00", "下班", "Y班"));
    frmCheck& w = open(first.api);
    w.MakeQq()->click();

    const QString relabelled = other().ReadRecord(kDayDb, kClockItem, QStringLiteral("310505075800"));
    EXPECT_EQ(GetTagValue(relabelled, QStringLiteral("班次名称")), QStringLiteral("Y班"));
    EXPECT_FALSE(relabelled.contains(QStringLiteral("修订人")));  // a relabel is not stamped
    // The position counts from 0 below the header, so one is added to get the grid row.
    const int row = int(Column(*w.Kqqd(), revision_col::kKey).indexOf(QStringLiteral("310505075800"))) + 1;
    EXPECT_EQ(w.Kqqd()->TextMatrix(row, revision_col::kShiftName), QStringLiteral("Y班"));
    EXPECT_EQ(w.Kqqd()->CellBackColor(row, revision_col::kShiftName), QColor(0xFD, 0xC4, 0xB5));
    // 0001's only record is marked: his shift has no record; X has none after the relabel.
    ASSERT_EQ(w.KqqqQd()->Rows(), 2);
    EXPECT_EQ(w.KqqqQd()->TextMatrix(1, 1), QStringLiteral("0001"));
    EXPECT_EQ(w.KqqqQd()->TextMatrix(1, 4), QStringLiteral("事假"));
    EXPECT_EQ(w.KqqqQd()->TextMatrix(1, 5), QStringLiteral("1.0"));
    EXPECT_EQ(messages.messageTexts().last(),
              QStringLiteral("部分考勤班次进行了自适应调整，请重新进行本操作，并随即执行统计分析处理！"));

    // The second run finds the relabelled records paired.
    w.MakeQq()->click();
    // 0002's two records now both carry Y班 and pair up, so only 0001 is left, whose sole record is
    // still marked.
    EXPECT_EQ(Column(*w.KqqqQd(), 1), QStringList{QStringLiteral("0001")});
}

TEST_F(DayClosingE2E, TheDayStatisticsAreComputedAndBothItemsStoredWhole)
{
    const QString morning = Period(1, QStringLiteral("早班"), QStringLiteral("08:00:00"), QStringLiteral("12:00:00"),
                                   QStringLiteral("常规"), QStringLiteral("1"));
    putEmployee(QStringLiteral("0001"), morning);
    putEmployee(QStringLiteral("0002"), morning);
    // The departure is written before the arrival, so the time order expected of the clock grid
    // further down cannot come from the order of writing.
    putEvent(QStringLiteral("310505123000"), Event("0001", "12:30:00", "下班", "早班"));
    putEvent(QStringLiteral("310505073000"), Event("0001", "07:30:00", "上班", "早班"));
    ASSERT_EQ(other().WriteRecord(kDayDb, QString(), kAbsenceItem,
                                  QStringLiteral("<1><编号>0002</编号><班次名称>早班</班次名称><缺勤类别>病假</缺勤类别>"
                                                 "<缺勤折算>1.0</缺勤折算></1>")),
              0);
    frmCheck& w = open(first.api);
    EXPECT_FALSE(w.SaveTj()->isEnabled());
    login.clearLog();
    w.FreshTj()->click();
    EXPECT_EQ(w.Jgrq()->text(), kDay);
    EXPECT_EQ(w.LstJg()->text(), QStringLiteral("（2031-05-05） 考勤统计结果清单"));
    EXPECT_EQ(w.LstBc()->text(), QStringLiteral("（2031-05-05） 考勤班次数据清单"));
    // The rows follow the staff records' order on the server.
    const FlexGrid& stats = *w.KqtjQd();
    // The row is looked up by number because its place is not fixed. A missing employee gives -1
    // plus 1, the header row, which the checks for more than 0 catch.
    const int a = int(Column(stats, 0).indexOf(QStringLiteral("0001"))) + 1;
    const int b = int(Column(stats, 0).indexOf(QStringLiteral("0002"))) + 1;
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    // From 07:30 to 12:30 is 5.0 hours present, but only the 4.0 between 08:00 and 12:00 count as
    // worked.
    EXPECT_EQ(stats.Matrix().RowTexts(a),
              (QStringList{"0001", "员工0001", "1", "5.0", "4.0", "", "", "", "", "", "", "", "", "", "", "", "", "0.0"}));
    EXPECT_EQ(stats.Matrix().RowTexts(b),
              (QStringList{"0002", "员工0002", "", "", "", "", "", "", "", "", "", "", "", "1", "1.0", "", "", "8.0"}));
    // This grid puts the 4.0 worked before the 5.0 present, the other way round from the
    // statistics grid.
    EXPECT_EQ(w.KqbcQd()->Matrix().RowTexts(a).mid(0, 6), (QStringList{"0001", "员工0001", "早班", "1.0", "4.0", "5.0"}));
    EXPECT_EQ(Column(*w.Kqqd(), revision_col::kTime), (QStringList{"07:30:00", "12:30:00"}));
    EXPECT_TRUE(w.SaveTj()->isEnabled());
    EXPECT_EQ(login.log(), (QList<MemoryLoginState::LogRecord>{
                               {QStringLiteral("生成某天统计处理记录操作"), QStringLiteral("2031-05-05当天统计数据")}}));

    login.clearLog();
    messages.calls.clear();
    w.SaveTj()->click();
    ASSERT_EQ(messages.calls.size(), 1);
    EXPECT_EQ(messages.calls[0].title, QStringLiteral("慎重确认"));
    EXPECT_EQ(messages.calls[0].text, QStringLiteral("本操作将清除原来的已经产生的该日考勤统计信息！真的要继续吗?"));
    // Saving switches the button off again, so a further save needs a new computation first; the
    // left-over check below therefore clicks FreshTj before SaveTj.
    EXPECT_FALSE(w.SaveTj()->isEnabled());
    EXPECT_EQ(login.log(), (QList<MemoryLoginState::LogRecord>{
                               {QStringLiteral("保存某天统计处理记录操作"), QStringLiteral("2031-05-05当天统计数据")}}));
    // An element is named by its row in the grid, not by the employee's number, so the keys follow
    // from the rows found above.
    const QString keyA = QString::number(a);
    const QString keyB = QString::number(b);
    const QString one = other().ReadRecord(kStatsDb, kDayStatsItem, keyA);
    QStringList tags;
    for (int n = 1; !GetTagNameAt(one, n).isEmpty(); ++n)
        tags << GetTagNameAt(one, n);
    // Only filled columns become tags: the row's six non-empty cells give these six names, and the
    // blank leave columns leave nothing behind.
    EXPECT_EQ(tags, (QStringList{"编号", "姓名", "出勤次数", "在岗时间", "工作时间", "脱岗统计"}));
    const QString two = other().ReadRecord(kStatsDb, kDayStatsItem, keyB);
    EXPECT_EQ(GetTagValue(two, QStringLiteral("病假天数")), QStringLiteral("1.0"));
    EXPECT_EQ(GetTagValue(other().ReadRecord(kStatsDb, kDayShiftStatsItem, keyA), QStringLiteral("在岗1")),
              QStringLiteral("5.0"));
    EXPECT_EQ(GetTagNameAt(other().ReadRecord(kStatsDb, QString(), kDayShiftStatsItem), 2), QStringLiteral("2"));

    // Left-overs of an earlier save go with the next one.
    ASSERT_EQ(other().WriteRecord(kStatsDb, kDayStatsItem, QStringLiteral("3"), QStringLiteral("<编号>old</编号>")), 0);
    ASSERT_EQ(other().WriteRecord(kStatsDb, kDayShiftStatsItem, QStringLiteral("3"), QStringLiteral("<编号>old</编号>")), 0);
    w.FreshTj()->click();
    w.SaveTj()->click();
    // Reading an element that does not exist gives a text with an error tag, so that tag is the
    // proof that element 3 is gone from both items.
    EXPECT_TRUE(other().ReadRecord(kStatsDb, kDayStatsItem, QStringLiteral("3")).contains(QStringLiteral("<ERROR>")));
    EXPECT_TRUE(other().ReadRecord(kStatsDb, kDayShiftStatsItem, QStringLiteral("3")).contains(QStringLiteral("<ERROR>")));
    EXPECT_EQ(GetTagValue(other().ReadRecord(kStatsDb, kDayStatsItem, keyB), QStringLiteral("编号")),
              QStringLiteral("0002"));
}

// The day statistics saved with one of their two writes refused (as the
// server refuses a write past its limit): the save tells it and stores the
// other item, as it always has. 考勤统计 over that day and the day before
// (saved whole) sums the day before alone and names the day saved in part in
// its closing box, whichever item was refused; saved again whole, the day
// counts.
TEST_F(DayClosingE2E, ADaySavedInPartIsLeftOutOfThePeriodStatisticsAndNamed)
{
    const QString morning = Period(1, QStringLiteral("早班"), QStringLiteral("08:00:00"), QStringLiteral("12:00:00"),
                                   QStringLiteral("常规"), QStringLiteral("1"));
    putEmployee(QStringLiteral("0001"), morning);
    putEmployee(QStringLiteral("0002"), morning);
    putEvent(QStringLiteral("310505073000"), Event("0001", "07:30:00", "上班", "早班"));
    putEvent(QStringLiteral("310505123000"), Event("0001", "12:30:00", "下班", "早班"));
    const QString summary = StaffDatabases::Summary();
    ASSERT_EQ(other().CreateDatabase(summary), 0);
    ASSERT_EQ(other().CreateItem(summary, kFrontDesk, QString()), 0);
    for (const QString& number : {QStringLiteral("0001"), QStringLiteral("0002")})
        ASSERT_EQ(other().WriteRecord(summary, kFrontDesk, number,
                                      EmployeeSummary(number, QStringLiteral("员工") + number, QString())),
                  0);
    // The day before, saved whole: 0001 attended his morning shift.
    QStringList dayBefore(DayStatsHeaders().size());
    dayBefore[0] = QStringLiteral("0001");
    dayBefore[1] = QStringLiteral("员工0001");
    dayBefore[2] = QStringLiteral("1");
    QStringList shiftBefore(DayShiftStatsHeaders().size());
    shiftBefore[0] = QStringLiteral("0001");
    shiftBefore[1] = QStringLiteral("员工0001");
    shiftBefore[2] = QStringLiteral("早班");
    shiftBefore[3] = QStringLiteral("1.0");
    const StatsStore before = StoreDayStatistics(other(), QStringLiteral("2031-05-04"), {dayBefore}, {shiftBefore});
    ASSERT_TRUE(before.statsStored && before.shiftsStored);

    const QString named = FrmTj::kHalfSavedDaysText + QStringLiteral("2031-05-05");
    const struct {
        const char* item;
        const char* told;
    } cases[] = {
        {"当天统计数据", "考勤统计记录保存失败!"},
        {"当天班次数据", "考勤班次记录保存失败!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        // Each pass ends with the day saved whole. Both items are removed first, so the second
        // pass cannot find the day complete from the first.
        other().DeleteItem(kStatsDb, kDayStatsItem);
        other().DeleteItem(kStatsDb, kDayShiftStatsItem);
        ScriptedApi api(first.api);
        // Refused by name and not by count, so the item stays unsaved however often the save
        // tries, while the other item goes through.
        api.refuseWholeItem = QString::fromUtf8(c.item);
        frmCheck& w = open(api);
        w.FreshTj()->click();
        notifier.alerts.clear();
        login.clearLog();
        w.SaveTj()->click();
        ASSERT_EQ(notifier.alerts.size(), 1);
        EXPECT_TRUE(notifier.alerts[0].text.contains(QString::fromUtf8(c.told)));
        EXPECT_EQ(login.log(), (QList<MemoryLoginState::LogRecord>{
                                   {QStringLiteral("保存某天统计处理记录操作"), QStringLiteral("2031-05-05当天统计数据")}}));
        // The window was opened on this pass's scripted api, so it is dropped here, before that
        // api goes out of scope.
        check.reset();

        FrmTj period(first.api);
        period.ComBm()->setCurrentText(kFrontDesk);
        period.KsDate()->setDate(QDate(2031, 5, 4));
        period.JsDate()->setDate(QDate(2031, 5, 5));
        messages.calls.clear();
        period.CmdTj()->click();
        EXPECT_EQ(messages.messageTexts(), QStringList{named});
        const FlexGrid& grid = *period.KqtjQd();
        const int row = int(Column(grid, 1).indexOf(QStringLiteral("0001"))) + 1;
        ASSERT_GT(row, 0);
        const int attended = int(PeriodStatsHeaders().indexOf(QStringLiteral("出勤次数")));
        // 0001 attended on both days, so a sum that took in the day saved in part would show 2
        // here. Only after the whole save below may the count rise to 2.
        EXPECT_EQ(grid.TextMatrix(row, attended), QStringLiteral("1"));
        EXPECT_EQ(period.BctjQd()->Matrix().RowTexts(row).mid(3, 2), (QStringList{"早班", "1"}));

        // Computed and saved again, whole: both days count, nothing named.
        frmCheck& again = open(first.api);
        again.FreshTj()->click();
        again.SaveTj()->click();
        check.reset();
        messages.calls.clear();
        period.CmdTj()->click();
        EXPECT_TRUE(messages.calls.isEmpty());
        EXPECT_EQ(grid.TextMatrix(row, attended), QStringLiteral("2"));
        EXPECT_EQ(period.BctjQd()->Matrix().RowTexts(row).mid(3, 2), (QStringList{"早班", "2"}));
    }
}

TEST_F(DayClosingE2E, WhileAGenerationWaitsForTheServerThePickerTheStatisticsAndClosingAreRefused)
{
    putTwoEmployees();
    ScriptedApi api(first.api);
    frmCheck& w = open(api);
    bool looked = false;
    // The checks inside run only if a plain whole-item write is made. The looked flag shows that
    // they did; without it the test would pass when nothing was held.
    api.duringNextWholeItemWrite = [&] {
        looked = true;
        EXPECT_TRUE(w.Busy());
        EXPECT_FALSE(w.ChkDate()->isEnabled());
        EXPECT_FALSE(w.FreshTj()->isEnabled());
        EXPECT_FALSE(w.AddQq()->isEnabled());
        EXPECT_FALSE(w.close());
    };
    w.MakeQq()->click();
    EXPECT_TRUE(looked);
    EXPECT_FALSE(w.Busy());
    EXPECT_TRUE(w.FreshTj()->isEnabled());
    // No clock records were put in, so two employees with two shifts each give four absences, and
    // the header makes five rows.
    EXPECT_EQ(w.KqqqQd()->Rows(), 5);  // both shifts of both employees, without records
    EXPECT_EQ(GetTagNameAt(absences(), 4), QStringLiteral("4"));
    EXPECT_TRUE(w.close());
}

// Registering clock events over the in-memory store: what is stored under
// which key, what the employee hears, and what the terminal's fields hold
// afterwards.
#include "client/attendance/rules/ClockRecord.h"
#include "client/attendance/rules/MatchKqsd.h"
#include "client/core/CommandExchange.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/protocol/ReplyBlocks.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"
#include "tests/client/attendance/rules/AttendanceTestSupport.h"
#include "tests/support/TestWriteKeeper.h"
#include "tests/support/ForwardingProtocolApi.h"

#include <QDir>
#include <QFile>

using namespace hostra;
using namespace hostra::test;
namespace cmd = tavo::protocol::cmd;
using tavo::GetTagValue;

namespace {

using Outcome = RegistrationResult::Outcome;

// Looks a cell up by its column heading, so the tests don't depend on the order of the columns. A
// heading that isn't listed gives index -1, and value() then returns an empty string instead of
// asserting, as it also does for a row shorter than the list of headings.
QString Cell(const QStringList& row, const QString& header)
{
    return row.value(ClockRecord::ListHeaders().indexOf(header));
}

// Adds nothing to the shared fixture except the suite's name; the store, the clock, the feedback
// recorder and the terminal under test are inherited.
class ClockRegistrationTest : public AttendanceRulesTest {};

}  // namespace

// The key is the swipe's moment written as yyMMddHHmmss: 2031-05-06 07:58:00 gives 310506075800.
// The tests below build their expected keys the same way.
TEST_F(ClockRegistrationTest, AnOnTimeClockInIsStoredUnderItsSecondWithEveryField)
{
    // registerEvent takes these fields by reference and changes them, so later tests fill them in
    // again before each further swipe.
    TerminalFields f = employee(QStringLiteral("0001"), QStringLiteral("张三"));
    f.note = QStringLiteral("早到");
    const RegistrationResult r = registration.registerEvent(f, 4);
    ASSERT_EQ(r.outcome, Outcome::Stored);
    EXPECT_EQ(r.key, QStringLiteral("310506075800"));
    // A missing record becomes an empty string, so the comparison fails instead of reading an
    // empty optional. The record is compared as one text, so an added, dropped or reordered
    // element shows up as well as a wrong value.
    const QString stored = tavo::PrepareRecordValue(store.record(kDayDb, kClockItem, r.key).value_or(QString()));
    EXPECT_EQ(stored, QStringLiteral("<编号>0001</编号>\r\n<姓名>张三</姓名>\r\n<所在部门>前厅部</所在部门>\r\n"
                                     "<实到时间>07:58:00</实到时间>\r\n<状态>正常</状态>\r\n<班次名称>全天班</班次名称>\r\n"
                                     "<考勤方式>常规</考勤方式>\r\n<考勤功能>上班</考勤功能>\r\n<模式>磁卡刷卡</模式>\r\n"
                                     "<日期>2031-05-06</日期>\r\n<考勤说明>早到</考勤说明>\r\n<操作员>值班经理</操作员>\r\n"
                                     "<职务>服务员</职务>\r\n<地点>控制台</地点>"));
    // Asserted, not merely expected, because first() and last() below need a row that isn't empty.
    // The first cell is the list number passed to registerEvent and the last is the key the event
    // was stored under.
    ASSERT_EQ(r.row.size(), 17);
    EXPECT_EQ(r.row.first(), QStringLiteral("4"));
    EXPECT_EQ(r.row.last(), QStringLiteral("310506075800"));
    EXPECT_EQ(Cell(r.row, QStringLiteral("考勤功能")), QStringLiteral("上班"));
    EXPECT_EQ(feedback.take(), QStringList{QStringLiteral("sound:Wave\\成功.wav")});

    // The rule's fields stay; the identification and the note are emptied.
    EXPECT_EQ(f.status, QStringLiteral("正常"));
    EXPECT_EQ(f.shiftName, QStringLiteral("全天班"));
    EXPECT_EQ(f.time, QStringLiteral("07:58:00"));
    EXPECT_EQ(f.weekday, QStringLiteral("星期二"));
    EXPECT_EQ(f.department, kFrontDesk);
    EXPECT_EQ(f.place, QStringLiteral("控制台"));
    // These four belong to one employee and one event, so they must not leak into the next swipe;
    // the department isn't among them and stays for the next one.
    EXPECT_TRUE(f.name.isEmpty() && f.number.isEmpty() && f.jobTitle.isEmpty() && f.note.isEmpty());
}

// All three are required, and the check comes before any traffic: not even the server's time is
// asked for when one of them is missing.
TEST_F(ClockRegistrationTest, WithoutNumberDepartmentOrNameOnlyTheFailureSoundPlays)
{
    for (int missing = 0; missing < 3; ++missing) {
        // Rounds 0, 1 and 2 empty the number, the department and the name in turn, the other two
        // staying filled, so each field alone is shown to be enough to refuse the swipe.
        TerminalFields f = employee(QStringLiteral("0001"), QStringLiteral("张三"));
        (missing == 0 ? f.number : missing == 1 ? f.department : f.name).clear();
        // Starts the round with an empty request list, so the check below speaks for this call
        // alone.
        store.clearRequests();
        const RegistrationResult r = registration.registerEvent(f, 1);
        EXPECT_EQ(r.outcome, Outcome::NotIdentified);
        EXPECT_TRUE(r.row.isEmpty());
        EXPECT_TRUE(store.requests().isEmpty());
        EXPECT_EQ(feedback.take(), QStringList{QStringLiteral("sound:Wave\\失败.wav")});
    }
}

TEST_F(ClockRegistrationTest, AFailedStoreIsToldEvenWithCodesQueuedAndTheRowSaysNotStored)
{
    // The count of -1 keeps the refusal in force beyond one request, so the repeated write is
    // refused as well.
    store.scriptReply(cmd::kReplaceRecord, tavo::ErrorBlock(QStringLiteral("记录保存错误！")), -1);
    int queued = 3;
    // Waiting codes shorten a success to a single beep; this test shows that a failure is still
    // told in full, because the employee has to register again.
    registration.setCodesQueued([&queued] { return queued > 0; });
    TerminalFields f = employee(QStringLiteral("0001"), QStringLiteral("张三"));
    const RegistrationResult r = registration.registerEvent(f, 1);
    EXPECT_EQ(r.outcome, Outcome::NotStored);
    // No key is handed back for an event that wasn't stored. The row is still filled with the
    // employee's data, and its last cell says 未保存 where the key would stand.
    EXPECT_TRUE(r.key.isEmpty());
    EXPECT_EQ(r.row.last(), QStringLiteral("未保存"));
    EXPECT_EQ(Cell(r.row, QStringLiteral("姓名")), QStringLiteral("张三"));
    EXPECT_TRUE(clockRecords().isEmpty());
    // The refused write is sent once more, then given up.
    EXPECT_EQ(store.requestCount(cmd::kReplaceRecord), 2);
    EXPECT_EQ(feedback.take(), (QStringList{QStringLiteral("beep"),
                                            QStringLiteral("popup:103|信息保存失败，请重新登记！|3|提示"),
                                            QStringLiteral("sound:Wave\\失败.wav")}));

}

// The employee's shifts decide the event's status and shift: a summary read
// that got no answer stores nothing and tells the employee to register again;
// a summary the server does not have stores the event without a shift, as
// ever.
TEST_F(ClockRegistrationTest, AnEmployeeRecordThatCannotBeReadStoresNothing)
{
    // Both texts mean that no answer came. The reply 没有找到记录或记录空, used in the birthday test, is an
    // answer about the record, and there the event is stored without a shift.
    for (const QString& reply : {QStringLiteral("<ERROR>命令响应超时</ERROR>"), QStringLiteral("<ERROR>无法连接服务器</ERROR>")}) {
        store.scriptReply(cmd::kReadRecord, reply);
        TerminalFields f = employee(QStringLiteral("0001"), QStringLiteral("张三"));
        const RegistrationResult r = registration.registerEvent(f, 1);
        EXPECT_EQ(r.outcome, Outcome::NotRead) << reply.toStdString();
        EXPECT_TRUE(r.row.isEmpty());
        EXPECT_TRUE(clockRecords().isEmpty());
        // The request list isn't cleared between the rounds, so zero here covers the earlier round
        // too: the swipe is given up before any claim is sent.
        EXPECT_EQ(store.requestCount(cmd::kReplaceRecord), 0);
        EXPECT_EQ(feedback.take(), (QStringList{QStringLiteral("beep"),
                                                QStringLiteral("popup:103|员工考勤时段读取失败，没有登记，请重新登记！|3|提示"),
                                                QStringLiteral("sound:Wave\\失败.wav")}));
    }
    // With the scripted replies used up, the same swipe succeeds at the same terminal: the two
    // failed attempts leave nothing behind that blocks it.
    TerminalFields f = employee(QStringLiteral("0001"), QStringLiteral("张三"));
    EXPECT_EQ(registration.registerEvent(f, 1).outcome, Outcome::Stored);
}

// Waiting codes take precedence over both the success sound and the birthday song, which is why
// the employee chosen here has his birthday on the day of the swipe.
TEST_F(ClockRegistrationTest, ASuccessWhileCodesWaitIsOneBeep)
{
    registration.setCodesQueued([] { return true; });
    TerminalFields f = employee(QStringLiteral("0002"), QStringLiteral("李四"));  // birthday today, too
    EXPECT_EQ(registration.registerEvent(f, 1).outcome, Outcome::Stored);
    EXPECT_EQ(feedback.take(), QStringList{QStringLiteral("beep")});
}

TEST_F(ClockRegistrationTest, TheNoteGoesIntoOneRecordOnlyAndCannotAddElements)
{
    TerminalFields f = employee(QStringLiteral("0001"), QStringLiteral("张三"));
    // A note typed with tag characters would otherwise add an element of its own to the tagged
    // record.
    f.note = QStringLiteral("迟到<标记>删除</标记>");
    const QString first = registration.registerEvent(f, 1).key;
    const QString stored = store.record(kDayDb, kClockItem, first).value_or(QString());
    // The half-width < and > are stored as the full-width ＜ and ＞, so the text stays readable but
    // no longer forms a tag. Parse, checked below, returns the full-width form and doesn't turn it
    // back.
    EXPECT_EQ(GetTagValue(stored, QStringLiteral("考勤说明")), QStringLiteral("迟到＜标记＞删除＜/标记＞"));
    EXPECT_FALSE(stored.contains(QStringLiteral("<标记>")));
    EXPECT_EQ(ClockRecord::Parse(stored).value(QStringLiteral("考勤说明")), QStringLiteral("迟到＜标记＞删除＜/标记＞"));

    // Only the number and the name are filled in again, on the same fields object. The note was
    // emptied by the first registration, and an empty note must leave its element out of the
    // record altogether.
    f.number = QStringLiteral("0003");
    f.name = QStringLiteral("王五");
    const QString second = registration.registerEvent(f, 2).key;
    // The clock hasn't moved and 310506075800 is held by the first event, so the second goes one
    // second on.
    EXPECT_EQ(second, QStringLiteral("310506075801"));
    EXPECT_FALSE(store.record(kDayDb, kClockItem, second).value_or(QString()).contains(QStringLiteral("考勤说明")));
}

TEST_F(ClockRegistrationTest, UnusableServerAnswersTakeTimeAndDateFromTheClientClock)
{
    // The server is put on another day than the client clock, so every key and date below shows
    // which of the two it came from.
    store.serverNow = QDateTime(QDate(2031, 7, 1), QTime(12, 0, 0));
    store.scriptReply(cmd::kReadTime, QString(), 2);
    TerminalFields f = employee(QStringLiteral("0001"), QStringLiteral("张三"));
    const RegistrationResult r = registration.registerEvent(f, 1);
    // The time is asked for twice before the client clock is used.
    EXPECT_EQ(store.requestCount(cmd::kReadTime), 2);
    // The server's date was never scripted to fail, yet the date comes from the client clock too:
    // time and date are taken from one source, never mixed into 310701075800.
    ASSERT_EQ(r.key, QStringLiteral("310506075800"));
    const QString stored = store.record(kDayDb, kClockItem, r.key).value_or(QString());
    EXPECT_EQ(GetTagValue(stored, QStringLiteral("实到时间")), QStringLiteral("07:58:00"));
    EXPECT_EQ(GetTagValue(stored, QStringLiteral("日期")), QStringLiteral("2031-05-06"));

    // A bad date alone does the same; a good second answer is taken.
    store.scriptReply(cmd::kReadDate, tavo::TaggedResult(tavo::protocol::reply::kCurrentDate, QStringLiteral("2031-07-0")), 2);
    // Moved so that this event differs from the first in both key and status; the server still
    // stands at noon on 1 July.
    clock.set(QDateTime(QDate(2031, 5, 6), QTime(8, 10, 0)));
    f = employee(QStringLiteral("0001"), QStringLiteral("张三"));
    EXPECT_EQ(registration.registerEvent(f, 2).key, QStringLiteral("310506081000"));
    // The shift rule works on the fallback time as well: 08:10 is late where 07:58 was 正常.
    EXPECT_EQ(f.status, QStringLiteral("迟到"));

    // With a single bad reply the second try succeeds, so the event carries the server's moment,
    // 2031-07-01 12:00:00, and goes into that day's own database.
    store.scriptReply(cmd::kReadTime, QString(), 1);
    f = employee(QStringLiteral("0001"), QStringLiteral("张三"));
    EXPECT_EQ(registration.registerEvent(f, 3).key, QStringLiteral("310701120000"));
    EXPECT_TRUE(store.hasDatabase(QStringLiteral("Kqxx\\3107\\310701.rvl")));
}

// A server whose clock runs on 200 ms with each request: a punch whose time
// reply comes just before the server's midnight and its date reply just
// after is one moment (the next day's first second, read again), never the
// last second of the day with the next day's date; one whose replies all
// fall before midnight keeps that day.
TEST_F(ClockRegistrationTest, APunchAtTheServersMidnightIsStoredAtOneMoment)
{
    // From 23:59:59.900 one step of 200 ms leads to 00:00:00.100 on 7 May, so the time and the
    // date replies fall on different days. From 23:59:59.300 two steps end at 23:59:59.700, still
    // on 6 May.
    const struct {
        const char* what;
        QTime serverAt;
        const char* key;
        const char* time;
        const char* date;
        const char* dayDb;
    } cases[] = {
        {"time before midnight, date after", QTime(23, 59, 59, 900), "310507000000", "00:00:00", "2031-05-07",
         "Kqxx\\3105\\310507.rvl"},
        {"time and date before midnight", QTime(23, 59, 59, 300), "310506235959", "23:59:59", "2031-05-06",
         "Kqxx\\3105\\310506.rvl"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Set again for each case because the server's clock runs on with the requests of the case
        // before.
        store.serverNow = QDateTime(QDate(2031, 5, 6), c.serverAt);
        store.serverStepMs = 200;
        TerminalFields f = employee(QStringLiteral("0001"), QStringLiteral("张三"));
        const RegistrationResult r = registration.registerEvent(f, 1);
        ASSERT_EQ(r.outcome, Outcome::Stored);
        // The client clock isn't touched here, so these keys also show that the server's moment
        // was used and not the fallback.
        EXPECT_EQ(r.key, QString::fromLatin1(c.key));
        const QString stored = store.record(QString::fromLatin1(c.dayDb), kClockItem, r.key).value_or(QString());
        EXPECT_EQ(GetTagValue(stored, QStringLiteral("实到时间")), QString::fromLatin1(c.time));
        EXPECT_EQ(GetTagValue(stored, QStringLiteral("日期")), QString::fromLatin1(c.date));
        // The terminal's field must show the same moment as the record, including after the second
        // reading in the first case.
        EXPECT_EQ(f.time, QString::fromLatin1(c.time));
    }
}

// The song depends on the birthday read from the employee's summary record at each swipe, so a
// swipe whose record can't be read must not play the song of an earlier one.
TEST_F(ClockRegistrationTest, BirthdaysPlayTheirSongAndAnUnreadableRecordForgetsIt)
{
    TerminalFields f = employee(QStringLiteral("0002"), QStringLiteral("李四"));
    registration.registerEvent(f, 1);
    // Month and day decide, not the year: 1990-05-06 matches a swipe on 2031-05-06.
    EXPECT_EQ(f.birthday, QStringLiteral("1990-05-06"));
    EXPECT_EQ(feedback.take(), QStringList{QStringLiteral("sound:Wave\\生日歌.mid")});

    // The next employee's summary record cannot be read.
    store.scriptReply(cmd::kReadRecord, tavo::ErrorBlock(QStringLiteral("没有找到记录或记录空")), 1);
    // The same employee swipes again on his birthday, so only the missing record can explain that
    // no song is played.
    f = employee(QStringLiteral("0002"), QStringLiteral("李四"));
    const RegistrationResult r = registration.registerEvent(f, 2);
    EXPECT_EQ(r.outcome, Outcome::Stored);
    EXPECT_EQ(f.birthday, QString());
    // Without a record there are no shifts to match, and the swipe is entered as overtime with
    // unknown direction and normal status.
    EXPECT_EQ(f.direction + f.status + f.method, QStringLiteral("未知正常加班"));
    EXPECT_EQ(feedback.take(), QStringList{QStringLiteral("sound:Wave\\成功.wav")});

    // A birthday on another day, or not ten characters long, plays no song.
    store.putItem(StaffDatabases::Summary(), QStringLiteral("客房部"),
                  {{QStringLiteral("0009"), QStringLiteral("<编号>0009</编号>\r\n<生日>1990-5-06</生日>")}});
    // The department names the item the summary record is looked up in, so it must be set to the
    // one just put into the store. The birthday there, 1990-5-06, has nine characters.
    f = employee(QStringLiteral("0009"), QStringLiteral("赵六"));
    f.department = QStringLiteral("客房部");
    registration.registerEvent(f, 3);
    EXPECT_EQ(f.birthday, QString());
    EXPECT_EQ(feedback.take(), QStringList{QStringLiteral("sound:Wave\\成功.wav")});
}

// A taken key moves the event on by one second, but only within the swipe's own day: 23:59:59 is
// the last key that may be tried, and when that is taken too the swipe is refused.
TEST_F(ClockRegistrationTest, TakenKeysMoveTheEventOnAndTheLastSecondIsTheDaysLastKey)
{
    struct Case {
        const char* name;
        QDateTime swipe;
        QStringList taken;  // keys of the swipe's day held by other events
        const char* key;    // stored under; "" when refused
    };
    const QDate may6(2031, 5, 6);
    const QDate may31(2031, 5, 31);
    const QDate dec31(2031, 12, 31);
    // The cases approach the end of a day from three starting seconds and repeat it at the end of
    // a month and of a year, where a step too far would also change the month or year in the key
    // and in the database path.
    const Case cases[] = {
        {"23:59:58, its second free", QDateTime(may6, QTime(23, 59, 58)), {}, "310506235958"},
        {"23:59:58 taken: the last second", QDateTime(may6, QTime(23, 59, 58)), {"310506235958"}, "310506235959"},
        {"23:59:58 and 23:59:59 taken", QDateTime(may6, QTime(23, 59, 58)), {"310506235958", "310506235959"}, ""},
        {"23:59:59, free", QDateTime(may6, QTime(23, 59, 59)), {}, "310506235959"},
        {"23:59:59 taken", QDateTime(may6, QTime(23, 59, 59)), {"310506235959"}, ""},
        {"23:59:59 taken, the day's first second taken too", QDateTime(may6, QTime(23, 59, 59)),
         {"310506000000", "310506235959"}, ""},
        {"23:59:00, every second to the last taken", QDateTime(may6, QTime(23, 59, 0)),
         [] {
             QStringList keys;
             // Takes seconds 00 to 58, padded to two digits, so s = 7 gives 310506235907. The
             // event starts at 23:59:00 and finds its place only at the sixtieth key,
             // 310506235959.
             for (int s = 0; s < 59; ++s)
                 keys << QStringLiteral("3105062359%1").arg(s, 2, 10, QLatin1Char('0'));
             return keys;
         }(),
         "310506235959"},
        {"month end, 23:59:59 taken", QDateTime(may31, QTime(23, 59, 59)), {"310531235959"}, ""},
        {"year end, 23:59:58 taken", QDateTime(dec31, QTime(23, 59, 58)), {"311231235958"}, "311231235959"},
        {"year end, both last seconds taken", QDateTime(dec31, QTime(23, 59, 58)),
         {"311231235958", "311231235959"}, ""},
    };
    // The number differs from the employee's 0001, so a planted record that was written over would
    // be noticed.
    const QString other = QStringLiteral("<编号>0777</编号>");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both clocks get the swipe's moment, so the result doesn't depend on which of them the
        // terminal uses.
        clock.set(c.swipe);
        store.serverNow = c.swipe;
        const QString day = AttendanceDayDb(c.swipe.date());
        const QString nextDay = AttendanceDayDb(c.swipe.date().addDays(1));
        QList<QPair<QString, QString>> taken;
        for (const QString& key : c.taken)
            taken.append({key, other});
        // Several cases share 6 May, so the records left by the case before must go. The following
        // day is removed too, because the check for an overrun needs it empty.
        store.removeDatabase(day);
        store.removeDatabase(nextDay);
        store.putItem(day, kClockItem, taken);
        store.clearRequests();
        // Throws away what earlier cases left, so that the check at the end of a refused case sees
        // its own feedback only.
        feedback.take();

        TerminalFields f = employee(QStringLiteral("0001"), QStringLiteral("张三"));
        const RegistrationResult r = registration.registerEvent(f, 1);
        // An empty expected key stands for a refused swipe; the outcome and the row's last cell
        // are derived from it below.
        const QString expected = QString::fromLatin1(c.key);
        EXPECT_EQ(r.key, expected);
        EXPECT_EQ(r.outcome, expected.isEmpty() ? Outcome::NotStored : Outcome::Stored);
        EXPECT_EQ(r.row.last(), expected.isEmpty() ? QStringLiteral("未保存") : expected);
        // Nothing written over, and no request touched a key outside the
        // swipe's day or its day database.
        for (const QString& key : c.taken)
            EXPECT_EQ(tavo::PrepareRecordValue(store.record(day, kClockItem, key).value_or(QString())), other);
        if (!expected.isEmpty())
            EXPECT_EQ(GetTagValue(store.record(day, kClockItem, expected).value_or(QString()), QStringLiteral("编号")),
                      QStringLiteral("0001"));
        // The first key past the day would be midnight of the next one, for example 310601000000
        // after 31 May. No record may have appeared there.
        EXPECT_FALSE(store.record(nextDay, kClockItem, ClockRecordKey(c.swipe.date().addDays(1), QTime(0, 0))));
        const QString prefix = c.swipe.date().toString(QStringLiteral("yyMMdd"));
        // Looking at the requests as well as the records catches a mere read of a key outside the
        // day, which would leave no trace in the store.
        for (const FakeRvlStore::Request& request : store.requests()) {
            const QString key = request.arg(tavo::protocol::arg::kKey);
            if (request.arg(tavo::protocol::arg::kItem) == kClockItem && !key.isEmpty()) {
                EXPECT_TRUE(key.startsWith(prefix)) << key.toStdString();
                // Adding a second to the time alone would wrap 23:59:59 to 000000 of the same day,
                // which the prefix check lets through. The case that plants this key is exempt
                // here; its record is checked above for being unchanged.
                EXPECT_FALSE(key.endsWith(QStringLiteral("000000")) && !c.taken.contains(key)) << key.toStdString();
            }
        }
        // A refused swipe is told as any failed store.
        if (expected.isEmpty())
            EXPECT_EQ(feedback.take(), (QStringList{QStringLiteral("beep"),
                                                    QStringLiteral("popup:103|信息保存失败，请重新登记！|3|提示"),
                                                    QStringLiteral("sound:Wave\\失败.wav")}));
    }
}

namespace {

// Passes everything to the store; before the n-th 替换记录 another terminal
// does its work.
class MeanwhileApi final : public hostra::test::ForwardingProtocolApi {
public:
    using ForwardingProtocolApi::ForwardingProtocolApi;
    // Keyed by the number of the claim, counted from 1. The work runs after the terminal has found
    // its key free and before its claim reaches the store.
    QMap<int, std::function<void()>> before;

    CompareWrite ReplaceRecordIf(const QString& d, const QString& i, const QString& k, const QString& v,
                                 const QString& e) override
    {
        // take() removes the entry, so a hook runs at most once, and it returns an empty function
        // for a claim without one. The counter goes up for every claim, with or without a hook.
        if (auto hook = before.take(++m_replaces))
            hook();
        return ForwardingProtocolApi::ReplaceRecordIf(d, i, k, v, e);
    }

private:
    int m_replaces = 0;
};

}  // namespace

// A free key seen by reading is only a hint; the claim itself decides. A claim that meets another
// terminal's event must leave it alone and try the next second.
TEST_F(ClockRegistrationTest, EventsStoredMeanwhileUnderTheKeysSeenFreeStayAndTheClaimMovesOn)
{
    // Both events carry the same time as this terminal's swipe and differ from it by their number,
    // so the time alone could not tell them apart.
    const QString other = QStringLiteral("<编号>0777</编号>\r\n<实到时间>07:58:00</实到时间>");
    const QString third = QStringLiteral("<编号>0888</编号>\r\n<实到时间>07:58:00</实到时间>");
    MeanwhileApi api(store);
    // Another terminal stores its event after the look-ahead found the key
    // free, and a third one takes the next second before this claim reaches it.
    api.before[1] = [&] {
        // Written straight to the store, past the hooked interface, so it doesn't count as a claim
        // and sets off no further hook.
        ASSERT_EQ(store.WriteRecord(kDayDb, kClockItem, QStringLiteral("310506075800"), other), 0);
    };
    api.before[2] = [&] {
        ASSERT_EQ(store.WriteRecord(kDayDb, kClockItem, QStringLiteral("310506075801"), third), 0);
    };
    // A separate terminal over the hooked interface is needed, since the hooks run only for claims
    // that pass through it.
    ClockRegistration terminal(api, clock, feedback);
    terminal.setLogin(&login);
    terminal.setWorkdayLookup([](const QString&, QString&) { return 0; });
    TerminalFields f = employee(QStringLiteral("0001"), QStringLiteral("张三"));
    const RegistrationResult r = terminal.registerEvent(f, 1);
    ASSERT_EQ(r.outcome, Outcome::Stored);
    // The claims for 075800 and 075801 are refused in turn and the third, for 075802, succeeds;
    // hence three claims and three records below.
    EXPECT_EQ(r.key, QStringLiteral("310506075802"));
    // Each claim was a compare over an absent record: nothing written over.
    EXPECT_EQ(tavo::PrepareRecordValue(store.record(kDayDb, kClockItem, QStringLiteral("310506075800")).value_or(QString())), other);
    EXPECT_EQ(tavo::PrepareRecordValue(store.record(kDayDb, kClockItem, QStringLiteral("310506075801")).value_or(QString())), third);
    EXPECT_EQ(GetTagValue(store.record(kDayDb, kClockItem, r.key).value_or(QString()), QStringLiteral("编号")),
              QStringLiteral("0001"));
    EXPECT_EQ(clockRecords().size(), 3);
    EXPECT_EQ(store.requestCount(cmd::kReplaceRecord), 3);
    // Even a claim on an absent record must name the value it expects. Without it the write would
    // be unconditional and would replace an event stored meanwhile.
    for (const FakeRvlStore::Request& request : store.requests())
        if (request.command == cmd::kReplaceRecord)
            EXPECT_TRUE(request.text.contains(tavo::OpenTag(tavo::protocol::arg::kExpectedValue)));
    EXPECT_TRUE(login.log().isEmpty());
}

// The write is carried out and only its reply is replaced by a timeout. Sending the event again
// under the next key would store the swipe twice, so the terminal reads the key back and
// recognises its own event.
TEST_F(ClockRegistrationTest, ALostReplyOfTheFirstWriteCountsAsStoredUnderThatKey)
{
    store.scriptReplyAfterServing(cmd::kReplaceRecord, tavo::ErrorBlock(QStringLiteral("命令响应超时")), 1);
    TerminalFields f = employee(QStringLiteral("0001"), QStringLiteral("张三"));
    const RegistrationResult r = registration.registerEvent(f, 1);
    EXPECT_EQ(r.outcome, Outcome::Stored);
    EXPECT_EQ(r.key, QStringLiteral("310506075800"));
    EXPECT_EQ(clockRecords().size(), 1);
    // Settled by reading the key, not by sending the event again.
    EXPECT_EQ(store.requestCount(cmd::kReplaceRecord), 1);
}

TEST_F(ClockRegistrationTest, SixtyTakenKeysMeanTheStoreFailed)
{
    // Answers each read of a clock record with somebody's event under the key asked for, so no key
    // looks free. Other requests get nullopt and are served by the store as usual.
    store.interceptor = [](const FakeRvlStore::Request& request) -> std::optional<QString> {
        if (request.command == cmd::kReadRecord && request.arg(tavo::protocol::arg::kItem) == kClockItem)
            return QStringLiteral("<%1><编号>9</编号></%1>").arg(request.arg(tavo::protocol::arg::kKey));
        return std::nullopt;
    };
    TerminalFields f = employee(QStringLiteral("0001"), QStringLiteral("张三"));
    const RegistrationResult r = registration.registerEvent(f, 1);
    EXPECT_EQ(r.outcome, Outcome::NotStored);
    // A claim is sent only for a key seen free, so none goes out here.
    EXPECT_EQ(store.requestCount(cmd::kReplaceRecord), 0);
    int reads = 0;
    // Only reads of clock records are counted; the employee's summary is read with the same
    // command.
    for (const FakeRvlStore::Request& request : store.requests())
        reads += request.command == cmd::kReadRecord && request.arg(tavo::protocol::arg::kItem) == kClockItem;
    // The limit is what stops the search: sixty seconds from 07:58:00 reach only 07:58:59, far
    // from the end of the day.
    EXPECT_EQ(reads, ClockRegistration::kMaxKeys);
    EXPECT_EQ(r.row.last(), QStringLiteral("未保存"));
}

TEST_F(ClockRegistrationTest, OnePhotoPerClockSecondUploadedByTheFirstFourCharactersAndDeleted)
{
    QStringList captured;
    // Leaves a real file behind for each photo, because the test also checks that the terminal
    // deletes it. The list gives the number of captures and names the files shot0.JPG, shot1.JPG
    // and so on.
    registration.setCapture([&captured] {
        const QString path = QDir(AppPaths::runTempDir()).filePath(QStringLiteral("shot%1.JPG").arg(captured.size()));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("JPEG");
        captured.append(path);
        return path;
    });
    TerminalFields f = employee(QStringLiteral("0001"), QStringLiteral("张三"));
    const RegistrationResult first = registration.registerEvent(f, 1);
    // The name starts with the second of the photo, and its first four characters, 3105, choose
    // the folder it is uploaded to.
    const QString name = QStringLiteral("310506075800-12345678.JPG");
    EXPECT_EQ(Cell(first.row, QStringLiteral("照片")), name);
    EXPECT_EQ(store.fileNames(), QStringList{QStringLiteral("Kqzp\\3105\\") + name});
    EXPECT_FALSE(QFile::exists(captured.value(0)));

    // The same second: no second photo, the same name.
    f = employee(QStringLiteral("0003"), QStringLiteral("王五"));
    const RegistrationResult second = registration.registerEvent(f, 2);
    // The second event has its own key but shares the photo of the first: no new capture was made,
    // and its record names the same file.
    EXPECT_EQ(captured.size(), 1);
    EXPECT_EQ(GetTagValue(store.record(kDayDb, kClockItem, second.key).value_or(QString()), QStringLiteral("照片")),
              name);

    // An upload refused twice: the prompt, no 照片, the event stored all the
    // same and the local file gone.
    clock.advanceMs(1000);
    // Two refusals use up both tries; a single one would be made good by the second.
    store.scriptReply(cmd::kUpload, tavo::ErrorBlock(QStringLiteral("文件写入错误")), 2);
    feedback.take();
    f = employee(QStringLiteral("0003"), QStringLiteral("王五"));
    const RegistrationResult third = registration.registerEvent(f, 3);
    EXPECT_EQ(third.outcome, Outcome::Stored);
    EXPECT_EQ(Cell(third.row, QStringLiteral("照片")), QString());
    // One wait lies between the two tries and none follows the last.
    EXPECT_EQ(delays, QList<int>{300});
    // The failed photo is told first and the success sound still follows, since the event itself
    // was stored.
    EXPECT_EQ(feedback.take(), (QStringList{QStringLiteral("prompt:照片310506075801-12345678.JPG上传到服务器时失败!|48|提示"),
                                            QStringLiteral("sound:Wave\\成功.wav")}));
    EXPECT_FALSE(QFile::exists(captured.value(1)));

    // A failed capture ("") and no camera ("Nul") store no photo.
    for (const QString& none : {QString(), QStringLiteral("Nul")}) {
        // A new second is needed in each round; within the same one the name of an earlier photo
        // could be used again without asking the camera.
        clock.advanceMs(1000);
        registration.setCapture([none] { return none; });
        store.clearRequests();
        f = employee(QStringLiteral("0003"), QStringLiteral("王五"));
        const RegistrationResult r = registration.registerEvent(f, 4);
        EXPECT_EQ(Cell(r.row, QStringLiteral("照片")), QString());
        EXPECT_EQ(store.requestCount(cmd::kUpload), 0);
    }
}

// Calls the shift decision directly, without registering anything, and varies only the calendar on
// one and the same Sunday.
TEST_F(ClockRegistrationTest, ASpecialWorkingDayAppliesTheShiftsOfItsWeekday)
{
    const QDateTime sunday(QDate(2031, 5, 11), QTime(8, 0, 0));
    clock.set(sunday);
    store.serverNow = sunday;
    // The calendar answers 1 and fills in the weekday whose shifts apply, or 0 and leaves the
    // weekday alone on an ordinary day. The last case below uses -1 for a calendar that could not
    // be read.
    const WorkdayLookup calendar = [](const QString& date, QString& weekday) {
        if (date != QStringLiteral("2031-05-11"))
            return 0;
        weekday = QStringLiteral("星期一");
        return 1;
    };
    ShiftDecision d = MatchKqsd(store, clock, calendar, StaffDatabases::Summary(), kFrontDesk, QStringLiteral("0001"));
    EXPECT_EQ(d.weekday, QStringLiteral("星期一"));
    // By Monday's shifts 08:00:00 is still on time for 全天班 and counts as clocking in.
    EXPECT_EQ(d.outcome.direction + d.outcome.status + d.outcome.shiftName, QStringLiteral("上班正常全天班"));
    EXPECT_TRUE(d.serverClock);

    d = MatchKqsd(store, clock, [](const QString&, QString&) { return 0; }, StaffDatabases::Summary(), kFrontDesk,
                  QStringLiteral("0001"));
    EXPECT_EQ(d.weekday, QStringLiteral("星期天"));
    // The same moment without the special day finds no shift for a Sunday: it becomes overtime
    // that begins at the swipe itself, 08:00:00.
    EXPECT_EQ(d.outcome.direction + d.outcome.status + d.outcome.method, QStringLiteral("未知正常加班"));
    EXPECT_EQ(d.outcome.start, QStringLiteral("08:00:00"));
    EXPECT_TRUE(d.recordRead);

    // A calendar that could not be read is no ordinary day: nothing to decide on.
    d = MatchKqsd(store, clock, [](const QString&, QString&) { return -1; }, StaffDatabases::Summary(), kFrontDesk,
                  QStringLiteral("0001"));
    EXPECT_FALSE(d.recordRead);
}

// The swipe's store answered by nothing, its key read back refused: one
// event. Not readable at all, the terminal tells that it cannot tell whether
// the swipe went through (the failure sound with it) and keeps the key; the
// employee's next swipe settles it first, also at a terminal started again
// (the workstation's keeper holds it): found standing it is that swipe,
// stored once; found absent the new swipe is stored.
TEST_F(ClockRegistrationTest, ASwipeWhoseStoreAnswerWasLostIsStoredOnce)
{
    // The number of reads a terminal spends on settling one lost answer. Refusing that many leaves
    // the event unconfirmed, refusing fewer lets a later read settle it.
    const int reads = WriteSettleTiming().reads;
    struct Case {
        const char* what;
        bool served;       // the lost store reached the server
        int readsRefused;  // the reads that settle it, refused
        bool restarted = false;  // the program ends before the next swipe
    };
    const QList<Case> cases{{"the settling read refused once", true, 1},
                            {"not readable, the event standing", true, reads},
                            {"not readable, the event never arrived", false, reads},
                            {"not readable, the event standing, the terminal started again", true, reads, true},
                            {"not readable, the event never arrived, the terminal started again", false, reads, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts at 07:58:00 with an empty day and a new terminal, because the case
        // before left a record, moved the clock on by four seconds and gave its terminal a
        // history.
        store.removeDatabase(kDayDb);
        clock.set(QDateTime(QDate(2031, 5, 6), QTime(7, 58, 0)));
        store.serverNow = clock.now();
        ClockRegistration terminal{store, clock, feedback};
        terminal.setLogin(&login);
        terminal.setWorkdayLookup([](const QString&, QString&) { return 0; });
        feedback.take();
        // Both branches give the terminal the same timeout; they differ only in whether the event
        // reached the store, which it can learn only by reading.
        if (c.served)
            store.scriptReplyAfterServing(cmd::kReplaceRecord, kTimeoutReply);
        else
            store.scriptReply(cmd::kReplaceRecord, kTimeoutReply);
        // Held by pointer because the interceptor captures by value and can't change its own copy;
        // the count goes down through the pointer.
        auto left = std::make_shared<int>(c.readsRefused);
        const int sent = store.requestCount(cmd::kReplaceRecord);
        store.interceptor = [&, left, sent](const FakeRvlStore::Request& r) -> std::optional<QString> {
            // Refuses reads only once this case's claim has gone out. The summary read and the
            // search for a free key come before it and must succeed, or the swipe would fail
            // earlier for another reason.
            if (r.command == cmd::kReadRecord && store.requestCount(cmd::kReplaceRecord) > sent && *left > 0) {
                --*left;
                return kNoConnectionReply;
            }
            return std::nullopt;
        };
        TerminalFields f = employee(QStringLiteral("0001"), QStringLiteral("张三"));
        RegistrationResult r = terminal.registerEvent(f, 1);
        // The server can be read again from here on, so the next swipe is able to settle the open
        // one.
        store.interceptor = nullptr;
        if (c.readsRefused < reads) {
            EXPECT_EQ(r.outcome, Outcome::Stored);
            EXPECT_EQ(r.key, QStringLiteral("310506075800"));
            EXPECT_EQ(feedback.take(), QStringList{QStringLiteral("sound:Wave\\成功.wav")});
        } else {
            EXPECT_EQ(r.outcome, Outcome::Unconfirmed);
            // The key is kept although nothing is confirmed, since it is what the next swipe will
            // look up. The row shows kNotConfirmed in its place.
            EXPECT_EQ(r.key, QStringLiteral("310506075800"));
            EXPECT_EQ(r.row.last(), kNotConfirmed);
            EXPECT_EQ(feedback.take(),
                      (QStringList{QStringLiteral("beep"),
                                   QStringLiteral("popup:103|") + kSaveUnconfirmedNoted + QStringLiteral("|3|") +
                                       kSaveUnconfirmedTitle,
                                   QStringLiteral("sound:Wave\\失败.wav")}));
            // The employee swipes again a few seconds later.
            const int claims = store.requestCount(cmd::kReplaceRecord);
            // Four seconds on, a new event would get 310506075804, which tells it apart from the
            // first swipe's 310506075800.
            clock.advanceMs(4000);
            store.serverNow = clock.now();
            f = employee(QStringLiteral("0001"), QStringLiteral("张三"));
            std::optional<ClockRegistration> restarted;
            if (c.restarted) {
                // The keeper is started again before the new terminal is made, as when the program
                // starts. The new terminal has no memory of the first swipe, so what it knows of
                // it can come only from the keeper.
                test::RestartTestKeeper();
                restarted.emplace(store, clock, feedback);
                restarted->setLogin(&login);
                restarted->setWorkdayLookup([](const QString&, QString&) { return 0; });
            }
            r = (restarted ? *restarted : terminal).registerEvent(f, 2);
            EXPECT_EQ(r.outcome, Outcome::Stored);
            // The result of the second swipe also reports how the first one ended: its key, and
            // whether it was found standing.
            EXPECT_EQ(r.earlierKey, QStringLiteral("310506075800"));
            EXPECT_EQ(r.earlierStands, c.served);
            // The row as listed: a terminal started again lists the event
            // found standing as it would have listed it, and none found absent.
            EXPECT_EQ(r.earlierRow.isEmpty(), c.restarted && !c.served);
            if (!r.earlierRow.isEmpty())
                EXPECT_EQ(r.earlierRow.last(), kNotConfirmed);
            // If the first event stands, the second swipe is taken as its repetition and returns
            // its key. If it never arrived, the second swipe is stored under its own second.
            EXPECT_EQ(r.key, c.served ? QStringLiteral("310506075800") : QStringLiteral("310506075804"));
            // Found standing, nothing more is sent; found absent, exactly one claim follows.
            EXPECT_EQ(store.requestCount(cmd::kReplaceRecord), claims + (c.served ? 0 : 1));
            // Found standing, the employee is told it was saved; found absent,
            // this swipe is stored as the one he was told to repeat.
            QStringList heard{QStringLiteral("sound:Wave\\成功.wav")};
            if (c.served)
                heard << QStringLiteral("popup:103|") +
                             KeptRetryFoundText(QStringLiteral("张三的考勤（05-06 07:58:00）")) +
                             QStringLiteral("|3|提示");
            EXPECT_EQ(feedback.take(), heard);
        }
        // Whichever way the answer was lost, the two swipes of one employee leave a single record.
        // Asserted because first() below needs one.
        ASSERT_EQ(clockRecords().size(), 1);
        EXPECT_EQ(GetTagValue(clockRecords().first().second, QStringLiteral("编号")), QStringLiteral("0001"));
    }
}

// Still not readable at the next swipe of the same employee: told again,
// nothing stored; a swipe of another employee, or of the same employee in
// the other direction, is stored as ever.
TEST_F(ClockRegistrationTest, AnUnconfirmedSwipeStillNotReadableStoresNothingMore)
{
    // The event does reach the store here, so the morning's record stands all along and only the
    // terminal can't know it.
    store.scriptReplyAfterServing(cmd::kReplaceRecord, kTimeoutReply);
    const int sent = store.requestCount(cmd::kReplaceRecord);
    store.interceptor = [&, sent](const FakeRvlStore::Request& r) -> std::optional<QString> {
        // Only reads of clock records are refused. The employee's summary stays readable, so the
        // outcome is Unconfirmed and not NotRead.
        if (r.command == cmd::kReadRecord && r.arg(tavo::protocol::arg::kItem) == kClockItem &&
            store.requestCount(cmd::kReplaceRecord) > sent)
            return kNoConnectionReply;
        return std::nullopt;
    };
    TerminalFields f = employee(QStringLiteral("0001"), QStringLiteral("张三"));
    ASSERT_EQ(registration.registerEvent(f, 1).outcome, Outcome::Unconfirmed);
    clock.advanceMs(3000);
    store.serverNow = clock.now();
    f = employee(QStringLiteral("0001"), QStringLiteral("张三"));
    const int claims = store.requestCount(cmd::kReplaceRecord);
    feedback.take();
    // Storing this swipe now could enter the same arrival twice, so it is held back as long as the
    // earlier one can't be settled.
    RegistrationResult again = registration.registerEvent(f, 2);
    EXPECT_EQ(again.outcome, Outcome::Unconfirmed);
    // Still the first swipe's key, not 310506075803: the open event is the one being reported.
    EXPECT_EQ(again.key, QStringLiteral("310506075800"));
    EXPECT_EQ(store.requestCount(cmd::kReplaceRecord), claims);
    EXPECT_TRUE(feedback.take().contains(QStringLiteral("sound:Wave\\失败.wav")));
    store.interceptor = nullptr;

    f = employee(QStringLiteral("0003"), QStringLiteral("王五"));
    // An open swipe holds up its own employee only, not the others using the terminal.
    EXPECT_EQ(registration.registerEvent(f, 3).outcome, Outcome::Stored);
    // In the evening, going home: another event, stored; the morning's is
    // settled on the way (it stands).
    clock.set(QDateTime(QDate(2031, 5, 6), QTime(18, 5, 0)));
    store.serverNow = clock.now();
    f = employee(QStringLiteral("0001"), QStringLiteral("张三"));
    const RegistrationResult evening = registration.registerEvent(f, 4);
    EXPECT_EQ(evening.outcome, Outcome::Stored);
    // At 18:05 the direction is no longer that of the morning, so finding the earlier event
    // doesn't make this swipe its repetition: it gets its own key and record.
    EXPECT_EQ(evening.key, QStringLiteral("310506180500"));
    EXPECT_EQ(evening.earlierKey, QStringLiteral("310506075800"));
    EXPECT_TRUE(evening.earlierStands);
    // The morning and evening events of 0001 and the one of 0003; the repeated swipe three seconds
    // after the first added none.
    EXPECT_EQ(clockRecords().size(), 3);
}

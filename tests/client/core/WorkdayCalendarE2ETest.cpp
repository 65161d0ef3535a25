// The workday calendar against the real server: loading, saving and the
// date check.
#include "tests/client/core/WorkdayTestSupport.h"
#include "client/common/rules/SettledWrite.h"

using namespace hostra;
using namespace hostra::test;

namespace {

using Row = WorkdayCalendar::Row;

// Gives the tests a calendar whose commands run through the counting channel to the in-process
// server. The base fixture has already connected the client by then; a test seeds the file with
// store() and calls login() before it loads, saves or asks. The stored file is checked through
// client.api, which bypasses the channel, so those checks don't disturb the counts. Being a member
// of the derived class, the calendar is built after the api, parameters, clock and session it is
// given and destroyed before them.
class CalendarServerTest : public WorkdayFixture {
protected:
    WorkdayCalendar calendar{api, parameters, clock, session};
};

// The records stand in the file as 003, 001, 004, 002 and the rows must come out in that same
// order, sorted neither by key nor by date.
TEST_F(CalendarServerTest, LoadsInRecordListOrderWhateverTextTheRecordsHold)
{
    // A note holding the error block's text is a note, not a failed read.
    store(CalendarRecord("003", "调休加班", "2031-05-10", "星期一") + CalendarRecord("001", "法定假日", "2031-05-01", "星期天") +
          CalendarRecord("004", "<ERROR>坏记录</ERROR>", "2031-05-11", "星期二") +
          CalendarRecord("002", "法定假日", "2031-05-02", "星期天"));
    login();
    // This unsaved row must vanish with the load: four rows are expected afterwards, not five, and
    // the calendar is no longer dirty.
    calendar.add(QStringLiteral("未保存"), D("2031-06-01"), kSunday);
    ASSERT_TRUE(calendar.load());
    // An ASSERT, because the at() calls below need all four rows to exist.
    ASSERT_EQ(calendar.rows().size(), 4);
    EXPECT_EQ(calendar.rows().at(0), (Row{QStringLiteral("调休加班"), QStringLiteral("2031-05-10"), kMonday}));
    EXPECT_EQ(calendar.rows().at(1)[WorkdayCalendar::Date], QStringLiteral("2031-05-01"));
    EXPECT_EQ(calendar.rows().at(2), (Row{QStringLiteral("<ERROR>坏记录</ERROR>"), QStringLiteral("2031-05-11"),
                                          QStringLiteral("星期二")}));
    EXPECT_EQ(calendar.rows().at(3)[WorkdayCalendar::Date], QStringLiteral("2031-05-02"));
    EXPECT_FALSE(calendar.dirty());
    // One request lists the records and one more reads each of them, so four records cost 1 + 4
    // commands.
    EXPECT_EQ(channel.count(QStringLiteral("记录清单")), 1);
    EXPECT_EQ(channel.count(QStringLiteral("读取记录")), 4);
}

// A request of the load refused, or its reply lost after the server
// answered: the calendar is unknown, not shorter.
struct CalendarFault {
    const char* word;  // the command disturbed
    const char* key;   // its record ("" for any)
    // False means the server doesn't see the request at all; true means it carries the request out
    // but its reply is replaced by a timeout.
    bool lost;
};

// Runs a calendar against one CalendarFault per test instance. The two subclasses only separate
// the fault lists, since loading and looking up use different commands.
class CalendarFaultTest : public WorkdayFixture, public ::testing::WithParamInterface<CalendarFault> {
protected:
    WorkdayCalendar calendar{api, parameters, clock, session};

    // Disturbs the first matching request only.
    void disturb()
    {
        const CalendarFault fault = GetParam();
        // The fault and the fired flag live inside the stored lambda, which outlives disturb(). It
        // is mutable so that the flag set by one request is still set for the next.
        channel.refuse = [this, fault, fired = false](const QString& word,
                                                      const QString& request) mutable -> std::optional<QString> {
            const QString key = tavo::GetTagValue(request, QStringLiteral("记录"));
            // An empty key in the fault matches whatever record the request names; otherwise both
            // the command and the record must agree.
            if (fired || word != QString::fromUtf8(fault.word) || (*fault.key && key != QLatin1String(fault.key)))
                return std::nullopt;
            fired = true;
            if (!fault.lost)
                return kNoConnectionReply;
            // Sent straight over the exchange, past the counting channel, so the server really
            // acts on it; the reply is dropped.
            client.exchange.SendCommand(request);
            return kTimeoutReply;
        };
    }
};

class CalendarLoadFault : public CalendarFaultTest {};

// With the fault on record 002, record 001 has already been read when the load fails, and it must
// not remain as a partial calendar. The fault fires once, so the second load gets through and
// finds both records.
TEST_P(CalendarLoadFault, ALoadWithoutAnAnswerKeepsNoRowsAndTheNextLoadReadsThemAll)
{
    store(CalendarRecord("001", "法定假日", "2031-05-01", "星期天") + CalendarRecord("002", "调休加班", "2031-05-04", "星期一"));
    login();
    disturb();
    calendar.add(QStringLiteral("未保存"), D("2031-06-01"), kSunday);
    EXPECT_FALSE(calendar.load());
    EXPECT_TRUE(calendar.rows().isEmpty());
    EXPECT_FALSE(calendar.dirty());
    ASSERT_TRUE(calendar.load());
    EXPECT_EQ(calendar.rows().size(), 2);
}

class CalendarLookupFault : public CalendarFaultTest {};

// The result has three values: 1 for a listed date, 0 for an unlisted one and -1 when the server
// gave no usable answer. The weekday is emptied on -1, so a caller can't go on with an old one.
TEST_P(CalendarLookupFault, ALookupWithoutAnAnswerIsNeitherASpecialDayNorAnOrdinaryOne)
{
    store(CalendarRecord("001", "调休加班", "2031-05-04", "星期一"));
    login();
    disturb();
    QString weekday = QStringLiteral("stale");
    EXPECT_EQ(calendar.CheckGzr(QStringLiteral("2031-05-04"), weekday), -1);
    EXPECT_EQ(weekday, QString());
    // The fault is spent, so the same question now gets its real answer.
    EXPECT_EQ(calendar.CheckGzr(QStringLiteral("2031-05-04"), weekday), 1);
    EXPECT_EQ(weekday, kMonday);
}

// Disturbs the listing itself, then the read of the first and of the last of the two stored
// records.
const CalendarFault kLoadFaults[] = {
    {"记录清单", "", false},
    {"记录清单", "", true},
    {"读取记录", "001", false},
    {"读取记录", "002", true},
};
// A lookup depends on three commands, and a fault in one of them is enough to make the answer
// unknown.
const CalendarFault kLookupFaults[] = {
    {"检查数据库", "", false}, {"字段查找", "", false}, {"字段查找", "", true},
    {"读取记录", "001", false}, {"读取记录", "001", true},
};

INSTANTIATE_TEST_SUITE_P(Faults, CalendarLoadFault, ::testing::ValuesIn(kLoadFaults));
INSTANTIATE_TEST_SUITE_P(Faults, CalendarLookupFault, ::testing::ValuesIn(kLookupFaults));

// store() is not called, so there is no calendar file when the load runs. The save has to create
// both the file and its item, numbering the only row 001.
TEST_F(CalendarServerTest, MissingDatabaseLoadsNothingAndTheFirstSaveCreatesIt)
{
    login();
    calendar.load();
    EXPECT_TRUE(calendar.rows().isEmpty());
    calendar.add(QStringLiteral("法定假日"), D("2031-05-01"), kSunday);
    ASSERT_TRUE(calendar.save(SettledRecordWriter(api)));
    EXPECT_TRUE(QFileInfo::exists(server.path(kCalendarFile)));
    EXPECT_EQ(storedKeys(), QStringList{QStringLiteral("001")});
    EXPECT_EQ(stored(QStringLiteral("001"), QStringLiteral("换算星期")), kSunday);
}

TEST_F(CalendarServerTest, SaveReplacesTheWholeItemInOneWriteAndLogsOnce)
{
    QString five;
    for (int d = 1; d <= 5; ++d)
        five += CalendarRecord(QStringLiteral("00%1").arg(d), "法定假日", QStringLiteral("2031-05-0%1").arg(d), "星期天");
    store(five);
    login();
    calendar.load();
    ASSERT_EQ(calendar.rows().size(), 5);
    // Rows for the 1st to the 5th: two removals at 0 leave the 3rd, 4th and 5th, and removing
    // index 2 then drops the 5th. The 3rd and 4th are saved under the new keys 001 and 002.
    calendar.remove(0);
    calendar.remove(0);
    calendar.remove(2);
    // Forgets the commands of login and load, so the counts and the index below concern the save
    // alone.
    channel.clear();
    ASSERT_TRUE(calendar.save(SettledRecordWriter(api)));
    EXPECT_FALSE(calendar.dirty());
    EXPECT_EQ(channel.count(QStringLiteral("修改记录")), 1);
    EXPECT_EQ(channel.count(QStringLiteral("删除项目")), 0);
    // words and requests grow together, so an index in one finds the matching entry in the other.
    const int write = int(channel.words.indexOf(QStringLiteral("修改记录")));
    // The item name is empty and the item stands in the record's place: that is how one write
    // replaces the item as a whole.
    EXPECT_EQ(tavo::GetTagValue(channel.requests.at(write), QStringLiteral("项目名")), QString());
    EXPECT_EQ(tavo::GetTagValue(channel.requests.at(write), QStringLiteral("记录")), kWorkdayItem);

    EXPECT_EQ(storedKeys(), (QStringList{"001", "002"}));
    EXPECT_EQ(stored(QStringLiteral("001"), QStringLiteral("日期")), QStringLiteral("2031-05-03"));
    EXPECT_EQ(stored(QStringLiteral("002"), QStringLiteral("日期")), QStringLiteral("2031-05-04"));
    EXPECT_EQ(logRecords(WorkdayCalendar::kSaveLog), 1);
}

TEST_F(CalendarServerTest, RefusedWriteIsRetriedOnceAndLeavesTheStoredCalendar)
{
    QString five;
    for (int d = 1; d <= 5; ++d)
        five += CalendarRecord(QStringLiteral("00%1").arg(d), "法定假日", QStringLiteral("2031-05-0%1").arg(d), "星期天");
    store(five);
    login();
    calendar.load();
    calendar.remove(0);
    calendar.remove(0);
    calendar.remove(0);
    channel.clear();
    // Refuses each write of this kind, so the retry fails as well: two attempts are counted, no
    // other write command is tried, the five stored records remain and nothing is logged.
    channel.refuse = [](const QString& word, const QString&) -> std::optional<QString> {
        if (word == QStringLiteral("修改记录"))
            return QStringLiteral("<ERROR>\r\n写入失败\r\n</ERROR>\r\n");
        return std::nullopt;
    };
    EXPECT_FALSE(calendar.save(SettledRecordWriter(api)));
    EXPECT_EQ(channel.count(QStringLiteral("修改记录")), 2);
    EXPECT_EQ(channel.count(QStringLiteral("替换记录")), 0);
    EXPECT_EQ(storedKeys(), (QStringList{"001", "002", "003", "004", "005"}));
    EXPECT_EQ(logRecords(WorkdayCalendar::kSaveLog), 0);
}

// Removing the last row must not remove the item: it stays second in the file, after the
// description block, with no records in it.
TEST_F(CalendarServerTest, EmptyCalendarIsSavedAsTheEmptyItem)
{
    store(CalendarRecord("001", "法定假日", "2031-05-01", "星期天"));
    login();
    calendar.load();
    calendar.remove(0);
    ASSERT_TRUE(calendar.save(SettledRecordWriter(api)));
    EXPECT_EQ(storedKeys(), QStringList());
    EXPECT_EQ(client.api.GetItemName(kCalendarDb, 2), kWorkdayItem);
    EXPECT_EQ(logRecords(WorkdayCalendar::kSaveLog), 1);
}

TEST_F(CalendarServerTest, CheckGzrAsksTheServerForTheDate)
{
    store(CalendarRecord("001", "法定假日", "2031-05-01", "星期天") + CalendarRecord("002", "调休加班", "2031-05-04", "星期一"));
    login();
    QString weekday = QStringLiteral("stale");
    EXPECT_EQ(calendar.CheckGzr(QStringLiteral("2031-05-04"), weekday), 1);
    EXPECT_EQ(weekday, kMonday);
    EXPECT_EQ(calendar.CheckGzr(QStringLiteral("2031-05-01"), weekday), 1);
    EXPECT_EQ(weekday, kSunday);
    // An unlisted date is a definite 0, and the weekday left by the previous call is cleared.
    EXPECT_EQ(calendar.CheckGzr(QStringLiteral("2031-05-02"), weekday), 0);
    EXPECT_EQ(weekday, QString());
    EXPECT_TRUE(calendar.rows().isEmpty());  // the grid's rows play no part

    // After GzrDB is edited the next lookup asks the newly named database.
    WriteGbkFile(server.path(QStringLiteral("Tavo/gzr2.rvl")),
                 QStringLiteral("<库说明>\r\n</库说明>\r\n<工作日定义>\r\n") +
                     CalendarRecord("001", "公司假日", "2031-05-02", "星期六") + QStringLiteral("</工作日定义>\r\n"));
    // The parameter holds the bare file name; the request checked below carries it with the Tavo
    // folder in front.
    ASSERT_TRUE(parameters.setText(QStringLiteral("GzrDB"), QStringLiteral("gzr2.rvl")));
    channel.clear();
    EXPECT_EQ(calendar.CheckGzr(QStringLiteral("2031-05-02"), weekday), 1);
    EXPECT_EQ(weekday, QStringLiteral("星期六"));
    const int query = int(channel.words.indexOf(QStringLiteral("字段查找")));
    // Stops here if no query was sent, since an index of -1 can't be used in requests.at().
    ASSERT_GE(query, 0);
    EXPECT_EQ(tavo::GetTagValue(channel.requests.at(query), QStringLiteral("库文件名")), QStringLiteral("Tavo\\gzr2.rvl"));
}

TEST_F(CalendarServerTest, CheckGzrWithTheServerDownCannotTell)
{
    store(CalendarRecord("002", "调休加班", "2031-05-04", "星期一"));
    login();
    // Stopped only after the login, which needs the server; the lookup must then give -1 and not
    // 0, which would mean an ordinary day.
    server.stop();
    QString weekday = QStringLiteral("stale");
    EXPECT_EQ(calendar.CheckGzr(QStringLiteral("2031-05-04"), weekday), -1);
    EXPECT_EQ(weekday, QString());
}

}  // namespace

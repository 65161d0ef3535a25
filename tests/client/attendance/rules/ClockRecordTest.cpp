// The clock record's value and key, and the day database's name and creation.
#include "client/attendance/rules/AttendanceDayDb.h"
#include "client/attendance/rules/ClockRecord.h"
#include "client/core/ParameterSet.h"
#include "shared/protocol/ProtocolWords.h"
#include "tests/support/FakeRvlStore.h"

#include <gtest/gtest.h>

using namespace hostra;
namespace cmd = tavo::protocol::cmd;

// The order of the stored text is fixed by the record, not by the order of the set calls: 地点 is
// set first here and written last.
TEST(ClockRecord, StoresTheTagsInOrderWithoutEmptyOnesAndReadsThemBack)
{
    ClockRecord record;
    record.set(clock_tag::kPlace, QStringLiteral("控制台"));
    record.set(clock_tag::kNumber, QStringLiteral("0007"));
    record.set(clock_tag::kTime, QStringLiteral("08:00:01"));
    // An empty value is accepted but gets no element in the text.
    record.set(clock_tag::kNote, QString());
    record.set(clock_tag::kPhoto, QString());
    record.set(clock_tag::kDate, QStringLiteral("2031-05-06"));
    // The key names the record and is not part of its value, so set refuses it and the text below
    // has no trace of it.
    EXPECT_FALSE(record.set(clock_tag::kKey, QStringLiteral("310506080001")));
    EXPECT_EQ(record.toText(), QStringLiteral("<编号>0007</编号>\r\n<实到时间>08:00:01</实到时间>\r\n"
                                              "<日期>2031-05-06</日期>\r\n<地点>控制台</地点>"));

    // Reading is tolerant: the unknown 标记 is dropped, and of two 地点 elements the first counts.
    // Writing the record back therefore gives a normalised text and not the one that was read.
    const ClockRecord back = ClockRecord::Parse(QStringLiteral("\r\n<地点>A</地点>\r\n<标记>x</标记>\r\n<编号>7</编号>"
                                                               "\r\n<地点>B</地点>\r\n"));
    EXPECT_EQ(back.value(clock_tag::kPlace), QStringLiteral("A"));
    EXPECT_EQ(back.value(clock_tag::kNumber), QStringLiteral("7"));
    EXPECT_EQ(back.toText(), QStringLiteral("<编号>7</编号>\r\n<地点>A</地点>"));
}

TEST(ClockRecord, TypedTextCannotOpenOrCloseAnElement)
{
    ClockRecord record;
    record.set(clock_tag::kNote, QStringLiteral("迟到</考勤说明><缺勤记录>"));
    // Angle brackets in a value become their full-width forms. Kept as typed, this note would
    // close its own element early and open a 缺勤记录 in the middle of the record.
    EXPECT_EQ(record.toText(), QStringLiteral("<考勤说明>迟到＜/考勤说明＞＜缺勤记录＞</考勤说明>"));
}

TEST(ClockRecord, TheListRowHoldsSeventeenCellsAroundTheTags)
{
    EXPECT_EQ(ClockRecord::ListHeaders().size(), 17);
    EXPECT_EQ(ClockRecord::ListHeaders().first(), QStringLiteral("序号"));
    EXPECT_EQ(ClockRecord::ListHeaders().last(), QStringLiteral("记录号"));
    ClockRecord record;
    record.set(clock_tag::kName, QStringLiteral("张三"));
    // Sequence number and key are handed in because the record holds neither; they fill the first
    // and the last cell.
    const QStringList row = record.listRow(QStringLiteral("3"), QStringLiteral("310506080000"));
    ASSERT_EQ(row.size(), 17);
    EXPECT_EQ(row.at(ClockRecord::ListHeaders().indexOf(clock_tag::kName)), QStringLiteral("张三"));
    // Going back from a row, those two outer cells are ignored and empty cells give no element, so
    // only the name is left.
    EXPECT_EQ(ClockRecord::FromListRow(row).toText(), QStringLiteral("<姓名>张三</姓名>"));
}

// The step is added in seconds, and date and time move on together. Wrapping only the time would
// lead back to keys of the same day that may already be taken.
TEST(ClockRecordKey, MovesOnBySecondsIntoTheNextDateNeverBackIntoTheSameDay)
{
    struct Case {
        QDate date;
        QTime time;
        int step;
        const char* key;
    };
    // From 23:59:30 a step of 45 uses 30 seconds to reach midnight and leaves 15, so 2031-12-31
    // becomes 320101000015. February 2032 has 29 days, and 86400 steps from midnight are exactly
    // one date further.
    const Case cases[] = {
        {QDate(2031, 5, 6), QTime(7, 58, 0), 0, "310506075800"},
        {QDate(2031, 5, 6), QTime(7, 58, 0), 2, "310506075802"},
        {QDate(2031, 5, 6), QTime(23, 59, 0), 59, "310506235959"},
        {QDate(2031, 5, 6), QTime(23, 59, 59), 1, "310507000000"},
        {QDate(2031, 5, 6), QTime(23, 59, 58), 3, "310507000001"},
        {QDate(2031, 5, 31), QTime(23, 59, 59), 1, "310601000000"},
        {QDate(2031, 12, 31), QTime(23, 59, 30), 45, "320101000015"},
        {QDate(2032, 2, 28), QTime(23, 59, 59), 1, "320229000000"},
        {QDate(2031, 5, 6), QTime(0, 0, 0), 86400, "310507000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(ClockRecordKey(c.date, c.time, c.step), QString::fromLatin1(c.key));
    }
    // The current second is included in the count. At 23:59:00 there are 60 keys, steps 0 to 59;
    // step 60 would fall on the next date.
    EXPECT_EQ(ClockKeysLeftInDay(QTime(23, 59, 59)), 1);
    EXPECT_EQ(ClockKeysLeftInDay(QTime(23, 59, 58)), 2);
    EXPECT_EQ(ClockKeysLeftInDay(QTime(23, 59, 0)), 60);
    EXPECT_EQ(ClockKeysLeftInDay(QTime(0, 0, 0)), 86400);
}

TEST(AttendanceDayDb, IsNamedByMonthFolderAndDay)
{
    // With no KqxxPath set, the folder falls back to Kqxx.
    ParameterTextMap texts;
    SetParaTexts(&texts);
    EXPECT_EQ(AttendanceDayDb(QDate(2031, 5, 6)), QStringLiteral("Kqxx\\3105\\310506.rvl"));
    // The value brings its own trailing backslash; the month folder is appended straight after it.
    texts.set(QStringLiteral("KqxxPath"), QStringLiteral("考勤\\"));
    EXPECT_EQ(AttendanceDayDb(QDate(2031, 12, 31)), QStringLiteral("考勤\\3112\\311231.rvl"));
    // An invalid date gives an empty name, which callers can test before they send anything.
    EXPECT_EQ(AttendanceDayDb(QDate()), QString());
    // Single-digit months and days are accepted, but a date the calendar does not have stays
    // invalid instead of rolling over into March.
    EXPECT_EQ(AttendanceDate(QStringLiteral("2031-5-6")), QDate(2031, 5, 6));
    EXPECT_FALSE(AttendanceDate(QStringLiteral("2031-02-30")).isValid());
    EXPECT_FALSE(AttendanceDate(QStringLiteral("明天")).isValid());
    // The texts live on this function's stack, so the global pointer is taken back before they go.
    SetParaTexts(nullptr);
}

TEST(DayDbNamer, CreatesADayOnceWithBothItemsAndRemembersADayThatExists)
{
    ParameterTextMap texts;
    SetParaTexts(&texts);
    FakeRvlStore store;
    DayDbNamer namer(store);
    const QString may31 = QStringLiteral("Kqxx\\3105\\310531.rvl");
    // The first call creates the day and remembers its name; the second is answered from that
    // memory, which is why one creation request is counted for two calls.
    EXPECT_EQ(namer.CreateRVL(QStringLiteral("2031-05-31")), may31);
    EXPECT_EQ(namer.CreateRVL(QStringLiteral("2031-05-31")), may31);
    EXPECT_EQ(store.requestCount(cmd::kCreateDatabase), 1);
    // Both items exist from the start, though empty, so a new day has the same shape as one in
    // use.
    EXPECT_EQ(store.databaseText(may31),
              QStringLiteral("<库说明>\r\n</库说明>\r\n<上班记录>\r\n</上班记录>\r\n<缺勤记录>\r\n</缺勤记录>\r\n"));

    // The first of the next month lands in that month's folder.
    EXPECT_EQ(namer.CreateRVL(QStringLiteral("2031-06-01")), QStringLiteral("Kqxx\\3106\\310601.rvl"));
    EXPECT_TRUE(store.hasDatabase(QStringLiteral("Kqxx\\3106\\310601.rvl")));

    // Another window meets an existing day: one refused creation, the length
    // asked once to make sure it exists, no items.
    DayDbNamer other(store);
    store.clearRequests();
    // This namer has no memory yet, so it tries to create the day, is refused and checks that the
    // day is there. The second call then costs nothing.
    EXPECT_EQ(other.CreateRVL(QStringLiteral("2031-05-31")), may31);
    EXPECT_EQ(other.CreateRVL(QStringLiteral("2031-05-31")), may31);
    EXPECT_EQ(store.requestCount(cmd::kCreateDatabase), 1);
    EXPECT_EQ(store.requestCount(cmd::kCheckDatabase), 1);
    EXPECT_EQ(store.requestCount(cmd::kCreateItem), 0);

    // No date, no request.
    store.clearRequests();
    EXPECT_EQ(other.CreateRVL(QStringLiteral("2031-13-01")), QString());
    EXPECT_TRUE(store.requests().isEmpty());
    // A date that cannot be read leaves the remembered day untouched.
    EXPECT_EQ(other.lastName(), may31);
    SetParaTexts(nullptr);
}

// A day is remembered only once it is known to exist: a creation whose reply
// was lost or refused, with the check failing too, is asked again next time.
TEST(DayDbNamer, RemembersADayOnlyAfterADefiniteAnswer)
{
    const QString error = QStringLiteral("<ERROR>命令响应超时</ERROR>");
    // Each case scripts the replies to the first call; the second call runs without scripted
    // errors.
    struct Case {
        const char* what;
        bool exists;              // the database is there before the call
        bool creationFails;       // 创建数据库 answered with an error
        bool creationServed;      // ... after the server created it (reply lost)
        bool checkFails;          // 检查数据库 answered with an error
        bool remembered;
        bool created;             // the day exists afterwards
    };
    // A refused creation alone settles nothing. If the check finds the day it is remembered, as
    // with the lost reply; if the day is missing or the check fails too, it is not. In the last
    // case the day exists and still is not remembered, because no answer confirmed it.
    const Case cases[] = {
        {"created", false, false, false, false, true, true},
        {"exists already", true, false, false, false, true, true},
        {"creation refused, the day missing", false, true, false, false, false, false},
        {"creation's reply lost", false, true, true, false, true, true},
        {"creation refused and the check failed", true, true, false, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ParameterTextMap texts;
        SetParaTexts(&texts);
        FakeRvlStore store;
        const QString day = QStringLiteral("Kqxx\\3105\\310531.rvl");
        if (c.exists)
            ASSERT_EQ(store.CreateDatabase(day), 0);
        // The first form lets the store create the database and spoils only the reply; the second
        // answers with the error and creates nothing.
        if (c.creationFails && c.creationServed)
            store.scriptReplyAfterServing(cmd::kCreateDatabase, error);
        else if (c.creationFails)
            store.scriptReply(cmd::kCreateDatabase, error);
        if (c.checkFails)
            store.scriptReply(cmd::kCheckDatabase, error);
        DayDbNamer namer(store);
        // The name is returned even when the day could not be confirmed, so lastName is what shows
        // whether it was remembered.
        EXPECT_EQ(namer.CreateRVL(QStringLiteral("2031-05-31")), day);
        EXPECT_EQ(namer.lastName(), c.remembered ? day : QString());
        EXPECT_EQ(store.hasDatabase(day), c.created);
        // Asked again only when not remembered.
        store.clearRequests();
        EXPECT_EQ(namer.CreateRVL(QStringLiteral("2031-05-31")), day);
        // A remembered day sends no creation, an unconfirmed one sends exactly one more. After
        // that the day is known in all cases.
        EXPECT_EQ(store.requestCount(cmd::kCreateDatabase), c.remembered ? 0 : 1);
        EXPECT_EQ(namer.lastName(), day);
        SetParaTexts(nullptr);
    }
}

// CreateMissing: true only when this creation made the day.
TEST(DayDbNamer, CreateMissingTellsWhetherItMadeTheDay)
{
    ParameterTextMap texts;
    SetParaTexts(&texts);
    FakeRvlStore store;
    DayDbNamer namer(store);
    const QString day = QStringLiteral("Kqxx\\3105\\310531.rvl");
    // Takes the database name itself, not a date as CreateRVL does, and remembers the day in the
    // same way.
    EXPECT_TRUE(namer.CreateMissing(day));
    EXPECT_EQ(namer.lastName(), day);
    EXPECT_EQ(store.requestCount(cmd::kCreateItem), 2);
    // False covers both a day that already exists and an empty name, so it does not by itself mean
    // that the day is there.
    EXPECT_FALSE(namer.CreateMissing(day));
    EXPECT_FALSE(namer.CreateMissing(QString()));
    SetParaTexts(nullptr);
}

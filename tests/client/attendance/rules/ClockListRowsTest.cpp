// The terminal's clock list rows from the day's item (a day of any size),
// and the record query over the days of a range, over the in-memory store.
#include "client/attendance/rules/AttendanceDayDb.h"
#include "client/attendance/rules/ClockListRows.h"
#include "client/attendance/rules/ClockRecord.h"
#include "client/attendance/rules/ClockRecordQuery.h"
#include "client/common/rules/QueryCondition.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"
#include "tests/client/attendance/rules/AttendanceTestSupport.h"

#include <QTime>

using namespace hostra;
using namespace hostra::test;
namespace cmd = tavo::protocol::cmd;

namespace {

// The extra text follows the last element directly, so a caller who wants it on its own line puts
// the line break in front.
QString Event(const QString& number, const QString& time, const QString& extra = {})
{
    return QStringLiteral("<编号>%1</编号>\r\n<姓名>员工%1</姓名>\r\n<实到时间>%2</实到时间>%3").arg(number, time, extra);
}

}  // namespace

// The list grows by difference: the keys already on screen are passed in, and only the remaining
// records come back as rows.
TEST(ClockListRows, OnlyKeysNotShownAreAddedInAscendingKeyOrder)
{
    // The server keeps a new record first in its item.
    const QString item = QStringLiteral("<310506080500>\r\n%1\r\n</310506080500>\r\n"
                                        "<310506080000>\r\n%2\r\n</310506080000>\r\n"
                                        "<310506080200>\r\n%3\r\n</310506080200>\r\n")
                             .arg(Event(QStringLiteral("3"), QStringLiteral("08:05:00"),
                                        QStringLiteral("\r\n<照片>a.JPG</照片>\r\n<标记>删除</标记>")),
                                  Event(QStringLiteral("1"), QStringLiteral("08:00:00")),
                                  Event(QStringLiteral("2"), QStringLiteral("08:02:00")));
    // The item holds 08:05, 08:00 and 08:02 in that order. With 08:02 already shown, two rows
    // remain, and they come out as 08:00, 08:05.
    const QList<QStringList> rows = NewClockListRows(item, {QStringLiteral("310506080200")});
    ASSERT_EQ(rows.size(), 2);
    const QStringList& headers = ClockRecord::ListHeaders();
    EXPECT_EQ(rows[0].size(), headers.size());
    // The last cell carries the record's key, which is what a caller passes back as shown on the
    // next call.
    EXPECT_EQ(rows[0].last(), QStringLiteral("310506080000"));
    EXPECT_EQ(rows[1].last(), QStringLiteral("310506080500"));
    // This is the record with 标记 set to 删除: the mark does not keep it off the list, and as the row
    // is as wide as the headers it adds no cell either.
    EXPECT_EQ(rows[1][headers.indexOf(QStringLiteral("编号"))], QStringLiteral("3"));
    EXPECT_EQ(rows[1][headers.indexOf(QStringLiteral("照片"))], QStringLiteral("a.JPG"));
    EXPECT_EQ(rows[1][headers.indexOf(QStringLiteral("实到时间"))], QStringLiteral("08:05:00"));
    // The sequence number is left empty here; the row does not know its place in the list.
    EXPECT_EQ(rows[1].first(), QString());

    EXPECT_TRUE(NewClockListRows(item, {QStringLiteral("310506080500"), QStringLiteral("310506080000"),
                                        QStringLiteral("310506080200")})
                    .isEmpty());
    // The third argument limits the rows: three records are new, one is returned.
    EXPECT_EQ(NewClockListRows(item, {}, 1).size(), 1);
    EXPECT_TRUE(NewClockListRows(QString(), {}).isEmpty());
}

// A day whose events are longer than a lookup of tagged text takes lists
// them all the same, up to the list's limit.
TEST(ClockListRows, ADayLongerThanALookupTakesIsListed)
{
    // The item is built one record per second from 06:00:00, so the 12000 keys are distinct,
    // already ascending and end at 09:19:59.
    QString item;
    // The long note is there for size alone: 200 characters in each of 12000 records make 2.4
    // million before any tag is counted.
    const QString note(200, QChar(u'注'));
    for (int i = 0; i < 12000; ++i) {
        const QString key = QStringLiteral("310506") + QTime(6, 0).addSecs(i).toString(QStringLiteral("HHmmss"));
        item += QStringLiteral("<%1>\r\n%2\r\n</%1>\r\n")
                    .arg(key, Event(QString::number(i), QStringLiteral("08:00:00"), QStringLiteral("<考勤说明>") + note +
                                                                                        QStringLiteral("</考勤说明>")));
    }
    // Guards the test itself: were the item shorter than the lookup limit, the checks below would
    // pass without touching the case they are meant for.
    ASSERT_GE(item.size(), tavo::kMaxLookupLength);
    const QList<QStringList> rows = NewClockListRows(item, {});
    // Without a limit argument the list stops at 10000 rows, so 2000 of the records are left out.
    ASSERT_EQ(rows.size(), 10000);
    // Row 10000 lies 9999 seconds after 06:00:00, that is 2 h 46 min 39 s, so it is 08:46:39. The
    // earliest keys are the ones kept, with none skipped on the way.
    EXPECT_EQ(rows.last().last(), QStringLiteral("310506084639"));
}

class ClockRecordQueryTest : public AttendanceRulesTest {
protected:
    // The day is padded to two digits, so 5 becomes 310505.rvl; an unpadded name would be a
    // different database from the one the query opens.
    QString dayDb(int day) const { return QStringLiteral("Kqxx\\3105\\3105%1.rvl").arg(day, 2, 10, QLatin1Char('0')); }

    // Gives the day both items, the absence one empty, in the same order as a day that the namer
    // creates.
    void putDay(int day, const QList<QPair<QString, QString>>& records)
    {
        store.setDatabase(dayDb(day));
        store.putItem(dayDb(day), kClockItem, records);
        store.putItem(dayDb(day), kAbsenceItem, {});
    }
    // Builds a condition with a single term on 编号, starting from empty text, and wraps it in the
    // element the query expects. The operator decides how the target is read: 属于 takes a
    // comma-separated list, 等于 one value.
    QString numberCondition(const QString& op, const QString& target) const
    {
        int n = 0;
        return QStringLiteral("<记录查询条件>\r\n") +
               AddSQL(QString(), n, QStringLiteral("并且"), QStringLiteral("编号"), op, target) +
               QStringLiteral("</记录查询条件>\r\n");
    }
};

TEST_F(ClockRecordQueryTest, DaysAreSearchedInOrderAndAMissingDayIsCreatedEmpty)
{
    EXPECT_EQ(ClockQueryHeaders().size(), 20);
    EXPECT_EQ(ClockQueryFields().first(), QStringLiteral("记录名"));
    EXPECT_EQ(ClockQueryFields().size(), 19);
    EXPECT_EQ(ClockQueryFields().last(), QStringLiteral("地点"));

    // The later record is stored first on purpose, so that sorting by key would be noticed. Day 6
    // is not set up at all.
    putDay(5, {{QStringLiteral("310505090000"), Event(QStringLiteral("1"), QStringLiteral("09:00:00"))},
               {QStringLiteral("310505080000"), Event(QStringLiteral("2"), QStringLiteral("08:00:00"))}});
    putDay(7, {{QStringLiteral("310507080000"), Event(QStringLiteral("1"), QStringLiteral("08:00:00"),
                                                     QStringLiteral("\r\n<修订人>王经理</修订人>"))}});
    DayDbNamer namer(store);
    QList<QStringList> rows;
    // The empty function in the place of the stop check means that the query cannot be
    // interrupted, hence the false result.
    const bool stopped = QueryClockDays(store, namer, numberCondition(QStringLiteral("属于"), QStringLiteral("1,2")),
                                        QDate(2031, 5, 5), QDate(2031, 5, 7), {},
                                        [&](const QStringList& row) { rows.append(row); });
    EXPECT_FALSE(stopped);
    // Two hits come from day 5, none from the newly created day 6 and one from day 7.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].last(), QStringLiteral("310505090000"));  // as the server lists the day's hits
    EXPECT_EQ(rows[1].last(), QStringLiteral("310505080000"));
    EXPECT_EQ(rows[2].last(), QStringLiteral("310507080000"));
    // Cells are addressed by position here, so a column added or moved in the query's headers has
    // to be followed in these checks.
    EXPECT_EQ(rows[2][16], QStringLiteral("王经理"));
    EXPECT_EQ(rows[2][2], QStringLiteral("1"));
    EXPECT_EQ(rows[2][0], QString());
    // The day without a database now has one, with both items and no record.
    ASSERT_TRUE(store.hasDatabase(dayDb(6)));
    // Positions start at 2 because the database's own description, 库说明, is its first item.
    EXPECT_EQ(store.GetItemName(dayDb(6), 2), kClockItem);
    EXPECT_EQ(store.GetItemName(dayDb(6), 3), kAbsenceItem);
    EXPECT_EQ(store.GetRecordName(dayDb(6), kClockItem, 1), QString());
}

TEST_F(ClockRecordQueryTest, AStopIsSeenAfterEveryRecordAndEveryDay)
{
    putDay(5, {{QStringLiteral("310505090000"), Event(QStringLiteral("1"), QStringLiteral("09:00:00"))}});
    putDay(6, {{QStringLiteral("310506090000"), Event(QStringLiteral("1"), QStringLiteral("09:00:00"))},
               {QStringLiteral("310506080000"), Event(QStringLiteral("1"), QStringLiteral("08:00:00"))}});
    putDay(7, {{QStringLiteral("310507080000"), Event(QStringLiteral("1"), QStringLiteral("08:00:00"))}});
    const QString condition = numberCondition(QStringLiteral("等于"), QStringLiteral("1"));

    // Stopped while the second day is read: the first record of that day stays.
    QList<QStringList> rows;
    // Shared by both lambdas: the row callback sets it and the query reads it through the stop
    // check.
    bool stop = false;
    DayDbNamer namer(store);
    EXPECT_TRUE(QueryClockDays(store, namer, condition, QDate(2031, 5, 5), QDate(2031, 5, 7),
                               [&] { return stop; },
                               [&](const QStringList& row) {
                                   rows.append(row);
                                   // Day 5's key starts with 310505 and leaves the flag down. The
                                   // first row of day 6 raises it, so that day's 08:00 record is
                                   // not delivered and day 7 is not reached.
                                   stop = row.last().startsWith(QStringLiteral("310506"));
                               }));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1].last(), QStringLiteral("310506090000"));
    EXPECT_FALSE(store.hasDatabase(dayDb(8)));

    // A range whose start lies after its end searches nothing.
    store.clearRequests();
    rows.clear();
    // The result is false because nothing was interrupted; a reversed range counts as a finished
    // search without hits.
    EXPECT_FALSE(QueryClockDays(store, namer, condition, QDate(2031, 5, 7), QDate(2031, 5, 5), {},
                                [&](const QStringList& row) { rows.append(row); }));
    EXPECT_TRUE(rows.isEmpty());
    // Not one request went out, so no day of the reversed range was looked up or created either.
    EXPECT_TRUE(store.requests().isEmpty());
}

// The occupancy reports' rules: the day's figures from board rows (whole and
// shared rooms, exact sums, the order of groups), the period's sums over
// stored days, and the reports over the in-memory store with a table of
// rooms in place of the board: what a live day stores, the stored view, the
// status detail and the reversed period.
#include "client/reports/rules/BoardRooms.h"
#include "client/reports/rules/OccupancyDay.h"
#include "client/reports/rules/OccupancyPeriod.h"
#include "client/reports/rules/OccupancyReports.h"
#include "client/core/CommandExchange.h"
#include "client/core/ParameterSet.h"
#include "client/frontdesk/rules/RoomBoardModel.h"
#include "tests/support/FakeRvlStore.h"
#include "tests/support/RecordingMessageSink.h"

#include <gtest/gtest.h>
#include <utility>

using namespace hostra;
using namespace hostra::reports;

namespace {

const ReportKind& Kind(const char16_t* name)
{
    const ReportKind* kind = FindReportKind(QString::fromUtf16(name));
    EXPECT_NE(kind, nullptr);
    return *kind;
}

// A board row: 序号 房间号 房态 楼层号 客房类型 床位数 住客数 住客姓名.
QStringList Room(const QString& serial, const QString& status, const QString& floor, const QString& type,
                 const QString& beds, const QString& guests, const QString& names = {})
{
    // The room number is made from the serial, as in R1, so a row can be recognised after sorting.
    return {serial, QStringLiteral("R") + serial, status, floor, type, beds, guests, names};
}

// Rooms from a table, in place of the board.
class TableRooms final : public BoardRooms {
public:
    QList<QStringList> Rooms() override
    {
        // The count lets a test prove that a stored day was shown without asking the board.
        ++reads;
        return rows;
    }
    bool Answered() const override { return answered; }
    QList<QStringList> rows;
    int reads = 0;
    // Set to false by a test to play a board whose reload failed, while the rows still hold
    // something.
    bool answered = true;
};

QStringList Captions(const char16_t* name) { return Kind(name).captions; }

// The row of the group (column 1), or an empty list.
QStringList GroupRow(const ReportRows& rows, const QString& group)
{
    // Starts below the captions, so a caption can't be taken for a group.
    for (qsizetype r = 1; r < rows.size(); ++r)
        if (rows[r].value(kOccGroup) == group)
            return rows[r];
    return {};
}

}  // namespace

TEST(OccupancyDayTest, WholeAndSharedRoomsAndRoomsWithoutBeds)
{
    // Covers three ways of selling: rooms sold whole, rooms shared by the bed, and a room without
    // beds. 维修 with a guest in it counts as sold whole.
    const QList<QStringList> board = {
        Room("1", "住人", "1", "双人间", "2", "2"),
        Room("2", "维修", "1", "双人间", "2", "1"),
        Room("3", "空房", "1", "双人间", "2", ""),
        Room("4", "散客", "2", "六人间", "6", "1"),
        Room("5", "散客", "2", "六人间", "6", "1"),
        Room("6", "散客", "2", "六人间", "6", "1"),
        Room("7", "住人", "3", "沙发间", "0", "2"),
    };
    const ReportRows rows = OccupancyDay(Captions(u"客房住宿率日报表"), board, kBoardType);
    ASSERT_EQ(rows.size(), 4);
    struct Case {
        const char* group;
        // A room sold whole counts its full beds, whatever its guests: 双人间 has 2 rooms and 4 beds
        // sold with 3 guests. Each 散客 room of 6 beds with one guest adds 1/6 room and 1 bed, so
        // three make 0.5 and 3, and 3 of 18 beds is 16.7. 沙发间 has no beds to divide by: nothing is
        // sold and its bed rate stays blank.
        QStringList cells;  // 总房间数 … 床位住宿率
    } cases[] = {
        {"双人间", {"3", "6", "2", "4", "66.7", "66.7"}},
        {"六人间", {"3", "18", "0.5", "3", "16.7", "16.7"}},
        {"沙发间", {"1", "0", "", "", "0.0", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        // Rows are looked up by group because their order is the concern of another test.
        const QStringList row = GroupRow(rows, QString::fromUtf8(c.group));
        ASSERT_EQ(row.size(), 9);
        EXPECT_EQ(row.mid(kOccRooms, 6), c.cells);
        EXPECT_EQ(row[kOccRemark], "");
    }
    EXPECT_EQ(rows[0], Captions(u"客房住宿率日报表"));
}

TEST(OccupancyDayTest, SharedSumsAreExactAndTheCellFollowsTheLastSale)
{
    // The sold rooms are written differently after a shared room and after a whole one: two halves
    // give 1.0, but a whole room after them gives 2. A sum that is not whole keeps its decimal, as
    // 0.5 + 1 = 1.5. Three thirds have to make exactly 1.0, which adding rounded thirds of 0.3
    // would miss.
    struct Case {
        const char* what;
        QList<QStringList> rooms;
        QString soldRooms, soldBeds, roomRate;
    } cases[] = {
        {"two shared of 2 beds", {Room("1", "散客", "1", "A", "2", "1"), Room("2", "散客", "1", "A", "2", "1")}, "1.0",
         "2", "50.0"},
        {"then a whole room",
         {Room("1", "散客", "1", "A", "2", "1"), Room("2", "散客", "1", "A", "2", "1"),
          Room("3", "住人", "1", "A", "2", "2")},
         "2", "4", "66.7"},
        {"three shared of 3 beds, one guest each",
         {Room("1", "散客", "1", "A", "3", "1"), Room("2", "散客", "1", "A", "3", "1"),
          Room("3", "散客", "1", "A", "3", "1")},
         "1.0", "3", "33.3"},
        {"a fraction after a whole room",
         {Room("1", "散客", "1", "A", "2", "1"), Room("2", "住人", "1", "A", "2", "2")}, "1.5", "3", "75.0"},
        {"one of three sold", {Room("1", "住人", "1", "A", "1", "1"), Room("2", "空房", "1", "A", "1", ""),
                               Room("3", "空房", "1", "A", "1", "")},
         "1", "1", "33.3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The captions only head the grid; the last argument picks the board column to group by,
        // here the room type, though these captions belong to the floor report.
        const ReportRows rows = OccupancyDay(Captions(u"楼层销售日报表"), c.rooms, kBoardType);
        // Captions and one group: the day's figures come without a total, which AddOccupancyTotals
        // appends.
        ASSERT_EQ(rows.size(), 2);
        EXPECT_EQ(rows[1][kOccSoldRooms], c.soldRooms);
        EXPECT_EQ(rows[1][kOccSoldBeds], c.soldBeds);
        EXPECT_EQ(rows[1][kOccRoomRate], c.roomRate);
    }
}

TEST(OccupancyDayTest, GroupsComeInAscendingOrderNumbersAsNumbers)
{
    // As text, 10 would come before 9. The floors stand mixed on the board so that neither board
    // order nor text order gives the expected result.
    const QList<QStringList> board = {
        Room("1", "住人", "10", "T", "2", "2"), Room("2", "住人", "9", "T", "2", "2"),
        Room("3", "空房", "B座", "T", "2", ""), Room("4", "空房", "10", "T", "2", ""),
        Room("5", "空房", "9", "T", "2", ""),
    };
    const QList<QStringList> original = board;
    const ReportRows rows = OccupancyDay(Captions(u"楼层销售日报表"), board, kBoardFloor);
    ASSERT_EQ(rows.size(), 4);
    // Serial, group, rooms and beds: two rooms of 2 beds on floor 9. Serials are given after
    // sorting, so they follow the order shown.
    EXPECT_EQ(rows[1].mid(0, 4), QStringList({"1", "9", "2", "4"}));
    EXPECT_EQ(rows[2].mid(0, 4), QStringList({"2", "10", "2", "4"}));
    // A floor that is no number comes after the numbered ones.
    EXPECT_EQ(rows[3].mid(0, 4), QStringList({"3", "B座", "1", "2"}));
    EXPECT_EQ(board, original);
}

TEST(OccupancyDayTest, TotalsOfNoRowsAreZeroWithoutRates)
{
    ReportRows rows{Captions(u"客房住宿率日报表")};
    AddOccupancyTotals(rows);
    ASSERT_EQ(rows.size(), 2);
    // Room sums carry one decimal and bed sums none. The rates stay blank since there is nothing
    // to divide by.
    EXPECT_EQ(rows[1].mid(0, 9), QStringList({"合计", "", "0.0", "0", "0.0", "0", "", "", ""}));

    // A sells its one room whole. B sells one bed of a room with four, a quarter of a room, out of
    // two rooms and 8 beds.
    ReportRows sold = OccupancyDay(Captions(u"客房住宿率日报表"),
                                   {Room("1", "住人", "1", "A", "2", "2"), Room("2", "散客", "1", "B", "4", "1"),
                                    Room("3", "空房", "1", "B", "4", "")},
                                   kBoardType);
    AddOccupancyTotals(sold);
    ASSERT_EQ(sold.size(), 4);
    // The total rate follows the rounded room sum: 1.3 of 3 rooms is 43.3, where the exact 1.25
    // would give 41.7. Beds are whole numbers, 3 of 10.
    EXPECT_EQ(sold[3].mid(0, 8), QStringList({"合计", "", "3.0", "10", "1.3", "3", "43.3", "30.0"}));
}

TEST(OccupancyPeriodTest, SumsAreExactAcrossDaysAndLateGroupsAreAppended)
{
    const QStringList captions = Captions(u"客房住宿率统计表");
    OccupancyPeriod period(captions, QStringLiteral("房间类型"));
    // This record carries a serial and the following ones do not; the period numbers its rows
    // itself.
    const QString a = "<序号>1</序号><房间类型>A</房间类型><总房间数>2</总房间数><总床位数>4</总床位数>"
                      "<售出房间数>1</售出房间数><售出床位数>2</售出床位数><客房住宿率>50.0</客房住宿率>"
                      "<床位住宿率>50.0</床位住宿率>";
    const QString b = "<房间类型>B</房间类型><总房间数>1</总房间数><总床位数>2</总床位数>"
                      "<售出房间数>0.5</售出房间数><售出床位数>1</售出床位数><客房住宿率>50.0</客房住宿率>"
                      "<床位住宿率>50.0</床位住宿率>";
    const QString c = "<房间类型>C</房间类型><总房间数>1</总房间数><总床位数>1</总床位数>"
                      "<售出房间数>1</售出房间数><售出床位数>1</售出床位数>";
    const QString onlyFirst = "<房间类型>D</房间类型><总房间数>4</总房间数><售出房间数>3.5</售出房间数>"
                              "<客房住宿率>87.5</客房住宿率>";
    period.AddDay({{"1", a}, {"2", b}, {"3", onlyFirst}});
    // The second record names no group, so its 9 rooms must not reach any row or the total.
    period.AddDay({{"1", b}, {"2", QStringLiteral("<总房间数>9</总房间数>")}});
    // C is new on the third day and has the lower key, yet it goes below the groups already known.
    period.AddDay({{"2", b}, {"1", c}});
    period.AddDay({{"1", b}, {"5", c}});
    const ReportRows rows = period.Rows();
    ASSERT_EQ(rows.size(), 6);
    EXPECT_EQ(rows[0], captions);
    EXPECT_EQ(rows[1].mid(0, 8), QStringList({"1", "A", "2", "4", "1", "2", "50.0", "50.0"}));
    EXPECT_EQ(rows[2].mid(0, 8), QStringList({"2", "B", "4", "8", "2", "4", "50.0", "50.0"}));
    // D occurs on one day and has no bed figures, so those cells stay blank instead of showing 0.
    EXPECT_EQ(rows[3].mid(0, 8), QStringList({"3", "D", "4", "", "3.5", "", "87.5", ""}));
    // The rates come from the period's sums: C sold 2 of 2 rooms over two days, though its records
    // hold no rate at all.
    EXPECT_EQ(rows[4].mid(0, 8), QStringList({"4", "C", "2", "2", "2", "2", "100.0", "100.0"}));
    // Sold rooms are 1 + 2 + 3.5 + 2 = 8.5 of 12, or 70.8, and beds 8 of 14, or 57.1. Averaging
    // the groups' rates would give other numbers.
    EXPECT_EQ(rows[5].mid(0, 8), QStringList({"合计", "", "12.0", "14", "8.5", "8", "70.8", "57.1"}));
}

TEST(OccupancyPeriodTest, AGroupsRoomSumsKeepTheirHalvesAsItsTotalDoes)
{
    OccupancyPeriod period(Captions(u"客房住宿率统计表"), QStringLiteral("房间类型"));
    // Half a room a day for three days must make 1.5; rounding to whole rooms each day would lose
    // the halves.
    const QString day = "<序号>1</序号><房间类型>多人间</房间类型><总房间数>2</总房间数><总床位数>4</总床位数>"
                        "<售出房间数>0.5</售出房间数><售出床位数>1</售出床位数>";
    for (int n = 0; n < 3; ++n)
        period.AddDay({{"1", day}});
    const ReportRows rows = period.Rows();
    ASSERT_EQ(rows.size(), 3);
    // 1.5 of 6 rooms and 3 of 12 beds are both 25.0. The group writes its rooms as 6 and the total
    // as 6.0.
    EXPECT_EQ(rows[1].mid(0, 8), QStringList({"1", "多人间", "6", "12", "1.5", "3", "25.0", "25.0"}));
    EXPECT_EQ(rows[2].mid(0, 8), QStringList({"合计", "", "6.0", "12", "1.5", "3", "25.0", "25.0"}));
}

TEST(OccupancyPeriodTest, HalvesDoNotCompoundAndLaterDaysReadAHundredRecords)
{
    OccupancyPeriod period(Captions(u"楼层销售统计表"), QStringLiteral("楼层号"));
    // An empty first day makes the next one a later day, to which the limit of a hundred records
    // applies.
    period.AddDay({});
    QList<KeyedRecord> many;
    for (int n = 1; n <= 101; ++n)
        many.append({QString::number(n), QStringLiteral("<楼层号>%1</楼层号><总房间数>1</总房间数>").arg(n)});
    period.AddDay(many);
    // Adds half a room four times to a floor that had no sold figure on the day it first appeared.
    for (int day = 0; day < 4; ++day)
        period.AddDay({{"1", "<楼层号>1</楼层号><总房间数>1</总房间数><售出房间数>0.5</售出房间数>"}});
    const ReportRows rows = period.Rows();
    // 100 floors and the 合计 row; the 101st record was not read.
    ASSERT_EQ(rows.size(), 102);
    // Floor 1 has 1 + 4 = 5 rooms and 4 × 0.5 = 2 sold, which is 40.0. Its bed figures were never
    // stored, and after several days they show as 0, not blank.
    EXPECT_EQ(rows[1].mid(0, 7), QStringList({"1", "1", "5", "0", "2", "0", "40.0"}));
    EXPECT_EQ(rows[100][kOccGroup], "100");
    EXPECT_EQ(rows[101][kOccSoldRooms], "2.0");
}

namespace {

class OccupancyReportsTest : public ::testing::Test {
protected:
    // Returns the stored text of a whole item for comparison. A missing item gives a marker text,
    // so it can't pass for one stored empty.
    QString item(const QDate& day, const QString& name) const
    {
        // The item's records, without the line breaks around them.
        return store.record(DailyReportDb(day), QString(), name).value_or(QStringLiteral("<none>")).trimmed();
    }

    FakeRvlStore store;
    // The clock's date equals the day named below as today, which is what makes a report for that
    // day a live one.
    FixedClock clock{QDateTime(QDate(2027, 8, 1), QTime(9, 30, 12))};
    TableRooms rooms;
    QStringList titles;
    // The reports work on the fixture's store, clock and rooms, so these are declared first; a
    // test changes the rooms between runs to change the board.
    OccupancyReports reports{store, clock, rooms, [this](const QString& title) { titles << title; }};
    tavo::ui::RecordingMessageSink sink;
    const QDate today{2027, 8, 1};
};

}  // namespace

TEST_F(OccupancyReportsTest, ALiveDayStoresItsRowsWithoutTotalAndTheLastRunWins)
{
    // The day's database is named by year, month and day in two digits each.
    EXPECT_EQ(DailyReportDb(today), "tjxx\\tjrb\\270801.rvl");
    // The floors stand as 2, 1, 3 on the board, so the stored serials 1 to 3 show that grouping
    // sorted them first.
    rooms.rows = {Room("1", "住人", "2", "标间", "2", "2"), Room("2", "空房", "1", "标间", "2", ""),
                  Room("3", "住人", "3", "套房", "1", "1")};
    const ReportKind& floors = Kind(u"楼层销售日报表");
    ReportRows rows{floors.captions};
    reports.MakeDaily(floors, today, rows);
    // A live day's title includes the time, since its figures change during the day; a stored
    // day's title has the date alone.
    EXPECT_EQ(titles, QStringList({"楼层销售日报表(2027-08-01 09:30)"}));
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows[4][0], "合计");
    // Records are keyed by serial, and a blank cell writes no tag: floor 1 sold nothing, so both
    // of its sold tags are missing, while its rates are stored as 0.0. The total row is shown but
    // not stored.
    EXPECT_EQ(item(today, "楼层销售日报信息").toStdString(),
              QStringLiteral("<1><序号>1</序号>\r\n<楼层号>1</楼层号>\r\n<总房间数>1</总房间数>\r\n<总床位数>2</总床位数>\r\n"
              "<客房住宿率>0.0</客房住宿率>\r\n<床位住宿率>0.0</床位住宿率></1>\r\n"
              "<2><序号>2</序号>\r\n<楼层号>2</楼层号>\r\n<总房间数>1</总房间数>\r\n<总床位数>2</总床位数>\r\n"
              "<售出房间数>1</售出房间数>\r\n<售出床位数>2</售出床位数>\r\n<客房住宿率>100.0</客房住宿率>\r\n"
              "<床位住宿率>100.0</床位住宿率></2>\r\n"
              "<3><序号>3</序号>\r\n<楼层号>3</楼层号>\r\n<总房间数>1</总房间数>\r\n<总床位数>1</总床位数>\r\n"
              "<售出房间数>1</售出房间数>\r\n<售出床位数>1</售出床位数>\r\n<客房住宿率>100.0</客房住宿率>\r\n"
              "<床位住宿率>100.0</床位住宿率></3>").toStdString());

    // With floor 3 gone from the board, the new run has to replace the item as a whole; writing
    // over records one by one would leave the old third one behind.
    rooms.rows.removeLast();
    reports.MakeDaily(floors, today, rows);
    const QString second = item(today, "楼层销售日报信息");
    EXPECT_TRUE(second.contains("<2>"));
    EXPECT_FALSE(second.contains("<3>"));
    EXPECT_FALSE(second.contains("合计"));

    // No rooms: the grid shows its captions and the zero total, the day keeps its figures.
    rooms.rows.clear();
    reports.MakeDaily(floors, today, rows);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1][kOccRooms], "0.0");
    EXPECT_EQ(item(today, "楼层销售日报信息"), second);
    EXPECT_TRUE(sink.calls.isEmpty());
}

TEST_F(OccupancyReportsTest, AnotherDayShowsWhatWasStoredThen)
{
    const QDate past{2027, 7, 20};
    // 套房 is stored before 标间, to show that a stored day keeps its order and is not grouped again.
    store.putItem(DailyReportDb(past), "客房销售日报信息",
                  {{"1", "<序号>1</序号><房间类型>套房</房间类型><总房间数>2</总房间数><总床位数>2</总床位数>"
                         "<售出房间数>1</售出房间数><售出床位数>1</售出床位数><客房住宿率>50.0</客房住宿率>"
                         "<床位住宿率>50.0</床位住宿率>"},
                   {"2", "<序号>2</序号><房间类型>标间</房间类型><总房间数>2</总房间数><总床位数>4</总床位数>"
                         "<售出房间数>1.5</售出房间数><售出床位数>3</售出床位数><客房住宿率>75.0</客房住宿率>"
                         "<床位住宿率>75.0</床位住宿率>"}});
    // The next day gets a database with the floor item alone, so the database exists while the
    // item asked for does not.
    store.putItem(DailyReportDb(past.addDays(1)), "楼层销售日报信息",
                  {{"1", "<序号>1</序号><楼层号>1</楼层号><总房间数>1</总房间数>"}});
    const ReportKind& types = Kind(u"客房住宿率日报表");
    ReportRows rows{types.captions};
    reports.MakeDaily(types, past, rows);
    EXPECT_EQ(titles.last(), "客房住宿率日报表(2027-07-20)");
    // The board knows just the present state, so a past day must not touch it.
    EXPECT_EQ(rooms.reads, 0);
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[1].mid(0, 2), QStringList({"1", "套房"}));
    EXPECT_EQ(rows[2].mid(0, 8), QStringList({"2", "标间", "2", "4", "1.5", "3", "75.0", "75.0"}));
    // The total isn't in the store and is worked out when shown: 1 + 1.5 = 2.5 of 4 rooms is 62.5,
    // and 4 of 6 beds is 66.7.
    EXPECT_EQ(rows[3].mid(0, 8), QStringList({"合计", "", "4.0", "6", "2.5", "4", "62.5", "66.7"}));

    // Only the floor report was made that day.
    reports.MakeDaily(types, past.addDays(1), rows);
    // The rows of the earlier view are passed in again and must be replaced, leaving captions and
    // a zero total.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1].mid(0, 8), QStringList({"合计", "", "0.0", "0", "0.0", "0", "", ""}));
    // Looking at past days writes nothing under today's date.
    EXPECT_FALSE(store.hasDatabase(DailyReportDb(today)));
}

TEST_F(OccupancyReportsTest, TheStatusDetailCopiesTheBoardInItsOwnOrderKeyedBySerial)
{
    // The serials come as 2, 1, 10. The result has 10 last, so they are sorted as numbers; as text
    // it would stand before 2.
    rooms.rows = {Room("2", "住人", "1", "标间", "2", "2", "张三,李四"), Room("1", "空房", "1", "标间", "2", ""),
                  Room("10", "散客", "2", "六人间", "6", "3")};
    const ReportKind& status = Kind(u"客房状态明细单");
    ReportRows rows{status.captions};
    reports.MakeDaily(status, today, rows);
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows[1], Room("1", "空房", "1", "标间", "2", ""));
    EXPECT_EQ(rows[2], Room("2", "住人", "1", "标间", "2", "2", "张三,李四"));
    EXPECT_EQ(rows[3][0], "10");
    // Beds and guests are summed: 2 + 2 + 6 = 10 and 2 + 3 = 5. The blank guest cell of the empty
    // room adds nothing.
    EXPECT_EQ(rows[4], QStringList({"合计", "", "", "", "", "10", "5", ""}));
    EXPECT_EQ(store.record(DailyReportDb(today), "客房状态明细信息", "2").value_or(""),
              "<序号>2</序号>\r\n<房间号>R2</房间号>\r\n<房态>住人</房态>\r\n<楼层号>1</楼层号>\r\n"
              "<客房类型>标间</客房类型>\r\n<床位数>2</床位数>\r\n<住客数>2</住客数>\r\n<住客姓名>张三,李四</住客姓名>");
    // Blank cells write no tag here either: the empty room's record ends with its beds.
    EXPECT_EQ(store.record(DailyReportDb(today), "客房状态明细信息", "1").value_or(""),
              "<序号>1</序号>\r\n<房间号>R1</房间号>\r\n<房态>空房</房态>\r\n<楼层号>1</楼层号>\r\n"
              "<客房类型>标间</客房类型>\r\n<床位数>2</床位数>");
}

TEST_F(OccupancyReportsTest, APeriodAddsStoredDaysAndAReversedOneStopsWithTheMessage)
{
    const ReportKind& floors = Kind(u"楼层销售统计表");
    const QDate first{2027, 7, 1};
    // Four days are stored but the span below covers five, so the last one has no figures and must
    // add nothing without stopping the run.
    for (int d = 0; d < 4; ++d)
        store.putItem(DailyReportDb(first.addDays(d)), "楼层销售日报信息",
                      {{"1", "<序号>1</序号><楼层号>B</楼层号><总房间数>1</总房间数><售出房间数>0.5</售出房间数>"
                             "<客房住宿率>50.0</客房住宿率>"}});
    ReportRows rows{floors.captions};
    ASSERT_TRUE(reports.MakePeriod(floors, first, first.addDays(4), rows));
    ASSERT_EQ(rows.size(), 3);
    // Four days of one room with half of it sold make 4 and 2, a rate of 50.0.
    EXPECT_EQ(rows[1].mid(0, 7), QStringList({"1", "B", "4", "0", "2", "0", "50.0"}));
    EXPECT_EQ(rows[2][kOccSoldRooms], "2.0");
    EXPECT_EQ(titles.first(), "楼层销售统计表(处理2027-07-01)");
    EXPECT_EQ(titles[1], "楼层销售统计表(2027-07-01到2027-07-05)");
    EXPECT_EQ(titles.last(), "楼层销售统计表(2027-07-01到2027-07-05)");
    // Two titles for each of the five days: the day being worked on, then the whole span.
    EXPECT_EQ(titles.size(), 10);
    EXPECT_TRUE(sink.calls.isEmpty());

    titles.clear();
    // The rows still hold the three of the good run, so a single row afterwards shows that the
    // refusal clears down to the captions.
    EXPECT_FALSE(reports.MakePeriod(floors, first.addDays(1), first, rows));
    EXPECT_EQ(rows.size(), 1);
    EXPECT_TRUE(titles.isEmpty());
    ASSERT_EQ(sink.calls.size(), 1);
    EXPECT_EQ(sink.calls[0].text, "统计报表起始日期不能大于终止日期");
    EXPECT_EQ(sink.calls[0].title, "时段错误");
}

// A live board that could not be read whole is neither counted nor stored
// over the day's figures; a stored day that could not be read is named, not
// counted as a day without figures.
TEST_F(OccupancyReportsTest, ABoardOrADayThatCouldNotBeReadIsNamedAndNeitherCountedNorStored)
{
    rooms.rows = {Room("1", "住人", "2", "标间", "2", "2"), Room("2", "空房", "1", "标间", "2", "")};
    const ReportKind& floors = Kind(u"楼层销售日报表");
    ReportRows rows{floors.captions};
    // A good run first, so that there are stored figures which the failed one could spoil.
    reports.MakeDaily(floors, today, rows);
    const QString stored = item(today, "楼层销售日报信息");
    ASSERT_TRUE(stored.contains("<2>"));

    // The unanswered board still offers one room. Had it been counted, the grid would show a floor
    // and the store would lose its second record.
    rooms.rows.removeLast();
    rooms.answered = false;
    reports.MakeDaily(floors, today, rows);
    EXPECT_EQ(reports.unread(), QStringList{kBoardPart});
    // Not even a total row is added: a zero total would read as a day with nothing sold.
    EXPECT_EQ(rows.size(), 1);
    EXPECT_EQ(item(today, "楼层销售日报信息"), stored);

    const QDate past{2027, 7, 20};
    store.putItem(DailyReportDb(past), "楼层销售日报信息", {{"1", "<序号>1</序号><楼层号>1</楼层号><总房间数>1</总房间数>"}});
    for (const bool lost : {false, true}) {
        // One scripted failure is used up by the daily report, so it is scripted again before the
        // period is made.
        if (lost)
            store.scriptReplyAfterServing(QStringLiteral("读取记录"), QStringLiteral("<ERROR>命令响应超时</ERROR>"));
        else
            store.scriptReply(QStringLiteral("读取记录"), QStringLiteral("<ERROR>无法连接服务器</ERROR>"));
        rows = ReportRows{floors.captions};
        reports.MakeDaily(floors, past, rows);
        EXPECT_EQ(reports.unread(), QStringList{"2027-07-20"});
        const ReportKind& period = Kind(u"楼层销售统计表");
        if (lost)
            store.scriptReplyAfterServing(QStringLiteral("读取记录"), QStringLiteral("<ERROR>命令响应超时</ERROR>"));
        else
            store.scriptReply(QStringLiteral("读取记录"), QStringLiteral("<ERROR>无法连接服务器</ERROR>"));
        rows = ReportRows{period.captions};
        ASSERT_TRUE(reports.MakePeriod(period, past, past.addDays(1), rows));
        // The second day of the period has no stored figures either, but its read was answered, so
        // it isn't named.
        EXPECT_EQ(reports.unread(), QStringList{"2027-07-20"});
    }
}

// The board's own rooms through the room-status rules: any read of the
// reload that got no answer makes the rows unanswered.
TEST(RoomBoardRoomsTest, AReloadWithAReadWithoutAnAnswerIsNotAnswered)
{
    FakeRvlStore store;
    ParameterTextMap paras;
    // The parameter texts are reached through a shared pointer to this local map, which is why it
    // is set back to null at the end of the test.
    SetParaTexts(&paras);
    RoomBoardRooms board(store);
    board.Rooms();
    // An empty store that replies is still an answer, so a board without rooms is not a failure.
    EXPECT_TRUE(board.Answered());
    for (const QString& reply : {kNoConnectionReply, kTimeoutReply}) {
        // Makes just the first request of the reload fail. The reads after it are served, and they
        // must not cover up the failure.
        bool first = true;
        store.interceptor = [&](const FakeRvlStore::Request&) -> std::optional<QString> {
            if (!std::exchange(first, false))
                return std::nullopt;
            return reply;
        };
        board.Rooms();
        EXPECT_FALSE(board.Answered());
        store.interceptor = nullptr;
        board.Rooms();
        // The verdict belongs to the latest reload, so a good one after a failure counts as
        // answered again.
        EXPECT_TRUE(board.Answered());
    }
    SetParaTexts(nullptr);
}

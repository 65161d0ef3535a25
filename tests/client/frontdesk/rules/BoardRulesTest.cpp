// The room-status board's rules: the colour-block layout, the statistics,
// the reload over the in-memory store and the personal settings.
#include "client/frontdesk/rules/BoardSettings.h"
#include "client/frontdesk/rules/BoardStatistics.h"
#include "client/frontdesk/rules/ColourBlockLayout.h"
#include "client/frontdesk/rules/RoomBoardModel.h"
#include "client/frontdesk/rules/RoomRecordService.h"
#include "shared/protocol/ProtocolWords.h"
#include "tests/support/FakeRvlStore.h"

#include <gtest/gtest.h>

using namespace hostra;
namespace cmd = tavo::protocol::cmd;

namespace {

// A board row: room, status, floor, type, beds, guests.
QStringList Room(const QString& room, const QString& status, const QString& floor, const QString& type,
                 const QString& beds, const QString& guests = "")
{
    // The first and the last cell are the running number and the guest names, which these rules do
    // not need; they are kept so that the columns stand where the board has them.
    return {"", room, status, floor, type, beds, guests, ""};
}

Legend Named(const QStringList& names)
{
    // The legend always has its full number of slots. A name's position in the list is its slot,
    // and an empty name leaves that slot unused.
    Legend legend(kLegendSlots);
    for (int k = 0; k < names.size(); ++k)
        if (!names.at(k).isEmpty())
            legend[k] = LegendEntry{true, names.at(k), false, 0};
    return legend;
}

SelectionList All(const QStringList& items)
{
    // The flags run parallel to the items by position, so both lists must have the same length for
    // all to count as selected.
    return {items, QList<bool>(items.size(), true)};
}

BlockSelections Everything(const QStringList& floors, const QStringList& types, const Legend& legend)
{
    return {All(floors), All(types), legend, QList<bool>(kLegendSlots, true)};
}

QStringList Placed(const BlockLayout& layout)
{
    // Each cell becomes "row,column:text", with rows from 0 and rooms from column 1. A gap shows
    // as a column number that is skipped.
    QStringList placed;
    for (const BlockCell& cell : layout.cells)
        placed << QStringLiteral("%1,%2:%3").arg(cell.row).arg(cell.col).arg(cell.text);
    return placed;
}

TEST(ColourBlockLayoutTest, FiveRoomsARowAndEachFloorOpensARow)
{
    // Rooms 301 to 305 fill row 0, 306 wraps into row 1, and 501 opens row 2 although row 1 still
    // has four places free. The floor is written again on the wrapped row.
    QList<QStringList> rows;
    for (int n = 301; n <= 306; ++n)
        rows << Room(QString::number(n), "空房", "3", "标间", "2");
    rows << Room("501", "住人", "5", "标间", "1", "1");
    const BlockLayout layout = LayOutColourBlocks(rows, Everything({"3", "5"}, {"标间"}, Named({"空房", "住人"})));
    EXPECT_EQ(layout.rows, 3);
    EXPECT_EQ(layout.floorTexts, QStringList({"3", "3", "5"}));
    EXPECT_EQ(Placed(layout), QStringList({"0,1:301/2/", "0,2:302/2/", "0,3:303/2/", "0,4:304/2/", "0,5:305/2/",
                                           "1,1:306/2/", "2,1:501/1/1"}));
    // 住人 is the second name of the legend, so its slot is 1.
    EXPECT_EQ(layout.cells.last().slot, 1);
}

TEST(ColourBlockLayoutTest, AFullRowBeforeANewFloorLeavesAnEmptyRow)
{
    // The fifth room fills row 0 and the layout moves on to row 1 at once. Floor 2 then opens a
    // row of its own, so row 1 stays empty, without even a floor text, and 201 lands in row 2.
    QList<QStringList> rows;
    for (int n = 101; n <= 105; ++n)
        rows << Room(QString::number(n), "空房", "1", "标间", "2");
    rows << Room("201", "空房", "2", "标间", "2");
    const BlockLayout layout = LayOutColourBlocks(rows, Everything({"1", "2"}, {"标间"}, Named({"空房"})));
    EXPECT_EQ(layout.floorTexts, QStringList({"1", "", "2"}));
    EXPECT_EQ(Placed(layout).last(), "2,1:201/2/");
}

TEST(ColourBlockLayoutTest, FiltersLeaveGapsOrTakeNoPlace)
{
    const QList<QStringList> rows = {Room("101", "空房", "1", "标间", "2"), Room("102", "空房", "1", "套房", "2"),
                                     Room("103", "维修", "1", "标间", "2", "0"), Room("104", "脏房", "1", "标间", "1"),
                                     Room("201", "空房", "2", "标间", "2"), Room("301", "空房", "3", "标间", "2"),
                                     Room("401", "空房", "", "标间", "2")};
    // The empty floor is among the selected ones, yet room 401, which has no floor, gets neither a
    // cell nor a row.
    BlockSelections selections = Everything({"1", "2", "3", ""}, {"标间", "套房"}, Named({"空房", "脏房"}));
    selections.types.selected = {true, false};   // 套房 leaves a gap
    selections.floors.selected = {true, false, true, true};  // floor 2 takes no row
    selections.statusTicked[1] = false;          // 脏房 leaves a gap
    const BlockLayout layout = LayOutColourBlocks(rows, selections);
    // On floor 1, rooms 102 and 104 are filtered out but keep columns 2 and 4, so 103 stays in
    // column 3. Floor 2 is gone as a whole, and 301 moves up into row 1.
    EXPECT_EQ(layout.floorTexts, QStringList({"1", "3"}));
    // A status outside the legend is drawn without colour and says which.
    EXPECT_EQ(Placed(layout), QStringList({"0,1:101/2/", "0,3:103/2/0/维修", "1,1:301/2/"}));
    EXPECT_EQ(layout.cells[1].slot, -1);
    EXPECT_EQ(layout.cells[0].slot, 0);
}

TEST(ColourBlockLayoutTest, NoSelectionsGiveAnEmptyTable)
{
    const QList<QStringList> rows = {Room("101", "空房", "1", "标间", "2")};
    // The floors and types are listed but their flags are empty. Flags that are missing count as
    // not selected, and the table still keeps one row.
    const BlockLayout layout = LayOutColourBlocks(rows, BlockSelections{{{"1"}, {}}, {{"标间"}, {}}, Named({"空房"}), {}});
    EXPECT_EQ(layout.rows, 1);
    EXPECT_TRUE(layout.cells.isEmpty());
}

TEST(BoardStatisticsTest, CountsRoomsBedsAndGuestsWithTotals)
{
    const QList<QStringList> rows = {Room("101", "空房", "1", "标间", "1"), Room("102", "空房", "1", "套房", "3"),
                                     Room("201", "团队", "2", "标间", "2", "2"), Room("202", "团队", "2", "标间", "3", "1")};
    const BoardStatistics stats = ComputeBoardStatistics(rows, {"空房", "团队", "维修"}, {"1", "2"}, {"标间", "套房"});
    // Two vacant rooms with 1 + 3 = 4 beds. Their blank guest cells count as zero, and the row
    // shows "0" because it has rooms.
    EXPECT_EQ(stats.byStatus.rows[0].Cells(), QStringList({"2", "4", "0"}));
    EXPECT_EQ(stats.byStatus.rows[1].Cells(), QStringList({"2", "5", "3"}));
    EXPECT_EQ(stats.byStatus.rows[2].Cells(), QStringList({"", "", ""}));  // no room: empty cells
    EXPECT_EQ(stats.byStatus.total.Cells(), QStringList({"4", "9", "3"}));
    EXPECT_EQ(stats.byFloor.rows[1].Cells(), QStringList({"2", "5", "3"}));
    // 标间 covers 101, 201 and 202 over both floors: 1 + 2 + 3 = 6 beds and 2 + 1 = 3 guests.
    EXPECT_EQ(stats.byType.rows[0].Cells(), QStringList({"3", "6", "3"}));
    EXPECT_EQ(stats.byType.total.Cells(), QStringList({"4", "9", "3"}));
    EXPECT_TRUE(stats.messages.isEmpty());

    const BoardStatistics empty = ComputeBoardStatistics({}, {"空房"}, {}, {});
    // Totals show zeros even when there is nothing to count, unlike the rows of a group without
    // rooms, which stay blank.
    EXPECT_EQ(empty.byStatus.total.Cells(), QStringList({"0", "0", "0"}));
}

TEST(BoardStatisticsTest, UnknownStatusAndTypeAreReportedPerRoomAndLeftOut)
{
    const QList<QStringList> rows = {Room("101", "维修", "1", "标间", "2"), Room("102", "维修", "9", "别墅", "2"),
                                     Room("103", "空房", "1", "标间", "2")};
    const BoardStatistics stats = ComputeBoardStatistics(rows, {"空房"}, {"1"}, {"标间"});
    // 维修 is reported twice, once for each room that has it. The unknown floor 9 of room 102 gives
    // no message.
    EXPECT_EQ(stats.messages,
              (QList<StatMessage>{{"有一种房态没有在房态分类中定义！维修", "内部设定错误"},
                                  {"有一种房态没有在房态分类中定义！维修", "内部设定错误"},
                                  {"有一种房型没有在房间类型分类中定义！别墅", "内部设定错误"}}));
    // A room left out of one table still counts in the others: 101 is missing here but is counted
    // by floor and by type, so the three totals need not agree.
    EXPECT_EQ(stats.byStatus.total.Cells(), QStringList({"1", "2", "0"}));
    EXPECT_EQ(stats.byFloor.total.Cells(), QStringList({"2", "4", "0"}));  // floor 9 silently left out
    EXPECT_EQ(stats.byType.total.Cells(), QStringList({"2", "4", "0"}));

    // Types that could not be read are unknown, not missing: no room's type
    // is reported (the statuses still are), and nothing is counted by type.
    const BoardStatistics unread = ComputeBoardStatistics(rows, {"空房"}, {"1"}, {}, false);
    EXPECT_EQ(unread.messages, (QList<StatMessage>{{"有一种房态没有在房态分类中定义！维修", "内部设定错误"},
                                                   {"有一种房态没有在房态分类中定义！维修", "内部设定错误"}}));
    EXPECT_EQ(unread.byType.total.Cells(), QStringList({"0", "0", "0"}));
}

class RoomBoardModelTest : public ::testing::Test {
protected:
    void SetUp() override { SetParaTexts(&paras); }
    void TearDown() override { SetParaTexts(nullptr); }
    void legend(const QStringList& names)
    {
        // The key carries the slot counted from 1 in two digits, so index 5 becomes 记录06. Empty
        // names are skipped and leave their number unused, which keeps the later names in their
        // slots.
        QList<QPair<QString, QString>> entries;
        for (int k = 0; k < names.size(); ++k)
            if (!names.at(k).isEmpty())
                entries.append({QStringLiteral("记录%1").arg(k + 1, 2, 10, QLatin1Char('0')),
                                "<内容>" + names.at(k) + "</内容><颜色>255</颜色>"});
        store.putItem("Tavo\\Flmcxx.Rvl", "房态", entries);
    }

    ParameterTextMap paras;
    FakeRvlStore store;
};

TEST_F(RoomBoardModelTest, ReloadDefaultsStatusesAndReadsGuestNamesOfOtherRooms)
{
    legend({"住人", "空房", "", "", "", "空闲房"});
    // The rooms are stored out of order, and the load must bring them back by room number. 101 has
    // no status and 103 neither type nor beds, to show what takes their place: the default status,
    // a blank and a "0".
    store.putItem("kfxx\\Kfjbxx.Rvl", kRoomItem,
                  {{"102", "<楼层号>1</楼层号><客房类型>标间</客房类型><床位数>2</床位数><房态>住人</房态><住客数>2</住客数>"},
                   {"101", "<楼层号>1</楼层号><客房类型>标间</客房类型><床位数>2</床位数>"},
                   {"103", "<楼层号>1</楼层号><房态>空房</房态><住客数>1</住客数>"}});
    // Twelve guests are stored for room 102, but the row expected below names only the first ten.
    QString stay;
    for (int k = 1; k <= 12; ++k)
        stay += QStringLiteral("<客人%1><客人姓名>客%2</客人姓名></客人%1>").arg(k, 2, 10, QLatin1Char('0')).arg(k);
    store.putItem("kfxx\\102.rvl", kRoomStayItem, {});
    ASSERT_EQ(store.WriteRecord("kfxx\\102.rvl", "", kRoomStayItem, stay), 0);
    store.putItem("kfxx\\101.rvl", kRoomStayItem, {});
    // This guest must not appear on the board: 101 falls back to the default status, and the stay
    // of such a room is not read for names.
    ASSERT_EQ(store.WriteRecord("kfxx\\101.rvl", "", kRoomStayItem, "<客人01><客人姓名>幽灵</客人姓名></客人01>"), 0);

    RoomBoardModel model(store);
    model.Open();
    const BoardLoad load = model.Reload();
    EXPECT_EQ(load.defaultStatus, "空闲房");
    ASSERT_EQ(load.rows.size(), 3);
    EXPECT_EQ(load.rows[0], QStringList({"1", "101", "空闲房", "1", "标间", "2", "", ""}));
    EXPECT_EQ(load.rows[1],
              QStringList({"2", "102", "住人", "1", "标间", "2", "2", "客1,客2,客3,客4,客5,客6,客7,客8,客9,客10"}));
    // A vacant-like room other than the default: names read, no guest count.
    EXPECT_EQ(load.rows[2], QStringList({"3", "103", "空房", "1", "", "0", "", ""}));
    // LoadFtQd still gives the stored guest count of room 103; only the rows of Reload have it
    // blanked.
    EXPECT_EQ(model.LoadFtQd().rows[2][kBoardGuests], "1");
}

TEST_F(RoomBoardModelTest, WithoutADefaultTheRowsKeepTheirStoredStatuses)
{
    legend({"住人"});
    store.putItem("kfxx\\Kfjbxx.Rvl", kRoomItem, {{"101", "<床位数>2</床位数>"}, {"102", "<房态>住人</房态>"}});
    RoomBoardModel model(store);
    model.Open();
    // Cleared after Open, so the count below covers the requests of Reload alone.
    store.clearRequests();
    const BoardLoad load = model.Reload();
    EXPECT_EQ(load.defaultStatus, "");
    EXPECT_EQ(load.rows[0][kBoardStatus], "");
    EXPECT_EQ(load.rows[1][kBoardNames], "");
    // The one read is the room list. Without a default status there is nothing to tell the other
    // rooms apart by, so no stay is read, not even for 102, which is 住人.
    EXPECT_EQ(store.requestCount(cmd::kReadRecord), 1);  // no stay read
}

TEST_F(RoomBoardModelTest, SettingsRoundTripByPositionInTheOperatorsOwnFolder)
{
    EXPECT_EQ(PersonalSettingsDatabase("张三"), "Tavo\\张三\\Personal.rvl");
    // A name with path separators must not lead into another folder: just the two separators of
    // the path itself may remain. An empty name gives no database at all.
    const QString odd = PersonalSettingsDatabase("a\\..\\b");
    EXPECT_TRUE(odd.startsWith("Tavo\\"));
    EXPECT_EQ(odd.count('\\'), 2) << odd.toStdString();
    EXPECT_FALSE(odd.contains("\\..\\"));
    EXPECT_EQ(PersonalSettingsDatabase(""), "");

    const QString db = PersonalSettingsDatabase("张三");
    // The three numbers say how many statuses, floors and types the caller has, and the lists come
    // back in these lengths, all false when nothing is stored.
    const BoardSettings none = LoadBoardSettings(store, db, 12, 2, 3);
    EXPECT_EQ(none.statuses, QList<bool>(12, false));
    EXPECT_FALSE(store.hasDatabase(db));  // loading creates nothing

    BoardSettings settings{QList<bool>(12, false), {true, false}, {false, true, true}};
    // The first and the last slot are ticked to cover both ends of the range. They are stored
    // under two-digit tags counted from zero, 00 and 11.
    settings.statuses[0] = settings.statuses[11] = true;
    SaveBoardSettings(store, db, settings);
    EXPECT_EQ(store.record(db, kBoardSettingsItem, "显示房态").value_or("").count("<00>1</00>"), 1);
    EXPECT_EQ(store.record(db, kBoardSettingsItem, "显示房态").value_or("").count("<11>1</11>"), 1);
    // Two floors were saved but three are asked for. Flags are matched by position and not by
    // name, so the first two keep their values.
    const BoardSettings back = LoadBoardSettings(store, db, 12, 3, 3);
    EXPECT_EQ(back.statuses, settings.statuses);
    EXPECT_EQ(back.floors, QList<bool>({true, false, false}));  // a third floor reads as not shown
    EXPECT_EQ(back.types, settings.types);
}

}  // namespace

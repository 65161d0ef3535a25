// The room-record operations over the in-memory store.
#include "client/frontdesk/rules/RoomRecordService.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"
#include "tests/support/FakeRvlStore.h"

#include <gtest/gtest.h>

using namespace hostra;
namespace cmd = tavo::protocol::cmd;

namespace {

// The path is spelled out here rather than taken from RoomDatabase(), so that a change in how the
// path is built makes these tests fail.
const QString kDb = QStringLiteral("kfxx\\Kfjbxx.Rvl");

// Each test gets its own store and parameter texts. No test here fills the parameters, so the
// folder kfxx in the paths is what the rules give without any set.
class RoomRecordServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetParaTexts(&paras);
        SetProtocol(&store);
    }
    // The pointers set in SetUp lead to members of this fixture; they must be cleared before the
    // members are destroyed, or later code would reach them through a dangling pointer.
    void TearDown() override
    {
        SetParaTexts(nullptr);
        SetProtocol(nullptr);
    }
    void rooms(const QList<QPair<QString, QString>>& records) { store.putItem(kDb, kRoomItem, records); }

    ParameterTextMap paras;
    FakeRvlStore store;
};

TEST_F(RoomRecordServiceTest, DatabasesFollowTheParameters)
{
    EXPECT_EQ(RoomDatabase(), kDb);
    EXPECT_EQ(RoomStayDatabase(QStringLiteral("301")), QStringLiteral("kfxx\\301.rvl"));
}

TEST_F(RoomRecordServiceTest, LoadsRoomsInGridOrder)
{
    // The records go in out of order. Numbers sort by value, so 8 comes before 12 and 105, where
    // plain text order would put 105 first; B2, not a number, comes last.
    rooms({{QStringLiteral("B2"), QStringLiteral("<房间号>B2</房间号>")},
           {QStringLiteral("105"), QStringLiteral("<房间号>105</房间号>\r\n<住客数>2</住客数>")},
           {QStringLiteral("8"), QStringLiteral("<房间号>8</房间号>")},
           {QStringLiteral("12"), QStringLiteral("<房间号>12</房间号>")}});
    const QList<RoomRow> rows = LoadRoomRows(store);
    QStringList order;
    for (const RoomRow& row : rows)
        order << row.room;
    EXPECT_EQ(order, QStringList({"8", "12", "105", "B2"}));
    EXPECT_EQ(tavo::GetTagValue(rows.at(2).record, QStringLiteral("住客数")), QStringLiteral("2"));
    EXPECT_EQ(store.requestCount(cmd::kReadRecord), 1);  // the whole item in one request
}

TEST_F(RoomRecordServiceTest, LoadStopsAtAThousandRooms)
{
    QList<QPair<QString, QString>> many;
    // One room more than the limit is stored. The numbers rise with the order of storing, so the
    // room left out is the last, kMaxRooms + 1.
    for (int n = 1; n <= kMaxRooms + 1; ++n)
        many.append({QString::number(n), QStringLiteral("<房间号>%1</房间号>").arg(n)});
    rooms(many);
    const QList<RoomRow> rows = LoadRoomRows(store);
    ASSERT_EQ(rows.size(), kMaxRooms);
    EXPECT_EQ(rows.last().room, QString::number(kMaxRooms));
}

TEST_F(RoomRecordServiceTest, LoadCreatesTheItemAndAFailedReadListsNothing)
{
    EXPECT_TRUE(LoadRoomRows(store).isEmpty());
    // An empty item name with the item as key addresses the item itself: the first load left it in
    // the store, though it holds no room yet.
    EXPECT_TRUE(store.record(kDb, QString(), kRoomItem).has_value());
    // The list alone does not tell a failed read from a hotel without rooms, since both come back
    // empty.
    store.scriptReply(cmd::kReadRecord, QStringLiteral("<ERROR>命令响应超时</ERROR>"));
    EXPECT_TRUE(LoadRoomRows(store).isEmpty());
}

TEST_F(RoomRecordServiceTest, GridCellsOfCountColumnsAreWholeNumbers)
{
    const QString record = QStringLiteral("<床位数>2.6</床位数>\r\n<说明>A</说明>\r\n<楼层号>x</楼层号>");
    // A count column is rounded, 2.6 to 3, and shows 0 when its tag is missing or holds no number.
    // Other columns show their text as it stands, or nothing when the tag is missing.
    EXPECT_EQ(RoomGridCell(QStringLiteral("床位数"), record), QStringLiteral("3"));
    EXPECT_EQ(RoomGridCell(QStringLiteral("住客数"), record), QStringLiteral("0"));
    EXPECT_EQ(RoomGridCell(QStringLiteral("床位数"), QStringLiteral("<床位数>两张</床位数>")), QStringLiteral("0"));
    EXPECT_EQ(RoomGridCell(QStringLiteral("说明"), record), QStringLiteral("A"));
    EXPECT_EQ(RoomGridCell(QStringLiteral("电话号码"), record), QString());
}

TEST_F(RoomRecordServiceTest, BedCountsRoundOnlyNumbers)
{
    EXPECT_EQ(FormatBedCount(QStringLiteral("1.5")), QStringLiteral("2"));
    EXPECT_EQ(FormatBedCount(QStringLiteral("2.6")), QStringLiteral("3"));
    EXPECT_EQ(FormatBedCount(QStringLiteral("2")), QStringLiteral("2"));
    // Text that is no number is handed back unchanged here, while RoomGridCell turns the same 两张
    // into 0.
    EXPECT_EQ(FormatBedCount(QStringLiteral("两张")), QStringLiteral("两张"));
    // Typed through an input method.
    EXPECT_EQ(FormatBedCount(QStringLiteral("２")), QStringLiteral("2"));
    // The full-width point counts as a decimal point too: the text reads as 1.5 and rounds to 2.
    EXPECT_EQ(FormatBedCount(QStringLiteral("１．５")), QStringLiteral("2"));
}

TEST_F(RoomRecordServiceTest, GetKfjbxxGivesTheRecordOrNothing)
{
    rooms({{QStringLiteral("301"), QStringLiteral("<房间号>301</房间号>")}});
    EXPECT_EQ(GetKfjbxx(store, QStringLiteral("301")).trimmed(), QStringLiteral("<房间号>301</房间号>"));
    EXPECT_EQ(GetKfjbxx(store, QStringLiteral("302")), QString());
    // Room 301 is in the store, yet a timed-out read gives the same empty text as the missing 302,
    // so an empty result does not prove that a room does not exist.
    store.scriptReply(cmd::kReadRecord, QStringLiteral("<ERROR>命令响应超时</ERROR>"));
    EXPECT_EQ(GetKfjbxx(store, QStringLiteral("301")), QString());
}

TEST_F(RoomRecordServiceTest, SetKfjbxxWritesOnceMoreWhenRefused)
{
    rooms({});
    // One refusal is scripted: the first write fails, the second lands, and the caller sees only
    // the 0 of success.
    store.scriptReply(cmd::kSetRecord, QStringLiteral("<ERROR>命令响应超时</ERROR>"));
    EXPECT_EQ(SetKfjbxx(store, QStringLiteral("301"), QStringLiteral("<房间号>301</房间号>")), 0);
    EXPECT_EQ(store.requestCount(cmd::kSetRecord), 2);
    // Now both tries are refused. The code is not 0 and 302 is not stored, so there is no third
    // try that could have landed.
    store.scriptReply(cmd::kSetRecord, QStringLiteral("<ERROR>命令响应超时</ERROR>"), 2);
    EXPECT_NE(SetKfjbxx(store, QStringLiteral("302"), QStringLiteral("<房间号>302</房间号>")), 0);
    EXPECT_FALSE(store.record(kDb, kRoomItem, QStringLiteral("302")).has_value());
}

TEST_F(RoomRecordServiceTest, SetKfftChangesOnlyTheStatus)
{
    rooms({{QStringLiteral("301"),
            QStringLiteral("<房间号>301</房间号>\r\n<房态>空房</房态>\r\n<住客数>1</住客数>\r\n<说明>A</说明>")}});
    // The new status takes the place of the old one; the other tags keep their values and their
    // order.
    EXPECT_EQ(SetKfft(store, QStringLiteral("301"), QStringLiteral("脏房")), 0);
    EXPECT_EQ(store.record(kDb, kRoomItem, QStringLiteral("301"))->trimmed(),
              QStringLiteral("<房间号>301</房间号>\r\n<房态>脏房</房态>\r\n<住客数>1</住客数>\r\n<说明>A</说明>"));
    // An empty status removes the 房态 tag together with its line instead of leaving an empty tag
    // behind.
    EXPECT_EQ(SetKfft(store, QStringLiteral("301"), QString()), 0);
    EXPECT_EQ(store.record(kDb, kRoomItem, QStringLiteral("301"))->trimmed(),
              QStringLiteral("<房间号>301</房间号>\r\n<住客数>1</住客数>\r\n<说明>A</说明>"));
}

TEST_F(RoomRecordServiceTest, SetKfftOnAMissingOrUnreadableRoomWritesNothing)
{
    // The item is created by this very call: still no success.
    EXPECT_NE(SetKfft(store, QStringLiteral("301"), QStringLiteral("脏房")), 0);
    // The item now exists and holds another room, so the refusal comes from the missing record of
    // 301, not from a missing item.
    rooms({{QStringLiteral("302"), QStringLiteral("<房间号>302</房间号>")}});
    EXPECT_NE(SetKfft(store, QStringLiteral("301"), QStringLiteral("脏房")), 0);
    store.scriptReply(cmd::kReadRecord, QStringLiteral("<ERROR>命令响应超时</ERROR>"));
    EXPECT_NE(SetKfft(store, QStringLiteral("302"), QStringLiteral("脏房")), 0);
    // The count covers all three calls above. A status is set inside the record that was read, so
    // without that record there is nothing to write back.
    EXPECT_EQ(store.requestCount(cmd::kSetRecord), 0);
    EXPECT_FALSE(store.record(kDb, kRoomItem, QStringLiteral("301")).has_value());
}

TEST_F(RoomRecordServiceTest, GetKfrzxxReadsTheStayRecord)
{
    store.putItem(QStringLiteral("kfxx\\301.rvl"), kRoomStayItem,
                  {{QStringLiteral("客人01"), QStringLiteral("<姓名>张三</姓名>")}});
    const QString stay = GetKfrzxx(store, QStringLiteral("301"));
    EXPECT_TRUE(StayHasGuest(stay));
    EXPECT_EQ(GetKfrzxx(store, QStringLiteral("302")), QString());
    // Asking for the stay of a room that has none must not create its database, unlike
    // LoadRoomRows, which creates the room item it misses.
    EXPECT_FALSE(store.hasDatabase(QStringLiteral("kfxx\\302.rvl")));
    EXPECT_FALSE(StayHasGuest(QStringLiteral("<房间号>301</房间号>")));
}

TEST_F(RoomRecordServiceTest, PhotoNamesAreTheRoomsOwn)
{
    // The room number goes before the bare file name, so two rooms given a room.jpg get different
    // names, 301_room.jpg and 302_room.jpg. Both kinds of path separator are cut.
    EXPECT_EQ(RoomPhotoName(QStringLiteral("301"), QStringLiteral("/home/a/room.jpg")), QStringLiteral("301_room.jpg"));
    EXPECT_EQ(RoomPhotoName(QStringLiteral("302"), QStringLiteral("C:\\pics\\room.jpg")), QStringLiteral("302_room.jpg"));
    // A backslash in the room number itself would read as a folder, so it becomes an underscore.
    EXPECT_EQ(RoomPhotoName(QStringLiteral("A\\1"), QStringLiteral("x.jpg")), QStringLiteral("A_1_x.jpg"));
    // A path that ends in a separator has no file name, and the result is empty rather than a bare
    // "301_".
    EXPECT_EQ(RoomPhotoName(QStringLiteral("301"), QStringLiteral("/home/a/")), QString());
}

}  // namespace

// The front desk's reads that decide, over the in-memory store: each one
// tells a read that got no answer (a refused request, a lost reply) apart
// from one that found nothing, and takes what it found as data whatever it
// holds: rooms numbered ERROR and SUCCESS are rooms, a stored value holding
// "<ERROR>" is a value.
#include "client/frontdesk/rules/BoardSettings.h"
#include "client/frontdesk/rules/BoardStatistics.h"
#include "client/frontdesk/rules/PriceTable.h"
#include "client/frontdesk/rules/RegistrationBuffer.h"
#include "client/frontdesk/rules/RoomBoardModel.h"
#include "client/frontdesk/rules/RoomRecordService.h"
#include "client/frontdesk/rules/RoomStatusRules.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"
#include "tests/support/FakeRvlStore.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>

using namespace hostra;
namespace cmd = tavo::protocol::cmd;
namespace arg = tavo::protocol::arg;

namespace {

const QString kRooms = QStringLiteral("kfxx\\Kfjbxx.Rvl");
const QString kCategories = QStringLiteral("Tavo\\Flmcxx.Rvl");
const QString kSettings = QStringLiteral("Tavo\\张三\\Personal.rvl");

// The two ways a read gets no answer, as the core reports them.
const QStringList kNoAnswer = {QStringLiteral("<ERROR>无法连接服务器</ERROR>"),
                               QStringLiteral("<ERROR>命令响应超时</ERROR>")};

// What a read gave: whether it was answered, and its result as one text.
struct Read {
    // Starts as false, so a reader that never reports an answer counts as unanswered.
    bool answered = false;
    QString result;
};

// One reader of the front desk, reduced to a common form so that the three parameterized tests can
// run it against a filled store, a failing one and an emptied one.
struct ReadCase {
    const char* name;
    // The key of the one request that reads what the case decides on.
    QString key;
    // Takes the store as an argument because the table is built before any fixture exists.
    std::function<Read(FakeRvlStore&)> read;
    // The result of the read answered, from the fixture's data.
    QString found;
};

// Writes each room as number, colon, note. A room without a note ends in the colon, as in
// "ERROR:", which shows that the row is there.
QString Names(const QList<RoomRow>& rows)
{
    QStringList names;
    for (const RoomRow& row : rows)
        names << row.room + QLatin1Char(':') + tavo::GetTagValue(row.record, QStringLiteral("说明"));
    return names.join(QLatin1Char(','));
}

QString Shown(const Legend& legend)
{
    QStringList names;
    // Slots that are not shown are left out, so an unread legend gives an empty text even if it
    // has slots.
    for (const LegendEntry& slot : legend)
        if (slot.shown)
            names << slot.name;
    return names.join(QLatin1Char(','));
}

// One digit for each flag: shown, hidden, shown gives "101". Three flags that are all off give
// "000", not an empty text, which is why the tests below accept both.
QString Flags(const QList<bool>& flags)
{
    QString text;
    for (bool flag : flags)
        text += flag ? QLatin1Char('1') : QLatin1Char('0');
    return text;
}

// The expected texts also fix the order. Rooms come sorted, with 101 ahead of ERROR and SUCCESS
// although the fixture puts them the other way round, while floors keep the order of the records:
// S, E, 1.
const ReadCase kCases[] = {
    {"the rooms", kRoomItem,
     [](FakeRvlStore& store) {
         Read r;
         // The reader reports through the pointer whether it was answered, since an empty list
         // alone could mean either no rooms or no reply.
         r.result = Names(LoadRoomRows(store, &r.answered));
         return r;
     },
     QStringLiteral("101:<ERROR>坏</ERROR>,ERROR:,SUCCESS:")},
    {"the floors", kRoomItem,
     [](FakeRvlStore& store) {
         Read r;
         r.result = LoadRoomFloors(store, &r.answered).join(QLatin1Char(','));
         return r;
     },
     QStringLiteral("S,E,1")},
    {"the legend", QStringLiteral("房态"),
     [](FakeRvlStore& store) {
         Read r;
         r.result = Shown(LoadLegend(store, &r.answered));
         return r;
     },
     QStringLiteral("空房,<ERROR>维修</ERROR>")},
    {"the price table", QStringLiteral("客房类型"),
     [](FakeRvlStore& store) {
         // The table carries its own read flag. Columns 1 and 2 hold the type and its price, and
         // value() gives an empty text where a row is shorter.
         const PriceTable table = PriceTable::Read(store);
         QStringList rows;
         for (const QStringList& row : table.Rows())
             rows << row.value(1) + QLatin1Char('=') + row.value(2);
         return Read{table.read(), rows.join(QLatin1Char(','))};
     },
     QStringLiteral("标准间=180")},
    {"the board settings", QStringLiteral("显示房态"),
     [](FakeRvlStore& store) {
         // The fixture stores 1, 0 and 1 under 00, 01 and 02, which become the three flags "101".
         const BoardSettings settings = LoadBoardSettings(store, kSettings, 3, 0, 0);
         return Read{settings.read, Flags(settings.statuses)};
     },
     QStringLiteral("101")},
    {"a room record", QStringLiteral("ERROR"),
     [](FakeRvlStore& store) {
         // The room number is itself the key of the request, so the reply concerns a record named
         // ERROR and must still count as answered.
         const CheckedRead read = ReadKfjbxx(store, QStringLiteral("ERROR"));
         return Read{read.answered(), tavo::GetTagValue(read.value, QStringLiteral("楼层号"))};
     },
     QStringLiteral("E")},
    {"a room's stay", kRoomStayItem,
     [](FakeRvlStore& store) {
         const CheckedRead read = ReadKfrzxx(store, QStringLiteral("SUCCESS"));
         return Read{read.answered(), StayGuestNames(read.value)};
     },
     QStringLiteral("王五")},
};

// Each test of each case gets its own fixture object, so an emptied store or an interceptor does
// not carry over to the next.
class FrontdeskReadsTest : public ::testing::TestWithParam<ReadCase> {
protected:
    void SetUp() override
    {
        SetParaTexts(&paras);
        // Record keys and values deliberately look like protocol verdicts: rooms ERROR and
        // SUCCESS, and a note and a status holding an error tag. A reader that searched the reply
        // for such words would fail here.
        store.putItem(kRooms, kRoomItem,
                      {{"SUCCESS", "<房间号>SUCCESS</房间号><楼层号>S</楼层号>"},
                       {"ERROR", "<房间号>ERROR</房间号><楼层号>E</楼层号>"},
                       {"101", "<房间号>101</房间号><楼层号>1</楼层号><说明><ERROR>坏</ERROR></说明>"}});
        store.putItem(kCategories, QStringLiteral("房态"),
                      {{"记录01", "<内容>空房</内容><颜色>255</颜色>"}, {"记录02", "<内容><ERROR>维修</ERROR></内容>"}});
        store.putItem(kCategories, QStringLiteral("客房类型"), {{"记录01", "<内容>标准间</内容><房价>180</房价>"}});
        store.putItem(kSettings, kBoardSettingsItem, {{"显示房态", "<00>1</00><01>0</01><02>1</02>"}});
        // The item is put in place empty and then written as one text, because a stay is not a set
        // of keyed records like the items above.
        store.putItem("kfxx\\SUCCESS.rvl", kRoomStayItem, {});
        store.WriteRecord("kfxx\\SUCCESS.rvl", QString(), kRoomStayItem,
                          "<客人01><客人姓名>王五</客人姓名><房间号>SUCCESS</房间号></客人01>");
        store.clearRequests();
    }
    // Runs before the fixture's members are destroyed, and also after a failed assertion, so the
    // installed pointer never outlives paras.
    void TearDown() override
    {
        store.interceptor = nullptr;
        SetParaTexts(nullptr);
    }

    ParameterTextMap paras;
    FakeRvlStore store;
};

TEST_P(FrontdeskReadsTest, ARoomOrValueHoldingVerdictTextIsData)
{
    const Read read = GetParam().read(store);
    EXPECT_TRUE(read.answered);
    EXPECT_EQ(read.result, GetParam().found);
}

TEST_P(FrontdeskReadsTest, AReadThatGotNoAnswerIsToldAndGivesNothing)
{
    for (const QString& reply : kNoAnswer) {
        const QString key = GetParam().key;
        // Captures by value, because the store keeps the function after this statement. Returning
        // nullopt lets the store answer as usual, so only the request with the case's key fails
        // and any other read behind the same reader succeeds.
        store.interceptor = [key, reply](const FakeRvlStore::Request& r) -> std::optional<QString> {
            if (r.command == cmd::kReadRecord && r.arg(arg::kKey) == key)
                return reply;
            return std::nullopt;
        };
        const Read read = GetParam().read(store);
        EXPECT_FALSE(read.answered) << reply.toStdString();
        // Nothing of the reply is taken for data (a table lists no type, a
        // legend no slot, settings no choice).
        EXPECT_TRUE(read.result.isEmpty() || read.result == QStringLiteral("000")) << read.result.toStdString();
    }
}

TEST_P(FrontdeskReadsTest, WhatIsNotThereIsAnsweredAndEmpty)
{
    // All databases go, whichever one the case reads. A missing database is a valid answer of
    // nothing, so answered must stay true, unlike in the test above.
    for (const QString& database : {kRooms, kCategories, kSettings, QStringLiteral("kfxx\\SUCCESS.rvl")})
        store.removeDatabase(database);
    const Read read = GetParam().read(store);
    EXPECT_TRUE(read.answered);
    EXPECT_TRUE(read.result.isEmpty() || read.result == QStringLiteral("000")) << read.result.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Reads, FrontdeskReadsTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ReadCase>& info) {
                             // Test names may hold only letters, digits and underscores, so other
                             // characters are dropped and the next letter is raised: "a room's
                             // stay" becomes ARoomSStay. Case names must stay distinct after this
                             // step, because the suite needs unique names.
                             std::string id;
                             bool upper = true;
                             for (const char* c = info.param.name; *c; ++c) {
                                 // The cast is needed because isalnum and toupper are undefined
                                 // for negative values, which a plain char can hold.
                                 if (std::isalnum(static_cast<unsigned char>(*c))) {
                                     id += upper ? char(std::toupper(static_cast<unsigned char>(*c))) : *c;
                                     upper = false;
                                 } else {
                                     upper = true;
                                 }
                             }
                             return id;
                         });

// The board's reload: rooms that could not be read are no rows and are told
// as such; a stay that could not be read is counted, never shown as a room
// without guests.
TEST(RoomBoardReadsTest, UnreadRoomsAndStaysAreToldApartFromNone)
{
    ParameterTextMap paras;
    SetParaTexts(&paras);
    FakeRvlStore store;
    store.putItem(kCategories, QStringLiteral("房态"), {{"记录01", "<内容>空房</内容>"}, {"记录02", "<内容>住房</内容>"}});
    store.putItem(kRooms, kRoomItem,
                  {{"ERROR", "<房态>住房</房态><楼层号>1</楼层号>"}, {"102", "<房态>住房</房态><楼层号>1</楼层号>"}});
    for (const QString room : {"ERROR", "102"}) {
        store.putItem("kfxx\\" + room + ".rvl", kRoomStayItem, {});
        store.WriteRecord("kfxx\\" + room + ".rvl", QString(), kRoomStayItem,
                          "<客人01><客人姓名>客" + room + "</客人姓名></客人01>");
    }
    RoomBoardModel model(store);
    // The legend is read here, while Reload fetches the rooms and their stays; the two are
    // reported by separate flags.
    model.Open();
    EXPECT_TRUE(model.legendRead());

    BoardLoad load = model.Reload();
    EXPECT_TRUE(load.roomsRead);
    EXPECT_EQ(load.namesUnread, 0);
    // Guards the indexing below, which relies on two rows: 102 sorts first, so ERROR is row 1.
    ASSERT_EQ(load.rows.size(), 2);
    EXPECT_EQ(load.rows[1][kBoardRoom], "ERROR");
    EXPECT_EQ(load.rows[1][kBoardNames], "客ERROR");

    for (const QString& reply : kNoAnswer) {
        // Fails only the stay of room ERROR. Its row must remain with a blank name and be counted
        // once, while 102 still shows its guest.
        store.interceptor = [reply](const FakeRvlStore::Request& r) -> std::optional<QString> {
            if (r.command == cmd::kReadRecord && r.arg(arg::kDatabase) == QStringLiteral("kfxx\\ERROR.rvl"))
                return reply;
            return std::nullopt;
        };
        load = model.Reload();
        EXPECT_TRUE(load.roomsRead);
        EXPECT_EQ(load.namesUnread, 1);
        EXPECT_EQ(load.rows[0][kBoardNames], "客102");
        EXPECT_EQ(load.rows[1][kBoardNames], "");

        // Fails the room list itself. The rows of the previous reload must not be returned in its
        // place, so the list is empty and roomsRead is false.
        store.interceptor = [reply](const FakeRvlStore::Request& r) -> std::optional<QString> {
            if (r.command == cmd::kReadRecord && r.arg(arg::kKey) == kRoomItem)
                return reply;
            return std::nullopt;
        };
        load = model.Reload();
        EXPECT_FALSE(load.roomsRead);
        EXPECT_TRUE(load.rows.isEmpty());

        store.interceptor = [reply](const FakeRvlStore::Request& r) -> std::optional<QString> {
            if (r.command == cmd::kReadRecord && r.arg(arg::kKey) == QStringLiteral("房态"))
                return reply;
            return std::nullopt;
        };
        // A new model is needed because the first one has already read its legend in Open.
        RoomBoardModel unread(store);
        unread.Open();
        EXPECT_FALSE(unread.legendRead());
        store.interceptor = nullptr;
    }
    SetParaTexts(nullptr);
}

// Statuses the legend could not tell are unknown, not undefined: no room's
// status is reported, as with types that could not be read.
TEST(RoomBoardReadsTest, AnUnreadLegendReportsNoStatusAsUndefined)
{
    const QList<QStringList> rows = {{"1", "101", "空房", "1", "标间", "2", "", ""},
                                     {"2", "102", "住房", "1", "标间", "2", "1", "甲"}};
    // The status list is empty but marked as read, so 空房 and 住房 are both undefined and give one
    // message each. The floor and the type are listed and add none.
    EXPECT_EQ(ComputeBoardStatistics(rows, {}, {"1"}, {"标间"}, true, true).messages.size(), 2);
    const BoardStatistics unread = ComputeBoardStatistics(rows, {}, {"1"}, {"标间"}, true, false);
    EXPECT_TRUE(unread.messages.isEmpty());
    // The totals do not depend on the legend: two rows, 2 + 2 from the sixth column, and 1 from
    // the seventh, where a blank adds nothing.
    EXPECT_EQ(unread.byFloor.total.Cells(), QStringList({"2", "4", "1"}));
}

// The registration buffer is the desk's own text: rooms numbered ERROR and
// SUCCESS are registered like any other.
TEST(RegistrationBufferKeysTest, RoomsNamedLikeVerdictsAreRooms)
{
    const auto block = [](const char* name) {
        return QStringLiteral("<客人姓名>%1</客人姓名><床位>1</床位>").arg(QString::fromUtf8(name));
    };
    // The text is written out by hand, so the room tags stand at the top level exactly as a
    // reply's verdict tags would.
    RegistrationBuffer buffer(RegistrationOwner::CheckIn, "<ERROR><客人01>" + block("甲") +
                                                              "</客人01></ERROR><SUCCESS><客人01>" + block("乙") +
                                                              "</客人01></SUCCESS>");
    ASSERT_EQ(buffer.roomCount(), 2);
    EXPECT_EQ(buffer.roomName(1), "ERROR");
    EXPECT_EQ(buffer.roomName(2), "SUCCESS");
    // Positions name the room first and then the guest, both counted from 1, so {2, 1} is the
    // first guest of SUCCESS.
    EXPECT_TRUE(buffer.hasGuest({1, 1}));
    EXPECT_TRUE(buffer.hasGuest({2, 1}));
    // The block comes back as the text inside the guest tag, unchanged and without the tag itself.
    EXPECT_EQ(buffer.guestBlock(1, 1), block("甲"));
    EXPECT_EQ(buffer.guestBlock(2, 1), block("乙"));
}

}  // namespace

// The room change over the in-memory store: the moved guests prepared for
// re-confirmation, the commit's refusals (nothing written), the claims on the
// moving guests' folios, the guests taking the free beds of the new room, the
// old room emptied, and a failed read or write stopping where it happened.
#include "client/common/rules/FolioClaims.h"
#include "client/frontdesk/rules/RoomChangeCommit.h"
#include "client/frontdesk/rules/RoomChangeKept.h"
#include "client/frontdesk/rules/RoomRecordService.h"
#include "client/frontdesk/rules/RoomStayService.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"
#include "tests/support/FakeRvlStore.h"
#include "tests/support/RecordingFolioRegister.h"
#include "tests/support/RecordingMessageSink.h"

#include <gtest/gtest.h>

using namespace hostra;
using tavo::ClientTag::SetTagValue;
namespace cmd = tavo::protocol::cmd;
namespace arg = tavo::protocol::arg;

namespace {

const QString kRoomDb = QStringLiteral("kfxx\\Kfjbxx.Rvl");

QString Block(const QList<QPair<QString, QString>>& fields)
{
    QString block;
    for (const auto& f : fields)
        block = SetTagValue(block, f.first, f.second);
    return block;
}

QString Complete(const char* name, const char* folio, const char* status = "包房")
{
    return Block({{"房间号", "518"},
                  {"客人姓名", QString::fromUtf8(name)},
                  {"结账号", QString::fromUtf8(folio)},
                  {"床位", "1"},
                  {"证件种类", "护照"},
                  {"证件号码", "E123"},
                  {"房态", QString::fromUtf8(status)},
                  {"确认房价", "288.00"}});
}

// A nameless bed as the default record of an empty stay holds it.
QString Nameless(int bed) { return Block({{"房间号", "518"}, {"床位", QString::number(bed)}, {"客房类型", "标准间"}}); }

QString Stay(const QList<QPair<QString, QString>>& blocks)
{
    QString stay;
    for (const auto& b : blocks)
        stay = SetTagValue(stay, b.first, b.second);
    return stay;
}

QStringList Names(const QString& text)
{
    QStringList names;
    for (int n = 1;; ++n) {
        const QString name = tavo::ClientTag::GetTagNameAt(text, n);
        if (name.isEmpty())
            return names;
        names << name;
    }
}

RoomRow Row(const char* room, const char* record) { return {QString::fromUtf8(room), QString::fromUtf8(record)}; }

class RoomChangeCommitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetParaTexts(&paras);
        reset();
    }
    void TearDown() override { SetParaTexts(nullptr); }

    // 412 holds a guest, 518 is empty and has never been used.
    void reset()
    {
        for (const QString& db : {kRoomDb, RoomStayDatabase("412"), RoomStayDatabase("518")})
            store.removeDatabase(db);
        store.putItem(kRoomDb, kRoomItem,
                      {{"412", "<房间号>412</房间号><房态>包房</房态><床位数>2</床位数><住客数>2</住客数><楼层号>4</楼层号>"},
                       {"518", "<房间号>518</房间号><房态>空房</房态><床位数>2</床位数><楼层号>5</楼层号>"}});
        store.putItem(RoomStayDatabase("412"), kRoomStayItem, {});
        EXPECT_EQ(store.WriteRecord(RoomStayDatabase("412"), QString(), kRoomStayItem, "<客人01>x</客人01>"), 0);
        store.clearRequests();
        folios.entered.clear();
        folios.moved.clear();
        folios.removed.clear();
        login.clearLog();
        sink.calls.clear();
    }

    void setRoom(const QString& room, const QString& record)
    {
        ASSERT_EQ(store.WriteRecord(kRoomDb, kRoomItem, room, record), 0);
        store.clearRequests();
    }
    void setStay(const QString& room, const QString& stay)
    {
        store.CreateDatabase(RoomStayDatabase(room));
        store.CreateItem(RoomStayDatabase(room), kRoomStayItem, QString());
        ASSERT_EQ(store.WriteRecord(RoomStayDatabase(room), QString(), kRoomStayItem, stay), 0);
        store.clearRequests();
    }
    QString recordOf(const QString& room, const char* tag) const
    {
        return tavo::GetTagValue(store.record(kRoomDb, kRoomItem, room).value_or(QString()), QString::fromUtf8(tag));
    }
    std::optional<QString> stayOf(const QString& room) const
    {
        return store.record(RoomStayDatabase(room), QString(), kRoomStayItem);
    }
    // The guests re-confirmed for the move, as the old room's stay holds them
    // (a guest not in it has left meanwhile and is not moved).
    void moving(const QList<QPair<QString, QString>>& blocks, const QString& newRoom = "518")
    {
        buffer.setText(SetTagValue(QString(), newRoom, Stay(blocks)));
        setStay("412", Stay(blocks));
    }
    RoomChangeCommit::Result commit(RoomChangeRequest request = {"412", "518", "噪音", "待清扫"})
    {
        return RoomChangeCommit(store, login, folios).run(request, buffer);
    }
    // Writes sent to the hotel's records (the claims database aside).
    int hotelWrites() const
    {
        int writes = 0;
        for (const auto& r : store.requests())
            writes += (r.command == cmd::kSetRecord || r.command == cmd::kReplaceRecord ||
                       r.command == cmd::kDeleteRecord) &&
                      r.arg(arg::kDatabase) != FolioClaimDb();
        return writes;
    }
    // The folios claimed (written into the claims database), in order.
    QStringList claimed() const
    {
        QStringList folios;
        for (const auto& r : store.requests())
            if (r.command == cmd::kReplaceRecord && r.arg(arg::kDatabase) == FolioClaimDb() &&
                !r.arg(arg::kValue).isEmpty() && !folios.contains(r.arg(arg::kKey)))
                folios << r.arg(arg::kKey);
        return folios;
    }
    // Claims standing in the claims database: none once a change ended.
    QStringList claimsLeft() const
    {
        QStringList left;
        for (const QString& folio : {"241001090001", "241001090002", "241001090003"})
            if (store.record(FolioClaimDb(), kFolioClaimItem, folio).has_value())
                left << folio;
        return left;
    }

    tavo::ui::RecordingMessageSink sink;
    ParameterTextMap paras;
    FakeRvlStore store;
    MemoryLoginState login;
    test::RecordingFolioRegister folios;
    RegistrationBuffer buffer{RegistrationOwner::RoomChange};
};

TEST_F(RoomChangeCommitTest, PreparedBlocksTakeTheNewRoomItsTypeTheirPositionAndTheNote)
{
    const RoomRow oldRoom = Row("412", "<客房类型>标准间</客房类型><床位数>2</床位数>");
    const RoomRow newRoom = Row("518", "<客房类型>大床房</客房类型><床位数>2</床位数>");
    QString stay = Stay({{"客人02", Block({{"房间号", "412"}, {"客人姓名", "甲"}, {"床位", "2"}, {"特殊说明", "VIP"}})},
                         {"客人03", Block({{"房间号", "412"}, {"客人姓名", "乙"}, {"床位", "3"}})}});
    const QString prepared = PrepareRoomChange(stay, oldRoom, newRoom, "噪音");
    EXPECT_EQ(Names(prepared), QStringList({"518"}));
    const QString element = tavo::GetTagValue(prepared, "518");
    ASSERT_EQ(Names(element), QStringList({"客人02", "客人03"}));
    const QString first = tavo::GetTagValue(element, "客人02");
    EXPECT_EQ(tavo::GetTagValue(first, "房间号"), "518");
    EXPECT_EQ(tavo::GetTagValue(first, "客房类型"), "大床房");
    EXPECT_EQ(tavo::GetTagValue(first, "床位"), "1");
    EXPECT_EQ(tavo::GetTagValue(first, "客人姓名"), "甲");
    EXPECT_EQ(tavo::GetTagValue(first, "特殊说明"), "VIP,从412因为:噪音换房");
    EXPECT_EQ(tavo::GetTagValue(tavo::GetTagValue(element, "客人03"), "特殊说明"), "从412因为:噪音换房");
    EXPECT_EQ(tavo::GetTagValue(tavo::GetTagValue(element, "客人03"), "床位"), "2");

    // A typed reason cannot add tags to the blocks.
    EXPECT_EQ(RoomChangeNote("412", "<噪音>"), "从412因为:＜噪音＞换房");

    // An empty stay gives one block per bed of the old room, without guests.
    const QString beds = tavo::GetTagValue(PrepareRoomChange(QString(), oldRoom, newRoom, "噪音"), "518");
    ASSERT_EQ(Names(beds), QStringList({"客人01", "客人02"}));
    EXPECT_EQ(tavo::GetTagValue(tavo::GetTagValue(beds, "客人02"), "床位"), "2");
    EXPECT_EQ(tavo::GetTagValue(tavo::GetTagValue(beds, "客人02"), "房间号"), "518");
    EXPECT_TRUE(tavo::GetTagValue(tavo::GetTagValue(beds, "客人02"), "客人姓名").isEmpty());

    // Only the first ten blocks are moved; the rest stay as read.
    stay.clear();
    for (int n = 1; n <= 12; ++n)
        stay = SetTagValue(stay, QStringLiteral("客人%1").arg(n, 2, 10, QLatin1Char('0')), Block({{"房间号", "412"}}));
    const QString many = tavo::GetTagValue(PrepareRoomChange(stay, oldRoom, newRoom, "噪音"), "518");
    EXPECT_EQ(tavo::GetTagValue(tavo::GetTagValue(many, "客人10"), "房间号"), "518");
    EXPECT_EQ(tavo::GetTagValue(tavo::GetTagValue(many, "客人11"), "房间号"), "412");
}

TEST_F(RoomChangeCommitTest, RefusalsAreToldInOrderAndWriteNothing)
{
    QString incompleteFirst = Complete("甲", "241001090001");
    incompleteFirst = SetTagValue(incompleteFirst, "结账号", "2410");
    const struct Case {
        const char* what;
        RoomChangeRequest request;
        RegistrationOwner owner;
        QList<QPair<QString, QString>> blocks;
        const char* text;
        const char* title;
    } cases[] = {
        {"no old room", {"", "518", "噪音", "待清扫"}, RegistrationOwner::RoomChange, {}, "换房当然要先选择原房间！",
         "必要参数不全"},
        {"no new room", {"412", "", "噪音", "待清扫"}, RegistrationOwner::RoomChange, {}, "换房也要选择新房间！",
         "必要参数不全"},
        {"blank reason", {"412", "518", "  ", "待清扫"}, RegistrationOwner::RoomChange, {},
         "换房也要选择输入换房原因！", "必要参数不全"},
        {"same room", {"412", "412", "噪音", "待清扫"}, RegistrationOwner::RoomChange,
         {{"客人01", Complete("甲", "241001090001")}}, "原房间和新房间不能相同！", "必要参数不全"},
        {"not re-confirmed", {"412", "518", "噪音", "待清扫"}, RegistrationOwner::RoomChange, {},
         "还没有再次确认客人信息，或没有有效的换房客人信息，无法操作！", "请先确认客人详细信息"},
        {"the check-in's buffer", {"412", "518", "噪音", "待清扫"}, RegistrationOwner::CheckIn,
         {{"客人01", Complete("甲", "241001090001")}},
         "还没有再次确认客人信息，或没有有效的换房客人信息，无法操作！", "请先确认客人详细信息"},
        {"first guest incomplete", {"412", "518", "噪音", "待清扫"}, RegistrationOwner::RoomChange,
         {{"客人01", incompleteFirst}, {"客人02", Complete("乙", "241001090002")}},
         "客房：518 客人信息还没有落实验证！不能继续", "请确认"},
        {"a named later guest incomplete", {"412", "518", "噪音", "待清扫"}, RegistrationOwner::RoomChange,
         {{"客人01", Complete("甲", "241001090001")}, {"客人02", Block({{"客人姓名", "乙"}})}},
         "客房：518 客人信息还没有落实验证！不能继续", "请确认"},
        {"only nameless beds", {"412", "518", "噪音", "待清扫"}, RegistrationOwner::RoomChange,
         {{"客人01", Nameless(1)}, {"客人02", Nameless(2)}}, "客房：518 客人信息还没有落实验证！不能继续", "请确认"},
        {"three guests into two free beds", {"412", "518", "噪音", "待清扫"}, RegistrationOwner::RoomChange,
         {{"客人01", Complete("甲", "241001090001")},
          {"客人02", Complete("乙", "241001090002")},
          {"客人03", Complete("丙", "241001090003")}},
         "客房：518 床位不足，不能换入全部客人！", "请确认"},
    };
    const QString before = stayOf("412").value_or(QString());
    for (const Case& c : cases) {
        // The old room holds the guests being moved (nothing refuses them as gone).
        const QString held = c.blocks.isEmpty() ? before : Stay(c.blocks);
        setStay("412", held);
        sink.calls.clear();
        store.clearRequests();
        buffer = RegistrationBuffer(c.owner, c.blocks.isEmpty() ? QString()
                                                                : SetTagValue(QString(), c.request.newRoom.isEmpty()
                                                                                             ? QStringLiteral("518")
                                                                                             : c.request.newRoom,
                                                                              Stay(c.blocks)));
        EXPECT_EQ(commit(c.request), RoomChangeCommit::Result::Refused) << c.what;
        ASSERT_EQ(sink.calls.size(), 1) << c.what;
        EXPECT_EQ(sink.calls[0].text, QString::fromUtf8(c.text)) << c.what;
        EXPECT_EQ(sink.calls[0].title, QString::fromUtf8(c.title)) << c.what;
        EXPECT_EQ(hotelWrites(), 0) << c.what;
        EXPECT_EQ(claimsLeft(), QStringList()) << c.what;
        EXPECT_EQ(stayOf("412").value_or(QString()).trimmed(), held.trimmed()) << c.what;
        setStay("412", before);
    }
    EXPECT_EQ(recordOf("412", "住客数"), "2");
    EXPECT_EQ(stayOf("412").value_or(QString()).trimmed(), "<客人01>x</客人01>");
    EXPECT_TRUE(folios.entered.isEmpty());
    EXPECT_TRUE(folios.removed.isEmpty());
    EXPECT_TRUE(login.log().isEmpty());
}

TEST_F(RoomChangeCommitTest, TwoGuestsMoveIntoAnEmptyRoomAndTheOldRoomIsEmptied)
{
    moving({{"客人01", Complete("甲", "241001090001")}, {"客人02", Complete("乙", "241001090002", "入住")}});
    EXPECT_EQ(commit(), RoomChangeCommit::Result::Done);
    EXPECT_TRUE(sink.calls.isEmpty()) << sink.messageTexts().join(",").toStdString();

    EXPECT_EQ(recordOf("518", "住客数"), "2");
    EXPECT_EQ(recordOf("518", "房态"), "包房");
    EXPECT_EQ(recordOf("518", "楼层号"), "5");
    EXPECT_EQ(recordOf("412", "住客数"), "0");
    EXPECT_EQ(recordOf("412", "房态"), "待清扫");
    EXPECT_EQ(recordOf("412", "楼层号"), "4");
    const QString stay = stayOf("518").value_or(QString());
    EXPECT_EQ(Names(stay), QStringList({"客人01", "客人02"}));
    EXPECT_EQ(tavo::GetTagValue(tavo::GetTagValue(stay, "客人02"), "客人姓名"), "乙");
    EXPECT_EQ(tavo::GetTagValue(tavo::GetTagValue(stay, "客人02"), "床位"), "2");
    EXPECT_TRUE(stayOf("412").value_or(QString()).trimmed().isEmpty());

    // Writes in order: the claims on both folios, then the new room's record
    // (the room shown occupied before anyone stands in it), the new stay
    // (every moved guest then stands in a room of their folio), the old stay,
    // then the old room's record (shown empty once nobody stands in it), and
    // the claims given back.
    QStringList writes;
    for (const auto& r : store.requests()) {
        if (r.command != cmd::kSetRecord && r.command != cmd::kReplaceRecord)
            continue;
        const QString write = r.arg(arg::kDatabase) + "|" + r.arg(arg::kKey);
        if (r.arg(arg::kDatabase) != FolioClaimDb())
            writes << write;
        else if (writes.isEmpty() || writes.last() != write + (r.arg(arg::kValue).isEmpty() ? "|back" : "|taken"))
            writes << write + (r.arg(arg::kValue).isEmpty() ? "|back" : "|taken");
    }
    const QString claims = FolioClaimDb() + "|";
    EXPECT_EQ(writes, QStringList({claims + "241001090001|taken", claims + "241001090002|taken",
                                   kRoomDb + "|518", RoomStayDatabase("518") + "|" + kRoomStayItem,
                                   RoomStayDatabase("412") + "|" + kRoomStayItem, kRoomDb + "|412",
                                   claims + "241001090001|back", claims + "241001090002|back"}))
        << writes.join("\n").toStdString();
    EXPECT_EQ(claimsLeft(), QStringList());

    // Each guest entered under the new room of their open folio.
    ASSERT_EQ(folios.moved.size(), 2);
    EXPECT_EQ(folios.moved[0].second, "518");
    EXPECT_EQ(Names(folios.moved[0].first), QStringList({"客人01"}));
    EXPECT_EQ(Names(folios.moved[1].first), QStringList({"客人02"}));
    EXPECT_EQ(folios.removed, (QList<QPair<QString, QString>>{{"241001090001", "412"}, {"241001090002", "412"}}));
    ASSERT_EQ(login.log().size(), 1);
    EXPECT_EQ(login.log()[0].content, "客人换房");
    EXPECT_EQ(login.log()[0].remark, "从412因为:噪音换房到518");
}

TEST_F(RoomChangeCommitTest, GuestsTakeTheFreeBedsOfAnOccupiedRoomAndNamelessBedsStayBehind)
{
    setRoom("518", "<房间号>518</房间号><房态>散客</房态><床位数>4</床位数><住客数>1</住客数>");
    const QString staying = Complete("住客", "241001080000", "散客");
    setStay("518", SetTagValue(QString(), "客人02", staying));
    // Two guests of one folio and a nameless bed between them.
    moving({{"客人01", Complete("甲", "241001090001", "散客")},
            {"客人02", Nameless(2)},
            {"客人03", Complete("乙", "241001090001", "散客")}});
    EXPECT_EQ(commit({"412", "518", "<吵>", "待清扫"}), RoomChangeCommit::Result::Done);
    // The typed reason cannot add tags to the log record.
    EXPECT_EQ(login.log().value(0).remark, "从412因为:＜吵＞换房到518");

    const QString stay = stayOf("518").value_or(QString());
    EXPECT_EQ(Names(stay), QStringList({"客人02", "客人01", "客人03"}));  // the staying guest first
    EXPECT_EQ(tavo::GetTagValue(stay, "客人02"), staying);
    EXPECT_EQ(tavo::GetTagValue(tavo::GetTagValue(stay, "客人01"), "客人姓名"), "甲");
    EXPECT_EQ(tavo::GetTagValue(tavo::GetTagValue(stay, "客人01"), "床位"), "1");
    EXPECT_EQ(tavo::GetTagValue(tavo::GetTagValue(stay, "客人03"), "客人姓名"), "乙");
    EXPECT_EQ(tavo::GetTagValue(tavo::GetTagValue(stay, "客人03"), "床位"), "3");
    EXPECT_EQ(recordOf("518", "住客数"), "3");
    // One folio moved: its old room is taken out once.
    EXPECT_EQ(folios.removed, (QList<QPair<QString, QString>>{{"241001090001", "412"}}));
    ASSERT_EQ(folios.moved.size(), 2);
    EXPECT_EQ(Names(folios.moved[0].first), QStringList({"客人01"}));
    EXPECT_EQ(Names(folios.moved[1].first), QStringList({"客人03"}));
}

TEST_F(RoomChangeCommitTest, AFailedReadStopsBeforeAnyWrite)
{
    moving({{"客人01", Complete("甲", "241001090001")}});
    const struct {
        const char* what;
        QString database;
        QString key;
        QString room;
    } cases[] = {
        {"new room's record", kRoomDb, "518", "518"},
        {"old room's record", kRoomDb, "412", "412"},
        {"new room's stay", RoomStayDatabase("518"), kRoomStayItem, "518"},
    };
    for (const auto& c : cases) {
        sink.calls.clear();
        store.clearRequests();
        store.interceptor = [&](const FakeRvlStore::Request& r) -> std::optional<QString> {
            if (r.command == cmd::kReadRecord && r.arg(arg::kDatabase) == c.database && r.arg(arg::kKey) == c.key)
                return QStringLiteral("<ERROR>命令响应超时</ERROR>");
            return std::nullopt;
        };
        EXPECT_EQ(commit(), RoomChangeCommit::Result::Refused) << c.what;
        store.interceptor = nullptr;
        EXPECT_EQ(store.requestCount(cmd::kSetRecord), 0) << c.what;
        ASSERT_EQ(sink.calls.size(), 1) << c.what;
        EXPECT_EQ(sink.calls[0].text, "客房：" + c.room + " 数据读取失败，请重试！") << c.what;
    }
    // A room that is not there any more is refused the same way.
    sink.calls.clear();
    store.clearRequests();
    ASSERT_EQ(store.DeleteRecord(kRoomDb, kRoomItem, "412"), 0);
    EXPECT_EQ(commit(), RoomChangeCommit::Result::Refused);
    EXPECT_EQ(store.requestCount(cmd::kSetRecord), 0);
    EXPECT_EQ(sink.messageTexts(), QStringList({"客房：412 数据读取失败，请重试！"}));
    EXPECT_TRUE(login.log().isEmpty());
}

// 518 has never been used: the change makes its stay's database and item
// before it reads the stay it will write. The database's making refused
// leaves no file: that is no empty room to move into but a room not read, so
// the change stops before any write (no folio, record or stay touched,
// nothing kept), tells it as it tells a room it could not read, and the same
// click again moves the guest. Under a file that stands, the item's making
// refused leaves the empty stay a last guest's leaving leaves: the change's
// write makes the item, and the guest moves at once.
TEST_F(RoomChangeCommitTest, ANewRoomsStayThatCouldNotBeMadeStopsTheChangeBeforeAnyWrite)
{
    const struct {
        const char* what;
        QString command;
        bool databaseStands;
    } cases[] = {
        {"建库 refused", cmd::kCreateDatabase, false},
        {"建项目 refused", cmd::kCreateItem, true},
    };
    for (const auto& c : cases) {
        reset();
        moving({{"客人01", Complete("甲", "241001090001")}});
        if (c.databaseStands)
            store.putItem(RoomStayDatabase("518"), QStringLiteral("其他"), {});
        store.clearRequests();
        int refused = 0;
        store.interceptor = [&](const FakeRvlStore::Request& r) -> std::optional<QString> {
            if (r.command == c.command && r.arg(arg::kDatabase) == RoomStayDatabase("518") && refused++ == 0)
                return QStringLiteral("<ERROR>\r\n数据库写入错误！\r\n</ERROR>\r\n");
            return std::nullopt;
        };
        if (c.databaseStands) {
            EXPECT_EQ(commit(), RoomChangeCommit::Result::Done) << c.what;
            EXPECT_GE(refused, 1) << c.what;  // counts every making of the item, the refused first
            EXPECT_TRUE(sink.messageTexts().isEmpty()) << sink.messageTexts().join(" / ").toStdString();
            EXPECT_TRUE(stayOf("518").value_or(QString()).contains("<客人姓名>甲</客人姓名>")) << c.what;
            EXPECT_EQ(recordOf("518", "住客数"), "1") << c.what;
            EXPECT_EQ(recordOf("412", "住客数"), "0") << c.what;
            continue;
        }
        EXPECT_EQ(commit(), RoomChangeCommit::Result::Refused) << c.what;
        EXPECT_EQ(refused, 1) << c.what;
        EXPECT_EQ(sink.messageTexts(), QStringList{"客房：518 数据读取失败，请重试！"}) << c.what;
        EXPECT_EQ(hotelWrites(), 0) << c.what;
        EXPECT_TRUE(folios.moved.isEmpty()) << c.what;
        EXPECT_FALSE(stayOf("518").has_value()) << c.what;
        EXPECT_EQ(recordOf("518", "住客数"), QString()) << c.what;
        EXPECT_EQ(recordOf("412", "住客数"), "2") << c.what;
        EXPECT_TRUE(KeptRoomChanges().isEmpty()) << c.what;
        EXPECT_TRUE(claimsLeft().isEmpty()) << c.what;
        EXPECT_TRUE(login.log().isEmpty()) << c.what;

        // The same click again makes the item and moves him.
        store.interceptor = nullptr;
        sink.calls.clear();
        EXPECT_EQ(commit(), RoomChangeCommit::Result::Done) << c.what;
        EXPECT_TRUE(sink.messageTexts().isEmpty()) << sink.messageTexts().join(" / ").toStdString();
        EXPECT_TRUE(stayOf("518").value_or(QString()).contains("<客人姓名>甲</客人姓名>")) << c.what;
        EXPECT_EQ(recordOf("518", "住客数"), "1") << c.what;
        EXPECT_EQ(recordOf("412", "住客数"), "0") << c.what;
    }
}

TEST_F(RoomChangeCommitTest, AFailedWriteIsRetriedOnceThenToldAndStopsTheRest)
{
    moving({{"客人01", Complete("甲", "241001090001")}});
    const struct {
        const char* what;
        QString database;
        QString key;
        QString message;
        QString guestsOf518;
        QString guestsOf412;
        int entered;  // guests entered under the new room (before its record is written)
        int removed;  // old rooms taken out (after the old room's record)
    } cases[] = {
        // In the order of the writes: whichever stops, a room the guest
        // stands in is shown occupied.
        {"new room's record", kRoomDb, "518", "客房基本状态数据保存失败，退出系统，重新登录再试！", "", "2", 1, 0},
        {"new room's stay", RoomStayDatabase("518"), kRoomStayItem, "518客房客人入住数据保存失败，退出系统，重新登录再试！",
         "1", "2", 1, 0},
        {"old room's stay", RoomStayDatabase("412"), kRoomStayItem, "412客房客人入住数据保存失败，退出系统，重新登录再试！",
         "1", "2", 1, 0},
        {"old room's record", kRoomDb, "412", "客房基本状态数据保存失败，退出系统，重新登录再试！", "1", "2", 1, 0},
    };
    for (const auto& c : cases) {
        reset();
        moving({{"客人01", Complete("甲", "241001090001")}});
        int refused = 0;
        store.interceptor = [&](const FakeRvlStore::Request& r) -> std::optional<QString> {
            if ((r.command == cmd::kSetRecord || r.command == cmd::kReplaceRecord) && r.arg(arg::kDatabase) == c.database &&
                r.arg(arg::kKey) == c.key) {
                ++refused;
                return QStringLiteral("<ERROR>写入失败</ERROR>");
            }
            return std::nullopt;
        };
        EXPECT_EQ(commit(), RoomChangeCommit::Result::Stopped) << c.what;
        store.interceptor = nullptr;
        EXPECT_EQ(refused, 2) << c.what;
        ASSERT_EQ(sink.calls.size(), 1) << c.what;
        EXPECT_EQ(sink.calls[0].text, c.message) << c.what;
        EXPECT_EQ(sink.calls[0].title, "严重错误") << c.what;
        EXPECT_EQ(recordOf("518", "住客数"), c.guestsOf518) << c.what;
        EXPECT_EQ(recordOf("412", "住客数"), c.guestsOf412) << c.what;
        // Entering and removing again on the next click changes nothing there.
        EXPECT_EQ(folios.moved.size(), c.entered) << c.what;
        EXPECT_EQ(folios.removed.size(), c.removed) << c.what;
        EXPECT_TRUE(login.log().isEmpty()) << c.what;

        // The same click completes the change.
        sink.calls.clear();
        EXPECT_EQ(commit(), RoomChangeCommit::Result::Done) << c.what;
        EXPECT_TRUE(sink.calls.isEmpty()) << c.what;
        EXPECT_EQ(recordOf("518", "住客数"), "1") << c.what;
        EXPECT_EQ(recordOf("412", "住客数"), "0") << c.what;
        EXPECT_EQ(recordOf("412", "房态"), "待清扫") << c.what;
        EXPECT_TRUE(stayOf("518").value_or(QString()).contains("甲")) << c.what;
        EXPECT_FALSE(stayOf("412").value_or(QString()).contains("甲")) << c.what;
        EXPECT_EQ(folios.removed.size(), 1) << c.what;
        EXPECT_EQ(login.log().size(), 1) << c.what;
    }
}

// The new room's record is written, and the stay read once more to check
// its count gets no answer: the clerk is told that read failed, never that
// the room's save failed, and the change goes on to its end.
TEST_F(RoomChangeCommitTest, ARecountUnreadAfterTheNewRoomIsWrittenIsToldAndTheChangeGoesOn)
{
    moving({{"客人01", Complete("甲", "241001090001")}});
    bool written = false;
    int refused = 0;
    store.interceptor = [&](const FakeRvlStore::Request& r) -> std::optional<QString> {
        if (r.command == cmd::kReplaceRecord && r.arg(arg::kDatabase) == kRoomDb && r.arg(arg::kKey) == "518")
            written = true;
        else if (written && refused < 2 && r.command == cmd::kReadRecord &&
                 r.arg(arg::kDatabase) == RoomStayDatabase("518")) {
            ++refused;
            return QStringLiteral("<ERROR>命令响应超时</ERROR>");
        }
        return std::nullopt;
    };
    EXPECT_EQ(commit(), RoomChangeCommit::Result::Done);
    store.interceptor = nullptr;
    EXPECT_EQ(refused, 2);
    EXPECT_EQ(sink.messageTexts(),
              QStringList({"客房518的入住信息核对读取失败：客房状态已经保存，请刷新房态后核对住客数！"}));
    EXPECT_EQ(sink.calls.value(0).title, "错误");
    EXPECT_EQ(recordOf("518", "住客数"), "1");
    EXPECT_EQ(recordOf("518", "房态"), "包房");
    EXPECT_EQ(recordOf("412", "住客数"), "0");
    EXPECT_EQ(recordOf("412", "房态"), "待清扫");
    EXPECT_EQ(tavo::GetTagValue(tavo::GetTagValue(stayOf("518").value_or(QString()), "客人01"), "客人姓名"), "甲");
    EXPECT_EQ(claimsLeft(), QStringList());
    ASSERT_EQ(login.log().size(), 1);
    EXPECT_EQ(login.log()[0].content, "客人换房");
}

// The register refusing the guests' entry under the new room stops the
// change before any room is written: what it entered goes again and the
// clerk is told the guests did not move. The register failing to take the
// old room out comes once the guests stand in the new room and have left
// the old one (a guest leaves a room's stay before its folio loses it): the
// clerk is told the change is not complete. Either way the same click
// completes it.
TEST_F(RoomChangeCommitTest, AFolioThatCannotBeChangedStopsTheChangeAndTheSameClickCompletesIt)
{
    for (const bool entering : {true, false}) {
        SCOPED_TRACE(entering ? "entering the new room" : "taking out the old room");
        reset();
        folios.returned.clear();
        folios.withdrawn.clear();
        moving({{"客人01", Complete("甲", "241001090001")}});
        const QString before412 = stayOf("412").value_or(QString());
        folios.moveResult = entering ? kRegisterFailed : kRegisterEntered;
        folios.removeResult = entering;
        EXPECT_EQ(commit(), RoomChangeCommit::Result::Stopped);
        EXPECT_EQ(folios.moved.size(), 1);
        EXPECT_TRUE(folios.returned.isEmpty());
        EXPECT_TRUE(login.log().isEmpty());
        if (entering) {
            ASSERT_EQ(sink.messageTexts(), QStringList{"结账号信息保存失败，客人没有换房，请再确认一次！"});
            // The guest stands in the old room only, as before; neither
            // room's record changed; his entry under 518 went again.
            EXPECT_EQ(stayOf("412").value_or(QString()), before412);
            EXPECT_FALSE(stayOf("518").value_or(QString()).contains("甲"));
            EXPECT_EQ(recordOf("412", "住客数"), "2");
            EXPECT_EQ(recordOf("518", "住客数"), "");
            ASSERT_EQ(folios.withdrawn.size(), 1);
            EXPECT_EQ(folios.withdrawn[0].second, "518");
            EXPECT_EQ(tavo::GetTagValue(tavo::GetTagValue(folios.withdrawn[0].first, "客人01"), "房间号"), "518");
        } else {
            ASSERT_EQ(sink.messageTexts(), QStringList{"客人已写入新房间，换房未完成，请再确认一次！"});
            // Moved, both rooms counted; only the old room's entry stands.
            EXPECT_TRUE(stayOf("518").value_or(QString()).contains("甲"));
            EXPECT_FALSE(stayOf("412").value_or(QString()).contains("甲"));
            EXPECT_EQ(recordOf("518", "住客数"), "1");
            EXPECT_EQ(recordOf("412", "住客数"), "0");
            EXPECT_EQ(recordOf("412", "房态"), "待清扫");
            EXPECT_TRUE(folios.withdrawn.isEmpty());
        }
        EXPECT_EQ(sink.calls[0].title, "换房未完成");

        // The same click again completes the change.
        folios.moveResult = kRegisterEntered;
        folios.removeResult = true;
        sink.calls.clear();
        folios.removed.clear();
        EXPECT_EQ(commit(), RoomChangeCommit::Result::Done);
        EXPECT_TRUE(sink.calls.isEmpty());
        EXPECT_EQ(recordOf("518", "住客数"), "1");
        EXPECT_EQ(recordOf("412", "住客数"), "0");
        EXPECT_TRUE(stayOf("518").value_or(QString()).contains("甲"));
        EXPECT_FALSE(stayOf("412").value_or(QString()).contains("甲"));
        EXPECT_EQ(folios.removed, (QList<QPair<QString, QString>>{{"241001090001", "412"}}));
        EXPECT_EQ(login.log().size(), 1);
        EXPECT_TRUE(claimsLeft().isEmpty());
    }
}

// An earlier click stopped once the guest stood in both rooms (the old
// room's stay was not written). The register now refuses his entry under the
// new room: what was done for the new room is undone in reverse (out of its
// stay, its record counted again with the status it had, his entry there
// withdrawn) and the clerk told he did not move. When a step of the undoing
// fails, the clerk is told the change is not complete; nothing past that
// step is undone (a guest never leaves his folio's entry while he stands in
// the room). Either way the same click completes the change.
TEST_F(RoomChangeCommitTest, TheUndoingGoesInReverseAndWhenItFailsTheSameClickCompletesTheChange)
{
    enum class Fault { None, NewStay, NewRecord, Withdraw };
    const struct {
        const char* what;
        Fault fault;
        const char* told;
        bool guestIn518;  // after the stop
        const char* guestsOf518;
        int withdrawn;
    } cases[] = {
        {"undone", Fault::None, "结账号信息保存失败，客人没有换房，请再确认一次！", false, "0", 1},
        {"the new room's stay not written", Fault::NewStay, "客人已写入新房间，换房未完成，请再确认一次！", true, "1",
         0},
        {"the new room's record not written", Fault::NewRecord, "客人已写入新房间，换房未完成，请再确认一次！", false,
         "1", 0},
        {"the new room's entry not withdrawn", Fault::Withdraw, "客人已写入新房间，换房未完成，请再确认一次！", false,
         "0", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        folios.withdrawn.clear();
        const QString guest = Complete("甲", "241001090001");
        moving({{"客人01", guest}});
        // The earlier click's writes: 518 counted and occupied, its stay holding him.
        setRoom("518", "<房间号>518</房间号><房态>包房</房态><床位数>2</床位数><楼层号>5</楼层号><住客数>1</住客数>");
        setStay("518", SetTagValue(QString(), "客人01", SetTagValue(guest, "房间号", "518")));
        folios.moveResult = kRegisterFailed;
        folios.withdrawResult = c.fault != Fault::Withdraw;
        store.interceptor = [&](const FakeRvlStore::Request& r) -> std::optional<QString> {
            const bool stay518 = r.arg(arg::kDatabase) == RoomStayDatabase("518");
            const bool record518 = r.arg(arg::kDatabase) == kRoomDb && r.arg(arg::kKey) == "518";
            if (r.command == cmd::kReplaceRecord &&
                ((c.fault == Fault::NewStay && stay518) || (c.fault == Fault::NewRecord && record518)))
                return QStringLiteral("<ERROR>写入失败</ERROR>");
            return std::nullopt;
        };
        EXPECT_EQ(commit(), RoomChangeCommit::Result::Stopped);
        store.interceptor = nullptr;
        EXPECT_EQ(sink.messageTexts().value(sink.messageTexts().size() - 1), QString::fromUtf8(c.told));
        EXPECT_EQ(stayOf("518").value_or(QString()).contains("甲"), c.guestIn518);
        EXPECT_TRUE(stayOf("412").value_or(QString()).contains("甲"));
        EXPECT_EQ(recordOf("518", "住客数"), QString::fromUtf8(c.guestsOf518));
        // Emptied, 518 takes back the status it was offered with (空房, as
        // an empty listed status reads): 包房 was this change's own, and the
        // status after use is the old room's. So the retry may take it again.
        if (QString::fromUtf8(c.guestsOf518) == "0")
            EXPECT_EQ(recordOf("518", "房态"), "空房");
        EXPECT_EQ(folios.withdrawn.size(), c.withdrawn);
        EXPECT_EQ(recordOf("412", "住客数"), "2");
        EXPECT_TRUE(login.log().isEmpty());

        folios.moveResult = kRegisterEntered;
        folios.withdrawResult = true;
        sink.calls.clear();
        EXPECT_EQ(commit(), RoomChangeCommit::Result::Done);
        EXPECT_TRUE(sink.calls.isEmpty());
        EXPECT_EQ(recordOf("518", "住客数"), "1");
        EXPECT_EQ(recordOf("518", "房态"), "包房");
        EXPECT_EQ(recordOf("412", "住客数"), "0");
        EXPECT_TRUE(stayOf("518").value_or(QString()).contains("甲"));
        EXPECT_FALSE(stayOf("412").value_or(QString()).contains("甲"));
        EXPECT_TRUE(claimsLeft().isEmpty());
    }
}

TEST_F(RoomChangeCommitTest, AFolioHeldAtAnotherDeskStopsTheChangeBeforeAnyWrite)
{
    moving({{"客人01", Complete("甲", "241001090001")}, {"客人02", Complete("乙", "241001090002")}});
    MemoryLoginState otherDesk;
    FolioClaims other(store, otherDesk);
    ASSERT_EQ(other.take({"241001090002"}), ClaimTake::Taken);
    store.clearRequests();

    EXPECT_EQ(commit(), RoomChangeCommit::Result::Refused);
    EXPECT_EQ(sink.messageTexts(), QStringList{"结账号241001090002正在其他工作站处理，请稍后再试"});
    EXPECT_EQ(hotelWrites(), 0);
    EXPECT_TRUE(folios.moved.isEmpty());
    EXPECT_TRUE(folios.removed.isEmpty());
    // The other folio's claim, taken first in sorted order, went back; the
    // other desk's stays.
    EXPECT_EQ(claimsLeft(), QStringList{"241001090002"});
    EXPECT_EQ(recordOf("412", "住客数"), "2");
    EXPECT_TRUE(login.log().isEmpty());

    // Given back there, the same click moves both guests.
    other.release();
    sink.calls.clear();
    EXPECT_EQ(commit(), RoomChangeCommit::Result::Done);
    EXPECT_EQ(recordOf("518", "住客数"), "2");
    EXPECT_EQ(claimsLeft(), QStringList());
}

TEST_F(RoomChangeCommitTest, OnlyTheGuestsStillInTheOldRoomAreClaimedAndMoved)
{
    // 乙 left 412 after the re-confirmation (checked out, or moved at another desk).
    const QString first = Complete("甲", "241001090001");
    const QString second = Complete("乙", "241001090002");
    moving({{"客人01", first}, {"客人02", second}});
    setStay("412", SetTagValue(QString(), "客人01", first));
    EXPECT_EQ(commit(), RoomChangeCommit::Result::Done);
    EXPECT_EQ(claimed(), QStringList{"241001090001"});
    const QString stay = stayOf("518").value_or(QString());
    EXPECT_TRUE(stay.contains("甲"));
    EXPECT_FALSE(stay.contains("乙"));
    EXPECT_EQ(recordOf("518", "住客数"), "1");
    EXPECT_EQ(folios.removed, (QList<QPair<QString, QString>>{{"241001090001", "412"}}));

    // Neither stands there any more (moved meanwhile by another desk): the
    // clerk is told and nobody moves. Their folios are claimed only to put
    // right what a move stopped part-way left: here 412, emptied while its
    // record still counts 2, is counted again.
    reset();
    moving({{"客人01", first}, {"客人02", second}});
    setStay("412", QString());
    EXPECT_EQ(commit(), RoomChangeCommit::Result::Refused);
    EXPECT_EQ(sink.messageTexts(), QStringList{"客房412的客人已在其他工作站结账离开或换房，请刷新后重试"});
    EXPECT_EQ(claimed(), (QStringList{"241001090001", "241001090002"}));
    EXPECT_EQ(hotelWrites(), 1);
    EXPECT_EQ(recordOf("412", "住客数"), "0");
    EXPECT_TRUE(folios.moved.isEmpty());
    EXPECT_TRUE(stayOf("518").value_or(QString()).trimmed().isEmpty());
    EXPECT_EQ(claimsLeft(), QStringList());
}

// The guest enters his folio under the new room before its stay takes him,
// so a guest in a room always stands in that room's folio. When another
// desk filled the new room in between, the move is refused and his entry
// there is withdrawn again; the old room keeps him.
TEST_F(RoomChangeCommitTest, TheFolioTakesTheNewRoomBeforeItsStayAndGivesItBackWhenTheRoomFilledMeanwhile)
{
    for (const bool filled : {false, true}) {
        SCOPED_TRACE(filled ? "518 filled meanwhile" : "518 free");
        reset();
        folios.withdrawn.clear();
        const QString guest = Complete("甲", "241001090001");
        moving({{"客人01", guest}});
        int enteredBeforeStay = -1;
        store.interceptor = [&](const FakeRvlStore::Request& r) -> std::optional<QString> {
            if (r.command == cmd::kReplaceRecord && r.arg(arg::kDatabase) == RoomStayDatabase("518") &&
                enteredBeforeStay < 0) {
                enteredBeforeStay = int(folios.moved.size());
                if (filled) {
                    // Two guests of another desk take both beds first.
                    const QString other = SetTagValue(SetTagValue(QString(), "客人01", Complete("丙", "241001090003")),
                                                      "客人02", Complete("丁", "241001090003"));
                    EXPECT_EQ(store.WriteRecord(RoomStayDatabase("518"), QString(), kRoomStayItem, other), 0);
                }
            }
            return std::nullopt;
        };
        const RoomChangeCommit::Result result = commit();
        store.interceptor = nullptr;
        EXPECT_EQ(enteredBeforeStay, 1);
        ASSERT_EQ(folios.moved.size(), 1);
        EXPECT_EQ(folios.moved[0].second, "518");
        if (!filled) {
            EXPECT_EQ(result, RoomChangeCommit::Result::Done);
            EXPECT_TRUE(stayOf("518").value_or(QString()).contains("甲"));
            EXPECT_TRUE(folios.withdrawn.isEmpty());
            continue;
        }
        EXPECT_EQ(result, RoomChangeCommit::Result::Refused);
        EXPECT_EQ(sink.messageTexts(), QStringList{"客房518已被其他工作站登记，请刷新后重试"});
        ASSERT_EQ(folios.withdrawn.size(), 1);
        EXPECT_EQ(folios.withdrawn[0].second, "518");
        EXPECT_EQ(tavo::GetTagValue(tavo::GetTagValue(folios.withdrawn[0].first, "客人01"), "客人姓名"), "甲");
        EXPECT_TRUE(folios.removed.isEmpty());
        EXPECT_TRUE(stayOf("412").value_or(QString()).contains("甲"));
        EXPECT_FALSE(stayOf("518").value_or(QString()).contains("甲"));
    }
}

TEST_F(RoomChangeCommitTest, TheNewRoomTakesTheGuestsStatusOnlyWhileGuestsStandInIt)
{
    // 518's record takes the guest's status and count before he enters its
    // stay. Another desk then takes him out of 518's stay (a check-out
    // stopped before its count) just as this desk reads the rooms it leaves
    // behind: 518 is counted again on its stay and, empty, never stays 包房
    // with 0 guests.
    moving({{"客人01", Complete("甲", "241001090001")}});
    bool emptied = false;
    QString shownBeforeStay;
    store.interceptor = [&](const FakeRvlStore::Request& r) -> std::optional<QString> {
        if (r.command == cmd::kReplaceRecord && r.arg(arg::kDatabase) == RoomStayDatabase("518") &&
            shownBeforeStay.isEmpty())
            shownBeforeStay = recordOf("518", "房态") + "/" + recordOf("518", "住客数");
        if (!emptied && !shownBeforeStay.isEmpty() && r.command == cmd::kReadRecord &&
            r.arg(arg::kDatabase) == RoomStayDatabase("412")) {
            emptied = true;
            EXPECT_EQ(store.WriteRecord(RoomStayDatabase("518"), QString(), kRoomStayItem, QString()), 0);
        }
        return std::nullopt;
    };
    EXPECT_EQ(commit(), RoomChangeCommit::Result::Done);
    store.interceptor = nullptr;
    ASSERT_TRUE(emptied);
    EXPECT_EQ(shownBeforeStay, "包房/1");
    EXPECT_EQ(recordOf("518", "住客数"), "0");
    EXPECT_EQ(recordOf("518", "房态"), "待清扫");
    EXPECT_EQ(recordOf("412", "住客数"), "0");
    EXPECT_EQ(recordOf("412", "房态"), "待清扫");
}

// Another desk sets 412's status once the change took 甲 out of 412's stay,
// before it writes 412's record: a status that shows no guest (the board's
// 维修, or its 空房) stays, 412 counting nobody, and the log says it was
// kept; the status chosen for the room left goes only over the status 412
// showed 甲 with, and over a room under repair with 甲 in it.
TEST_F(RoomChangeCommitTest, AStatusSetMeanwhileThatShowsNoGuestStaysOnTheRoomLeft)
{
    const struct {
        const char* what;
        const char* seeded;     // 412's status, counting 甲
        const char* meanwhile;  // set on 412 right after its stay write ("" none)
        const char* after;
        const char* logged;  // the remark of "保留现有房态" ("" none)
    } cases[] = {
        {"nothing meanwhile", "包房", "", "待清扫", ""},
        {"the board's 维修", "包房", "维修", "维修", "房间:412保留：维修未改为:待清扫"},
        {"the board's 空房", "包房", "空房", "空房", "房间:412保留：空房未改为:待清扫"},
        {"under repair with 甲 already", "维修", "", "待清扫", ""},
    };
    // The board's write lands before the change reads 412's record, or
    // between that read and its write.
    for (const bool atRead : {true, false})
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(atRead ? "before the read, " : "before the write, ") + c.what);
        reset();
        setRoom("412", QStringLiteral("<房间号>412</房间号><房态>%1</房态><床位数>2</床位数><住客数>1</住客数>")
                           .arg(QString::fromUtf8(c.seeded)));
        moving({{"客人01", Complete("甲", "241001090001")}});
        bool stayWritten = false;
        bool set = false;
        store.interceptor = [&](const FakeRvlStore::Request& r) -> std::optional<QString> {
            if (r.command == cmd::kReplaceRecord && r.arg(arg::kDatabase) == RoomStayDatabase("412"))
                stayWritten = true;
            else if (stayWritten && !set && *c.meanwhile && r.arg(arg::kDatabase) == kRoomDb &&
                     r.arg(arg::kKey) == "412" && (atRead || r.command == cmd::kReplaceRecord)) {
                set = true;
                EXPECT_EQ(store.WriteRecord(kRoomDb, kRoomItem, "412",
                                            QStringLiteral("<房间号>412</房间号><房态>%1</房态><床位数>2</床位数><住客数>0</住客数>")
                                                .arg(QString::fromUtf8(c.meanwhile))),
                          0);
            }
            return std::nullopt;
        };
        EXPECT_EQ(commit(), RoomChangeCommit::Result::Done);
        store.interceptor = nullptr;
        EXPECT_EQ(set, *c.meanwhile != 0);
        EXPECT_EQ(recordOf("412", "房态"), QString::fromUtf8(c.after));
        EXPECT_EQ(recordOf("412", "住客数"), "0");
        EXPECT_EQ(recordOf("518", "房态"), "包房");
        QStringList kept;
        for (const auto& entry : login.log())
            if (entry.content == kKeptStatusLogContent)
                kept.append(entry.remark);
        EXPECT_EQ(kept, *c.logged ? QStringList{QString::fromUtf8(c.logged)} : QStringList());
        EXPECT_TRUE(sink.calls.isEmpty()) << sink.messageTexts().join(",").toStdString();
    }
}

// A change stopped after its first write (518's stay refused) is kept by
// the workstation with what it was confirmed with. Settled as the window
// opens: finished and told saved while the register names 甲 in 518 (its
// first write stands); told not saved, nothing written, while it does not.
// Either way it leaves the keeper.
TEST_F(RoomChangeCommitTest, AChangeStoppedPartWayIsKeptUntilItIsSettledAndTold)
{
    const struct {
        const char* what;
        bool named;  // the register names 甲 in 518
        const char* told;
    } cases[] = {
        {"its folio names 518", true, "上次未确认的保存已经核对：客房412 甲换房到518 已经保存"},
        {"nothing of it stands", false, "上次未确认的保存已经核对：客房412 甲换房到518 没有保存，请重新操作"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        folios.listed.clear();
        moving({{"客人01", Complete("甲", "241001090001")}});
        store.interceptor = [](const FakeRvlStore::Request& r) -> std::optional<QString> {
            if (r.command == cmd::kReplaceRecord && r.arg(arg::kDatabase) == RoomStayDatabase("518"))
                return QStringLiteral("<ERROR>写入失败</ERROR>");
            return std::nullopt;
        };
        EXPECT_EQ(commit({"412", "518", "噪音", "待清扫", "空房"}), RoomChangeCommit::Result::Stopped);
        store.interceptor = nullptr;
        const QList<KeptRoomChange> kept = KeptRoomChanges();
        ASSERT_EQ(kept.size(), 1);
        EXPECT_EQ(kept[0].request.oldRoom, "412");
        EXPECT_EQ(kept[0].request.newRoom, "518");
        EXPECT_EQ(kept[0].request.reason, "噪音");
        EXPECT_EQ(kept[0].request.statusAfter, "待清扫");
        EXPECT_EQ(kept[0].request.newListed, "空房");
        EXPECT_EQ(kept[0].buffer, buffer.text());

        folios.listed.insert("241001090001|412", {"甲"});
        if (c.named)
            folios.listed.insert("241001090001|518", {"甲"});
        // Nothing of a change that stands nowhere is undone: 518's record,
        // written before its stay, is left to count its stay.
        store.clearRequests();
        sink.calls.clear();
        login.clearLog();
        EXPECT_TRUE(RoomChangeCommit(store, login, folios).SettleKept());
        EXPECT_EQ(sink.messageTexts(), QStringList{QString::fromUtf8(c.told)});
        EXPECT_TRUE(KeptRoomChanges().isEmpty());
        if (c.named) {
            EXPECT_TRUE(stayOf("518").value_or(QString()).contains("甲"));
            EXPECT_FALSE(stayOf("412").value_or(QString()).contains("甲"));
            ASSERT_EQ(login.log().size(), 1);
            EXPECT_EQ(login.log()[0].remark, "从412因为:噪音换房到518");
        } else {
            EXPECT_EQ(hotelWrites(), 0);
            EXPECT_TRUE(stayOf("412").value_or(QString()).contains("甲"));
            EXPECT_TRUE(login.log().isEmpty());
        }
    }
}

}  // namespace

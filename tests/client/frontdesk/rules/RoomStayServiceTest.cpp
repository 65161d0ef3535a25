// A room's stay and record, the arrivals of a day and the room lists of the
// check-in desk and of room change, over the in-memory store.
#include "client/common/rules/CategoryRules.h"
#include "client/common/rules/SettledWrite.h"
#include "client/core/CommandExchange.h"
#include "client/frontdesk/rules/RoomListLoader.h"
#include "client/frontdesk/rules/RoomStatusRules.h"
#include "client/frontdesk/rules/RoomStayService.h"
#include "client/frontdesk/rules/SellableStatus.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"
#include "tests/support/FakeRvlStore.h"
#include "tests/support/RecordingFolioRegister.h"
#include "tests/support/TestWriteKeeper.h"
#include "tests/support/RecordingMessageSink.h"

#include <gtest/gtest.h>

#include <utility>

using namespace hostra;
namespace cmd = tavo::protocol::cmd;
using Kind = tavo::ui::RecordingMessageSink::Kind;

namespace {

const QString kRoomDb = QStringLiteral("kfxx\\Kfjbxx.Rvl");
const QString kRefused = QStringLiteral("<ERROR>\r\n记录保存错误！\r\n</ERROR>\r\n");

class RoomStayServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetParaTexts(&paras);
        savedTiming = WriteSettleTiming();
        WriteSettleTiming().pauseMs = 0;
        // The statuses a registration gives and those that sell a room: a
        // room holding guests is given back only one of the first.
        store.putItem(CategoryDatabase(), kCheckInStatusCategory, {{QStringLiteral("记录01"), QStringLiteral("<内容>住房</内容>")}});
        store.putItem(CategoryDatabase(), kSellableStatusCategory,
                      {{QStringLiteral("记录01"), QStringLiteral("<内容>空房</内容>")},
                       {QStringLiteral("记录02"), QStringLiteral("<内容>散客</内容>")}});
    }
    void TearDown() override
    {
        SetParaTexts(nullptr);
        WriteSettleTiming() = savedTiming;
    }

    QString stored(const QString& database, const QString& item, const QString& key) const
    {
        return tavo::TrimBlanks(store.record(database, item, key).value_or(QStringLiteral("<none>")));
    }

    tavo::ui::RecordingMessageSink sink;
    ParameterTextMap paras;
    FakeRvlStore store;
    MemoryLoginState login;
    RoomStayService stays{store, login};
    SettleTiming savedTiming;
};

TEST_F(RoomStayServiceTest, ANewRoomGetsAnEmptyStayAndReadsAsEmpty)
{
    EXPECT_EQ(tavo::TrimBlanks(stays.GetRmRec(QStringLiteral("101"))), QString());
    EXPECT_TRUE(store.hasDatabase(QStringLiteral("kfxx\\101.rvl")));
    const CheckedRead read = stays.ReadStay(QStringLiteral("101"));
    EXPECT_EQ(read.outcome, ReadOutcome::Found);
    EXPECT_EQ(tavo::TrimBlanks(read.value), QString());
}

TEST_F(RoomStayServiceTest, AFailedReadIsToldFromAnEmptyRoomButGivesEmptyText)
{
    store.putItem(QStringLiteral("kfxx\\101.rvl"), kRoomStayItem, {{QStringLiteral("客人01"), QStringLiteral("<姓名>张三</姓名>")}});
    store.scriptReply(cmd::kReadRecord, kTimeoutReply, 2);
    EXPECT_EQ(stays.ReadStay(QStringLiteral("101")).outcome, ReadOutcome::Failed);
    EXPECT_EQ(stays.GetRmRec(QStringLiteral("101")), QString());
    EXPECT_TRUE(stays.GetRmRec(QStringLiteral("101")).contains(QStringLiteral("张三")));
}

// What a writer of a stay reads (ReadStay, ReadStayToWrite,
// ReadStaysToWrite): the stay's database and item made first, and a
// database still missing after that is a failed read of its own kind
// (`unmade`), never an empty stay; an item missing under a database that
// stands is an empty stay (the emptying write takes the item out, and may
// land between the making and the read); a read that got no answer fails as
// before. A look
// (ReadStaysOfFolios, or a room passed as looked) makes nothing, and an item
// that is not there is Missing: that room holds nobody.
TEST_F(RoomStayServiceTest, AStayItemStillMissingAfterItsMakingFailsItsWritersRead)
{
    const QString db = RoomStayDatabase(QStringLiteral("101"));
    enum class Via { ReadStay, ToWrite, StaysToWrite };
    const struct {
        const char* what;
        QString refused;  // the command refused once ("" none)
        bool databaseStands;
        bool readRefused;
        ReadOutcome outcome;
        bool unmade;
        // The stay held a guest at its making, and another desk's write
        // emptying it landed just before the read.
        bool emptiedBeforeRead = false;
    } cases[] = {
        {"made", QString(), false, false, ReadOutcome::Found, false},
        {"建库 refused", cmd::kCreateDatabase, false, false, ReadOutcome::Failed, true},
        {"建项目 refused", cmd::kCreateItem, true, false, ReadOutcome::Missing, false},
        {"建库 refused, the item stands", cmd::kCreateDatabase, true, false, ReadOutcome::Found, false},
        {"the read unanswered", QString(), false, true, ReadOutcome::Failed, false},
        {"emptied by another desk after its making", QString(), true, false, ReadOutcome::Missing, false, true},
    };
    for (const Via via : {Via::ReadStay, Via::ToWrite, Via::StaysToWrite}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " via " + std::to_string(int(via)));
            store.removeDatabase(db);
            if (c.databaseStands)
                store.putItem(db, QStringLiteral("其他"), {});
            if (c.databaseStands && c.outcome == ReadOutcome::Found)
                store.putItem(db, kRoomStayItem, {});
            if (c.emptiedBeforeRead)
                store.putItem(db, kRoomStayItem, {{QStringLiteral("客人01"), QStringLiteral("<客人姓名>张三</客人姓名>")}});
            store.clearRequests();
            int refused = 0;
            bool emptied = false;
            store.interceptor = [&](const FakeRvlStore::Request& r) -> std::optional<QString> {
                // The emptying write takes the stay's item out, as the server's does.
                if (c.emptiedBeforeRead && r.command == cmd::kReadRecord && !std::exchange(emptied, true))
                    store.setDatabase(db);
                if (r.command == c.refused && r.arg(tavo::protocol::arg::kDatabase) == db && refused++ == 0)
                    return kRefused;
                if (c.readRefused && r.command == cmd::kReadRecord)
                    return kTimeoutReply;
                return std::nullopt;
            };
            test::RecordingFolioRegister folios;
            StayRead read;
            if (via == Via::ReadStay)
                read = stays.ReadStay(QStringLiteral("101"));
            else if (via == Via::ToWrite)
                read = stays.ReadStayToWrite(QStringLiteral("101"), folios);
            else
                read = stays.ReadStaysToWrite({QStringLiteral("101")}, folios).value(QStringLiteral("101"));
            store.interceptor = nullptr;
            EXPECT_EQ(read.outcome, c.outcome);
            EXPECT_EQ(read.unmade, c.unmade);
            EXPECT_EQ(tavo::TrimBlanks(read.value), QString());
            EXPECT_EQ(store.requestCount(cmd::kCreateDatabase), 1);
            EXPECT_EQ(store.requestCount(cmd::kCreateItem), 1);
            EXPECT_TRUE(sink.calls.isEmpty());
        }
    }

    // Looks make nothing: 101's stay not there is Missing beside 102's, made
    // and read for its writer.
    store.removeDatabase(db);
    store.removeDatabase(RoomStayDatabase(QStringLiteral("102")));
    store.clearRequests();
    test::RecordingFolioRegister folios;
    const QMap<QString, StayRead> both =
        stays.ReadStaysToWrite({QStringLiteral("102")}, folios, {QStringLiteral("101")});
    EXPECT_EQ(both.value(QStringLiteral("101")).outcome, ReadOutcome::Missing);
    EXPECT_FALSE(both.value(QStringLiteral("101")).unmade);
    EXPECT_EQ(both.value(QStringLiteral("102")).outcome, ReadOutcome::Found);
    EXPECT_FALSE(store.hasDatabase(db));
    EXPECT_EQ(stays.ReadStayOfFolios(QStringLiteral("101"), folios).outcome, ReadOutcome::Missing);
    EXPECT_EQ(stays.ReadStaysOfFolios({QStringLiteral("101")}, folios).value(QStringLiteral("101")).outcome,
              ReadOutcome::Missing);
    EXPECT_FALSE(store.hasDatabase(db));
    EXPECT_EQ(store.requestCount(cmd::kCreateDatabase), 1);
}

TEST_F(RoomStayServiceTest, AMissingRoomRecordIsMissingAndAFailedOneFailed)
{
    store.putItem(kRoomDb, kRoomItem, {{QStringLiteral("201"), QStringLiteral("<床位数>2</床位数>")}});
    EXPECT_EQ(stays.ReadRoom(QStringLiteral("999")).outcome, ReadOutcome::Missing);
    EXPECT_EQ(stays.GetRmJbRec(QStringLiteral("999")), QString());
    store.scriptReply(cmd::kReadRecord, kTimeoutReply);
    EXPECT_EQ(stays.ReadRoom(QStringLiteral("201")).outcome, ReadOutcome::Failed);
    EXPECT_EQ(tavo::TrimBlanks(stays.GetRmJbRec(QStringLiteral("201"))), QStringLiteral("<床位数>2</床位数>"));
}

struct WriteCase {
    const char* name;
    int refusals;
    int code;  // 0 or not
    int messages;
};

class RoomStayWrites : public RoomStayServiceTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(RoomStayWrites, AWriteIsTriedTwiceAndASecondFailureShown)
{
    const WriteCase c = GetParam();
    stays.GetRmRec(QStringLiteral("101"));
    store.putItem(kRoomDb, kRoomItem, {});
    store.scriptReply(cmd::kSetRecord, kRefused, c.refusals);
    const int stayCode = stays.SaveRmRec(QStringLiteral("101"), QStringLiteral("<客人01><姓名>张三</姓名></客人01>"));
    store.scriptReply(cmd::kSetRecord, kRefused, c.refusals);
    const int roomCode = stays.SaveRmJbRec(QStringLiteral("101"), QStringLiteral("<住客数>1</住客数>"));
    EXPECT_EQ(stayCode != 0, c.code != 0);
    EXPECT_EQ(roomCode != 0, c.code != 0);
    const auto messages = sink.of(Kind::Message);
    ASSERT_EQ(messages.size(), 2 * c.messages);
    if (c.messages) {
        EXPECT_EQ(messages.at(0).title, QStringLiteral("严重错误"));
        EXPECT_EQ(messages.at(0).text, QStringLiteral("101客房客人入住数据保存失败，退出系统，重新登录再试！"));
        EXPECT_EQ(messages.at(1).text, QStringLiteral("101客房基本数据保存失败，退出系统，重新登录再试！"));
    } else {
        EXPECT_TRUE(stays.GetRmRec(QStringLiteral("101")).contains(QStringLiteral("张三")));
        EXPECT_EQ(tavo::TrimBlanks(stays.GetRmJbRec(QStringLiteral("101"))), QStringLiteral("<住客数>1</住客数>"));
    }
    EXPECT_EQ(store.requestCount(cmd::kSetRecord), c.refusals == 0 ? 2 : 4);
}

INSTANTIATE_TEST_SUITE_P(Refusals, RoomStayWrites,
                         ::testing::Values(WriteCase{"none", 0, 0, 0}, WriteCase{"once", 1, 0, 0},
                                           WriteCase{"twice", 2, 1, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RoomStayServiceTest, ArrivalsOfADayGetConsecutiveKeys)
{
    const QString first = QStringLiteral("<姓名>张三</姓名><入住日期>2024-03-05</入住日期>");
    const QString second = QStringLiteral("<姓名>李四</姓名><入住日期>2024-03-05</入住日期>");
    EXPECT_EQ(stays.SaveDtRzKrQd(first), QStringLiteral("1"));
    EXPECT_EQ(stays.SaveDtRzKrQd(second), QStringLiteral("2"));
    const QString db = QStringLiteral("kszl\\rzjl\\240305.rvl");
    EXPECT_EQ(stored(db, kArrivalItem, QStringLiteral("1")), first);
    EXPECT_EQ(stored(db, kArrivalItem, QStringLiteral("2")), second);
}

TEST_F(RoomStayServiceTest, AnArrivalWithoutADateWritesNothing)
{
    EXPECT_EQ(stays.SaveDtRzKrQd(QStringLiteral("<姓名>张三</姓名>")), QString());
    EXPECT_EQ(stays.SaveDtRzKrQd(QStringLiteral("<姓名>张三</姓名><入住日期>昨天</入住日期>")), QString());
    EXPECT_TRUE(store.requests().isEmpty());
}

TEST_F(RoomStayServiceTest, AnArrivalWhoseAnswerIsLostIsStoredOnce)
{
    store.scriptReplyAfterServing(cmd::kReplaceRecord, kTimeoutReply);
    const QString block = QStringLiteral("<姓名>张三</姓名><入住日期>2024-03-05</入住日期>");
    EXPECT_EQ(stays.SaveDtRzKrQd(block), QStringLiteral("1"));
    const QString db = QStringLiteral("kszl\\rzjl\\240305.rvl");
    EXPECT_EQ(stored(db, kArrivalItem, QStringLiteral("1")), block);
    EXPECT_EQ(stored(db, kArrivalItem, QStringLiteral("2")), QStringLiteral("<none>"));
}

// A write whose reply was lost and whose key cannot be read is not told as
// failed: it may stand, and the next click reads it.
TEST_F(RoomStayServiceTest, AWriteThatCannotBeSettledIsToldAsNotKnown)
{
    store.putItem(kRoomDb, kRoomItem, {});
    store.scriptReplyAfterServing(cmd::kSetRecord, kTimeoutReply);
    store.scriptReply(cmd::kReadRecord, kNoConnectionReply, WriteSettleTiming().reads);
    EXPECT_EQ(stays.SaveRmJbRec(QStringLiteral("101"), QStringLiteral("<住客数>1</住客数>")), kStayWriteUnconfirmed);
    EXPECT_EQ(sink.messageTexts(), QStringList({kSaveUnconfirmedNoted}));
    EXPECT_EQ(sink.calls.value(0).title, kSaveUnconfirmedTitle);
    EXPECT_EQ(store.requestCount(cmd::kSetRecord), 1);
    EXPECT_EQ(stored(kRoomDb, kRoomItem, QStringLiteral("101")), QStringLiteral("<住客数>1</住客数>"));
}

// An arrival kept unconfirmed is settled by its own guest's next arrival
// only: another guest of the day gets a number of its own, never that one.
TEST_F(RoomStayServiceTest, AnUnconfirmedArrivalIsSettledOnlyByItsOwnGuest)
{
    const QString db = QStringLiteral("kszl\\rzjl\\240305.rvl");
    const QString zhang = QStringLiteral("<客人姓名>张三</客人姓名><房间号>101</房间号><入住日期>2024-03-05</入住日期>");
    const QString li = QStringLiteral("<客人姓名>李四</客人姓名><房间号>101</房间号><入住日期>2024-03-05</入住日期>");
    UnconfirmedWrites kept = test::FreshWrites();
    // The day's arrivals looked at, then the claim's answer lost and every
    // read that would settle it refused.
    store.loseAndRefuseNext(cmd::kReplaceRecord, WriteSettleTiming().reads);
    const NumberClaim lost = stays.SaveArrival(zhang, &kept);
    EXPECT_EQ(lost.result, ClaimResult::Unknown);
    EXPECT_EQ(lost.key, QStringLiteral("1"));
    ASSERT_EQ(kept.entries().size(), 1);

    const NumberClaim other = stays.SaveArrival(li, &kept);
    EXPECT_TRUE(other.claimed());
    EXPECT_EQ(other.key, QStringLiteral("2"));
    EXPECT_FALSE(other.earlier);
    EXPECT_EQ(kept.entries().size(), 1);

    store.clearRequests();
    const NumberClaim own = stays.SaveArrival(zhang, &kept);
    EXPECT_TRUE(own.claimed());
    EXPECT_EQ(own.key, QStringLiteral("1"));
    EXPECT_TRUE(own.earlier);
    EXPECT_TRUE(kept.isEmpty());
    EXPECT_EQ(store.requestCount(cmd::kReplaceRecord), 0);
    EXPECT_EQ(store.databaseText(db).count(QStringLiteral("张三")), 1);
    EXPECT_EQ(stored(db, kArrivalItem, QStringLiteral("3")), QStringLiteral("<none>"));
}

// An arrival is written once per guest and stay: one of the same guest,
// room, bed and arrival time standing in the day's arrivals (an earlier
// click's, another copy of the program's) is his, and nothing is written;
// the same guest in another bed, room or at another time arrives again. A
// day's arrivals that cannot be read write nothing.
TEST_F(RoomStayServiceTest, AnArrivalIsWrittenOncePerGuestAndStay)
{
    const QString db = QStringLiteral("kszl\\rzjl\\240305.rvl");
    const QString zhang = QStringLiteral("<客人姓名>张三</客人姓名><证件号码>G1</证件号码><结账号>240305120000</结账号>"
                                         "<房间号>101</房间号><床位>1</床位><入住日期>2024-03-05</入住日期>"
                                         "<入住时间>2024-03-05 12:30</入住时间>");
    const struct {
        const char* name;
        QString tag, value;  // changed in the block checked in again ("" the same)
        bool again;          // a second arrival is written
    } cases[] = {
        {"the same stay", QString(), QString(), false},
        {"the same stay, its remark changed", QStringLiteral("备注"), QStringLiteral("补录"), false},
        {"another bed", QStringLiteral("床位"), QStringLiteral("2"), true},
        {"another room", QStringLiteral("房间号"), QStringLiteral("102"), true},
        {"another arrival time", QStringLiteral("入住时间"), QStringLiteral("2024-03-05 18:00"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRvlStore day;
        RoomStayService service(day, login);
        day.putItem(db, kArrivalItem, {{QStringLiteral("1"), zhang}});
        const QString block = c.tag.isEmpty() ? zhang : tavo::ClientTag::SetTagValue(zhang, c.tag, c.value);
        const NumberClaim arrival = service.SaveArrival(block);
        EXPECT_TRUE(arrival.claimed());
        EXPECT_EQ(arrival.key, c.again ? QStringLiteral("2") : QStringLiteral("1"));
        EXPECT_EQ(arrival.earlier, !c.again);
        EXPECT_EQ(day.record(db, kArrivalItem, QStringLiteral("2")).has_value(), c.again);
    }
    FakeRvlStore unread;
    RoomStayService service(unread, login);
    unread.putItem(db, kArrivalItem, {});
    unread.scriptReply(cmd::kReadRecord, kNoConnectionReply);
    EXPECT_EQ(service.SaveArrival(zhang).result, ClaimResult::Failed);
    EXPECT_FALSE(unread.record(db, kArrivalItem, QStringLiteral("1")).has_value());
    EXPECT_EQ(unread.requestCount(cmd::kReplaceRecord), 0);
}

// ---- The room's count ----

// The count goes with the stay as it stands at the compare: another desk
// changes the stay between this desk's count and its compare-and-set, and
// writes the room record back to the very value this desk read (so the
// compare itself goes through): the stay read once more tells, and the
// record is counted again, the change made afresh on the record read, so
// that nothing the wrong count decided stays.
TEST_F(RoomStayServiceTest, AStayChangedBeforeTheCompareIsCountedAgainAfterIt)
{
    const struct {
        const char* what;
        const char* before;     // the stay as this desk counts it
        const char* meanwhile;  // the stay another desk leaves, the record as read
        const char* guests;
        const char* status;
    } cases[] = {
        {"a guest left meanwhile", "<客人01>王五</客人01><客人02>赵六</客人02>", "<客人01>王五</客人01>", "1", "散客"},
        // This desk's last guest left: it would empty the room and mark it
        // 待扫; a guest checked in meanwhile keeps it occupied.
        {"a guest came meanwhile", "", "<客人03>钱八</客人03>", "1", "散客"},
    };
    // The count, and 待扫 for a room left without guests, as a check-out sets them.
    const auto change = [](const QString& record, int guests) {
        const QString counted = tavo::ClientTag::SetTagValue(record, kRoomGuestsTag, QString::number(guests));
        return guests == 0 ? tavo::ClientTag::SetTagValue(counted, kRoomStatusTag, QStringLiteral("待扫")) : counted;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString read = QStringLiteral("<房间号>103</房间号><房态>散客</房态><住客数>1</住客数>");
        store.removeDatabase(kRoomDb);
        store.putItem(kRoomDb, kRoomItem, {{QStringLiteral("103"), read}});
        store.removeDatabase(RoomStayDatabase(QStringLiteral("103")));
        store.putItem(RoomStayDatabase(QStringLiteral("103")), kRoomStayItem, {});
        ASSERT_EQ(store.WriteRecord(RoomStayDatabase(QStringLiteral("103")), QString(), kRoomStayItem,
                                    QString::fromUtf8(c.before)),
                  0);
        int compares = 0;
        store.interceptor = [&](const FakeRvlStore::Request& r) -> std::optional<QString> {
            if (r.command == cmd::kReplaceRecord && r.arg(tavo::protocol::arg::kDatabase) == kRoomDb &&
                ++compares == 1) {
                EXPECT_EQ(store.WriteRecord(RoomStayDatabase(QStringLiteral("103")), QString(), kRoomStayItem,
                                            QString::fromUtf8(c.meanwhile)),
                          0);
            }
            return std::nullopt;
        };
        const int code = stays.SaveOccupancy(QStringLiteral("103"), read, change);
        store.interceptor = nullptr;
        EXPECT_EQ(code, 0);
        EXPECT_EQ(compares, 2);
        const QString record = stored(kRoomDb, kRoomItem, QStringLiteral("103"));
        EXPECT_EQ(tavo::GetTagValue(record, kRoomGuestsTag), QString::fromUtf8(c.guests));
        EXPECT_EQ(tavo::GetTagValue(record, kRoomStatusTag), QString::fromUtf8(c.status));
        EXPECT_TRUE(sink.calls.isEmpty());
    }
}

TEST_F(RoomStayServiceTest, ACountThatCannotBeMadeIsToldAndTheRecordKeptAsItStands)
{
    const QString read = QStringLiteral("<房间号>103</房间号><住客数>2</住客数>");
    const auto count = [](const QString& record, int guests) {
        return tavo::ClientTag::SetTagValue(record, kRoomGuestsTag, QString::number(guests));
    };
    store.putItem(kRoomDb, kRoomItem, {{QStringLiteral("103"), read}});
    // One read of the stay that fails is tried once more.
    store.scriptReply(cmd::kReadRecord, kTimeoutReply);
    EXPECT_EQ(stays.SaveOccupancy(QStringLiteral("103"), read, count), 0);
    EXPECT_EQ(tavo::GetTagValue(stored(kRoomDb, kRoomItem, QStringLiteral("103")), kRoomGuestsTag), QStringLiteral("0"));
    ASSERT_EQ(store.WriteRecord(kRoomDb, kRoomItem, QStringLiteral("103"), read), 0);
    store.clearRequests();
    // The stay cannot be read before the compare: nothing is written.
    store.interceptor = [](const FakeRvlStore::Request& r) -> std::optional<QString> {
        if (r.command == cmd::kReadRecord && r.arg(tavo::protocol::arg::kKey) == kRoomStayItem)
            return kTimeoutReply;
        return std::nullopt;
    };
    EXPECT_NE(stays.SaveOccupancy(QStringLiteral("103"), read, count), 0);
    EXPECT_EQ(store.requestCount(cmd::kReplaceRecord), 0);
    EXPECT_EQ(stored(kRoomDb, kRoomItem, QStringLiteral("103")), read);
    // A room deleted meanwhile is not made anew.
    store.interceptor = nullptr;
    store.removeDatabase(kRoomDb);
    store.putItem(kRoomDb, kRoomItem, {});
    EXPECT_NE(stays.SaveOccupancy(QStringLiteral("103"), read, count), 0);
    EXPECT_EQ(stored(kRoomDb, kRoomItem, QStringLiteral("103")), QStringLiteral("<none>"));
    EXPECT_EQ(sink.messageTexts(), QStringList(2, QStringLiteral("103客房基本数据保存失败，退出系统，重新登录再试！")));
}

// The record's write landed; only the look at the stay after it got no
// answer: that read is told as what failed, the save is not, and the caller
// goes on as after a save that stands.
TEST_F(RoomStayServiceTest, ARecountUnreadAfterTheWriteLandedIsToldAsTheReadsFailure)
{
    const QString read = QStringLiteral("<房间号>103</房间号><房态>散客</房态><住客数>2</住客数>");
    store.putItem(kRoomDb, kRoomItem, {{QStringLiteral("103"), read}});
    store.putItem(RoomStayDatabase(QStringLiteral("103")), kRoomStayItem, {});
    ASSERT_EQ(store.WriteRecord(RoomStayDatabase(QStringLiteral("103")), QString(), kRoomStayItem,
                                QStringLiteral("<客人01>王五</客人01>")),
              0);
    int refused = 0;
    store.interceptor = [&](const FakeRvlStore::Request& r) -> std::optional<QString> {
        if (r.command == cmd::kReadRecord && r.arg(tavo::protocol::arg::kKey) == kRoomStayItem &&
            store.requestCount(cmd::kReplaceRecord) > 0) {
            ++refused;
            return kNoConnectionReply;
        }
        return std::nullopt;
    };
    const int code = stays.SaveOccupancy(QStringLiteral("103"), read, [](const QString& record, int guests) {
        return tavo::ClientTag::SetTagValue(record, kRoomGuestsTag, QString::number(guests));
    });
    store.interceptor = nullptr;
    EXPECT_EQ(code, 0);
    EXPECT_GT(refused, 0);
    EXPECT_EQ(store.requestCount(cmd::kReplaceRecord), 1);
    EXPECT_EQ(tavo::GetTagValue(stored(kRoomDb, kRoomItem, QStringLiteral("103")), kRoomGuestsTag), QStringLiteral("1"));
    ASSERT_EQ(sink.calls.size(), 1);
    EXPECT_EQ(sink.calls[0].text,
              QStringLiteral("客房103的入住信息核对读取失败：客房状态已经保存，请刷新房态后核对住客数！"));
    EXPECT_EQ(sink.calls[0].title, QStringLiteral("错误"));
}

// ---- A stay holds only guests its folio names there ----

// A guest block of folio F (…0001) or G (…0002).
QString Lodger(const char* name, const char* folio)
{
    return QStringLiteral("<客人姓名>%1</客人姓名><结账号>%2</结账号><证件号码>E%1</证件号码>")
        .arg(QString::fromUtf8(name), QString::fromUtf8(folio));
}
QString Beds(const QStringList& blocks)
{
    QString stay;
    for (int n = 0; n < blocks.size(); ++n)
        if (!blocks.at(n).isEmpty())
            stay += QStringLiteral("<客人%1>%2</客人%1>").arg(n + 1, 2, 10, QLatin1Char('0')).arg(blocks.at(n));
    return stay;
}

// 105 holds guests of two folios. A guest his folio does not list in 105
// (the folio names him in another room, or is not open: a stopped desk's
// late write) is taken out of the stay as read, by a compare-and-set, and
// logged; every guest his folio lists there stays, and so does a bed
// nobody's folio could name.
TEST_F(RoomStayServiceTest, AGuestHisFolioDoesNotListInTheRoomIsTakenOutOfItsStayAndLogged)
{
    const QString f = QStringLiteral("241001090001");
    const QString g = QStringLiteral("241001090002");
    const QString jia = Lodger("甲", "241001090001");
    const QString yi = Lodger("乙", "241001090001");
    const QString bing = Lodger("丙", "241001090002");
    // Beds no folio could name: no guest, and a 结账号 that is no folio number.
    const QString nameless = QStringLiteral("<房间号>105</房间号><床位>4</床位>");
    const QString numberless = Lodger("丁", "2410010900");
    const struct {
        const char* what;
        QMap<QString, QStringList> listed;
        QString stayAfter;
        QStringList logged;
    } cases[] = {
        {"everyone listed", {{f + "|105", {"甲", "乙"}}, {g + "|105", {"丙"}}}, Beds({jia, yi, bing, nameless, numberless}),
         {}},
        {"乙 listed in 201 only", {{f + "|105", {"甲"}}, {f + "|201", {"乙"}}, {g + "|105", {"丙"}}},
         Beds({jia, QString(), bing, nameless, numberless}),
         {"客房105：结账号241001090001的乙不在该结账号的本房间中，已移出"}},
        {"folio G not open", {{f + "|105", {"甲", "乙"}}}, Beds({jia, yi, QString(), nameless, numberless}),
         {"客房105：结账号241001090002的丙不在该结账号的本房间中，已移出"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        store.removeDatabase(RoomStayDatabase(QStringLiteral("105")));
        store.putItem(RoomStayDatabase(QStringLiteral("105")), kRoomStayItem, {});
        ASSERT_EQ(store.WriteRecord(RoomStayDatabase(QStringLiteral("105")), QString(), kRoomStayItem,
                                    Beds({jia, yi, bing, nameless, numberless})),
                  0);
        store.clearRequests();
        login.clearLog();
        test::RecordingFolioRegister folios;
        folios.listed = c.listed;
        const CheckedRead read = stays.ReadStayOfFolios(QStringLiteral("105"), folios);
        ASSERT_EQ(read.outcome, ReadOutcome::Found);
        EXPECT_EQ(tavo::TrimBlanks(read.value), tavo::TrimBlanks(c.stayAfter));
        EXPECT_EQ(stored(RoomStayDatabase(QStringLiteral("105")), QString(), kRoomStayItem),
                  tavo::TrimBlanks(c.stayAfter));
        // Each folio's register asked once, after the stay.
        EXPECT_EQ(folios.listingsAsked, (QStringList{f, g}));
        EXPECT_EQ(store.requestCount(cmd::kReplaceRecord), c.logged.isEmpty() ? 0 : 1);
        QStringList remarks;
        for (const auto& entry : login.log()) {
            EXPECT_EQ(entry.content, QStringLiteral("移出无效住客"));
            remarks.append(entry.remark);
        }
        EXPECT_EQ(remarks, c.logged);
        EXPECT_TRUE(sink.calls.isEmpty());
    }
}

// Nothing is decided on a guest who could not be judged, nor on a stay that
// changed since it was read: a register that gives no answer fails the read
// and writes nothing; a guest who came or left meanwhile makes the compare
// refuse, and the stay as it then stands is judged afresh (here the other
// desk's new guest is listed, and the phantom it left is still taken out).
TEST_F(RoomStayServiceTest, AStayIsJudgedOnlyOnWhatWasReadAndNeverOnAnUnansweredRegister)
{
    const QString f = QStringLiteral("241001090001");
    const QString jia = Lodger("甲", "241001090001");
    const QString ghost = Lodger("乙", "241001090002");
    store.putItem(RoomStayDatabase(QStringLiteral("105")), kRoomStayItem, {});
    ASSERT_EQ(store.WriteRecord(RoomStayDatabase(QStringLiteral("105")), QString(), kRoomStayItem, Beds({ghost})), 0);
    test::RecordingFolioRegister folios;
    folios.listed = {{f + "|105", {"甲"}}};
    folios.unreadable = {QStringLiteral("241001090002")};
    store.clearRequests();
    EXPECT_EQ(stays.ReadStayOfFolios(QStringLiteral("105"), folios).outcome, ReadOutcome::Failed);
    EXPECT_EQ(store.requestCount(cmd::kReplaceRecord), 0);
    EXPECT_TRUE(login.log().isEmpty());

    folios.unreadable.clear();
    bool came = false;
    store.interceptor = [&](const FakeRvlStore::Request& r) -> std::optional<QString> {
        if (!came && r.command == cmd::kReplaceRecord) {
            came = true;
            EXPECT_EQ(store.WriteRecord(RoomStayDatabase(QStringLiteral("105")), QString(), kRoomStayItem,
                                        Beds({ghost, jia})),
                      0);
        }
        return std::nullopt;
    };
    const CheckedRead read = stays.ReadStayOfFolios(QStringLiteral("105"), folios);
    store.interceptor = nullptr;
    ASSERT_TRUE(came);
    ASSERT_EQ(read.outcome, ReadOutcome::Found);
    EXPECT_EQ(tavo::TrimBlanks(read.value), Beds({QString(), jia}));
    EXPECT_EQ(stored(RoomStayDatabase(QStringLiteral("105")), QString(), kRoomStayItem), Beds({QString(), jia}));
    EXPECT_EQ(login.log().size(), 1);

    // A register kept nowhere (the stand-in) lists everyone: nothing is taken out.
    NoFolioRegister none;
    ASSERT_EQ(store.WriteRecord(RoomStayDatabase(QStringLiteral("105")), QString(), kRoomStayItem, Beds({ghost})), 0);
    EXPECT_EQ(tavo::TrimBlanks(stays.ReadStayOfFolios(QStringLiteral("105"), none).value), Beds({ghost}));
}

// ---- A room holding guests keeps a status that shows them ----

// 105 (one guest's room) after an operation's stay write, or after the
// board's change: a room whose stay holds a guest his folio names there gets
// the guests' status back, whatever it was set to meanwhile, counts him, and
// the status replaced is logged; a room that shows them already, or holds
// nobody, is left as it stands; a guest his folio does not name there (read
// with the folios) gives the room nothing.
TEST_F(RoomStayServiceTest, ARoomHoldingGuestsGetsTheirStatusBackAndTheStatusItReplacedIsLogged)
{
    const QString f = QStringLiteral("241001090001");
    const QString yi = Lodger("乙", "241001090001") + QStringLiteral("<房态>住房</房态>");
    const QString record = QStringLiteral("<房间号>105</房间号><床位数>1</床位数>");
    const auto shown = [&](const char* status, int guests) {
        QString value = record + QStringLiteral("<房态>%1</房态>").arg(QString::fromUtf8(status));
        return guests < 0 ? value : value + QStringLiteral("<住客数>%1</住客数>").arg(guests);
    };
    using Outcome = OccupiedStatus::Outcome;
    const struct {
        const char* what;
        QString stay;
        QString before;
        const char* status;    // asked for ("" the guests' own)
        bool byFolios;         // read with the folios: 乙 is listed in 107 only
        bool freeShowsGuests;  // 免费 counts as a status that shows guests
        QString after;
        Outcome outcome;
        QStringList logged;
    } cases[] = {
        {"set to 维修 meanwhile", Beds({yi}), shown("维修", 0), "", false, false, shown("住房", 1), Outcome::Restored,
         {"房间:105从：维修变为:住房"}},
        {"set empty by hand, no status", Beds({yi}), record, "", false, false, shown("住房", 1), Outcome::Restored,
         {"房间:105从：变为:住房"}},
        {"the status asked for", Beds({yi}), shown("住房", 1), "散客", false, false, shown("散客", 1),
         Outcome::Restored, {"房间:105从：住房变为:散客"}},
        {"shown, miscounted", Beds({yi}), shown("住房", 0), "", false, false, shown("住房", 1), Outcome::Restored, {}},
        {"shown and counted", Beds({yi}), shown("住房", 1), "", false, false, shown("住房", 1), Outcome::Shown, {}},
        {"a status that shows guests too", Beds({yi}), shown("免费", 1), "", false, true, shown("免费", 1),
         Outcome::Shown, {}},
        {"nobody in the stay", QString(), shown("维修", 0), "", false, false, shown("维修", 0), Outcome::Shown, {}},
        {"a guest his folio names elsewhere", Beds({yi}), shown("维修", 0), "", true, false, shown("维修", 0),
         Outcome::Shown, {"客房105：结账号241001090001的乙不在该结账号的本房间中，已移出"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        store.removeDatabase(kRoomDb);
        store.putItem(kRoomDb, kRoomItem, {{QStringLiteral("105"), c.before}});
        store.removeDatabase(RoomStayDatabase(QStringLiteral("105")));
        store.putItem(RoomStayDatabase(QStringLiteral("105")), kRoomStayItem, {});
        ASSERT_EQ(store.WriteRecord(RoomStayDatabase(QStringLiteral("105")), QString(), kRoomStayItem, c.stay), 0);
        store.clearRequests();
        login.clearLog();
        test::RecordingFolioRegister folios;
        folios.listed = {{f + "|107", {"乙"}}};
        const OccupiedStatus out = stays.RestoreOccupiedStatus(
            QStringLiteral("105"), QString::fromUtf8(c.status), QString(), c.byFolios ? &folios : nullptr,
            [&c](const QString& status) { return c.freeShowsGuests && status == QStringLiteral("免费"); });
        EXPECT_EQ(out.outcome, c.outcome);
        const QString after = stored(kRoomDb, kRoomItem, QStringLiteral("105"));
        for (const QString& tag : {kRoomStatusTag, kRoomGuestsTag, QStringLiteral("床位数")})
            EXPECT_EQ(tavo::GetTagValue(after, tag), tavo::GetTagValue(c.after, tag)) << tag.toStdString();
        if (c.outcome == Outcome::Shown)
            EXPECT_EQ(store.requestCount(cmd::kReplaceRecord), c.byFolios ? 1 : 0);
        QStringList remarks;
        for (const auto& entry : login.log())
            remarks.append(entry.remark);
        EXPECT_EQ(remarks, c.logged);
        if (!c.logged.isEmpty() && !c.byFolios)
            EXPECT_EQ(login.log().value(0).content, QStringLiteral("恢复住客房态"));
        EXPECT_EQ(out.statusGivenBack(), c.outcome == Outcome::Restored && !c.logged.isEmpty());
        EXPECT_TRUE(sink.calls.isEmpty());
    }
}

// The guests left between the read and the compare: the room is left as it
// stands; a stay that cannot be read writes nothing and tells nothing (the
// caller tells it).
TEST_F(RoomStayServiceTest, ARoomEmptiedMeanwhileOrUnreadKeepsItsStatus)
{
    const QString yi = Lodger("乙", "241001090001") + QStringLiteral("<房态>住房</房态>");
    const QString before = QStringLiteral("<房间号>105</房间号><房态>维修</房态><住客数>0</住客数>");
    store.putItem(kRoomDb, kRoomItem, {{QStringLiteral("105"), before}});
    store.putItem(RoomStayDatabase(QStringLiteral("105")), kRoomStayItem, {});
    ASSERT_EQ(store.WriteRecord(RoomStayDatabase(QStringLiteral("105")), QString(), kRoomStayItem, Beds({yi})), 0);
    int stayReads = 0;
    store.interceptor = [&](const FakeRvlStore::Request& r) -> std::optional<QString> {
        if (r.command == cmd::kReadRecord && r.arg(tavo::protocol::arg::kKey) == kRoomStayItem && ++stayReads == 2)
            EXPECT_EQ(store.WriteRecord(RoomStayDatabase(QStringLiteral("105")), QString(), kRoomStayItem, QString()), 0);
        return std::nullopt;
    };
    EXPECT_EQ(stays.RestoreOccupiedStatus(QStringLiteral("105")).outcome, OccupiedStatus::Outcome::Shown);
    EXPECT_EQ(stored(kRoomDb, kRoomItem, QStringLiteral("105")), before);

    ASSERT_EQ(store.WriteRecord(RoomStayDatabase(QStringLiteral("105")), QString(), kRoomStayItem, Beds({yi})), 0);
    store.interceptor = [](const FakeRvlStore::Request& r) -> std::optional<QString> {
        if (r.command == cmd::kReadRecord && r.arg(tavo::protocol::arg::kKey) == kRoomStayItem)
            return kTimeoutReply;
        return std::nullopt;
    };
    store.clearRequests();
    EXPECT_EQ(stays.RestoreOccupiedStatus(QStringLiteral("105")).outcome, OccupiedStatus::Outcome::Unread);
    store.interceptor = nullptr;
    EXPECT_EQ(store.requestCount(cmd::kReplaceRecord), 0);
    EXPECT_EQ(stored(kRoomDb, kRoomItem, QStringLiteral("105")), before);
    EXPECT_TRUE(login.log().isEmpty());
    EXPECT_TRUE(sink.calls.isEmpty());
}

// Whoever asks (a kept check-in settled from the keeper's file names the
// status it wants), a room holding a guest is given only a status that shows
// guests: one of 入住房态, or a desk-only one; never one named like a vacant
// status. A status asked for that shows none is refused and logged; the
// guest's own takes its place when the room shows none of his; when none of
// them shows guests only the count is put right and the clerk is told.
TEST_F(RoomStayServiceTest, ARoomHoldingGuestsIsNeverGivenAStatusThatShowsNoneWhoeverAsks)
{
    const QString yi = Lodger("乙", "241001090001") + QStringLiteral("<房态>住房</房态>");
    const QString tampered = Lodger("乙", "241001090001") + QStringLiteral("<房态>空房</房态>");
    const auto shown = [](const char* status, int guests) {
        return QStringLiteral("<房间号>105</房间号><床位数>1</床位数><房态>%1</房态><住客数>%2</住客数>")
            .arg(QString::fromUtf8(status))
            .arg(guests);
    };
    using Outcome = OccupiedStatus::Outcome;
    const struct {
        const char* what;
        QString stay;
        QString before;
        const char* asked;
        QString after;
        Outcome outcome;
        const char* refused;
        QStringList logged;  // content|remark
        QStringList told = {};
    } cases[] = {
        {"空房 asked for an occupied room", Beds({yi}), shown("住房", 1), "空房", shown("住房", 1), Outcome::Shown, "空房",
         {"拒绝恢复房态|房间:105从：住房变为:空房"}},
        {"空房 asked for a room set under repair meanwhile", Beds({yi}), shown("维修", 0), "空房", shown("住房", 1),
         Outcome::Restored, "空房", {"拒绝恢复房态|房间:105从：维修变为:空房", "恢复住客房态|房间:105从：维修变为:住房"}},
        {"维修 asked for", Beds({yi}), shown("维修", 0), "维修", shown("住房", 1), Outcome::Restored, "维修",
         {"拒绝恢复房态|房间:105从：维修变为:维修", "恢复住客房态|房间:105从：维修变为:住房"}},
        {"a status of neither list", Beds({yi}), shown("空房", 0), "待扫", shown("住房", 1), Outcome::Restored, "待扫",
         {"拒绝恢复房态|房间:105从：空房变为:待扫", "恢复住客房态|房间:105从：空房变为:住房"}},
        // 散客 sells a shared room's free beds and shows its guests.
        {"a desk-only status that also sells", Beds({yi}), shown("维修", 0), "散客", shown("散客", 1),
         Outcome::Restored, "", {"恢复住客房态|房间:105从：维修变为:散客"}},
        {"the guest's own status shows none either", Beds({tampered}), shown("维修", 0), "", shown("维修", 1),
         Outcome::Restored, "空房", {"拒绝恢复房态|房间:105从：维修变为:空房"},
         {"客房105已经登记入住，房态仍为维修，请核对房态"}},
        {"counted already, and nothing shows the guest", Beds({tampered}), shown("维修", 1), "", shown("维修", 1),
         Outcome::Shown, "空房", {"拒绝恢复房态|房间:105从：维修变为:空房"},
         {"客房105已经登记入住，房态仍为维修，请核对房态"}},
        {"the room shows the vacant status asked for", Beds({yi}), shown("空房", 1), "空房", shown("住房", 1),
         Outcome::Restored, "空房", {"拒绝恢复房态|房间:105从：空房变为:空房", "恢复住客房态|房间:105从：空房变为:住房"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        store.removeDatabase(kRoomDb);
        store.putItem(kRoomDb, kRoomItem, {{QStringLiteral("105"), c.before}});
        store.removeDatabase(RoomStayDatabase(QStringLiteral("105")));
        store.putItem(RoomStayDatabase(QStringLiteral("105")), kRoomStayItem, {});
        ASSERT_EQ(store.WriteRecord(RoomStayDatabase(QStringLiteral("105")), QString(), kRoomStayItem, c.stay), 0);
        login.clearLog();
        const OccupiedStatus out = stays.RestoreOccupiedStatus(QStringLiteral("105"), QString::fromUtf8(c.asked));
        EXPECT_EQ(out.outcome, c.outcome);
        EXPECT_TRUE(out.ok());
        EXPECT_EQ(out.refused, QString::fromUtf8(c.refused));
        EXPECT_EQ(stored(kRoomDb, kRoomItem, QStringLiteral("105")), c.after);
        QStringList logged;
        for (const auto& entry : login.log())
            logged.append(entry.content + QLatin1Char('|') + entry.remark);
        EXPECT_EQ(logged, c.logged);
        EXPECT_EQ(sink.messageTexts(), c.told);
        EXPECT_EQ(out.unshown, !c.told.isEmpty());
        sink.calls.clear();
    }

    // The lists unread: nothing is given, written or logged; the caller
    // tells the read failed.
    store.removeDatabase(kRoomDb);
    store.putItem(kRoomDb, kRoomItem, {{QStringLiteral("105"), shown("维修", 0)}});
    ASSERT_EQ(store.WriteRecord(RoomStayDatabase(QStringLiteral("105")), QString(), kRoomStayItem, Beds({yi})), 0);
    login.clearLog();
    store.clearRequests();
    store.interceptor = [](const FakeRvlStore::Request& r) -> std::optional<QString> {
        if (r.command == cmd::kReadRecord && r.arg(tavo::protocol::arg::kKey) == kCheckInStatusCategory)
            return kTimeoutReply;
        return std::nullopt;
    };
    EXPECT_EQ(stays.RestoreOccupiedStatus(QStringLiteral("105"), QStringLiteral("住房")).outcome, Outcome::Unread);
    store.interceptor = nullptr;
    EXPECT_EQ(store.requestCount(cmd::kReplaceRecord), 0);
    EXPECT_EQ(stored(kRoomDb, kRoomItem, QStringLiteral("105")), shown("维修", 0));
    EXPECT_TRUE(login.log().isEmpty());
}

// A real hotel lists its check-in statuses among those it sells too (a room
// with a free bed is offered and still shows its guests): the demo hotel's
// 住人, 包房 and 钟点 stand in both lists. A room set under repair, offered
// (空房) or left dirty (脏房) between a check-in's writes gets its guest's
// status back; a status asked for that shows none falls back to the
// statuses of the guests in the stay, in their order.
TEST_F(RoomStayServiceTest, AStatusInBothListsIsGivenBackAndTheGuestsStatusesAreTheFallback)
{
    store.removeDatabase(CategoryDatabase());
    const auto entries = [](std::initializer_list<const char*> names) {
        QList<QPair<QString, QString>> records;
        for (const char* name : names)
            records.append({QStringLiteral("记录%1").arg(records.size() + 1, 2, 10, QLatin1Char('0')),
                            QStringLiteral("<内容>%1</内容>").arg(QString::fromUtf8(name))});
        return records;
    };
    store.putItem(CategoryDatabase(), kCheckInStatusCategory, entries({"住人", "包房", "钟点"}));
    store.putItem(CategoryDatabase(), kSellableStatusCategory, entries({"空房", "住人", "包房", "钟点"}));
    const auto guest = [](const char* name, const char* status) {
        return Lodger(name, "241001090001") + QStringLiteral("<房态>%1</房态>").arg(QString::fromUtf8(status));
    };
    const auto shown = [](const char* status, int guests) {
        return QStringLiteral("<房间号>105</房间号><床位数>2</床位数><房态>%1</房态><住客数>%2</住客数>")
            .arg(QString::fromUtf8(status))
            .arg(guests);
    };
    const struct {
        const char* what;
        QString stay;
        const char* before;
        const char* asked;
        const char* after;
        QStringList logged;
    } cases[] = {
        {"维修 set between the writes, 住人 asked", Beds({guest("乙", "住人")}), "维修", "住人", "住人",
         {"恢复住客房态|房间:105从：维修变为:住人"}},
        {"空房 set between the writes, 住人 asked", Beds({guest("乙", "住人")}), "空房", "住人", "住人",
         {"恢复住客房态|房间:105从：空房变为:住人"}},
        {"脏房 set between the writes, the guest's own", Beds({guest("乙", "住人")}), "脏房", "", "住人",
         {"恢复住客房态|房间:105从：脏房变为:住人"}},
        {"a status asked for that shows none, the guest's own in its place", Beds({guest("乙", "住人")}), "维修", "脏房",
         "住人", {"拒绝恢复房态|房间:105从：维修变为:脏房", "恢复住客房态|房间:105从：维修变为:住人"}},
        {"the first guest's status shows none, the second's does", Beds({guest("乙", "空房"), guest("丙", "钟点")}), "维修",
         "", "钟点", {"拒绝恢复房态|房间:105从：维修变为:空房", "恢复住客房态|房间:105从：维修变为:钟点"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        store.removeDatabase(kRoomDb);
        store.putItem(kRoomDb, kRoomItem, {{QStringLiteral("105"), shown(c.before, 0)}});
        store.removeDatabase(RoomStayDatabase(QStringLiteral("105")));
        store.putItem(RoomStayDatabase(QStringLiteral("105")), kRoomStayItem, {});
        ASSERT_EQ(store.WriteRecord(RoomStayDatabase(QStringLiteral("105")), QString(), kRoomStayItem, c.stay), 0);
        login.clearLog();
        const OccupiedStatus out = stays.RestoreOccupiedStatus(QStringLiteral("105"), QString::fromUtf8(c.asked));
        EXPECT_EQ(out.outcome, OccupiedStatus::Outcome::Restored);
        EXPECT_TRUE(out.statusGivenBack());
        EXPECT_FALSE(out.unshown);
        EXPECT_EQ(stored(kRoomDb, kRoomItem, QStringLiteral("105")),
                  shown(c.after, StayGuestCount(c.stay)));
        QStringList logged;
        for (const auto& entry : login.log())
            logged.append(entry.content + QLatin1Char('|') + entry.remark);
        EXPECT_EQ(logged, c.logged);
        EXPECT_TRUE(sink.calls.isEmpty());
    }
}

// ---- A room an operation empties ----

// The status a room takes once an operation took its last guests out, decided
// on the record as it stands when the operation writes it: the after-use
// status over the status the room showed its guests with (the record read
// before the stay write, while its stay held guests or it counted some), or
// over a status that shows guests; a status set meanwhile that shows none
// stays, and is logged once written when it differs from the one read.
TEST(RoomEmptyingRule, TheAfterUseStatusGoesOnlyOverTheStatusTheRoomShowedItsGuestsWith)
{
    // `guests` "" leaves 住客数 out, as a count cleared leaves it.
    const auto record = [](const char* status, const char* guests) {
        const QString value = QStringLiteral("<房间号>102</房间号><房态>%1</房态>").arg(QString::fromUtf8(status));
        return *guests ? value + QStringLiteral("<住客数>%1</住客数>").arg(QString::fromUtf8(guests)) : value;
    };
    const struct {
        const char* what;
        QString read;
        bool held;
        QString current;
        int guests;
        QString after;
        const char* logged;  // the remark, "" none
    } cases[] = {
        {"nothing set meanwhile", record("住房", "1"), true, record("住房", "1"), 0, record("待扫", ""), ""},
        {"the board's 维修 after the stay write", record("住房", "1"), true, record("维修", "0"), 0,
         record("维修", ""), "房间:102保留：维修未改为:待扫"},
        {"the board's 空房 after the stay write", record("住房", "1"), true, record("空房", "0"), 0,
         record("空房", ""), "房间:102保留：空房未改为:待扫"},
        {"under repair with its guest when read", record("维修", "1"), true, record("维修", "1"), 0,
         record("待扫", ""), ""},
        {"under repair, its stay holding the guest, counted apart", record("维修", "0"), true, record("维修", "0"), 0,
         record("待扫", ""), ""},
        // A retry after the stay write: the stay read empty.
        {"still counting the guest who left", record("住房", "1"), false, record("住房", "1"), 0, record("待扫", ""), ""},
        {"set under repair before the retry read it", record("维修", "0"), false, record("维修", "0"), 0,
         record("维修", ""), ""},
        {"a status the guest showed, set back meanwhile", record("维修", "0"), false, record("住房", "0"), 0,
         record("待扫", ""), ""},
        {"a desk-only status", record("空房", "0"), false, record("包房", "0"), 0, record("待扫", ""), ""},
        // A room its folio named that held nobody: nothing replaced.
        {"a room nobody stood in", record("空房", "0"), false, record("空房", "0"), 0, record("空房", ""), ""},
        // No record read before the stay write: kept, logged only when the
        // operation took guests out.
        {"no record read, the stay held guests", QString(), true, record("维修", "0"), 0, record("维修", ""),
         "房间:102保留：维修未改为:待扫"},
        {"no record read, nobody in the stay", QString(), false, record("空房", "0"), 0, record("空房", ""), ""},
        {"guests left in it", record("住房", "2"), true, record("维修", "2"), 1, record("维修", "1"), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RoomEmptying emptying(QStringLiteral("102"), c.read, c.held, {QStringLiteral("住房")}, QStringLiteral("待扫"));
        EXPECT_EQ(emptying.counted(c.current, c.guests, QString()), c.after);
        MemoryLoginState login;
        emptying.logKept(login);
        ASSERT_EQ(login.log().size(), QString::fromUtf8(c.logged).isEmpty() ? 0 : 1);
        if (!login.log().isEmpty()) {
            EXPECT_EQ(login.log().at(0).content, QStringLiteral("保留现有房态"));
            EXPECT_EQ(login.log().at(0).remark, QString::fromUtf8(c.logged));
        }
    }
    // The count an empty room is left with is the caller's.
    RoomEmptying emptying(QStringLiteral("102"), record("住房", "1"), true, {}, QStringLiteral("待扫"));
    EXPECT_EQ(emptying.counted(record("维修", "0"), 0, QStringLiteral("0")), record("维修", "0"));
}

// ---- Room lists ----

QStringList Rooms(const QList<RoomRow>& rows)
{
    QStringList rooms;
    for (const RoomRow& row : rows)
        rooms << row.room;
    return rooms;
}

TEST_F(RoomStayServiceTest, TheDeskListsFreeBedsOfWholeStatusNamesInGridOrder)
{
    auto room = [](const char* status, int beds, int guests) {
        return QStringLiteral("<房态>%1</房态><床位数>%2</床位数><住客数>%3</住客数>")
            .arg(QString::fromUtf8(status))
            .arg(beds)
            .arg(guests);
    };
    store.putItem(kRoomDb, kRoomItem,
                  {{QStringLiteral("100"), room("空闲房", 2, 0)},
                   {QStringLiteral("12"), room("空闲房", 2, 2)},  // stale count, first in the store
                   {QStringLiteral("30"), room("空闲", 2, 0)},    // a name inside the selected one
                   {QStringLiteral("8"), room("空闲房", 1, 0)},
                   {QStringLiteral("9"), room("包房", 2, 1)},
                   {QStringLiteral("77"), QStringLiteral("<床位数>1</床位数>")}});
    EXPECT_EQ(Rooms(LoadKxkfQd(store, QStringLiteral("空闲房,"), RoomListing::FreeBeds)),
              QStringList({"8", "12", "100"}));
    EXPECT_EQ(Rooms(LoadKxkfQd(store, QStringLiteral("包房,空房,"), RoomListing::FreeBeds)),
              QStringList({"9", "77"}));
    EXPECT_EQ(Rooms(LoadKxkfQd(store, QStringLiteral("包房,空闲房,"), RoomListing::Occupied)), QStringList({"9"}));
}

TEST(RoomListLoader, ListingTests)
{
    const QStringList statuses{QStringLiteral("包房"), QStringLiteral("空房")};
    struct Case {
        const char* record;
        bool desk, change;
    } cases[] = {
        {"<房态>包房</房态><床位数>3</床位数><住客数>2</住客数>", true, true},
        {"<房态>包房</房态><床位数>2</床位数><住客数>2</住客数>", false, true},
        {"<房态>包房</房态><床位数>2</床位数>", true, false},
        {"<床位数>2</床位数><住客数>2</住客数>", true, false},  // no status: 空房, no guests counted
        {"<房态>包房</房态><床位数>abc</床位数>", false, false},
        {"<房态>散客</房态><床位数>2</床位数>", false, false},
    };
    for (const Case& c : cases) {
        const QString record = QString::fromUtf8(c.record);
        EXPECT_EQ(IsListedRoom(record, statuses, RoomListing::FreeBeds), c.desk) << c.record;
        EXPECT_EQ(IsListedRoom(record, statuses, RoomListing::Occupied), c.change) << c.record;
    }
}

}  // namespace

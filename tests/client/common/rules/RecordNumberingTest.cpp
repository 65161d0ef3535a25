// The number after a key, and the safe claim of a record number against the
// in-memory store.
#include "client/common/rules/RecordNumbering.h"
#include "client/core/CommandExchange.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TextUtil.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/TestWriteKeeper.h"
#include "tests/support/FakeRvlStore.h"

#include <gtest/gtest.h>

using namespace hostra;

TEST(NextRecordNoAfter, FollowsTheKeysNumberOnItsDigits)
{
    const struct {
        const char* key;
        const char* next;  // nullptr: cannot be followed
    } cases[] = {
        {"10", "11"},
        {"007", "8"},
        {"12345678901234567890", "12345678901234567891"},
        {"99999999999999999999", "100000000000000000000"},
        {"2.5", "3"},  // halves to the even number
        {"3.5", "5"},
        {"2.5001", "4"},
        {"-5", "-4"},
        {"-1", "0"},
        {"-0.4", "1"},
        {" 1 2 ", "13"},  // blanks are no part of the number, as Val reads it
        {"abc", "1"},
        {"12abc", "13"},
        {"1E3", "1001"},
        {"1E", "2"},
        {"&H10", "17"},
        {"1E400", nullptr},
        {"9.1E15", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const std::optional<QString> next = NextRecordNoAfter(QString::fromUtf8(c.key));
        if (c.next)
            EXPECT_EQ(next.value_or(QStringLiteral("<none>")), QString::fromUtf8(c.next));
        else
            EXPECT_FALSE(next.has_value()) << next->toStdString();
    }
}

TEST(ClaimNextRecordNo, AKeyBeyondAMachineIntegerIsFollowedAndOneThatCannotBeStopsTheClaim)
{
    tavo::ui::RecordingMessageSink sink;
    FakeRvlStore store;
    MemoryLoginState login;
    const QString db = QStringLiteral("ZH\1004.RVL");
    const QString item = QStringLiteral("账目");
    store.putItem(db, item, {{QStringLiteral("12345678901234567890"), QStringLiteral("<金额>1</金额>")}});
    store.scriptReply(QStringLiteral("字段查找"), QStringLiteral("<记录清单>\r\n12345678901234567890\r\n</记录清单>\r\n"), 1);
    EXPECT_EQ(ClaimNextRecordNo(store, login, db, item, QStringLiteral("<金额>2</金额>")).key,
              QStringLiteral("12345678901234567891"));
    EXPECT_TRUE(store.record(db, item, QStringLiteral("12345678901234567891")).has_value());
    EXPECT_TRUE(sink.calls.isEmpty());

    store.scriptReply(QStringLiteral("字段查找"), QStringLiteral("<记录清单>\r\n1E400\r\n</记录清单>\r\n"), 1);
    const int writes = store.requestCount(tavo::protocol::cmd::kReplaceRecord);
    EXPECT_EQ(ClaimNextRecordNo(store, login, db, item, QStringLiteral("<金额>3</金额>")).result, ClaimResult::Failed);
    EXPECT_EQ(store.requestCount(tavo::protocol::cmd::kReplaceRecord), writes);
    ASSERT_EQ(sink.messageTexts().size(), 1);
    EXPECT_EQ(sink.messageTexts().at(0), "账目中最大的记录号无法顺延出下一个编号，记录未能保存");
}

TEST(ClaimNextRecordNo, SkipsANumberTakenMeanwhileWithoutTouchingIt)
{
    tavo::ui::RecordingMessageSink sink;
    FakeRvlStore store;
    MemoryLoginState login;
    const QString db = QStringLiteral("ZH\\1001.RVL");
    store.putItem(db, QStringLiteral("账目"),
                  {{QStringLiteral("4"), QStringLiteral("<金额>40</金额>")},
                   {QStringLiteral("3"), QStringLiteral("<金额>30</金额>")}});
    // The search still answers 3, as on a terminal that looked before 4 was written.
    store.scriptReply(QStringLiteral("字段查找"), QStringLiteral("<记录清单>\r\n3\r\n</记录清单>\r\n"), -1);

    EXPECT_EQ(ClaimNextRecordNo(store, login, db, QStringLiteral("账目"), QStringLiteral("<金额>50</金额>")).key,
              QStringLiteral("5"));
    auto stored = [&](const char* key) {
        return tavo::TrimBlanks(store.record(db, QStringLiteral("账目"), QString::fromUtf8(key)).value_or(QString()));
    };
    EXPECT_EQ(stored("4"), QStringLiteral("<金额>40</金额>"));
    EXPECT_EQ(stored("5"), QStringLiteral("<金额>50</金额>"));
    EXPECT_TRUE(sink.calls.isEmpty());
    EXPECT_TRUE(login.log().isEmpty());
}

// Another terminal's entry under the number proposed is never written over,
// so there is nothing to write back (which could itself fail): the claim
// moves on to the next number with no write-back and nothing to report.
TEST(ClaimNextRecordNo, ATakenNumberIsNeverWrittenOverSoNothingNeedsRestoring)
{
    tavo::ui::RecordingMessageSink sink;
    FakeRvlStore store;
    MemoryLoginState login;
    const QString db = QStringLiteral("ZH\\1002.RVL");
    store.putItem(db, QStringLiteral("账目"), {{QStringLiteral("1"), QStringLiteral("<金额>10</金额>")}});
    store.scriptReply(QStringLiteral("字段查找"), QStringLiteral("<记录清单>\r\n0\r\n</记录清单>\r\n"), -1);
    store.scriptReply(QStringLiteral("修改记录"), QStringLiteral("<ERROR>\r\n记录保存错误！\r\n</ERROR>\r\n"), 2);

    EXPECT_EQ(ClaimNextRecordNo(store, login, db, QStringLiteral("账目"), QStringLiteral("<金额>20</金额>")).key,
              QStringLiteral("2"));
    EXPECT_EQ(store.requestCount(QStringLiteral("修改记录")), 0);
    EXPECT_EQ(tavo::TrimBlanks(store.record(db, QStringLiteral("账目"), QStringLiteral("1")).value_or(QString())),
              QStringLiteral("<金额>10</金额>"));
    EXPECT_TRUE(sink.calls.isEmpty());
    EXPECT_TRUE(login.log().isEmpty());
}

namespace {

const QString kArrivals = QStringLiteral("kszl\\rzjl\\261214.rvl");
const QString kArrivalItem = QStringLiteral("客人入住记录");

}  // namespace

TEST(ClaimRecordKey, AReplyLostAfterTheStoreChangedCountsAsSavedOnce)
{
    tavo::ui::RecordingMessageSink sink;
    FakeRvlStore store;
    MemoryLoginState login;
    store.putItem(kArrivals, kArrivalItem, {});
    // The store takes the write, then the answer is lost.
    store.scriptReplyAfterServing(tavo::protocol::cmd::kReplaceRecord, hostra::kTimeoutReply);
    const QString block = QStringLiteral("\r\n<客人01><姓名>张三</姓名></客人01>\r\n");

    EXPECT_EQ(ClaimNextRecordNo(store, login, kArrivals, kArrivalItem, block).key, QStringLiteral("1"));
    // Settled by reading the key: no second write.
    EXPECT_EQ(store.requestCount(tavo::protocol::cmd::kReplaceRecord), 1);
    EXPECT_TRUE(store.record(kArrivals, kArrivalItem, QStringLiteral("1")).has_value());
    EXPECT_FALSE(store.record(kArrivals, kArrivalItem, QStringLiteral("2")).has_value());
    EXPECT_TRUE(sink.calls.isEmpty());
    EXPECT_TRUE(login.log().isEmpty());
}

// The first claim in a database that does not exist yet is refused for
// sure; the write into the database just created is sent, and a lost answer
// to it is recognised by reading the key instead of failing the save.
TEST(ClaimRecordKey, InANewDatabaseALostAnswerToTheFirstRealWriteIsStillOurs)
{
    tavo::ui::RecordingMessageSink sink;
    FakeRvlStore store;
    MemoryLoginState login;
    const QString db = QStringLiteral("Gys\\Gys.RVL");
    int replaces = 0;
    bool serving = false;
    store.interceptor = [&](const FakeRvlStore::Request& request) -> std::optional<QString> {
        if (serving || request.command != tavo::protocol::cmd::kReplaceRecord || ++replaces != 2)
            return std::nullopt;
        // The second 替换记录 is served, its answer lost.
        serving = true;
        store.ReplaceRecord(db, QStringLiteral("供应商记录"), QStringLiteral("000001"), QStringLiteral("<名称>甲</名称>"));
        serving = false;
        return hostra::kTimeoutReply;
    };
    EXPECT_EQ(ClaimRecordKey(store, login, db, QStringLiteral("供应商记录"), QStringLiteral("000001"),
                             QStringLiteral("<名称>甲</名称>")),
              ClaimResult::Claimed);
    EXPECT_EQ(replaces, 2);
    EXPECT_EQ(store.record(db, QStringLiteral("供应商记录"), QStringLiteral("000001")).value_or(QString()).trimmed(),
              QStringLiteral("<名称>甲</名称>"));
    EXPECT_TRUE(sink.calls.isEmpty());

    // In a database that exists, two refusals each read as not written fail:
    // no third write.
    FakeRvlStore existing;
    existing.putItem(db, QStringLiteral("供应商记录"), {});
    existing.scriptReply(tavo::protocol::cmd::kReplaceRecord, hostra::kTimeoutReply, 2);
    EXPECT_EQ(ClaimRecordKey(existing, login, db, QStringLiteral("供应商记录"), QStringLiteral("000001"),
                             QStringLiteral("<名称>甲</名称>")),
              ClaimResult::Failed);
    EXPECT_EQ(existing.requestCount(tavo::protocol::cmd::kReplaceRecord), 2);
}

TEST(ClaimRecordKey, AWriteRefusedTwiceStoresNothing)
{
    tavo::ui::RecordingMessageSink sink;
    FakeRvlStore store;
    MemoryLoginState login;
    store.putItem(kArrivals, kArrivalItem, {});
    store.scriptReply(tavo::protocol::cmd::kReplaceRecord, QStringLiteral("<ERROR>\r\n记录保存错误！\r\n</ERROR>\r\n"), 2);

    EXPECT_EQ(ClaimNextRecordNo(store, login, kArrivals, kArrivalItem, QStringLiteral("<姓名>李四</姓名>")).result,
              ClaimResult::Failed);
    EXPECT_EQ(store.requestCount(tavo::protocol::cmd::kReplaceRecord), 2);
    EXPECT_FALSE(store.record(kArrivals, kArrivalItem, QStringLiteral("1")).has_value());
}

TEST(ClaimRecordKey, AfterALostReplyAnotherTerminalsValueIsTakenAndRestored)
{
    tavo::ui::RecordingMessageSink sink;
    FakeRvlStore store;
    MemoryLoginState login;
    store.putItem(kArrivals, kArrivalItem, {{QStringLiteral("1"), QStringLiteral("<姓名>王五</姓名>")}});
    store.scriptReply(tavo::protocol::cmd::kReplaceRecord, hostra::kTimeoutReply);

    EXPECT_EQ(ClaimRecordKey(store, login, kArrivals, kArrivalItem, QStringLiteral("1"),
                             QStringLiteral("<姓名>李四</姓名>")),
              ClaimResult::Taken);
    EXPECT_EQ(tavo::TrimBlanks(store.record(kArrivals, kArrivalItem, QStringLiteral("1")).value_or(QString())),
              QStringLiteral("<姓名>王五</姓名>"));
}

TEST(ClaimNextRecordNo, BuildsTheValueFromTheNumberClaimed)
{
    tavo::ui::RecordingMessageSink sink;
    FakeRvlStore store;
    MemoryLoginState login;
    const QString db = QStringLiteral("ZH\\1003.RVL");
    store.putItem(db, QStringLiteral("账目"), {{QStringLiteral("4"), QStringLiteral("<序号>4</序号>")}});
    store.scriptReply(QStringLiteral("字段查找"), QStringLiteral("<记录清单>\r\n3\r\n</记录清单>\r\n"), 1);

    EXPECT_EQ(ClaimNextRecordNo(store, login, db, QStringLiteral("账目"),
                                [](const QString& key) { return QStringLiteral("<序号>%1</序号>").arg(key); })
                  .key,
              QStringLiteral("5"));
    EXPECT_EQ(tavo::TrimBlanks(store.record(db, QStringLiteral("账目"), QStringLiteral("4")).value_or(QString())),
              QStringLiteral("<序号>4</序号>"));
    EXPECT_EQ(tavo::TrimBlanks(store.record(db, QStringLiteral("账目"), QStringLiteral("5")).value_or(QString())),
              QStringLiteral("<序号>5</序号>"));
}

// Two terminals claim one number in the same instant and this terminal's
// reply is lost: the other's entry, written first, is never displaced, so
// it cannot be lost with the reply; this terminal takes the next number.
TEST(ClaimRecordKey, ALostReplyNeverCostsAnotherTerminalsEntryWrittenJustBefore)
{
    tavo::ui::RecordingMessageSink sink;
    FakeRvlStore store;
    MemoryLoginState login;
    store.putItem(kArrivals, kArrivalItem, {});
    bool first = true;
    store.interceptor = [&](const FakeRvlStore::Request& request) -> std::optional<QString> {
        if (!first || request.command != tavo::protocol::cmd::kReplaceRecord)
            return std::nullopt;
        first = false;
        store.WriteRecord(kArrivals, kArrivalItem, QStringLiteral("1"), QStringLiteral("<姓名>王五</姓名>"));
        store.ReplaceRecordIf(kArrivals, kArrivalItem, request.arg(QStringLiteral("记录")),
                              request.arg(QStringLiteral("记录值")), request.arg(QStringLiteral("原记录值")));
        return hostra::kTimeoutReply;
    };
    store.scriptReply(QStringLiteral("字段查找"), QStringLiteral("<记录清单>\r\n0\r\n</记录清单>\r\n"), 1);
    EXPECT_EQ(ClaimNextRecordNo(store, login, kArrivals, kArrivalItem, QStringLiteral("<姓名>李四</姓名>")).key,
              QStringLiteral("2"));
    EXPECT_EQ(tavo::TrimBlanks(store.record(kArrivals, kArrivalItem, QStringLiteral("1")).value_or(QString())),
              QStringLiteral("<姓名>王五</姓名>"));
    EXPECT_EQ(tavo::TrimBlanks(store.record(kArrivals, kArrivalItem, QStringLiteral("2")).value_or(QString())),
              QStringLiteral("<姓名>李四</姓名>"));
}

// A claim whose answer was lost and whose key could not be read either is
// unknown: the save keeps it, and its next click settles it before writing,
// so the entry is stored once whichever way the first write went.
TEST(ClaimNextRecordNo, AnUnknownClaimIsSettledByTheNextClickAndNeverWrittenTwice)
{
    WriteSettleTiming().pauseMs = 0;
    const QString value = QStringLiteral("<金额>300.00</金额>");
    for (const bool landed : {true, false}) {
        SCOPED_TRACE(landed ? "the first write landed" : "the first write never arrived");
        tavo::ui::RecordingMessageSink sink;
        FakeRvlStore store;
        MemoryLoginState login;
        store.putItem(kArrivals, kArrivalItem, {});
        if (landed)
            store.scriptReplyAfterServing(tavo::protocol::cmd::kReplaceRecord, hostra::kTimeoutReply);
        else
            store.scriptReply(tavo::protocol::cmd::kReplaceRecord, hostra::kNoConnectionReply);
        // Every settling read of this click goes unanswered.
        store.scriptReply(tavo::protocol::cmd::kReadRecord, hostra::kTimeoutReply, WriteSettleTiming().reads);
        UnconfirmedWrites pending = test::FreshWrites();
        const NumberClaim first = ClaimNextRecordNo(store, login, kArrivals, kArrivalItem, value, &pending);
        EXPECT_EQ(first.result, ClaimResult::Unknown);
        EXPECT_EQ(first.key, QStringLiteral("1"));
        ASSERT_TRUE(pending.find(kArrivals, kArrivalItem, QStringLiteral("1")).has_value());

        const NumberClaim next = ClaimNextRecordNo(store, login, kArrivals, kArrivalItem, value, &pending);
        EXPECT_TRUE(next.claimed());
        EXPECT_EQ(next.key, QStringLiteral("1"));
        EXPECT_EQ(next.earlier, landed);
        EXPECT_TRUE(pending.isEmpty());
        EXPECT_EQ(tavo::TrimBlanks(store.record(kArrivals, kArrivalItem, QStringLiteral("1")).value_or(QString())), value);
        EXPECT_FALSE(store.record(kArrivals, kArrivalItem, QStringLiteral("2")).has_value());
        EXPECT_EQ(store.requestCount(tavo::protocol::cmd::kReplaceRecord), landed ? 1 : 2);
    }
}

// A save whose number depends on its day (a monthly database) settles its
// kept claim wherever it was made: found standing, that number is the save's.
TEST(SettleKeptClaim, AKeptClaimIsSettledInItsOwnDatabase)
{
    WriteSettleTiming().pauseMs = 0;
    FakeRvlStore store;
    const QString january = QStringLiteral("Gyxx\\27\\2701.RVL");
    store.putItem(january, kArrivalItem, {{QStringLiteral("7"), QStringLiteral("<名称>甲</名称>")}});
    UnconfirmedWrites pending = test::FreshWrites();
    EXPECT_FALSE(SettleKeptClaim(store, QString(), kArrivalItem, &pending).has_value());
    pending.keep({january, kArrivalItem, QStringLiteral("7"), QStringLiteral("<名称>甲</名称>"), QString()});
    // Another database named: not this claim.
    EXPECT_FALSE(SettleKeptClaim(store, kArrivals, kArrivalItem, &pending).has_value());
    EXPECT_FALSE(pending.isEmpty());

    store.scriptReply(tavo::protocol::cmd::kReadRecord, hostra::kTimeoutReply, WriteSettleTiming().reads);
    const std::optional<NumberClaim> unknown = SettleKeptClaim(store, QString(), kArrivalItem, &pending);
    ASSERT_TRUE(unknown.has_value());
    EXPECT_EQ(unknown->result, ClaimResult::Unknown);
    EXPECT_FALSE(pending.isEmpty());

    const std::optional<NumberClaim> earlier = SettleKeptClaim(store, QString(), kArrivalItem, &pending);
    ASSERT_TRUE(earlier.has_value());
    EXPECT_TRUE(earlier->claimed());
    EXPECT_TRUE(earlier->earlier);
    EXPECT_EQ(earlier->key, QStringLiteral("7"));
    EXPECT_TRUE(pending.isEmpty());

    // Another desk's entry under the number: forgotten, claimed afresh.
    pending.keep({january, kArrivalItem, QStringLiteral("7"), QStringLiteral("<名称>乙</名称>"), QString()});
    EXPECT_FALSE(SettleKeptClaim(store, QString(), kArrivalItem, &pending).has_value());
    EXPECT_TRUE(pending.isEmpty());
}

// A kept claim found standing is this save only when the record that stands
// is what this save would write: another one (an earlier record the card
// made) stays, is handed back as it stands, and this save claims a number
// of its own. A kept change of a record that stood is no claim at all.
TEST(SettleKeptClaim, AKeptClaimIsThisSaveOnlyWhenTheRecordFoundIsThisSaves)
{
    WriteSettleTiming().pauseMs = 0;
    const QString earlier = QStringLiteral("<名称>甲</名称>");
    const QString now = QStringLiteral("<名称>乙</名称>");
    const KeptClaimIsThisSave isNow = [&](const QString& stored) { return tavo::SameRecordValue(stored, now); };
    FakeRvlStore store;
    MemoryLoginState login;
    store.putItem(kArrivals, kArrivalItem, {{QStringLiteral("7"), earlier}});
    UnconfirmedWrites pending = test::FreshWrites();
    pending.keep({kArrivals, kArrivalItem, QStringLiteral("7"), earlier, QString()}, KeptOperation::Claim);

    const NumberClaim other = ClaimNextRecordNo(
        store, login, kArrivals, kArrivalItem, [&](const QString&) { return now; }, nullptr, &pending, isNow);
    EXPECT_TRUE(other.claimed());
    EXPECT_FALSE(other.earlier);
    EXPECT_EQ(other.key, QStringLiteral("8"));
    ASSERT_TRUE(other.earlierRecord.has_value());
    EXPECT_EQ(other.earlierRecord->key, QStringLiteral("7"));
    EXPECT_TRUE(tavo::SameRecordValue(other.earlierRecord->record, earlier));
    EXPECT_TRUE(pending.isEmpty());
    EXPECT_TRUE(tavo::SameRecordValue(store.record(kArrivals, kArrivalItem, QStringLiteral("7")).value_or(QString()),
                                      earlier));

    // The same record found standing is this save: nothing written again,
    // and what stands is what the save takes.
    pending.keep({kArrivals, kArrivalItem, QStringLiteral("8"), now, QString()}, KeptOperation::Claim);
    const int writes = store.requestCount(tavo::protocol::cmd::kReplaceRecord);
    const NumberClaim same = ClaimNextRecordNo(
        store, login, kArrivals, kArrivalItem, [&](const QString&) { return now; }, nullptr, &pending, isNow);
    EXPECT_TRUE(same.claimed());
    EXPECT_TRUE(same.earlier);
    EXPECT_EQ(same.key, QStringLiteral("8"));
    EXPECT_TRUE(tavo::SameRecordValue(same.stored, now));
    EXPECT_FALSE(same.earlierRecord.has_value());
    EXPECT_EQ(store.requestCount(tavo::protocol::cmd::kReplaceRecord), writes);

    // A change of record 7 kept unconfirmed is not a claim of a number.
    pending.keep({kArrivals, kArrivalItem, QStringLiteral("7"), now, earlier});
    EXPECT_FALSE(SettleKeptClaim(store, kArrivals, kArrivalItem, &pending, nullptr, isNow).has_value());
    EXPECT_TRUE(pending.find(kArrivals, kArrivalItem, QStringLiteral("7")).has_value());
}

// The settling read is tried again while it gets no answer: one refused
// read does not leave the write unknown.
TEST(ClaimRecordKey, ALostAnswerWhoseFirstSettlingReadIsRefusedIsStillSettled)
{
    WriteSettleTiming().pauseMs = 0;
    FakeRvlStore store;
    MemoryLoginState login;
    store.putItem(kArrivals, kArrivalItem, {});
    store.scriptReplyAfterServing(tavo::protocol::cmd::kReplaceRecord, hostra::kTimeoutReply);
    store.scriptReply(tavo::protocol::cmd::kReadRecord, hostra::kNoConnectionReply);
    EXPECT_EQ(ClaimRecordKey(store, login, kArrivals, kArrivalItem, QStringLiteral("1"), QStringLiteral("<a>1</a>")),
              ClaimResult::Claimed);
    EXPECT_EQ(store.requestCount(tavo::protocol::cmd::kReplaceRecord), 1);
    EXPECT_EQ(store.requestCount(tavo::protocol::cmd::kReadRecord), 2);
}

// A search for the largest number that is not answered, twice, guesses no
// number.
TEST(ClaimNextRecordNo, AnUnansweredSearchClaimsNothing)
{
    tavo::ui::RecordingMessageSink sink;
    FakeRvlStore store;
    MemoryLoginState login;
    store.putItem(kArrivals, kArrivalItem, {{QStringLiteral("1"), QStringLiteral("<a>1</a>")}});
    store.scriptReply(QStringLiteral("字段查找"), hostra::kTimeoutReply, 2);
    EXPECT_EQ(ClaimNextRecordNo(store, login, kArrivals, kArrivalItem, QStringLiteral("<a>2</a>")).result,
              ClaimResult::Failed);
    EXPECT_EQ(store.requestCount(tavo::protocol::cmd::kReplaceRecord), 0);
}

// A key that may hold a record equal to the claim's (the same entry typed
// twice in one minute): read first, and claimed only when nothing stands
// there, so a claim whose answer never came never takes the earlier equal
// record for its own; a read not answered claims nothing.
TEST(ClaimFreeRecordKey, AnEqualRecordStandingIsNeverTakenForTheClaim)
{
    WriteSettleTiming().pauseMs = 0;
    const QString value = QStringLiteral("<名称>甘肃果品</名称>");
    const struct {
        const char* what;
        bool equalStands;
        QString readReply;   // the read of the key scripted ("" served)
        QString claimReply;  // the claim's answer scripted after serving ("" served)
        ClaimResult result;
        int claims;
    } cases[] = {
        {"an equal record stands", true, QString(), QString(), ClaimResult::Taken, 0},
        {"free, the claim's answer lost", false, QString(), hostra::kTimeoutReply, ClaimResult::Claimed, 1},
        {"the read not answered", false, hostra::kNoConnectionReply, QString(), ClaimResult::Failed, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeRvlStore store;
        MemoryLoginState login;
        if (c.equalStands)
            store.putItem(kArrivals, kArrivalItem, {{QStringLiteral("1"), value}});
        else
            store.putItem(kArrivals, kArrivalItem, {});
        if (!c.readReply.isEmpty())
            store.scriptReply(tavo::protocol::cmd::kReadRecord, c.readReply, 3);
        if (!c.claimReply.isEmpty())
            store.scriptReplyAfterServing(tavo::protocol::cmd::kReplaceRecord, c.claimReply);
        EXPECT_EQ(ClaimFreeRecordKey(store, login, kArrivals, kArrivalItem, QStringLiteral("1"), value), c.result);
        EXPECT_EQ(store.requestCount(tavo::protocol::cmd::kReplaceRecord), c.claims);
        EXPECT_EQ(store.record(kArrivals, kArrivalItem, QStringLiteral("1")).has_value(),
                  c.equalStands || c.result == ClaimResult::Claimed);
    }
}

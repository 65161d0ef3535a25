// Folio claims against the in-memory store: one desk at a time on a folio,
// all or none, a crashed desk's claim taken over only after the finder has
// seen it unchanged for the lease, renewals before writes and while a modal
// box waits, and every claim given back.
#include "client/common/rules/FolioClaims.h"
#include "shared/text/TextUtil.h"
#include "client/core/CommandExchange.h"
#include "client/core/LoginState.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"
#include "tests/support/FakeRvlStore.h"
#include "tests/support/RecordingMessageSink.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace hostra;
using tavo::SameRecordValue;
namespace cmd = tavo::protocol::cmd;

namespace {

const QString kF1 = QStringLiteral("270309101000");
const QString kF2 = QStringLiteral("270309102000");

// The lease and a steady clock the test moves.
class ClaimsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FolioClaimTiming().leaseMs = 60000;
        FolioClaimTiming().steadyMs = [this] { return steady; };
        deskA.setUserName(QStringLiteral("甲"));
        deskB.setUserName(QStringLiteral("乙"));
    }
    void TearDown() override { FolioClaimTiming() = ClaimTiming(); }

    std::optional<QString> claim(const QString& folio) const
    {
        return store.record(FolioClaimDb(), kFolioClaimItem, folio);
    }

    qint64 steady = 1000;
    tavo::ui::RecordingMessageSink sink;
    FakeRvlStore store;
    MemoryLoginState deskA, deskB;
};

}  // namespace

TEST_F(ClaimsTest, ClaimsAreTakenAllOrNoneAndGivenBack)
{
    FolioClaims b(store, deskB);
    ASSERT_EQ(b.take({kF2}), ClaimTake::Taken);
    {
        FolioClaims a(store, deskA);
        // F1 is free, F2 held by desk B: nothing is taken.
        EXPECT_EQ(a.take({kF2, kF1}), ClaimTake::Busy);
        EXPECT_EQ(a.busyFolio(), kF2);
        EXPECT_EQ(a.busyMessage(), QStringLiteral("结账号%1正在其他工作站处理，请稍后再试").arg(kF2));
        EXPECT_TRUE(a.held().isEmpty());
        EXPECT_FALSE(claim(kF1).has_value());

        b.release();
        EXPECT_FALSE(claim(kF2).has_value());
        ASSERT_EQ(a.take({kF2, kF1, QString()}), ClaimTake::Taken);
        EXPECT_EQ(a.held(), (QStringList{kF1, kF2}));
        EXPECT_TRUE(claim(kF1).has_value());
        // The value names the operation: its login and a serial of its own.
        EXPECT_TRUE(claim(kF1)->contains(QStringLiteral("<操作员>甲</操作员>")));
        EXPECT_NE(tavo::GetTagValue(*claim(kF1), QStringLiteral("序号")), QString());
    }
    // Every exit gives the claims back.
    EXPECT_FALSE(claim(kF1).has_value());
    EXPECT_FALSE(claim(kF2).has_value());
}

// A desk that crashed holding a claim: the finder is busy until it has seen
// the same value unchanged for the lease, on its own clock; its first try
// after that takes it over. A live holder renews, so its value never ages.
TEST_F(ClaimsTest, AClaimIsTakenOverOnlyAfterTheFinderSawItUnchangedForTheLease)
{
    store.putItem(FolioClaimDb(), kFolioClaimItem, {{kF1, QStringLiteral("<序号>DEAD</序号><次数>0</次数>")}});
    FolioClaims a(store, deskA);
    EXPECT_EQ(a.take({kF1}), ClaimTake::Busy);
    steady += 59999;
    EXPECT_EQ(a.take({kF1}), ClaimTake::Busy);
    steady += 1;
    EXPECT_EQ(a.take({kF1}), ClaimTake::Taken);
    EXPECT_TRUE(claim(kF1)->contains(QStringLiteral("<操作员>甲</操作员>")));

    // Desk B first sees A's claim now; A renews within the lease.
    FolioClaims b(store, deskB);
    EXPECT_EQ(b.take({kF1}), ClaimTake::Busy);
    for (int i = 0; i < 4; ++i) {
        steady += 20000;
        ASSERT_TRUE(a.renewIfDue());
        EXPECT_EQ(b.take({kF1}), ClaimTake::Busy) << "round " << i;
    }
    EXPECT_TRUE(a.holds(kF1));
    EXPECT_FALSE(a.lost());
}

TEST_F(ClaimsTest, WritesThroughTheClaimsRenewWhenDueAndStopOnceTheClaimIsLost)
{
    store.putItem(QStringLiteral("d.rvl"), QStringLiteral("甲"), {});
    FolioClaims a(store, deskA);
    ASSERT_EQ(a.take({kF1}), ClaimTake::Taken);
    const QString first = *claim(kF1);

    steady += 19999;
    EXPECT_EQ(a.api().WriteRecord(QStringLiteral("d.rvl"), QStringLiteral("甲"), QStringLiteral("1"), QStringLiteral("x")), 0);
    EXPECT_EQ(*claim(kF1), first);  // not due yet
    steady += 1;
    EXPECT_EQ(a.api().WriteRecord(QStringLiteral("d.rvl"), QStringLiteral("甲"), QStringLiteral("2"), QStringLiteral("x")), 0);
    EXPECT_NE(*claim(kF1), first);  // renewed before the write

    // Another desk took the claim over (it saw it unchanged for the lease):
    // the next renewal fails, and no write goes out after it.
    store.WriteRecord(FolioClaimDb(), kFolioClaimItem, kF1, QStringLiteral("<序号>OTHER</序号>"));
    steady += 20000;
    store.clearRequests();
    EXPECT_EQ(a.api().WriteRecord(QStringLiteral("d.rvl"), QStringLiteral("甲"), QStringLiteral("3"), QStringLiteral("x")), 1);
    EXPECT_TRUE(a.lost());
    EXPECT_EQ(store.requestCount(cmd::kSetRecord), 0);
    EXPECT_FALSE(store.record(QStringLiteral("d.rvl"), QStringLiteral("甲"), QStringLiteral("3")).has_value());
    a.release();
    // The other desk's claim stays.
    EXPECT_TRUE(SameRecordValue(*claim(kF1), QStringLiteral("<序号>OTHER</序号>")));
}

// What a holder knows of its claim once time passed: its lease runs out a
// whole lease after its last renewal that went through, and a claim lost
// to another desk is told apart from a renewal left without an answer.
TEST_F(ClaimsTest, TheHolderKnowsWhenItsLeaseRanOutAndWhetherAnotherDeskTookTheClaim)
{
    {
        FolioClaims a(store, deskA);
        ASSERT_EQ(a.take({kF1}), ClaimTake::Taken);
        steady += 60000;
        EXPECT_FALSE(a.leaseRanOut());
        steady += 1;
        EXPECT_TRUE(a.leaseRanOut());
        // Taken over meanwhile: the renewal finds another value.
        store.WriteRecord(FolioClaimDb(), kFolioClaimItem, kF1, QStringLiteral("<序号>OTHER</序号>"));
        EXPECT_FALSE(a.renewIfDue());
        EXPECT_TRUE(a.takenOver());
        // A renewal that failed renews no lease.
        EXPECT_TRUE(a.leaseRanOut());
    }
    store.DeleteRecord(FolioClaimDb(), kFolioClaimItem, kF1);
    FolioClaims a(store, deskA);
    ASSERT_EQ(a.take({kF1}), ClaimTake::Taken);
    steady += 30000;
    ASSERT_TRUE(a.renewIfDue());
    steady += 40000;
    EXPECT_FALSE(a.leaseRanOut());
    // The renewal and its settling read get no answer: lost, not taken over.
    store.scriptReply(cmd::kReplaceRecord, kTimeoutReply);
    store.scriptReply(cmd::kReadRecord, kTimeoutReply);
    store.scriptReply(cmd::kReplaceRecord, kTimeoutReply);
    store.scriptReply(cmd::kReadRecord, kTimeoutReply);
    EXPECT_FALSE(a.renewIfDue());
    EXPECT_TRUE(a.lost());
    EXPECT_FALSE(a.takenOver());
}

// Lost replies: a taking whose reply was lost is judged by a read; when the
// read is lost too, whatever may stand of the claim is given back.
TEST_F(ClaimsTest, ALostReplyIsJudgedByAReadAndAnUnjudgedClaimIsGivenBack)
{
    {
        FolioClaims a(store, deskA);
        store.scriptReplyAfterServing(cmd::kReplaceRecord, kTimeoutReply);
        EXPECT_EQ(a.take({kF1}), ClaimTake::Taken);
        EXPECT_TRUE(claim(kF1).has_value());
    }
    EXPECT_FALSE(claim(kF1).has_value());

    FolioClaims a(store, deskA);
    store.scriptReplyAfterServing(cmd::kReplaceRecord, kTimeoutReply);
    store.scriptReply(cmd::kReadRecord, kTimeoutReply);
    EXPECT_EQ(a.take({kF1}), ClaimTake::Failed);
    EXPECT_TRUE(a.held().isEmpty());
    EXPECT_FALSE(claim(kF1).has_value());
}

TEST_F(ClaimsTest, TakeStableStartsOverWhenWhatNamesTheClaimsChanged)
{
    FolioClaims a(store, deskA);
    QList<QStringList> reads{{kF1}, {kF1, kF2}, {kF1, kF2}, {kF1, kF2}};
    int n = 0;
    EXPECT_EQ(a.takeStable([&]() -> std::optional<QStringList> { return reads.value(n++); }), ClaimTake::Taken);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(a.held(), (QStringList{kF1, kF2}));

    // A set that keeps changing: at most three rounds, then busy, nothing held.
    FolioClaims b(store, deskB);
    a.release();
    int m = 0;
    EXPECT_EQ(b.takeStable([&]() -> std::optional<QStringList> {
        return QStringList{m++ % 2 ? kF2 : kF1};
    }),
              ClaimTake::Busy);
    EXPECT_TRUE(b.held().isEmpty());
    EXPECT_FALSE(claim(kF1).has_value());
    EXPECT_FALSE(claim(kF2).has_value());

    // A read that failed takes nothing.
    EXPECT_EQ(b.takeStable([]() -> std::optional<QStringList> { return std::nullopt; }), ClaimTake::Failed);
}

// While the operation waits on a modal box the claims are renewed by a timer,
// never inside another request's wait.
TEST_F(ClaimsTest, ATimerRenewsTheClaimsWhileTheOperationWaits)
{
    FolioClaimTiming().leaseMs = 60;
    FolioClaims a(store, deskA);
    ASSERT_EQ(a.take({kF1}), ClaimTake::Taken);
    const QString first = *claim(kF1);
    steady += 20;
    QElapsedTimer waited;
    waited.start();
    while (*claim(kF1) == first && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_NE(*claim(kF1), first);
    EXPECT_FALSE(a.lost());
}

TEST_F(ClaimsTest, TheLoginCheckTellsAServerThatDoesNotCompare)
{
    EXPECT_EQ(CheckServerCompares(store), CompareSupport::Compares);
    EXPECT_FALSE(claim(QStringLiteral("条件写入检查")).has_value());

    // An older server: 替换记录 writes whatever the condition says.
    store.interceptor = [this](const FakeRvlStore::Request& r) -> std::optional<QString> {
        if (r.command != cmd::kReplaceRecord)
            return std::nullopt;
        store.WriteRecord(r.arg(QStringLiteral("库文件名")), r.arg(QStringLiteral("项目名")),
                          r.arg(QStringLiteral("记录")), r.arg(QStringLiteral("记录值")));
        return QStringLiteral("<SUCCESS>\r\n记录设定成功\r\n</SUCCESS>\r\n");
    };
    EXPECT_EQ(CheckServerCompares(store), CompareSupport::DoesNotCompare);
    store.interceptor = nullptr;
    EXPECT_FALSE(claim(QStringLiteral("条件写入检查")).has_value());  // its probe removed

    store.scriptReply(cmd::kReplaceRecord, kTimeoutReply);
    EXPECT_EQ(CheckServerCompares(store), CompareSupport::Unknown);
}

// A step made inside an operation finds the operation's claims, from the
// procedures it was handed or as the claims its desk holds on the folio
// now, so that it uses them; another desk's are never found.
TEST_F(ClaimsTest, AStepInsideAnOperationFindsTheOperationsClaims)
{
    FolioClaims b(store, deskB);
    {
        FolioClaims a(store, deskA);
        EXPECT_EQ(FolioClaims::WritingThrough(a.api()), &a);
        EXPECT_EQ(FolioClaims::WritingThrough(b.api()), &b);
        EXPECT_EQ(FolioClaims::WritingThrough(store), nullptr);
        EXPECT_EQ(&a.direct(), static_cast<ProtocolApi*>(&store));

        EXPECT_EQ(FolioClaims::HeldHere(deskA, kF1), nullptr);
        ASSERT_EQ(a.take({kF1}), ClaimTake::Taken);
        ASSERT_EQ(b.take({kF2}), ClaimTake::Taken);
        EXPECT_EQ(FolioClaims::HeldHere(deskA, kF1), &a);
        EXPECT_EQ(FolioClaims::HeldHere(deskA, kF2), nullptr);
        EXPECT_EQ(FolioClaims::HeldHere(deskB, kF1), nullptr);
        EXPECT_EQ(FolioClaims::HeldHere(deskB, kF2), &b);
        a.release();
        EXPECT_EQ(FolioClaims::HeldHere(deskA, kF1), nullptr);
        ASSERT_EQ(a.take({kF1}), ClaimTake::Taken);
    }
    // Gone with its operation.
    EXPECT_EQ(FolioClaims::HeldHere(deskA, kF1), nullptr);
    EXPECT_EQ(FolioClaims::HeldHere(deskB, kF2), &b);
}

// A step that resumes no other desk's work never takes a claim over: a
// dead desk's claim, seen unchanged for the lease, stays busy for it and is
// taken over only by an operation.
TEST_F(ClaimsTest, AClaimLeftByADeadDeskIsTakenOverOnlyByAnOperation)
{
    store.putItem(FolioClaimDb(), kFolioClaimItem, {{kF1, QStringLiteral("<序号>DEAD</序号><次数>0</次数>")}});
    FolioClaims walk(store, deskA);
    EXPECT_EQ(walk.takeIfFree({kF1}), ClaimTake::Busy);
    steady += 120000;
    EXPECT_EQ(walk.takeIfFree({kF2, kF1}), ClaimTake::Busy);
    EXPECT_TRUE(walk.held().isEmpty());
    ASSERT_TRUE(claim(kF1).has_value());
    EXPECT_TRUE(SameRecordValue(*claim(kF1), QStringLiteral("<序号>DEAD</序号><次数>0</次数>")));
    // A free folio is taken as by take().
    EXPECT_EQ(walk.takeIfFree({kF2}), ClaimTake::Taken);
    walk.release();
    FolioClaims operation(store, deskA);
    EXPECT_EQ(operation.take({kF1}), ClaimTake::Taken);
}

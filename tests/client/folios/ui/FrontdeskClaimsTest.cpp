// The front desk's operations meeting other desks' on the fault plan's small
// hotel (FaultPlanHotel.h), step by step, with the real server: two desks
// moving one guest, the moving guest's folio claimed across every write, a
// check-in into a folio settled meanwhile, a check-in into a shared room
// meeting the check-out of its other guests (both orders), three desks into
// a 2-bed room, and a compare-and-set whose reply is lost just after another
// desk wrote the same record. A check-in into an existing folio also runs
// under the fault plan: its claim taken and given back through every fault.
// A room change stopped half-way (its desk killed, or stalled past the
// claim's lease) is put right by the desk that takes the folio over.
#include "tests/client/folios/ui/DeskOperations.h"
#include "tests/client/folios/ui/FaultPlanHotel.h"

#include "client/common/rules/FolioClaims.h"
#include "client/common/rules/ReadChecked.h"
#include "client/folios/rules/FolioRegister.h"
#include "client/frontdesk/rules/CheckInKept.h"
#include "client/frontdesk/rules/RoomChangeCommit.h"
#include "client/frontdesk/rules/RoomStayService.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/protocol/ReplyBlocks.h"
#include "tests/support/ForwardingProtocolApi.h"
#include "tests/support/TwoDeskPlan.h"

#include <QDir>

#include <array>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace hostra::test::faults {

namespace {

namespace cmd = tavo::protocol::cmd;
using tavo::GetTagValue;
using tavo::ClientTag::SetTagValue;

QString Busy(const QString& folio) { return QStringLiteral("结账号%1正在其他工作站处理，请稍后再试").arg(folio); }

// The claims standing in the claims database: none once every desk is done.
QStringList ClaimsLeft(ProtocolApi& api)
{
    QStringList left;
    for (const auto& [folio, value] : ItemRecords(api, FolioClaimDb(), kFolioClaimItem))
        if (!tavo::TrimBlanks(value).isEmpty())
            left.append(folio);
    return left;
}

// The rooms whose stay holds the guest.
QStringList RoomsOf(ProtocolApi& api, const QString& name)
{
    QStringList rooms;
    for (const QString& room : kRooms)
        if (StayGuests(api, room).contains(name))
            rooms.append(room);
    return rooms;
}

QString RoomTag(ProtocolApi& api, const QString& room, const QString& tag)
{
    return GetTagValue(GetKfjbxx(api, room), tag);
}

// Desk A's procedures with another desk's work made once, just before the
// first request `when` picks (it sees every request: command, database,
// key), and that request's reply lost when asked (served, then no answer).
class Meanwhile final : public ForwardingProtocolApi {
public:
    // The request's command, database, key and (for a write) the value sent.
    using Pick = std::function<bool(const QString& command, const QString& database, const QString& key,
                                    const QString& value)>;
    Meanwhile(ProtocolApi& inner, Pick when, std::function<void()> work, bool loseReply = false)
        : ForwardingProtocolApi(inner), m_when(std::move(when)), m_work(std::move(work)), m_lose(loseReply)
    {
    }
    bool met() const { return m_met; }

    QString ReadRecord(const QString& d, const QString& i, const QString& k) override
    {
        const bool now = pick(cmd::kReadRecord, d, k, QString());
        const QString answer = ForwardingProtocolApi::ReadRecord(d, i, k);
        return now && m_lose ? Unanswered(tavo::ErrorBlock(QStringLiteral("命令响应超时"))) : answer;
    }
    CompareWrite ReplaceRecordIf(const QString& d, const QString& i, const QString& k, const QString& v,
                                 const QString& e) override
    {
        const bool now = pick(cmd::kReplaceRecord, d, k, v);
        const CompareWrite answer = ForwardingProtocolApi::ReplaceRecordIf(d, i, k, v, e);
        return now && m_lose ? CompareWrite{} : answer;
    }

private:
    bool pick(const QString& command, const QString& database, const QString& key, const QString& value)
    {
        if (m_met || !m_when(command, database, key, value))
            return false;
        m_met = true;
        m_work();
        return true;
    }

    Pick m_when;
    std::function<void()> m_work;
    bool m_lose;
    bool m_met = false;
};

// A pick: the first request of the command to the database (and key, when
// given), names compared as the server compares them.
Meanwhile::Pick First(const QString& command, const QString& database, const QString& key = QString())
{
    return [=](const QString& c, const QString& d, const QString& k, const QString&) {
        return c == command && d.compare(database, Qt::CaseInsensitive) == 0 && (key.isEmpty() || k == key);
    };
}

// A pick: the first write of the hotel's records (the claims database aside).
Meanwhile::Pick FirstHotelWrite()
{
    return [](const QString& c, const QString& d, const QString&, const QString&) {
        return c == cmd::kReplaceRecord && d.compare(FolioClaimDb(), Qt::CaseInsensitive) != 0;
    };
}

class FrontdeskClaims : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(BuildStartingData("hotel", BuildHotel, startDir()));
        fresh();
    }
    // The desks on a fresh copy of the hotel.
    void fresh()
    {
        third.reset();
        other.reset();
        run.reset();
        run = std::make_unique<PlanRun>(startDir());
        ASSERT_TRUE(run->ready());
        other = run->connectDesk();
        ASSERT_NE(other, nullptr);
        third = run->connectDesk();
        ASSERT_NE(third, nullptr);
    }
    QString startDir() const { return QDir(m_holder.path()).filePath(QStringLiteral("start")); }
    Desk deskA(ProtocolApi& api) { return Desk{api, run->login(), run->sink(), *run}; }

    void prepareA(DeskOperation& op)
    {
        Desk a = deskA(run->api());
        op.prepare(a);
    }
    // Desk A acts through `api`, which is also the program's protocol (the
    // folio register's) meanwhile, as A's window has it.
    Reported actA(DeskOperation& op, ProtocolApi& api)
    {
        SetProtocol(&api);
        Desk a = deskA(api);
        const Reported reported = op.act(a);
        SetProtocol(&run->api());
        return reported;
    }
    Reported actA(DeskOperation& op) { return actA(op, run->api()); }
    void prepareOn(DeskConnection& desk, DeskOperation& op)
    {
        Desk d{desk.api(), desk.login(), desk.sink(), *run};
        desk.act([&] { op.prepare(d); });
    }
    Reported actOn(DeskConnection& desk, DeskOperation& op)
    {
        Desk d{desk.api(), desk.login(), desk.sink(), *run};
        Reported reported = Reported::Told;
        desk.act([&] { reported = op.act(d); });
        return reported;
    }
    ProtocolApi& inspector() { return run->inspector(); }
    void TearDown() override { FolioClaimTiming() = ClaimTiming(); }

    QTemporaryDir m_holder;
    std::unique_ptr<PlanRun> run;
    std::unique_ptr<DeskConnection> other;
    std::unique_ptr<DeskConnection> third;
};

// ---- two desks moving one guest ----

// 李四 of F1 is moved from 102 to 202 at desk A and to 201 at desk B, both
// re-confirmed first. Whenever B's move comes, the guest ends in one room:
// B's move before A has claimed F1 leaves A nothing to move; during A's
// writes B finds F1 claimed; after A, B finds the guest gone.
TEST_F(FrontdeskClaims, TwoDesksMovingOneGuestLeaveHimInOneRoom)
{
    const QString guestsLeft = QStringLiteral("客房102的客人已在其他工作站结账离开或换房，请刷新后重试");
    const struct Step {
        const char* when;
        Meanwhile::Pick pick;  // none: B moves after A
        bool aMoves;
        QString toldB;
    } steps[] = {
        {"before A claims F1", First(cmd::kReplaceRecord, FolioClaimDb()), false, QString()},
        {"before A's first write", FirstHotelWrite(), true, Busy(kF1)},
        // 李四 stands in 102 and 202 until A takes him out of 102.
        {"before A takes him out of 102", First(cmd::kReplaceRecord, RoomStayDatabase(QStringLiteral("102"))), true,
         Busy(kF1)},
        // Out of 102 already: B finds nobody to move.
        {"before A's last write", First(cmd::kReplaceRecord, RoomDatabase(), QStringLiteral("102")), true, guestsLeft},
        {"after A", nullptr, true, guestsLeft},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.when);
        fresh();
        MoveOp a(QStringLiteral("102"), QStringLiteral("202"));
        MoveOp b(QStringLiteral("102"), QStringLiteral("201"));
        prepareA(a);
        prepareOn(*other, b);
        Reported byB = Reported::Told;
        Reported byA = Reported::Told;
        if (step.pick) {
            Meanwhile api(run->api(), step.pick, [&] { byB = actOn(*other, b); });
            byA = actA(a, api);
            ASSERT_TRUE(api.met());
        } else {
            byA = actA(a);
            byB = actOn(*other, b);
        }
        EXPECT_EQ(byA, step.aMoves ? Reported::Done : Reported::Told);
        EXPECT_EQ(byB, step.aMoves ? Reported::Told : Reported::Done);
        if (!step.toldB.isEmpty())
            EXPECT_EQ(other->sink().messageTexts(), QStringList{step.toldB});
        if (!step.aMoves)
            EXPECT_EQ(run->sink().messageTexts(), QStringList{guestsLeft});
        EXPECT_EQ(RoomsOf(inspector(), QStringLiteral("李四")),
                  QStringList{step.aMoves ? QStringLiteral("202") : QStringLiteral("201")});
        EXPECT_EQ(RoomTag(inspector(), QStringLiteral("102"), kRoomGuestsTag), QStringLiteral("0"));
        EXPECT_EQ(ClaimsLeft(inspector()), QStringList());
        EXPECT_EQ(Invariants(*run), QStringList());
    }
}

// A desk that decides on the folio (a check-out, a deposit) takes its claim:
// while a room change of its guest or a check-in into it is under way, from
// before the first write to after the last, that desk is told busy, and it
// gets the claim once the operation ended.
TEST_F(FrontdeskClaims, TheFolioIsClaimedAcrossEveryWriteOfARoomChangeAndACheckInIntoIt)
{
    const struct {
        const char* what;
        std::function<std::unique_ptr<DeskOperation>()> make;
    } operations[] = {
        {"room change of 李四", [] { return std::make_unique<MoveOp>(QStringLiteral("102"), QStringLiteral("202")); }},
        {"check-in into F1",
         [] {
             return std::make_unique<CheckInOp>(QStringLiteral("钱八"), kF1, QStringLiteral("201"), 1, 2, false, false);
         }},
    };
    for (const auto& operation : operations) {
        SCOPED_TRACE(operation.what);
        fresh();
        const std::unique_ptr<DeskOperation> a = operation.make();
        prepareA(*a);
        int writes = 0;
        int busy = 0;
        // Before every write of A (the folio register's included), desk B
        // tries to claim F1.
        Meanwhile api(
            run->api(),
            [&](const QString& c, const QString& d, const QString&, const QString&) {
                if (c == cmd::kReplaceRecord && d.compare(FolioClaimDb(), Qt::CaseInsensitive) != 0) {
                    ++writes;
                    other->act([&] {
                        FolioClaims claims(other->api(), other->login());
                        busy += claims.take({kF1}) == ClaimTake::Busy;
                    });
                }
                return false;
            },
            [] {});
        EXPECT_EQ(actA(*a, api), Reported::Done);
        EXPECT_GE(writes, 4);
        EXPECT_EQ(busy, writes);
        other->act([&] {
            FolioClaims claims(other->api(), other->login());
            EXPECT_EQ(claims.take({kF1}), ClaimTake::Taken);
        });
        EXPECT_EQ(ClaimsLeft(inspector()), QStringList());
        EXPECT_EQ(Invariants(*run), QStringList());
    }
}

// The folio register's writes of a room change and of a check-in into F1 go
// through the claims as the desk's other writes do: once F1's claim has been
// taken over (the desk stalled past the lease) they are refused, and F1's
// register record stays as the other desk left it.
TEST_F(FrontdeskClaims, TheRegistersWritesStopOnceTheFoliosClaimIsLost)
{
    const struct {
        const char* what;
        std::function<std::unique_ptr<DeskOperation>()> make;
        // The request before which the claim is taken over: after A's
        // claim and before A's first write to the register.
        Meanwhile::Pick when;
    } operations[] = {
        {"room change of 李四", [] { return std::make_unique<MoveOp>(QStringLiteral("102"), QStringLiteral("202")); },
         First(cmd::kReplaceRecord, folios::FolioRegisterDb())},
        {"check-in into F1",
         [] {
             return std::make_unique<CheckInOp>(QStringLiteral("钱八"), kF1, QStringLiteral("201"), 1, 2, false, false);
         },
         [claimed = std::make_shared<bool>(false)](const QString& c, const QString& d, const QString&,
                                                    const QString&) {
             // The register read again once the claim is taken.
             if (c == cmd::kReplaceRecord && d.compare(FolioClaimDb(), Qt::CaseInsensitive) == 0)
                 *claimed = true;
             return *claimed && c == cmd::kReadRecord &&
                    d.compare(folios::FolioRegisterDb(), Qt::CaseInsensitive) == 0;
         }},
    };
    qint64 steady = 1000;
    FolioClaimTiming().steadyMs = [&steady] { return steady; };
    const QString elsewhere = QStringLiteral("<工作站>10.0.0.9</工作站><操作员>夜班</操作员><序号>7</序号>");
    for (const auto& operation : operations) {
        SCOPED_TRACE(operation.what);
        fresh();
        const std::unique_ptr<DeskOperation> a = operation.make();
        prepareA(*a);
        const auto folioRecord = [&] {
            return ReadChecked(inspector(), folios::FolioRegisterDb(), folios::kRegisterItem, kF1).value;
        };
        const QString before = folioRecord();
        ASSERT_FALSE(before.isEmpty());
        Meanwhile api(run->api(), operation.when, [&] {
            EXPECT_EQ(inspector().ReplaceRecord(FolioClaimDb(), kFolioClaimItem, kF1, elsewhere).code, 0);
            steady += FolioClaimTiming().leaseMs / 3 + 1;
        });
        EXPECT_EQ(actA(*a, api), Reported::Told);
        ASSERT_TRUE(api.met());
        EXPECT_EQ(folioRecord(), before);
        // The claim taken over stays the other desk's.
        EXPECT_EQ(tavo::TrimBlanks(ReadChecked(inspector(), FolioClaimDb(), kFolioClaimItem, kF1).value), elsewhere);
    }
}

// ---- a check-in into a folio settled meanwhile ----

TEST_F(FrontdeskClaims, ACheckInIntoAFolioSettledMeanwhileNeverOpensItAgain)
{
    // F1 checked out at desk B while desk A's registration form was open.
    {
        CheckInOp a(QStringLiteral("钱八"), kF1, QStringLiteral("201"), 1, 2, false, false);
        CheckoutOp b(kF1);
        prepareA(a);
        prepareOn(*other, b);
        ASSERT_EQ(actOn(*other, b), Reported::Done);
        EXPECT_EQ(actA(a), Reported::Told);
        EXPECT_EQ(run->sink().messageTexts(),
                  QStringList{QStringLiteral("结账号%1已结清，请重新选择或生成新的结账号").arg(kF1)});
        EXPECT_EQ(ReadChecked(inspector(), folios::FolioRegisterDb(), folios::kRegisterItem, kF1).outcome,
                  ReadOutcome::Missing);
        EXPECT_TRUE(StayGuests(inspector(), QStringLiteral("201")).isEmpty());
        EXPECT_EQ(Invariants(*run), QStringList());
    }
    // F0, open without rooms, closed by the audit's closing check (which
    // takes no claim) after desk A claimed it and before A enters its guest.
    fresh();
    CheckInOp a(QStringLiteral("钱八"), kF0, QStringLiteral("201"), 1, 2, false, false);
    prepareA(a);
    Meanwhile api(run->api(), First(cmd::kReadRecord, RoomDatabase(), QStringLiteral("201")), [&] {
        other->act([&] { EXPECT_TRUE(folios::FolioRegister(other->api(), other->login(), run->clock()).Jzhjc()); });
    });
    EXPECT_EQ(actA(a, api), Reported::Told);
    ASSERT_TRUE(api.met());
    EXPECT_EQ(run->sink().messageTexts(),
              QStringList{QStringLiteral("结账号%1已结清，请重新选择或生成新的结账号").arg(kF0)});
    EXPECT_EQ(ReadChecked(inspector(), folios::FolioRegisterDb(), folios::kRegisterItem, kF0).outcome,
              ReadOutcome::Missing);
    int listed = 0;
    for (const auto& [key, folio] : ItemRecords(inspector(), folios::ClosedFolioDb(run->clock().today()),
                                                folios::kRegisterItem))
        listed += tavo::TrimBlanks(folio) == kF0;
    EXPECT_EQ(listed, 1);
    EXPECT_TRUE(StayGuests(inspector(), QStringLiteral("201")).isEmpty());
    EXPECT_EQ(RoomTag(inspector(), QStringLiteral("201"), kRoomGuestsTag), QString());
    EXPECT_EQ(ClaimsLeft(inspector()), QStringList());
    EXPECT_EQ(Invariants(*run), QStringList());
}

// ---- a shared room: a check-in meeting the check-out of its other guests ----

// 钱八 checks into the free third bed of 103 while 王五 and 赵六 (F2) check
// out, the other desk's whole operation coming at a step of this desk's
// count of 103: just before its compare-and-set of 103's record, between it
// and the stay read after it, or just before the check-out's compare that
// would leave 103 empty, once the check-in made the record what the
// check-out had read (住客数 1, 散客) while the stay changed. Whatever the
// order, 103 counts exactly the guests who sleep there. The check-in writes
// 103's record before its stay: a check-out that empties 103 (and gives it
// the status after use, 待扫) before the check-in's guest stands in it
// refuses the check-in, as any status change to one that cannot be sold
// does; otherwise 103 stays occupied by the guest who came.
TEST_F(FrontdeskClaims, ACheckInAndACheckOutInOneSharedRoomCountTheGuestWhoStays)
{
    const auto room103 = [](const QString& c, const QString& d, const QString& k) {
        return c == cmd::kReplaceRecord && d.compare(RoomDatabase(), Qt::CaseInsensitive) == 0 &&
               k == QStringLiteral("103");
    };
    const Meanwhile::Pick beforeCompare = [room103](const QString& c, const QString& d, const QString& k,
                                                    const QString&) { return room103(c, d, k); };
    const Meanwhile::Pick beforeEmptying = [room103](const QString& c, const QString& d, const QString& k,
                                                     const QString& v) {
        return room103(c, d, k) && GetTagValue(v, kRoomGuestsTag) == QStringLiteral("0");
    };
    const auto afterCompare = [room103] {
        return Meanwhile::Pick([room103, compared = false](const QString& c, const QString& d, const QString& k,
                                                          const QString&) mutable {
            compared = compared || room103(c, d, k);
            return compared && c == cmd::kReadRecord &&
                   d.compare(RoomStayDatabase(QStringLiteral("103")), Qt::CaseInsensitive) == 0;
        });
    };
    const struct Step {
        const char* what;
        bool checkInFirst;  // desk A checks in (else A checks out)
        Meanwhile::Pick pick;
        bool checkInRefused;
    } steps[] = {
        {"check-out before the check-in's compare", true, beforeCompare, true},
        {"check-out after the check-in's compare", true, afterCompare(), true},
        {"check-in before the check-out's first compare", false, beforeCompare, false},
        {"check-in after the check-out's first compare", false, afterCompare(), false},
        {"check-in before the check-out's compare that empties 103", false, beforeEmptying, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        fresh();
        CheckInOp checkIn(QStringLiteral("钱八"), kF3, QStringLiteral("103"), 3, 3, true);
        CheckoutOp checkout(kF2);
        DeskOperation& a = step.checkInFirst ? static_cast<DeskOperation&>(checkIn) : checkout;
        DeskOperation& b = step.checkInFirst ? static_cast<DeskOperation&>(checkout) : checkIn;
        prepareA(a);
        prepareOn(*other, b);
        Reported byB = Reported::Told;
        Meanwhile api(run->api(), step.pick, [&] { byB = actOn(*other, b); });
        const Reported byA = actA(a, api);
        ASSERT_TRUE(api.met());
        EXPECT_EQ(Invariants(*run), QStringList());
        if (step.checkInRefused) {
            EXPECT_EQ(byA, Reported::Told);
            EXPECT_EQ(run->sink().messageTexts(), QStringList{QStringLiteral("客房103的房态已改为待扫，请刷新后重试")});
            EXPECT_EQ(byB, Reported::Done);
            EXPECT_TRUE(StayGuests(inspector(), QStringLiteral("103")).isEmpty());
            EXPECT_EQ(RoomGuestCount(GetKfjbxx(inspector(), QStringLiteral("103"))), 0);
            EXPECT_EQ(RoomTag(inspector(), QStringLiteral("103"), kRoomStatusTag), QStringLiteral("待扫"));
            continue;
        }
        EXPECT_EQ(byA, Reported::Done);
        EXPECT_EQ(byB, Reported::Done);
        EXPECT_EQ(StayGuests(inspector(), QStringLiteral("103")).keys(), QStringList{QStringLiteral("钱八")});
        EXPECT_EQ(RoomTag(inspector(), QStringLiteral("103"), kRoomGuestsTag), QStringLiteral("1"));
        EXPECT_EQ(RoomTag(inspector(), QStringLiteral("103"), kRoomStatusTag), QStringLiteral("散客"));
        EXPECT_EQ(Invariants(*run), QStringList());
    }
}

// ---- three desks into a 2-bed room ----

// 钱八 (desk A, bed 1), 周九 (desk B, bed 2) and 吴十 (desk C, bed 1) check
// into the shared room 201 of two beds; B and C act, whole, just before each
// compare-and-set of A in turn (and before A's first request, and after A).
// No guest is written out of the stay, a desk told done has its guest in the
// room, a refused one has none and no open folio.
TEST_F(FrontdeskClaims, ThreeDesksIntoATwoBedRoomLoseNoGuestAndTellTheTruth)
{
    const auto desks = [] {
        return std::array<std::unique_ptr<CheckInOp>, 3>{
            std::make_unique<CheckInOp>(QStringLiteral("钱八"), kF3, QStringLiteral("201"), 1, 2, true),
            std::make_unique<CheckInOp>(QStringLiteral("周九"), kF4, QStringLiteral("201"), 2, 2, true),
            std::make_unique<CheckInOp>(QStringLiteral("吴十"), kF5, QStringLiteral("201"), 1, 2, true)};
    };
    // A's compare-and-sets, counted undisturbed.
    int writes = 0;
    {
        auto ops = desks();
        prepareA(*ops[0]);
        Meanwhile counting(
            run->api(),
            [&](const QString& c, const QString& d, const QString&, const QString&) {
                writes += c == cmd::kReplaceRecord && d.compare(FolioClaimDb(), Qt::CaseInsensitive) != 0;
                return false;
            },
            [] {});
        ASSERT_EQ(actA(*ops[0], counting), Reported::Done);
    }
    ASSERT_GE(writes, 3);
    // Point 0: before A's first request; writes + 1: after A.
    for (int point = 0; point <= writes + 1; ++point) {
        SCOPED_TRACE(point);
        fresh();
        auto ops = desks();
        prepareA(*ops[0]);
        prepareOn(*other, *ops[1]);
        prepareOn(*third, *ops[2]);
        std::array<Reported, 3> told{Reported::Told, Reported::Told, Reported::Told};
        const auto others = [&] {
            told[1] = actOn(*other, *ops[1]);
            told[2] = actOn(*third, *ops[2]);
        };
        int seen = 0;
        Meanwhile api(
            run->api(),
            [&](const QString& c, const QString& d, const QString&, const QString&) {
                if (point == 0)
                    return true;
                return c == cmd::kReplaceRecord && d.compare(FolioClaimDb(), Qt::CaseInsensitive) != 0 &&
                       ++seen == point;
            },
            others);
        told[0] = actA(*ops[0], api);
        if (!api.met())
            others();
        const QMap<QString, QString> staying = StayGuests(inspector(), QStringLiteral("201"));
        EXPECT_LE(staying.size(), 2);
        for (int d = 0; d < 3; ++d) {
            const bool stays = staying.contains(ops[d]->name());
            EXPECT_EQ(told[d] == Reported::Done, stays) << ops[d]->name().toStdString();
            if (!stays)
                EXPECT_NE(ReadChecked(inspector(), folios::FolioRegisterDb(), folios::kRegisterItem, ops[d]->folio())
                              .outcome,
                          ReadOutcome::Found)
                    << ops[d]->name().toStdString();
        }
        EXPECT_EQ(RoomTag(inspector(), QStringLiteral("201"), kRoomGuestsTag), QString::number(staying.size()));
        EXPECT_EQ(Invariants(*run), QStringList());
    }
}

// ---- a lost reply just after another desk's write ----

// Desk B's whole check-in into bed 2 of 201 comes just before desk A's
// compare-and-set of the same record for bed 1, and A's reply is lost. The
// compare was made where the record is kept, so A's write was refused and
// B's guest stands; A reads the record again, makes its change on B's value
// and writes it. Both guests stay and both desks were told the truth.
TEST_F(FrontdeskClaims, ALostReplyJustAfterAnotherDesksWriteLosesNeither)
{
    const struct {
        const char* record;
        QString database;
        QString key;
    } writes[] = {
        {"201's stay", RoomStayDatabase(QStringLiteral("201")), hostra::kRoomStayItem},
        {"201's record", RoomDatabase(), QStringLiteral("201")},
    };
    for (const auto& write : writes) {
        SCOPED_TRACE(write.record);
        fresh();
        CheckInOp a(QStringLiteral("钱八"), kF3, QStringLiteral("201"), 1, 2, true);
        CheckInOp b(QStringLiteral("周九"), kF4, QStringLiteral("201"), 2, 2, true);
        prepareA(a);
        prepareOn(*other, b);
        Reported byB = Reported::Told;
        Meanwhile api(
            run->api(), First(cmd::kReplaceRecord, write.database, write.key), [&] { byB = actOn(*other, b); }, true);
        EXPECT_EQ(actA(a, api), Reported::Done);
        ASSERT_TRUE(api.met());
        EXPECT_EQ(byB, Reported::Done);
        EXPECT_EQ(StayGuests(inspector(), QStringLiteral("201")).keys(),
                  (QStringList{QStringLiteral("周九"), QStringLiteral("钱八")}));
        EXPECT_EQ(RoomTag(inspector(), QStringLiteral("201"), kRoomGuestsTag), QStringLiteral("2"));
        EXPECT_TRUE(run->sink().messageTexts().isEmpty());
        EXPECT_EQ(Invariants(*run), QStringList());
    }
}

// ---- rooms and stored values that read like the server's verdicts ----

// A room numbered ERROR or SUCCESS is an element named so in the register's
// record of its folio, and a reply is judged by its frame, never by such a
// name inside it: desk A checks a guest into the room (a new folio), desk B
// checks a guest of the same folio into 201 (a compare-and-set of that
// record, which the server answers echoing it), every desk lists the open
// folio, and desk C checks it out. Nobody is told a failure.
TEST_F(FrontdeskClaims, RoomsNumberedErrorAndSuccessGoFromCheckInToCheckOutUntold)
{
    for (const QString& number : {QStringLiteral("ERROR"), QStringLiteral("SUCCESS")}) {
        SCOPED_TRACE(number.toStdString());
        fresh();
        HotelRoom(inspector(), number, QStringLiteral("空房"), 0, 2);
        CheckInOp a(QStringLiteral("钱八"), kF3, number, 1, 2, false);
        prepareA(a);
        EXPECT_EQ(actA(a), Reported::Done);
        CheckInOp b(QStringLiteral("周九"), kF3, QStringLiteral("201"), 1, 2, false, false);
        prepareOn(*other, b);
        EXPECT_EQ(actOn(*other, b), Reported::Done);
        const CheckedRead record = ReadChecked(inspector(), folios::FolioRegisterDb(), folios::kRegisterItem, kF3);
        ASSERT_EQ(record.outcome, ReadOutcome::Found);
        EXPECT_EQ(folios::FolioRooms(record.value), (QStringList{number, QStringLiteral("201")}));
        EXPECT_EQ(StayGuests(inspector(), number).keys(), QStringList{QStringLiteral("钱八")});
        EXPECT_EQ(RoomTag(inspector(), number, kRoomGuestsTag), QStringLiteral("1"));

        // Every desk's list of open folios is read, and names F3.
        for (ProtocolApi* api : {static_cast<ProtocolApi*>(&run->api()), static_cast<ProtocolApi*>(&other->api()),
                                 static_cast<ProtocolApi*>(&third->api())}) {
            bool answered = false;
            EXPECT_TRUE(folios::FolioRegister(*api).LoadJzhQd(&answered).contains(kF3));
            EXPECT_TRUE(answered);
        }

        CheckoutOp out(kF3);
        prepareOn(*third, out);
        EXPECT_EQ(actOn(*third, out), Reported::Done);
        EXPECT_EQ(ReadChecked(inspector(), folios::FolioRegisterDb(), folios::kRegisterItem, kF3).outcome,
                  ReadOutcome::Missing);
        EXPECT_TRUE(StayGuests(inspector(), number).isEmpty());
        EXPECT_EQ(RoomTag(inspector(), number, kRoomStatusTag), QStringLiteral("待扫"));

        EXPECT_EQ(run->sink().messageTexts(), QStringList());
        EXPECT_EQ(other->sink().messageTexts(), QStringList());
        EXPECT_EQ(third->sink().messageTexts(), QStringList{QStringLiteral("账务已经结清")});
        EXPECT_EQ(ClaimsLeft(inspector()), QStringList());
        EXPECT_EQ(HotelInvariants(*run, kRooms + QStringList{number}, {kF0, kF1, kF2, kF3}), QStringList());
    }
}

// Any logged-in desk may store a value holding the text of a success block.
// A compare-and-set the server refused stays refused whatever the value it
// echoes holds: a claim standing with such a value keeps the folio busy for
// every other desk, and a register record changed to such a value after desk
// A read it is not taken for A's write, whose change is made again on it.
TEST_F(FrontdeskClaims, AStoredSuccessTextIsDataToACompareAndSetAndToAClaim)
{
    const QString verdict = QStringLiteral("<SUCCESS>记录比较替换成功</SUCCESS>");

    // F1's claim held by another desk's value.
    inspector().CreateDatabase(FolioClaimDb());
    inspector().CreateItem(FolioClaimDb(), kFolioClaimItem, QString());
    ASSERT_EQ(other->api().WriteRecord(FolioClaimDb(), kFolioClaimItem, kF1, verdict), 0);
    const CompareWrite claim = run->api().ReplaceRecordIf(FolioClaimDb(), kFolioClaimItem, kF1,
                                                          QStringLiteral("<序号>A</序号>"), QString());
    EXPECT_EQ(claim.outcome, CompareOutcome::Changed);
    EXPECT_TRUE(tavo::SameRecordValue(claim.current, verdict));
    {
        FolioClaims claims(run->api(), run->login());
        EXPECT_EQ(claims.take({kF1}), ClaimTake::Busy);
        EXPECT_TRUE(claims.held().isEmpty());
    }
    DepositOp deposit;
    EXPECT_EQ(actA(deposit), Reported::Told);
    EXPECT_EQ(deposit.refusal, folios::PostingRefusal::Busy);
    EXPECT_EQ(ItemRecords(inspector(), folios::FolioChargeDb(kF1), folios::ChargeItemName(folios::ChargeKind::Deposit))
                  .size(),
              1);
    EXPECT_EQ(ClaimsLeft(inspector()), QStringList{kF1});
    EXPECT_TRUE(tavo::SameRecordValue(
        ReadChecked(inspector(), FolioClaimDb(), kFolioClaimItem, kF1).value, verdict));
    ASSERT_EQ(other->api().DeleteRecord(FolioClaimDb(), kFolioClaimItem, kF1), 0);

    // 钱八 joins F1 in 201; just before desk A's compare-and-set of F1's
    // register record, another desk writes the record with the verdict's
    // text in its 基本信息.
    QString peers;
    CheckInOp a(QStringLiteral("钱八"), kF1, QStringLiteral("201"), 1, 2, false, false);
    prepareA(a);
    Meanwhile api(run->api(), First(cmd::kReplaceRecord, folios::FolioRegisterDb(), kF1), [&] {
        const CheckedRead standing = ReadChecked(other->api(), folios::FolioRegisterDb(), folios::kRegisterItem, kF1);
        ASSERT_EQ(standing.outcome, ReadOutcome::Found);
        const QString basic = GetTagValue(standing.value, QStringLiteral("基本信息"));
        peers = SetTagValue(standing.value, QStringLiteral("基本信息"), SetTagValue(basic, QStringLiteral("备注"), verdict));
        ASSERT_EQ(other->api().WriteRecord(folios::FolioRegisterDb(), folios::kRegisterItem, kF1, peers), 0);
    });
    EXPECT_EQ(actA(a, api), Reported::Done);
    ASSERT_TRUE(api.met());
    const CheckedRead record = ReadChecked(inspector(), folios::FolioRegisterDb(), folios::kRegisterItem, kF1);
    ASSERT_EQ(record.outcome, ReadOutcome::Found);
    EXPECT_EQ(GetTagValue(GetTagValue(record.value, QStringLiteral("基本信息")), QStringLiteral("备注")), verdict);
    EXPECT_EQ(folios::FolioRooms(record.value),
              (QStringList{QStringLiteral("101"), QStringLiteral("102"), QStringLiteral("201")}));
    EXPECT_EQ(run->sink().messageTexts(), QStringList());
    EXPECT_EQ(ClaimsLeft(inspector()), QStringList());
    EXPECT_EQ(Invariants(*run), QStringList());
}

// ---- a room change stopped half-way ----

// Desk A's procedures that stop just before the request `when` picks (a read
// or a conditional write), while `work` runs: killed, A never gets an
// answer again and sends nothing more; stalled, A then sends that request
// as it was about to and goes on; late and then killed, A sends that request
// (it lands after `work`) and dies before its answer.
class StopBefore final : public ForwardingProtocolApi {
public:
    StopBefore(ProtocolApi& inner, Meanwhile::Pick when, std::function<void()> work, bool killed)
        : ForwardingProtocolApi(inner), m_when(std::move(when)), m_work(std::move(work)), m_killed(killed)
    {
    }
    enum class Late { ThenKilled };
    StopBefore(ProtocolApi& inner, Meanwhile::Pick when, std::function<void()> work, Late)
        : StopBefore(inner, std::move(when), std::move(work), false)
    {
        m_lateThenKilled = true;
    }
    bool met() const { return m_met; }

    QString ReadRecord(const QString& d, const QString& i, const QString& k) override
    {
        if (stop(cmd::kReadRecord, d, k, QString()))
            return Unanswered(tavo::ErrorBlock(QStringLiteral("命令响应超时")));
        return ForwardingProtocolApi::ReadRecord(d, i, k);
    }
    CompareWrite ReplaceRecordIf(const QString& d, const QString& i, const QString& k, const QString& v,
                                 const QString& e) override
    {
        if (stop(cmd::kReplaceRecord, d, k, v))
            return CompareWrite{};
        const CompareWrite answer = ForwardingProtocolApi::ReplaceRecordIf(d, i, k, v, e);
        if (m_met && m_lateThenKilled) {
            m_dead = true;
            return CompareWrite{};
        }
        return answer;
    }

protected:
    bool mayWrite() override { return !m_dead && !(m_met && m_killed); }

private:
    // True once the desk is dead: the request goes nowhere.
    bool stop(const QString& command, const QString& database, const QString& key, const QString& value)
    {
        if (m_dead)
            return true;
        if (!m_met && m_when(command, database, key, value)) {
            m_met = true;
            m_work();
        }
        return m_met && m_killed;
    }

    Meanwhile::Pick m_when;
    std::function<void()> m_work;
    bool m_killed;
    bool m_lateThenKilled = false;
    bool m_dead = false;
    bool m_met = false;
};

// A pick: the first request after the first one `first` picks.
Meanwhile::Pick After(Meanwhile::Pick first)
{
    auto seen = std::make_shared<bool>(false);
    return [=](const QString& c, const QString& d, const QString& k, const QString& v) {
        if (*seen)
            return true;
        *seen = first(c, d, k, v);
        return false;
    };
}

// 李四 of F1 is moved from 102 to 202 at desk A, and A stops part-way: its
// process killed, or frozen past the claim's lease and then going on. Desk B,
// whose form for moving him from 102 to 201 was open, is told F1 is busy,
// waits out the lease and tries again, taking F1 over. Whatever A left, the
// guest stands in one room, his folio names that room alone, and 住客数 of
// every room matches its stay, after B and after A resumes. Before A's 102
// stay write, B finishes its own move, out of 202 as well (A's half-done
// move); once A has taken him out of 102, A's move stands and B is told the
// guest left 102, 102 counted empty.
TEST_F(FrontdeskClaims, ARoomChangeStoppedHalfWayLeavesTheGuestInOneRoomOnceAnotherDeskTakesOver)
{
    const QString busyF1 = Busy(kF1);
    const QString guestsLeft = QStringLiteral("客房102的客人已在其他工作站结账离开或换房，请刷新后重试");
    const auto namesRoom = [](const QString& room) {
        return [room](const QString& c, const QString& d, const QString& k, const QString& v) {
            return c == cmd::kReplaceRecord && d.compare(folios::FolioRegisterDb(), Qt::CaseInsensitive) == 0 &&
                   k == kF1 && !GetTagValue(v, room).isEmpty();
        };
    };
    struct Step {
        const char* when;
        Meanwhile::Pick pick;
        QString room;  // where 李四 ends
    };
    // Made afresh for each run: a pick that follows another keeps what it saw.
    const auto steps = [&] {
        return std::vector<Step>{
        {"before A writes 202's stay, 202 in F1", First(cmd::kReplaceRecord, RoomStayDatabase(QStringLiteral("202"))),
         QStringLiteral("201")},
        {"just after A wrote 202's stay", After(First(cmd::kReplaceRecord, RoomStayDatabase(QStringLiteral("202")))),
         QStringLiteral("201")},
        {"just after A entered 202 into F1", After(namesRoom(QStringLiteral("202"))), QStringLiteral("201")},
        {"before A writes 102's stay, 102 out of F1", First(cmd::kReplaceRecord, RoomStayDatabase(QStringLiteral("102"))),
         QStringLiteral("201")},
        {"before A writes 102's record", First(cmd::kReplaceRecord, RoomDatabase(), QStringLiteral("102")),
         QStringLiteral("202")},
        };
    };
    for (std::size_t n = 0; n < steps().size(); ++n) {
        for (const bool killed : {true, false}) {
            const Step step = steps().at(n);
            SCOPED_TRACE(std::string(step.when) + (killed ? ", A killed" : ", A stalled"));
            fresh();
            qint64 steady = 5000;
            FolioClaimTiming().leaseMs = 600;
            FolioClaimTiming().steadyMs = [&steady] { return steady; };
            MoveOp a(QStringLiteral("102"), QStringLiteral("202"));
            MoveOp b(QStringLiteral("102"), QStringLiteral("201"));
            prepareA(a);
            prepareOn(*other, b);
            Reported byB = Reported::Done;
            QStringList afterB;
            const auto takeOver = [&] {
                const int mark = other->sink().messageTexts().size();
                // Told F1 is busy; or, A having taken him out of 102, that he left.
                EXPECT_EQ(actOn(*other, b), Reported::Told);
                EXPECT_EQ(other->sink().messageTexts().mid(mark),
                          QStringList{step.room == QStringLiteral("201") ? busyF1 : guestsLeft});
                steady += FolioClaimTiming().leaseMs + 1;
                byB = actOn(*other, b);
                afterB = Invariants(*run);
                EXPECT_EQ(RoomsOf(inspector(), QStringLiteral("李四")), QStringList{step.room});
            };
            StopBefore api(run->api(), step.pick, takeOver, killed);
            const Reported byA = actA(a, api);
            ASSERT_TRUE(api.met());
            EXPECT_EQ(afterB, QStringList());
            if (step.room == QStringLiteral("201")) {
                EXPECT_EQ(byB, Reported::Done);
            } else {
                EXPECT_EQ(byB, Reported::Told);
                EXPECT_EQ(other->sink().messageTexts().constLast(), guestsLeft);
                EXPECT_EQ(RoomTag(inspector(), QStringLiteral("102"), kRoomStatusTag), QStringLiteral("待扫"));
            }
            if (!killed && step.room == QStringLiteral("201")) {
                // A finds its claim lost at its next write and is told F1
                // was finished at another desk, never a failed save; or, its
                // remaining writes found done by the other desk, that F1 was
                // another desk's meanwhile.
                EXPECT_EQ(byA, Reported::Told);
                EXPECT_TRUE(QStringList({FolioFinishedElsewhereMessage(kF1), FolioTakenOverMessage(kF1)})
                                .contains(run->sink().messageTexts().constLast()));
                for (const QString& text : run->sink().messageTexts())
                    EXPECT_FALSE(text.contains(QStringLiteral("保存失败"))) << text.toStdString();
            } else if (!killed) {
                // A's move stands, its last count made already by B as A
                // makes it; but F1 was another desk's meanwhile, so A does
                // not claim success.
                EXPECT_EQ(byA, Reported::Told);
                EXPECT_EQ(run->sink().messageTexts().constLast(), FolioTakenOverMessage(kF1));
            }
            const CheckedRead f1 = ReadChecked(inspector(), folios::FolioRegisterDb(), folios::kRegisterItem, kF1);
            ASSERT_EQ(f1.outcome, ReadOutcome::Found);
            const QStringList rooms = folios::FolioRooms(f1.value);
            EXPECT_TRUE(rooms.contains(step.room));
            EXPECT_EQ(rooms.count(QStringLiteral("102")) + rooms.count(QStringLiteral("202")) +
                          rooms.count(QStringLiteral("201")),
                      1);
            EXPECT_EQ(RoomsOf(inspector(), QStringLiteral("李四")), QStringList{step.room});
            EXPECT_EQ(RoomTag(inspector(), QStringLiteral("102"), kRoomGuestsTag), QStringLiteral("0"));
            EXPECT_EQ(Invariants(*run), QStringList());
            FolioClaimTiming() = ClaimTiming();
        }
    }
}

// Desk A moves 李四 from 102 to 202 and freezes past the claim's lease just
// before one of its writes of the hotel's records (each in turn); desk B,
// whose form moves him to 201, is told F1 is busy, waits out the lease and
// takes F1 over; then A goes on. Whatever A still had to write, and whether
// or not it sent a request for it, A is never told the change is done: F1
// was another desk's meanwhile, and A says so.
TEST_F(FrontdeskClaims, ARoomChangeResumedAfterAnotherDeskTookItsFolioOverIsNeverToldDone)
{
    const QStringList told{FolioFinishedElsewhereMessage(kF1), FolioTakenOverMessage(kF1)};
    int writes = 0;
    for (int n = 1;; ++n) {
        SCOPED_TRACE("A frozen before its hotel write " + std::to_string(n));
        fresh();
        qint64 steady = 5000;
        FolioClaimTiming().leaseMs = 600;
        FolioClaimTiming().steadyMs = [&steady] { return steady; };
        MoveOp a(QStringLiteral("102"), QStringLiteral("202"));
        MoveOp b(QStringLiteral("102"), QStringLiteral("201"));
        prepareA(a);
        prepareOn(*other, b);
        int seen = 0;
        const Meanwhile::Pick nth = [&seen, n](const QString& c, const QString& d, const QString&, const QString&) {
            return c == cmd::kReplaceRecord && d.compare(FolioClaimDb(), Qt::CaseInsensitive) != 0 && ++seen == n;
        };
        StopBefore api(run->api(), nth, [&] {
            EXPECT_EQ(actOn(*other, b), Reported::Told);
            steady += FolioClaimTiming().leaseMs + 1;
            actOn(*other, b);
        }, false);
        const qsizetype mark = run->sink().messageTexts().size();
        const Reported byA = actA(a, api);
        FolioClaimTiming() = ClaimTiming();
        if (!api.met())
            break;
        ++writes;
        EXPECT_EQ(byA, Reported::Told) << "李四 stands in " << RoomsOf(inspector(), QStringLiteral("李四")).join(',').toStdString();
        const QStringList shown = run->sink().messageTexts().mid(mark);
        ASSERT_FALSE(shown.isEmpty());
        EXPECT_TRUE(told.contains(shown.constLast())) << shown.constLast().toStdString();
        // A write refused because the claim was lost is no failure of the save.
        EXPECT_EQ(shown.size(), 1) << shown.join(" / ").toStdString();
        EXPECT_EQ(RoomsOf(inspector(), QStringLiteral("李四")).size(), 1);
        EXPECT_EQ(Invariants(*run), QStringList());
    }
    EXPECT_GT(writes, 4);
}

// Desk A moves 李四 from 102 to 202 and is killed just before one of its
// writes of the hotel's records (each in turn). At that moment, and after,
// no guest stands in a room shown empty: the new room is shown occupied
// before he enters its stay, the old one shown empty only once he left it.
// Desk B, once the lease has passed, opens a room change on the room where
// he stands (the new one when he stands in both) and moves him to 201: the
// change puts right whatever A left, every room counted on its stay and F1
// naming 201 alone.
TEST_F(FrontdeskClaims, ARoomChangeKilledBetweenItsWritesLeavesNoGuestInARoomShownEmptyAndTheNextChangeRepairsIt)
{
    int writes = 0;
    for (int n = 1;; ++n) {
        SCOPED_TRACE("A killed before its hotel write " + std::to_string(n));
        fresh();
        qint64 steady = 5000;
        FolioClaimTiming().leaseMs = 600;
        FolioClaimTiming().steadyMs = [&steady] { return steady; };
        MoveOp a(QStringLiteral("102"), QStringLiteral("202"));
        prepareA(a);
        int seen = 0;
        const Meanwhile::Pick nth = [&seen, n](const QString& c, const QString& d, const QString&, const QString&) {
            return c == cmd::kReplaceRecord && d.compare(FolioClaimDb(), Qt::CaseInsensitive) != 0 && ++seen == n;
        };
        QStringList atTheKill;
        StopBefore api(run->api(), nth, [&] { atTheKill = GuestsInRoomsShownEmpty(inspector(), kRooms); }, true);
        const Reported byA = actA(a, api);
        if (!api.met()) {
            EXPECT_EQ(byA, Reported::Done);
            FolioClaimTiming() = ClaimTiming();
            break;
        }
        EXPECT_EQ(byA, Reported::Told);
        ++writes;
        EXPECT_EQ(atTheKill, QStringList());
        EXPECT_EQ(GuestsInRoomsShownEmpty(inspector(), kRooms), QStringList());

        const QStringList standing = RoomsOf(inspector(), QStringLiteral("李四"));
        ASSERT_FALSE(standing.isEmpty());
        MoveOp b(standing.constLast(), QStringLiteral("201"));
        prepareOn(*other, b);
        // F1 is held by the dead desk until its claim stood for the whole lease.
        EXPECT_EQ(actOn(*other, b), Reported::Told);
        steady += FolioClaimTiming().leaseMs + 1;
        EXPECT_EQ(actOn(*other, b), Reported::Done) << "from " << standing.constLast().toStdString();
        EXPECT_EQ(RoomsOf(inspector(), QStringLiteral("李四")), QStringList{QStringLiteral("201")});
        const CheckedRead f1 = ReadChecked(inspector(), folios::FolioRegisterDb(), folios::kRegisterItem, kF1);
        ASSERT_EQ(f1.outcome, ReadOutcome::Found);
        EXPECT_FALSE(folios::FolioRooms(f1.value).contains(QStringLiteral("102")));
        EXPECT_FALSE(folios::FolioRooms(f1.value).contains(QStringLiteral("202")));
        EXPECT_EQ(RoomTag(inspector(), QStringLiteral("102"), kRoomGuestsTag), QStringLiteral("0"));
        EXPECT_EQ(tavo::Val(RoomTag(inspector(), QStringLiteral("202"), kRoomGuestsTag)), 0);
        EXPECT_EQ(Invariants(*run), QStringList());
        FolioClaimTiming() = ClaimTiming();
    }
    // The folio's entry, the new room's record and stay, the old room's
    // stay and record, the old room out of the folio, the log.
    EXPECT_GE(writes, 6);
}

// The board sets 202 to a status a room without guests may take (empty, or
// after use) while desk A's move of 李四 into 202 has shown it occupied and
// not yet written its stay: the board judges by the stay, which is still
// empty. A's move goes on; counting the rooms it leaves behind, it gives 202
// the guest's status and count again, so 李四 never ends in a room shown
// empty.
TEST_F(FrontdeskClaims, ARoomSetEmptyByHandBeforeTheMovedGuestEntersItsStayIsShownOccupiedOnceHeIsIn)
{
    for (const char* shown : {"空房", "待扫"}) {
        SCOPED_TRACE(shown);
        fresh();
        MoveOp a(QStringLiteral("102"), QStringLiteral("202"));
        prepareA(a);
        Meanwhile api(run->api(), First(cmd::kReplaceRecord, RoomStayDatabase(QStringLiteral("202"))), [&] {
            const QString record = GetKfjbxx(inspector(), QStringLiteral("202"));
            ASSERT_EQ(GetTagValue(record, kRoomStatusTag), QStringLiteral("住房"));
            const QString byHand = SetTagValue(SetTagValue(record, kRoomStatusTag, QString::fromUtf8(shown)),
                                               kRoomGuestsTag, QStringLiteral("0"));
            ASSERT_EQ(inspector().WriteRecord(RoomDatabase(), kRoomItem, QStringLiteral("202"), byHand), 0);
        });
        EXPECT_EQ(actA(a, api), Reported::Done);
        ASSERT_TRUE(api.met());
        EXPECT_EQ(RoomsOf(inspector(), QStringLiteral("李四")), QStringList{QStringLiteral("202")});
        EXPECT_EQ(RoomTag(inspector(), QStringLiteral("202"), kRoomStatusTag), QStringLiteral("住房"));
        EXPECT_EQ(RoomTag(inspector(), QStringLiteral("202"), kRoomGuestsTag), QStringLiteral("1"));
        EXPECT_EQ(Invariants(*run), QStringList());
    }
}

// Desk A moves 李四 from 102 to 202 and freezes just before its 202 stay
// write; desk B takes F1 over after the lease and moves him from 102 to 201,
// taking 202 out of F1 and counting 202 empty. Then A's late stay write
// lands, and A dies: 202's stay holds 李四, whom F1 lists in 201 only. The
// next operation that reads 202's stay under a claim (desk B moving 张三 of
// F1 from 101 into 202) takes the phantom out by a compare-and-set on the
// stay as read, and logs it; 李四 stands in 201 alone.
TEST_F(FrontdeskClaims, AStalledRoomChangesLateStayWriteIsTakenOutByTheNextOperationReadingThatStay)
{
    qint64 steady = 5000;
    FolioClaimTiming().leaseMs = 600;
    FolioClaimTiming().steadyMs = [&steady] { return steady; };
    MoveOp a(QStringLiteral("102"), QStringLiteral("202"));
    MoveOp b(QStringLiteral("102"), QStringLiteral("201"));
    prepareA(a);
    prepareOn(*other, b);
    StopBefore api(run->api(), First(cmd::kReplaceRecord, RoomStayDatabase(QStringLiteral("202"))), [&] {
        EXPECT_EQ(actOn(*other, b), Reported::Told);
        steady += FolioClaimTiming().leaseMs + 1;
        EXPECT_EQ(actOn(*other, b), Reported::Done);
    }, StopBefore::Late::ThenKilled);
    EXPECT_EQ(actA(a, api), Reported::Told);
    ASSERT_TRUE(api.met());
    // The late write landed: the phantom.
    EXPECT_EQ(RoomsOf(inspector(), QStringLiteral("李四")), (QStringList{QStringLiteral("201"), QStringLiteral("202")}));

    MoveOp next(QStringLiteral("101"), QStringLiteral("202"));
    prepareOn(*other, next);
    other->login().clearLog();
    EXPECT_EQ(actOn(*other, next), Reported::Done);
    EXPECT_EQ(RoomsOf(inspector(), QStringLiteral("李四")), QStringList{QStringLiteral("201")});
    EXPECT_EQ(RoomsOf(inspector(), QStringLiteral("张三")), QStringList{QStringLiteral("202")});
    QStringList taken;
    for (const auto& entry : other->login().log())
        if (entry.content == kPhantomLogContent)
            taken.append(entry.remark);
    EXPECT_EQ(taken, QStringList{PhantomLogRemark(QStringLiteral("202"), tavo::ClientTag::SetTagValue(
                                                                             QStringLiteral("<客人姓名>李四</客人姓名>"),
                                                                             QStringLiteral("结账号"), kF1))});
    EXPECT_EQ(RoomTag(inspector(), QStringLiteral("202"), kRoomGuestsTag), QStringLiteral("1"));
    EXPECT_EQ(Invariants(*run), QStringList());
}

// ---- a dead desk's late stay write, read by whoever decides next ----

// A guest his folio names in another room is taken out of a stay by every
// decider that reads that stay: the night audit, a check-out, the board and
// the check-in desk. Each case starts from a dead desk's late stay write:
// desk A moves 李四 of F1 from 102 into 202 and freezes just before its 202
// stay write; desk B takes F1 over after the lease and moves him to 201,
// taking 202 out of F1 and counting it without him; A's late write lands
// and A dies: 202's stay holds 李四, whom F1 names in 201 only.
//  - shared room: 202 holds 钱八 (folio F3, 散客) in its second bed, and is
//    counted with him alone, shown occupied (billable);
//  - empty room: 202 is counted empty and shown after use (待扫).
// The decider reads 202, takes him out (logged) and decides on the rest:
// the audit bills 李四 once, in 201, and 202 through 钱八; 钱八's check-out
// settles 202 empty; the board judges 202 by 钱八 alone (refused), or sets
// the empty room 空房 counting nobody; the check-in desk offers the bed he
// held.
TEST_F(FrontdeskClaims, ADeadDesksLateStayWriteIsTakenOutByWhicheverDeciderReadsThatRoomNext)
{
    qint64 steady = 5000;
    FolioClaimTiming().leaseMs = 600;
    FolioClaimTiming().steadyMs = [&steady] { return steady; };
    enum class Decider { Audit, CheckOut, Board, CheckIn };
    const struct Case {
        const char* name;
        bool shared;
        Decider decider;
    } cases[] = {
        {"shared room, the night audit", true, Decider::Audit},
        {"shared room, 钱八's check-out", true, Decider::CheckOut},
        {"shared room, the board", true, Decider::Board},
        {"shared room, a check-in", true, Decider::CheckIn},
        {"empty room, the board", false, Decider::Board},
        {"empty room, a check-in", false, Decider::CheckIn},
    };
    const QString guest = QStringLiteral("李四");
    const QString folio = kF1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        if (c.shared) {
            CheckInOp qian(QStringLiteral("钱八"), kF3, QStringLiteral("202"), 2, 2, true);
            prepareA(qian);
            ASSERT_EQ(actA(qian), Reported::Done);
        }
        MoveOp a(QStringLiteral("102"), QStringLiteral("202"));
        MoveOp b(QStringLiteral("102"), QStringLiteral("201"));
        prepareA(a);
        prepareOn(*other, b);
        StopBefore api(run->api(), First(cmd::kReplaceRecord, RoomStayDatabase(QStringLiteral("202"))), [&] {
            EXPECT_EQ(actOn(*other, b), Reported::Told);
            steady += FolioClaimTiming().leaseMs + 1;
            EXPECT_EQ(actOn(*other, b), Reported::Done);
        }, StopBefore::Late::ThenKilled);
        EXPECT_EQ(actA(a, api), Reported::Told);
        ASSERT_TRUE(api.met());
        // The late write landed: the phantom.
        ASSERT_EQ(RoomsOf(inspector(), guest), (QStringList{QStringLiteral("201"), QStringLiteral("202")}));

        const QString shownBefore = RoomTag(inspector(), QStringLiteral("202"), kRoomStatusTag);
        third->login().clearLog();
        Reported decided = Reported::Told;
        std::unique_ptr<DeskOperation> op;
        switch (c.decider) {
        case Decider::Audit: op = std::make_unique<AuditOp>(); break;
        case Decider::CheckOut: op = std::make_unique<CheckoutOp>(kF3); break;
        case Decider::Board:
            op = std::make_unique<BoardStatusOp>(QStringLiteral("202"),
                                                 c.shared ? QStringLiteral("维修") : QStringLiteral("空房"));
            break;
        case Decider::CheckIn: op = std::make_unique<DeskCheckInOp>(QStringLiteral("周九"), kF4, QStringLiteral("202")); break;
        }
        prepareOn(*third, *op);
        decided = actOn(*third, *op);
        // Taken out where his folio does not name him, and logged.
        EXPECT_EQ(RoomsOf(inspector(), guest), QStringList{QStringLiteral("201")});
        QStringList taken;
        for (const auto& entry : third->login().log())
            if (entry.content == kPhantomLogContent)
                taken.append(entry.remark);
        EXPECT_EQ(taken, QStringList{PhantomLogRemark(QStringLiteral("202"),
                                                      SetTagValue(SetTagValue(QString(), QStringLiteral("客人姓名"), guest),
                                                                  QStringLiteral("结账号"), folio))});
        const QStringList in202 = StayGuests(inspector(), QStringLiteral("202")).keys();
        switch (c.decider) {
        case Decider::Audit: {
            EXPECT_EQ(decided, Reported::Done);
            QStringList nights;
            for (const auto& [key, entry] :
                 ItemRecords(inspector(), folios::FolioChargeDb(folio), folios::ChargeItemName(folios::ChargeKind::RoomFee)))
                if (GetTagValue(entry, QStringLiteral("客人")) == guest)
                    nights.append(GetTagValue(entry, QStringLiteral("房间号")));
            EXPECT_EQ(nights, QStringList{QStringLiteral("201")});
            EXPECT_EQ(in202, QStringList{QStringLiteral("钱八")});
            break;
        }
        case Decider::CheckOut:
            EXPECT_EQ(decided, Reported::Done);
            EXPECT_TRUE(in202.isEmpty());
            EXPECT_EQ(RoomTag(inspector(), QStringLiteral("202"), kRoomStatusTag), QStringLiteral("待扫"));
            break;
        case Decider::Board:
            if (c.shared) {
                // 钱八 stands in 202: no status hides him.
                EXPECT_EQ(decided, Reported::Told);
                EXPECT_EQ(RoomTag(inspector(), QStringLiteral("202"), kRoomStatusTag), shownBefore);
                EXPECT_EQ(in202, QStringList{QStringLiteral("钱八")});
            } else {
                EXPECT_EQ(decided, Reported::Done);
                EXPECT_EQ(RoomTag(inspector(), QStringLiteral("202"), kRoomStatusTag), QStringLiteral("空房"));
                EXPECT_EQ(RoomGuestCount(GetKfjbxx(inspector(), QStringLiteral("202"))), 0);
                EXPECT_TRUE(in202.isEmpty());
            }
            break;
        case Decider::CheckIn: {
            EXPECT_EQ(decided, Reported::Done);
            // The bed the phantom held is offered.
            const auto* checkIn = static_cast<DeskCheckInOp*>(op.get());
            EXPECT_EQ(checkIn->offered(), QStringLiteral("客人01"));
            QStringList expected{QStringLiteral("周九")};
            if (c.shared)
                expected.prepend(QStringLiteral("钱八"));
            QStringList sorted = in202;
            sorted.sort();
            expected.sort();
            EXPECT_EQ(sorted, expected);
            break;
        }
        }
        const QStringList faults = Invariants(*run);
        EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
    }
}

// ---- the board meeting a room change between its writes ----

// Desk A moves 李四 of F1 from 102 to 202: 202's record shows him (住房, 1)
// before his stay write. The board, judging 202 by its stay (empty), sets it
// under repair (维修) there:
//  - wholly before A's stay write: A, once he is in, gives 202 his status
//    back and logs the status it replaced;
//  - its write before A's stay write, its look at the stay after it: the
//    board finds him, gives 202 his status back, logs the status it
//    replaced and tells its clerk the room holds a guest.
// Either way 202 ends shown 住房 with 李四 in it and counted, and the night
// audit bills his night there.
TEST_F(FrontdeskClaims, TheBoardsRepairSetBetweenARoomChangesRecordAndStayEndsWithTheRoomShowingItsGuestAndBilled)
{
    for (const bool boardLooksAfter : {false, true}) {
        SCOPED_TRACE(boardLooksAfter ? "the board's look after A's stay write" : "the board wholly before it");
        fresh();
        MoveOp a(QStringLiteral("102"), QStringLiteral("202"));
        BoardStatusOp board(QStringLiteral("202"), QStringLiteral("维修"));
        prepareA(a);
        Reported byBoard = Reported::Done;
        bool boardActed = false;
        // The board's procedures: A's stay write sent just before the
        // board's first request after its own write (its look at the stay).
        Meanwhile boardApi(other->api(), After(First(cmd::kReplaceRecord, RoomDatabase(), QStringLiteral("202"))),
                           [&] { run->channel().sendNow(); });
        Meanwhile api(run->api(), First(cmd::kReplaceRecord, RoomStayDatabase(QStringLiteral("202"))), [&] {
            // The board acts as A's stay write leaves A's channel.
            run->channel().beforeRequest = [&](int) {
                if (boardActed)
                    return;
                boardActed = true;
                // Its clerk sees 202 shown occupied (A's record) and clicks 维修.
                ProtocolApi& used = boardLooksAfter ? static_cast<ProtocolApi&>(boardApi) : other->api();
                Desk desk{used, other->login(), other->sink(), *run};
                other->act([&] {
                    board.prepare(desk);
                    byBoard = board.act(desk);
                });
            };
        });
        EXPECT_EQ(actA(a, api), Reported::Done);
        run->channel().beforeRequest = nullptr;
        ASSERT_TRUE(boardActed);
        EXPECT_EQ(boardApi.met(), boardLooksAfter);
        EXPECT_EQ(RoomsOf(inspector(), QStringLiteral("李四")), QStringList{QStringLiteral("202")});
        EXPECT_EQ(RoomTag(inspector(), QStringLiteral("202"), kRoomStatusTag), QStringLiteral("住房"));
        EXPECT_EQ(RoomTag(inspector(), QStringLiteral("202"), kRoomGuestsTag), QStringLiteral("1"));
        // Who gave it back logged the status it replaced.
        MemoryLoginState& giver = boardLooksAfter ? other->login() : run->login();
        QStringList given;
        for (const auto& entry : giver.log())
            if (entry.content == kOccupiedStatusLogContent)
                given.append(entry.remark);
        EXPECT_EQ(given, QStringList{QStringLiteral("房间:202从：维修变为:住房")}) << given.join('\n').toStdString();
        EXPECT_EQ(byBoard, boardLooksAfter ? Reported::Told : Reported::Done);
        const QStringList faults = NoGuestUnderRepair(*run) + Invariants(*run);
        EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();

        AuditOp audit;
        prepareOn(*third, audit);
        EXPECT_EQ(actOn(*third, audit), Reported::Done);
        QStringList billed;
        for (const auto& [key, entry] :
             ItemRecords(inspector(), folios::FolioChargeDb(kF1), folios::ChargeItemName(folios::ChargeKind::RoomFee)))
            if (GetTagValue(entry, QStringLiteral("备注")) == folios::kAuditRemark)
                billed.append(GetTagValue(entry, QStringLiteral("客人")) + QLatin1Char('|') +
                              GetTagValue(entry, QStringLiteral("房间号")));
        billed.sort();
        EXPECT_EQ(billed, (QStringList{QStringLiteral("张三|101"), QStringLiteral("李四|202")}))
            << billed.join('\n').toStdString();
        const QStringList after = Invariants(*run);
        EXPECT_TRUE(after.isEmpty()) << after.join('\n').toStdString();
    }
}

// ---- a new folio's number, claimed ----

// Two desks' forms made F3 in the same second for two unrelated guests
// (钱八 at desk A, 周九 at desk B), in two rooms or in the two beds of one
// room. Desk B commits whole before A's commit, just before A claims the
// number (A's check found it free), or there with A's claim's answer lost.
// B keeps F3; A takes the next second's number, shown for its guest, and
// neither folio holds the other's guest.
TEST_F(FrontdeskClaims, TwoCheckInsMakingANewFolioInTheSameSecondNeverShareIt)
{
    const QString next = QStringLiteral("270309123001");
    const struct Layout {
        const char* name;
        QString roomA, roomB;
        int bedB;
        bool shared;
    } layouts[] = {
        {"rooms 201 and 202", QStringLiteral("201"), QStringLiteral("202"), 1, false},
        {"the two beds of 201", QStringLiteral("201"), QStringLiteral("201"), 2, true},
    };
    const struct When {
        const char* name;
        Meanwhile::Pick pick;  // none: before A's commit
        bool lost;
    } whens[] = {
        {"before A's commit", {}, false},
        {"just before A's claim", First(cmd::kReplaceRecord, folios::FolioRegisterDb(), kF3), false},
        {"just before A's claim, its answer lost", First(cmd::kReplaceRecord, folios::FolioRegisterDb(), kF3), true},
    };
    for (const Layout& layout : layouts) {
        for (const When& when : whens) {
            SCOPED_TRACE(std::string(layout.name) + ", " + when.name);
            fresh();
            CheckInOp a(QStringLiteral("钱八"), kF3, layout.roomA, 1, 2, layout.shared, true, true);
            CheckInOp b(QStringLiteral("周九"), kF3, layout.roomB, layout.bedB, 2, layout.shared, true, true);
            prepareA(a);
            prepareOn(*other, b);
            Reported byB = Reported::Told;
            const auto actB = [&] { byB = actOn(*other, b); };
            Reported byA = Reported::Told;
            if (!when.pick) {
                actB();
                byA = actA(a);
            } else {
                Meanwhile api(run->api(), when.pick, actB, when.lost);
                byA = actA(a, api);
                EXPECT_TRUE(api.met());
            }
            EXPECT_EQ(byB, Reported::Done);
            EXPECT_EQ(byA, Reported::Done);
            EXPECT_EQ(b.folio(), kF3);
            EXPECT_EQ(a.folio(), next);
            EXPECT_EQ(GetTagValue(StayGuests(inspector(), layout.roomA).value(QStringLiteral("钱八")),
                                  QStringLiteral("结账号")),
                      next);
            const CheckedRead mine = ReadChecked(inspector(), folios::FolioRegisterDb(), folios::kRegisterItem, next);
            ASSERT_EQ(mine.outcome, ReadOutcome::Found);
            EXPECT_TRUE(GetTagValue(mine.value, QStringLiteral("基本信息")).contains(QStringLiteral("钱八")));
            EXPECT_EQ(run->sink().messageTexts(), QStringList());
            EXPECT_EQ(NoFolioOfTwoCheckIns(*run, {QStringLiteral("钱八"), QStringLiteral("周九")}), QStringList());
            EXPECT_EQ(Invariants(*run), QStringList());
        }
    }
}

// ---- a room's status set on the board meanwhile ----

// The board sets 201 under repair (维修) while desk A's check-in into 201 is
// prepared: before A's commit, or just before A's register or room record
// write. The check-in is refused and told; 201 stays under repair with
// nobody in it, and the new folio is gone again. Between A's room record
// write and its stay write, 201 is shown occupied over an empty stay: the
// board, judging by the stay, sets 维修 (its look at the stay after its write
// still finds nobody), and A, once its guest is in, gives the room his
// status back and logs the status it replaced: a room holding guests shows
// them.
TEST_F(FrontdeskClaims, ACheckInIntoARoomSetUnderRepairBeforeItsRecordIsRefusedAndOneAfterItKeepsItsGuest)
{
    const QString told = QStringLiteral("客房201的房态已改为维修，请刷新后重试");
    const struct When {
        const char* name;
        Meanwhile::Pick pick;  // none: before A's commit
    } whens[] = {
        {"before A's commit", {}},
        {"just before A's register write", First(cmd::kReplaceRecord, folios::FolioRegisterDb(), kF3)},
        {"just before A's room record write", First(cmd::kReplaceRecord, RoomDatabase(), QStringLiteral("201"))},
        {"between A's room record write and its stay write",
         First(cmd::kReplaceRecord, RoomStayDatabase(QStringLiteral("201")))},
    };
    for (const When& when : whens) {
        SCOPED_TRACE(when.name);
        fresh();
        Entries(inspector(), QStringLiteral("可售房态"), {QStringLiteral("空房"), QStringLiteral("散客")});
        // 住房, the status the registration gives, is one of the hotel's
        // 入住房态: only such a status is given back to a room holding guests.
        Entries(inspector(), QStringLiteral("入住房态"), {QStringLiteral("住房"), QStringLiteral("散客")});
        CheckInOp a(QStringLiteral("钱八"), kF3, QStringLiteral("201"), 1, 2, false);
        BoardStatusOp board(QStringLiteral("201"), QStringLiteral("维修"));
        prepareA(a);
        prepareOn(*other, board);
        Reported byBoard = Reported::Told;
        Reported byA = Reported::Done;
        if (!when.pick) {
            byBoard = actOn(*other, board);
            const StoreSnapshot before = run->snapshot();
            byA = actA(a);
            EXPECT_EQ(SnapshotDifferences(before, run->snapshot()), QStringList());
        } else {
            Meanwhile api(run->api(), when.pick, [&] { byBoard = actOn(*other, board); });
            byA = actA(a, api);
            EXPECT_TRUE(api.met());
        }
        EXPECT_EQ(byBoard, Reported::Done);
        EXPECT_EQ(NoGuestUnderRepair(*run), QStringList());
        EXPECT_EQ(Invariants(*run), QStringList());
        if (QString::fromUtf8(when.name) == QStringLiteral("between A's room record write and its stay write")) {
            EXPECT_EQ(byA, Reported::Done);
            EXPECT_EQ(run->sink().messageTexts(), QStringList());
            EXPECT_EQ(StayGuests(inspector(), QStringLiteral("201")).keys(), QStringList{QStringLiteral("钱八")});
            EXPECT_EQ(RoomTag(inspector(), QStringLiteral("201"), kRoomStatusTag), QStringLiteral("住房"));
            EXPECT_EQ(RoomTag(inspector(), QStringLiteral("201"), kRoomGuestsTag), QStringLiteral("1"));
            QStringList given;
            for (const auto& entry : run->login().log())
                if (entry.content == kOccupiedStatusLogContent)
                    given.append(entry.remark);
            EXPECT_EQ(given, QStringList{QStringLiteral("房间:201从：维修变为:住房")});
            continue;
        }
        EXPECT_EQ(byA, Reported::Told);
        EXPECT_EQ(run->sink().messageTexts(), QStringList{told});
        EXPECT_EQ(RoomTag(inspector(), QStringLiteral("201"), kRoomStatusTag), QStringLiteral("维修"));
        EXPECT_TRUE(StayGuests(inspector(), QStringLiteral("201")).isEmpty());
        EXPECT_EQ(ReadChecked(inspector(), folios::FolioRegisterDb(), folios::kRegisterItem, kF3).outcome,
                  ReadOutcome::Missing);
        EXPECT_EQ(NoGuestUnderRepair(*run), QStringList());
        EXPECT_EQ(Invariants(*run), QStringList());

        // The clerk's retry is refused again and writes nothing.
        const StoreSnapshot refused = run->snapshot();
        EXPECT_EQ(actA(a), Reported::Told);
        EXPECT_EQ(SnapshotDifferences(refused, run->snapshot()), QStringList());
    }
}

// ---- a check-in into an existing folio under the fault plan ----

// 钱八 joins F1 in 201: the claim on F1 is taken before anything is written
// and given back at the end, through every request refused or its reply lost.
class CheckInIntoF1 final : public FolioScenario {
public:
    void prepare(PlanRun& run) override
    {
        FolioScenario::prepare(run);
        m_op = std::make_unique<CheckInOp>(QStringLiteral("钱八"), kF1, QStringLiteral("201"), 1, 2, false, false);
        Desk desk{run.api(), run.login(), run.sink(), run};
        m_op->prepare(desk);
    }
    Reported act(PlanRun& run) override
    {
        Desk desk{run.api(), run.login(), run.sink(), run};
        return m_op->act(desk);
    }
    void retry(PlanRun& run) override
    {
        // "登记未完成，请重试！": the room left is committed again; a room
        // checked in whose last steps stopped is finished by the next
        // confirm.
        if (m_op->pending() || !KeptCheckInRooms().isEmpty())
            act(run);
    }
    // A guest in a room always stands in an open folio; the claims database,
    // compared with the undisturbed run's at the end, holds no claim then.
    QStringList invariants(PlanRun& run) override { return ClosedFolioStillHeld(run.inspector()); }

private:
    std::unique_ptr<CheckInOp> m_op;
};

TEST(FrontdeskClaimsFaultPlan, ACheckInIntoAnExistingFolioEndsWhereTheUndisturbedOneEnds)
{
    RunFaultPlan({"check-in into an existing folio", [] { return std::make_unique<CheckInIntoF1>(); }});
}

TEST(FrontdeskClaimsFaultPlan, ACheckInIntoAnExistingFolioWithARecoveryCutEndsWhereTheUndisturbedOneEnds)
{
    RunTwoFaultPlan({"check-in into an existing folio", [] { return std::make_unique<CheckInIntoF1>(); }});
}

}  // namespace

}  // namespace hostra::test::faults

// Two desks at once on the fault plan's small hotel (FaultPlanHotel.h): each
// pair runs under the two-desk plan (desk B's whole operation just before
// each request of desk A, and after; and with each of A's write replies
// lost), and the faults two desks met before are shown step by step: two
// check-outs of one folio, deposits and check-outs, the night audit meeting
// a folio a desk is working on, and the claim's lease.
#include "tests/client/folios/ui/DeskOperations.h"
#include "tests/client/folios/ui/FaultPlanHotel.h"
#include "tests/client/folios/ui/PaymentDialogAnswer.h"

#include "client/common/rules/FolioClaims.h"
#include "client/common/ui/ProtocolTreeStore.h"
#include "client/core/LoginSession.h"
#include "client/folios/rules/ChargeEntries.h"
#include "client/folios/rules/CheckoutCommit.h"
#include "client/folios/rules/CheckoutConfirm.h"
#include "client/folios/rules/CheckoutListing.h"
#include "client/folios/rules/CheckoutReading.h"
#include "client/folios/rules/FolioRegister.h"
#include "client/folios/rules/KeptRecords.h"
#include "client/folios/rules/NightAudit.h"
#include "client/folios/rules/PostingChecks.h"
#include "client/folios/rules/RoomFeeRules.h"
#include "client/folios/ui/JztfFrm.h"
#include "client/folios/ui/QrtfFrm.h"
#include "client/frontdesk/rules/CheckInCommit.h"
#include "client/frontdesk/rules/PriceTable.h"
#include "client/frontdesk/rules/RoomChangeCommit.h"
#include "client/frontdesk/rules/RoomStayService.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/ImageButton.h"
#include "tests/support/ForwardingProtocolApi.h"
#include "tests/support/TwoDeskPlan.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace hostra::test::faults {

namespace {

using folios::ChargeKind;
using tavo::GetTagValue;
using tavo::ClientTag::SetTagValue;

// ---- the pairs (the desks' operations: DeskOperations.h) ----

template <typename Op, typename... Args>
DeskFactory Make(Args... args)
{
    return [=] { return std::make_unique<Op>(args...); };
}

// A guest checked into a bed of 201 (two beds), or of the room named.
DeskFactory CheckIn(const QString& name, const QString& folio, int bed, bool shared,
                    const QString& room = QStringLiteral("201"), int beds = 2, bool paying = true)
{
    return Make<CheckInOp>(name, folio, room, bed, beds, shared, paying);
}
// 李四 moved out of 102.
DeskFactory MoveLiSi(const QString& to) { return Make<MoveOp>(QStringLiteral("102"), to); }

const PairRow kPairs[] = {
    {"check-in and check-in, same room, different beds", BuildHotel, CheckIn("钱八", kF3, 1, true),
     CheckIn("周九", kF4, 2, true), Invariants},
    {"check-in and check-in, same bed", BuildHotel, CheckIn("钱八", kF3, 1, false), CheckIn("周九", kF4, 1, false),
     Invariants},
    {"check-out and posting", BuildHotel, Make<CheckoutOp>(), Make<PostingOp>(QStringLiteral("70")), Invariants},
    {"room change and check-out", BuildHotel, MoveLiSi("202"), Make<CheckoutOp>(), Invariants},
    {"check-out and room change", BuildHotel, Make<CheckoutOp>(), MoveLiSi("202"), Invariants},
    {"night audit and check-in", BuildHotel, Make<AuditOp>(), CheckIn("钱八", kF3, 1, false), Invariants},
    {"night audit and check-out", BuildHotel, Make<AuditOp>(), Make<CheckoutOp>(), Invariants},
    {"night audit and posting", BuildHotel, Make<AuditOp>(), Make<PostingOp>(QStringLiteral("70")), Invariants},
    {"posting and posting", BuildHotel, Make<PostingOp>(QStringLiteral("70")), Make<PostingOp>(QStringLiteral("30")),
     Invariants},
    {"check-out and check-out", BuildHotel, Make<CheckoutOp>(), Make<CheckoutOp>(), Invariants},
    {"deposit and check-out", BuildHotel, Make<DepositOp>(), Make<CheckoutOp>(), Invariants},
    {"check-out and deposit", BuildHotel, Make<CheckoutOp>(), Make<DepositOp>(), Invariants},
    {"deleting the newest deposit and check-out", BuildHotel, Make<DeleteDepositOp>(), Make<CheckoutOp>(),
     Invariants},
    {"check-out and deleting the newest deposit", BuildHotel, Make<CheckoutOp>(), Make<DeleteDepositOp>(),
     Invariants},
    {"night audit and room change", BuildHotel, Make<AuditOp>(), MoveLiSi("202"), Invariants},
    {"room change and night audit", BuildHotel, MoveLiSi("202"), Make<AuditOp>(), Invariants},
};

// The pairs of the front desk's saves with each other and with check-out.
const PairRow kFrontdeskPairs[] = {
    {"room change and room change of one guest", BuildHotel, MoveLiSi("202"), MoveLiSi("201"), Invariants},
    {"check-in into an open folio and its check-out", BuildHotel, CheckIn("钱八", kF1, 1, false, "201", 2, false),
     Make<CheckoutOp>(), Invariants},
    {"check-out and a check-in into its folio", BuildHotel, Make<CheckoutOp>(),
     CheckIn("钱八", kF1, 1, false, "201", 2, false), Invariants},
    {"check-in and check-out in one shared room", BuildHotel, CheckIn("钱八", kF3, 3, true, "103", 3),
     Make<CheckoutOp>(kF2), Invariants},
    {"check-out and check-in in one shared room", BuildHotel, Make<CheckoutOp>(kF2),
     CheckIn("钱八", kF3, 3, true, "103", 3), Invariants},
    {"three desks into a two-bed room", BuildHotel, CheckIn("钱八", kF3, 1, true), CheckIn("周九", kF4, 2, true),
     Invariants, CheckIn("吴十", kF5, 2, true)},
};

// ---- front desk: new folios of one second, the board's status ----

// A guest checked in on a new folio whose number the form made (kF3, the
// same second at both desks).
DeskFactory CheckInNew(const QString& name, const QString& room, int bed, bool shared)
{
    return Make<CheckInOp>(name, kF3, room, bed, 2, shared, true, true);
}

// The hotel's invariants, and no folio holding rooms of two check-ins.
QStringList NewFolioInvariants(PlanRun& run)
{
    return Invariants(run) + NoFolioOfTwoCheckIns(run, {QStringLiteral("钱八"), QStringLiteral("周九")});
}

// The hotel's invariants, and nobody in a room under repair.
QStringList BoardInvariants(PlanRun& run) { return Invariants(run) + NoGuestUnderRepair(run); }

const PairRow kNewFolioPairs[] = {
    {"two check-ins making a new folio in the same second, rooms 201 and 202", BuildHotel,
     CheckInNew("钱八", "201", 1, false), CheckInNew("周九", "202", 1, false), NewFolioInvariants},
    {"two check-ins making a new folio in the same second, two beds of 201", BuildHotel,
     CheckInNew("钱八", "201", 1, true), CheckInNew("周九", "201", 2, true), NewFolioInvariants},
    {"check-in and the board's status", BuildBoardHotel, CheckIn("钱八", kF3, 1, false),
     Make<BoardStatusOp>(QStringLiteral("201"), QStringLiteral("维修")), BoardInvariants},
    {"the board's status and check-in", BuildBoardHotel, Make<BoardStatusOp>(QStringLiteral("201"), QStringLiteral("维修")),
     CheckIn("钱八", kF3, 1, false), BoardInvariants},
};

// The moves desk A was told done in a run, and its invariants: told done
// only where the guest stands in the room it moved him to.
std::shared_ptr<MoveWatch> StoppedMoves()
{
    static const auto watch = std::make_shared<MoveWatch>();
    return watch;
}
DeskFactory WatchedMoveLiSi(const QString& to)
{
    return [to] {
        StoppedMoves()->reset();
        return std::make_unique<MoveOp>(QStringLiteral("102"), to, StoppedMoves());
    };
}
QStringList InvariantsAndMoves(PlanRun& run) { return Invariants(run) + StoppedMoves()->faults(run); }

// A room change whose desk is killed or stalls past the lease before each
// of its requests, the guest's other move (its form open already) taking
// the folio over. Desk A, resumed, is told done only where its move stands.
const PairRow kRoomChangeStopped[] = {
    {"room change of one guest stopped, another desk moving him", BuildHotel, WatchedMoveLiSi("202"), MoveLiSi("201"),
     InvariantsAndMoves},
    // B's move is A's: what A wrote late is B's own move and stays.
    {"room change of one guest stopped, another desk moving him to the same room", BuildHotel, WatchedMoveLiSi("202"),
     MoveLiSi("202"), InvariantsAndMoves},
};

// ---- end of the front desk's block ----

// A table's rows, those named split into that many short test cases.
template <std::size_t N>
std::vector<PairRow> InParts(const PairRow (&rows)[N], const std::map<std::string, int>& parts)
{
    return SplitPairRows(std::vector<PairRow>(std::begin(rows), std::end(rows)), parts);
}

class TwoDesks : public ::testing::TestWithParam<PairRow> {};

TEST_P(TwoDesks, AnotherDesksWholeOperationBeforeAnyRequestLosesNoGuestChargeOrRecord)
{
    RunTwoDeskPlan(GetParam());
}

TEST_P(TwoDesks, AnyWriteReplyLostWithAnotherDeskBeforeItOrAfterItLosesNoGuestChargeOrRecord)
{
    RunTwoDeskLostWrites(GetParam());
}

// A check-out's requests are many: its rows run in two parts each.
INSTANTIATE_TEST_SUITE_P(Pairs, TwoDesks,
                         ::testing::ValuesIn(InParts(kPairs, {{"check-out and posting", 2},
                                                              {"check-out and room change", 2},
                                                              {"check-out and check-out", 2},
                                                              {"check-out and deposit", 2},
                                                              {"check-out and deleting the newest deposit", 2}})),
                         PairTestName);
INSTANTIATE_TEST_SUITE_P(FrontdeskPairs, TwoDesks,
                         ::testing::ValuesIn(InParts(kFrontdeskPairs, {{"check-out and a check-in into its folio", 2},
                                                                       {"check-out and check-in in one shared room", 2}})),
                         PairTestName);
INSTANTIATE_TEST_SUITE_P(NewFolioPairs, TwoDesks, ::testing::ValuesIn(kNewFolioPairs), PairTestName);

// ---- front desk: the holder killed or stalled ----

class FrontdeskKillAndStall : public ::testing::TestWithParam<PairRow> {};

TEST_P(FrontdeskKillAndStall, TheDeskTakingOverAfterTheLeaseLeavesTheGuestInOneRoomAndEveryCountTrue)
{
    // The plan's steady clock makes the lease ten of A's requests, so a
    // renewal falls among A's writes and B's wait is one lease of them.
    EXPECT_GT(RunKillAndStall(GetParam()), 0);
}

INSTANTIATE_TEST_SUITE_P(RoomChange, FrontdeskKillAndStall, ::testing::ValuesIn(kRoomChangeStopped), PairTestName);

// ---- front desk: the room change and the check-in stopped, gone on with ----

// 李四 moved to `to` from the room where he stands, as a clerk opening the
// room change window only then finds him (the new room when a stopped move
// left him in two).
class MoveLiSiFromWhereHeStandsOp final : public DeskOperation {
public:
    explicit MoveLiSiFromWhereHeStandsOp(QString to) : m_to(std::move(to)) {}
    void prepare(Desk& desk) override
    {
        QString from = QStringLiteral("102");
        for (const QString& room : kRooms)
            if (room != m_to && StayGuests(desk.api, room).contains(QStringLiteral("李四")))
                from = room;
        m_move = std::make_unique<MoveOp>(from, m_to);
        m_move->prepare(desk);
    }
    Reported act(Desk& desk) override { return m_move->act(desk); }

private:
    QString m_to;
    std::unique_ptr<MoveOp> m_move;
};

// Desk A's room change (or check-in) stopped before its requests and gone on
// with: by a desk whose clerk opens the room change window only then, or by
// A's own check-in window opened again or its program started again. Each
// row one stop mode, so that every case stays short. `make test` stops A
// before each of its requests that write; the whole matrix
// (TAVO_TWO_DESK_MATRIX=whole) before every request.
struct FrontdeskStop {
    PairRow row;
    Successor successor;
};

void PrintTo(const FrontdeskStop& stop, std::ostream* os)
{
    *os << stop.row.name << ", " << SuccessorName(stop.successor);
}

const FrontdeskStop kFrontdeskStops[] = {
    // B moves him on from wherever A left him, so A's "done" is not watched.
    {{"room change of one guest, a desk opening its window then moving him on", BuildHotel, MoveLiSi("202"),
      Make<MoveLiSiFromWhereHeStandsOp>(QStringLiteral("201")), Invariants},
     Successor::OtherDeskOpenedAfter},
    {{"check-in into an open folio, its window opened again", BuildHotel,
      CheckIn("钱八", kF1, 1, false, "201", 2, false), CheckIn("钱八", kF1, 1, false, "201", 2, false), Invariants},
     Successor::WindowReopened},
    {{"check-in into an open folio, its program started again", BuildHotel,
      CheckIn("钱八", kF1, 1, false, "201", 2, false), CheckIn("钱八", kF1, 1, false, "201", 2, false), Invariants},
     Successor::ProgramRestarted},
};

class FrontdeskStops : public ::testing::TestWithParam<FrontdeskStop> {};

TEST_P(FrontdeskStops, ADeskStoppedBeforeAnyRequestIsGoneOnWithLeavingNoGuestInARoomShownEmptyAndEveryCountTrue)
{
    FolioClaimTiming().leaseMs = 600;
    StopModes modes;
    modes.successors = {GetParam().successor};
    EXPECT_GT(RunStopModes(GetParam().row, modes), 0);
    FolioClaimTiming() = ClaimTiming();
}

INSTANTIATE_TEST_SUITE_P(Frontdesk, FrontdeskStops, ::testing::ValuesIn(kFrontdeskStops),
                         [](const ::testing::TestParamInfo<FrontdeskStop>& info) {
                             return CamelCaseName(info.param.row.name);
                         });

// The stalled room change's one late request landing before each request
// of the other desk's takeover: whatever it wrote late is taken back by the
// stalled desk as it goes on, or taken out by the next operation reading
// that stay, and the invariants hold after it. `make test` samples every
// second write of A's and every fifth request of the takeover; the whole
// matrix takes them all.
class FrontdeskLateRequests : public ::testing::TestWithParam<PairRow> {};

TEST_P(FrontdeskLateRequests, AStalledRoomChangesLateRequestMeetingTheTakeoverAnywhereLeavesTheGuestInOneRoom)
{
    FolioClaimTiming().leaseMs = 600;
    LateRequests sample;
    sample.writeStride = 2;
    sample.takeoverStride = 5;
    EXPECT_GT(RunLateRequests(GetParam(), sample), 0);
    FolioClaimTiming() = ClaimTiming();
}

INSTANTIATE_TEST_SUITE_P(RoomChange, FrontdeskLateRequests, ::testing::ValuesIn(kRoomChangeStopped), PairTestName);

// ---- end of the front desk's kill-and-stall block ----

// ==== the folios' settlements (folios side) ====

SettleOp::Spec Settle(QStringList rooms = {}, bool group = false, std::shared_ptr<PaymentWatch> watch = nullptr)
{
    return SettleOp::Spec{kF1, std::move(rooms), group, std::move(watch)};
}
DeskFactory SettleF1(QStringList rooms = {}, bool group = false)
{
    return Make<SettleOp>(Settle(std::move(rooms), group));
}
// 李四 of F1 checked out of 102 alone, a partial settlement.
DeskFactory MemberLiSi() { return SettleF1({QStringLiteral("102")}); }

// The check-out watched at its payment dialog: the watch is the run's (made
// afresh with desk A), its findings added to the hotel's invariants.
std::shared_ptr<PaymentWatch> DialogWatch()
{
    static const auto watch = std::make_shared<PaymentWatch>();
    return watch;
}
DeskFactory WatchedCheckout()
{
    return [] {
        DialogWatch()->reset();
        return std::make_unique<SettleOp>(Settle({}, false, DialogWatch()));
    };
}
QStringList InvariantsAndPayment(PlanRun& run)
{
    QStringList faults = Invariants(run);
    faults += DialogWatch()->faults;
    DialogWatch()->reset();
    return faults;
}

const PairRow kSettlementPairs[] = {
    {"group settlement and a member's check-out", BuildHotel, SettleF1({}, true), MemberLiSi(), Invariants},
    {"a member's check-out and the group settlement", BuildHotel, MemberLiSi(), SettleF1({}, true), Invariants},
    {"partial and partial of one member", BuildHotel, MemberLiSi(), MemberLiSi(), Invariants},
    {"check-out with its payment dialog open and posting", BuildHotel, WatchedCheckout(),
     Make<PostingOp>(QStringLiteral("50")), InvariantsAndPayment},
};

INSTANTIATE_TEST_SUITE_P(SettlementPairs, TwoDesks,
                         ::testing::ValuesIn(InParts(kSettlementPairs,
                                                     {{"group settlement and a member's check-out", 2},
                                                      {"check-out with its payment dialog open and posting", 2}})),
                         PairTestName);

// A check-out whose window listed 李四 (in 102) and a room change of 李四
// within F1, into a free room or into F1's other room: a settlement that
// would release him where its window did not list him stops before anything
// is paid, and the clerk's confirm of the rows listed anew settles him where
// he stands, with his fee (a desk told to confirm again does so at once).
DeskFactory ConfirmingF1(QStringList rooms = {}, bool group = false)
{
    SettleOp::Spec spec = Settle(std::move(rooms), group);
    spec.confirmRelisted = true;
    return Make<SettleOp>(spec);
}

// A desk's requests passed on until it wrote a stay; from then on its writes
// of the folio register are refused, as a network cut refuses them: a room
// change stops with the guest in his new room and the old room emptied, the
// register still naming it (its claim given back).
class RegisterRefusedAfterStay final : public ForwardingProtocolApi {
public:
    using ForwardingProtocolApi::ForwardingProtocolApi;
    CompareWrite ReplaceRecordIf(const QString& d, const QString& i, const QString& k, const QString& v,
                                 const QString& e) override
    {
        if (refused(d))
            return CompareWrite{};
        return ForwardingProtocolApi::ReplaceRecordIf(d, i, k, v, e);
    }
    int WriteRecord(const QString& d, const QString& i, const QString& k, const QString& v) override
    {
        if (refused(d))
            return 1;
        return ForwardingProtocolApi::WriteRecord(d, i, k, v);
    }

private:
    bool refused(const QString& database)
    {
        for (const char* room : {"102", "202"})
            m_stay = m_stay || database.compare(RoomStayDatabase(QString::fromLatin1(room)), Qt::CaseInsensitive) == 0;
        return m_stay && database.compare(folios::FolioRegisterDb(), Qt::CaseInsensitive) == 0;
    }
    bool m_stay = false;
};

// 李四 moved from 102 to 202 by a room change whose register writes are
// refused once it wrote a stay.
class StoppedMoveOp final : public DeskOperation {
public:
    void prepare(Desk& desk) override
    {
        m_buffer = PrepareMove(desk.api, desk.login, QStringLiteral("202"));
    }
    Reported act(Desk& desk) override
    {
        RegisterRefusedAfterStay api(desk.api);
        return Move(api, desk.login, m_buffer, QStringLiteral("202"));
    }

private:
    RegistrationBuffer m_buffer;
};

// Each departure charged once, whatever room it was listed in: a check-out
// fee per guest and day. While F1 is open (the check-out refused, or the
// move alone) the stopped move's leftover stands: the register naming 102
// beside 202, which a room change opened on 102 puts right.
QStringList InvariantsAndOneFeePerGuest(PlanRun& run)
{
    QStringList faults = Invariants(run);
    if (ReadChecked(run.inspector(), folios::FolioRegisterDb(), folios::kRegisterItem, kF1).found())
        faults.removeIf([](const QString& fault) {
            return fault.contains(QStringLiteral("李四 in room 102, whose stay lacks them")) ||
                   fault.contains(QStringLiteral("李四 in rooms 102 and 202")) ||
                   fault.contains(QStringLiteral("names room 102, where no guest"));
        });
    QMap<QString, int> fees;
    for (const auto& [key, entry] : ItemRecords(run.inspector(), folios::FolioChargeDb(kF1),
                                                folios::ChargeItemName(ChargeKind::RoomFee)))
        if (GetTagValue(entry, QStringLiteral("费用名称")) == QStringLiteral("结账房费"))
            ++fees[GetTagValue(entry, QStringLiteral("客人")) + QLatin1Char(' ') + GetTagValue(entry, QStringLiteral("日期"))];
    for (auto it = fees.cbegin(); it != fees.cend(); ++it)
        if (it.value() > 1)
            faults.append(QStringLiteral("folio %1 charged %2 a check-out fee %3 times").arg(kF1, it.key()).arg(it.value()));
    return faults;
}

const PairRow kListedGuestMoved[] = {
    {"full check-out and a room change of its guest", BuildHotel, ConfirmingF1(), MoveLiSi("202"), Invariants},
    {"full check-out and a room change of its guest into the folio's other room", BuildHotel, ConfirmingF1(),
     MoveLiSi("101"), Invariants},
    {"group settlement and a room change of its guest", BuildHotel, ConfirmingF1({}, true), MoveLiSi("202"),
     Invariants},
    {"partial check-out of a guest and his room change", BuildHotel, ConfirmingF1({QStringLiteral("102")}),
     MoveLiSi("202"), Invariants},
    {"partial check-out of a room and a room change into it", BuildHotel, ConfirmingF1({QStringLiteral("101")}),
     MoveLiSi("101"), Invariants},
    // The move stops before the register lets go of 102: the window's row
    // of 102, where nobody stands any more, is not listed again.
    {"full check-out and a room change of its guest stopped before the register", BuildHotel, ConfirmingF1(),
     Make<StoppedMoveOp>(), InvariantsAndOneFeePerGuest},
};

class ListedGuestMoved : public ::testing::TestWithParam<PairRow> {};

TEST_P(ListedGuestMoved, ARoomChangeBeforeAnyRequestOfTheCheckOutLeavesNoGuestReleasedWithoutHisFee)
{
    RunTwoDeskPlan(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, ListedGuestMoved,
    ::testing::ValuesIn(InParts(kListedGuestMoved,
                                {{"full check-out and a room change of its guest", 2},
                                 {"full check-out and a room change of its guest into the folio's other room", 2},
                                 {"group settlement and a room change of its guest", 2},
                                 {"full check-out and a room change of its guest stopped before the register", 2}})),
    PairTestName);

// The hotel with F1 owing 400.00 at its check-out: a banquet of 440.00
// beside its lunch, so that a group settles it with a discount of 50.00
// (团队结算 350.00 and 团队折扣 50.00).
void BuildGroupHotel(PlanRun& run)
{
    BuildHotel(run);
    HotelCharge(run, kF1, ChargeKind::Catering,
                QStringLiteral("<费用名称>宴会</费用名称><结算地点>餐厅</结算地点><房间号>101</房间号><客人>张三</客人>"
                               "<日期>2027-03-08</日期><时间>20:00:00</时间><金额>440.00</金额>"
                               "<经办单位>前台</经办单位><经办人>收银员</经办人>"));
}
const tavo::Money kGroupDiscount = *tavo::Money::Parse(QStringLiteral("50"));

// Each folio's group settlements billed to its unit as they credited the
// folio: the unit's account (团队结算信息) holds what the folio's 团队结算
// entries credit, no more and no less.
QStringList UnitAccountsBalance(PlanRun& run)
{
    QStringList faults;
    for (const QString& folio : {kF0, kF1, kF2}) {
        const QString db = folios::FolioChargeDb(folio);
        tavo::Money signedFor, billed;
        for (const auto& [key, entry] : ItemRecords(run.inspector(), db, folios::ChargeItemName(ChargeKind::Deposit)))
            if (tavo::TrimBlanks(GetTagValue(entry, QStringLiteral("信用保证种类"))) == folios::kGroupSettlementDeposit)
                signedFor = *signedFor.plus(tavo::Money::Parse(GetTagValue(entry, QStringLiteral("信用金额"))).value_or(tavo::Money()));
        for (const auto& [key, entry] : ItemRecords(run.inspector(), db, folios::ChargeItemName(ChargeKind::Group)))
            billed = *billed.plus(tavo::Money::Parse(GetTagValue(entry, QStringLiteral("金额"))).value_or(tavo::Money()));
        if (!(signedFor == billed))
            faults.append(QStringLiteral("folio %1: its group settlements credit %2, its unit is billed %3")
                              .arg(folio, signedFor.toString(), billed.toString()));
    }
    return faults;
}

// What the settlements of a stopped-desk run told their clerks: a watch per
// run, made afresh with desk A.
std::shared_ptr<OutcomeWatch> StoppedOutcomes()
{
    static const auto watch = std::make_shared<OutcomeWatch>();
    return watch;
}
DeskFactory StoppedSettleF1(QStringList rooms, bool group, bool deskA)
{
    return [=] {
        if (deskA)
            StoppedOutcomes()->reset();
        SettleOp::Spec spec = Settle(rooms, group);
        spec.outcomes = StoppedOutcomes();
        return std::make_unique<SettleOp>(spec);
    };
}
QStringList InvariantsAndOutcomes(PlanRun& run)
{
    QStringList faults = Invariants(run) + UnitAccountsBalance(run) + StoppedOutcomes()->faults;
    StoppedOutcomes()->faults.clear();
    return faults;
}

// Desk A stopped (killed, or stalled past a short lease) before each of its
// requests while desk B takes the folio over. A desk stalled and resumed
// after B settled the folio opens no payment dialog again, is asked to take
// no changed due and is not told the folio settled by it as well.
const PairRow kStoppedSettlements[] = {
    {"full check-out stopped and taken over", BuildHotel, StoppedSettleF1({}, false, true),
     StoppedSettleF1({}, false, false), InvariantsAndOutcomes},
    {"partial check-out stopped and taken over", BuildHotel, StoppedSettleF1({QStringLiteral("102")}, false, true),
     StoppedSettleF1({QStringLiteral("102")}, false, false), InvariantsAndOutcomes},
    {"group settlement stopped and taken over", BuildHotel, StoppedSettleF1({}, true, true),
     StoppedSettleF1({}, true, false), InvariantsAndOutcomes},
};

// Each sweep runs as this many test cases, each taking every fourth request.
constexpr int kStoppedDeskShards = 4;

class StoppedDesks : public ::testing::TestWithParam<std::tuple<PairRow, int>> {};

TEST_P(StoppedDesks, ADeskKilledOrStalledBeforeAnyRequestIsTakenOverWithoutSettlingPayingOrBillingTwice)
{
    FolioClaimTiming().leaseMs = 600;
    const auto& [row, shard] = GetParam();
    EXPECT_GT(RunKillAndStall(row, shard, kStoppedDeskShards), 0);
    FolioClaimTiming() = ClaimTiming();
}

std::string StoppedDeskName(const ::testing::TestParamInfo<std::tuple<PairRow, int>>& info)
{
    const int shard = std::get<1>(info.param);
    return CamelCaseName(std::get<0>(info.param).name) + "Part" + std::to_string(shard + 1) + "Of" +
           std::to_string(kStoppedDeskShards);
}

INSTANTIATE_TEST_SUITE_P(Settlements, StoppedDesks,
                         ::testing::Combine(::testing::ValuesIn(kStoppedSettlements),
                                            ::testing::Range(0, kStoppedDeskShards)),
                         StoppedDeskName);

// ---- a deposit's desk stopped between its entry and its journal copy ----

// Desk A's workstation started again once the others are done: the folios'
// part of its login (its kept postings settled, its journal backlog
// written), as the clerk logs in.
class LoginBacklogOp final : public DeskOperation {
public:
    Reported act(Desk& desk) override
    {
        return folios::SettleKeptAtLogin(desk.api, desk.login, desk.run.clock()) ? Reported::Done : Reported::Told;
    }
};

// Desk A posts a deposit to F1 and is killed, or stalls past the lease,
// before each of its requests (those between the entry and its journal copy
// among them); desk B checks F1 out once the lease has passed, whoever
// posted what it holds. Each day's journal holds what the closed folio's
// entries owe it after B, and still once A's workstation runs again and
// writes its backlog: nothing twice.
const PairRow kStoppedDeposits[] = {
    {"deposit stopped, its folio checked out at another desk", BuildHotel, Make<DepositOp>(), Make<CheckoutOp>(),
     Invariants, {}, 0, 1, Make<LoginBacklogOp>()},
};

INSTANTIATE_TEST_SUITE_P(Deposits, StoppedDesks,
                         ::testing::Combine(::testing::ValuesIn(kStoppedDeposits),
                                            ::testing::Range(0, kStoppedDeskShards)),
                         StoppedDeskName);

// ---- the journal backlog beside a full check-out and a posting's settled path ----

// The entry of F1 of that kind whose element reads so.
std::optional<folios::ChargeEntry> F1Entry(ProtocolApi& api, ChargeKind kind, const QString& tag, const QString& value)
{
    for (const folios::ChargeEntry& entry : folios::LoadChargeList(api, kF1, folios::ChargeItemName(kind)).entries)
        if (tavo::TrimBlanks(GetTagValue(entry.record, tag)) == value)
            return entry;
    return std::nullopt;
}

QString JournalCopyOf(const QString& folio, const QString& entry)
{
    return SetTagValue(entry, QStringLiteral("结账号"), folio);
}

// The journal of the entry's day.
QString EntryJournal(ChargeKind kind, const QString& entry)
{
    return folios::ChargeJournalDb(folios::ChargeItemName(kind),
                                   QDate::fromString(GetTagValue(entry, QStringLiteral("日期")), Qt::ISODate));
}

// The copies of F1's entry its journal holds.
int JournalCopies(ProtocolApi& api, ChargeKind kind, const folios::ChargeEntry& entry)
{
    int copies = 0;
    for (const auto& [key, value] : ItemRecords(api, EntryJournal(kind, entry.record), folios::ChargeItemName(kind)))
        copies += folios::SameRecordBut(value, JournalCopyOf(kF1, entry.record), {QStringLiteral("序号")}) ? 1 : 0;
    return copies;
}

// Takes the entry's copy out of its journal, as a journal that refused it
// left it.
void DropJournalCopy(PlanRun& run, ChargeKind kind, const folios::ChargeEntry& entry)
{
    ProtocolApi& api = run.inspector();
    const QString journal = EntryJournal(kind, entry.record);
    const QString item = folios::ChargeItemName(kind);
    for (const auto& [key, value] : ItemRecords(api, journal, item)) {
        if (folios::SameRecordBut(value, JournalCopyOf(kF1, entry.record), {QStringLiteral("序号")})) {
            ASSERT_EQ(api.DeleteRecord(journal, item, key), 0);
            return;
        }
    }
    ADD_FAILURE() << "no journal copy of " << entry.record.toStdString();
}

// The charge of 70.00 PostingOp posts to F1.
QString Charge70(PlanRun& run)
{
    return folios::CateringRecord({QStringLiteral("酒水"), QStringLiteral("餐厅"), QString(), QString(),
                                   QStringLiteral("101"), QStringLiteral("张三"), *tavo::Money::Parse("70"), QString()},
                                  folios::Clerk{QStringLiteral("前台"), QStringLiteral("收银员")}, run.clock().now());
}

// The hotel, its journal lacking the copy of F1's 500.00 deposit: refused
// when the deposit was posted, kept in the backlog of its desk.
void BuildHotelLackingDepositCopy(PlanRun& run)
{
    BuildHotel(run);
    const std::optional<folios::ChargeEntry> deposit =
        F1Entry(run.inspector(), ChargeKind::Deposit, QStringLiteral("实收金额"), QStringLiteral("500.00"));
    ASSERT_TRUE(deposit.has_value());
    DropJournalCopy(run, ChargeKind::Deposit, *deposit);
}

// The hotel once a desk posted the charge of 70.00 to F1 and another desk
// settled F1 with it in its due before the posting read the folio's
// standing: the journal lacks the charge's copy (the settlement found it
// missing and its write was refused: kept guarded in its desk's backlog; the
// posting, finding the folio settled with its entry, is to look for it).
void BuildHotelSettledWithCharge(PlanRun& run)
{
    BuildHotel(run);
    HotelCharge(run, kF1, ChargeKind::Catering, Charge70(run));
    Desk desk{run.api(), run.login(), run.sink(), run};
    CheckoutOp checkout;
    checkout.prepare(desk);
    ASSERT_EQ(checkout.act(desk), Reported::Done);
    const std::optional<folios::ChargeEntry> charge =
        F1Entry(run.inspector(), ChargeKind::Catering, QStringLiteral("金额"), QStringLiteral("70.00"));
    ASSERT_TRUE(charge.has_value());
    DropJournalCopy(run, ChargeKind::Catering, *charge);
    ASSERT_TRUE(folios::ReadFolioStanding(run.inspector(), kF1).settledWithIt);
}

// A desk's login (the folios' part: its kept postings settled, its journal
// backlog written), its backlog holding the copy of F1's entry whose element
// reads so, as the desk kept it: refused when it posted the entry, or
// guarded, by a settlement that found it missing and could not write it.
class KeptCopyLoginOp final : public DeskOperation {
public:
    KeptCopyLoginOp(ChargeKind kind, QString tag, QString value, bool guarded)
        : m_kind(kind), m_tag(std::move(tag)), m_value(std::move(value)), m_guarded(guarded)
    {
    }
    void prepare(Desk& desk) override
    {
        const std::optional<folios::ChargeEntry> entry = F1Entry(desk.api, m_kind, m_tag, m_value);
        ASSERT_TRUE(entry.has_value());
        const QString item = folios::ChargeItemName(m_kind);
        folios::JournalBacklog::Copy copy{EntryJournal(m_kind, entry->record), item,
                                          JournalCopyOf(kF1, entry->record), folios::FolioChargeDb(kF1),
                                          entry->key, ValueDigest(entry->record)};
        copy.guarded = m_guarded;
        folios::ProgramJournalBacklog().add(copy);
    }
    Reported act(Desk& desk) override
    {
        return folios::SettleKeptAtLogin(desk.api, desk.login, desk.run.clock()) ? Reported::Done : Reported::Told;
    }

private:
    ChargeKind m_kind;
    QString m_tag, m_value;
    bool m_guarded;
};

// The posting of the charge of 70.00 past its entry write, F1 found settled
// with the entry in its due: its copy looked for and written on the
// posting's settled path (ChargeLedger::CopyIfMissing).
class SettledPathOp final : public DeskOperation {
public:
    void prepare(Desk& desk) override
    {
        m_entry = F1Entry(desk.api, ChargeKind::Catering, QStringLiteral("金额"), QStringLiteral("70.00"));
        ASSERT_TRUE(m_entry.has_value());
    }
    Reported act(Desk& desk) override
    {
        if (!folios::ReadFolioStanding(desk.api, kF1).settledWithIt)
            return Reported::Told;
        folios::ChargeLedger ledger(desk.api, desk.login, desk.run.clock());
        return ledger.CopyIfMissing(kF1, ChargeKind::Catering, m_entry->key, m_entry->record) ? Reported::Done
                                                                                             : Reported::Told;
    }

private:
    std::optional<folios::ChargeEntry> m_entry;
};

DeskFactory KeptDepositCopy()
{
    return Make<KeptCopyLoginOp>(ChargeKind::Deposit, QStringLiteral("实收金额"), QStringLiteral("500.00"), false);
}
DeskFactory KeptChargeCopy()
{
    return Make<KeptCopyLoginOp>(ChargeKind::Catering, QStringLiteral("金额"), QStringLiteral("70.00"), true);
}

// Two desks looking for one missing journal copy, each at every request of
// the other's: the copy is written once (the journals add up to what the
// folio holds).
const PairRow kJournalPairs[] = {
    {"journal backlog and full check-out", BuildHotelLackingDepositCopy, KeptDepositCopy(), Make<CheckoutOp>(),
     Invariants},
    {"full check-out and journal backlog", BuildHotelLackingDepositCopy, Make<CheckoutOp>(), KeptDepositCopy(),
     Invariants},
    {"a posting's settled path and journal backlog", BuildHotelSettledWithCharge, Make<SettledPathOp>(),
     KeptChargeCopy(), Invariants},
    {"journal backlog and a posting's settled path", BuildHotelSettledWithCharge, KeptChargeCopy(),
     Make<SettledPathOp>(), Invariants},
};

INSTANTIATE_TEST_SUITE_P(JournalPairs, TwoDesks,
                         ::testing::ValuesIn(InParts(kJournalPairs, {{"full check-out and journal backlog", 2}})),
                         PairTestName);

// The walk killed, or stalled past the lease, before each of its requests
// (its journal write among them, sent late once it wakes), desk B checking
// F1 out once the lease has passed; then desk A's workstation started
// again: the deposit's copy stands once.
const PairRow kStoppedBacklogs[] = {
    {"journal backlog stopped, its folio checked out at another desk", BuildHotelLackingDepositCopy,
     KeptDepositCopy(), Make<CheckoutOp>(), Invariants, {}, 0, 1, Make<LoginBacklogOp>()},
};

INSTANTIATE_TEST_SUITE_P(JournalBacklog, StoppedDesks,
                         ::testing::Combine(::testing::ValuesIn(kStoppedBacklogs),
                                            ::testing::Range(0, kStoppedDeskShards)),
                         StoppedDeskName);

// The walk stalled past the lease before each of its record writes, and the
// write it was about to send landing just before each request of desk B's
// check-out (sampled in `make test`): a copy written late beside the one
// the check-out wrote is taken out again by the walk.
class StoppedBacklogLateRequests : public ::testing::TestWithParam<std::tuple<PairRow, int>> {};

TEST_P(StoppedBacklogLateRequests, AStalledWalksLateJournalWriteMeetingTheTakeoverAnywhereLeavesOneCopy)
{
    FolioClaimTiming().leaseMs = 600;
    const auto& [row, shard] = GetParam();
    LateRequests sample;
    sample.takeoverStride = 3;
    sample.shard = shard;
    sample.shards = 2;
    EXPECT_GT(RunLateRequests(row, sample), 0);
    FolioClaimTiming() = ClaimTiming();
}

INSTANTIATE_TEST_SUITE_P(JournalBacklog, StoppedBacklogLateRequests,
                         ::testing::Combine(::testing::ValuesIn(kStoppedBacklogs), ::testing::Range(0, 2)),
                         [](const ::testing::TestParamInfo<std::tuple<PairRow, int>>& info) {
                             return CamelCaseName(std::get<0>(info.param).name) + "Part" +
                                    std::to_string(std::get<1>(info.param) + 1) + "Of2";
                         });

// The check-out stopped before each of its requests (killed or stalled past
// the lease) and gone on with by the desk's successors: another desk whose
// window listed the folio before, or lists it only then, the same desk's
// window opened again, its program started again. Sampled in `make test`
// (the whole matrix: `make test-two-desks`).
struct StoppedSweep {
    const char* name;
    QStringList rooms;
    bool group;
    Successor successor;
    // The sweep's stops split over `shards` test cases, this one's `shard`.
    int shards = 1;
    int shard = 0;
    // Desk A's clerk grants a discount (BuildGroupHotel's due).
    bool discounted = false;
};

void PrintTo(const StoppedSweep& sweep, std::ostream* os)
{
    *os << sweep.name << ", " << SuccessorName(sweep.successor) << ", part " << sweep.shard + 1 << " of "
        << sweep.shards;
}

// Each sweep of a table as its shards.
template <typename Sweep, std::size_t N>
std::vector<Sweep> Sharded(const Sweep (&sweeps)[N])
{
    std::vector<Sweep> all;
    for (const Sweep& sweep : sweeps) {
        for (int shard = 0; shard < sweep.shards; ++shard) {
            Sweep part = sweep;
            part.shard = shard;
            all.push_back(part);
        }
    }
    return all;
}

// A desk B that lists the folio only then meets every stop twice (killed
// and stalled): its sweeps are split.
const StoppedSweep kStoppedSweeps[] = {
    {"full check-out", {}, false, Successor::OtherDeskOpenedAfter, 2},
    {"full check-out", {}, false, Successor::WindowReopened},
    {"full check-out", {}, false, Successor::ProgramRestarted},
    {"partial check-out", {QStringLiteral("102")}, false, Successor::OtherDeskOpenedAfter},
    {"partial check-out", {QStringLiteral("102")}, false, Successor::WindowReopened},
    {"partial check-out", {QStringLiteral("102")}, false, Successor::ProgramRestarted},
    {"group settlement", {}, true, Successor::OtherDeskOpenedAfter, 2},
    {"group settlement", {}, true, Successor::WindowReopened},
    {"group settlement", {}, true, Successor::ProgramRestarted},
    // Desk A's clerk grants 50.00 of the 400.00 due; the clerk who goes on
    // takes what he is asked.
    {"group settlement with a discount", {}, true, Successor::OtherDesk, 3, 0, true},
    {"group settlement with a discount", {}, true, Successor::OtherDeskOpenedAfter, 3, 0, true},
    {"group settlement with a discount", {}, true, Successor::WindowReopened, 2, 0, true},
    {"group settlement with a discount", {}, true, Successor::ProgramRestarted, 2, 0, true},
};

std::string ShardName(int shard, int shards)
{
    return shards > 1 ? "Part" + std::to_string(shard + 1) + "Of" + std::to_string(shards) : std::string();
}

std::string StoppedSweepName(const ::testing::TestParamInfo<StoppedSweep>& info)
{
    const char* successor = "";
    switch (info.param.successor) {
    case Successor::OtherDesk: successor = "OtherDesk"; break;
    case Successor::OtherDeskOpenedAfter: successor = "OtherDeskOpenedAfter"; break;
    case Successor::WindowReopened: successor = "WindowReopened"; break;
    case Successor::ProgramRestarted: successor = "ProgramRestarted"; break;
    }
    return CamelCaseName(info.param.name) + successor + ShardName(info.param.shard, info.param.shards);
}

// The folios' settlements as the stopped desk's successors make them: the
// outcomes watched from desk A's first operation on (the same desk's next
// window keeps the watch).
PairRow StoppedRow(const char* name, const QStringList& rooms, bool group, bool discounted = false)
{
    const auto run = std::make_shared<int>(0);
    DeskFactory a = [=] {
        if (std::exchange(*run, PairRunNumber()) != PairRunNumber())
            StoppedOutcomes()->reset();
        SettleOp::Spec spec = Settle(rooms, group);
        spec.outcomes = StoppedOutcomes();
        if (discounted)
            spec.discount = kGroupDiscount;
        return std::make_unique<SettleOp>(spec);
    };
    return PairRow{name, discounted ? BuildGroupHotel : BuildHotel, a, StoppedSettleF1(rooms, group, false),
                   InvariantsAndOutcomes};
}

class StoppedSweeps : public ::testing::TestWithParam<StoppedSweep> {};

TEST_P(StoppedSweeps, ACheckOutStoppedBeforeAnyRequestIsFinishedOnceByWhoeverGoesOn)
{
    FolioClaimTiming().leaseMs = 600;
    const StoppedSweep& sweep = GetParam();
    StopModes modes;
    modes.successors = {sweep.successor};
    modes.stride = 2;
    modes.shard = sweep.shard;
    modes.shards = sweep.shards;
    EXPECT_GT(RunStopModes(StoppedRow(sweep.name, sweep.rooms, sweep.group, sweep.discounted), modes), 0);
    FolioClaimTiming() = ClaimTiming();
}

INSTANTIATE_TEST_SUITE_P(Settlements, StoppedSweeps, ::testing::ValuesIn(Sharded(kStoppedSweeps)), StoppedSweepName);

// The stalled desk's one late request landing before each request of the
// takeover.
struct LateSweep {
    const char* name;
    QStringList rooms;
    bool group;
    int shards = 1;
    int shard = 0;
    bool discounted = false;
};

void PrintTo(const LateSweep& sweep, std::ostream* os)
{
    *os << sweep.name << ", part " << sweep.shard + 1 << " of " << sweep.shards;
}

const LateSweep kLateSweeps[] = {
    {"full check-out", {}, false, 3},
    {"partial check-out", {QStringLiteral("102")}, false},
    {"group settlement", {}, true, 3},
    {"group settlement with a discount", {}, true, 4, 0, true},
};

class LateRequestSweeps : public ::testing::TestWithParam<LateSweep> {};

TEST_P(LateRequestSweeps, AStalledCheckOutsLateRequestMeetingTheTakeoverAnywhereIsNeitherKeptTwiceNorCollected)
{
    FolioClaimTiming().leaseMs = 600;
    const LateSweep& sweep = GetParam();
    LateRequests sample;
    sample.writeStride = 4;
    sample.takeoverStride = 9;
    sample.shard = sweep.shard;
    sample.shards = sweep.shards;
    EXPECT_GT(RunLateRequests(StoppedRow(sweep.name, sweep.rooms, sweep.group, sweep.discounted), sample), 0);
    FolioClaimTiming() = ClaimTiming();
}

INSTANTIATE_TEST_SUITE_P(Settlements, LateRequestSweeps, ::testing::ValuesIn(Sharded(kLateSweeps)),
                         [](const ::testing::TestParamInfo<LateSweep>& info) {
                             return CamelCaseName(info.param.name) + ShardName(info.param.shard, info.param.shards);
                         });

// The stalled check-out's late emptying of 102's stay landing before each
// request of the takeover, every one: among them between the takeover's
// making of that stay and its read. The emptying takes the stay's item out;
// the takeover reads an empty stay there, which its own write makes again,
// and finishes the check-out (never a stay it could not make, leaving the
// guest listed in a room whose stay lacks him).
TEST(LateStayEmptying, AStayEmptiedBetweenTheTakeoversMakingAndItsReadIsAnEmptyStay)
{
    FolioClaimTiming().leaseMs = 600;
    LateRequests sample;
    sample.picked = [](const QString& word, const QString& database) {
        return word == QStringLiteral("替换记录") && database == RoomStayDatabase(QStringLiteral("102"));
    };
    EXPECT_GT(RunLateRequests(StoppedRow("partial check-out", {QStringLiteral("102")}, false), sample), 0);
    FolioClaimTiming() = ClaimTiming();
}

// ---- a check-out killed after a room's release, then the night audit ----

// The hotel's invariants and the outcomes told, and the folio checked out:
// whoever went on finished it.
QStringList InvariantsAndClosed(PlanRun& run)
{
    QStringList faults = InvariantsAndOutcomes(run);
    for (const QString& folio : {kF1, kF2})
        if (ReadChecked(run.inspector(), folios::FolioRegisterDb(), folios::kRegisterItem, folio).found() &&
            !ItemRecords(run.inspector(), folios::FolioChargeDb(folio), folios::kSettlementItem).isEmpty())
            faults.append(QStringLiteral("folio %1 holds a settlement record and is still open").arg(folio));
    return faults;
}

// The night audit of the day run to its end, then the check-out window
// opened on F1 and confirmed, as a desk goes on in the evening with a folio
// whose check-out was stopped at noon.
class AuditThenSettleOp final : public DeskOperation {
public:
    // `nextMorning`: the check-out window is opened at 08:00 the next day.
    AuditThenSettleOp(SettleOp::Spec spec, bool nextMorning) : m_settle(std::move(spec)), m_nextMorning(nextMorning) {}
    Reported act(Desk& desk) override
    {
        if (!m_audited) {
            m_audit.prepare(desk);
            m_audit.act(desk);
            m_audited = true;
            if (m_nextMorning)
                desk.run.clock().set(QDateTime(QDate(2027, 3, 10), QTime(8, 0)));
            m_settle.prepare(desk);
        }
        return m_settle.act(desk);
    }
    Reported retry(Desk& desk) override { return m_settle.retry(desk); }

private:
    AuditOp m_audit;
    SettleOp m_settle;
    bool m_nextMorning;
    bool m_audited = false;
};

// Desk A's full check-out of F1, killed; whoever goes on runs the night
// audit first and then checks F1 out (desk B, or desk A's window opened
// again or its program started again).
PairRow KilledThenAuditedRow(const char* name, const QStringList& rooms, const QString& folio, bool nextMorning)
{
    const auto run = std::make_shared<int>(0);
    const auto spec = [rooms, folio] {
        SettleOp::Spec settle = Settle(rooms, false);
        settle.folio = folio;
        settle.outcomes = StoppedOutcomes();
        return settle;
    };
    DeskFactory a = [=]() -> std::unique_ptr<DeskOperation> {
        if (std::exchange(*run, PairRunNumber()) != PairRunNumber()) {
            StoppedOutcomes()->reset();
            return std::make_unique<SettleOp>(spec());
        }
        return std::make_unique<AuditThenSettleOp>(spec(), nextMorning);
    };
    DeskFactory b = [=] { return std::make_unique<AuditThenSettleOp>(spec(), nextMorning); };
    return PairRow{name, BuildHotel, a, b, InvariantsAndClosed};
}

struct AuditSweep {
    const char* name;
    QString folio;
    Successor successor;
    bool nextMorning = false;
    int shards = 1;
    int shard = 0;
};

void PrintTo(const AuditSweep& sweep, std::ostream* os)
{
    *os << sweep.name << ", " << SuccessorName(sweep.successor) << ", part " << sweep.shard + 1 << " of "
        << sweep.shards;
}

// F1 (101 and 102, billed room by room) and F2 (103, billed guest by
// guest), each gone on with by another desk and by the same desk's window
// opened again or its program started again.
const AuditSweep kAuditSweeps[] = {
    {"full check-out of F1 killed, then the night audit", kF1, Successor::OtherDeskOpenedAfter, false, 2},
    {"full check-out of F1 killed, then the night audit", kF1, Successor::WindowReopened, false, 2},
    {"full check-out of F1 killed, then the night audit", kF1, Successor::ProgramRestarted, false, 2},
    {"full check-out of F2 killed, then the night audit", kF2, Successor::OtherDeskOpenedAfter, false, 2},
    {"full check-out of F2 killed, then the night audit", kF2, Successor::WindowReopened, false, 2},
    {"full check-out of F2 killed, then the night audit", kF2, Successor::ProgramRestarted, false, 2},
    {"full check-out of F1 killed, the night audit, the check-out next morning", kF1, Successor::OtherDeskOpenedAfter,
     true, 2},
    {"full check-out of F2 killed, the night audit, the check-out next morning", kF2, Successor::WindowReopened, true,
     2},
};

class KilledThenAudited : public ::testing::TestWithParam<AuditSweep> {};

// The successor's check-out finishes the settlement after the audit as it
// would without it: the folio closed, nothing charged, paid or billed
// twice, no room shown occupied over an empty stay.
TEST_P(KilledThenAudited, ACheckOutKilledAnywhereIsFinishedAfterTheNightAuditAsWithoutIt)
{
    FolioClaimTiming().leaseMs = 600;
    const AuditSweep& sweep = GetParam();
    StopModes modes;
    modes.stalled = false;
    modes.successors = {sweep.successor};
    modes.stride = 4;
    modes.shard = sweep.shard;
    modes.shards = sweep.shards;
    EXPECT_GT(RunStopModes(KilledThenAuditedRow(sweep.name, {}, sweep.folio, sweep.nextMorning), modes), 0);
    FolioClaimTiming() = ClaimTiming();
}

INSTANTIATE_TEST_SUITE_P(Settlements, KilledThenAudited, ::testing::ValuesIn(Sharded(kAuditSweeps)),
                         [](const ::testing::TestParamInfo<AuditSweep>& info) {
                             const char* successor = info.param.successor == Successor::WindowReopened   ? "WindowReopened"
                                                     : info.param.successor == Successor::ProgramRestarted ? "ProgramRestarted"
                                                                                                           : "OtherDeskOpenedAfter";
                             return (info.param.folio == kF1 ? std::string("F1") : std::string("F2")) + successor +
                                    (info.param.nextMorning ? "NextMorning" : "") +
                                    ShardName(info.param.shard, info.param.shards);
                         });

// ==== end of the folios' settlements ====

// A desk's protocol with another desk's operation made once, just before
// the first record write it sends to a database of the name.
class BeforeWriteTo final : public ForwardingProtocolApi {
public:
    BeforeWriteTo(ProtocolApi& inner, QString database, std::function<void()> meanwhile)
        : ForwardingProtocolApi(inner), m_database(std::move(database)), m_meanwhile(std::move(meanwhile))
    {
    }
    ReplaceOutcome ReplaceRecord(const QString& d, const QString& i, const QString& k, const QString& v) override
    {
        before(d);
        return ForwardingProtocolApi::ReplaceRecord(d, i, k, v);
    }
    CompareWrite ReplaceRecordIf(const QString& d, const QString& i, const QString& k, const QString& v,
                                 const QString& e) override
    {
        before(d);
        return ForwardingProtocolApi::ReplaceRecordIf(d, i, k, v, e);
    }
    int WriteRecord(const QString& d, const QString& i, const QString& k, const QString& v) override
    {
        before(d);
        return ForwardingProtocolApi::WriteRecord(d, i, k, v);
    }

private:
    void before(const QString& database)
    {
        if (m_meanwhile && database.startsWith(m_database, Qt::CaseInsensitive)) {
            auto meanwhile = std::move(m_meanwhile);
            m_meanwhile = nullptr;
            meanwhile();
        }
    }

    QString m_database;
    std::function<void()> m_meanwhile;
};

// ---- the faults, step by step ----

class TwoDeskFaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(BuildStartingData("hotel", BuildHotel, startDir()));
        fresh();
    }
    // Both desks on a fresh copy of the hotel.
    void fresh()
    {
        other.reset();
        run.reset();
        run = std::make_unique<PlanRun>(startDir());
        ASSERT_TRUE(run->ready());
        other = run->connectDesk();
        ASSERT_NE(other, nullptr);
    }
    QString startDir() const { return QDir(m_holder.path()).filePath(QStringLiteral("start")); }
    Desk deskA() { return Desk{run->api(), run->login(), run->sink(), *run}; }
    Desk deskB() { return Desk{other->api(), other->login(), other->sink(), *run}; }
    void prepareB(DeskOperation& op)
    {
        Desk b = deskB();
        other->act([&] { op.prepare(b); });
    }
    Reported actB(DeskOperation& op)
    {
        Desk b = deskB();
        Reported reported = Reported::Told;
        other->act([&] { reported = op.act(b); });
        return reported;
    }
    QStringList invariants() { return Invariants(*run); }
    void TearDown() override { FolioClaimTiming() = ClaimTiming(); }
    // Desk A acts with `meanwhile` run once, just before its first record
    // write to a database of the name.
    Reported actA(DeskOperation& op, const QString& database, std::function<void()> meanwhile)
    {
        BeforeWriteTo api(run->api(), database, std::move(meanwhile));
        Desk desk{api, run->login(), run->sink(), *run};
        return op.act(desk);
    }
    // The records of an item of F1's own database.
    QList<QPair<QString, QString>> f1(const QString& item)
    {
        return ItemRecords(run->inspector(), folios::FolioChargeDb(kF1), item);
    }
    // The room fees the audit posted to F1.
    QStringList auditFees()
    {
        QStringList fees;
        for (const auto& [key, entry] : f1(folios::ChargeItemName(ChargeKind::RoomFee)))
            if (GetTagValue(entry, QStringLiteral("备注")) == folios::kAuditRemark)
                fees.append(GetTagValue(entry, QStringLiteral("客人")) + QLatin1Char('|') +
                            GetTagValue(entry, QStringLiteral("房间号")));
        return fees;
    }

    QTemporaryDir m_holder;
    std::unique_ptr<PlanRun> run;
    std::unique_ptr<DeskConnection> other;
};

TEST_F(TwoDeskFaults, ACheckInPreparedBeforeAnotherDesksCommitNeverWritesOverItsGuest)
{
    // Both forms open on the empty room 201, bed 01; desk B commits strictly after A.
    CheckInOp a(QStringLiteral("钱八"), kF3, QStringLiteral("201"), 1, 2, false);
    CheckInOp b(QStringLiteral("周九"), kF4, QStringLiteral("201"), 1, 2, false);
    Desk desk = deskA();
    a.prepare(desk);
    prepareB(b);
    EXPECT_EQ(a.act(desk), Reported::Done);
    EXPECT_EQ(actB(b), Reported::Told);
    EXPECT_EQ(other->sink().messageTexts().value(0), QStringLiteral("客房201已被其他工作站登记，请刷新后重试"));

    const QMap<QString, QString> guests = StayGuests(run->inspector(), QStringLiteral("201"));
    EXPECT_EQ(guests.keys(), QStringList({QStringLiteral("钱八")}));
    EXPECT_EQ(GetTagValue(GetKfjbxx(run->inspector(), QStringLiteral("201")), kRoomGuestsTag), QStringLiteral("1"));
    // The refused guest's folio, entered before the bed was found taken, is gone again.
    EXPECT_EQ(ReadChecked(run->inspector(), folios::FolioRegisterDb(), folios::kRegisterItem, kF4).outcome,
              ReadOutcome::Missing);
    EXPECT_EQ(invariants(), QStringList());
}

TEST_F(TwoDeskFaults, TwoDesksTakingTwoBedsOfOneRoomBothStay)
{
    CheckInOp a(QStringLiteral("钱八"), kF3, QStringLiteral("201"), 1, 2, true);
    CheckInOp b(QStringLiteral("周九"), kF4, QStringLiteral("201"), 2, 2, true);
    Desk desk = deskA();
    a.prepare(desk);
    prepareB(b);
    EXPECT_EQ(a.act(desk), Reported::Done);
    EXPECT_EQ(actB(b), Reported::Done);
    EXPECT_EQ(StayGuests(run->inspector(), QStringLiteral("201")).keys(),
              QStringList({QStringLiteral("周九"), QStringLiteral("钱八")}));
    EXPECT_EQ(GetTagValue(GetKfjbxx(run->inspector(), QStringLiteral("201")), kRoomGuestsTag), QStringLiteral("2"));
    EXPECT_EQ(invariants(), QStringList());
}

TEST_F(TwoDeskFaults, AChargePostedAfterTheDueWasComputedReopensTheSettledFolio)
{
    // Desk A opened the check-out of F1; desk B posts 70 (a charge takes no
    // claim) once A has read the account for the payment, before A's first
    // write, the settlement record.
    CheckoutOp a;
    PostingOp b(QStringLiteral("70"));
    Desk desk = deskA();
    a.prepare(desk);
    bool posted = false;
    EXPECT_EQ(actA(a, folios::FolioChargeDb(kF1), [&] {
        posted = true;
        EXPECT_EQ(actB(b), Reported::Done);
    }), Reported::Told);
    ASSERT_TRUE(posted);
    EXPECT_TRUE(run->sink().messageTexts().contains(QStringLiteral("结账后发现新增费用 70.00，请处理")));
    folios::FolioAccount account(run->inspector());
    account.load(kF1);
    EXPECT_EQ(account.state(), folios::FolioState::Open);
    EXPECT_EQ(account.balance().toString(), QStringLiteral("-70.00"));
    EXPECT_EQ(invariants(), QStringList());
}

TEST_F(TwoDeskFaults, APostingOnAFolioSettledMeanwhileLeavesItAgain)
{
    // Desk B checks F1 out between the posting's check of the register and its write.
    CheckoutOp b;
    prepareB(b);
    ProtocolApi& api = run->api();
    ASSERT_EQ(folios::CheckPosting(api, CurrentSession(), kF1), folios::PostingRefusal::None);
    EXPECT_EQ(actB(b), Reported::Done);
    // The posting as the window makes it once its check passed.
    folios::ChargeLedger ledger(api, run->login(), run->clock());
    const folios::PostingResult result =
        ledger.SaveBills(kF1, int(ChargeKind::Catering), QStringLiteral("<费用名称>酒水</费用名称><金额>70.00</金额>"),
                         [&] { return folios::ReadFolioStanding(api, kF1); });
    EXPECT_TRUE(result.folioClosed);
    EXPECT_FALSE(result.folioWritten);
    EXPECT_FALSE(result.journalWritten);
    EXPECT_EQ(invariants(), QStringList());
}

TEST_F(TwoDeskFaults, AChargeTheSettlementTookInStaysWhenThePostingFindsTheFolioSettled)
{
    // Desk B settles F1 once desk A's entry stands in it and before A reads
    // the register again: B's due held the entry, so it stays, journalled.
    CheckoutOp b;
    prepareB(b);
    PostingOp a(QStringLiteral("70"));
    bool settled = false;
    run->channel().beforeRequest = [&](int) {
        // The request about to go is the last word: the one after the claim.
        const QStringList words = run->channel().words();
        if (!settled && words.filter(QStringLiteral("替换记录")).size() == 1 &&
            words.last() != QStringLiteral("替换记录")) {
            settled = true;
            EXPECT_EQ(actB(b), Reported::Done);
        }
    };
    Desk desk = deskA();
    EXPECT_EQ(a.act(desk), Reported::Done);
    run->channel().beforeRequest = nullptr;
    ASSERT_TRUE(settled);
    folios::FolioAccount account(run->inspector());
    ASSERT_TRUE(account.load(kF1));
    EXPECT_EQ(account.state(), folios::FolioState::Closed);
    bool kept = false;
    for (const folios::ChargeEntry& entry : account.entries(ChargeKind::Catering))
        kept = kept || GetTagValue(entry.record, QStringLiteral("金额")) == QStringLiteral("70.00");
    EXPECT_TRUE(kept);
    EXPECT_EQ(invariants(), QStringList());
}

TEST_F(TwoDeskFaults, TheAuditPostsNothingToAFolioClosedAfterItsCheck)
{
    // F1 is settled at desk B just before the audit writes 101's fee into F1.
    CheckoutOp b;
    prepareB(b);
    AuditOp a;
    Desk desk = deskA();
    a.prepare(desk);
    actA(a, folios::FolioChargeDb(kF1), [&] { EXPECT_EQ(actB(b), Reported::Done); });
    bool billed = false;
    for (const auto& [key, entry] : ItemRecords(run->inspector(), folios::FolioChargeDb(kF1),
                                                folios::ChargeItemName(ChargeKind::RoomFee)))
        billed = billed || GetTagValue(entry, QStringLiteral("备注")) == folios::kAuditRemark;
    EXPECT_FALSE(billed);
    EXPECT_EQ(invariants(), QStringList());
}

TEST_F(TwoDeskFaults, ARoomChangeMeetingACheckOutPutsNoSettledGuestBackInARoom)
{
    for (const bool checkoutFirst : {true, false}) {
        SCOPED_TRACE(checkoutFirst ? "check-out between the re-confirmation and the move"
                                   : "room change between the check-out's listing and its settlement");
        fresh();
        MoveOp move(QStringLiteral("102"), QStringLiteral("202"));
        CheckoutOp checkout;
        Desk desk = deskA();
        move.prepare(desk);
        prepareB(checkout);
        if (checkoutFirst) {
            EXPECT_EQ(actB(checkout), Reported::Done);
            EXPECT_EQ(move.act(desk), Reported::Told);
        } else {
            EXPECT_EQ(move.act(desk), Reported::Done);
            // The check-out's window listed 李四 in 102: it lists him in 202
            // anew, with his fee, and its clerk confirms that.
            EXPECT_EQ(actB(checkout), Reported::Told);
            EXPECT_EQ(other->sink().messageTexts(),
                      QStringList{folios::RelistedMessage({QStringLiteral("102李四→202")})});
            Desk b = deskB();
            Reported confirmed = Reported::Told;
            other->act([&] { confirmed = checkout.retry(b); });
            EXPECT_EQ(confirmed, Reported::Done);
        }
        EXPECT_TRUE(StayGuests(run->inspector(), QStringLiteral("202")).isEmpty());
        EXPECT_EQ(ReadChecked(run->inspector(), folios::FolioRegisterDb(), folios::kRegisterItem, kF1).outcome,
                  ReadOutcome::Missing);
        EXPECT_EQ(invariants(), QStringList());
    }
}

TEST_F(TwoDeskFaults, TheAuditsWriteBackKeepsAGuestCheckedInMeanwhile)
{
    // The audit bills 103's two guests; a third guest checks into 103's free
    // bed at desk B just before the audit writes 103's stay back.
    AuditOp a;
    Desk desk = deskA();
    a.prepare(desk);
    actA(a, RoomStayDatabase(QStringLiteral("103")), [&] {
        // The registration of 103's third bed, made as the desk makes it.
        QString block = HotelGuest(QStringLiteral("钱八"), kF3, QStringLiteral("103"), 3, QStringLiteral("散客"),
                                   QStringLiteral("2027-03-09 22:30"), QString(), QStringLiteral("80"), true);
        block = SetTagValue(block, QStringLiteral("散住"), QStringLiteral("1"));
        RegistrationBuffer buffer(RegistrationOwner::CheckIn,
                                  SetTagValue(QString(), QStringLiteral("103"), Slot(3, block)));
        QList<ChosenRoom> chosen{{QStringLiteral("103"), QStringLiteral("散客"), QStringLiteral("标准间"), 3}};
        folios::FrontdeskFolioRegister folioRegister;
        other->act([&] {
            EXPECT_EQ(CheckInCommit(other->api(), other->login(), folioRegister, [](const QString&) { return QString(); })
                          .run(buffer, chosen),
                      CheckInCommit::Result::Done);
        });
    });
    const QMap<QString, QString> guests = StayGuests(run->inspector(), QStringLiteral("103"));
    EXPECT_TRUE(guests.contains(QStringLiteral("钱八")));
    EXPECT_EQ(GetTagValue(guests.value(QStringLiteral("王五")), QStringLiteral("结算日期")), QStringLiteral("2027-03-10"));
    EXPECT_EQ(invariants(), QStringList());
}


// ---- one desk at a time on a folio ----

TEST_F(TwoDeskFaults, TwoCheckOutWindowsOpenOnOneFolioSettleItOnce)
{
    // Both windows list F1; desk A settles, then desk B confirms.
    CheckoutOp a;
    CheckoutOp b;
    Desk desk = deskA();
    a.prepare(desk);
    prepareB(b);
    EXPECT_EQ(a.act(desk), Reported::Done);
    const StoreSnapshot settled = run->snapshot();
    EXPECT_EQ(actB(b), Reported::Told);
    EXPECT_EQ(other->sink().messageTexts(), QStringList{folios::kFolioNotOpenMessage});
    // Desk B posted nothing: no second settlement, no second payment.
    EXPECT_EQ(SnapshotDifferences(settled, run->snapshot()), QStringList());
    EXPECT_EQ(f1(folios::kSettlementItem).size(), 1);
    EXPECT_EQ(invariants(), QStringList());
}

TEST_F(TwoDeskFaults, ACheckOutMeetingAnotherUnderWayIsToldBusyAndWritesNothing)
{
    // Desk B confirms its own check-out of F1 while desk A holds the folio:
    // after A's payment, just before A's first write.
    CheckoutOp a;
    CheckoutOp b;
    Desk desk = deskA();
    a.prepare(desk);
    prepareB(b);
    bool met = false;
    EXPECT_EQ(actA(a, folios::FolioChargeDb(kF1), [&] {
        met = true;
        const StoreSnapshot before = run->snapshot();
        EXPECT_EQ(actB(b), Reported::Told);
        EXPECT_EQ(SnapshotDifferences(before, run->snapshot()), QStringList());
    }), Reported::Done);
    ASSERT_TRUE(met);
    EXPECT_EQ(other->sink().messageTexts(),
              QStringList{QStringLiteral("结账号%1正在其他工作站处理，请稍后再试").arg(kF1)});
    EXPECT_EQ(f1(folios::kSettlementItem).size(), 1);
    EXPECT_EQ(invariants(), QStringList());
}

TEST_F(TwoDeskFaults, ADepositMeetingACheckOutUnderWayIsToldBusyAndPostsNothing)
{
    CheckoutOp a;
    DepositOp b;
    Desk desk = deskA();
    a.prepare(desk);
    EXPECT_EQ(actA(a, folios::FolioChargeDb(kF1), [&] { EXPECT_EQ(actB(b), Reported::Told); }), Reported::Done);
    EXPECT_EQ(b.refusal, folios::PostingRefusal::Busy);
    // The closed folio holds the 500.00 deposit and the settlement's own entries only.
    folios::FolioAccount account(run->inspector());
    ASSERT_TRUE(account.load(kF1));
    EXPECT_EQ(account.state(), folios::FolioState::Closed);
    EXPECT_EQ(account.balance(), folios::GuaranteeHeld(account));
    EXPECT_EQ(account.entries(ChargeKind::Deposit).size(), 3);
    EXPECT_EQ(invariants(), QStringList());
}

// The journal backlog of desk A holds the copy of F1's 500.00 deposit (the
// journal refused it when the deposit was posted). Its walk holds F1's claim
// from before it looks until it has written the copy: desk B's check-out
// confirmed meanwhile is told the folio is busy, as for any operation, and
// writes nothing; confirmed again it settles F1 and finds the copy written.
TEST_F(TwoDeskFaults, ACheckOutMeetingABacklogWalkHoldingTheClaimIsToldBusyAndTheCopyIsWrittenOnce)
{
    const std::optional<folios::ChargeEntry> deposit =
        F1Entry(run->inspector(), ChargeKind::Deposit, QStringLiteral("实收金额"), QStringLiteral("500.00"));
    ASSERT_TRUE(deposit.has_value());
    DropJournalCopy(*run, ChargeKind::Deposit, *deposit);
    std::unique_ptr<DeskOperation> a = KeptDepositCopy()();
    Desk desk = deskA();
    a->prepare(desk);
    CheckoutOp b;
    prepareB(b);
    bool met = false;
    EXPECT_EQ(actA(*a, EntryJournal(ChargeKind::Deposit, deposit->record), [&] {
        met = true;
        const StoreSnapshot before = run->snapshot();
        EXPECT_EQ(actB(b), Reported::Told);
        EXPECT_EQ(SnapshotDifferences(before, run->snapshot()), QStringList());
    }), Reported::Done);
    ASSERT_TRUE(met);
    EXPECT_EQ(other->sink().messageTexts(),
              QStringList{QStringLiteral("结账号%1正在其他工作站处理，请稍后再试").arg(kF1)});
    EXPECT_TRUE(run->sink().messageTexts().isEmpty());
    EXPECT_EQ(JournalCopies(run->inspector(), ChargeKind::Deposit, *deposit), 1);
    EXPECT_EQ(actB(b), Reported::Done);
    EXPECT_EQ(JournalCopies(run->inspector(), ChargeKind::Deposit, *deposit), 1);
    EXPECT_FALSE(ReadChecked(run->inspector(), FolioClaimDb(), kFolioClaimItem, kF1).found());
    EXPECT_EQ(invariants(), QStringList());
}

// The other way: desk B's walk meets desk A's check-out holding F1's claim.
// It looks at nothing, keeps the copy and tells nothing; the check-out
// writes the copy with the folio's others, and B's next walk finds it there.
TEST_F(TwoDeskFaults, ABacklogWalkMeetingACheckOutKeepsTheCopyUntoldAndTheNextWalkFindsItWritten)
{
    const std::optional<folios::ChargeEntry> deposit =
        F1Entry(run->inspector(), ChargeKind::Deposit, QStringLiteral("实收金额"), QStringLiteral("500.00"));
    ASSERT_TRUE(deposit.has_value());
    DropJournalCopy(*run, ChargeKind::Deposit, *deposit);
    CheckoutOp a;
    Desk desk = deskA();
    a.prepare(desk);
    std::unique_ptr<DeskOperation> b = KeptDepositCopy()();
    prepareB(*b);
    bool met = false;
    EXPECT_EQ(actA(a, folios::FolioChargeDb(kF1), [&] {
        met = true;
        const StoreSnapshot before = run->snapshot();
        EXPECT_EQ(actB(*b), Reported::Done);
        EXPECT_EQ(SnapshotDifferences(before, run->snapshot()), QStringList());
    }), Reported::Done);
    ASSERT_TRUE(met);
    EXPECT_TRUE(other->sink().calls.isEmpty());
    EXPECT_EQ(JournalCopies(run->inspector(), ChargeKind::Deposit, *deposit), 1);
    bool keptAtB = false;
    other->act([&] { keptAtB = !folios::ProgramJournalBacklog().isEmpty(); });
    EXPECT_TRUE(keptAtB);
    EXPECT_EQ(actB(*b), Reported::Done);
    other->act([&] { keptAtB = !folios::ProgramJournalBacklog().isEmpty(); });
    EXPECT_FALSE(keptAtB);
    EXPECT_EQ(JournalCopies(run->inspector(), ChargeKind::Deposit, *deposit), 1);
    EXPECT_EQ(invariants(), QStringList());
}

TEST_F(TwoDeskFaults, ADepositWrittenOnASettledFolioIsTakenOutAgain)
{
    // A desk whose claim was lost (or one that takes none) writes a deposit
    // once the folio is settled: the entry's own standing check finds the
    // register without the folio and the account off balance with it.
    CheckoutOp checkout;
    Desk desk = deskA();
    checkout.prepare(desk);
    ASSERT_EQ(checkout.act(desk), Reported::Done);
    folios::ChargeLedger ledger(other->api(), other->login(), run->clock());
    const QString deposit = QStringLiteral("<信用保证种类>现金押金</信用保证种类><支付方式>现金</支付方式><客人>张三</客人>"
                                           "<实收金额>500.00</实收金额><经办单位>前台</经办单位><经办人>收银员</经办人>");
    const folios::PostingResult result = ledger.SaveBills(kF1, int(ChargeKind::Deposit), deposit, [&] {
        return folios::ReadFolioStanding(other->api(), kF1);
    });
    EXPECT_TRUE(result.folioClosed);
    EXPECT_FALSE(result.folioWritten);
    EXPECT_FALSE(result.journalWritten);
    EXPECT_EQ(folios::ReadFolioStanding(run->inspector(), kF1), FolioStanding::Open)
        << "the settled account balances without the deposit";
    EXPECT_EQ(invariants(), QStringList());
}

TEST_F(TwoDeskFaults, ADepositThatSlippedPastTheDueIsToldAsANewReceipt)
{
    // A deposit written without the folio's claim (a desk of an older
    // version) after the due was computed: the settlement finds it after
    // closing and opens the folio again, telling the money received.
    CheckoutOp a;
    Desk desk = deskA();
    a.prepare(desk);
    EXPECT_EQ(actA(a, folios::FolioChargeDb(kF1), [&] {
        folios::ChargeLedger ledger(other->api(), other->login(), run->clock());
        EXPECT_EQ(ledger
                      .SaveBills(kF1, int(ChargeKind::Deposit),
                                 QStringLiteral("<信用保证种类>现金押金</信用保证种类><支付方式>现金</支付方式>"
                                                "<客人>张三</客人><实收金额>300.00</实收金额>"))
                      .code(),
                  0);
    }), Reported::Told);
    EXPECT_TRUE(run->sink().messageTexts().contains(QStringLiteral("结账后发现新收款项 300.00，请处理")));
    EXPECT_FALSE(run->sink().messageTexts().filter(QStringLiteral("新增费用")).size() > 0);
    folios::FolioAccount account(run->inspector());
    account.load(kF1);
    EXPECT_EQ(account.state(), folios::FolioState::Open);
    EXPECT_EQ(account.balance().toString(), QStringLiteral("300.00"));
}

// ---- the night audit and the folios desks are working on ----

// A desk's procedures that stop answering once it is killed.
class KillableApi final : public ForwardingProtocolApi {
public:
    using ForwardingProtocolApi::ForwardingProtocolApi;
    bool killed = false;
    QString ReadRecord(const QString& d, const QString& i, const QString& k) override
    {
        return killed ? Unanswered(kTimeoutReply) : ForwardingProtocolApi::ReadRecord(d, i, k);
    }
    CompareWrite ReplaceRecordIf(const QString& d, const QString& i, const QString& k, const QString& v,
                                 const QString& e) override
    {
        return killed ? CompareWrite{} : ForwardingProtocolApi::ReplaceRecordIf(d, i, k, v, e);
    }
};


// The audit of 2027-03-09's night, its log kept.
QStringList RunAudit(Desk& desk)
{
    AuditOp audit;
    audit.prepare(desk);
    audit.act(desk);
    return audit.log();
}

TEST_F(TwoDeskFaults, TheAuditLeavesARoomWhoseFolioIsClaimedForTheEndAndSaysItCouldNotBillIt)
{
    // Desk B holds F1's claim (a check-out under way) through the whole run,
    // renewing it as a live desk does while the audit waits out the lease.
    qint64 steady = 5000;
    FolioClaimTiming().leaseMs = 600;
    FolioClaimTiming().steadyMs = [&steady] { return steady; };
    FolioClaims held(other->api(), other->login());
    ASSERT_EQ(held.take({kF1}), ClaimTake::Taken);
    int waits = 0;
    FolioClaimTiming().wait = [&](qint64 ms) {
        ++waits;
        EXPECT_EQ(ms, FolioClaimTiming().leaseMs);
        for (qint64 passed = 0; passed < ms; passed += FolioClaimTiming().leaseMs / 3) {
            steady += FolioClaimTiming().leaseMs / 3;
            other->act([&] { EXPECT_TRUE(held.renewIfDue()); });
        }
    };
    Desk desk = deskA();
    const QStringList log = RunAudit(desk);
    const auto at = [&log](const QString& line) { return log.indexOf(line); };
    const QString waiting = QStringLiteral("  客房：%1的结账号%2正在其他工作站处理，留到最后结算");
    const QString unbilled = QStringLiteral("  客房：%1的结账号%2仍在其他工作站处理，房费没有结算");
    // 101 and 102 wait; 103 is billed; the two are tried again at the end.
    const qsizetype billed103 = log.indexOf(QRegularExpression(QStringLiteral("    结算103房间的客人01.*房费成功")));
    ASSERT_GT(billed103, 0) << log.join(QLatin1Char('\n')).toStdString();
    for (const QString& room : {QStringLiteral("101"), QStringLiteral("102")}) {
        EXPECT_GE(at(waiting.arg(room, kF1)), 0) << room.toStdString();
        EXPECT_GT(at(unbilled.arg(room, kF1)), billed103) << room.toStdString();
    }
    // The run does not end as if all went well.
    const qsizetype end = log.indexOf(QRegularExpression(QStringLiteral(".*夜审结束！\r\n")));
    ASSERT_GT(end, 0);
    ASSERT_TRUE(log.at(end - 1).startsWith(folios::kAuditIncomplete));
    QStringList rooms = log.at(end - 1).mid(folios::kAuditIncomplete.size()).split(QLatin1Char(','));
    rooms.sort();
    EXPECT_EQ(rooms, QStringList({QStringLiteral("101"), QStringLiteral("102")}));
    EXPECT_EQ(auditFees(), QStringList());
    EXPECT_EQ(GetTagValue(StayGuests(run->inspector(), QStringLiteral("101")).value(QStringLiteral("张三")),
                          QStringLiteral("结算日期")),
              QStringLiteral("2027-03-09"));
    // The lease was waited out once for the run; the live claim is not taken.
    EXPECT_EQ(waits, 1);
    EXPECT_TRUE(held.holds(kF1));
    EXPECT_FALSE(held.lost());
}

// A desk's claim that is never renewed nor given back: its process died.
void ClaimOfADeadDesk(DeskConnection& desk, const QString& folio)
{
    KillableApi dying(desk.api());
    FolioClaims claims(dying, desk.login());
    ASSERT_EQ(claims.take({folio}), ClaimTake::Taken);
    dying.killed = true;
}

TEST_F(TwoDeskFaults, TheAuditBillsTheRoomsOfAFolioADeadDeskClaimedOnceTheLeaseHasPassed)
{
    // Desk B died holding F1's claim, before any write of its check-out.
    // The audit reads the claims when it starts and waits out the rest of
    // the lease on its own steady clock: the claim is still the same.
    qint64 steady = 5000;
    FolioClaimTiming().leaseMs = 600;
    FolioClaimTiming().steadyMs = [&steady] { return steady; };
    ClaimOfADeadDesk(*other, kF1);
    if (HasFatalFailure())
        return;
    QList<qint64> waits;
    FolioClaimTiming().wait = [&](qint64 ms) {
        waits.append(ms);
        steady += ms;
    };
    // The run itself took a third of the lease before its last try.
    BeforeWriteTo api(run->api(), RoomStayDatabase(QStringLiteral("103")),
                      [&] { steady += FolioClaimTiming().leaseMs / 3; });
    Desk desk{api, run->login(), run->sink(), *run};
    const QStringList log = RunAudit(desk);
    EXPECT_EQ(waits, QList<qint64>{FolioClaimTiming().leaseMs - FolioClaimTiming().leaseMs / 3});
    EXPECT_EQ(log.filter(QStringLiteral("房费没有结算")), QStringList());
    EXPECT_EQ(log.filter(folios::kAuditIncomplete), QStringList());
    // Taken over at the first of its rooms met again; the other finds it given back.
    EXPECT_EQ(log.filter(QStringLiteral("由夜审接管结算")).size(), 1) << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(auditFees(), QStringList({QStringLiteral("张三|101"), QStringLiteral("李四|102")}));
    EXPECT_EQ(GetTagValue(StayGuests(run->inspector(), QStringLiteral("101")).value(QStringLiteral("张三")),
                          QStringLiteral("结算日期")),
              QStringLiteral("2027-03-10"));
    // Taken over by compare-and-set, and given back.
    EXPECT_FALSE(ReadChecked(run->inspector(), FolioClaimDb(), kFolioClaimItem, kF1).outcome == ReadOutcome::Found);
    EXPECT_EQ(invariants(), QStringList());
}

TEST_F(TwoDeskFaults, TheAuditLeavesAFolioWithAHalfDoneSettlementOfADeadDeskUnbilled)
{
    // Desk B died holding F1's claim after its settlement record: the
    // check-out is half done; the audit does not finish it, nor bill F1.
    qint64 steady = 5000;
    FolioClaimTiming().leaseMs = 600;
    FolioClaimTiming().steadyMs = [&steady] { return steady; };
    FolioClaimTiming().wait = [&](qint64 ms) { steady += ms; };
    ClaimOfADeadDesk(*other, kF1);
    if (HasFatalFailure())
        return;
    ASSERT_FALSE(folios::FolioRegister(run->inspector(), run->login(), run->clock())
                     .SaveJzhJzRec(kF1, QStringLiteral("<客人>张三</客人><应收金额>-40.00</应收金额>"))
                     .isEmpty());
    Desk desk = deskA();
    const QStringList log = RunAudit(desk);
    const QString unbilled = QStringLiteral("  客房：%1的结账号%2仍在其他工作站处理，房费没有结算");
    EXPECT_TRUE(log.contains(unbilled.arg(QStringLiteral("101"), kF1))) << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(log.contains(unbilled.arg(QStringLiteral("102"), kF1)));
    EXPECT_EQ(auditFees(), QStringList());
    EXPECT_EQ(GetTagValue(StayGuests(run->inspector(), QStringLiteral("101")).value(QStringLiteral("张三")),
                          QStringLiteral("结算日期")),
              QStringLiteral("2027-03-09"));
    // 103 of another folio is billed as ever.
    EXPECT_GT(log.indexOf(QRegularExpression(QStringLiteral("    结算103房间的客人01.*房费成功"))), 0);
}

TEST_F(TwoDeskFaults, TheAuditBillsAClaimedRoomAtTheEndOnceTheClaimIsGivenBack)
{
    auto held = std::make_unique<FolioClaims>(other->api(), other->login());
    ASSERT_EQ(held->take({kF1}), ClaimTake::Taken);
    // The desk gives F1 back while the audit bills 103.
    BeforeWriteTo api(run->api(), RoomStayDatabase(QStringLiteral("103")), [&] { held.reset(); });
    Desk desk{api, run->login(), run->sink(), *run};
    const QStringList log = RunAudit(desk);
    EXPECT_TRUE(held == nullptr);
    EXPECT_EQ(log.filter(QStringLiteral("房费没有结算")), QStringList());
    EXPECT_EQ(log.filter(folios::kAuditIncomplete), QStringList());
    const qsizetype billed103 = log.indexOf(QRegularExpression(QStringLiteral("    结算103房间的客人01.*房费成功")));
    const qsizetype billed101 = log.indexOf(QRegularExpression(QStringLiteral("    结算101房间的客人01.*房费成功")));
    EXPECT_GT(billed101, billed103) << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(auditFees(), QStringList({QStringLiteral("张三|101"), QStringLiteral("李四|102")}));
    EXPECT_EQ(invariants(), QStringList());
}

TEST_F(TwoDeskFaults, AGuestMovedWhileTheAuditBillsThemIsBilledOnceForTheNight)
{
    // 李四 moves from 102 to 202 at desk B once the audit has posted his fee
    // and before it writes 102's dates back: the audit meets him again in 202.
    Desk desk = deskA();
    run->clock().set(QDateTime(QDate(2027, 3, 9), QTime(23, 0)));
    MoveOp move(QStringLiteral("102"), QStringLiteral("202"));
    prepareB(move);
    BeforeWriteTo api(run->api(), RoomStayDatabase(QStringLiteral("102")),
                      [&] { EXPECT_EQ(actB(move), Reported::Done); });
    Desk audited{api, run->login(), run->sink(), *run};
    RunAudit(audited);
    EXPECT_EQ(auditFees(), QStringList({QStringLiteral("张三|101"), QStringLiteral("李四|102")}));
    EXPECT_EQ(GetTagValue(StayGuests(run->inspector(), QStringLiteral("202")).value(QStringLiteral("李四")),
                          QStringLiteral("结算日期")),
              QStringLiteral("2027-03-10"));
    EXPECT_EQ(invariants(), QStringList());
}

TEST_F(TwoDeskFaults, ARoomChangeFilledInBeforeTheAuditMovesTheGuestWithTheDateTheAuditSet)
{
    // The room-change form for 李四 is filled in; the audit bills his night
    // at desk B; then the change is confirmed.
    run->clock().set(QDateTime(QDate(2027, 3, 9), QTime(23, 0)));
    MoveOp move(QStringLiteral("102"), QStringLiteral("202"));
    Desk desk = deskA();
    move.prepare(desk);
    other->act([&] {
        Desk b = deskB();
        RunAudit(b);
    });
    EXPECT_EQ(move.act(desk), Reported::Done);
    EXPECT_EQ(GetTagValue(StayGuests(run->inspector(), QStringLiteral("202")).value(QStringLiteral("李四")),
                          QStringLiteral("结算日期")),
              QStringLiteral("2027-03-10"));
    EXPECT_EQ(invariants(), QStringList());
}

// ---- the claim's lease ----

TEST_F(TwoDeskFaults, AClaimOfAKilledDeskHoldsForTheLeaseSeenByTheFinderThenTheFirstRetryProceeds)
{
    qint64 steady = 5000;
    FolioClaimTiming().leaseMs = 600;
    FolioClaimTiming().steadyMs = [&steady] { return steady; };
    const qint64 lease = FolioClaimTiming().leaseMs;
    {
        // Desk B takes F1's claim for a check-out and is killed before its
        // first write: its claim is never given back.
        KillableApi dying(other->api());
        FolioClaims claims(dying, other->login());
        ASSERT_EQ(claims.take({kF1}), ClaimTake::Taken);
        dying.killed = true;
    }
    CheckoutOp a;
    Desk desk = deskA();
    a.prepare(desk);
    const StoreSnapshot before = run->snapshot();
    const QString busy = QStringLiteral("结账号%1正在其他工作站处理，请稍后再试").arg(kF1);
    for (const qint64 wait : {qint64(0), lease / 2, lease / 2 - 1}) {
        steady += wait;
        const int mark = run->mark();
        EXPECT_EQ(a.act(desk), Reported::Told) << "after " << wait;
        EXPECT_EQ(run->messagesSince(mark), QStringList{busy});
    }
    EXPECT_EQ(SnapshotDifferences(before, run->snapshot()), QStringList());
    // Seen unchanged for the whole lease: the first retry takes it over.
    steady += 1;
    EXPECT_EQ(a.act(desk), Reported::Done);
    EXPECT_EQ(f1(folios::kSettlementItem).size(), 1);
    EXPECT_FALSE(ReadChecked(run->inspector(), FolioClaimDb(), kFolioClaimItem, kF1).outcome == ReadOutcome::Found);
    EXPECT_EQ(invariants(), QStringList());
}

TEST_F(TwoDeskFaults, APaymentDialogOpenLongerThanTheLeaseKeepsTheClaim)
{
    qint64 steady = 5000;
    FolioClaimTiming().leaseMs = 600;
    FolioClaimTiming().steadyMs = [&steady] { return steady; };
    ProtocolTreeStore tree(run->api());
    JztfFrm window(run->api(), run->login(), tree);
    window.show();
    window.Jzh()->setEditText(kF1);
    ASSERT_GE(window.Jzdxqd()->Rows(), 3);
    window.DjCmd()->click();
    const auto claim = [&] {
        const CheckedRead read = ReadChecked(run->inspector(), FolioClaimDb(), kFolioClaimItem, kF1);
        return read.outcome == ReadOutcome::Found ? read.value : QString();
    };
    QStringList seen;
    int busy = 0;
    bool answered = false;
    WhenPaymentDialog(&window, [&](QrtfFrm& dialog) {
        // Three leases pass while the dialog waits; the window's claim is
        // renewed all along, and desk B keeps finding it busy.
        for (int step = 0; step < 9; ++step) {
            const QString before = claim();
            seen.append(before);
            steady += FolioClaimTiming().leaseMs / 3 + 1;
            QElapsedTimer waited;
            waited.start();
            while (claim() == before && waited.elapsed() < 10000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            FolioClaims b(other->api(), other->login());
            if (b.take({kF1}) == ClaimTake::Busy)
                ++busy;
        }
        dialog.Zffs()->setCurrentText(QStringLiteral("现金"));
        dialog.Ssje()->setText(dialog.Ysje()->text());
        dialog.QrCmd()->click();
        answered = true;
    });
    window.QrCmd()->click();
    ASSERT_TRUE(answered);
    EXPECT_EQ(busy, 9);
    seen.removeDuplicates();
    EXPECT_EQ(seen.size(), 9) << "renewed at every third of the lease";
    EXPECT_FALSE(seen.contains(QString()));
    EXPECT_EQ(f1(folios::kSettlementItem).size(), 1);
    EXPECT_EQ(ReadChecked(run->inspector(), folios::FolioRegisterDb(), folios::kRegisterItem, kF1).outcome,
              ReadOutcome::Missing);
    EXPECT_EQ(claim(), QString());
    EXPECT_EQ(invariants(), QStringList());
}

// ==== folios side: settlements decided on what stands under the claim ====

// A desk's procedures with another desk's work made once, just before the
// first record write whose value holds the text (or goes to a database of
// the name given instead).
class BeforeWriteOf final : public ForwardingProtocolApi {
public:
    BeforeWriteOf(ProtocolApi& inner, QString text, std::function<void()> meanwhile, QString database = {})
        : ForwardingProtocolApi(inner), m_text(std::move(text)), m_database(std::move(database)),
          m_meanwhile(std::move(meanwhile))
    {
    }
    CompareWrite ReplaceRecordIf(const QString& d, const QString& i, const QString& k, const QString& v,
                                 const QString& e) override
    {
        before(d, v);
        return ForwardingProtocolApi::ReplaceRecordIf(d, i, k, v, e);
    }
    int WriteRecord(const QString& d, const QString& i, const QString& k, const QString& v) override
    {
        before(d, v);
        return ForwardingProtocolApi::WriteRecord(d, i, k, v);
    }

private:
    void before(const QString& database, const QString& value)
    {
        const bool hit = m_database.isEmpty() ? value.contains(m_text)
                                              : database.startsWith(m_database, Qt::CaseInsensitive);
        if (m_meanwhile && hit) {
            auto meanwhile = std::move(m_meanwhile);
            m_meanwhile = nullptr;
            meanwhile();
        }
    }

    QString m_text, m_database;
    std::function<void()> m_meanwhile;
};

class SettlementFaults : public TwoDeskFaults {
protected:
    // The records of an item of F1's own database with that tag's value, in key order.
    QStringList f1Values(const QString& item, const QString& tag)
    {
        QList<folios::ChargeEntry> entries;
        for (const auto& [key, value] : f1(item))
            entries.append({key, value});
        QStringList values;
        for (const folios::ChargeEntry& entry : folios::OrderedByKey(entries))
            values.append(GetTagValue(entry.record, tag));
        return values;
    }
    // The room fees of F1's check-outs: guest and room, in key order.
    QStringList departureFees()
    {
        QStringList fees;
        for (const auto& [key, entry] : f1(folios::ChargeItemName(ChargeKind::RoomFee)))
            if (GetTagValue(entry, QStringLiteral("费用名称")) == QStringLiteral("结账房费"))
                fees.append(GetTagValue(entry, QStringLiteral("客人")) + QLatin1Char('|') +
                            GetTagValue(entry, QStringLiteral("房间号")));
        fees.sort();
        return fees;
    }
    QStringList payments()
    {
        QStringList kinds;
        for (const QString& kind : f1Values(folios::ChargeItemName(ChargeKind::Deposit), QStringLiteral("信用保证种类")))
            if (kind == QStringLiteral("结账实收") || kind == folios::kGroupSettlementDeposit)
                kinds.append(kind);
        return kinds;
    }
    bool registered() { return ReadChecked(run->inspector(), folios::FolioRegisterDb(), folios::kRegisterItem, kF1).found(); }
    // Differences but the claims' coming and going.
    static QStringList WithoutClaims(const QStringList& differences)
    {
        QStringList changed;
        for (const QString& line : differences)
            if (!line.contains(FolioClaimDb().toUpper()))
                changed.append(line);
        return changed;
    }
    // The window's rows: room, guest and fee.
    static QStringList Listed(const JztfFrm& window)
    {
        QStringList rows;
        for (int r = 1; r < window.Jzdxqd()->Rows(); ++r)
            rows.append(window.Jzdxqd()->TextMatrix(r, folios::kRoomCol) +
                        window.Jzdxqd()->TextMatrix(r, folios::kGuestCol) + QLatin1Char(' ') +
                        window.Jzdxqd()->TextMatrix(r, folios::kFeeCol));
        return rows;
    }
    // The lease short, the desks' steady clock in the test's hand.
    void shortLease()
    {
        FolioClaimTiming().leaseMs = 600;
        FolioClaimTiming().steadyMs = [this] { return steady; };
    }
    // Desk B acts, is told F1 is busy, sees the claim unchanged for the
    // lease and its operator tries again.
    Reported takeOver(DeskOperation& op)
    {
        if (actB(op) != Reported::Told)
            return Reported::Done;
        steady += FolioClaimTiming().leaseMs + 1;
        return actB(op);
    }
    qint64 steady = 5000;
};

TEST_F(SettlementFaults, AGroupSettlementOpenWhileAMemberCheckedOutChargesThatMemberOnce)
{
    // The group's window lists 101 and 102; meanwhile desk B checks 李四
    // (102) out alone; then the group settles.
    SettleOp group(Settle({}, true));
    SettleOp member(Settle({QStringLiteral("102")}));
    Desk desk = deskA();
    group.prepare(desk);
    prepareB(member);
    ASSERT_EQ(actB(member), Reported::Done);
    const int mark = run->mark();
    EXPECT_EQ(group.act(desk), Reported::Done);
    EXPECT_EQ(run->messagesSince(mark).value(0), folios::DroppedRowsMessage({QStringLiteral("102李四")}));
    EXPECT_EQ(departureFees(), QStringList({QStringLiteral("张三|101"), QStringLiteral("李四|102")}));
    // Charges 120 and the fees 160 and 180, against the 500 deposit: the
    // group signs for -40.00, not for 李四's night once more.
    EXPECT_EQ(f1Values(folios::ChargeItemName(ChargeKind::Group), QStringLiteral("金额")), QStringList{"-40.00"});
    EXPECT_FALSE(registered());
    EXPECT_EQ(invariants(), QStringList());
}

TEST_F(SettlementFaults, TwoPartialCheckOutsOfOneMemberOneAfterTheOtherChargeTheRoomOnce)
{
    // Both windows list 李四's 102; desk A settles it, then desk B confirms.
    SettleOp a(Settle({QStringLiteral("102")}));
    SettleOp b(Settle({QStringLiteral("102")}));
    Desk desk = deskA();
    a.prepare(desk);
    prepareB(b);
    ASSERT_EQ(a.act(desk), Reported::Done);
    const StoreSnapshot settled = run->snapshot();
    EXPECT_EQ(actB(b), Reported::Told);
    EXPECT_EQ(other->sink().messageTexts(), QStringList({folios::DroppedRowsMessage({QStringLiteral("102李四")})}));
    // Nothing written but the claim's coming and going.
    QStringList changed;
    for (const QString& line : SnapshotDifferences(settled, run->snapshot()))
        if (!line.contains(FolioClaimDb().toUpper()))
            changed.append(line);
    EXPECT_EQ(changed, QStringList());
    EXPECT_EQ(departureFees(), QStringList{QStringLiteral("李四|102")});
    EXPECT_EQ(invariants(), QStringList());
}

TEST_F(SettlementFaults, TheCheckOutWindowTellsTheRowDroppedBeforeItsPaymentDialogAndListsItNoMore)
{
    // The clerk at desk A lists F1 (101 and 102) and ticks every row; desk
    // B checks 李四 out of 102 meanwhile; then A's clerk confirms.
    ProtocolTreeStore tree(run->api());
    JztfFrm window(run->api(), run->login(), tree);
    window.show();
    window.Jzh()->setEditText(kF1);
    ASSERT_EQ(window.Jzdxqd()->Rows(), 3);
    window.DjCmd()->click();
    SettleOp member(Settle({QStringLiteral("102")}));
    prepareB(member);
    ASSERT_EQ(actB(member), Reported::Done);
    const int mark = run->mark();
    QStringList toldBeforeDialog;
    QString due;
    WhenPaymentDialog(&window, [&](QrtfFrm& dialog) {
        toldBeforeDialog = run->messagesSince(mark);
        due = dialog.Ysje()->text();
        dialog.Zffs()->setCurrentText(QStringLiteral("现金"));
        dialog.Ssje()->setText(dialog.Ysje()->text());
        dialog.QrCmd()->click();
    });
    window.QrCmd()->click();
    EXPECT_EQ(toldBeforeDialog, QStringList{folios::DroppedRowsMessage({QStringLiteral("102李四")})});
    // Charges 120 and 张三's fee 180, 李四's 160 charged by desk B, against
    // the 500 deposit: 李四's night is not in the due once more.
    EXPECT_EQ(due, QStringLiteral("-40.00"));
    EXPECT_EQ(departureFees(), QStringList({QStringLiteral("张三|101"), QStringLiteral("李四|102")}));
    EXPECT_EQ(payments(), QStringList{QStringLiteral("结账实收")});
    EXPECT_FALSE(registered());
    for (int r = 1; r < window.Jzdxqd()->Rows(); ++r)
        EXPECT_NE(window.Jzdxqd()->TextMatrix(r, folios::kRoomCol), QStringLiteral("102"));
    EXPECT_EQ(invariants(), QStringList());
}

TEST_F(SettlementFaults, AChargePostedWhileThePaymentDialogIsOpenIsPaidOnTheDueAsItStands)
{
    // The clerk at desk A has the payment dialog open; desk B posts 50.00
    // to F1 meanwhile (a charge takes no claim); the clerk pays the due shown.
    ProtocolTreeStore tree(run->api());
    JztfFrm window(run->api(), run->login(), tree);
    window.show();
    window.Jzh()->setEditText(kF1);
    ASSERT_GE(window.Jzdxqd()->Rows(), 3);
    window.DjCmd()->click();
    PostingOp posting(QStringLiteral("50"));
    QStringList dues;
    const auto pay = [&](QrtfFrm& dialog) {
        dues.append(dialog.Ysje()->text());
        dialog.Zffs()->setCurrentText(QStringLiteral("现金"));
        dialog.Ssje()->setText(dialog.Ysje()->text());
        dialog.QrCmd()->click();
    };
    WhenPaymentDialog(&window, [&](QrtfFrm& dialog) {
        EXPECT_EQ(actB(posting), Reported::Done);
        WhenPaymentDialog(&window, pay);
        pay(dialog);
    });
    const int mark = run->mark();
    window.QrCmd()->click();
    ASSERT_EQ(dues.size(), 2);
    const tavo::Money first = *tavo::Money::Parse(dues.at(0));
    const tavo::Money now = *first.plus(*tavo::Money::Parse(QStringLiteral("50")));
    EXPECT_EQ(dues.at(1), now.toString());
    const QStringList told = run->messagesSince(mark);
    EXPECT_TRUE(told.contains(folios::DueChangedMessage(now))) << told.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(told.filter(QStringLiteral("结账后发现")).isEmpty());
    // Recorded once, on the due as it stood: the folio closes at its guarantee.
    EXPECT_EQ(f1Values(folios::ChargeItemName(ChargeKind::Deposit), QStringLiteral("实收金额")).filter(now.toString()).size(), 1);
    EXPECT_EQ(payments(), QStringList{QStringLiteral("结账实收")});
    EXPECT_FALSE(registered());
    folios::FolioAccount account(run->inspector());
    ASSERT_TRUE(account.load(kF1));
    EXPECT_EQ(account.balance(), folios::GuaranteeHeld(account));
    EXPECT_EQ(invariants(), QStringList());
}

// Where desk A's check-out of F1 stops for good (its process killed) and
// desk B takes the folio over after the lease: whatever stands of A's
// settlement is counted, nothing of it is made again.
struct StoppedAt {
    const char* name;
    QString text;      // A stops before its first write holding it
    QString database;  // or to a database of this name
    bool group = false;
};

TEST_F(SettlementFaults, ACheckOutTakenOverFromAKilledDeskSettlesPaysAndChargesOnce)
{
    const StoppedAt stops[] = {
        {"after its settlement record", QStringLiteral("结账实收"), {}},
        {"after its payment", QStringLiteral("结账房费"), {}},
        {"after its payment and one room fee", QStringLiteral("李四"), {}},
        {"after its room fees", {}, RoomStayDatabase(QStringLiteral("101"))},
        {"a group's, after its signature", QStringLiteral("团队编号"), {}, true},
        {"a group's, after its room fees", {}, RoomStayDatabase(QStringLiteral("101")), true},
    };
    for (const StoppedAt& stop : stops) {
        SCOPED_TRACE(stop.name);
        fresh();
        shortLease();
        SettleOp a(Settle({}, stop.group));
        SettleOp b(Settle({}, stop.group));
        Desk prepared = deskA();
        a.prepare(prepared);
        prepareB(b);
        bool stopped = false;
        BeforeWriteOf api(run->api(), stop.text, [&] {
            stopped = true;
            EXPECT_EQ(takeOver(b), Reported::Done);
            // Desk A never sends anything more.
            run->channel().cutFrom(1);
        }, stop.database);
        Desk desk{api, run->login(), run->sink(), *run};
        EXPECT_EQ(a.act(desk), Reported::Told) << run->sink().messageTexts().join(QLatin1Char('\n')).toStdString()
                                               << "\nB: " << other->sink().messageTexts().join(QLatin1Char('\n')).toStdString();
        run->channel().disarm();
        ASSERT_TRUE(stopped);
        EXPECT_TRUE(other->sink().messageTexts().contains(folios::ResumedSettlementMessage(kF1)))
            << other->sink().messageTexts().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(f1(folios::kSettlementItem).size(), 1);
        EXPECT_EQ(payments(), QStringList{stop.group ? folios::kGroupSettlementDeposit : QStringLiteral("结账实收")});
        EXPECT_EQ(departureFees(), QStringList({QStringLiteral("张三|101"), QStringLiteral("李四|102")}));
        EXPECT_FALSE(registered());
        EXPECT_EQ(invariants(), QStringList());
    }
}

TEST_F(SettlementFaults, ACheckOutRetriedFromAWindowOpenedAnewResumesFromWhatTheFolioHolds)
{
    // Desk A's program died after the settlement's payment, before its room
    // fees; the clerk starts it again, opens the check-out window anew and
    // confirms: the claim the dead program left is taken over after the
    // lease, and the new window's progress comes from what F1 holds.
    shortLease();
    SettleOp a(Settle());
    Desk prepared = deskA();
    a.prepare(prepared);
    BeforeWriteOf api(run->api(), QStringLiteral("结账房费"), [&] { run->channel().cutFrom(1); });
    Desk desk{api, run->login(), run->sink(), *run};
    EXPECT_EQ(a.act(desk), Reported::Told);
    run->channel().disarm();
    ASSERT_EQ(f1(folios::kSettlementItem).size(), 1);
    ASSERT_EQ(payments(), QStringList{QStringLiteral("结账实收")});
    ASSERT_EQ(departureFees(), QStringList());
    SettleOp again(Settle());
    again.prepare(prepared);
    const int mark = run->mark();
    EXPECT_EQ(again.act(prepared), Reported::Told);
    EXPECT_EQ(run->messagesSince(mark), QStringList{FolioBusyMessage(kF1)});
    steady += FolioClaimTiming().leaseMs + 1;
    EXPECT_EQ(again.retry(prepared), Reported::Done);
    EXPECT_TRUE(run->messagesSince(mark).contains(folios::ResumedSettlementMessage(kF1)));
    EXPECT_EQ(f1(folios::kSettlementItem).size(), 1);
    EXPECT_EQ(payments(), QStringList{QStringLiteral("结账实收")});
    EXPECT_EQ(departureFees(), QStringList({QStringLiteral("张三|101"), QStringLiteral("李四|102")}));
    EXPECT_EQ(invariants(), QStringList());
}

// Desk A's program dies after its 结账信息 (granting 0.00 off) alone, or
// after that and its 结账实收; the check-out is taken up from a window
// opened anew. It posts what the record still owes as the undisturbed
// check-out would: 结账实收, then the 结账折扣 of 0.00 (a settlement posts its
// discount entry even when there is none), with the record's date, time and
// clerk, once.
TEST_F(SettlementFaults, ACheckOutTakenUpAgainPostsTheDiscountEntryOfNoAmountItsRecordOwes)
{
    const struct {
        const char* what;
        const char* stopBefore;  // A dies before its write that holds it
    } stops[] = {
        {"after its 结账信息 alone", "<信用保证种类>结账实收"},
        {"after its 结账信息 and 结账实收", "<信用保证种类>结账折扣"},
    };
    for (const auto& stop : stops) {
        SCOPED_TRACE(stop.what);
        fresh();
        shortLease();
        SettleOp a(Settle());
        Desk prepared = deskA();
        a.prepare(prepared);
        BeforeWriteOf api(run->api(), QString::fromUtf8(stop.stopBefore), [&] { run->channel().cutFrom(1); });
        Desk desk{api, run->login(), run->sink(), *run};
        EXPECT_EQ(a.act(desk), Reported::Told);
        run->channel().disarm();
        const auto records = f1(folios::kSettlementItem);
        ASSERT_EQ(records.size(), 1);
        const QString record = records.first().second;
        ASSERT_EQ(GetTagValue(record, QStringLiteral("折扣金额")), QStringLiteral("0.00"));
        ASSERT_EQ(f1Values(folios::ChargeItemName(ChargeKind::Deposit), QStringLiteral("信用保证种类"))
                      .contains(folios::kCheckoutDiscountDeposit),
                  false);

        // The dead program's claim is seen, then taken over after the lease.
        SettleOp again(Settle());
        again.prepare(prepared);
        const int mark = run->mark();
        EXPECT_EQ(again.act(prepared), Reported::Told);
        steady += FolioClaimTiming().leaseMs + 1;
        EXPECT_EQ(again.retry(prepared), Reported::Done);
        EXPECT_TRUE(run->messagesSince(mark).contains(folios::ResumedSettlementMessage(kF1)));
        // In key order, as the undisturbed check-out posts them.
        QStringList kinds = f1Values(folios::ChargeItemName(ChargeKind::Deposit), QStringLiteral("信用保证种类"));
        kinds.removeIf([](const QString& kind) {
            return kind != QStringLiteral("结账实收") && kind != folios::kCheckoutDiscountDeposit;
        });
        EXPECT_EQ(kinds, QStringList({QStringLiteral("结账实收"), folios::kCheckoutDiscountDeposit}));
        QStringList discounts;
        for (const auto& [key, entry] : f1(folios::ChargeItemName(ChargeKind::Deposit)))
            if (GetTagValue(entry, QStringLiteral("信用保证种类")) == folios::kCheckoutDiscountDeposit)
                for (const char* tag : {"信用金额", "日期", "时间", "经办人"})
                    discounts.append(GetTagValue(entry, QString::fromUtf8(tag)));
        EXPECT_EQ(discounts, QStringList({QStringLiteral("0.00"), GetTagValue(record, QStringLiteral("日期")),
                                          GetTagValue(record, QStringLiteral("时间")),
                                          GetTagValue(record, QStringLiteral("经办人"))}));
        EXPECT_FALSE(registered());
        EXPECT_EQ(invariants(), QStringList());
    }
}

TEST_F(SettlementFaults, AStalledHoldersLateRoomFeeStaysWhereTheTakeoverCountedItAndIsWithdrawnWhereNot)
{
    // Desk A checks 李四 out of 102 alone and stalls past the lease just as
    // it sends his room fee; desk B takes F1 over and settles it whole. Then
    // A's fee reaches the server: where B charged room fees (the same fee
    // as A's), the account B closed balances with it and it stays; where
    // B's clerk charged none, it lands on a closed account that no longer
    // balances, and A withdraws it once its renewal fails.
    for (const bool feesAtB : {true, false}) {
        SCOPED_TRACE(feesAtB ? "desk B charged the room fees" : "desk B charged no room fee");
        fresh();
        shortLease();
        SettleOp a(Settle({QStringLiteral("102")}));
        SettleOp::Spec spec = Settle();
        if (!feesAtB)
            spec.fee = QStringLiteral("0.00");
        SettleOp b(spec);
        Desk prepared = deskA();
        a.prepare(prepared);
        prepareB(b);
        BeforeWriteOf api(run->api(), QStringLiteral("结账房费"), [&] { EXPECT_EQ(takeOver(b), Reported::Done); });
        Desk desk{api, run->login(), run->sink(), *run};
        const int mark = run->mark();
        // 李四 has left either way (by B's settlement); what A is told is
        // checked below.
        a.act(desk);
        const QStringList told = run->messagesSince(mark);
        const QString withdrawn = folios::WithdrawnMessage(kF1, QStringLiteral("102房间李四的结账房费"));
        EXPECT_EQ(told.contains(withdrawn), !feesAtB) << told.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(departureFees(), feesAtB ? QStringList({QStringLiteral("张三|101"), QStringLiteral("李四|102")})
                                           : QStringList());
        EXPECT_FALSE(registered());
        folios::FolioAccount account(run->inspector());
        ASSERT_TRUE(account.load(kF1));
        EXPECT_EQ(account.balance(), folios::GuaranteeHeld(account));
        EXPECT_EQ(invariants(), QStringList());
    }
}

TEST_F(SettlementFaults, AStalledHoldersLateSettlementRecordFindsItsNumberTakenByTheTakeover)
{
    // Desk A's full check-out stalls past the lease just as it sends its
    // 结账信息; desk B (another clerk) takes F1 over and settles it whole;
    // then A's record reaches the server: B's settlement took the number A
    // claimed, so A's record is refused, and its next number is a write its
    // lost claim no longer makes. F1 holds B's settlement alone, and A's
    // clerk is told the folio was handled elsewhere, not that a save failed.
    shortLease();
    SettleOp a(Settle());
    SettleOp::Spec spec = Settle();
    spec.handler = QStringLiteral("值班经理");
    SettleOp b(spec);
    Desk prepared = deskA();
    a.prepare(prepared);
    prepareB(b);
    BeforeWriteOf api(run->api(), QStringLiteral("找赎金额"), [&] { EXPECT_EQ(takeOver(b), Reported::Done); });
    Desk desk{api, run->login(), run->sink(), *run};
    const int mark = run->mark();
    EXPECT_EQ(a.act(desk), Reported::Told);
    EXPECT_EQ(run->messagesSince(mark), QStringList{QStringLiteral("结账号270308150000已在其他工作站处理，请刷新")});
    EXPECT_EQ(f1Values(folios::kSettlementItem, QStringLiteral("经办人")), QStringList{QStringLiteral("值班经理")});
    EXPECT_EQ(payments(), QStringList{QStringLiteral("结账实收")});
    EXPECT_EQ(departureFees(), QStringList({QStringLiteral("张三|101"), QStringLiteral("李四|102")}));
    EXPECT_FALSE(registered());
    EXPECT_EQ(invariants(), QStringList());
}

// ---- a full check-out settles every guest of its folio or stops ----

// Answers every payment dialog the window opens from now on: paid in cash
// for the due shown, which is noted.
void PayEveryDialog(QWidget* window, QStringList* dues)
{
    WhenPaymentDialog(
        window,
        [window, dues](QrtfFrm& dialog) {
            dues->append(dialog.Ysje()->text());
            dialog.Zffs()->setCurrentText(QStringLiteral("现金"));
            dialog.Ssje()->setText(dialog.Ysje()->text());
            dialog.QrCmd()->click();
            PayEveryDialog(window, dues);
        },
        1 << 30);
}

TEST_F(SettlementFaults, AGuestMovedWithinTheFolioWhileTheWindowListedHimIsListedAgainAndChargedWhereHeStands)
{
    // Desk A's window lists F1, 张三 in 101 and 李四 in 102, their fees
    // computed; desk B moves 李四 to 202 meanwhile; A's clerk confirms.
    QStringList dues;
    ProtocolTreeStore tree(run->api());
    JztfFrm window(run->api(), run->login(), tree);
    window.show();
    window.Jzh()->setEditText(kF1);
    ASSERT_EQ(window.Jzdxqd()->Rows(), 3);
    window.DjCmd()->click();
    MoveOp move(QStringLiteral("102"), QStringLiteral("202"));
    prepareB(move);
    ASSERT_EQ(actB(move), Reported::Done);
    PayEveryDialog(&window, &dues);
    const StoreSnapshot moved = run->snapshot();
    const int mark = run->mark();
    window.QrCmd()->click();
    // Stopped before anything is paid or written; the folio listed anew,
    // 李四 where he stands with his fee.
    EXPECT_EQ(dues, QStringList());
    EXPECT_EQ(run->messagesSince(mark), QStringList{folios::RelistedMessage({QStringLiteral("102李四→202")})});
    EXPECT_EQ(WithoutClaims(SnapshotDifferences(moved, run->snapshot())), QStringList());
    EXPECT_EQ(Listed(window), QStringList({QStringLiteral("101张三 180.00"), QStringLiteral("202李四 160.00")}));
    // Confirmed: charges 120 and the fees 180 and 160 against the 500
    // deposit, 李四's night charged in 202.
    window.QrCmd()->click();
    EXPECT_EQ(dues, QStringList{QStringLiteral("-40.00")});
    EXPECT_EQ(departureFees(), QStringList({QStringLiteral("张三|101"), QStringLiteral("李四|202")}));
    EXPECT_EQ(run->messagesSince(mark).constLast(), folios::kSettledMessage);
    EXPECT_FALSE(registered());
    EXPECT_EQ(invariants(), QStringList());
}

TEST_F(SettlementFaults, TheClosingKeepsTheFolioOpenForAGuestTheSettlementGaveNoFeeAndTheNextConfirmChargesHim)
{
    // A full settlement whose rows hold 101 alone (its window listed F1
    // before 102 was entered into it) is paid; its closing finds 102 holding
    // 李四, whom it gave no fee.
    folios::CheckoutInput input;
    input.folio = kF1;
    input.rows = folios::TickedForCheckout(
        folios::LoadCheckoutListing(run->api(), run->login(), kF1).rows.mid(0, 1), run->clock().now());
    ASSERT_EQ(input.rows.size(), 1);
    ASSERT_EQ(input.rows.at(0).value(folios::kRoomCol), QStringLiteral("101"));
    input.rows[0][folios::kFeeCol] = QStringLiteral("180.00");
    input.guest = QStringLiteral("张三");
    input.afterUseStatus = QStringLiteral("待扫");
    folios::CheckoutProgress progress;
    folios::CheckoutPayment payment;
    payment.method = QStringLiteral("现金");
    payment.dueText = QStringLiteral("-200.00");
    payment.discountText = QStringLiteral("0.00");
    payment.due = payment.received = *tavo::Money::Parse(QStringLiteral("-200.00"));
    progress.payment = payment;
    int mark = run->mark();
    const folios::CheckoutOutcome outcome =
        folios::CheckoutCommit(run->api(), run->login(), run->clock()).Run(input, progress, QStringLiteral("前台"),
                                                                            QStringLiteral("收银员"));
    EXPECT_FALSE(outcome.finished);
    EXPECT_EQ(run->messagesSince(mark), QStringList{folios::UnsettledRoomsMessage(kF1, {QStringLiteral("102")})});
    EXPECT_TRUE(registered());
    EXPECT_EQ(StayGuests(run->inspector(), QStringLiteral("102")).keys(), QStringList{QStringLiteral("李四")});
    EXPECT_EQ(departureFees(), QStringList{QStringLiteral("张三|101")});

    // The next confirm lists 102 with its fee and takes what the account
    // then owes: his 160.00.
    QStringList dues;
    folios::CheckoutConfirmHooks hooks;
    hooks.feeOf = [this](const QStringList& row) { return FullBandFee(row, run->clock().now()); };
    hooks.takePayment = [&](const tavo::Money& due) {
        dues.append(due.toString());
        folios::CheckoutPayment further = payment;
        further.dueText = due.toString();
        further.due = further.received = due;
        return std::optional<folios::CheckoutPayment>(further);
    };
    mark = run->mark();
    const folios::CheckoutConfirmResult again = folios::CheckoutConfirm(run->api(), run->login(), run->clock())
                                                   .Run(input, progress, false, QStringLiteral("前台"),
                                                        QStringLiteral("收银员"), hooks);
    EXPECT_TRUE(again.outcome.finished);
    EXPECT_EQ(dues, QStringList{QStringLiteral("160.00")});
    EXPECT_EQ(run->messagesSince(mark),
              QStringList({folios::RelistedMessage({QStringLiteral("102李四")}), folios::kSettledMessage}));
    EXPECT_EQ(departureFees(), QStringList({QStringLiteral("张三|101"), QStringLiteral("李四|102")}));
    EXPECT_FALSE(registered());
    // The further payment is the clerk's second receipt, for 102 alone: the
    // invariants name it, and nothing else.
    EXPECT_EQ(f1Values(folios::ChargeItemName(ChargeKind::Deposit), QStringLiteral("信用保证种类")),
              QStringList({QStringLiteral("现金押金"), QStringLiteral("结账实收"), folios::kCheckoutDiscountDeposit,
                           QStringLiteral("结账实收")}));
    EXPECT_EQ(f1Values(folios::ChargeItemName(ChargeKind::Deposit), QStringLiteral("实收金额")),
              QStringList({QStringLiteral("500.00"), QStringLiteral("-200.00"), QString(), QStringLiteral("160.00")}));
    EXPECT_EQ(invariants(), QStringList{QStringLiteral("folio %1 was paid 2 times (结账实收)").arg(kF1)});
}

TEST_F(SettlementFaults, ACheckOutWhosePaymentDialogOutlastedATakeoverRecordsNothingAndSaysSo)
{
    // Desk A's payment dialog is open while its desk freezes past the
    // lease; desk B takes F1 over and settles it; then A's clerk confirms.
    shortLease();
    SettleOp b(Settle());
    prepareB(b);
    SettleOp::Spec spec = Settle();
    StoreSnapshot settled;
    spec.whilePaying = [&] {
        EXPECT_EQ(takeOver(b), Reported::Done);
        settled = run->snapshot();
    };
    SettleOp a(spec);
    Desk desk = deskA();
    a.prepare(desk);
    const int mark = run->mark();
    EXPECT_EQ(a.act(desk), Reported::Told);
    EXPECT_EQ(a.dialogs(), 1);
    EXPECT_EQ(run->messagesSince(mark), QStringList{folios::PaymentClaimLostMessage(kF1)});
    EXPECT_EQ(WithoutClaims(SnapshotDifferences(settled, run->snapshot())), QStringList());
    EXPECT_EQ(f1(folios::kSettlementItem).size(), 1);
    EXPECT_EQ(payments(), QStringList{QStringLiteral("结账实收")});
    EXPECT_FALSE(registered());
    EXPECT_EQ(invariants(), QStringList());
}

TEST_F(SettlementFaults, AChargePostedWhileTheSettledBoxIsShownFindsTheFolioClosedAndIsNotLeftOwing)
{
    // Desk A's clerk settles F1 in the check-out window; while the box
    // "账务已经结清" is up, a clerk at desk B posts 40.00 of 餐饮 to F1.
    QStringList dues;
    ProtocolTreeStore tree(run->api());
    JztfFrm window(run->api(), run->login(), tree);
    window.show();
    window.Jzh()->setEditText(kF1);
    ASSERT_EQ(window.Jzdxqd()->Rows(), 3);
    window.DjCmd()->click();
    PostingOp posting(QStringLiteral("40"));
    bool shown = false;
    bool openThen = true;
    Reported posted = Reported::Done;
    run->sink().whileShown = [&](const tavo::ui::RecordingMessageSink::Call& call) {
        if (call.text != folios::kSettledMessage)
            return;
        shown = true;
        openThen = registered();
        posted = actB(posting);
    };
    PayEveryDialog(&window, &dues);
    window.QrCmd()->click();
    run->sink().whileShown = nullptr;
    ASSERT_TRUE(shown);
    EXPECT_FALSE(openThen);
    EXPECT_EQ(posted, Reported::Told);
    EXPECT_EQ(run->sink().messageTexts().filter(QStringLiteral("结账后发现")), QStringList());
    EXPECT_FALSE(registered());
    EXPECT_FALSE(f1Values(folios::ChargeItemName(ChargeKind::Catering), QStringLiteral("金额"))
                     .contains(QStringLiteral("40.00")));
    folios::FolioAccount account(run->inspector());
    ASSERT_TRUE(account.load(kF1));
    EXPECT_TRUE(folios::SettledAccount(account));
    EXPECT_EQ(invariants(), QStringList());
}

TEST_F(SettlementFaults, ACheckOutResumedFromAKilledDeskEndsToldSettledAndShowsNothingOwed)
{
    // Desk A settles F1 and is killed once its payment is recorded, before
    // its room fees. The check-out window at desk B is open on F1; its clerk
    // confirms, is told F1 is busy, and confirms again after the lease.
    shortLease();
    SettleOp a(Settle());
    Desk prepared = deskA();
    a.prepare(prepared);
    BeforeWriteOf api(run->api(), QStringLiteral("结账房费"), [&] { run->channel().cutFrom(1); });
    Desk desk{api, run->login(), run->sink(), *run};
    EXPECT_EQ(a.act(desk), Reported::Told);
    run->channel().disarm();
    ASSERT_EQ(payments(), QStringList{QStringLiteral("结账实收")});
    ASSERT_EQ(departureFees(), QStringList());
    other->act([&] {
        QStringList dues;
        ProtocolTreeStore tree(other->api());
        JztfFrm window(other->api(), other->login(), tree);
        window.show();
        window.Jzh()->setEditText(kF1);
        ASSERT_EQ(window.Jzdxqd()->Rows(), 3);
        window.DjCmd()->click();
        window.QrCmd()->click();
        EXPECT_EQ(other->sink().messageTexts(), QStringList{FolioBusyMessage(kF1)});
        steady += FolioClaimTiming().leaseMs + 1;
        PayEveryDialog(&window, &dues);
        const qsizetype mark = other->sink().messageTexts().size();
        window.QrCmd()->click();
        // Only the due as it stands is taken: A's payment counts.
        EXPECT_EQ(dues, QStringList{QStringLiteral("0.00")});
        EXPECT_EQ(other->sink().messageTexts().mid(mark),
                  QStringList({folios::ResumedSettlementMessage(kF1), folios::kSettledMessage}));
        // The folio as it stands: settled, nothing owed.
        EXPECT_EQ(window.Zysje()->text(), QStringLiteral("0.00"));
        EXPECT_LT(window.Jzh()->findText(kF1), 0);
    });
    EXPECT_FALSE(registered());
    EXPECT_EQ(f1(folios::kSettlementItem).size(), 1);
    EXPECT_EQ(payments(), QStringList{QStringLiteral("结账实收")});
    EXPECT_EQ(departureFees(), QStringList({QStringLiteral("张三|101"), QStringLiteral("李四|102")}));
    EXPECT_EQ(invariants(), QStringList());
}

TEST_F(SettlementFaults, APaymentDialogCancelledOnASettlementBegunElsewhereLeavesTheNextConfirmAskingAgain)
{
    // A desk that died long ago left F1's settlement record alone. Desk A's
    // clerk confirms F1 (the settlement resumed from that record) and
    // cancels the payment dialog, then confirms again.
    ASSERT_FALSE(folios::FolioRegister(run->inspector(), run->login(), run->clock())
                     .SaveJzhJzRec(kF1, QStringLiteral("<客人>张三</客人><应收金额>-40.00</应收金额>"))
                     .isEmpty());
    folios::CheckoutInput input;
    input.folio = kF1;
    input.rows = folios::TickedForCheckout(folios::LoadCheckoutListing(run->api(), run->login(), kF1).rows,
                                           run->clock().now());
    for (QStringList& row : input.rows)
        row[folios::kFeeCol] = FullBandFee(row, run->clock().now()).value_or(QString());
    input.guest = QStringLiteral("张三");
    input.afterUseStatus = QStringLiteral("待扫");
    folios::CheckoutProgress progress;
    QStringList dues;
    bool cancel = true;
    folios::CheckoutConfirmHooks hooks;
    hooks.takePayment = [&](const tavo::Money& due) -> std::optional<folios::CheckoutPayment> {
        dues.append(due.toString());
        if (std::exchange(cancel, false))
            return std::nullopt;
        folios::CheckoutPayment payment;
        payment.method = QStringLiteral("现金");
        payment.dueText = due.toString();
        payment.discountText = QStringLiteral("0.00");
        payment.due = payment.received = due;
        return payment;
    };
    const StoreSnapshot before = run->snapshot();
    const auto confirm = [&] {
        return folios::CheckoutConfirm(run->api(), run->login(), run->clock())
            .Run(input, progress, false, QStringLiteral("前台"), QStringLiteral("收银员"), hooks);
    };
    EXPECT_FALSE(confirm().settled);
    // Cancelled: nothing written, nothing kept for the next confirm.
    EXPECT_EQ(WithoutClaims(SnapshotDifferences(before, run->snapshot())), QStringList());
    EXPECT_FALSE(progress.started());
    const folios::CheckoutConfirmResult settled = confirm();
    EXPECT_TRUE(settled.outcome.finished);
    EXPECT_TRUE(settled.outcome.full);
    EXPECT_EQ(dues, QStringList({QStringLiteral("-40.00"), QStringLiteral("-40.00")}));
    EXPECT_EQ(f1(folios::kSettlementItem).size(), 1);
    EXPECT_EQ(payments(), QStringList{QStringLiteral("结账实收")});
    EXPECT_FALSE(registered());
    EXPECT_EQ(invariants(), QStringList());
}

// ---- a check-out stopped after any of its steps is finished from what the
// records hold ----

// The check-out window's rows as the clerk sees them: its 结账 cell (the
// tick, or "已退房"), room, guest and fee.
QStringList Shown(const JztfFrm& window)
{
    QStringList rows;
    for (int r = 1; r < window.Jzdxqd()->Rows(); ++r)
        rows.append(window.Jzdxqd()->TextMatrix(r, folios::kTickCol).trimmed() + QLatin1Char('|') +
                    window.Jzdxqd()->TextMatrix(r, folios::kRoomCol) +
                    window.Jzdxqd()->TextMatrix(r, folios::kGuestCol) + QLatin1Char('|') +
                    window.Jzdxqd()->TextMatrix(r, folios::kFeeCol));
    return rows;
}

// Who opens the check-out window once desk A stopped.
enum class Opener { SameDeskWindow, SameDeskRestarted, OtherDesk };

TEST_F(SettlementFaults, ACheckOutStoppedAfterReleasingItsRoomsIsFinishedFromItsRecordsWithNoFeeAskedOrPostedAgain)
{
    // Desk A's full check-out of F1 is killed once it released 101 and 102
    // (before its closing), or once 102's departure and stay history stand
    // (before 102's stay). The check-out window is opened anew: at desk A,
    // at desk A after its program started again, or at desk B; its clerk
    // computes the fees and confirms, then again once the lease passed.
    struct Stop {
        const char* name;
        QString database;
        QStringList shown;  // the window's rows once opened anew, fees computed
    };
    const Stop stops[] = {
        {"before its closing", folios::FolioRegisterDb(), {"已退房|101张三|", "已退房|102李四|"}},
        {"before 102's stay", RoomStayDatabase(QStringLiteral("102")), {"已退房|101张三|", "|102李四|160.00"}},
    };
    for (const Stop& stop : stops) {
        for (const Opener opener : {Opener::SameDeskWindow, Opener::SameDeskRestarted, Opener::OtherDesk}) {
            SCOPED_TRACE(std::string(stop.name) + (opener == Opener::OtherDesk        ? ", desk B"
                                                   : opener == Opener::SameDeskWindow ? ", desk A's window anew"
                                                                                      : ", desk A restarted"));
            fresh();
            shortLease();
            SettleOp a(Settle());
            Desk prepared = deskA();
            a.prepare(prepared);
            BeforeWriteOf api(run->api(), {}, [&] { run->channel().cutFrom(1); }, stop.database);
            Desk desk{api, run->login(), run->sink(), *run};
            EXPECT_EQ(a.act(desk), Reported::Told);
            run->channel().disarm();
            ASSERT_EQ(departureFees(), QStringList({QStringLiteral("张三|101"), QStringLiteral("李四|102")}));
            if (opener == Opener::SameDeskRestarted)
                run->restartKeeper();
            const bool atB = opener == Opener::OtherDesk;
            tavo::ui::RecordingMessageSink& sink = atB ? other->sink() : run->sink();
            const qsizetype mark = sink.messageTexts().size();
            const auto clerk = [&] {
                ServApi& at = atB ? other->api() : run->api();
                QStringList dues;
                ProtocolTreeStore tree(at);
                JztfFrm window(at, atB ? other->login() : run->login(), tree);
                window.show();
                window.Jzh()->setEditText(kF1);
                window.DjCmd()->click();
                EXPECT_EQ(Shown(window), stop.shown);
                // A released row is never ticked off.
                window.Jzdxqd()->SetRow(1);
                emit window.Jzdxqd()->DblClick();
                EXPECT_EQ(Shown(window), stop.shown);
                window.QrCmd()->click();
                steady += FolioClaimTiming().leaseMs + 1;
                PayEveryDialog(&window, &dues);
                window.QrCmd()->click();
                // What F1 owes is taken, nothing more: A's payment stands.
                EXPECT_EQ(dues, QStringList{QStringLiteral("0.00")});
                EXPECT_LT(window.Jzh()->findText(kF1), 0);
            };
            if (atB)
                other->act(clerk);
            else
                clerk();
            const QStringList told = sink.messageTexts().mid(mark);
            EXPECT_FALSE(told.contains(folios::kFeeMissingMessage)) << told.join('\n').toStdString();
            EXPECT_TRUE(told.contains(folios::ResumedSettlementMessage(kF1))) << told.join('\n').toStdString();
            EXPECT_EQ(told.constLast(), folios::kSettledMessage);
            // No second fee, one settlement, one payment; each departure
            // record and stay history once (the invariants).
            EXPECT_EQ(departureFees(), QStringList({QStringLiteral("张三|101"), QStringLiteral("李四|102")}));
            EXPECT_EQ(f1(folios::kSettlementItem).size(), 1);
            EXPECT_EQ(payments(), QStringList{QStringLiteral("结账实收")});
            EXPECT_FALSE(registered());
            EXPECT_EQ(invariants(), QStringList());
        }
    }
}

TEST_F(SettlementFaults, AClosingLeftUnconfirmedIsListedOnceTheProgramStartsAgainAndOpensTheWindow)
{
    // Desk A's closing of F1 went through but its answer was lost and every
    // request after it refused: F1 is out of the register, among no closed
    // folios. The program is started again and the check-out window opened,
    // then opened again once the lease of the claim A's program left passed.
    shortLease();
    SettleOp a(Settle());
    Desk prepared = deskA();
    a.prepare(prepared);
    BeforeWriteOf api(
        run->api(), {},
        [&] {
            // This closing's answer is lost, and nothing more gets through.
            run->channel().arm(1, Fault::Lost);
            for (int later = 2; later <= 100; ++later)
                run->channel().armAlso(later, Fault::Refused);
        },
        folios::FolioRegisterDb());
    Desk desk{api, run->login(), run->sink(), *run};
    EXPECT_EQ(a.act(desk), Reported::Told);
    run->channel().disarm();
    ASSERT_FALSE(registered());
    const auto closedToday = [&] {
        QStringList listed;
        for (const auto& [key, folio] :
             ItemRecords(run->inspector(), folios::ClosedFolioDb(run->clock().today()), folios::kRegisterItem))
            listed.append(tavo::TrimBlanks(folio));
        return listed;
    };
    ASSERT_EQ(closedToday(), QStringList());
    run->restartKeeper();
    const auto open = [&] {
        ProtocolTreeStore tree(run->api());
        JztfFrm window(run->api(), run->login(), tree);
        window.show();
        window.Jzh()->setEditText(kF1);
    };
    // The claim A's program left holds for the lease: nothing yet.
    open();
    EXPECT_EQ(closedToday(), QStringList());
    steady += FolioClaimTiming().leaseMs + 1;
    open();
    EXPECT_EQ(closedToday(), QStringList{kF1});
    // Opened again: listed no second time.
    open();
    EXPECT_EQ(closedToday(), QStringList{kF1});
    EXPECT_EQ(invariants(), QStringList());
}

TEST_F(SettlementFaults, AClosingLeftUnconfirmedIsToldAndLoggedOnceWhereTheWindowOpenedAgainFindsIt)
{
    // The clerk settles F1; the closing's answer is lost and the reads that
    // would settle it refused: told it is not known whether it went through
    // (never that the folio was not closed). He opens the check-out
    // window again (or starts the program again first): the closing found
    // standing is told there, once, and the check-out's log line is written
    // as the confirm would have written it, once; opening the window once
    // more tells and logs nothing, and nothing is written twice.
    const QString content = kF1 + QStringLiteral(" 结账退房");
    const auto checkoutLines = [&] {
        QStringList lines;
        for (const MemoryLoginState::LogRecord& record : run->login().log())
            if (record.content == content)
                lines.append(record.remark);
        return lines;
    };
    // The undisturbed settlement's log line.
    {
        SettleOp undisturbed(Settle());
        Desk desk = deskA();
        undisturbed.prepare(desk);
        ASSERT_EQ(undisturbed.act(desk), Reported::Done);
    }
    const QStringList undisturbed = checkoutLines();
    ASSERT_EQ(undisturbed.size(), 1);
    ASSERT_TRUE(undisturbed.constFirst().startsWith(QStringLiteral("费用:"))) << undisturbed.constFirst().toStdString();

    for (const bool restart : {false, true}) {
        SCOPED_TRACE(restart ? "program started again" : "window opened again");
        fresh();
        shortLease();
        SettleOp a(Settle());
        Desk prepared = deskA();
        a.prepare(prepared);
        BeforeWriteOf api(
            run->api(), {},
            [&] {
                run->channel().arm(1, Fault::Lost);
                for (int later = 2; later <= 4; ++later)
                    run->channel().armAlso(later, Fault::Refused);
            },
            folios::FolioRegisterDb());
        Desk desk{api, run->login(), run->sink(), *run};
        const int acted = run->mark();
        EXPECT_EQ(a.act(desk), Reported::Told);
        run->channel().disarm();
        // Told the closing was not confirmed, never that the folio is settled.
        const QStringList toldAtAct = run->messagesSince(acted);
        EXPECT_EQ(toldAtAct, QStringList{SaveUnconfirmedText()}) << toldAtAct.join('\n').toStdString();
        // The closing stands, unconfirmed: nothing logged for it yet.
        ASSERT_FALSE(registered());
        ASSERT_EQ(checkoutLines(), QStringList());
        const StoreSnapshot before = run->snapshot();
        if (restart)
            run->restartKeeper();
        // The clerk comes back after the claim's lease.
        steady += FolioClaimTiming().leaseMs + 1;
        const auto open = [&] {
            const int mark = run->mark();
            ProtocolTreeStore tree(run->api());
            JztfFrm window(run->api(), run->login(), tree);
            window.show();
            return run->messagesSince(mark);
        };
        const QStringList told = open();
        EXPECT_EQ(told.count(KeptSaveFoundText(content)), 1) << told.join('\n').toStdString();
        EXPECT_FALSE(told.contains(SaveUnconfirmedText())) << told.join('\n').toStdString();
        EXPECT_EQ(checkoutLines(), undisturbed);
        EXPECT_EQ(folios::CheckoutConfirm::FoliosClosingKept(), QStringList());
        // Opened once more: nothing told or logged again.
        EXPECT_EQ(open(), QStringList());
        EXPECT_EQ(checkoutLines(), undisturbed);
        // Only the closing's listing was written since the act.
        const QStringList written = WithoutClaims(SnapshotDifferences(before, run->snapshot()));
        EXPECT_EQ(written.size(), 1) << written.join('\n').toStdString();
        EXPECT_EQ(f1(folios::kSettlementItem).size(), 1);
        EXPECT_EQ(payments(), QStringList{QStringLiteral("结账实收")});
        EXPECT_EQ(invariants(), QStringList());
    }
}

TEST_F(SettlementFaults, APartialCheckOutStoppedBetweenTheStayAndTheRegisterIsListedDoneAndTakenOutOfTheRegisterNext)
{
    // Desk A checks 李四 out of 102 alone and is killed once his stay and
    // room are written, before the register. The window opened anew at
    // desk A (after the lease) lists 102 done; the clerk settles 102 alone,
    // or the whole folio.
    for (const bool whole : {false, true}) {
        SCOPED_TRACE(whole ? "the whole folio next" : "102 alone next");
        fresh();
        shortLease();
        SettleOp a(Settle({QStringLiteral("102")}));
        Desk prepared = deskA();
        a.prepare(prepared);
        BeforeWriteOf api(run->api(), {}, [&] { run->channel().cutFrom(1); }, folios::FolioRegisterDb());
        Desk desk{api, run->login(), run->sink(), *run};
        a.act(desk);
        run->channel().disarm();
        ASSERT_TRUE(StayGuests(run->inspector(), QStringLiteral("102")).isEmpty());
        ASSERT_EQ(departureFees(), QStringList{QStringLiteral("李四|102")});
        const int mark = run->mark();
        QStringList dues;
        ProtocolTreeStore tree(run->api());
        JztfFrm window(run->api(), run->login(), tree);
        window.show();
        window.Jzh()->setEditText(kF1);
        window.DjCmd()->click();
        EXPECT_EQ(Shown(window), QStringList({QStringLiteral("|101张三|180.00"), QStringLiteral("已退房|102李四|")}));
        if (!whole) {
            window.Jzdxqd()->SetRow(1);
            emit window.Jzdxqd()->DblClick();
            run->sink().answers = {tavo::ui::MsgAnswer::Yes, tavo::ui::MsgAnswer::Yes};
        }
        window.QrCmd()->click();
        steady += FolioClaimTiming().leaseMs + 1;
        PayEveryDialog(&window, &dues);
        window.QrCmd()->click();
        const QStringList told = run->messagesSince(mark);
        EXPECT_FALSE(told.contains(folios::kFeeMissingMessage)) << told.join('\n').toStdString();
        // 李四's fee once; 102 out of the folio, which keeps 101 or is closed.
        EXPECT_EQ(departureFees(), whole ? QStringList({QStringLiteral("张三|101"), QStringLiteral("李四|102")})
                                         : QStringList{QStringLiteral("李四|102")});
        EXPECT_EQ(registered(), !whole);
        const CheckedRead record = ReadChecked(run->inspector(), folios::FolioRegisterDb(), folios::kRegisterItem, kF1);
        EXPECT_EQ(folios::FolioRooms(record.value), whole ? QStringList() : QStringList{QStringLiteral("101")});
        EXPECT_EQ(invariants(), QStringList());
    }
}

TEST_F(SettlementFaults, APartialCheckOutCutOffMidwayIsToldUnconfirmedAndFinishedByTheRetry)
{
    // Desk A checks 李四 out of 102 alone; the server answers nothing more
    // from one of its writes on (102's stay, or the register): whether that
    // write stands is not known. The clerk is told so once, never that the
    // save failed, and the next confirm, the server answering again,
    // finishes from what stands.
    struct Stop {
        const char* name;
        QString database;
        bool left;  // 李四 has left 102's stay
    };
    const Stop stops[] = {
        {"102's stay cut off", RoomStayDatabase(QStringLiteral("102")), false},
        {"the register cut off", folios::FolioRegisterDb(), true},
    };
    for (const Stop& stop : stops) {
        SCOPED_TRACE(stop.name);
        fresh();
        shortLease();
        SettleOp a(Settle({QStringLiteral("102")}));
        Desk prepared = deskA();
        a.prepare(prepared);
        BeforeWriteOf api(
            run->api(), {},
            [&] {
                run->channel().arm(1, Fault::Refused);
                for (int later = 2; later <= 100; ++later)
                    run->channel().armAlso(later, Fault::Refused);
            },
            stop.database);
        Desk desk{api, run->login(), run->sink(), *run};
        const int mark = run->mark();
        EXPECT_EQ(a.act(desk), Reported::Told);
        run->channel().disarm();
        EXPECT_EQ(StayGuests(run->inspector(), QStringLiteral("102")).isEmpty(), stop.left);
        const QStringList told = run->messagesSince(mark);
        EXPECT_TRUE(told.filter(QStringLiteral("保存失败")).isEmpty()) << told.join('\n').toStdString();
        EXPECT_EQ(told.filter(SaveUnconfirmedText()).size(), 1) << told.join('\n').toStdString();
        // The claim the cut-off desk could not give back is taken over once
        // seen unchanged for the lease.
        EXPECT_EQ(a.retry(prepared), Reported::Told);
        steady += FolioClaimTiming().leaseMs + 1;
        EXPECT_EQ(a.retry(prepared), Reported::Done) << run->messagesSince(mark).join('\n').toStdString();
        EXPECT_TRUE(StayGuests(run->inspector(), QStringLiteral("102")).isEmpty());
        const CheckedRead record = ReadChecked(run->inspector(), folios::FolioRegisterDb(), folios::kRegisterItem, kF1);
        EXPECT_EQ(folios::FolioRooms(record.value), QStringList{QStringLiteral("101")});
        EXPECT_EQ(departureFees(), QStringList{QStringLiteral("李四|102")});
        EXPECT_EQ(invariants(), QStringList());
    }
}

TEST_F(SettlementFaults, AStalledDesksLateWriteDuringTheTakeoverIsWithdrawnNotCollectedNorKept)
{
    // Desk A's full check-out stalls past the lease just as it sends its
    // 结账信息, or 张三's room fee; desk B takes F1 over and settles it; A's
    // request reaches the server in the middle of B's work, after B read
    // the folio: just before B writes the same record itself.
    struct Late {
        const char* name;
        QString text;  // A stalls before the write that holds it; B's write of it meets A's
        QString withdrawn;
    };
    const Late lates[] = {
        {"its settlement record", QStringLiteral("找赎金额"), folios::kSettlementItem},
        {"张三's room fee", QStringLiteral("结账房费"), QStringLiteral("101房间张三的结账房费")},
        // B resumed A's 结账信息 and took the due without A's payment: A's
        // landing after B's reading is a second payment, withdrawn.
        {"its payment", QStringLiteral("<信用保证种类>结账实收"), QStringLiteral("结账实收")},
    };
    for (const Late& late : lates) {
        SCOPED_TRACE(late.name);
        fresh();
        shortLease();
        SettleOp a(Settle());
        SettleOp b(Settle());
        Desk prepared = deskA();
        a.prepare(prepared);
        prepareB(b);
        bool landed = false;
        bool stalled = false;
        BeforeWriteOf api(run->api(), late.text, [&] {
            // A freezes just before sending it.
            run->channel().beforeRequest = [&](int) {
                if (std::exchange(stalled, true))
                    return;
                BeforeWriteOf apiB(other->api(), late.text, [&] {
                    landed = true;
                    run->channel().sendNow();
                });
                Desk deskB{apiB, other->login(), other->sink(), *run};
                other->act([&] {
                    if (b.act(deskB) == Reported::Told) {
                        steady += FolioClaimTiming().leaseMs + 1;
                        b.retry(deskB);
                    }
                });
            };
        });
        Desk desk{api, run->login(), run->sink(), *run};
        a.act(desk);
        run->channel().beforeRequest = nullptr;
        ASSERT_TRUE(landed);
        // B settled F1 whole, told nothing of a charge to collect.
        const QStringList toldB = other->sink().messageTexts();
        EXPECT_EQ(toldB.filter(QStringLiteral("结账后发现")), QStringList()) << toldB.join('\n').toStdString();
        EXPECT_EQ(toldB.constLast(), folios::kSettledMessage);
        EXPECT_FALSE(registered());
        EXPECT_EQ(f1(folios::kSettlementItem).size(), 1);
        EXPECT_EQ(payments(), QStringList{QStringLiteral("结账实收")});
        EXPECT_EQ(departureFees(), QStringList({QStringLiteral("张三|101"), QStringLiteral("李四|102")}));
        // Withdrawn by B, and logged there.
        QStringList logged;
        for (const auto& record : other->login().log())
            logged.append(record.content);
        EXPECT_TRUE(logged.contains(folios::LateWriteWithdrawnMessage(kF1, late.withdrawn))) << logged.join('\n').toStdString();
        folios::FolioAccount account(run->inspector());
        ASSERT_TRUE(account.load(kF1));
        EXPECT_EQ(account.balance(), folios::GuaranteeHeld(account));
        EXPECT_EQ(invariants(), QStringList());
    }
}

// ---- a group settled with a discount, stopped and taken over ----

// F1 owing 400.00 (BuildGroupHotel's banquet), its group settlement with a
// discount of 50.00: 团队结算 350.00, 团队折扣 50.00, the unit billed 350.00.
class DiscountFaults : public SettlementFaults {
protected:
    void banquet()
    {
        HotelCharge(*run, kF1, ChargeKind::Catering,
                    QStringLiteral("<费用名称>宴会</费用名称><结算地点>餐厅</结算地点><房间号>101</房间号><客人>张三</客人>"
                                   "<日期>2027-03-08</日期><时间>20:00:00</时间><金额>440.00</金额>"
                                   "<经办单位>前台</经办单位><经办人>收银员</经办人>"));
    }
    SettleOp::Spec discounted()
    {
        SettleOp::Spec spec = Settle({}, true);
        spec.discount = kGroupDiscount;
        return spec;
    }
    // F1's deposits of a kind, their 信用金额.
    QStringList credits(const QString& kind)
    {
        QStringList amounts;
        for (const auto& [key, entry] : f1(folios::ChargeItemName(ChargeKind::Deposit)))
            if (GetTagValue(entry, QStringLiteral("信用保证种类")) == kind)
                amounts.append(GetTagValue(entry, QStringLiteral("信用金额")));
        return amounts;
    }
    QStringList unitBilled() { return f1Values(folios::ChargeItemName(ChargeKind::Group), QStringLiteral("金额")); }
    // Closed, at its guarantee, each entry once, the unit billed what the
    // group signed for.
    void settledOnce()
    {
        EXPECT_FALSE(registered());
        EXPECT_EQ(credits(folios::kGroupSettlementDeposit), QStringList{QStringLiteral("350.00")});
        EXPECT_EQ(credits(folios::kGroupDiscountDeposit), QStringList{QStringLiteral("50.00")});
        EXPECT_EQ(unitBilled(), QStringList{QStringLiteral("350.00")});
        folios::FolioAccount account(run->inspector());
        ASSERT_TRUE(account.load(kF1));
        EXPECT_EQ(account.balance(), folios::GuaranteeHeld(account));
        EXPECT_EQ(invariants() + UnitAccountsBalance(*run), QStringList());
    }
};

TEST_F(DiscountFaults, AStalledGroupSettlementNeverTakesBackWhatTheTakeoverCounted)
{
    // Desk A settles F1 for a group with 50.00 off and stalls past the lease
    // after its 结账信息 and 团队结算 (or after its 团队折扣 too), just as it
    // sends its next entry; desk B takes F1 over and finishes the
    // settlement from A's record; then A goes on. Its entry finds its number
    // taken by B and its claim lost: nothing more is written, and the
    // 团队结算 that stood before A stalled, counted by B, stays. A's clerk is
    // told the folio was handled elsewhere.
    struct Stall {
        const char* name;
        QString text;  // A stalls before its write that holds it
    };
    const Stall stalls[] = {
        {"after its 结账信息 and 团队结算", QStringLiteral("<信用保证种类>团队折扣")},
        {"after its 团队折扣 too", QStringLiteral("<团队编号>")},
    };
    for (const Stall& stall : stalls) {
        SCOPED_TRACE(stall.name);
        fresh();
        banquet();
        shortLease();
        SettleOp a(discounted());
        SettleOp b(Settle({}, true));
        Desk prepared = deskA();
        a.prepare(prepared);
        prepareB(b);
        BeforeWriteOf api(run->api(), stall.text, [&] { EXPECT_EQ(takeOver(b), Reported::Done); });
        Desk desk{api, run->login(), run->sink(), *run};
        const int mark = run->mark();
        EXPECT_EQ(a.act(desk), Reported::Told);
        const QStringList toldB = other->sink().messageTexts();
        EXPECT_TRUE(toldB.contains(folios::ResumedSettlementMessage(kF1))) << toldB.join('\n').toStdString();
        EXPECT_EQ(toldB.constLast(), folios::kGroupSavedMessage) << toldB.join('\n').toStdString();
        EXPECT_EQ(run->messagesSince(mark), QStringList{FolioHandledElsewhereMessage(kF1)});
        settledOnce();
    }
}

TEST_F(DiscountFaults, AResumedGroupSettlementFinishesTheDiscountItsRecordGrantedAndAsksWhatItLeavesOwing)
{
    // Desk A settles F1 for a group with 50.00 off and is killed, or stalls
    // past the lease, after its 结账信息 and 团队结算 (before its 团队折扣),
    // or after its 结账信息 alone; desk B takes F1 over. B's dialog asks
    // what A's 结账信息 leaves owing, its discount written from it: nothing
    // more after the 团队结算, the 350.00 to sign for after the record alone.
    struct Stop {
        const char* name;
        QString text;  // A stops before its write that holds it
        QString due;   // what B's dialog asks
    };
    const Stop stops[] = {
        {"after its 结账信息 and 团队结算", QStringLiteral("<信用保证种类>团队折扣"), QStringLiteral("0.00")},
        {"after its 结账信息 alone", QStringLiteral("<信用保证种类>团队结算"), QStringLiteral("350.00")},
    };
    for (const Stop& stop : stops) {
        for (const bool killed : {true, false}) {
            SCOPED_TRACE(std::string(stop.name) + (killed ? ", killed" : ", stalled"));
            fresh();
            banquet();
            shortLease();
            SettleOp a(discounted());
            SettleOp::Spec spec = Settle({}, true);
            spec.dues = std::make_shared<QList<tavo::Money>>();
            SettleOp b(spec);
            Desk prepared = deskA();
            a.prepare(prepared);
            prepareB(b);
            BeforeWriteOf api(run->api(), stop.text, [&] {
                if (killed)
                    run->channel().cutFrom(1);
                else
                    EXPECT_EQ(takeOver(b), Reported::Done);
            });
            Desk desk{api, run->login(), run->sink(), *run};
            EXPECT_EQ(a.act(desk), Reported::Told);
            run->channel().disarm();
            if (killed)
                EXPECT_EQ(takeOver(b), Reported::Done);
            QStringList dues;
            for (const tavo::Money& due : *spec.dues)
                dues.append(due.toString());
            EXPECT_EQ(dues, QStringList{stop.due});
            settledOnce();
        }
    }
}

TEST_F(SettlementFaults, ACheckOutWhoseClaimWasLostBeforeItsDialogOpensNoDialogAndRecordsNothing)
{
    // Desk A read F1 under its claim and froze before its payment dialog
    // opened; desk B took F1 over meanwhile and settled it. A's dialog never
    // opens: its clerk would take money for a folio settled elsewhere.
    shortLease();
    SettleOp b(Settle());
    prepareB(b);
    Desk desk = deskA();
    const QDateTime now = run->clock().now();
    folios::CheckoutInput input;
    input.folio = kF1;
    input.rows = folios::TickedForCheckout(folios::LoadCheckoutListing(desk.api, desk.login, kF1).rows, now);
    for (QStringList& row : input.rows)
        row[folios::kFeeCol] = FullBandFee(row, now).value_or(QString());
    input.guest = folios::SumTickedRows(input.rows).guest;
    input.afterUseStatus = QStringLiteral("待扫");
    int dialogs = 0;
    folios::CheckoutConfirmHooks hooks;
    hooks.accountRead = [&](const folios::FolioAccount&) {
        if (dialogs == 0)
            EXPECT_EQ(takeOver(b), Reported::Done);
    };
    hooks.takePayment = [&](const tavo::Money&) {
        ++dialogs;
        return std::optional<folios::CheckoutPayment>();
    };
    folios::CheckoutProgress progress;
    const int mark = run->mark();
    const folios::CheckoutConfirmResult result =
        folios::CheckoutConfirm(desk.api, desk.login, desk.run.clock())
            .Run(input, progress, false, QStringLiteral("前台"), QStringLiteral("收银员"), hooks);
    EXPECT_EQ(dialogs, 0);
    EXPECT_TRUE(result.claimLost);
    EXPECT_EQ(run->messagesSince(mark), QStringList{folios::PaymentClaimLostMessage(kF1)});
    EXPECT_EQ(payments(), QStringList{QStringLiteral("结账实收")});
    EXPECT_FALSE(registered());
    EXPECT_EQ(invariants(), QStringList());
}

TEST_F(SettlementFaults, ACheckOutKilledAfterReleasingItsRoomsIsFinishedAfterTheNightAudit)
{
    // Desk A checks F2 (王五 and 赵六 in 103) out and is killed once 103 is
    // released, before the closing; the night audit runs; then F2's
    // check-out is confirmed again: at desk A, its window opened anew, or at
    // desk B. It is finished, told settled, as without the audit.
    for (const bool atB : {false, true}) {
        SCOPED_TRACE(atB ? "desk B" : "desk A's window anew");
        fresh();
        shortLease();
        FolioClaimTiming().wait = [this](qint64 ms) { steady += ms; };
        SettleOp::Spec spec = Settle();
        spec.folio = kF2;
        SettleOp a(spec);
        Desk prepared = deskA();
        a.prepare(prepared);
        BeforeWriteOf api(run->api(), {}, [&] { run->channel().cutFrom(1); }, folios::FolioRegisterDb());
        Desk desk{api, run->login(), run->sink(), *run};
        EXPECT_EQ(a.act(desk), Reported::Told);
        run->channel().disarm();
        ASSERT_TRUE(StayGuests(run->inspector(), QStringLiteral("103")).isEmpty());
        ASSERT_TRUE(ReadChecked(run->inspector(), folios::FolioRegisterDb(), folios::kRegisterItem, kF2).found());
        AuditOp audit;
        Desk at = atB ? deskB() : deskA();
        const auto audited = [&] {
            audit.prepare(at);
            audit.act(at);
        };
        atB ? other->act(audited) : audited();
        SettleOp again(spec);
        atB ? prepareB(again) : again.prepare(at);
        tavo::ui::RecordingMessageSink& sink = atB ? other->sink() : run->sink();
        const qsizetype mark = sink.messageTexts().size();
        // Told busy while the dead desk's claim stands, the clerk confirms
        // again once the lease has passed.
        Reported reported = atB ? actB(again) : again.act(at);
        if (reported == Reported::Told) {
            steady += FolioClaimTiming().leaseMs + 1;
            reported = atB ? actB(again) : again.retry(at);
        }
        const QStringList told = sink.messageTexts().mid(mark);
        EXPECT_EQ(reported, Reported::Done) << told.join('\n').toStdString();
        EXPECT_EQ(told.constLast(), folios::kSettledMessage) << told.join('\n').toStdString();
        EXPECT_FALSE(ReadChecked(run->inspector(), folios::FolioRegisterDb(), folios::kRegisterItem, kF2).found());
        const QStringList faults = invariants();
        EXPECT_EQ(faults, QStringList()) << faults.join('\n').toStdString();
    }
}

// ---- a save of the check-out that stands is never told failed ----

// The first write to a database whose value holds a text: its answer lost
// (it lands, the desk learns nothing), or refused with every write of that
// value until a write holding `until` is sent; with `unread`, every later
// read of that database gets no answer either, so that the write cannot be
// settled.
class OneWriteDisturbed final : public ForwardingProtocolApi {
public:
    OneWriteDisturbed(ProtocolApi& inner, QString database, QString text, bool lost, bool unread, QString until = {})
        : ForwardingProtocolApi(inner), m_database(std::move(database)), m_text(std::move(text)), m_lost(lost),
          m_unread(unread), m_until(std::move(until))
    {
    }
    CompareWrite ReplaceRecordIf(const QString& d, const QString& i, const QString& k, const QString& v,
                                 const QString& e) override
    {
        m_over = m_over || (!m_until.isEmpty() && v.contains(m_until));
        if (m_over || (m_lost && m_hits > 0) || !hit(d, v))
            return ForwardingProtocolApi::ReplaceRecordIf(d, i, k, v, e);
        ++m_hits;
        if (m_lost)
            ForwardingProtocolApi::ReplaceRecordIf(d, i, k, v, e);
        return CompareWrite{};
    }
    QString ReadRecord(const QString& d, const QString& i, const QString& k) override
    {
        if (unreadable(d))
            return Unanswered();
        return ForwardingProtocolApi::ReadRecord(d, i, k);
    }
    QString ReadRecordBuffered(const QString& d, const QString& i, const QString& k) override
    {
        if (unreadable(d))
            return Unanswered();
        return ForwardingProtocolApi::ReadRecordBuffered(d, i, k);
    }
    QString GetRecordName(const QString& d, const QString& i, int n) override
    {
        if (unreadable(d))
            return Unanswered();
        return ForwardingProtocolApi::GetRecordName(d, i, n);
    }
    QString CheckDatabase(const QString& d, int code) override
    {
        if (unreadable(d))
            return Unanswered();
        return ForwardingProtocolApi::CheckDatabase(d, code);
    }
    QString FindRecords(const QString& d, const QString& i, const QString& r, const QString& o, const QString& e,
                        int n) override
    {
        if (unreadable(d))
            return Unanswered();
        return ForwardingProtocolApi::FindRecords(d, i, r, o, e, n);
    }
    QString QueryKnownRecords(const QString& d, const QString& i, const QString& c, int n) override
    {
        if (unreadable(d))
            return Unanswered();
        return ForwardingProtocolApi::QueryKnownRecords(d, i, c, n);
    }

private:
    bool hit(const QString& database, const QString& value) const
    {
        return database.compare(m_database, Qt::CaseInsensitive) == 0 && value.contains(m_text);
    }
    bool unreadable(const QString& database) const
    {
        return m_hits > 0 && m_unread && database.compare(m_database, Qt::CaseInsensitive) == 0;
    }
    QString m_database, m_text;
    bool m_lost, m_unread;
    QString m_until;
    int m_hits = 0;
    bool m_over = false;
};

TEST_F(SettlementFaults, APaymentsJournalCopyThatStandsOrMayStandIsNeverToldFailed)
{
    // F1's full check-out, its fees waived (so that the payment's entries
    // are its last journal writes): the journal copy of its 结账折扣 gets no
    // answer and cannot be settled; or the copy of its 结账实收 is refused
    // once and written from the backlog by the click's next posting.
    const QString journal =
        folios::ChargeJournalDb(folios::ChargeItemName(ChargeKind::Deposit), QDate(2027, 3, 9));
    struct Case {
        const char* name;
        QString entry;
        bool lost;
        QString told;  // "" for nothing said of the journal
    };
    const Case cases[] = {
        {"a copy whose answer never came", folios::kCheckoutDiscountDeposit, true, folios::kJournalUnconfirmedMessage},
        {"a copy refused, then written from the backlog by the next posting", QStringLiteral("结账实收"), false, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        SettleOp::Spec spec = Settle();
        spec.fee = QStringLiteral("0.00");
        SettleOp a(spec);
        Desk prepared = deskA();
        a.prepare(prepared);
        OneWriteDisturbed api(run->api(), journal, QStringLiteral("<信用保证种类>") + c.entry, c.lost, c.lost,
                              c.lost ? QString() : QStringLiteral("<信用保证种类>") + folios::kCheckoutDiscountDeposit);
        Desk desk{api, run->login(), run->sink(), *run};
        const int mark = run->mark();
        EXPECT_EQ(a.act(desk), Reported::Done);
        const QStringList told = run->messagesSince(mark);
        EXPECT_FALSE(told.contains(folios::kJournalMissingMessage)) << told.join('\n').toStdString();
        EXPECT_EQ(told.contains(folios::kJournalUnconfirmedMessage), !c.told.isEmpty()) << told.join('\n').toStdString();
        for (qsizetype call = mark; call < run->sink().calls.size(); ++call)
            if (run->sink().calls.at(call).text == c.told)
                EXPECT_EQ(run->sink().calls.at(call).title, kSaveUnconfirmedTitle);
        EXPECT_EQ(told.constLast(), folios::kSettledMessage);
        // The copy stands once in the journal.
        int copies = 0;
        for (const auto& [key, copy] : ItemRecords(run->inspector(), journal, folios::ChargeItemName(ChargeKind::Deposit)))
            copies += GetTagValue(copy, QStringLiteral("信用保证种类")) == c.entry ? 1 : 0;
        EXPECT_EQ(copies, 1);
        EXPECT_FALSE(registered());
    }
}

TEST_F(SettlementFaults, APartialCheckOutWhoseRegisterWriteStandsIsNeverToldFailed)
{
    // 李四 checked out of 102 alone; the register's write taking 102 out of
    // F1 lands, its answer lost. Settled by reading the register: done, as
    // any. The register unread too: told unconfirmed, and the next confirm
    // finishes from what stands.
    for (const bool unread : {false, true}) {
        SCOPED_TRACE(unread ? "the register unread after it" : "the register read after it");
        fresh();
        SettleOp a(Settle({QStringLiteral("102")}));
        Desk prepared = deskA();
        a.prepare(prepared);
        OneWriteDisturbed api(run->api(), folios::FolioRegisterDb(), QStringLiteral("<101>"), true, unread);
        Desk desk{api, run->login(), run->sink(), *run};
        const int mark = run->mark();
        const Reported reported = a.act(desk);
        const QStringList told = run->messagesSince(mark);
        EXPECT_TRUE(told.filter(QStringLiteral("退房数据保存失败")).isEmpty()) << told.join('\n').toStdString();
        EXPECT_EQ(reported, unread ? Reported::Told : Reported::Done) << told.join('\n').toStdString();
        if (unread) {
            EXPECT_EQ(told, QStringList{QStringLiteral("结账没有完成：") + SaveUnconfirmedText()});
            EXPECT_EQ(a.retry(prepared), Reported::Done);
        }
        const CheckedRead record = ReadChecked(run->inspector(), folios::FolioRegisterDb(), folios::kRegisterItem, kF1);
        EXPECT_EQ(folios::FolioRooms(record.value), QStringList{QStringLiteral("101")});
        EXPECT_EQ(departureFees(), QStringList{QStringLiteral("李四|102")});
        EXPECT_EQ(invariants(), QStringList());
    }
}

// ---- a desk stalled past the lease, resumed after another desk finished ----

// Desk A's operation on F1 stalls past the lease just before one of its
// record writes (from its claim on); desk B, its window open, finds F1 busy,
// waits out the lease and finishes the work; then A goes on. Whatever A's
// write met (a stay, a room's record, a room fee, a journal copy, the
// register), A's clerk sees one box, telling that F1 was handled at another
// desk: never a failed save, "退出系统" or "日记账写入失败" first.
struct StallCase {
    const char* name;
    DeskFactory a, b;
    // `make test` stops A before every `stride`-th write; a part takes every
    // `parts`-th of those.
    int stride = 2;
    int parts = 1;
    int part = 0;
};

void PrintTo(const StallCase& stall, std::ostream* os) { *os << stall.name << ", part " << stall.part + 1; }

const StallCase kStalls[] = {
    {"full check-out", SettleF1(), SettleF1(), 2, 2},
    {"partial check-out of 102", MemberLiSi(), MemberLiSi(), 2, 1},
    {"group settlement", SettleF1({}, true), SettleF1({}, true), 2, 2},
    {"room change of 李四, another desk moving him", MoveLiSi("202"), MoveLiSi("201"), 1, 1},
    {"room change of 李四, another desk settling his folio", MoveLiSi("202"), SettleF1(), 1, 1},
};

class StalledAndResumed : public TwoDeskFaults, public ::testing::WithParamInterface<StallCase> {};

TEST_P(StalledAndResumed, ADeskResumedAfterAnotherFinishedItsFolioIsToldOnlyThatTheFolioWasHandledElsewhere)
{
    const StallCase& stall = GetParam();
    const QStringList told{FolioHandledElsewhereMessage(kF1), FolioTakenOverMessage(kF1),
                           folios::PaymentClaimLostMessage(kF1),
                           QStringLiteral("客房102的客人已在其他工作站结账离开或换房，请刷新后重试")};
    // Whether A's claim on F1 stands now.
    const auto claimed = [&] {
        const CheckedRead claim = ReadChecked(run->inspector(), FolioClaimDb(), kFolioClaimItem, kF1);
        return claim.found() && !tavo::TrimBlanks(claim.value).isEmpty();
    };
    // Before each of A's requests alone (and after its last): A's claim stands.
    QList<bool> holding;
    // One run: A stalled before its request k (0: A alone). A's words.
    const auto runAt = [&](int k, QStringList* words) -> QStringList {
        fresh();
        FolioClaimTiming().leaseMs = 600;
        qint64 waited = 0;
        FolioClaimTiming().steadyMs = [&] { return qint64(run->channel().count()) * 60 + waited; };
        const std::unique_ptr<DeskOperation> a = stall.a();
        const std::unique_ptr<DeskOperation> b = stall.b();
        Desk desk = deskA();
        a->prepare(desk);
        prepareB(*b);
        int mark = run->mark();
        bool stalled = false;
        run->channel().resetCount();
        run->channel().beforeRequest = [&](int index) {
            if (k == 0)
                holding.append(claimed());
            if (index != k || stalled)
                return;
            stalled = true;
            // B is told F1 is busy, sees A's claim unchanged for the lease
            // and its clerk tries again.
            Desk atB = deskB();
            other->act([&] {
                if (b->act(atB) == Reported::Told) {
                    waited += FolioClaimTiming().leaseMs + 1;
                    b->retry(atB);
                }
            });
            mark = run->mark();
        };
        a->act(desk);
        run->channel().beforeRequest = nullptr;
        if (k == 0)
            holding.append(claimed());
        if (words)
            *words = run->channel().words();
        EXPECT_EQ(stalled, k > 0);
        FolioClaimTiming() = ClaimTiming();
        return run->messagesSince(mark);
    };
    QStringList words;
    runAt(0, &words);
    ASSERT_EQ(holding.size(), words.size() + 1);
    // A's record writes while it holds its claim (neither the take nor the
    // give-back: stalled before those, A has not begun or has finished),
    // sampled.
    QList<int> points;
    int writes = 0;
    for (int k = 1; k <= words.size(); ++k)
        if (IsRecordWrite(words.at(k - 1)) && holding.at(k - 1) && holding.at(k) &&
            writes++ % (WholeTwoDeskMatrix() ? 1 : stall.stride) == 0)
            points.append(k);
    ASSERT_FALSE(points.isEmpty());
    int runs = 0;
    for (qsizetype i = stall.part; i < points.size(); i += stall.parts) {
        const int k = points.at(i);
        const QStringList boxes = runAt(k, nullptr);
        const std::string where = QStringLiteral("%1, desk A stalled before request %2 (%3)")
                                      .arg(QString::fromUtf8(stall.name))
                                      .arg(k)
                                      .arg(words.value(k - 1))
                                      .toStdString();
        EXPECT_TRUE(boxes.size() == 1 && told.contains(boxes.value(0)))
            << where << ", desk A was told:\n  " << boxes.join(QStringLiteral("\n  ")).toStdString();
        ++runs;
    }
    std::cout << stall.name << ": " << words.size() << " requests, " << runs << " stalls" << std::endl;
}

std::vector<StallCase> StallParts()
{
    std::vector<StallCase> all;
    for (const StallCase& stall : kStalls)
        for (int part = 0; part < stall.parts; ++part) {
            StallCase one = stall;
            one.part = part;
            all.push_back(one);
        }
    return all;
}

INSTANTIATE_TEST_SUITE_P(Folios, StalledAndResumed, ::testing::ValuesIn(StallParts()),
                         [](const ::testing::TestParamInfo<StallCase>& info) {
                             return CamelCaseName(info.param.name) + ShardName(info.param.part, info.param.parts);
                         });

// ==== end of the folios side ====

}  // namespace

}  // namespace hostra::test::faults

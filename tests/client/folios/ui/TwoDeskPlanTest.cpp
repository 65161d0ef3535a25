// Two desks at once on the fault plan's small hotel (FaultPlanHotel.h): each
// pair runs under the two-desk plan (desk B's whole operation just before
// each request of desk A, and after), and the faults two desks met before
// are shown step by step.
#include "tests/client/folios/ui/FaultPlanHotel.h"

#include "client/core/LoginSession.h"
#include "client/folios/rules/ChargeEntries.h"
#include "client/folios/rules/CheckoutCommit.h"
#include "client/folios/rules/CheckoutListing.h"
#include "client/folios/rules/FolioRegister.h"
#include "client/folios/rules/NightAudit.h"
#include "client/folios/rules/PostingChecks.h"
#include "client/folios/rules/RoomFeeRules.h"
#include "client/frontdesk/rules/CheckInCommit.h"
#include "client/frontdesk/rules/PriceTable.h"
#include "client/frontdesk/rules/RoomChangeCommit.h"
#include "client/frontdesk/rules/RoomStayService.h"
#include "tests/support/ForwardingProtocolApi.h"
#include "tests/support/TwoDeskPlan.h"

#include <gtest/gtest.h>

namespace hostra::test::faults {

namespace {

using folios::ChargeKind;
using tavo::GetTagValue;
using tavo::ClientTag::SetTagValue;

const QString kF3 = QStringLiteral("270309123000");
const QString kF4 = QStringLiteral("270309124000");
const QStringList kRooms{"101", "102", "103", "201", "202"};

QStringList Invariants(PlanRun& run) { return HotelInvariants(run, kRooms, {kF0, kF1, kF2, kF3, kF4}); }

// ---- the desks' operations, made as their windows make them ----

// A check-in of one guest into a bed of 201, registered (the form filled)
// before either desk commits.
class CheckInOp final : public DeskOperation {
public:
    CheckInOp(const QString& name, const QString& folio, int bed, bool shared)
        : m_name(name), m_folio(folio), m_bed(bed), m_shared(shared)
    {
    }
    void prepare(Desk& desk) override
    {
        (void)desk;
        QString block = HotelGuest(m_name, m_folio, QStringLiteral("201"), m_bed,
                                   m_shared ? QStringLiteral("散客") : QStringLiteral("住房"),
                                   QStringLiteral("2027-03-09 12:30"), QString(), QStringLiteral("180"), true);
        if (m_shared)
            block = SetTagValue(block, QStringLiteral("散住"), QStringLiteral("1"));
        m_buffer = RegistrationBuffer(RegistrationOwner::CheckIn,
                                      SetTagValue(QString(), QStringLiteral("201"), Slot(m_bed, block)));
        m_chosen = {{QStringLiteral("201"), m_shared ? QStringLiteral("散客") : QStringLiteral("空房"),
                     QStringLiteral("标准间"), 2}};
    }
    Reported act(Desk& desk) override
    {
        CheckInCommit commit(desk.api, desk.login, m_register, [](const QString&) { return QString(); });
        return commit.run(m_buffer, m_chosen) == CheckInCommit::Result::Done ? Reported::Done : Reported::Told;
    }

private:
    QString m_name, m_folio;
    int m_bed;
    bool m_shared;
    folios::FrontdeskFolioRegister m_register;
    RegistrationBuffer m_buffer;
    QList<ChosenRoom> m_chosen;
};

// A catering charge posted as the fee window posts it: the right and the
// folio checked, the entry written, the folio's standing read again.
class PostingOp final : public DeskOperation {
public:
    explicit PostingOp(const QString& amount) : m_amount(amount) {}
    Reported act(Desk& desk) override
    {
        if (folios::CheckPosting(desk.api, CurrentSession(), kF1) != folios::PostingRefusal::None)
            return Reported::Told;
        const QString record = folios::CateringRecord(
            {QStringLiteral("酒水"), QStringLiteral("餐厅"), QString(), QString(), QStringLiteral("101"),
             QStringLiteral("张三"), *tavo::Money::Parse(m_amount), QString()},
            folios::Clerk{QStringLiteral("前台"), QStringLiteral("收银员")}, desk.run.clock().now());
        folios::ChargeLedger ledger(desk.api, desk.login, desk.run.clock());
        const folios::PostingResult result = ledger.SaveBills(
            kF1, int(ChargeKind::Catering), record, [&] { return folios::ReadFolioStanding(desk.api, kF1); });
        return result.folioWritten && !result.folioClosed ? Reported::Done : Reported::Told;
    }

private:
    QString m_amount;
};

// A full check-out of F1 (101 and 102) as the check-out window makes it: the
// rooms listed and their fees computed when the window is opened; the
// account read, the due paid in cash and the settlement made on the click.
class CheckoutOp final : public DeskOperation {
public:
    void prepare(Desk& desk) override
    {
        const QDateTime now = desk.run.clock().now();
        m_rows = folios::TickedForCheckout(folios::LoadCheckoutListing(desk.api, desk.login, kF1).rows, now);
        for (QStringList& row : m_rows) {
            const folios::RowFeeInput input{row.value(folios::kStatusCol), row.value(folios::kRoomTypeCol),
                                            row.value(folios::kPriceCol), row.value(folios::kArrivalDateCol),
                                            row.value(folios::kArrivalTimeCol)};
            row[folios::kFeeCol] = folios::CheckoutFee(input, folios::FeeBand::Full, PriceTable(), now).value_or(QString());
        }
    }
    Reported act(Desk& desk) override
    {
        folios::FolioAccount account(desk.api);
        if (!account.load(kF1))
            return Reported::Told;
        const folios::CheckoutTotals totals = folios::SumTickedRows(m_rows);
        const tavo::Money due =
            totals.roomFees.value_or(tavo::Money()).plus(account.charges())->minus(account.received()).value();
        folios::CheckoutProgress progress;
        folios::CheckoutPayment payment;
        payment.method = QStringLiteral("现金");
        payment.dueText = due.toString();
        payment.discountText = QStringLiteral("0.00");
        payment.due = due;
        payment.received = due;
        progress.payment = payment;
        folios::CheckoutInput input;
        input.folio = kF1;
        input.rows = m_rows;
        input.guest = totals.guest;
        input.afterUseStatus = QStringLiteral("待扫");
        input.accountKnown = true;
        for (const folios::ChargeGridLayout& layout : folios::FeeGridLayouts())
            for (const folios::ChargeEntry& entry : account.entries(layout.kind))
                input.accountEntries.insert(folios::EntryId(layout.kind, entry.key));
        const folios::CheckoutOutcome outcome = folios::CheckoutCommit(desk.api, desk.login, desk.run.clock())
                                                    .Run(input, progress, QStringLiteral("前台"),
                                                         QStringLiteral("收银员"));
        return outcome.finished && !outcome.reopened ? Reported::Done : Reported::Told;
    }

private:
    QList<QStringList> m_rows;
};

// 李四 of F1 moved from 102 to 202, re-confirmed before either desk acts.
class RoomChangeOp final : public DeskOperation {
public:
    void prepare(Desk& desk) override { m_buffer = PrepareMoveTo202(desk.api, desk.login); }
    Reported act(Desk& desk) override { return MoveTo202(desk.api, desk.login, m_buffer); }

private:
    RegistrationBuffer m_buffer;
};

// The night audit of 2027-03-09 at 23:00, run to its end.
class AuditOp final : public DeskOperation {
public:
    void prepare(Desk& desk) override { desk.run.clock().set(QDateTime(QDate(2027, 3, 9), QTime(23, 0))); }
    Reported act(Desk& desk) override
    {
        folios::NightAuditSetup setup;
        setup.date = folios::NightAudit::AuditDate(desk.run.clock().now());
        setup.billableStatuses = {QStringLiteral("住房"), QStringLiteral("散客")};
        setup.handler = QStringLiteral("收银员");
        setup.dept = QStringLiteral("前台");
        setup.workstation = QStringLiteral("127.0.0.1");
        folios::NightAudit audit(desk.api, setup, desk.login, desk.run.clock());
        while (!audit.Finished())
            audit.RunStep();
        return audit.Log().filter(QStringLiteral("失败")).isEmpty() ? Reported::Done : Reported::Told;
    }
};

template <typename Op, typename... Args>
std::function<std::unique_ptr<DeskOperation>()> Make(Args... args)
{
    return [=] { return std::make_unique<Op>(args...); };
}

const PairRow kPairs[] = {
    {"check-in and check-in, same room, different beds", BuildHotel,
     Make<CheckInOp>(QStringLiteral("钱八"), kF3, 1, true), Make<CheckInOp>(QStringLiteral("周九"), kF4, 2, true),
     Invariants},
    {"check-in and check-in, same bed", BuildHotel, Make<CheckInOp>(QStringLiteral("钱八"), kF3, 1, false),
     Make<CheckInOp>(QStringLiteral("周九"), kF4, 1, false), Invariants},
    {"check-out and posting", BuildHotel, Make<CheckoutOp>(), Make<PostingOp>(QStringLiteral("70")), Invariants},
    {"room change and check-out", BuildHotel, Make<RoomChangeOp>(), Make<CheckoutOp>(), Invariants},
    {"check-out and room change", BuildHotel, Make<CheckoutOp>(), Make<RoomChangeOp>(), Invariants},
    {"night audit and check-in", BuildHotel, Make<AuditOp>(),
     Make<CheckInOp>(QStringLiteral("钱八"), kF3, 1, false), Invariants},
    {"night audit and check-out", BuildHotel, Make<AuditOp>(), Make<CheckoutOp>(), Invariants},
    {"night audit and posting", BuildHotel, Make<AuditOp>(), Make<PostingOp>(QStringLiteral("70")), Invariants},
    {"posting and posting", BuildHotel, Make<PostingOp>(QStringLiteral("70")), Make<PostingOp>(QStringLiteral("30")),
     Invariants},
};

class TwoDesks : public ::testing::TestWithParam<PairRow> {};

TEST_P(TwoDesks, AnotherDesksWholeOperationBeforeAnyRequestLosesNoGuestChargeOrRecord)
{
    RunTwoDeskPlan(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Pairs, TwoDesks, ::testing::ValuesIn(kPairs), PairTestName);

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

    QTemporaryDir m_holder;
    std::unique_ptr<PlanRun> run;
    std::unique_ptr<DeskConnection> other;
};

TEST_F(TwoDeskFaults, ACheckInPreparedBeforeAnotherDesksCommitNeverWritesOverItsGuest)
{
    // Both forms open on the empty room 201, bed 01; desk B commits strictly after A.
    CheckInOp a(QStringLiteral("钱八"), kF3, 1, false);
    CheckInOp b(QStringLiteral("周九"), kF4, 1, false);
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
    CheckInOp a(QStringLiteral("钱八"), kF3, 1, true);
    CheckInOp b(QStringLiteral("周九"), kF4, 2, true);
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
    // Desk A opened the check-out of F1; desk B posts 70 once A has read the
    // account for the payment, before A settles.
    CheckoutOp a;
    PostingOp b(QStringLiteral("70"));
    Desk desk = deskA();
    a.prepare(desk);
    bool posted = false;
    run->channel().beforeRequest = [&](int) {
        // The account is read first; the settlement record's claim follows.
        if (!posted && run->channel().words().filter(QStringLiteral("替换记录")).size() == 1) {
            posted = true;
            EXPECT_EQ(actB(b), Reported::Done);
        }
    };
    EXPECT_EQ(a.act(desk), Reported::Told);
    run->channel().beforeRequest = nullptr;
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

// The audit's protocol with another desk's operation made once, just before
// the first write the audit sends to a database of the name.
class BeforeWriteTo final : public ForwardingProtocolApi {
public:
    BeforeWriteTo(ProtocolApi& inner, QString database, std::function<void()> meanwhile)
        : ForwardingProtocolApi(inner), m_database(std::move(database)), m_meanwhile(std::move(meanwhile))
    {
    }
    ReplaceOutcome ReplaceRecord(const QString& d, const QString& i, const QString& k, const QString& v) override
    {
        if (m_meanwhile && d.startsWith(m_database, Qt::CaseInsensitive)) {
            auto meanwhile = std::move(m_meanwhile);
            m_meanwhile = nullptr;
            meanwhile();
        }
        return ForwardingProtocolApi::ReplaceRecord(d, i, k, v);
    }

private:
    QString m_database;
    std::function<void()> m_meanwhile;
};

TEST_F(TwoDeskFaults, TheAuditPostsNothingToAFolioClosedAfterItsCheck)
{
    // F1 is settled at desk B just before the audit writes 101's fee into F1.
    CheckoutOp b;
    prepareB(b);
    AuditOp a;
    Desk desk = deskA();
    a.prepare(desk);
    BeforeWriteTo api(run->api(), folios::FolioChargeDb(kF1), [&] { EXPECT_EQ(actB(b), Reported::Done); });
    Desk audited{api, run->login(), run->sink(), *run};
    a.act(audited);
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
        RoomChangeOp move;
        CheckoutOp checkout;
        Desk desk = deskA();
        move.prepare(desk);
        prepareB(checkout);
        if (checkoutFirst) {
            EXPECT_EQ(actB(checkout), Reported::Done);
            EXPECT_EQ(move.act(desk), Reported::Told);
        } else {
            EXPECT_EQ(move.act(desk), Reported::Done);
            EXPECT_EQ(actB(checkout), Reported::Done);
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
    BeforeWriteTo api(run->api(), RoomStayDatabase(QStringLiteral("103")), [&] {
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
    Desk audited{api, run->login(), run->sink(), *run};
    a.act(audited);
    const QMap<QString, QString> guests = StayGuests(run->inspector(), QStringLiteral("103"));
    EXPECT_TRUE(guests.contains(QStringLiteral("钱八")));
    EXPECT_EQ(GetTagValue(guests.value(QStringLiteral("王五")), QStringLiteral("结算日期")), QStringLiteral("2027-03-10"));
    EXPECT_EQ(invariants(), QStringList());
}

}  // namespace

}  // namespace hostra::test::faults

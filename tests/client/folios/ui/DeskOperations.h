// The front desk's and the folios' operations as their windows make them,
// for the two-desk plan and the step tests of two and three desks
// (TwoDeskPlanTest.cpp, FrontdeskClaimsTest.cpp): each a DeskOperation of the
// two-desk plan (TwoDeskPlan.h) on the fault plan's small hotel
// (FaultPlanHotel.h), prepared (the window opened and filled) before any desk
// acts. Those that decide on a folio take its claim as their windows do.
#pragma once

#include "tests/client/folios/ui/FaultPlanHotel.h"

#include "client/common/rules/FolioClaims.h"
#include "client/core/LoginSession.h"
#include "client/folios/rules/ChargeEntries.h"
#include "client/folios/rules/CheckoutCommit.h"
#include "client/folios/rules/CheckoutConfirm.h"
#include "client/folios/rules/CheckoutListing.h"
#include "client/folios/rules/FolioAccount.h"
#include "client/folios/rules/FolioRegister.h"
#include "client/folios/rules/NightAudit.h"
#include "client/folios/rules/PostingChecks.h"
#include "client/folios/rules/RoomFeeRules.h"
#include "client/frontdesk/rules/CheckInCommit.h"
#include "client/frontdesk/rules/PriceTable.h"
#include "client/frontdesk/rules/RoomChangeCommit.h"
#include "client/frontdesk/rules/RoomListLoader.h"
#include "client/frontdesk/rules/RoomStatusRules.h"
#include "client/frontdesk/rules/RoomStayService.h"
#include "tests/support/TwoDeskPlan.h"

#include <algorithm>
#include <memory>
#include <optional>

namespace hostra::test::faults {

// The folios the desks' guests make, besides the hotel's F0 to F2, and the
// hotel's rooms.
inline const QString kF3 = QStringLiteral("270309123000");
inline const QString kF4 = QStringLiteral("270309124000");
inline const QString kF5 = QStringLiteral("270309125000");
inline const QStringList kRooms{"101", "102", "103", "201", "202"};

// What does not hold in the hotel after the desks' operations.
inline QStringList Invariants(PlanRun& run) { return HotelInvariants(run, kRooms, {kF0, kF1, kF2, kF3, kF4, kF5}); }

// One guest checked into a bed of a room, registered before any desk commits;
// a guest of an existing folio joins it. `made`: the registration form made
// the folio's number for a new folio (another desk's form may have made the
// same one). The desk keeps its check-in's arrivals and new folios across
// its clicks, as the check-in desk does.
class CheckInOp final : public DeskOperation {
public:
    CheckInOp(QString name, QString folio, QString room, int bed, int beds, bool shared, bool paying = true,
              bool made = false)
        : m_name(std::move(name)), m_folio(std::move(folio)), m_room(std::move(room)), m_bed(bed), m_beds(beds),
          m_shared(shared), m_paying(paying), m_made(made)
    {
    }
    void prepare(Desk& desk) override
    {
        // The desk lists the room with its status as it stands.
        const QString listed = ListedStatus(GetKfjbxx(desk.api, m_room));
        const QString status = m_shared ? QStringLiteral("散客") : QStringLiteral("住房");
        QString block = HotelGuest(m_name, m_folio, m_room, m_bed, status, QStringLiteral("2027-03-09 12:30"),
                                   QString(), QStringLiteral("180"), m_paying);
        if (m_shared)
            block = tavo::ClientTag::SetTagValue(block, QStringLiteral("散住"), QStringLiteral("1"));
        m_buffer = RegistrationBuffer(RegistrationOwner::CheckIn,
                                      tavo::ClientTag::SetTagValue(QString(), m_room, Slot(m_bed, block)));
        m_chosen = {{m_room, listed, QStringLiteral("标准间"), m_beds}};
    }
    Reported act(Desk& desk) override
    {
        if (m_made)
            m_newFolios.made = {m_got};
        CheckInCommit commit(desk.api, desk.login, m_register, [](const QString&) { return QString(); }, &m_arrivals,
                             &m_newFolios);
        const CheckInCommit::Result result = commit.run(m_buffer, m_chosen);
        // The number the desk shows for the guest's folio.
        for (const auto& [from, to] : commit.renumbered())
            if (m_got == from)
                m_got = to;
        return result == CheckInCommit::Result::Done ? Reported::Done : Reported::Told;
    }
    bool pending() const { return !m_chosen.isEmpty(); }
    const QString& name() const { return m_name; }
    // The guest's folio: the number registered, or the one the check-in took
    // instead when another desk held it.
    const QString& folio() const { return m_got; }

private:
    QString m_name, m_folio, m_room;
    int m_bed, m_beds;
    bool m_shared, m_paying, m_made;
    QString m_got = m_folio;
    CheckInArrivals m_arrivals;
    CheckInFolios m_newFolios;
    folios::FrontdeskFolioRegister m_register;
    RegistrationBuffer m_buffer;
    QList<ChosenRoom> m_chosen;
};

// The guests of a room moved to another, re-confirmed before either desk acts.
class MoveOp final : public DeskOperation {
public:
    MoveOp(QString from, QString to) : m_from(std::move(from)), m_to(std::move(to)) {}
    void prepare(Desk& desk) override
    {
        const RoomRow oldRoom{m_from, GetKfjbxx(desk.api, m_from)};
        const RoomRow newRoom{m_to, GetKfjbxx(desk.api, m_to)};
        const QString stay = RoomStayService(desk.api, desk.login).GetRmRec(m_from);
        m_buffer = RegistrationBuffer(RegistrationOwner::RoomChange,
                                      PrepareRoomChange(stay, oldRoom, newRoom, QStringLiteral("空调故障")));
    }
    Reported act(Desk& desk) override
    {
        const RoomChangeRequest request{m_from, m_to, QStringLiteral("空调故障"), QStringLiteral("待扫")};
        return RoomChangeCommit(desk.api, desk.login, m_register).run(request, m_buffer) == RoomChangeCommit::Result::Done
                   ? Reported::Done
                   : Reported::Told;
    }

private:
    QString m_from, m_to;
    folios::FrontdeskFolioRegister m_register;
    RegistrationBuffer m_buffer;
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
            kF1, int(folios::ChargeKind::Catering), record, [&] { return folios::ReadFolioStanding(desk.api, kF1); });
        return result.folioWritten && !result.folioClosed ? Reported::Done : Reported::Told;
    }

private:
    QString m_amount;
};

// A full check-out of a folio (F1: 101 and 102) as the check-out window
// makes it: its rooms listed and their fees computed when the window is
// opened; on the click the folio's claim taken, the account read, the due
// paid in cash and the settlement made (CheckoutConfirm). A retry resumes a
// stopped one.
class CheckoutOp final : public DeskOperation {
public:
    explicit CheckoutOp(QString folio = kF1) : m_folio(std::move(folio)) {}
    void prepare(Desk& desk) override
    {
        const QDateTime now = desk.run.clock().now();
        m_rows = folios::TickedForCheckout(folios::LoadCheckoutListing(desk.api, desk.login, m_folio).rows, now);
        for (QStringList& row : m_rows) {
            const folios::RowFeeInput input{row.value(folios::kStatusCol), row.value(folios::kRoomTypeCol),
                                            row.value(folios::kPriceCol), row.value(folios::kArrivalDateCol),
                                            row.value(folios::kArrivalTimeCol)};
            row[folios::kFeeCol] = folios::CheckoutFee(input, folios::FeeBand::Full, PriceTable(), now).value_or(QString());
        }
    }
    Reported act(Desk& desk) override
    {
        folios::CheckoutInput input;
        input.folio = m_folio;
        input.rows = m_rows;
        input.guest = folios::SumTickedRows(m_rows).guest;
        input.afterUseStatus = QStringLiteral("待扫");
        input.accountKnown = m_account.has_value();
        if (m_account)
            input.accountEntries = *m_account;
        folios::CheckoutConfirmHooks hooks;
        hooks.accountRead = [this](const folios::FolioAccount& account) {
            m_account = folios::AccountEntryIds(account);
        };
        hooks.takePayment = [](const tavo::Money& due) {
            folios::CheckoutPayment payment;
            payment.method = QStringLiteral("现金");
            payment.dueText = due.toString();
            payment.discountText = QStringLiteral("0.00");
            payment.due = due;
            payment.received = due;
            return std::optional<folios::CheckoutPayment>(payment);
        };
        const folios::CheckoutConfirmResult result =
            folios::CheckoutConfirm(desk.api, desk.login, desk.run.clock())
                .Run(input, m_progress, false, QStringLiteral("前台"), QStringLiteral("收银员"), hooks);
        const folios::CheckoutOutcome& outcome = result.outcome;
        m_finished = outcome.finished;
        return result.settled && outcome.finished && !outcome.reopened && !outcome.closedBefore ? Reported::Done
                                                                                                 : Reported::Told;
    }
    // A settlement that ended (late charges told, the folio open again for
    // them) is not one to confirm again; a stopped or refused one is.
    Reported retry(Desk& desk) override { return m_finished ? Reported::Done : act(desk); }

private:
    QString m_folio;
    bool m_finished = false;
    QList<QStringList> m_rows;
    folios::CheckoutProgress m_progress;
    std::optional<QSet<QString>> m_account;
};

// A deposit of 300.00 to F1 as the fee window posts it: the folio's claim
// taken and the folio checked under it, the entry written, its standing
// read again.
class DepositOp final : public DeskOperation {
public:
    Reported act(Desk& desk) override
    {
        FolioClaims claims(desk.api, desk.login);
        refusal = folios::CheckClaimedPosting(claims, CurrentSession(), kF1);
        if (refusal != folios::PostingRefusal::None)
            return Reported::Told;
        const QString record = folios::DepositRecord(
            {QStringLiteral("现金押金"), QStringLiteral("现金"), QStringLiteral("张三"), *tavo::Money::Parse("300"),
             QStringLiteral("收据B7")},
            folios::Clerk{QStringLiteral("前台"), QStringLiteral("收银员")}, desk.run.clock().now());
        folios::ChargeLedger ledger(claims.api(), desk.login, desk.run.clock());
        const folios::PostingResult result = ledger.SaveBills(
            kF1, int(folios::ChargeKind::Deposit), record, [&] { return folios::ReadFolioStanding(claims.api(), kF1); });
        return result.folioWritten && !result.folioClosed ? Reported::Done : Reported::Told;
    }

    // Why the last act wrote nothing (the window tells it).
    folios::PostingRefusal refusal = folios::PostingRefusal::None;
};

// F1's newest deposit (the operator's own 500.00) deleted as the fee window
// deletes it: under the folio's claim.
class DeleteDepositOp final : public DeskOperation {
public:
    Reported act(Desk& desk) override
    {
        FolioClaims claims(desk.api, desk.login);
        if (folios::CheckClaimedPosting(claims, CurrentSession(), kF1) != folios::PostingRefusal::None)
            return Reported::Told;
        folios::ChargeLedger ledger(claims.api(), desk.login, desk.run.clock());
        const folios::PostingResult result = ledger.DelBills(kF1, int(folios::ChargeKind::Deposit), QStringLiteral("1"));
        return result.folioWritten ? Reported::Done : Reported::Told;
    }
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
        m_log = audit.Log();
        return m_log.filter(QStringLiteral("失败")).isEmpty() ? Reported::Done : Reported::Told;
    }
    // The last run's log.
    const QStringList& log() const { return m_log; }

private:
    QStringList m_log;
};

// ---- front desk: new folios of one second, the board's status ----

// The hotel with the statuses the check-in desk sells (可售房态) and those a
// registration gives (入住房态), as the board and the desk read them.
inline void BuildBoardHotel(PlanRun& run)
{
    BuildHotel(run);
    Entries(run.inspector(), QStringLiteral("可售房态"), {QStringLiteral("空房"), QStringLiteral("散客")});
    Entries(run.inspector(), QStringLiteral("入住房态"), {QStringLiteral("住房"), QStringLiteral("散客")});
}

// Where the board's changes that went through are noted for the invariants
// (the board's operation log, kept beside the hotel's records).
inline const QString kBoardChanges = QStringLiteral("test\\BoardChanges.Rvl");

// A room's status set by hand on the room-status board: the room's record as
// the board listed it, the change decided and written by compare-and-set as
// the board makes it.
class BoardStatusOp final : public DeskOperation {
public:
    BoardStatusOp(QString room, QString status) : m_room(std::move(room)), m_status(std::move(status)) {}
    void prepare(Desk& desk) override { m_listed = GetKfjbxx(desk.api, m_room); }
    Reported act(Desk& desk) override
    {
        const StatusWrite write = ChangeRoomStatus(desk.api, desk.login, m_room, m_listed, m_status,
                                                   {QStringLiteral("住房"), QStringLiteral("散客")});
        if (!write.written)
            return Reported::Told;
        ProtocolApi& log = desk.run.inspector();
        log.CreateDatabase(kBoardChanges);
        log.CreateItem(kBoardChanges, kRoomStatusTag, QString());
        log.WriteRecord(kBoardChanges, kRoomStatusTag, m_room, m_status);
        return Reported::Done;
    }

private:
    QString m_room, m_status, m_listed;
};

// No folio holds rooms of two check-ins: the guests named, each checked in
// by a check-in of their own, never stand in one folio.
inline QStringList NoFolioOfTwoCheckIns(PlanRun& run, const QStringList& guests)
{
    ProtocolApi& api = run.inspector();
    QStringList faults;
    for (const auto& [folio, record] : ItemRecords(api, folios::FolioRegisterDb(), folios::kRegisterItem)) {
        QStringList listed;
        for (const QString& room : folios::FolioRooms(record))
            for (const auto& [bed, entry] : RecordsOf(tavo::GetTagValue(record, room))) {
                const QString name = tavo::TrimBlanks(tavo::GetTagValue(entry, QStringLiteral("客人姓名")));
                if (guests.contains(name) && !listed.contains(name))
                    listed.append(name);
            }
        if (listed.size() > 1)
            faults.append(QStringLiteral("folio %1 holds rooms of two check-ins: %2").arg(folio, listed.join(',')));
    }
    QMap<QString, QString> folioOf;
    for (const QString& room : kRooms)
        for (const QString& block : StayGuests(api, room)) {
            const QString name = tavo::TrimBlanks(tavo::GetTagValue(block, QStringLiteral("客人姓名")));
            if (guests.contains(name))
                folioOf.insert(name, tavo::TrimBlanks(tavo::GetTagValue(block, QStringLiteral("结账号"))));
        }
    for (auto a = folioOf.cbegin(); a != folioOf.cend(); ++a)
        for (auto b = std::next(a); b != folioOf.cend(); ++b)
            if (a.value() == b.value())
                faults.append(QStringLiteral("%1 and %2 stay on one folio %3").arg(a.key(), b.key(), a.value()));
    return faults;
}

// A room under repair (维修) holds nobody and counts nobody, and a status
// the board set (and was not told failed) still stands: no check-in sold
// the room over it.
inline QStringList NoGuestUnderRepair(PlanRun& run)
{
    QStringList faults;
    for (const QString& room : kRooms) {
        const QString record = GetKfjbxx(run.inspector(), room);
        if (tavo::GetTagValue(record, kRoomStatusTag) != QStringLiteral("维修"))
            continue;
        if (!StayGuests(run.inspector(), room).isEmpty() || RoomGuestCount(record) != 0)
            faults.append(QStringLiteral("room %1 is under repair and holds guests").arg(room));
    }
    for (const auto& [room, status] : ItemRecords(run.inspector(), kBoardChanges, kRoomStatusTag)) {
        const QString now = tavo::GetTagValue(GetKfjbxx(run.inspector(), room), kRoomStatusTag);
        if (tavo::TrimBlanks(now) != tavo::TrimBlanks(status))
            faults.append(QStringLiteral("the board set room %1 to %2, which shows %3").arg(room, status, now));
    }
    return faults;
}

// ---- end of the front desk's block ----

// ==== the folios' settlements: partial and group check-outs, the payment
// ==== dialog watched (folios side)

// What a settlement's desk saw of its payment: for the dialog whose payment
// the settlement recorded, the due it took and the due as the folio stood
// once the dialog had returned (what landed before the desk's next request
// included). A run collects it; the pair's invariants read it.
struct PaymentWatch {
    QStringList faults;
    void reset() { faults.clear(); }
};

// A check-out as the check-out window makes it: the folio's rows listed and
// their fees computed when the window is opened, then the rows of the rooms
// named left ticked (none named: every row, a full settlement; some: a
// partial one, which the operator confirms). A full settlement is paid in
// cash for the due, or signed by a group customer. A retry resumes a stopped
// one; a settlement that ended is not confirmed again.
class SettleOp final : public DeskOperation {
public:
    struct Spec {
        QString folio = kF1;
        QStringList rooms;  // the rooms ticked; empty: all
        bool group = false;
        std::shared_ptr<PaymentWatch> watch;
        // The fee the operator typed into every row (none: each computed).
        std::optional<QString> fee;
        // The clerk who confirms it (经办人).
        QString handler = QStringLiteral("收银员");
    };
    explicit SettleOp(Spec spec) : m_spec(std::move(spec)) {}
    void prepare(Desk& desk) override
    {
        const QDateTime now = desk.run.clock().now();
        m_rows = folios::TickedForCheckout(folios::LoadCheckoutListing(desk.api, desk.login, m_spec.folio).rows, now);
        int ticked = 0;
        for (QStringList& row : m_rows) {
            const folios::RowFeeInput input{row.value(folios::kStatusCol), row.value(folios::kRoomTypeCol),
                                            row.value(folios::kPriceCol), row.value(folios::kArrivalDateCol),
                                            row.value(folios::kArrivalTimeCol)};
            row[folios::kFeeCol] =
                m_spec.fee.value_or(folios::CheckoutFee(input, folios::FeeBand::Full, PriceTable(), now).value_or(QString()));
            if (!m_spec.rooms.isEmpty() && !m_spec.rooms.contains(row.value(folios::kRoomCol)))
                row[folios::kTickCol] = QString();
            ticked += folios::IsTicked(row) ? 1 : 0;
        }
        m_partial = ticked < m_rows.size();
    }
    Reported act(Desk& desk) override
    {
        folios::CheckoutInput input;
        input.folio = m_spec.folio;
        input.rows = m_rows;
        input.guest = folios::SumTickedRows(m_rows).guest;
        input.afterUseStatus = QStringLiteral("待扫");
        input.accountKnown = m_account.has_value();
        if (m_account)
            input.accountEntries = *m_account;
        // Desk A's requests go through the run's counted channel: the folio
        // as it stood after the dialog is read just before its second
        // request after it, ahead of any other desk acting there.
        FaultChannel& channel = desk.run.channel();
        const bool counted = &desk.api == static_cast<ProtocolApi*>(&desk.run.api());
        const std::function<void(int)> plan = channel.beforeRequest;
        int lookAt = 0;
        std::optional<tavo::Money> dialogDue, standing;
        const auto look = [&] {
            lookAt = 0;
            folios::FolioAccount account(desk.run.inspector());
            account.load(m_spec.folio);
            standing = account.charges().minus(account.received());
        };
        if (counted)
            channel.beforeRequest = [&](int index) {
                if (index == lookAt)
                    look();
                if (plan)
                    plan(index);
            };
        folios::CheckoutConfirmHooks hooks;
        hooks.confirmPartial = [] { return true; };
        hooks.accountRead = [this](const folios::FolioAccount& account) {
            m_account = folios::AccountEntryIds(account);
        };
        hooks.takePayment = [&](const tavo::Money& due) {
            dialogDue = due;
            standing.reset();
            if (counted)
                lookAt = channel.count() + 2;
            else
                look();
            folios::CheckoutPayment payment;
            payment.method = m_spec.group ? QStringLiteral("挂账") : QStringLiteral("现金");
            payment.dueText = due.toString();
            payment.discountText = QStringLiteral("0.00");
            payment.due = due;
            if (m_spec.group) {
                payment.remark = QStringLiteral("华联公司");
                payment.groupNumber = QStringLiteral("00012346");
            } else {
                payment.received = due;
            }
            return std::optional<folios::CheckoutPayment>(payment);
        };
        const folios::CheckoutConfirmResult result =
            folios::CheckoutConfirm(desk.api, desk.login, desk.run.clock(), m_backlog)
                .Run(input, m_progress, m_partial, QStringLiteral("前台"), m_spec.handler, hooks);
        if (counted)
            channel.beforeRequest = plan;
        if (lookAt != 0)
            look();
        // The rows the folio no longer held are gone from the window.
        m_rows.erase(std::remove_if(m_rows.begin(), m_rows.end(),
                                    [&](const QStringList& row) { return result.dropped.contains(folios::RowId(row)); }),
                     m_rows.end());
        // The payment recorded on the due of its dialog, as the folio stood
        // when the dialog returned: the room fees it posts are the same in
        // both; a resumed settlement's due is the account's alone.
        if (m_spec.watch && result.settled && dialogDue && standing && !result.resumed) {
            tavo::Money fees;
            for (const QStringList& row : m_rows)
                if (folios::IsTicked(row))
                    fees = fees.plus(folios::FeeValue(row.value(folios::kFeeCol)).value_or(tavo::Money())).value_or(fees);
            const std::optional<tavo::Money> due = standing->plus(fees);
            if (!due || !(*due == *dialogDue))
                m_spec.watch->faults.append(QStringLiteral("folio %1: a payment of %2 recorded where %3 was due when its dialog returned")
                                                .arg(m_spec.folio, dialogDue->toString(), due ? due->toString() : QStringLiteral("?")));
        }
        const folios::CheckoutOutcome& outcome = result.outcome;
        m_finished = outcome.finished;
        return result.settled && outcome.finished && !outcome.reopened && !outcome.closedBefore ? Reported::Done
                                                                                                 : Reported::Told;
    }
    Reported retry(Desk& desk) override { return m_finished ? Reported::Done : act(desk); }

private:
    Spec m_spec;
    bool m_partial = false;
    bool m_finished = false;
    QList<QStringList> m_rows;
    folios::CheckoutProgress m_progress;
    std::optional<QSet<QString>> m_account;
    // The journal copies this desk's program keeps: its own, as each desk
    // is a program of its own.
    folios::JournalBacklog m_backlog;
};

// ==== end of the folios' settlements

}  // namespace hostra::test::faults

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

// What a settlement's box "账务已经结清" (or "团队账务已经保存") called
// settled and was not, noted by the desks' operations while the box is
// shown: the folio still open, or its account owing. A charge posted before
// the box is then paid; one posted while it is shown finds the folio closed.
inline QStringList& SettledBoxFaults()
{
    static QStringList faults;
    return faults;
}

// Watches the desk's boxes for the folio while it lives.
class SettledBoxWatch {
public:
    SettledBoxWatch(Desk& desk, QString folio) : m_desk(desk), m_folio(std::move(folio))
    {
        m_desk.sink.whileShown = [this](const tavo::ui::RecordingMessageSink::Call& call) {
            if (call.text != folios::kSettledMessage && call.text != folios::kGroupSavedMessage)
                return;
            ProtocolApi& api = m_desk.run.inspector();
            if (ReadChecked(api, folios::FolioRegisterDb(), folios::kRegisterItem, m_folio).found()) {
                SettledBoxFaults().append(QStringLiteral("\"%1\" shown while folio %2 is open").arg(call.text, m_folio));
                return;
            }
            folios::FolioAccount account(api);
            if (account.load(m_folio) && !folios::SettledAccount(account))
                SettledBoxFaults().append(QStringLiteral("\"%1\" shown while folio %2 keeps a balance of %3")
                                              .arg(call.text, m_folio, account.balance().toString()));
        };
    }
    ~SettledBoxWatch() { m_desk.sink.whileShown = nullptr; }
    SettledBoxWatch(const SettledBoxWatch&) = delete;
    SettledBoxWatch& operator=(const SettledBoxWatch&) = delete;

private:
    Desk& m_desk;
    QString m_folio;
};

// What does not hold in the hotel after the desks' operations, and what the
// settlements' boxes called settled and was not.
inline QStringList Invariants(PlanRun& run)
{
    const QStringList folioNumbers{kF0, kF1, kF2, kF3, kF4, kF5};
    QStringList faults = HotelInvariants(run, kRooms, folioNumbers) + StayAndDepartureInvariants(run, kRooms, folioNumbers);
    faults += SettledBoxFaults();
    SettledBoxFaults().clear();
    return faults;
}

// The room fee a check-out window computes for a row in the full band.
inline std::optional<QString> FullBandFee(const QStringList& row, const QDateTime& now)
{
    const folios::RowFeeInput input{row.value(folios::kStatusCol), row.value(folios::kRoomTypeCol),
                                    row.value(folios::kPriceCol), row.value(folios::kArrivalDateCol),
                                    row.value(folios::kArrivalTimeCol)};
    return folios::CheckoutFee(input, folios::FeeBand::Full, PriceTable(), now);
}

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

// What a room change told its clerk: the moves told done, and where their
// guests had to stand then.
struct MoveWatch {
    struct Done {
        QStringList guests;
        QString to;
    };
    QList<Done> done;
    void reset() { done.clear(); }
    // The guests of a move told done that do not stand in its new room.
    QStringList faults(PlanRun& run) const
    {
        QStringList out;
        for (const Done& move : done)
            for (const QString& guest : move.guests)
                if (!StayGuests(run.inspector(), move.to).contains(guest))
                    out.append(QStringLiteral("a room change of %1 to %2 was told done; he is not there").arg(guest, move.to));
        return out;
    }
};

// The guests of a room moved to another, re-confirmed before either desk acts.
class MoveOp final : public DeskOperation {
public:
    // `watch`: the moves desk A (the plan's counted desk) was told done.
    MoveOp(QString from, QString to, std::shared_ptr<MoveWatch> watch = nullptr)
        : m_from(std::move(from)), m_to(std::move(to)), m_watch(std::move(watch))
    {
    }
    void prepare(Desk& desk) override
    {
        const RoomRow oldRoom{m_from, GetKfjbxx(desk.api, m_from)};
        const RoomRow newRoom{m_to, GetKfjbxx(desk.api, m_to)};
        const QString stay = RoomStayService(desk.api, desk.login).GetRmRec(m_from);
        m_guests = StayGuestNames(stay);
        // The window offers the new room with its status as it stands.
        m_listed = ListedStatus(newRoom.record);
        m_buffer = RegistrationBuffer(RegistrationOwner::RoomChange,
                                      PrepareRoomChange(stay, oldRoom, newRoom, QStringLiteral("空调故障")));
    }
    Reported act(Desk& desk) override
    {
        const RoomChangeRequest request{m_from, m_to, QStringLiteral("空调故障"), QStringLiteral("待扫"), m_listed};
        const bool done =
            RoomChangeCommit(desk.api, desk.login, m_register).run(request, m_buffer) == RoomChangeCommit::Result::Done;
        if (done && m_watch && &desk.api == static_cast<ProtocolApi*>(&desk.run.api()))
            m_watch->done.append({m_guests, m_to});
        return done ? Reported::Done : Reported::Told;
    }

private:
    static QStringList StayGuestNames(const QString& stay)
    {
        QStringList names;
        for (const auto& [slot, block] : RecordsOf(stay))
            if (!tavo::TrimBlanks(block).isEmpty())
                names.append(tavo::TrimBlanks(tavo::GetTagValue(block, QStringLiteral("客人姓名"))));
        return names;
    }

    QString m_from, m_to, m_listed;
    std::shared_ptr<MoveWatch> m_watch;
    QStringList m_guests;
    folios::FrontdeskFolioRegister m_register;
    RegistrationBuffer m_buffer;
};

// A catering charge posted as the fee window posts it: the right and the
// folio checked, the entry written, the folio's standing read again.
class PostingOp final : public DeskOperation {
public:
    explicit PostingOp(const QString& amount, QString folio = kF1) : m_amount(amount), m_folio(std::move(folio)) {}
    Reported act(Desk& desk) override
    {
        if (folios::CheckPosting(desk.api, CurrentSession(), m_folio) != folios::PostingRefusal::None)
            return Reported::Told;
        const QString record = folios::CateringRecord(
            {QStringLiteral("酒水"), QStringLiteral("餐厅"), QString(), QString(), QStringLiteral("101"),
             QStringLiteral("张三"), *tavo::Money::Parse(m_amount), QString()},
            folios::Clerk{QStringLiteral("前台"), QStringLiteral("收银员")}, desk.run.clock().now());
        folios::ChargeLedger ledger(desk.api, desk.login, desk.run.clock());
        const folios::PostingResult result =
            ledger.SaveBills(m_folio, int(folios::ChargeKind::Catering), record,
                             [&] { return folios::ReadFolioStanding(desk.api, m_folio); });
        return result.folioWritten && !result.folioClosed ? Reported::Done : Reported::Told;
    }

private:
    QString m_amount;
    QString m_folio;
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
        for (QStringList& row : m_rows)
            row[folios::kFeeCol] = FullBandFee(row, now).value_or(QString());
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
        const QDateTime now = desk.run.clock().now();
        hooks.feeOf = [now](const QStringList& row) { return FullBandFee(row, now); };
        const SettledBoxWatch box(desk, m_folio);
        const folios::CheckoutConfirmResult result =
            folios::CheckoutConfirm(desk.api, desk.login, desk.run.clock())
                .Run(input, m_progress, false, QStringLiteral("前台"), QStringLiteral("收银员"), hooks);
        // The window lists the folio anew: the clerk confirms those rows.
        if (result.relisted)
            m_rows = *result.relisted;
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
    explicit DepositOp(QString folio = kF1, QString amount = QStringLiteral("300"))
        : m_folio(std::move(folio)), m_amount(std::move(amount))
    {
    }
    Reported act(Desk& desk) override
    {
        FolioClaims claims(desk.api, desk.login);
        refusal = folios::CheckClaimedPosting(claims, CurrentSession(), m_folio);
        if (refusal != folios::PostingRefusal::None)
            return Reported::Told;
        const QString record = folios::DepositRecord(
            {QStringLiteral("现金押金"), QStringLiteral("现金"), QStringLiteral("张三"), *tavo::Money::Parse(m_amount),
             QStringLiteral("收据B7")},
            folios::Clerk{QStringLiteral("前台"), QStringLiteral("收银员")}, desk.run.clock().now());
        folios::ChargeLedger ledger(claims.api(), desk.login, desk.run.clock());
        const folios::PostingResult result =
            ledger.SaveBills(m_folio, int(folios::ChargeKind::Deposit), record,
                             [&] { return folios::ReadFolioStanding(claims.api(), m_folio); });
        return result.folioWritten && !result.folioClosed ? Reported::Done : Reported::Told;
    }

    // Why the last act wrote nothing (the window tells it).
    folios::PostingRefusal refusal = folios::PostingRefusal::None;

private:
    QString m_folio, m_amount;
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
// registration gives (入住房态), as the board and the desk read them: the
// check-in status 住房 is sold too (a room with a free bed), as a real
// hotel lists it.
inline void BuildBoardHotel(PlanRun& run)
{
    BuildHotel(run);
    Entries(run.inspector(), QStringLiteral("可售房态"),
            {QStringLiteral("空房"), QStringLiteral("住房"), QStringLiteral("散客")});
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
        // The stay is judged with its guests' folios; a change whose room got
        // its guests' status back at once is told refused.
        folios::FrontdeskFolioRegister folioRegister(&desk.api);
        const StatusWrite write = ChangeRoomStatus(desk.api, desk.login, folioRegister, m_room, m_listed, m_status,
                                                   {QStringLiteral("住房"), QStringLiteral("散客")});
        if (!write.written || write.guests.restored || write.guests.unread || write.guests.failed)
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

// A guest checked into a room as the check-in desk makes it, its window
// opened when it acts: the room listed with its status as it stands, the
// registration prepared from the room's stay as the desk reads it (with its
// guests' folios), the guest registered in the first bed it offers, and
// committed. With no bed offered the registration is empty and the commit
// tells so.
class DeskCheckInOp final : public DeskOperation {
public:
    DeskCheckInOp(QString name, QString folio, QString room)
        : m_name(std::move(name)), m_folio(std::move(folio)), m_room(std::move(room))
    {
    }
    Reported act(Desk& desk) override
    {
        const QString record = GetKfjbxx(desk.api, m_room);
        const QString listed = ListedStatus(record);
        const QList<ChosenRoom> chosen{{m_room, listed, tavo::GetTagValue(record, QStringLiteral("客房类型")),
                                        RoomGridCell(QStringLiteral("床位数"), record).toInt()}};
        const std::optional<QString> prepared = PrepareRegistration(desk.api, desk.login, m_register, QString(), chosen);
        if (!prepared)
            return Reported::Told;
        const QString element = tavo::GetTagValue(*prepared, m_room);
        m_offered = tavo::ClientTag::GetTagNameAt(element, 1);
        QString registration;
        if (!m_offered.isEmpty()) {
            const bool shared = IsSharedStatus(listed);
            QString block = HotelGuest(m_name, m_folio, m_room, m_offered.mid(2).toInt(),
                                       shared ? listed : QStringLiteral("住房"), QStringLiteral("2027-03-09 12:30"),
                                       QString(), QStringLiteral("180"), true);
            if (shared)
                block = tavo::ClientTag::SetTagValue(block, QStringLiteral("散住"), QStringLiteral("1"));
            registration = tavo::ClientTag::SetTagValue(QString(), m_room, Slot(m_offered.mid(2).toInt(), block));
        }
        RegistrationBuffer buffer(RegistrationOwner::CheckIn, registration);
        QList<ChosenRoom> left = chosen;
        CheckInCommit commit(desk.api, desk.login, m_register, [](const QString&) { return QString(); });
        return commit.run(buffer, left) == CheckInCommit::Result::Done ? Reported::Done : Reported::Told;
    }
    // The bed the registration offered first ("客人02"; "" none).
    const QString& offered() const { return m_offered; }

private:
    QString m_name, m_folio, m_room;
    QString m_offered;
    folios::FrontdeskFolioRegister m_register;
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
// the board set (and was not told failed) still stands while the room holds
// nobody: no check-in sold the room over it. (An operation that had written
// the room's record before the board decided, and its guests into the stay
// after the board's change, gives the room their status back.)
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
        if (tavo::TrimBlanks(now) != tavo::TrimBlanks(status) && StayGuests(run.inspector(), room).isEmpty())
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

// What the settlements of a run told their clerks, for desks that stop and
// resume: no two desks told the folio settled, and desk A (the plan's
// counted desk, the one that stopped) opened its payment dialog at most once
// and was never asked to take a changed due (a desk that took the folio
// over settled it meanwhile: nothing more is to be paid here).
struct OutcomeWatch {
    QStringList faults;
    int settled = 0;
    void reset()
    {
        faults.clear();
        settled = 0;
    }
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
        std::shared_ptr<OutcomeWatch> outcomes;
        // The fee the operator typed into every row (none: each computed).
        std::optional<QString> fee;
        // The clerk who confirms it (经办人).
        QString handler = QStringLiteral("收银员");
        // What happens while the payment dialog is open (before the clerk
        // confirms it), e.g. the desk freezing while another takes over.
        std::function<void()> whilePaying;
        // The clerk confirms the rows listed anew at once (once).
        bool confirmRelisted = false;
        // The discount the clerk grants in the payment dialog (no more than
        // the due asked).
        tavo::Money discount;
        // Where the dues its payment dialogs asked are noted (none: not noted).
        std::shared_ptr<QList<tavo::Money>> dues;
    };
    // The payment dialogs the last act opened.
    int dialogs() const { return m_dialogs; }
    explicit SettleOp(Spec spec) : m_spec(std::move(spec)) {}
    void prepare(Desk& desk) override
    {
        const QDateTime now = desk.run.clock().now();
        m_rows = folios::TickedForCheckout(folios::LoadCheckoutListing(desk.api, desk.login, m_spec.folio).rows, now);
        int ticked = 0;
        for (QStringList& row : m_rows) {
            row[folios::kFeeCol] = m_spec.fee.value_or(FullBandFee(row, now).value_or(QString()));
            if (!m_spec.rooms.isEmpty() && !m_spec.rooms.contains(row.value(folios::kRoomCol)))
                row[folios::kTickCol] = QString();
            ticked += folios::IsTicked(row) ? 1 : 0;
        }
        m_partial = ticked < m_rows.size();
    }
    Reported act(Desk& desk) override
    {
        const Reported reported = confirm(desk);
        return m_relisted && m_spec.confirmRelisted ? confirm(desk) : reported;
    }
    Reported retry(Desk& desk) override { return m_finished ? Reported::Done : act(desk); }

private:
    // One click of 确认.
    Reported confirm(Desk& desk)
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
        int dialogs = 0;
        hooks.takePayment = [&](const tavo::Money& due) {
            ++dialogs;
            if (m_spec.dues)
                m_spec.dues->append(due);
            if (m_spec.whilePaying)
                m_spec.whilePaying();
            dialogDue = due;
            standing.reset();
            if (counted)
                lookAt = channel.count() + 2;
            else
                look();
            folios::CheckoutPayment payment;
            payment.method = m_spec.group ? QStringLiteral("挂账") : QStringLiteral("现金");
            payment.dueText = due.toString();
            payment.discount = std::clamp(m_spec.discount, tavo::Money(), std::max(due, tavo::Money()));
            payment.discountText = payment.discount.toString();
            payment.due = due;
            if (m_spec.group) {
                payment.remark = QStringLiteral("华联公司");
                payment.groupNumber = QStringLiteral("00012346");
            } else {
                payment.received = due.minus(payment.discount).value_or(due);
            }
            return std::optional<folios::CheckoutPayment>(payment);
        };
        const QDateTime now = desk.run.clock().now();
        hooks.feeOf = [&](const QStringList& row) {
            return m_spec.fee ? m_spec.fee : FullBandFee(row, now);
        };
        const int mark = int(desk.sink.calls.size());
        folios::CheckoutConfirmResult result;
        {
            const SettledBoxWatch box(desk, m_spec.folio);
            result = folios::CheckoutConfirm(desk.api, desk.login, desk.run.clock(), m_backlog)
                         .Run(input, m_progress, m_partial, QStringLiteral("前台"), m_spec.handler, hooks);
        }
        if (counted)
            channel.beforeRequest = plan;
        if (lookAt != 0)
            look();
        // The rows the folio no longer held are gone from the window; rows
        // listed anew take the window's place, for the clerk to confirm.
        m_relisted = result.relisted && !result.settled;
        if (result.relisted) {
            m_rows = *result.relisted;
            int ticked = 0;
            for (const QStringList& row : m_rows)
                ticked += folios::IsTicked(row) ? 1 : 0;
            m_partial = ticked < m_rows.size();
        }
        m_rows.erase(std::remove_if(m_rows.begin(), m_rows.end(),
                                    [&](const QStringList& row) { return result.dropped.contains(folios::RowId(row)); }),
                     m_rows.end());
        m_dialogs = dialogs;
        if (m_spec.outcomes && counted) {
            if (dialogs > 1)
                m_spec.outcomes->faults.append(
                    QStringLiteral("desk A opened the payment dialog of folio %1 %2 times").arg(m_spec.folio).arg(dialogs));
            for (int c = mark; c < desk.sink.calls.size(); ++c)
                if (desk.sink.calls.at(c).text.startsWith(QStringLiteral("应收金额已变为")))
                    m_spec.outcomes->faults.append(QStringLiteral("desk A was told: ") + desk.sink.calls.at(c).text);
        }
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
        const bool done = result.settled && outcome.finished && !outcome.reopened && !outcome.closedBefore;
        if (done && m_spec.outcomes && ++m_spec.outcomes->settled > 1)
            m_spec.outcomes->faults.append(QStringLiteral("two desks were told folio %1 settled").arg(m_spec.folio));
        return done ? Reported::Done : Reported::Told;
    }

    Spec m_spec;
    int m_dialogs = 0;
    bool m_relisted = false;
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

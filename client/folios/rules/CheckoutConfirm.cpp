#include "client/folios/rules/CheckoutConfirm.h"

#include "client/common/rules/FolioClaims.h"
#include "client/common/rules/ReadChecked.h"
#include "client/folios/rules/CheckoutListing.h"
#include "client/folios/rules/CheckoutReading.h"
#include "client/folios/rules/FolioPaths.h"
#include "client/folios/rules/PostingChecks.h"
#include "client/frontdesk/rules/DeskClaims.h"
#include "shared/ui/MessageSink.h"

#include <algorithm>

namespace hostra::folios {

CheckoutConfirm::CheckoutConfirm(ProtocolApi& api, LoginState& login, ClockService& clock, JournalBacklog& backlog)
    : m_api(api), m_login(login), m_clock(clock), m_backlog(backlog)
{
}

CheckoutConfirmResult CheckoutConfirm::Run(CheckoutInput input, CheckoutProgress& progress, bool partial,
                                           const QString& dept, const QString& handler,
                                           const CheckoutConfirmHooks& hooks)
{
    CheckoutConfirmResult result;
    const auto alive = [&hooks] { return !hooks.alive || hooks.alive(); };
    FolioClaims claims(m_api, m_login);
    const ClaimTake taken = claims.take({input.folio});
    if (taken != ClaimTake::Taken) {
        TellClaimsNotTaken(taken, claims, kClaimFailedMessage, kFolioBusyTitle);
        return result;
    }
    if (!alive())
        return result;
    ProtocolApi& api = claims.api();
    // A settlement stopped by a failed write resumes with its payment; one
    // that wrote nothing starts afresh, nothing of a cancelled one kept.
    const bool resuming = progress.payment.has_value() || progress.started();
    if (!resuming)
        progress = CheckoutProgress{};
    progress.bind(input.folio);
    // A new settlement that stops before it writes keeps nothing: what its
    // reading took into the progress is read again at the next confirm.
    const auto stop = [&]() {
        if (!resuming && alive())
            progress = CheckoutProgress{};
        return result;
    };
    // A full settlement releases every guest of the folio; a partial one
    // those of its ticked rows. A resumed one is full with its payment.
    const bool full = resuming ? progress.payment.has_value() : !partial;

    // The writes of the folio the workstation could not confirm, another
    // window's or a program's that stopped since (this settlement's own are
    // settled by its writes), are settled first: the reading then finds
    // what stands.
    if (!SettleKeptWrites(api, m_login, m_clock, progress) || !alive())
        return stop();
    // Decided on what stands under the claim, not on what the window listed.
    const CheckoutReading reading = ReadCheckoutFolio(api, m_login, input.folio, input.rows, progress, m_clock.today());
    if (!alive())
        return result;
    switch (reading.outcome) {
    case CheckoutReading::Outcome::ListingFailed:
        tavo::ui::Messages().showMessage(kListingIncompleteMessage, kCheckTitle);
        return stop();
    case CheckoutReading::Outcome::AccountFailed:
        tavo::ui::Messages().showMessage(kIncompleteDueMessage, kCheckTitle);
        return stop();
    case CheckoutReading::Outcome::Read:
        break;
    }
    // The window shows the account a new full settlement decides on.
    if (!resuming && !partial && hooks.accountRead) {
        hooks.accountRead(reading.account);
        if (!alive())
            return result;
    }
    if (!reading.registered) {
        // Settled (or never opened): only this settlement's own closing,
        // sent before, is left to settle, by the commit. A settlement that
        // closed it and never listed it (its desk stopped) has it listed.
        if (!resuming) {
            ListSettledClosing(api, m_login, m_clock, input.folio);
            if (!alive())
                return result;
            tavo::ui::Messages().showMessage(kFolioNotOpenMessage, kCheckTitle);
            return stop();
        }
    } else {
        // The guests not listed where they stand whom this settlement would
        // release: every one for a full settlement (its closing releases
        // the folio's every room), those standing in a ticked room row's
        // room for a partial one (a bed row releases its own guest alone).
        QList<UnlistedGuest> unlisted;
        for (const UnlistedGuest& guest : reading.unlisted) {
            bool released = full;
            for (const QStringList& row : reading.rows)
                released = released || (IsTicked(row) && !IsBedRow(row) && row.value(kRoomCol) == guest.guest.room);
            if (released)
                unlisted.append(guest);
        }
        QSet<QString> kept;
        for (const QStringList& row : reading.rows)
            kept.insert(RowId(row));
        for (const QStringList& row : input.rows)
            if (!kept.contains(RowId(row)))
                result.dropped.insert(RowId(row));
        input.rows = reading.rows;
        // A guest who moved is told where he went, with the rows listed
        // anew, not as one who left.
        QStringList dropped;
        for (const QStringList& row : reading.droppedRows) {
            const bool moved = std::any_of(unlisted.cbegin(), unlisted.cend(), [&row](const UnlistedGuest& guest) {
                return guest.from == row.value(kRoomCol) &&
                       tavo::TrimBlanks(guest.guest.name) == tavo::TrimBlanks(row.value(kGuestCol));
            });
            if (!moved)
                dropped.append(row.value(kRoomCol) + row.value(kGuestCol));
        }
        if (!dropped.isEmpty())
            tavo::ui::Messages().showMessage(DroppedRowsMessage(dropped), kCheckTitle);
        if (!alive())
            return result;
        result.resumed = TakeReadingIntoProgress(reading, progress);
        if (result.resumed) {
            tavo::ui::Messages().showMessage(ResumedSettlementMessage(input.folio), kCheckTitle);
            if (!alive())
                return result;
        }
        if (!unlisted.isEmpty()) {
            // Listed anew as the folio stands, each such guest's room with
            // its fee. Nothing is paid or written on rows the clerk has not
            // seen; a settlement whose money is recorded already goes on
            // with them, its payment dialog taking what the account then
            // owes, once every fee is decided.
            const QList<QStringList> again = RowsListedAgain(reading, unlisted, full, m_clock.now(), hooks.feeOf);
            result.relisted = again;
            if (hooks.relisted) {
                hooks.relisted(again);
                if (!alive())
                    return result;
            }
            QStringList guests;
            for (const UnlistedGuest& guest : unlisted)
                guests.append(guest.text());
            tavo::ui::Messages().showMessage(RelistedMessage(guests), kCheckTitle);
            if (!alive())
                return result;
            const bool paid = full && progress.payment && PaymentRecorded(progress);
            if (!paid || CheckCheckoutRows(again, true).outcome == CheckoutCheck::Outcome::FeeMissing)
                return stop();
            input.rows = again;
        }
        // A partial settlement all of whose rows left meanwhile has nothing
        // left to settle.
        const bool anyTicked = std::any_of(input.rows.cbegin(), input.rows.cend(), IsTicked);
        if (!anyTicked && (partial || (resuming && !progress.payment)))
            return stop();
    }
    if (!resuming && partial) {
        if (!hooks.confirmPartial || !hooks.confirmPartial() || !alive())
            return stop();
    } else if (!resuming) {
        const std::optional<CheckoutPayment> payment =
            takePayment(claims, input, progress, reading.account, hooks, result);
        if (!payment)
            return stop();
        progress.payment = payment;
    } else if (progress.payment && reading.registered) {
        const std::optional<tavo::Money> due = DueAsItStands(reading.account, input.rows, progress);
        if (!due) {
            tavo::ui::Messages().showMessage(kIncompleteDueMessage, kCheckTitle);
            return result;
        }
        if (!PaymentRecorded(progress)) {
            // The money taken before is not recorded yet: it is, only on the
            // due it was taken for.
            if (!(*due == progress.payment->due)) {
                tavo::ui::Messages().showMessage(DueChangedMessage(*due), kCheckTitle);
                progress.payment.reset();
                if (hooks.accountRead)
                    hooks.accountRead(reading.account);
                const std::optional<CheckoutPayment> payment =
                    takePayment(claims, input, progress, reading.account, hooks, result);
                if (!payment)
                    return result;
                progress.payment = payment;
            }
        } else if (progress.keptEntries().isEmpty()) {
            // Recorded: what the account then owes beyond what is left to
            // post of that payment (a room listed anew, a fee changed, a
            // charge posted since) is taken as a further payment, before
            // any guest leaves. Its entries take the place of those of the
            // first payment not posted yet, which it covers.
            const std::optional<tavo::Money> left = PaymentStillToPost(progress);
            const std::optional<tavo::Money> further = left ? due->minus(*left) : std::nullopt;
            if (!further) {
                tavo::ui::Messages().showMessage(kIncompleteDueMessage, kCheckTitle);
                return result;
            }
            if (!further->isZero()) {
                if (!result.relisted)
                    tavo::ui::Messages().showMessage(DueChangedMessage(*due), kCheckTitle);
                if (hooks.accountRead)
                    hooks.accountRead(reading.account);
                const std::optional<CheckoutPayment> payment =
                    takePayment(claims, input, progress, reading.account, hooks, result);
                if (!payment)
                    return result;
                progress.payment = payment;
                progress.entries.clear();
                progress.resumed = true;
            }
        }
    }
    CheckoutCommit commit(api, m_login, m_clock, m_backlog);
    commit.setClaimCheck([&claims] { return claims.renewIfDue(); });
    if (!claims.tookOver())
        commit.setReadDepartures(reading.departures);
    result.outcome = commit.Run(input, progress, dept, handler);
    result.settled = true;
    result.claimLost = result.outcome.claimLost;
    if (claims.lost())
        withdrawLate(input.folio, progress, result.outcome);
    return result;
}

std::optional<CheckoutPayment> CheckoutConfirm::takePayment(FolioClaims& claims, CheckoutInput& input,
                                                            const CheckoutProgress& progress, FolioAccount account,
                                                            const CheckoutConfirmHooks& hooks,
                                                            CheckoutConfirmResult& result)
{
    ProtocolApi& api = claims.api();
    const auto alive = [&hooks] { return !hooks.alive || hooks.alive(); };
    for (bool shown = true;; shown = false) {
        if (!shown && hooks.accountRead)
            hooks.accountRead(account);
        if (!alive())
            return std::nullopt;
        // The due from the account as it stands under the claim: every
        // charge posted before it is paid too.
        const std::optional<tavo::Money> due =
            account.complete() ? DueAsItStands(account, input.rows, progress) : std::nullopt;
        if (!due) {
            tavo::ui::Messages().showMessage(kIncompleteDueMessage, kCheckTitle);
            return std::nullopt;
        }
        const std::optional<CheckoutPayment> payment = hooks.takePayment ? hooks.takePayment(*due) : std::nullopt;
        if (!alive() || !payment)
            return std::nullopt;
        // The dialog may have waited past the lease on a desk that froze
        // meanwhile: another desk may have taken the folio over and settled
        // it. The money is recorded only while the claim holds, and the
        // account read again is decided on only while it held through the
        // reads too.
        const auto claimLost = [&] {
            if (claims.renewIfDue())
                return false;
            result.claimLost = true;
            tavo::ui::Messages().showMessage(PaymentClaimLostMessage(input.folio), kCheckTitle);
            return true;
        };
        if (claimLost())
            return std::nullopt;
        // A charge posted at another desk while the dialog was open (a
        // posting takes no claim) changes the due: the payment is recorded
        // only on the due it was taken for.
        FolioAccount again(api);
        again.load(input.folio);
        if (!alive() || claimLost())
            return std::nullopt;
        if (again.state() == FolioState::Closed) {
            tavo::ui::Messages().showMessage(kFolioNotOpenMessage, kCheckTitle);
            return std::nullopt;
        }
        // A fee of a departure this settlement is to charge, written late
        // meanwhile by the desk it took over from, is withdrawn after the
        // settlement: never in the due.
        const std::optional<tavo::Money> late = LateDepartureFees(account, again, input.rows, progress);
        const std::optional<tavo::Money> asItStands =
            again.complete() ? DueAsItStands(again, input.rows, progress) : std::nullopt;
        const std::optional<tavo::Money> now = asItStands && late ? asItStands->minus(*late) : std::nullopt;
        if (!now) {
            tavo::ui::Messages().showMessage(kIncompleteDueMessage, kCheckTitle);
            return std::nullopt;
        }
        account = again;
        if (!(*now == *due)) {
            tavo::ui::Messages().showMessage(DueChangedMessage(*now), kCheckTitle);
            continue;
        }
        if (hooks.accountRead)
            hooks.accountRead(account);
        // The log names the amounts the due was computed from, and an entry
        // the due did not hold is found after closing.
        input.charges = account.charges().toString();
        input.received = account.received().toString();
        input.roomFees = FeesToPost(input.rows, progress).value_or(tavo::Money()).toString();
        input.accountKnown = true;
        input.accountEntries = AccountEntryIds(account);
        return payment;
    }
}

QStringList CheckoutConfirm::FoliosClosingKept()
{
    const QString kind = FolioScope(QString()).kind;
    QStringList folios;
    for (const KeptWrite& entry : ProgramWriteKeeper().entries())
        if (entry.scope.kind == kind && entry.database == FolioRegisterDb() && entry.item == kRegisterItem &&
            entry.operation == KeptOperation::Delete && !folios.contains(entry.key))
            folios.append(entry.key);
    return folios;
}

void CheckoutConfirm::ListClosing(const QString& folio)
{
    FolioClaims claims(m_api, m_login);
    if (claims.take({folio}) != ClaimTake::Taken)
        return;
    ProtocolApi& api = claims.api();
    CheckoutProgress progress;
    progress.bind(folio);
    // This workstation's closing of it first: found gone through, listed.
    for (const UnconfirmedWrites::Entry& entry : progress.unconfirmed.entries()) {
        if (entry.database != FolioRegisterDb() || entry.item != kRegisterItem || entry.key != folio)
            continue;
        const std::optional<WriteSettlement> settled = progress.unconfirmed.settle(api, entry.database, entry.item, entry.key);
        if (!settled || !settled->written())
            continue;
        const QDate day = QDate::fromString(entry.subject.section(QLatin1Char(' '), 1), Qt::ISODate);
        if (FolioRegister(api, m_login, m_clock, &progress.unconfirmed).ListClosedOnce(folio, day).isEmpty())
            progress.unconfirmed.keepAgain(entry);
    }
    const CheckedRead registered = ReadChecked(api, FolioRegisterDb(), kRegisterItem, folio);
    if (registered.outcome == ReadOutcome::Missing ||
        (registered.outcome == ReadOutcome::Found && tavo::TrimBlanks(registered.value).isEmpty()))
        ListSettledClosing(api, m_login, m_clock, folio);
}

void CheckoutConfirm::withdrawLate(const QString& folio, CheckoutProgress& progress, const CheckoutOutcome& outcome)
{
    // The claim is gone: another desk took the folio over after the lease.
    // Its reading saw every entry of this settlement that stood by then (and
    // wrote the journal copies they lacked); the one request that passed
    // the claim's check before this desk stalled may have landed after it.
    // The folio's standing tells: closed on an account that no longer
    // balances, it was settled without that entry, and the entry goes. One
    // the account balances with is the other desk's count (its own equal
    // entry, or this one seen by its reading) and stays.
    ChargeLedger ledger(m_api, m_login, m_clock, m_backlog);
    ledger.DropCopiesStanding(folio);
    const std::optional<CheckoutProgress::PostedEntry> last =
        progress.lastPosted ? progress.lastPosted : outcome.lastPosted;
    if (last && ReadFolioStanding(m_api, folio) == FolioStanding::Closed) {
        FolioAccount account(m_api);
        const bool unbalanced = account.load(folio) && account.complete() && !SettledAccount(account);
        const CheckoutProgress::PostedEntry entry = *last;
        const QString db = FolioChargeDb(folio);
        const QString item = ChargeItemName(entry.kind);
        bool withdrawn = false;
        if (unbalanced && m_backlog.holds(db, item, entry.key, false, entry.record)) {
            // Its journal copy was never written: the entry alone goes.
            withdrawn = DeleteSettled(m_api, db, item, entry.key, entry.record).written();
            if (withdrawn)
                m_backlog.drop(db, item, entry.key, false, entry.record);
        } else if (unbalanced) {
            withdrawn = ledger.DelBills(folio, int(entry.kind), entry.key).folioWritten;
        }
        if (withdrawn) {
            progress.posted.remove(EntryId(entry.kind, entry.key));
            progress.entries.remove(entry.name);
            progress.feeLines.remove(entry.row);
            progress.lastPosted.reset();
            tavo::ui::Messages().showMessage(WithdrawnMessage(folio, entry.name), kCheckTitle);
        }
    }
    // The copies of what stands in the folio as the other desk counted it.
    ledger.WriteKeptCopies();
}

}  // namespace hostra::folios

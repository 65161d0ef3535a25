#include "client/folios/rules/CheckoutConfirm.h"

#include "client/common/rules/FolioClaims.h"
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

    // Decided on what stands under the claim, not on what the window listed.
    const CheckoutReading reading = ReadCheckoutFolio(api, m_login, input.folio, input.rows, progress);
    if (!alive())
        return result;
    switch (reading.outcome) {
    case CheckoutReading::Outcome::ListingFailed:
        tavo::ui::Messages().showMessage(kListingIncompleteMessage, kCheckTitle);
        return result;
    case CheckoutReading::Outcome::AccountFailed:
        tavo::ui::Messages().showMessage(kIncompleteDueMessage, kCheckTitle);
        return result;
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
        // sent before, is left to settle, by the commit.
        if (!resuming) {
            tavo::ui::Messages().showMessage(kFolioNotOpenMessage, kCheckTitle);
            return result;
        }
    } else {
        QSet<QString> kept;
        for (const QStringList& row : reading.rows)
            kept.insert(RowId(row));
        for (const QStringList& row : input.rows)
            if (!kept.contains(RowId(row)))
                result.dropped.insert(RowId(row));
        input.rows = reading.rows;
        if (!reading.dropped.isEmpty())
            tavo::ui::Messages().showMessage(DroppedRowsMessage(reading.dropped), kCheckTitle);
        if (!alive())
            return result;
        result.resumed = TakeReadingIntoProgress(reading, progress);
        if (result.resumed) {
            tavo::ui::Messages().showMessage(ResumedSettlementMessage(input.folio), kCheckTitle);
            if (!alive())
                return result;
        }
        // A partial settlement all of whose rows left meanwhile has nothing
        // left to settle.
        const bool anyTicked = std::any_of(input.rows.cbegin(), input.rows.cend(), IsTicked);
        if (!anyTicked && (partial || (resuming && !progress.payment)))
            return result;
    }
    if (!resuming && partial) {
        if (!hooks.confirmPartial || !hooks.confirmPartial() || !alive())
            return result;
    } else if (!resuming) {
        const std::optional<CheckoutPayment> payment = takePayment(api, input, progress, reading.account, hooks);
        if (!payment)
            return result;
        progress.payment = payment;
    } else if (progress.payment && !PaymentRecorded(progress)) {
        // The money taken before is not recorded yet: it is, only on the due
        // it was taken for.
        const std::optional<tavo::Money> due = DueAsItStands(reading.account, input.rows, progress);
        if (!due) {
            tavo::ui::Messages().showMessage(kIncompleteDueMessage, kCheckTitle);
            return result;
        }
        if (!(*due == progress.payment->due)) {
            tavo::ui::Messages().showMessage(DueChangedMessage(*due), kCheckTitle);
            progress.payment.reset();
            if (hooks.accountRead)
                hooks.accountRead(reading.account);
            const std::optional<CheckoutPayment> payment = takePayment(api, input, progress, reading.account, hooks);
            if (!payment)
                return result;
            progress.payment = payment;
        }
    }
    result.outcome = CheckoutCommit(api, m_login, m_clock, m_backlog).Run(input, progress, dept, handler);
    result.settled = true;
    if (claims.lost())
        withdrawLate(input.folio, progress, result.outcome);
    return result;
}

std::optional<CheckoutPayment> CheckoutConfirm::takePayment(ProtocolApi& api, CheckoutInput& input,
                                                            const CheckoutProgress& progress, FolioAccount account,
                                                            const CheckoutConfirmHooks& hooks)
{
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
        // A charge posted at another desk while the dialog was open (a
        // posting takes no claim) changes the due: the payment is recorded
        // only on the due it was taken for.
        FolioAccount again(api);
        again.load(input.folio);
        if (!alive())
            return std::nullopt;
        const std::optional<tavo::Money> now =
            again.complete() ? DueAsItStands(again, input.rows, progress) : std::nullopt;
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

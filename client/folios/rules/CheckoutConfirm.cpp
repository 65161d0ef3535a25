#include "client/folios/rules/CheckoutConfirm.h"

#include "client/common/rules/FolioClaims.h"
#include "client/folios/rules/CheckoutListing.h"
#include "client/folios/rules/PostingChecks.h"
#include "client/frontdesk/rules/DeskClaims.h"
#include "shared/ui/MessageSink.h"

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
    // A settlement stopped by a failed write resumes with its payment.
    const bool resuming = progress.payment.has_value() || progress.started();
    if (!resuming) {
        if (partial) {
            if (!hooks.confirmPartial || !hooks.confirmPartial() || !alive())
                return result;
        } else {
            // The due from the account as it stands under the claim: every
            // charge posted before it is paid too.
            FolioAccount account(api);
            account.load(input.folio);
            if (!alive())
                return result;
            if (hooks.accountRead)
                hooks.accountRead(account);
            if (!alive())
                return result;
            if (account.state() == FolioState::Closed) {
                tavo::ui::Messages().showMessage(kFolioNotOpenMessage, kCheckTitle);
                return result;
            }
            const CheckoutTotals totals = SumTickedRows(input.rows);
            const std::optional<tavo::Money> owed =
                totals.roomFees ? totals.roomFees->plus(account.charges()) : std::nullopt;
            const std::optional<tavo::Money> due = owed ? owed->minus(account.received()) : std::nullopt;
            if (!account.complete() || !due) {
                tavo::ui::Messages().showMessage(kIncompleteDueMessage, kCheckTitle);
                return result;
            }
            const std::optional<CheckoutPayment> payment = hooks.takePayment ? hooks.takePayment(*due) : std::nullopt;
            if (!alive() || !payment)
                return result;
            progress = CheckoutProgress{};
            progress.payment = payment;
            // The log names the amounts the due was computed from, and an
            // entry the due did not hold is found after closing.
            input.charges = account.charges().toString();
            input.received = account.received().toString();
            input.roomFees = totals.roomFees->toString();
            input.accountKnown = true;
            input.accountEntries = AccountEntryIds(account);
        }
    }
    result.outcome = CheckoutCommit(api, m_login, m_clock, m_backlog).Run(input, progress, dept, handler);
    result.settled = true;
    return result;
}

}  // namespace hostra::folios

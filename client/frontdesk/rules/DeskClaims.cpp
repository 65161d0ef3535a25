/*
 * Shows at most one message for a claim attempt: the claims supply the text for a busy folio, the
 * caller supplies the one for a failure, and other results stay silent.
 */
#include "client/frontdesk/rules/DeskClaims.h"

#include "shared/ui/MessageSink.h"

namespace hostra {

void TellClaimsNotTaken(ClaimTake result, const FolioClaims& claims, const QString& failed,
                        const QString& failedTitle)
{
    switch (result) {
    case ClaimTake::Taken:
    case ClaimTake::CannotCompare:
        return;
    case ClaimTake::Busy:
        tavo::ui::Messages().showMessage(claims.busyMessage(), kFolioBusyTitle);
        return;
    case ClaimTake::Failed:
        tavo::ui::Messages().showMessage(failed, failedTitle);
        return;
    }
}

}  // namespace hostra

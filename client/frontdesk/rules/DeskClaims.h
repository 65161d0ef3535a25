// The front desk's side of the folio claims: what the clerk is told when an
// operation could not take the claims on the folios it decides on.
#pragma once

#include "client/common/rules/FolioClaims.h"

#include <QString>

namespace hostra {

inline const QString kFolioBusyTitle = QStringLiteral("请稍后再试");

// Tells why the claims were not taken: a folio held at another desk
// ("结账号%1正在其他工作站处理，请稍后再试"), or `failed` under `failedTitle`
// when a request went unanswered. A server that does not compare was told
// already. Nothing is told for Taken.
void TellClaimsNotTaken(ClaimTake result, const FolioClaims& claims, const QString& failed,
                        const QString& failedTitle);

}  // namespace hostra

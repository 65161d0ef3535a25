/*
 * Judges a room's status as it stands at commit time: the answers that need no server call come
 * first, and the category is fetched only when they leave the question open.
 */
#include "client/frontdesk/rules/SellableStatus.h"

#include "client/common/rules/CategoryRules.h"
#include "client/frontdesk/rules/RoomStatusRules.h"
#include "shared/text/TextUtil.h"

namespace hostra {

std::optional<bool> SellableStatus::soldOut(ProtocolApi& api, const QString& now, const QString& listed,
                                            const QString& own)
{
    const auto named = [](const QString& status) {
        const QString trimmed = tavo::TrimBlanks(status);
        return trimmed.isEmpty() ? QStringLiteral("空房") : trimmed;
    };
    const QString status = named(now);
    if (status == named(listed) || status == named(own) || IsDeskOnlyStatus(status))
        return false;
    if (!m_sellable) {
        bool answered = true;
        const QStringList sellable = ParaListEntries(api, CategoryDatabase(), kSellableStatusCategory, &answered);
        // Returning before the assignment leaves m_sellable empty, so the next call asks the
        // server again instead of keeping a lost read.
        if (!answered)
            return std::nullopt;
        m_sellable = sellable;
    }
    return !m_sellable->contains(status);
}

}  // namespace hostra

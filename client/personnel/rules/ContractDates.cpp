/*
 * Both functions yield a date only for two valid dates with the effective one strictly later.
 */
#include "client/personnel/rules/ContractDates.h"

namespace hostra {

std::optional<QDate> EffectiveDateForEnd(const QDate& effective, const QDate& end)
{
    if (!effective.isValid() || !end.isValid() || effective <= end)
        return std::nullopt;
    return end.addDays(-kContractSpanDays);
}

std::optional<QDate> EndDateForEffective(const QDate& effective, const QDate& end)
{
    if (!effective.isValid() || !end.isValid() || effective <= end)
        return std::nullopt;
    // From 2024-01-01 this gives 2024-12-31, as a leap year has 366 days.
    return effective.addDays(kContractSpanDays);
}

}  // namespace hostra

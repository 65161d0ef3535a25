/*
 * Lists the first day of each month a date range touches; an invalid date or a reversed range of
 * months gives none.
 */
#include "client/common/rules/CalendarMonths.h"

namespace hostra {

QList<QDate> CalendarMonths(const QDate& first, const QDate& last)
{
    QList<QDate> months;
    if (!first.isValid() || !last.isValid())
        return months;
    // Both ends use day 1, so 31 January to 1 March gives three months.
    const QDate end(last.year(), last.month(), 1);
    for (QDate month(first.year(), first.month(), 1); month <= end; month = month.addMonths(1))
        months.append(month);
    return months;
}

}  // namespace hostra

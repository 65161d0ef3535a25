#include "client/personnel/rules/ServiceYears.h"

namespace hostra {

std::optional<QString> ServiceYears(const QDate& start, const QDate& today)
{
    if (!start.isValid() || !today.isValid() || start > today)
        return std::nullopt;
    const qint64 months = 12 * qint64(today.year() - start.year()) + (today.month() - start.month());
    // Tenths of a year, rounded half up: months * 10 / 12.
    const qint64 tenths = (months * 20 + 12) / 24;
    return QStringLiteral("%1.%2").arg(tenths / 10).arg(tenths % 10);
}

}  // namespace hostra

// Years of service shown beside the date of first employment: whole months
// between the two dates (the days play no part), shown in years with one
// decimal, an exact half going up. Integers only, so 9 months read 0.8.
#pragma once

#include <QDate>
#include <QString>

#include <optional>

namespace hostra {

// "#0.0" years from start to today; std::nullopt for a start after today or
// an invalid date (the shown figure then stays as it is).
std::optional<QString> ServiceYears(const QDate& start, const QDate& today);

}  // namespace hostra

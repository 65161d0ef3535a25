// The contract's effective and end dates are kept in order: a date that
// passes the other moves the other by 365 days (not a calendar year).
#pragma once

#include <QDate>

#include <optional>

namespace hostra {

inline constexpr int kContractSpanDays = 365;

// The end date was changed: the effective date to put in its place when it
// lies after the end date, std::nullopt when the dates stay.
std::optional<QDate> EffectiveDateForEnd(const QDate& effective, const QDate& end);
// The effective date was changed: the end date to put in its place when the
// effective date lies after it, std::nullopt when the dates stay.
std::optional<QDate> EndDateForEffective(const QDate& effective, const QDate& end);

}  // namespace hostra

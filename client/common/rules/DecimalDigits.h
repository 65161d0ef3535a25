// Whole numbers kept as texts of decimal digits, of any length: compared and
// counted on their digits, so no number is ever cut to a machine integer and
// wraps.
#pragma once

#include <QString>

namespace hostra {

// The digits without their leading zeros ("" for zero).
QString WithoutLeadingZeros(const QString& digits);

// Compares two digit texts by value (leading zeros ignored): <0, 0 or >0.
int CompareDigits(const QString& a, const QString& b);

// The digit text plus one, with as many digits as it needs ("" counts as 0).
QString IncrementedDigits(const QString& digits);

// The digit text minus one, leading zeros kept; a zero text stays zero.
QString DecrementedDigits(const QString& digits);

}  // namespace hostra

// The amounts the personnel editors compute as the operator types: the
// welfare shares (salary base × percentage / 100, and their total) and an
// issued material's amount (quantity × unit price). The operands are read as
// exact decimals with Val's rules (blanks ignored, "." as the point, the
// number ends where it cannot go on, 0 without a number), full-width digits,
// point and minus taken as ASCII; a product is
// rounded once, half away from zero, into tavo::Money and shown "#0.00".
// std::nullopt means the figure does not fit: the caller leaves its field.
#pragma once

#include "shared/text/Money.h"

#include <QString>

#include <optional>

namespace hostra {

// a × b / 10^shift, rounded once to cents.
std::optional<tavo::Money> ExactProduct(const QString& a, const QString& b, int shift = 0);

// Salary base × percentage / 100, "#0.00".
std::optional<QString> WelfareShare(const QString& base, const QString& percent);
// The two shares' total, "#0.00".
std::optional<QString> WelfareTotal(const QString& unitShare, const QString& personalShare);
// Quantity × unit price, "#0.00".
std::optional<QString> MaterialAmount(const QString& quantity, const QString& unitPrice);

}  // namespace hostra

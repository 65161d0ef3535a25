// The date and time forms of call records as the collector writes them and
// the pricing reads them.
#pragma once

#include <QDate>
#include <QString>
#include <array>
#include <optional>

namespace hostra {

// Hours, minutes and seconds.
using ClockParts = std::array<int, 3>;

// "yyyy-MM-dd", also with "/" and one-digit month and day; a real date of a
// year from 100 on.
std::optional<QDate> ReadCallDate(const QString& text);

// "H:mm:ss" or "H:mm" (one to four digits a part, nothing else): hours,
// minutes and seconds. hourLimit bounds the hours (23 for a time of day, more
// for a duration); minutes and seconds stay below 60.
std::optional<ClockParts> ReadCallClock(const QString& text, int hourLimit);

}  // namespace hostra

// The calendar months a range of days touches: what a reader of databases
// kept one per month (yyMM) walks, so that a range across a new year asks
// only for months that exist (December, January, never "2513" … "2599").
#pragma once

#include <QDate>
#include <QList>

namespace hostra {

// The first day of each calendar month from the first day's month to the
// last day's, in order: 2025-12-15 to 2026-02-03 gives 2025-12-01,
// 2026-01-01, 2026-02-01. The days within the months do not count (a first
// day after the last in the same month still gives that month). Empty when
// a day is invalid or the first month lies after the last.
QList<QDate> CalendarMonths(const QDate& first, const QDate& last);

}  // namespace hostra

// Reduced-fee rules: the HALFFEE entries of the call-accounting settings
// (AccntConfig.h), each a HalfFeeRule of 32 characters:
//   1-7    a flag per call category (市话 1, 特服 2, 省内 3, 国内 4, 国际 5,
//          农话 6, 专网 7)
//   9-15   a flag per weekday, Monday at 9 through Saturday at 14, Sunday
//          at 15
//   18-21  start of the time window, HHMM; 22-25 its end (a start after the
//          end spans midnight)
//   26-28  the fee percentage inside the rule; 29-32 a code handed back
// A flag is set when its character is "1" to "9". A rule applies to a call
// of a flagged category on a reduced-fee day or a flagged weekday, inside
// its time window.
#pragma once

#include "client/telephony/rules/AccntConfig.h"

#include <QString>

namespace hostra {

class ClockService;

// n with at least two digits ("05" for 5).
QString TwoDigits(int n);

// 1 when the flag is set, 0 when clear; always 0 for a rule that is not 32
// characters long once trimmed of blanks (a free entry).
int HalfFeeCategoryFlag(int category, const HalfFeeRule& rule);
// weekday: 0 Sunday to 6 Saturday.
int HalfFeeWeekdayFlag(int weekday, const HalfFeeRule& rule);
// A reduced-fee day (monthDay = month * 100 + day): 1 January, 1 May, 1 and
// 2 October, the HALFDEF days of the settings, and the first three days of
// the Spring Festival in the years its table holds.
int IsHalfFeeDay(const AccntConfig& config, int monthDay, int year, const HalfFeeRule& rule);

// The rule's percentage when it applies to the call, else -1.
int MatchHalfFeeRule(const AccntConfig& config, int category, int monthDay, int weekday, int year, int hour,
                     int minute, const HalfFeeRule& rule);

// The percentage of the first HALFFEE rule that applies, with its code, or
// 100 (code unchanged) when none does. weekday is set from the date. A year,
// month and day that form no date show "原始话单错误，请使用CURRDAY参数" and
// are replaced by today's (from the clock).
int GetHalfFeePercent(const AccntConfig& config, const ClockService& clock, QString& code, int category, int& year,
                      int& month, int& day, int& weekday, int hour, int minute);

}  // namespace hostra

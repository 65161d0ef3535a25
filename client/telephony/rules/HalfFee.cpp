/*
 * Decides what percentage of the fee a call pays, from fixed-width rule texts. GetHalfFeePercent
 * settles the date and weekday, then tries the rules in their configured order through
 * MatchHalfFeeRule, which tests category, day and time window in turn; the first match ends the
 * search. A rule of the wrong length gives flag 0 for each category, so free entries drop out at
 * the first test.
 */
#include "client/telephony/rules/HalfFee.h"

#include "client/core/ClockService.h"
#include "shared/text/TextUtil.h"
#include "shared/ui/MessageSink.h"

#include <QDate>
#include <cmath>

namespace hostra {

namespace {

constexpr int kRuleLength = 32;

// The first three days of the lunar new year, as month * 100 + day.
struct SpringFestival {
    int year, first, last;
};
constexpr SpringFestival kSpringFestivals[] = {
    {1998, 128, 130}, {1999, 216, 218}, {2000, 205, 207}, {2001, 124, 126}, {2002, 212, 214},
    {2003, 201, 203}, {2004, 122, 124}, {2005, 209, 211}, {2006, 129, 131}, {2007, 218, 220},
};

bool UsableRule(const HalfFeeRule& rule)
{
    // Both lengths are tested: 32 characters with a blank at either end trim to fewer and are
    // refused, and so is a full rule with extra blanks around it. After this the fixed positions
    // can be read without running past the end.
    return tavo::TrimSpaces(rule).size() == kRuleLength && rule.size() == kRuleLength;
}

// Characters from..from+count-1 (1-based) read as a number.
int Number(const HalfFeeRule& rule, int from, int count)
{
    return int(std::nearbyint(tavo::Val(rule.mid(from - 1, count))));
}

int Flag(const HalfFeeRule& rule, int position)
{
    const QChar c = rule.at(position - 1);
    return c >= QLatin1Char('1') && c <= QLatin1Char('9') ? 1 : 0;
}

}  // namespace

QString TwoDigits(int n)
{
    if (n < 0)
        return QLatin1Char('-') + TwoDigits(-n);
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

int HalfFeeCategoryFlag(int category, const HalfFeeRule& rule)
{
    if (!UsableRule(rule) || category < 1 || category > 7)
        return 0;
    return Flag(rule, category);
}

int HalfFeeWeekdayFlag(int weekday, const HalfFeeRule& rule)
{
    if (!UsableRule(rule) || weekday < 0 || weekday > 6)
        return 0;
    // Monday (1) reads position 9 and Saturday (6) position 14; Sunday (0) would land on 8, so it
    // is sent to 15.
    return Flag(rule, weekday == 0 ? 15 : 8 + weekday);
}

int IsHalfFeeDay(const AccntConfig& config, int monthDay, int year, const HalfFeeRule& rule)
{
    // The lower bound also keeps HALFDEF entries of 0, which DeleteConfigLine leaves behind, from
    // matching.
    if (!UsableRule(rule) || monthDay < 101 || monthDay > 1231)
        return 0;
    if (monthDay == 101 || monthDay == 501 || monthDay == 1001 || monthDay == 1002)
        return 1;
    if (config.halfDef.contains(monthDay))
        return 1;
    for (const SpringFestival& festival : kSpringFestivals) {
        if (festival.year == year)
            return monthDay >= festival.first && monthDay <= festival.last ? 1 : 0;
    }
    return 0;
}

int MatchHalfFeeRule(const AccntConfig& config, int category, int monthDay, int weekday, int year, int hour,
                     int minute, const HalfFeeRule& rule)
{
    if (HalfFeeCategoryFlag(category, rule) == 0)
        return -1;
    if (IsHalfFeeDay(config, monthDay, year, rule) == 0 && HalfFeeWeekdayFlag(weekday, rule) == 0)
        return -1;
    const int t = hour * 100 + minute;
    const int start = Number(rule, 18, 4);
    const int end = Number(rule, 22, 4);
    // Both ends count as inside. For a window from 2200 to 0600 a call at 23:30 gives 2330 >= 2200
    // and one at 05:15 gives 515 <= 600, so both match; noon fails both tests.
    const bool inside = start <= end ? (t >= start && t <= end) : (t >= start || t <= end);
    if (!inside)
        return -1;
    return Number(rule, 26, 3);
}

int GetHalfFeePercent(const AccntConfig& config, const ClockService& clock, QString& code, int category, int& year,
                      int& month, int& day, int& weekday, int hour, int minute)
{
    // Dates outside the years 100 to 9999 are no calendar dates of the call records.
    const QDate date(year, month, day);
    if (year >= 100 && year <= 9999 && date.isValid()) {
        // QDate counts Monday 1 to Sunday 7; the remainder turns Sunday into 0, as
        // HalfFeeWeekdayFlag expects.
        weekday = date.dayOfWeek() % 7;
    } else {
        tavo::ui::Messages().showMessage(QStringLiteral("原始话单错误，请使用CURRDAY参数"),
                                         QStringLiteral("日期时间错误"));
        const QDate today = clock.today();
        year = today.year();
        month = today.month();
        day = today.day();
        weekday = today.dayOfWeek() % 7;
    }
    const int monthDay = month * 100 + day;
    for (const HalfFeeRule& rule : config.halfFee) {
        const int percent = MatchHalfFeeRule(config, category, monthDay, weekday, year, hour, minute, rule);
        // A percentage of 0 is a match, which is why a miss is reported as -1.
        if (percent >= 0) {
            code = rule.mid(28, 4);
            return percent;
        }
    }
    return 100;
}

}  // namespace hostra

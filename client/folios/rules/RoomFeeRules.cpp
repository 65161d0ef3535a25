/*
 * Works out the fee of the departure day from clock times, audit dates and price texts.
 * ComputeTimeBand picks a band, and CheckoutFee sends an ordinary room to OrdinaryFee with that
 * band and an hourly room to HourlyHours and HourlyFee, which ignore it. Nothing is kept between
 * calls: the present moment comes in as an argument, and FromParameters reads the parameter texts
 * anew. A price that cannot be evaluated travels upward as an empty optional, so it is never
 * mistaken for a fee of zero.
 */
#include "client/folios/rules/RoomFeeRules.h"

#include "client/common/rules/Calculator.h"
#include "client/core/ParameterSet.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"

#include <QTime>
#include <algorithm>
#include <cmath>

namespace hostra::folios {

namespace {

const QString kClockFormat = QStringLiteral("HH:mm");
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

// Tries the form without seconds first, then the one with them; the invalid QTime returned when
// both fail is what callers test for.
QTime ParseClock(const QString& text)
{
    const QString trimmed = tavo::TrimBlanks(text);
    for (const QString& format : {QStringLiteral("H:m"), QStringLiteral("H:m:s")}) {
        const QTime time = QTime::fromString(trimmed, format);
        if (time.isValid())
            return time;
    }
    return QTime();
}

QDate ParseDate(const QString& text)
{
    const QString trimmed = tavo::TrimBlanks(text);
    for (const QString& format : {kDateFormat, QStringLiteral("yyyy-M-d")}) {
        const QDate date = QDate::fromString(trimmed, format);
        if (date.isValid())
            return date;
    }
    return QDate();
}

// -1, 0 or 1 as the date stands before, on or after the day; a text that is
// no date is compared as text with the day's "yyyy-MM-dd".
int CompareWithDay(const QString& date, const QDate& day)
{
    const QDate parsed = ParseDate(date);
    if (parsed.isValid())
        return parsed < day ? -1 : (parsed > day ? 1 : 0);
    const int order = QString::compare(tavo::TrimBlanks(date), day.toString(kDateFormat));
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

FeeBand OneUp(FeeBand band) { return band == FeeBand::None ? FeeBand::Half : FeeBand::Full; }

// Folds a thrown CalcError and an infinite or NaN result into one empty optional, so the fee
// functions have a single failure to check.
std::optional<double> Evaluate(const QString& expression)
{
    try {
        const double value = CalcSub::CalcExpression(expression);
        if (!std::isfinite(value))
            return std::nullopt;
        return value;
    } catch (const CalcError&) {
        return std::nullopt;
    }
}

}  // namespace

TimeBandParams TimeBandParams::FromParameters()
{
    TimeBandParams params;
    const ParameterTexts& texts = ParaTexts();
    // A blank parameter leaves the default of the struct in place. A filled one is copied as
    // typed, because NormalisedClock trims and pads it later.
    const auto take = [&](const char* name, QString& into) {
        const QString text = texts.Text(QString::fromLatin1(name));
        if (!tavo::TrimBlanks(text).isEmpty())
            into = text;
    };
    take("XYtks", params.dayStart);
    take("Bjsx1", params.halfNoonEnd);
    take("Bjsx2", params.halfEveningEnd);
    take("Yjbj", params.nightHalfStart);
    return params;
}

QString NormalisedClock(const QString& text)
{
    const QTime time = ParseClock(text);
    return time.isValid() ? time.toString(kClockFormat) : tavo::TrimBlanks(text);
}

TimeBand ComputeTimeBand(const TimeBandParams& params, const QDateTime& now, const std::optional<BandRow>& row)
{
    // Seconds are dropped, so 12:00:59 still counts as 12:00 and falls inside a noon end of 12:00.
    // Zero-padded texts sort in the order of the times, which lets the tests below compare
    // strings.
    const QString t = now.time().toString(kClockFormat);
    const QString dayStart = NormalisedClock(params.dayStart);
    const QString noonEnd = NormalisedClock(params.halfNoonEnd);
    const QString eveningEnd = NormalisedClock(params.halfEveningEnd);

    TimeBand result;
    // Later tests override earlier ones; before the day's start nothing is due.
    if (dayStart <= t && t <= noonEnd)
        result.band = FeeBand::None;
    // With noon end 12:00 and evening end 18:00, 14:30 is Half and 18:01 is Full. When both ends
    // are 12:00, as by default, this band is empty: 12:00 is None and 12:01 is Full.
    if (noonEnd < t && t <= eveningEnd)
        result.band = FeeBand::Half;
    if (t > eveningEnd)
        result.band = FeeBand::Full;
    if (!row)
        return result;

    const QString settled = tavo::TrimBlanks(row->settledDate);
    if (settled.isEmpty()) {
        // Never audited: a night arrival pays the full day, any other pays
        // one band more than the clock says, never less.
        if (NormalisedClock(row->arrivalTime) < NormalisedClock(params.nightHalfStart))
            result.band = FeeBand::Full;
        else
            result.band = OneUp(result.band);
        // Returns before the day comparison, where an empty date would sort as earlier than today
        // and turn the stay into a full day.
        return result;
    }
    const int order = CompareWithDay(settled, now.date());
    if (order < 0) {
        result.band = FeeBand::Full;
        result.remind = t >= dayStart;
    } else if (order > 0) {
        // Tonight's audit has already posted this night.
        result.band = FeeBand::None;
    }
    return result;
}

double BandFactor(FeeBand band)
{
    switch (band) {
    case FeeBand::Half:
        return 0.5;
    case FeeBand::Full:
        return 1.0;
    default:
        return 0.0;
    }
}

// The price is evaluated even for band None, so a broken price gives no fee rather than zero. A
// price of 298 at Half gives 149.00.
std::optional<tavo::Money> OrdinaryFee(const QString& price, FeeBand band)
{
    const std::optional<double> value = Evaluate(price);
    if (!value)
        return std::nullopt;
    return tavo::Money::FromCalculated(*value, BandFactor(band));
}

int HourlyHours(const QString& arrivalDate, const QString& arrivalTime, const QDateTime& now)
{
    const QTime arrivalClock = ParseClock(arrivalTime);
    const QTime at = arrivalClock.isValid() ? arrivalClock : QTime(0, 0);
    // Cutting the seconds keeps a stay from 14:00 to 16:00:40 at 120 minutes, so no third hour is
    // begun.
    const QDateTime nowMinute(now.date(), QTime(now.time().hour(), now.time().minute()));
    const QDate date = ParseDate(arrivalDate);
    qint64 minutes = 0;
    if (date.isValid()) {
        minutes = QDateTime(date, at).secsTo(nowMinute) / 60;
    } else {
        // No date to go by: counted within one day.
        minutes = at.secsTo(nowMinute.time()) / 60;
        // A negative span means midnight was passed: 23:00 to 01:30 is -1290 minutes, plus 1440
        // gives 150, billed as 3 hours.
        if (minutes < 0)
            minutes += 24 * 60;
    }
    // Rounds up to begun hours: 120 minutes give 2, 121 give 3. An arrival later than now gives 0,
    // which the clamp below lifts to 2.
    const qint64 begun = minutes <= 0 ? 0 : (minutes + 59) / 60;
    return int(std::clamp<qint64>(begun, 2, 1000000));
}

std::optional<tavo::Money> HourlyFee(const QString& startPrice, const QString& hourPrice, int hours)
{
    const std::optional<double> start = Evaluate(startPrice);
    const std::optional<double> perHour = Evaluate(hourPrice);
    if (!start || !perHour)
        return std::nullopt;
    // Needs hours of at least 2, as HourlyHours returns; fewer would subtract from the start
    // price. Start 80, hour price 20 and 5 hours give 80 + 3 * 20 = 140.
    return tavo::Money::FromCalculated(*start + double(hours - 2) * *perHour);
}

bool IsPerGuestRoom(const QString& block)
{
    return tavo::GetTagValue(block, QStringLiteral("房态")).contains(QStringLiteral("散")) ||
           tavo::Val(tavo::GetTagValue(block, QStringLiteral("散住客人"))) != 0;
}

std::optional<QString> CheckoutFee(const RowFeeInput& row, FeeBand band, const PriceTable& prices,
                                   const QDateTime& now)
{
    std::optional<tavo::Money> fee;
    if (row.status != kHourlyRoomStatus) {
        fee = OrdinaryFee(row.price, band);
    } else {
        if (prices.RowOfType(row.roomType) < 0)
            return std::nullopt;
        fee = HourlyFee(prices.Price(row.roomType, kHourlyStartPrice), prices.Price(row.roomType, kHourlyPrice),
                        HourlyHours(row.arrivalDate, row.arrivalTime, now));
    }
    if (!fee)
        return std::nullopt;
    return fee->toString();
}

}  // namespace hostra::folios

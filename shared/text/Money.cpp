/*
 * Converts typed numbers and calculated doubles to scaled integers, does checked sums and products
 * on them, and prints them with two decimals. Text goes through Parse, which Read wraps for
 * callers that want zero and a flag instead of an empty optional; doubles go through FifteenDigits
 * and are multiplied in 128 bits. In the conversions and the arithmetic, overflow is caught at the
 * step where it would happen and ends in std::nullopt. Rounding works on the magnitude and puts
 * the sign back last, so halves go away from zero on both sides.
 */
#include "shared/text/Money.h"

#include "shared/text/TextUtil.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace tavo {

namespace {

constexpr qint64 kMax = std::numeric_limits<qint64>::max();

// Sets acc to acc * factor + add, or returns false and leaves acc as it was when either step
// overflows.
bool MulAdd(qint64& acc, qint64 factor, qint64 add)
{
    qint64 r = 0;
    if (__builtin_mul_overflow(acc, factor, &r) || __builtin_add_overflow(r, add, &r))
        return false;
    acc = r;
    return true;
}

bool IsAsciiDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }

// A whole number in base 8 or 16 after the radix mark.
std::optional<qint64> RadixUnits(const QString& s, qsizetype from, int base)
{
    qint64 value = 0;
    for (qsizetype i = from; i < s.size(); ++i) {
        const QChar c = s.at(i).toUpper();
        int d = -1;
        if (IsAsciiDigit(c))
            d = c.unicode() - '0';
        else if (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
            d = c.unicode() - 'A' + 10;
        // The first character that is no digit of the base ends the number, so "&O18" reads as 1
        // and "&H" alone as 0.
        if (d < 0 || d >= base)
            break;
        if (!MulAdd(value, base, d))
            return std::nullopt;
    }
    qint64 units = 0;
    if (__builtin_mul_overflow(value, Money::kScale, &units))
        return std::nullopt;
    return units;
}

// A double's 15 significant digits as a whole number and a power of ten.
struct Decimal {
    qint64 digits = 0;
    int exponent = 0;
};

// Lets snprintf do the decimal rounding and reads its output back, skipping the point whatever
// character the locale uses for it: 89.995 prints as 8.99950000000000e+01 and gives digits
// 899950000000000 and exponent 1 - 14 = -13.
std::optional<Decimal> FifteenDigits(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    char buffer[64];
    // "-d.ddddddddddddddde±x": exactly fifteen significant digits.
    std::snprintf(buffer, sizeof buffer, "%.14e", value);
    Decimal d;
    bool negative = false;
    const char* p = buffer;
    if (*p == '-') {
        negative = true;
        ++p;
    }
    for (; *p && *p != 'e'; ++p) {
        if (*p >= '0' && *p <= '9')
            d.digits = d.digits * 10 + (*p - '0');
    }
    if (*p == 'e')
        d.exponent = std::atoi(p + 1) - 14;
    if (negative)
        d.digits = -d.digits;
    return d;
}

}  // namespace

std::optional<Money> Money::FromCalculated(double value, double factor)
{
    const std::optional<Decimal> a = FifteenDigits(value);
    const std::optional<Decimal> b = FifteenDigits(factor);
    if (!a || !b)
        return std::nullopt;
    // Two fifteen-digit numbers multiply exactly in 128 bits.
    __int128 product = __int128(a->digits) * b->digits;
    const bool negative = product < 0;
    unsigned __int128 magnitude = negative ? (unsigned __int128)(-product) : (unsigned __int128)product;
    // The 2 turns yuan into cents. For 89.995 times 1 the exponents are -13 and -14, so shift is
    // -25; dividing the product by 10^25 gives 8999 and a rest of exactly half, which rounds to
    // 9000 cents.
    int shift = a->exponent + b->exponent + 2;  // to cents
    constexpr unsigned __int128 kCentsLimit = std::numeric_limits<qint64>::max() / 100;
    if (magnitude == 0)
        return Money();
    if (shift >= 0) {
        for (; shift > 0; --shift) {
            // Tested before each multiplication, so magnitude stays within ten times the limit and
            // cannot wrap the 128 bits.
            if (magnitude > kCentsLimit)
                return std::nullopt;
            magnitude *= 10;
        }
    } else {
        // The product has at most 30 digits: a larger divisor leaves less
        // than half a cent.
        if (shift < -31)
            return Money();
        unsigned __int128 divisor = 1;
        for (; shift < 0; ++shift)
            divisor *= 10;
        const unsigned __int128 rest = magnitude % divisor;
        magnitude /= divisor;
        if (rest * 2 >= divisor)
            ++magnitude;
    }
    if (magnitude > kCentsLimit)
        return std::nullopt;
    const qint64 units = qint64(magnitude) * 100;
    return Money(negative ? -units : units);
}

std::optional<Money> Money::FromYuan(qint64 yuan)
{
    qint64 units = 0;
    if (__builtin_mul_overflow(yuan, kScale, &units))
        return std::nullopt;
    return Money(units);
}

std::optional<Money> Money::Parse(const QString& text)
{
    QString s;
    s.reserve(text.size());
    // Blanks go first, wherever they stand, so "1 234" reads as 1234.
    for (const QChar c : AsciiNumberText(text))
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            s.append(c);

    if (s.size() >= 2 && s.at(0) == QLatin1Char('&')) {
        const QChar r = s.at(1).toUpper();
        std::optional<qint64> units = r == QLatin1Char('H')   ? RadixUnits(s, 2, 16)
                                      : r == QLatin1Char('O') ? RadixUnits(s, 2, 8)
                                                              : RadixUnits(s, 1, 8);
        if (!units)
            return std::nullopt;
        return Money(*units);
    }

    qsizetype i = 0;
    bool negative = false;
    if (i < s.size() && (s.at(i) == QLatin1Char('+') || s.at(i) == QLatin1Char('-')))
        negative = s.at(i++) == QLatin1Char('-');
    // The digits as one decimal string with the point's place remembered.
    QString digits;
    qsizetype pointAt = -1;
    while (i < s.size() && IsAsciiDigit(s.at(i)))
        digits.append(s.at(i++));
    if (i < s.size() && s.at(i) == QLatin1Char('.')) {
        pointAt = digits.size();
        ++i;
        while (i < s.size() && IsAsciiDigit(s.at(i)))
            digits.append(s.at(i++));
    }
    // No digits at all, as in "-" or "abc", is zero and not a failure.
    if (digits.isEmpty())
        return Money();
    if (pointAt < 0)
        pointAt = digits.size();
    // An exponent moves the point.
    if (i < s.size() && (s.at(i).toUpper() == QLatin1Char('E') || s.at(i).toUpper() == QLatin1Char('D'))) {
        qsizetype j = i + 1;
        bool expNegative = false;
        if (j < s.size() && (s.at(j) == QLatin1Char('+') || s.at(j) == QLatin1Char('-')))
            expNegative = s.at(j++) == QLatin1Char('-');
        qint64 exponent = 0;
        bool expDigits = false;
        while (j < s.size() && IsAsciiDigit(s.at(j))) {
            // The cap keeps a long exponent from overflowing and bounds the padding loop below.
            exponent = qMin<qint64>(exponent * 10 + (s.at(j++).unicode() - '0'), 100000);
            expDigits = true;
        }
        // An E without digits after it changes nothing: "5E" stays 5.
        if (expDigits)
            pointAt += expNegative ? -exponent : exponent;
    }

    // Units: the digits up to four places after the point; the fifth decides
    // the rounding.
    qint64 units = 0;
    const qsizetype last = pointAt + 4;  // digit index just past the fourth decimal
    // Places past the written digits count as 0. "12.34567" gives digits "1234567", pointAt 2 and
    // last 6, so units becomes 123456 and the next digit 7 raises it to 123457; "1.5E2" has
    // pointAt 3 and pads to 1500000.
    for (qsizetype k = 0; k < last; ++k) {
        const int d = k < digits.size() ? digits.at(k).unicode() - '0' : 0;
        if (!MulAdd(units, 10, d))
            return std::nullopt;
    }
    // A large negative exponent can put last below 0; the amount is then under half a unit and
    // stays 0.
    const int next = (last >= 0 && last < digits.size()) ? digits.at(last).unicode() - '0' : 0;
    if (next >= 5 && !MulAdd(units, 1, 1))
        return std::nullopt;
    // units is never negative here, so the minus cannot overflow.
    return Money(negative ? -units : units);
}

Money Money::Read(const QString& text, bool* ok)
{
    const std::optional<Money> m = Parse(text);
    if (ok)
        *ok = m.has_value();
    return m.value_or(Money());
}

Money Money::round(int decimals) const
{
    decimals = qBound(0, decimals, 4);
    qint64 step = 1;
    for (int k = decimals; k < 4; ++k)
        step *= 10;
    if (step == 1)
        return *this;
    // Integer division drops the part below the step. With two decimals -123450 has step 100,
    // magnitude 123400 and rest 50, so it becomes -123500. Dividing before negating also keeps the
    // smallest qint64 in range.
    const qint64 magnitude = m_units < 0 ? -(m_units / step * step) : m_units / step * step;
    const qint64 rest = m_units % step < 0 ? -(m_units % step) : m_units % step;
    qint64 rounded = magnitude;
    // Rounding up past the largest amount keeps the amount as it was rounded
    // down: the value is off by less than one step and never wraps.
    if (rest * 2 >= step && rounded <= kMax - step)
        rounded += step;
    return Money(m_units < 0 ? -rounded : rounded);
}

QString Money::toString() const
{
    const qint64 cents = round(2).m_units / 100;
    // Catches small negatives: -49 units round to no cents and must not show a minus.
    if (cents == 0)
        return QStringLiteral("0.00");
    const quint64 magnitude = cents < 0 ? quint64(0) - quint64(cents) : quint64(cents);
    const QString whole = QString::number(magnitude / 100);
    const QString fraction = QStringLiteral("%1").arg(magnitude % 100, 2, 10, QLatin1Char('0'));
    return (cents < 0 ? QStringLiteral("-") : QString()) + whole + QLatin1Char('.') + fraction;
}

std::optional<Money> Money::plus(Money other) const
{
    qint64 r = 0;
    if (__builtin_add_overflow(m_units, other.m_units, &r))
        return std::nullopt;
    return Money(r);
}

std::optional<Money> Money::minus(Money other) const
{
    qint64 r = 0;
    if (__builtin_sub_overflow(m_units, other.m_units, &r))
        return std::nullopt;
    return Money(r);
}

std::optional<Money> Money::times(qint64 factor) const
{
    qint64 r = 0;
    if (__builtin_mul_overflow(m_units, factor, &r))
        return std::nullopt;
    return Money(r);
}

std::optional<Money> Money::negated() const
{
    if (m_units == std::numeric_limits<qint64>::min())
        return std::nullopt;
    return Money(-m_units);
}

// Text whose number does not fit shows as "0.00", since Read gives zero then.
QString FormatMoney(const QString& text) { return Money::Read(text).toString(); }

}  // namespace tavo

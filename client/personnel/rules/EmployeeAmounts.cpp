/*
 * Multiplies and adds amounts typed as text, using whole-number arithmetic in place of floating
 * point. ReadDecimal turns each operand into a sign, integer digits and a decimal scale;
 * ExactProduct multiplies the digits and adds the scales; ToCents does the one rounding and checks
 * the range. Welfare shares and material amounts take that path, while the welfare total adds two
 * tavo::Money values directly. A figure that does not fit travels up as std::nullopt, so callers
 * must test the result before using it.
 */
#include "client/personnel/rules/EmployeeAmounts.h"

#include "shared/text/TextUtil.h"

#include <limits>

namespace hostra {

namespace {

using u128 = unsigned __int128;

// At most this many significant digits per operand, so that a product of
// two stays well inside 128 bits.
constexpr int kMaxDigits = 18;

// value = (negative ? -1 : 1) × digits × 10^-scale
struct Decimal {
    bool negative = false;
    u128 digits = 0;
    int scale = 0;
};

bool IsDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }

u128 Pow10(int n)
{
    u128 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// The leading number of the text as Val reads it; std::nullopt when it has
// more significant digits than kMaxDigits or an exponent out of reach.
std::optional<Decimal> ReadDecimal(const QString& text)
{
    QString s;
    s.reserve(text.size());
    for (const QChar c : tavo::AsciiNumberText(text))
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            s.append(c);
    Decimal d;
    if (s.startsWith(QLatin1Char('&'))) {
        // &H and &O are whole numbers: Money reads them exactly.
        const std::optional<tavo::Money> m = tavo::Money::Parse(s);
        if (!m)
            return std::nullopt;
        d.negative = m->isNegative();
        // Widening to 128 bits before negating gives even the lowest 64-bit value a magnitude.
        d.digits = d.negative ? u128(-(__int128)m->units()) : u128(m->units());
        d.scale = 4;
        return d;
    }
    qsizetype i = 0;
    if (i < s.size() && (s.at(i) == QLatin1Char('+') || s.at(i) == QLatin1Char('-')))
        d.negative = s.at(i++) == QLatin1Char('-');
    int significant = 0;
    bool any = false;
    // Leading zeros set any but use up none of the 18 digits. The fraction loop still counts them
    // in the scale, so 0.05 becomes digits 5 with scale 2.
    const auto take = [&](QChar c) {
        any = true;
        if (d.digits == 0 && c == QLatin1Char('0'))
            return true;
        if (++significant > kMaxDigits)
            return false;
        d.digits = d.digits * 10 + u128(c.unicode() - '0');
        return true;
    };
    while (i < s.size() && IsDigit(s.at(i)))
        if (!take(s.at(i++)))
            return std::nullopt;
    if (i < s.size() && s.at(i) == QLatin1Char('.')) {
        ++i;
        while (i < s.size() && IsDigit(s.at(i))) {
            if (!take(s.at(i++)))
                return std::nullopt;
            ++d.scale;
        }
    }
    if (!any)
        return Decimal{};
    if (i < s.size() && (s.at(i).toUpper() == QLatin1Char('E') || s.at(i).toUpper() == QLatin1Char('D'))) {
        qsizetype j = i + 1;
        bool expNegative = false;
        if (j < s.size() && (s.at(j) == QLatin1Char('+') || s.at(j) == QLatin1Char('-')))
            expNegative = s.at(j++) == QLatin1Char('-');
        int exponent = 0;
        // The cap keeps the int from overflowing on a long run of exponent digits.
        while (j < s.size() && IsDigit(s.at(j)))
            exponent = qMin(exponent * 10 + (s.at(j++).unicode() - '0'), 100000);
        d.scale += expNegative ? exponent : -exponent;
    }
    // Zero drops its sign and scale here, so 0E99 reads as 0 instead of failing the digit limit
    // below.
    if (d.digits == 0)
        return Decimal{};
    if (d.scale < 0) {
        // 1.5E3 has two digits and scale 1 - 3 = -2, so it needs 2 + 2 = 4 digits and becomes 1500
        // with scale 0. The test must precede Pow10, which has no overflow check.
        if (significant - d.scale > kMaxDigits)
            return std::nullopt;
        d.digits *= Pow10(-d.scale);
        d.scale = 0;
    }
    return d;
}

// digits × 10^-scale rounded to cents, half away from zero.
std::optional<tavo::Money> ToCents(bool negative, u128 magnitude, int scale)
{
    // Only the places beyond the two for cents are rounded off. 12.345 arrives as 12345 with scale
    // 3, so shift is 1: 1234 with rest 5, and 5 × 2 >= 10 rounds up to 1235 cents. Rounding the
    // magnitude sends negative halves away from zero too.
    const int shift = scale - 2;
    if (shift > 0) {
        // More than 38 places below the cent leaves less than half a cent.
        if (shift > 38)
            return tavo::Money();
        const u128 divisor = Pow10(shift);
        const u128 rest = magnitude % divisor;
        magnitude /= divisor;
        if (rest * 2 >= divisor)
            ++magnitude;
    } else {
        for (int k = shift; k < 0; ++k)
            magnitude *= 10;
    }
    // Cents are multiplied by 100 to become Money units, so the limit leaves that factor free
    // within qint64.
    constexpr u128 kCentsLimit = u128(std::numeric_limits<qint64>::max() / 100);
    if (magnitude > kCentsLimit)
        return std::nullopt;
    const qint64 units = qint64(magnitude) * 100;
    return tavo::Money::FromUnits(negative ? -units : units);
}

}  // namespace

std::optional<tavo::Money> ExactProduct(const QString& a, const QString& b, int shift)
{
    const std::optional<Decimal> x = ReadDecimal(a);
    const std::optional<Decimal> y = ReadDecimal(b);
    if (!x || !y)
        return std::nullopt;
    const u128 product = x->digits * y->digits;
    if (product == 0)
        return tavo::Money();
    return ToCents(x->negative != y->negative, product, x->scale + y->scale + shift);
}

std::optional<QString> WelfareShare(const QString& base, const QString& percent)
{
    // The 2 divides by 100 through the scale: 4321.5 × 10.5 is 43215 × 105 = 4537575 at scale 1 +
    // 1 + 2 = 4, which rounds to 453.76.
    const std::optional<tavo::Money> share = ExactProduct(base, percent, 2);
    if (!share)
        return std::nullopt;
    return share->toString();
}

std::optional<QString> WelfareTotal(const QString& unitShare, const QString& personalShare)
{
    bool okA = true;
    bool okB = true;
    const tavo::Money a = tavo::Money::Read(unitShare, &okA);
    const tavo::Money b = tavo::Money::Read(personalShare, &okB);
    if (!okA || !okB)
        return std::nullopt;
    const std::optional<tavo::Money> total = a.plus(b);
    if (!total)
        return std::nullopt;
    return total->toString();
}

std::optional<QString> MaterialAmount(const QString& quantity, const QString& unitPrice)
{
    // 3 × 19.995 is 59985 at scale 3, so 5998 cents and a half, rounded to 59.99.
    const std::optional<tavo::Money> amount = ExactProduct(quantity, unitPrice);
    if (!amount)
        return std::nullopt;
    return amount->toString();
}

}  // namespace hostra

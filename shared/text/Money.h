// Amounts of money: ten-thousandths of a yuan in a 64-bit integer, so rates,
// products and shares keep four decimals until a rule rounds them. Texts are
// read digit by digit as exact decimals, never through a double, and amounts
// are shown "#0.00". An amount that does not fit is an error, never a wrapped
// value.
#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

namespace tavo {

class Money {
public:
    // Units per yuan.
    static constexpr qint64 kScale = 10000;

    constexpr Money() = default;
    static constexpr Money FromUnits(qint64 units) { return Money(units); }
    // Whole yuan; std::nullopt when it does not fit.
    static std::optional<Money> FromYuan(qint64 yuan);

    // The text's leading number, read as Val reads it (blanks, tabs and line
    // breaks ignored; sign, digits, point, exponent; &H and &O whole
    // numbers) once full-width digits, point, minus and blanks are taken as
    // ASCII (AsciiNumberText: amounts are typed with input methods); 0 when
    // nothing fits. Digits past the fourth decimal round
    // half away from zero. ok is false (and the result 0) when the number
    // does not fit.
    static Money Read(const QString& text, bool* ok = nullptr);
    // The same, std::nullopt on an overflow.
    static std::optional<Money> Parse(const QString& text);

    constexpr qint64 units() const { return m_units; }
    constexpr bool isZero() const { return m_units == 0; }
    constexpr bool isPositive() const { return m_units > 0; }
    constexpr bool isNegative() const { return m_units < 0; }

    // Rounded to that many decimals (0 to 4), half away from zero.
    Money round(int decimals) const;

    // "#0.00": rounded to cents half away from zero; never "-0.00".
    QString toString() const;

    // Checked arithmetic: std::nullopt when the result does not fit.
    std::optional<Money> plus(Money other) const;
    std::optional<Money> minus(Money other) const;
    std::optional<Money> times(qint64 factor) const;
    // Minus the amount; std::nullopt for the one amount without a negative.
    std::optional<Money> negated() const;
    // The exact sum of the amounts; std::nullopt when it does not fit.
    template <typename Amounts>
    static std::optional<Money> Sum(const Amounts& amounts)
    {
        Money total;
        for (const Money& amount : amounts) {
            const std::optional<Money> next = total.plus(amount);
            if (!next)
                return std::nullopt;
            total = *next;
        }
        return total;
    }

    // A calculator's result (a double) as money: the value is taken in its
    // 15-significant-digit decimal form, so 89.995 stays 89.995 and not the
    // binary 89.99499…, then multiplied by the factor's own decimal form and
    // rounded once to cents, half away from zero. std::nullopt for a value
    // that is not finite or does not fit.
    static std::optional<Money> FromCalculated(double value, double factor = 1.0);

    friend constexpr bool operator==(Money a, Money b) { return a.m_units == b.m_units; }
    friend constexpr auto operator<=>(Money a, Money b) { return a.m_units <=> b.m_units; }

private:
    constexpr explicit Money(qint64 units) : m_units(units) {}
    qint64 m_units = 0;
};

// A text shown as money: Money::Read(text).toString().
QString FormatMoney(const QString& text);

}  // namespace tavo

// Money: exact decimal reading (full-width digits as typed included),
// rounding half away from zero, "#0.00" and overflow as an error.
#include "shared/text/Money.h"
#include "shared/text/TextUtil.h"

#include <QList>
#include <gtest/gtest.h>

#include <limits>

using tavo::Money;

// Reading takes the number at the start and ignores what follows, so 3间 is 3 and abc is 0. Blanks
// are skipped even between digits, exponents and the &H form are understood, and an amount that
// rounds to zero shows no minus sign.
TEST(MoneyTest, ReadsTheLeadingNumberAndShowsCents)
{
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"12.345", "12.35"},  {"-12.345", "-12.35"}, {"-0.004", "0.00"}, {"-0.005", "-0.01"},
        {"3间", "3.00"},      {"abc", "0.00"},       {"", "0.00"},       {" 1 2.5 ", "12.50"},
        {"0.01", "0.01"},     {"288", "288.00"},     {"1.5E2", "150.00"}, {"25E-2", "0.25"},
        {"&H10", "16.00"},    {"+.125", "0.13"},     {"1.23456", "1.23"}, {"0.00005", "0.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Money::Read(QString::fromUtf8(c.text)).toString(), QString::fromUtf8(c.shown));
    }
}

// AsciiNumberText converts only the characters a number can use. The full-width brackets stay as
// they are, so no number starts there and the amount reads as 0.
TEST(MoneyTest, AmountsTypedInFullWidthReadAsTheirAsciiForms)
{
    // As an input method gives them: digits, point, minus and blanks.
    const struct {
        const char* typed;
        const char* ascii;
        const char* shown;
    } cases[] = {
        {"１２００", "1200", "1200.00"}, {"１２００．５０", "1200.50", "1200.50"}, {"－３", "-3", "-3.00"},
        {" 12 ", " 12 ", "12.00"},       {"\u3000１２\u3000", " 12 ", "12.00"},   {"１２元", "12元", "12.00"},
        {"（３）", "（3）", "0.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const QString typed = QString::fromUtf8(c.typed);
        EXPECT_EQ(tavo::AsciiNumberText(typed), QString::fromUtf8(c.ascii));
        EXPECT_EQ(Money::Read(typed).toString(), QString::fromUtf8(c.shown));
    }
}

TEST(MoneyTest, KeepsFourDecimalsExactlyUntilRounded)
{
    // 0.1 + 0.2 would not be 0.3 through a double.
    const Money a = Money::Read(QStringLiteral("0.1"));
    const Money b = Money::Read(QStringLiteral("0.2"));
    EXPECT_EQ(*a.plus(b), Money::Read(QStringLiteral("0.3")));
    // The units are ten-thousandths: 12.345 is held as 123450. Rounding to cents keeps this scale,
    // so 12.35 is 123500 and not 1235.
    EXPECT_EQ(Money::Read(QStringLiteral("12.345")).units(), 123450);
    EXPECT_EQ(Money::Read(QStringLiteral("1.23456")).units(), 12346);  // fifth decimal rounds
    EXPECT_EQ(Money::Read(QStringLiteral("12.345")).round(2).units(), 123500);
    EXPECT_EQ(Money::Read(QStringLiteral("-12.345")).round(2).units(), -123500);
    EXPECT_EQ(Money::Read(QStringLiteral("-12.344")).round(2).units(), -123400);
    // Half a unit goes away from zero at any number of places: 2.5 becomes 3, held as 30000.
    EXPECT_EQ(Money::Read(QStringLiteral("2.5")).round(0).units(), 30000);
    EXPECT_TRUE(Money::Read(QStringLiteral("0.01")).isPositive());
    EXPECT_FALSE(Money::Read(QStringLiteral("0.00")).isPositive());
    EXPECT_FALSE(Money::Read(QStringLiteral("-5")).isPositive());
}

// The limit is the qint64 count of units, whose maximum 9223372036854775807 is the amount
// 922337203685477.5807. Beyond it Parse and the calculations return no value, while Read returns
// zero and clears the flag, so a caller of Read must look at the flag to tell this from a real
// zero.
TEST(MoneyTest, AnOverflowIsAnErrorNeverAWrappedValue)
{
    bool ok = true;
    EXPECT_EQ(Money::Read(QStringLiteral("99999999999999999999"), &ok), Money());
    EXPECT_FALSE(ok);
    EXPECT_FALSE(Money::Parse(QStringLiteral("1E30")).has_value());
    EXPECT_FALSE(Money::Parse(QStringLiteral("-922337203685478")).has_value());
    EXPECT_TRUE(Money::Parse(QStringLiteral("922337203685477.5807")).has_value());
    // A successful reading sets the flag again, so one variable can serve several calls.
    Money::Read(QStringLiteral("12.5"), &ok);
    EXPECT_TRUE(ok);

    const Money top = Money::FromUnits(std::numeric_limits<qint64>::max());
    EXPECT_FALSE(top.plus(Money::FromUnits(1)).has_value());
    EXPECT_FALSE(Money::FromUnits(std::numeric_limits<qint64>::min()).minus(Money::FromUnits(1)).has_value());
    EXPECT_FALSE(top.times(2).has_value());
    // The yuan are multiplied by 10000 to get units, so a thousandth of the maximum is already ten
    // times too large.
    EXPECT_FALSE(Money::FromYuan(std::numeric_limits<qint64>::max() / 1000).has_value());
    // The largest amount still shows, without a wrapped sign.
    EXPECT_FALSE(top.toString().startsWith(QLatin1Char('-')));
}

// As a double 1.005 lies slightly below its written value and would round down to 1.00; taken in
// its decimal form it gives 1.01. Rounding must happen once: 0.0049999 rounded first to four
// decimals would be 0.0050 and then 0.01 instead of 0.00.
TEST(MoneyTest, ACalculatedValueIsTakenInItsDecimalFormAndRoundedOnce)
{
    const struct {
        double value;
        double factor;
        const char* shown;
    } cases[] = {
        {0.1 + 0.2, 1, "0.30"},    {89.995, 1, "90.00"},     {33.33, 0.5, "16.67"},   {100.005, 0.5, "50.00"},
        {-2.675, 1, "-2.68"},      {1.005, 1, "1.01"},       {-0.004, 1, "0.00"},     {0.0049999, 1, "0.00"},
        {1e-300, 1, "0.00"},       {288, 0.5, "144.00"},     {1.15, 3, "3.45"},       {123456789.125, 1, "123456789.13"},
        {1.5e13, 0.5, "7500000000000.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        const std::optional<Money> m = Money::FromCalculated(c.value, c.factor);
        // A fatal check, because the next line reads the value, which an empty result does not
        // have.
        ASSERT_TRUE(m.has_value());
        EXPECT_EQ(m->toString(), QString::fromUtf8(c.shown));
    }
    // Cents only: no fourth decimal is kept behind the rounding.
    EXPECT_EQ(Money::FromCalculated(100.005, 0.5)->units(), 500000);
    // A value too large for the units, or one that is no finite number, gives no amount instead of
    // some arbitrary one.
    EXPECT_FALSE(Money::FromCalculated(1e300).has_value());
    EXPECT_FALSE(Money::FromCalculated(std::numeric_limits<double>::quiet_NaN()).has_value());
    EXPECT_FALSE(Money::FromCalculated(std::numeric_limits<double>::infinity()).has_value());
}

TEST(MoneyTest, NegationAndSumsAreExact)
{
    EXPECT_EQ(Money().negated()->toString(), QStringLiteral("0.00"));
    EXPECT_EQ(Money::Read(QStringLiteral("-0.00")).negated()->toString(), QStringLiteral("0.00"));
    EXPECT_EQ(Money::Read(QStringLiteral("45")).negated()->toString(), QStringLiteral("-45.00"));
    EXPECT_EQ(Money::Read(QStringLiteral("-2000")).negated()->toString(), QStringLiteral("2000.00"));
    // The smallest qint64 has no positive counterpart, so its negation overflows.
    EXPECT_FALSE(Money::FromUnits(std::numeric_limits<qint64>::min()).negated().has_value());

    // Ten times 0.1 is exactly 10000 units; adding doubles would miss 1 by a little. An empty list
    // sums to zero, and an overflow within the sum gives no value.
    const QList<Money> tenths(10, Money::Read(QStringLiteral("0.1")));
    EXPECT_EQ(Money::Sum(tenths), Money::Read(QStringLiteral("1")));
    EXPECT_EQ(Money::Sum(QList<Money>{}), Money());
    const Money top = Money::FromUnits(std::numeric_limits<qint64>::max());
    EXPECT_FALSE(Money::Sum(QList<Money>{top, Money::FromUnits(1)}).has_value());
}

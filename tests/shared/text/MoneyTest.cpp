// Money: exact decimal reading, rounding half away from zero, "#0.00" and
// overflow as an error.
#include "shared/text/Money.h"

#include <gtest/gtest.h>

using tavo::Money;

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

TEST(MoneyTest, KeepsFourDecimalsExactlyUntilRounded)
{
    // 0.1 + 0.2 would not be 0.3 through a double.
    const Money a = Money::Read(QStringLiteral("0.1"));
    const Money b = Money::Read(QStringLiteral("0.2"));
    EXPECT_EQ(*a.plus(b), Money::Read(QStringLiteral("0.3")));
    EXPECT_EQ(Money::Read(QStringLiteral("12.345")).units(), 123450);
    EXPECT_EQ(Money::Read(QStringLiteral("1.23456")).units(), 12346);  // fifth decimal rounds
    EXPECT_EQ(Money::Read(QStringLiteral("12.345")).round(2).units(), 123500);
    EXPECT_EQ(Money::Read(QStringLiteral("-12.345")).round(2).units(), -123500);
    EXPECT_EQ(Money::Read(QStringLiteral("-12.344")).round(2).units(), -123400);
    EXPECT_EQ(Money::Read(QStringLiteral("2.5")).round(0).units(), 30000);
    EXPECT_TRUE(Money::Read(QStringLiteral("0.01")).isPositive());
    EXPECT_FALSE(Money::Read(QStringLiteral("0.00")).isPositive());
    EXPECT_FALSE(Money::Read(QStringLiteral("-5")).isPositive());
}

TEST(MoneyTest, AnOverflowIsAnErrorNeverAWrappedValue)
{
    bool ok = true;
    EXPECT_EQ(Money::Read(QStringLiteral("99999999999999999999"), &ok), Money());
    EXPECT_FALSE(ok);
    EXPECT_FALSE(Money::Parse(QStringLiteral("1E30")).has_value());
    EXPECT_FALSE(Money::Parse(QStringLiteral("-922337203685478")).has_value());
    EXPECT_TRUE(Money::Parse(QStringLiteral("922337203685477.5807")).has_value());
    Money::Read(QStringLiteral("12.5"), &ok);
    EXPECT_TRUE(ok);

    const Money top = Money::FromUnits(std::numeric_limits<qint64>::max());
    EXPECT_FALSE(top.plus(Money::FromUnits(1)).has_value());
    EXPECT_FALSE(Money::FromUnits(std::numeric_limits<qint64>::min()).minus(Money::FromUnits(1)).has_value());
    EXPECT_FALSE(top.times(2).has_value());
    EXPECT_FALSE(Money::FromYuan(std::numeric_limits<qint64>::max() / 1000).has_value());
    // The largest amount still shows, without a wrapped sign.
    EXPECT_FALSE(top.toString().startsWith(QLatin1Char('-')));
}

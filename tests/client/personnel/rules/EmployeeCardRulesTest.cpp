// The card's computed figures: years of service, the contract dates kept in
// order, and the welfare and material amounts as exact decimals.
#include "client/personnel/rules/ContractDates.h"
#include "client/personnel/rules/EmployeeAmounts.h"
#include "client/personnel/rules/ServiceYears.h"

#include <gtest/gtest.h>

using namespace hostra;

namespace {

std::string Show(const std::optional<QString>& text)
{
    return text ? text->toStdString() : std::string("<none>");
}

}  // namespace

TEST(ServiceYearsTest, CountsWholeMonthsAndRoundsAnExactHalfUp)
{
    struct Case {
        QDate start, today;
        const char* shown;
    };
    // Months are counted from calendar month to calendar month, whatever the days: 2003-09-15 to
    // 2006-06-01 is 3 x 12 - 3 = 33, and 33 / 12 = 2.75 shows as 2.8. The day matters only when
    // the start lies after today, which gives nothing.
    const Case cases[] = {
        {{2023, 8, 10}, {2024, 5, 2}, "0.8"},    // 9 months: 0.75 goes up
        {{2003, 9, 15}, {2006, 6, 1}, "2.8"},    // 33 months
        {{2024, 2, 28}, {2024, 5, 2}, "0.3"},    // 3 months: 0.25 goes up
        {{2024, 5, 31}, {2024, 5, 2}, nullptr},  // later in the same month: in the future
        {{2024, 5, 1}, {2024, 5, 2}, "0.0"},
        {{2014, 5, 30}, {2024, 5, 2}, "10.0"},
        {{2023, 6, 1}, {2024, 5, 2}, "0.9"},     // 11 months: 0.9166…
        {{2024, 5, 3}, {2024, 5, 2}, nullptr},   // a day ahead
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start.toString(Qt::ISODate).toStdString());
        const std::optional<QString> shown = ServiceYears(c.start, c.today);
        if (c.shown)
            EXPECT_EQ(Show(shown), c.shown);
        else
            EXPECT_FALSE(shown.has_value());
    }
    EXPECT_FALSE(ServiceYears(QDate(), QDate(2024, 5, 2)).has_value());
}

TEST(ContractDatesTest, ADatePassingTheOtherMovesItBy365Days)
{
    // Both functions take the effective date first and the end date second. Here the effective
    // date 2025-04-01 is past the end 2025-03-01, so it becomes the end less 365 days, 2024-03-01.
    EXPECT_EQ(EffectiveDateForEnd(QDate(2025, 4, 1), QDate(2025, 3, 1)), QDate(2024, 3, 1));
    EXPECT_EQ(EndDateForEffective(QDate(2024, 3, 1), QDate(2024, 2, 1)), QDate(2025, 3, 1));
    // Across 29 February the other date falls a calendar day short.
    EXPECT_EQ(EndDateForEffective(QDate(2023, 3, 1), QDate(2023, 1, 1)), QDate(2024, 2, 29));
    // Equal dates, or dates already in order, need no move and give an empty result.
    EXPECT_FALSE(EffectiveDateForEnd(QDate(2025, 3, 1), QDate(2025, 3, 1)).has_value());
    EXPECT_FALSE(EndDateForEffective(QDate(2025, 2, 1), QDate(2025, 3, 1)).has_value());
}

TEST(EmployeeAmountsTest, ProductsAreExactAndRoundedOnceToCents)
{
    struct Case {
        const char* a;
        const char* b;
        int shift;
        const char* shown;
    };
    // The shift divides by a power of ten before the rounding: 4500 x 12 = 54000, which a shift of
    // 2 makes 540.00. "8%" is read as plain 8, so the percentage comes from the shift alone.
    // "&H10" is read as hexadecimal, 16.
    const Case cases[] = {
        {"4500", "12", 2, "540.00"},
        {"4500", "2", 2, "90.00"},
        {"333.33", "1.5", 2, "5.00"},       // 4.99995: rounded once, not twice
        {"3", "0.125", 0, "0.38"},
        {"3", "12.5", 0, "37.50"},
        {"2件", "10", 0, "20.00"},          // the number ends where it cannot go on
        {"abc", "10", 0, "0.00"},
        {"", "", 0, "0.00"},
        {" 1 2 ", "3", 0, "36.00"},         // blanks are ignored
        {"-2", "0.125", 0, "-0.25"},
        {"-1", "0.005", 0, "-0.01"},        // half away from zero
        {"3000", "8%", 2, "240.00"},
        {"1E2", "0.5", 0, "50.00"},
        {"&H10", "2", 0, "32.00"},
        {"0.00001", "0.00001", 0, "0.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " x " + c.b);
        const std::optional<tavo::Money> m = ExactProduct(QString::fromUtf8(c.a), QString::fromUtf8(c.b), c.shift);
        ASSERT_TRUE(m.has_value());
        EXPECT_EQ(m->toString().toStdString(), c.shown);
    }
}

TEST(EmployeeAmountsTest, FiguresThatDoNotFitGiveNothing)
{
    // A result too large to hold comes back empty, not cut short or wrapped round.
    EXPECT_FALSE(MaterialAmount("1234567890123456789", "1").has_value());
    EXPECT_FALSE(MaterialAmount("999999999999999", "999999999").has_value());
    EXPECT_FALSE(WelfareTotal("900000000000000", "900000000000000").has_value());
}

TEST(EmployeeAmountsTest, WelfareSharesAndTheirTotal)
{
    // The second figure is a percentage: 3000 x 20 / 100. Text without a number counts as zero,
    // and so does an empty part of the total.
    EXPECT_EQ(Show(WelfareShare("3000", "20")), "600.00");
    EXPECT_EQ(Show(WelfareShare("abc", "20")), "0.00");
    EXPECT_EQ(Show(WelfareTotal("600.00", "240.00")), "840.00");
    EXPECT_EQ(Show(WelfareTotal("", "240.00")), "240.00");
    EXPECT_EQ(Show(MaterialAmount("3", "0.125")), "0.38");
}

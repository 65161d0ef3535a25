// The reduced-fee rules: which calls a rule covers, the reduced-fee days, the
// order of the rules and a date that is none.
#include "client/core/ClockService.h"
#include "client/telephony/rules/HalfFee.h"
#include "tests/support/RecordingMessageSink.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace hostra;
using tavo::ui::RecordingMessageSink;

namespace {

// A rule from its parts: categories 1-7, weekdays Monday..Sunday, the time
// window, percentage and code.
QString Rule(const char* categories, const char* weekdays, const char* window, const char* percent,
             const char* code)
{
    // The parts sit at fixed positions: 7 categories, a blank, 7 weekdays, 2 blanks, 8 digits of
    // window, 3 of percentage and 4 of code, 32 characters in all. The size check catches a part
    // of the wrong length, which would shift everything after it.
    const QString rule = QString::fromLatin1(categories) + " " + QString::fromLatin1(weekdays) + "  " +
                         QString::fromLatin1(window) + QString::fromLatin1(percent) + QString::fromLatin1(code);
    EXPECT_EQ(rule.size(), 32);
    return rule;
}

class HalfFeeTest : public ::testing::Test {
protected:
    int percent(int category, const QDate& date, int hour, int minute)
    {
        // The date parts go in as variables because GetHalfFeePercent may overwrite them. The code
        // starts as four dashes, so a test can tell whether a rule wrote its own.
        int year = date.year(), month = date.month(), day = date.day(), weekday = -1;
        code = QStringLiteral("----");
        return GetHalfFeePercent(config, clock, code, category, year, month, day, weekday, hour, minute);
    }
    AccntConfig config;
    FixedClock clock{QDateTime(QDate(2024, 5, 10), QTime(9, 30))};
    // It is not handed to the rules, yet it receives the messages they show, so a test can check
    // for one or for none.
    RecordingMessageSink sink;
    QString code;
};

}  // namespace

TEST(HalfFeeFlags, ReadTheirCharactersOfAFullRuleOnly)
{
    // Category 3 carries a 2 here, and its flag still reads as 1. There are seven categories, so
    // asking for an eighth gives 0.
    const QString rule = Rule("1020000", "0000001", "00002359", "050", "CODE");
    EXPECT_EQ(HalfFeeCategoryFlag(1, rule), 1);
    EXPECT_EQ(HalfFeeCategoryFlag(2, rule), 0);
    EXPECT_EQ(HalfFeeCategoryFlag(3, rule), 1);
    EXPECT_EQ(HalfFeeCategoryFlag(8, rule), 0);
    EXPECT_EQ(HalfFeeWeekdayFlag(0, rule), 1);  // Sunday is character 15
    EXPECT_EQ(HalfFeeWeekdayFlag(6, rule), 0);
    EXPECT_EQ(HalfFeeCategoryFlag(1, QString(32, ' ')), 0);
    // The flag of category 1 is still in place; only the last character of the code is gone. That
    // alone makes the rule count as incomplete.
    EXPECT_EQ(HalfFeeCategoryFlag(1, rule.left(31) + " "), 0);  // 31 characters once trimmed
    EXPECT_EQ(TwoDigits(5), "05");
    EXPECT_EQ(TwoDigits(12), "12");
}

TEST_F(HalfFeeTest, ARuleCoversItsCategoriesWeekdaysAndWindow)
{
    // Categories 1 and 2, Monday to Friday, 08:00 to 18:00. Both ends of the window belong to it:
    // 18:00 pays 50 percent, 18:01 the full fee.
    config.halfFee[0] = Rule("1100000", "1111100", "08001800", "050", "ABCD");
    struct Case {
        int category;
        QDate date;
        int hour, minute;
        int expected;
    };
    const QDate monday(2024, 5, 13), friday(2024, 5, 17), saturday(2024, 5, 18);
    const QList<Case> cases = {
        {1, monday, 8, 0, 50},    {2, friday, 18, 0, 50},   {1, monday, 18, 1, 100},
        {1, monday, 7, 59, 100},  {1, saturday, 12, 0, 100}, {4, monday, 12, 0, 100},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(percent(c.category, c.date, c.hour, c.minute), c.expected)
            << c.category << " " << c.date.toString().toStdString() << " " << c.hour << ":" << c.minute;
        // The code is written only when the rule applies; otherwise the caller's text stays.
        EXPECT_EQ(code, c.expected == 50 ? "ABCD" : "----");
    }
    EXPECT_TRUE(sink.calls.isEmpty());
}

TEST_F(HalfFeeTest, AWindowMayCrossMidnight)
{
    // The window starts later than it ends, so it covers 22:00 to midnight and midnight to 07:00.
    // Every weekday is set, which leaves the time alone to decide.
    config.halfFee[0] = Rule("1000000", "1111111", "22000700", "030", "NGHT");
    const QDate day(2024, 5, 14);
    EXPECT_EQ(percent(1, day, 23, 30), 30);
    EXPECT_EQ(percent(1, day, 6, 59), 30);
    EXPECT_EQ(percent(1, day, 12, 0), 100);
}

TEST_F(HalfFeeTest, ReducedFeeDaysCountWithoutWeekdayFlags)
{
    // With no weekday set, a result of 60 can come only from a reduced-fee day.
    config.halfFee[0] = Rule("1000000", "0000000", "00002359", "060", "HOLI");
    struct Case {
        QDate date;
        int expected;
    };
    const QList<Case> before = {
        {QDate(2031, 10, 1), 60}, {QDate(2031, 10, 2), 60}, {QDate(2031, 10, 3), 100}, {QDate(2031, 1, 1), 60},
        {QDate(2031, 5, 1), 60},  {QDate(2004, 1, 22), 60}, {QDate(2004, 1, 24), 60}, {QDate(2004, 1, 25), 100},
        {QDate(2031, 12, 25), 100},
        // Outside the years of the festival table only the fixed days count.
        {QDate(2008, 2, 7), 100},
    };
    for (const Case& c : before)
        EXPECT_EQ(percent(1, c.date, 10, 0), c.expected) << c.date.toString(Qt::ISODate).toStdString();

    // Added days are written as month times 100 plus day: 1225 is 25 December, 1003 is 3 October.
    // Slots 0 to 2 stay zero, so an unused slot must not end the search. Both dates paid the full
    // fee above.
    config.halfDef[3] = 1225;
    config.halfDef[4] = 1003;
    EXPECT_EQ(percent(1, QDate(2031, 12, 25), 10, 0), 60);
    EXPECT_EQ(percent(1, QDate(2031, 12, 26), 10, 0), 100);
    EXPECT_EQ(percent(1, QDate(2031, 10, 3), 10, 0), 60);
}

TEST_F(HalfFeeTest, TheFirstRuleThatAppliesWins)
{
    // A blank rule is passed over and does not end the search, and the next covers category 4
    // only. The last two both fit the call; the earlier one wins with 40, although the later would
    // charge 20.
    config.halfFee[0] = QString(32, ' ');
    config.halfFee[1] = Rule("0001000", "1111111", "00002359", "070", "LONG");
    config.halfFee[2] = Rule("1000000", "1111111", "00002359", "040", "LOCL");
    config.halfFee[3] = Rule("1000000", "1111111", "00002359", "020", "LATE");
    EXPECT_EQ(percent(1, QDate(2024, 5, 14), 10, 0), 40);
    EXPECT_EQ(code, "LOCL");
}

TEST_F(HalfFeeTest, ADateThatIsNoneTakesTodaysAfterTheMessage)
{
    config.halfFee[0] = Rule("1000000", "0000100", "00002359", "050", "FRID");  // Fridays only
    // 30 February does not exist. The rule holds on Fridays only, so 50 percent results only if
    // the clock's date, a Friday, is put in before the rules are tried. The call is made directly
    // because the helper would hide the replaced date.
    int year = 2024, month = 2, day = 30, weekday = -1;
    code.clear();
    EXPECT_EQ(GetHalfFeePercent(config, clock, code, 1, year, month, day, weekday, 10, 0), 50);
    EXPECT_EQ(QDate(year, month, day), QDate(2024, 5, 10));  // today, a Friday
    // Weekdays count from Sunday as 0, as in HalfFeeWeekdayFlag, so Friday is 5.
    EXPECT_EQ(weekday, 5);
    EXPECT_EQ(code, "FRID");
    ASSERT_EQ(sink.calls.size(), 1);
    EXPECT_EQ(sink.calls[0].text, "原始话单错误，请使用CURRDAY参数");
    EXPECT_EQ(sink.calls[0].title, "日期时间错误");
}

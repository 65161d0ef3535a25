// The fees of one call from the two rate tables and the reduced-fee rules:
// start charges, billing steps, charging modes, the local charge, the
// floating fee under a time-of-day rule, and tables too short for a call.
#include "client/core/ClockService.h"
#include "client/telephony/rules/AccntConfig.h"
#include "client/telephony/rules/CallFees.h"
#include "client/telephony/rules/RateTables.h"
#include "shared/text/TaggedText.h"
#include "tests/support/RecordingMessageSink.h"

#include <gtest/gtest.h>

using namespace hostra;
using tavo::ui::RecordingMessageSink;

namespace {

// Parameter kinds (data row 7k + c).
enum Kind {
    kSurcharge = 0,
    kService = 1,
    kFloating = 3,
    kMode = 4,
    kBlock = 5,
    kRate = 6,
    kTrunk = 7,
    kConstruction = 8,
    kStart = 11,
    kStep = 12,
};

class CallFeesTest : public ::testing::Test {
protected:
    void SetUp() override { parameterRows(91); }

    void parameterRows(int rows)
    {
        para = {RateParaCaptions()};
        for (int r = 1; r <= rows; ++r)
            para << QStringList{QString::number(r), QString(), QStringLiteral("0"), QStringLiteral("0")};
    }
    void P(Kind kind, int category, const QString& value) { para[7 * kind + category][kParaValueCol] = value; }
    int prefix(const QString& number, const QString& category, const QString& rate)
    {
        list << QStringList{number, category, rate, QStringLiteral("北京")};
        return int(list.size()) - 1;
    }
    // Prices a call of that duration starting on Friday 10 May 2024 at 09:30.
    bool price(const QString& duration, int rateRow, const QString& startTime = QStringLiteral("09:30:00"))
    {
        record = QStringLiteral("<话始日期>2024-05-10</话始日期>\r\n<话始时间>") + startTime +
                 QStringLiteral("</话始时间>\r\n<通话时长>") + duration +
                 QStringLiteral("</通话时长>\r\n<被叫号码>01088886666</被叫号码>");
        return ComputeCallFees(record, list, para, rateRow, config, clock);
    }
    QString fee(const char* tag) const { return tavo::GetTagValue(record, QString::fromUtf8(tag)); }

    QList<QStringList> list{RateListCaptions()};
    QList<QStringList> para;
    AccntConfig config;
    FixedClock clock{QDateTime(QDate(2024, 5, 10), QTime(12, 0))};
    RecordingMessageSink sink;
    QString record;
};

TEST_F(CallFeesTest, AMatchedPrefixChargesAShortCallTheStartCharge)
{
    const int row = prefix("010", "国内", "0.30");
    P(kMode, 4, "2");
    P(kStep, 4, "6");
    P(kStart, 4, "0.50");
    ASSERT_TRUE(price("00:00:20", row));  // 24 s: 0.4 of a unit
    EXPECT_EQ(fee("通话费"), "0.50");
    EXPECT_EQ(fee("总话费"), "0.50");
    ASSERT_TRUE(price("00:01:30", row));  // 1.5 units: the start charge and half a unit
    EXPECT_EQ(fee("通话费"), "0.65");
}

TEST_F(CallFeesTest, WithoutAPrefixAShortCallStillCostsTheStartCharge)
{
    P(kMode, 1, "2");
    P(kStep, 1, "6");
    P(kStart, 1, "0.20");
    P(kRate, 1, "0.30");
    ASSERT_TRUE(price("00:00:30", 0));
    EXPECT_EQ(fee("通话费"), "0.20");  // not 0.20 - 0.5 × 0.30
    EXPECT_EQ(fee("总话费"), "0.20");
    ASSERT_TRUE(price("00:02:00", 0));
    EXPECT_EQ(fee("通话费"), "0.50");
}

TEST_F(CallFeesTest, UnitsFollowTheChargingModeAndTheBillingStep)
{
    struct Case {
        const char* mode;
        const char* block;
        const char* step;
        const char* duration;
        const char* callFee;  // at 1.00 a unit
    };
    const Case cases[] = {
        {"2", "0", "6", "00:01:01", "1.10"},   // 66 s
        {"2", "0", "0", "00:01:01", "2.00"},   // a step of 0 is 60 s
        {"2", "0", "-5", "00:01:01", "2.00"},  // and so is a negative one
        {"2", "0", "1", "00:00:50", "0.83"},   // 0.8333 of a unit
        {"1", "3", "1", "00:03:01", "2.00"},   // started blocks of 3 minutes
        {"1", "3", "1", "00:03:00", "1.00"},
        {"1", "0", "1", "00:03:00", "0.00"},   // no block length: no units
        {"3", "3", "1", "00:03:20", "1.33"},   // the first 3 minutes as one unit
        {"3", "3", "1", "00:01:40", "1.00"},   // never below one unit
        {"7", "3", "1", "00:03:00", "0.00"},   // no such mode
        {"2.5", "0", "60", "00:02:00", "2.00"},  // the mode is a whole number, halves to even
    };
    const int row = prefix("0", "省内", "1.00");
    for (const Case& c : cases) {
        SCOPED_TRACE((QString::fromLatin1(c.mode) + " " + c.block + " " + c.step + " " + c.duration).toStdString());
        P(kMode, 3, QString::fromLatin1(c.mode));
        P(kBlock, 3, QString::fromLatin1(c.block));
        P(kStep, 3, QString::fromLatin1(c.step));
        ASSERT_TRUE(price(QString::fromLatin1(c.duration), row));
        EXPECT_EQ(fee("通话费"), QString::fromLatin1(c.callFee));
        EXPECT_EQ(fee("地方费"), "0.00");
    }
}

TEST_F(CallFeesTest, ModesFourToSixAddTheLocalCharge)
{
    // The local charge counts with the 市话 rows: mode 3 of 3-minute blocks,
    // 1.00 a unit after a start charge of 0.20, 0.05 surcharge and 0.02
    // trunk fee a unit, 0.10 service and 0.03 construction.
    P(kMode, 1, "3");
    P(kBlock, 1, "3");
    P(kRate, 1, "1.00");
    P(kStart, 1, "0.20");
    P(kSurcharge, 1, "0.05");
    P(kTrunk, 1, "0.02");
    P(kService, 1, "0.10");
    P(kConstruction, 1, "0.03");
    const int row = prefix("0", "国内", "0.40");
    P(kStep, 4, "1");
    struct Case {
        const char* mode;
        const char* duration;
        const char* callFee;
    };
    const Case cases[] = {
        {"4", "00:03:59", "1.99"},  // one local unit: 0.20 + 0.05 + 0.10 + 0.03 + 0.02 beside 3.9833 × 0.40
        {"4", "00:05:00", "3.47"},  // two: 1.20 + 0.10 + 0.10 + 0.03 + 0.04 beside 5 × 0.40
        {"6", "00:05:00", "3.47"},
        {"2", "00:05:00", "2.00"},  // mode 2 has none
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((QString::fromLatin1(c.mode) + " " + c.duration).toStdString());
        P(kMode, 4, QString::fromLatin1(c.mode));
        ASSERT_TRUE(price(QString::fromLatin1(c.duration), row));
        EXPECT_EQ(fee("通话费"), QString::fromLatin1(c.callFee));
        EXPECT_EQ(fee("地方费"), "0.00");
    }
}

TEST_F(CallFeesTest, ATimeOfDayRuleReducesTheFloatingFee)
{
    const int row = prefix("010", "国内", "1.00");
    P(kMode, 4, "2");
    P(kFloating, 4, "10");
    P(kSurcharge, 4, "0.10");
    P(kService, 4, "0.30");
    P(kTrunk, 4, "0.05");
    P(kConstruction, 4, "10");
    const auto rule = [](const char* code) {
        return QStringLiteral("1111111 1111111  00002359025") + QString::fromLatin1(code);
    };
    struct Case {
        const char* code;
        const char* floating;
        const char* construction;
        const char* total;
    };
    const Case cases[] = {
        // 2 minutes: 通话费 2.00, 附加费 0.20, 手续费 0.30, 过线费 0.10.
        {"0000", "0.20", "0.28", "3.08"},  // 10 % of 2.00, no reduction
        {"0010", "0.05", "0.27", "2.92"},  // a quarter of it
        // over a quarter of the call charge and the other three: 10 % of 1.10
        {"0011", "0.11", "0.27", "2.98"},
        {"0001", "0.26", "0.29", "3.15"},  // over the whole charge, unreduced: 10 % of 2.60
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        config.halfFee[0] = rule(c.code);
        ASSERT_TRUE(price("00:02:00", row));
        EXPECT_EQ(fee("通话费"), "2.00");
        EXPECT_EQ(fee("附加费"), "0.20");
        EXPECT_EQ(fee("手续费"), "0.30");
        EXPECT_EQ(fee("过线费"), "0.10");
        EXPECT_EQ(fee("浮动费"), QString::fromLatin1(c.floating));
        EXPECT_EQ(fee("建设费"), QString::fromLatin1(c.construction));
        EXPECT_EQ(fee("地方费"), "0.00");
        EXPECT_EQ(fee("总话费"), QString::fromLatin1(c.total));
    }
}

TEST_F(CallFeesTest, TheFeesAreWrittenInOrderAndInCents)
{
    const int row = prefix("010", "国内", "0.125");
    P(kMode, 4, "2");
    P(kStep, 4, "6");
    ASSERT_TRUE(price("00:01:06", row));  // 1.1 × 0.125 = 0.1375: half a cent up
    EXPECT_EQ(fee("通话费"), "0.14");
    QStringList order;
    qsizetype from = 0;
    for (const QString& tag : CallFeeTags()) {
        const qsizetype at = record.indexOf("<" + tag + ">");
        EXPECT_GT(at, from) << tag.toStdString();
        from = at;
        order << tag;
    }
    EXPECT_EQ(order.size(), 8);
    EXPECT_TRUE(record.startsWith("<话始日期>2024-05-10</话始日期>"));
}

TEST_F(CallFeesTest, ATableTooShortForTheCategoryFailsTheCall)
{
    parameterRows(90);
    P(kMode, 1, "2");
    const int special = prefix("1", "专网", "0.10");
    const int local = prefix("8", "市话", "0.10");
    ASSERT_FALSE(price("00:01:00", special));
    EXPECT_TRUE(fee("通话费").isEmpty());  // the record is left as it was
    EXPECT_FALSE(record.contains("总话费"));
    EXPECT_TRUE(price("00:01:00", local));  // row 85 is there
    EXPECT_EQ(fee("通话费"), "0.10");
}

TEST_F(CallFeesTest, UnreadableCallsAndParametersFailTheComputation)
{
    const int row = prefix("010", "国内", "0.10");
    EXPECT_FALSE(price("00:01:00", row, QStringLiteral("9点半")));
    EXPECT_FALSE(price("一分钟", row));
    EXPECT_FALSE(price("00:01:00", row + 1));  // no such rate row
    P(kStep, 4, "40000");                    // no 16-bit whole number
    EXPECT_FALSE(price("00:01:00", row));
    P(kStep, 4, "6");
    P(kMode, 4, "99999");
    EXPECT_FALSE(price("00:01:00", row));
    P(kMode, 4, "2");
    EXPECT_TRUE(price("00:01:00", row));
    EXPECT_EQ(fee("通话费"), "0.10");
}

TEST_F(CallFeesTest, CategoriesOutsideTheSevenArePricedAsLocalCalls)
{
    EXPECT_EQ(CallCategoryCode("市话"), 1);
    EXPECT_EQ(CallCategoryCode("专网类别"), 7);
    EXPECT_EQ(CallCategoryCode("类别"), 1);
    EXPECT_EQ(CallCategoryCode("长途"), 1);
    P(kMode, 1, "2");
    P(kRate, 1, "0.30");
    const int row = prefix("9", "长途", "0");
    ASSERT_TRUE(price("00:02:00", row));  // the 市话 rows, and the row's own rate of 0
    EXPECT_EQ(fee("通话费"), "0.00");
    ASSERT_TRUE(price("00:02:00", 0));  // no prefix: the 市话 rate
    EXPECT_EQ(fee("通话费"), "0.60");
}

}  // namespace

// The SMS list's numbers and the texts written for the outside sender.
#include "client/messaging/rules/SmsRules.h"

#include <gtest/gtest.h>

using namespace hostra;

// Everything but the digits 0 to 9 is dropped before counting, so hyphens and blanks don't matter.
// Seven digits pass and six don't. A country code stays: "+86 139 1234 5678" becomes 13 digits
// without the plus sign.
TEST(SmsNumber, KeepsDigitsAndNeedsSeven)
{
    const struct {
        const char* cell;
        std::optional<QString> number;
    } cases[] = {
        {"138-0013 8000", QStringLiteral("13800138000")},
        {"1234567", QStringLiteral("1234567")},
        {"123456", std::nullopt},
        {"12345", std::nullopt},
        {"手机号码", std::nullopt},
        {"", std::nullopt},
        {"１３８００１３８０００", std::nullopt},  // full-width digits are no digits
        {"tel:+86 139 1234 5678", QStringLiteral("8613912345678")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SmsNumber(QString::fromUtf8(c.cell)), c.number) << c.cell;
}

// CR LF counts as one break, but two LFs are two and give two blanks. A break at the end leaves
// its blank too. The file line is number, blank, text, and must stay on one line.
TEST(SmsFileText, EveryLineBreakBecomesOneBlank)
{
    EXPECT_EQ(SmsFileText(QStringLiteral("您好\r\n明天\n见\r再会")), QStringLiteral("您好 明天 见 再会"));
    EXPECT_EQ(SmsFileText(QStringLiteral("结尾\r\n")), QStringLiteral("结尾 "));
    EXPECT_EQ(SmsFileText(QStringLiteral("\n\n")), QStringLiteral("  "));
    EXPECT_EQ(SmsFileLine(QStringLiteral("13800138000"), QStringLiteral("王先生\r\n您好")),
              QStringLiteral("13800138000 王先生 您好"));
}

TEST(SmsFileText, LengthIsTakenOfTheWrittenText)
{
    // 69 characters and a CR LF: 70 once written, so within the limit.
    const QString atLimit = QString(69, QChar(u'字')) + QStringLiteral("\r\n");
    EXPECT_EQ(LongestSmsLength({QStringLiteral("短"), atLimit}), kMaxSmsLength);
    // An overlong text reports its real length, 71, and isn't cut to the limit; no texts at all
    // give 0.
    EXPECT_EQ(LongestSmsLength({QString(71, QChar(u'a'))}), 71);
    EXPECT_EQ(LongestSmsLength({}), 0);
}

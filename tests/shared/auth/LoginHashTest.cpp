#include "shared/auth/LoginHash.h"

#include <gtest/gtest.h>

using namespace tavo;

// Expected values were computed outside this code base with Python's hashlib:
// each text was turned into bytes by taking the low 8 bits of every UTF-16
// unit (s.encode('utf-16-le')[0::2]), hashed with hashlib.md5, and the hex
// digest upper-cased. The expected LoginHashInput texts were built by a
// separate Python function: prod + user + password + date + "".join("%X" %
// (i * (ord(pw[i-1]) & 0xFF) if i <= len(pw) else 0) for i in 1..2*len(pw)).

namespace {

const QDate kDay(2024, 3, 5);

struct DigestCase {
    const char* name;
    QString text;
    qsizetype byteCountMod64;
    const char* md5;
};

class Md5Vectors : public ::testing::TestWithParam<DigestCase> {};

TEST_P(Md5Vectors, MatchesIndependentDigestOfLowBytes)
{
    const DigestCase& c = GetParam();
    ASSERT_EQ(c.text.size() % 64, c.byteCountMod64);
    EXPECT_EQ(GetMd5Hex(c.text), QLatin1String(c.md5));
}

INSTANTIATE_TEST_SUITE_P(
    GetMd5Hex, Md5Vectors,
    ::testing::Values(
        DigestCase{"Empty", QString(), 0, "D41D8CD98F00B204E9800998ECF8427E"},
        DigestCase{"Abc", QStringLiteral("abc"), 3, "900150983CD24FB0D6963F7D28E17F72"},
        // 56 bytes: the length no longer fits the first block's padding.
        DigestCase{"Fill56", QString(56, QLatin1Char('a')), 56,
                   "3B0C8AC703F828B04C6C197006D17218"},
        // 63 bytes ending in U+5F20, which contributes the byte 0x20.
        DigestCase{"Fill63NonAscii", QString(62, QLatin1Char('x')) + QChar(0x5F20), 63,
                   "2BEF968A6B65DA00C517E745265FF296"},
        // 124 bytes: second block, remainder 60.
        DigestCase{"Fill124", QStringLiteral("0123456789").repeated(12) + QChar(0x00FF)
                                  + QChar(0x4E09) + QStringLiteral("ab"),
                   60, "9D34057A5A8E1A422D0380FF97C78397"}),
    [](const auto& info) { return std::string(info.param.name); });

struct LoginCase {
    const char* name;
    QString user;
    QString password;
    QString input;
    const char* digest;
};

class LoginVectors : public ::testing::TestWithParam<LoginCase> {};

TEST_P(LoginVectors, BuildsInputAndDigest)
{
    const LoginCase& c = GetParam();
    const auto input = LoginHashInput(kDefaultProductId, c.user, c.password, kDay);
    ASSERT_TRUE(input.has_value());
    EXPECT_EQ(*input, c.input);
    const auto digest = LoginDigest(kDefaultProductId, c.user, c.password, kDay);
    ASSERT_TRUE(digest.has_value());
    EXPECT_EQ(*digest, QLatin1String(c.digest));
}

INSTANTIATE_TEST_SUITE_P(
    LoginHashInput, LoginVectors,
    ::testing::Values(
        // No password: the text ends with the date, no terms.
        LoginCase{"EmptyPassword", QStringLiteral("USER"), QString(),
                  QStringLiteral("TAVOPUSER2024-03-05"), "1F8B7DE8CF46C2CE17860981F66847CB"},
        LoginCase{"AsciiPassword", QStringLiteral("CLERK"), QStringLiteral("abc123"),
                  QStringLiteral("TAVOPCLERKabc1232024-03-0561C4129C4FA132000000"),
                  "166FD21C5B123F003789C4C1EDAA138B"},
        // 密 (U+5BC6) and 码 (U+7801) enter the terms and the digest by their
        // low bytes 0xC6 and 0x01 only.
        LoginCase{"NonAsciiPassword", QStringLiteral("张三"), QStringLiteral("密码x9"),
                  QStringLiteral("TAVOP张三密码x92024-03-05C62168E40000"),
                  "61E39D30465AB3BB690C665C2FE2E6CE"},
        // 120 bytes, remainder 56 modulo 64.
        LoginCase{"InputOf120Bytes", QStringLiteral("MANAGER"), QStringLiteral("Night-Audit#Night-Au"),
                  QStringLiteral("TAVOPMANAGERNight-Audit#Night-Au2024-03-05"
                                 "4ED21351A024410E1C73A838441A4FC1A43F65BE6096807B432A4D3924"
                                 "00000000000000000000"),
                  "EDC1BFDC03EC99B9AD8D164111F74C17"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LoginHashInput, LongestPasswordKeepsWidestTermAndLongerIsRefused)
{
    const QString longest(kMaxPasswordLength, QChar(0x00FF));
    const auto input = LoginHashInput(kDefaultProductId, QStringLiteral("X"), longest, kDay);
    ASSERT_TRUE(input.has_value());
    // Last per-character term: 128 × 0xFF = 0x7F80, then 128 zeros.
    EXPECT_TRUE(input->endsWith(QStringLiteral("7F80") + QString(128, QLatin1Char('0'))));
    EXPECT_EQ(GetMd5Hex(*input), QLatin1String("58681054CE5B167384B9B475142323FF"));

    const QString tooLong(kMaxPasswordLength + 1, QLatin1Char('a'));
    EXPECT_FALSE(LoginHashInput(kDefaultProductId, QStringLiteral("X"), tooLong, kDay).has_value());
    EXPECT_FALSE(LoginDigest(kDefaultProductId, QStringLiteral("X"), tooLong, kDay).has_value());
}

TEST(LoginHashInput, NameAndDateAreTakenAsGiven)
{
    // The login name is not trimmed, so a trailing blank changes the digest;
    // another day changes it too.
    const auto base = LoginDigest(kDefaultProductId, QStringLiteral("USER"), QStringLiteral("pw"), kDay);
    const auto blank = LoginDigest(kDefaultProductId, QStringLiteral("USER "), QStringLiteral("pw"), kDay);
    const auto nextDay = LoginDigest(kDefaultProductId, QStringLiteral("USER"), QStringLiteral("pw"),
                                     kDay.addDays(1));
    EXPECT_NE(*base, *blank);
    EXPECT_NE(*base, *nextDay);
    EXPECT_EQ(*LoginHashInput(kDefaultProductId, QStringLiteral("USER "), QString(), QDate(2025, 12, 31)),
              QStringLiteral("TAVOPUSER 2025-12-31"));
}

TEST(ProductId, DefaultIsFiveAsciiLetters)
{
    const QString id = kDefaultProductId.toString();
    ASSERT_EQ(id.size(), 5);
    for (const QChar c : id)
        EXPECT_TRUE(c.unicode() < 128 && c.isLetter()) << qPrintable(id);
}

}  // namespace

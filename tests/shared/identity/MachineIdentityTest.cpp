/*
 * Checks how a machine number is derived from a network adapter address and a volume serial, and
 * how those two inputs and the local IP address are chosen. The calculation and the two pickers
 * get fixed values, so their results do not depend on the computer running the tests. The serial's
 * fallback is driven through a root path that does not exist and a machine-id file written to a
 * temporary folder. The last test alone reads the real system, and can therefore check just the
 * form and repeatability of the result.
 */
#include "shared/identity/MachineIdentity.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tavo;

namespace {

struct NumberCase {
    const char* name;
    QString adapter;
    // Signed, because the calculation works on the decimal text including a minus sign: INT32_MIN
    // is "-2147483648", whose last seven characters are read as 0x7483648.
    qint32 serial;
    const char* number;
};

class MachineNumberTable : public ::testing::TestWithParam<NumberCase> {};

TEST_P(MachineNumberTable, ComputesFromAdapterAndSerial)
{
    const NumberCase& c = GetParam();
    // The sum is written in decimal and padded with zeros to eight digits, so 0xABC gives
    // 00002748. A ninth digit is kept, as in 218766124 + 19088743 = 237854867.
    EXPECT_EQ(MachineNumberOf(c.adapter, c.serial), QLatin1String(c.number));
}

// A = last seven adapter digits as hex; B = last seven characters of the
// serial's signed decimal text, also read as hex.
INSTANTIATE_TEST_SUITE_P(
    MachineNumberOf, MachineNumberTable,
    ::testing::Values(
        NumberCase{"BothEmpty", QString(), 0, "00000000"},
        NumberCase{"NoAdapterTwelveZeros", QStringLiteral("000000000000"), 0, "00000000"},
        NumberCase{"AdapterOnly", QStringLiteral("02FC00000001"), 0, "00000001"},
        // 0x1234567 = 19088743: the decimal digits count as hex digits.
        NumberCase{"SerialOnly", QString(), 1234567, "19088743"},
        // 0xD0A1B2C + 0x1234567 reaches nine digits.
        NumberCase{"NineDigits", QStringLiteral("00155D0A1B2C"), 1234567, "237854867"},
        NumberCase{"LargestSum", QStringLiteral("FFFFFFFFFFFF"), 9999999, "429496728"},
        // "-1234567890": the last seven cut the sign off, 0x4567890.
        NumberCase{"NegativeLongSerial", QString(), -1234567890, "72775824"},
        NumberCase{"NegativeEightCharacters", QString(), -1234567, "19088743"},
        // "-123456" still starts with the sign and reads as 0.
        NumberCase{"NegativeShortSerial", QString(), -123456, "00000000"},
        NumberCase{"SmallestSerial", QStringLiteral("00155D0A1B2C"), INT32_MIN, "340939124"},
        NumberCase{"LargestSerial", QString(), INT32_MAX, "122172999"},
        NumberCase{"AdapterTrimmedAndShort", QStringLiteral(" ABC "), 0, "00002748"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PickAdapterAddress, SkipsLoopbackEmptyAndZeroAddresses)
{
    // The second entry has a usable address and is ruled out by its loopback flag alone; the
    // fourth is no loopback and is ruled out by its zeros alone.
    const QList<AdapterInfo> adapters{
        {true, QStringLiteral("00:00:00:00:00:00")},
        {true, QStringLiteral("AA:BB:CC:DD:EE:FF")},
        {false, QString()},
        {false, QStringLiteral("00:00:00:00:00:00")},
        {false, QStringLiteral("02:fc:00:00:00:01")},
        {false, QStringLiteral("B6:A7:15:36:7C:69")},
    };
    // Two adapters qualify and the earlier one wins, so list order decides. The colons are dropped
    // and the letters upper-cased.
    EXPECT_EQ(PickAdapterAddress(adapters), QLatin1String("02FC00000001"));
    // The first four entries hold no usable address, which gives an empty string.
    EXPECT_EQ(PickAdapterAddress(adapters.first(4)), QString());
}

TEST(PickLocalAddress, PrefersFirstNonLoopbackIPv4)
{
    const QHostAddress loop4(QStringLiteral("127.0.1.1"));
    const QHostAddress loop6(QHostAddress::LocalHostIPv6);
    const QHostAddress v6(QStringLiteral("fe80::1"));
    const QHostAddress lan(QStringLiteral("192.168.0.15"));
    const QHostAddress lan2(QStringLiteral("10.0.0.7"));

    EXPECT_EQ(PickLocalAddress({loop4, loop6, v6, lan, lan2}), QLatin1String("192.168.0.15"));
    // An IPv4 loopback is the last resort, whereas IPv6 addresses are passed over even when
    // nothing else is left.
    EXPECT_EQ(PickLocalAddress({v6, loop6, loop4}), QLatin1String("127.0.1.1"));
    EXPECT_EQ(PickLocalAddress({v6, loop6}), QString());
    EXPECT_EQ(PickLocalAddress({}), QString());
}

class VolumeSerialFallback : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString missingRoot() const { return dir.filePath(QStringLiteral("no-such-root")); }
    // Each call overwrites the same file, so a returned path is good for the content of the latest
    // call. The QFile is closed on return, which puts the bytes on disk before the caller reads
    // them.
    QString writeMachineId(const QByteArray& content) const
    {
        const QString path = dir.filePath(QStringLiteral("machine-id"));
        QFile file(path);
        // EXPECT instead of ASSERT, since GoogleTest's ASSERT macros cannot be used in a function
        // that returns a value.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        return path;
    }
};

TEST_F(VolumeSerialFallback, ReadsMachineIdWhenRootIdIsUnavailable)
{
    ASSERT_TRUE(dir.isValid());
    // The serial is the first eight hex digits of the id; the remaining digits do not enter it.
    EXPECT_EQ(GetVolumeSerial(missingRoot(), writeMachineId("3d1219c7c4c5404aaa1f6d2a48adfda4\n")),
              0x3d1219c7);
    // Serials of 2^31 and above are negative, as a 32-bit volume serial.
    EXPECT_EQ(GetVolumeSerial(missingRoot(), writeMachineId("f0000001c4c5404aaa1f6d2a48adfda4\n")),
              -268435455);
    // Text that is no id and a file that does not exist both give 0, a serial that adds nothing to
    // the machine number.
    EXPECT_EQ(GetVolumeSerial(missingRoot(), writeMachineId("not an id\n")), 0);
    EXPECT_EQ(GetVolumeSerial(missingRoot(), dir.filePath(QStringLiteral("absent"))), 0);
}

TEST(SystemSources, MachineNumberIsStableAndWellFormed)
{
    const QString number = GetMachineNumber();
    // Eight is the padded minimum. Nine is the maximum, because the largest possible sum,
    // 0xFFFFFFF + 0x9999999, is 429496728.
    EXPECT_GE(number.size(), 8);
    EXPECT_LE(number.size(), 9);
    for (const QChar c : number)
        EXPECT_TRUE(c.isDigit());
    EXPECT_EQ(GetMachineNumber(), number);
    EXPECT_EQ(GetVolumeSerial(), GetVolumeSerial());
}

}  // namespace

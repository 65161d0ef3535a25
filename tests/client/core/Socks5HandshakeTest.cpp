// The SOCKS5 bytes of the transport, without a proxy.
#include "client/core/Socks5Handshake.h"

#include <gtest/gtest.h>

using namespace hostra;

namespace {

// Takes ints so that values above 0x7F, such as 0xFF, can be listed without a cast; each is cut to
// its low eight bits.
QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

}  // namespace

TEST(Socks5, GreetingOffersOnlyNoAuthentication)
{
    EXPECT_EQ(Socks5Greeting(), Bytes({0x05, 0x01, 0x00}));
}

TEST(Socks5, ConnectRequestCarriesTheAddressAndTheUnsignedPortHighByteFirst)
{
    struct Case {
        const char* address;
        quint16 port;
        QByteArray expected;
    };
    // 40000 is 0x9C40, so the request ends in 9C 40. It lies above 32767, as does 65535, so a port
    // handled as a signed 16-bit number would show up here.
    const Case cases[] = {
        {"10.1.2.3", 40000, Bytes({0x05, 0x01, 0x00, 0x01, 0x0A, 0x01, 0x02, 0x03, 0x9C, 0x40})},
        {"192.168.1.10", 6801, Bytes({0x05, 0x01, 0x00, 0x01, 0xC0, 0xA8, 0x01, 0x0A, 0x1A, 0x91})},
        {"127.0.0.1", 65535, Bytes({0x05, 0x01, 0x00, 0x01, 0x7F, 0x00, 0x00, 0x01, 0xFF, 0xFF})},
    };
    for (const Case& c : cases) {
        const QString address = QString::fromLatin1(c.address);
        ASSERT_TRUE(IsNumericAddress(address));
        EXPECT_EQ(Socks5ConnectRequest(NumericIpv4(address), c.port), c.expected) << c.address;
    }
}

TEST(Socks5, RepliesAreJudgedAsTheProxyProtocolSays)
{
    struct Case {
        QByteArray reply;
        bool method;
        bool connect;
    };
    // The method answer must be exactly 05 00: a third byte or a version of 4 fails it. The
    // connect answer is looser, and 04 00 and 05 00 00 both pass, but a single byte or a non-zero
    // second byte does not.
    const Case cases[] = {
        {Bytes({0x05, 0x00}), true, true},
        {Bytes({0x05, 0xFF}), false, false},
        {Bytes({0x05, 0x00, 0x00}), false, true},
        {Bytes({0x04, 0x00}), false, true},
        {Bytes({0x05}), false, false},
        {QByteArray(), false, false},
        {Bytes({0x05, 0x00, 0x00, 0x01, 0, 0, 0, 0, 0, 0}), false, true},
        {Bytes({0x05, 0x05, 0x00, 0x01, 0, 0, 0, 0, 0, 0}), false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Socks5MethodAccepted(c.reply), c.method) << c.reply.toHex().toStdString();
        EXPECT_EQ(Socks5ConnectAccepted(c.reply), c.connect) << c.reply.toHex().toStdString();
    }
}

TEST(Socks5, GetIpByteReadsDottedNumbersLeniently)
{
    struct Case {
        int n;
        const char* address;
        int expected;
    };
    // Parts count from 1 and blanks around a number are ignored. A part that is empty, missing or
    // above 255 reads as 0, so 0 alone does not tell a bad address from a real zero.
    const Case cases[] = {
        {1, "192.168.1.10", 192}, {4, "192.168.1.10", 10}, {4, "10.0.0.300", 0}, {2, "10 . 20 .30", 20},
        {3, "10 . 20 .30", 30},   {4, "10.20.30", 0},      {5, "1.2.3.4", 0},    {2, "1..3.4", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetIpByte(c.n, QString::fromLatin1(c.address)), c.expected) << c.n << " " << c.address;
}

TEST(Socks5, OnlyDigitsDotsAndBlanksCountAsANumericAddress)
{
    EXPECT_TRUE(IsNumericAddress(QStringLiteral("127.0.0.1")));
    // Three parts are enough: the test looks at the characters, not at the shape of the address.
    EXPECT_TRUE(IsNumericAddress(QStringLiteral("10 . 20 .30")));
    EXPECT_FALSE(IsNumericAddress(QStringLiteral("localhost")));
    EXPECT_FALSE(IsNumericAddress(QStringLiteral("db1.hotel")));
    EXPECT_FALSE(IsNumericAddress(QString()));
}

/*
 * Builds and checks the handshake messages as pure functions without state; the caller sends the
 * greeting, checks the method reply, sends the connect request and checks its reply, in that
 * order. The address readers turn a dotted address into the number the request carries.
 */
#include "client/core/Socks5Handshake.h"

namespace hostra {

QByteArray Socks5Greeting()
{
    // The length is given because the text holds a zero byte, at which a plain C string would end.
    return QByteArray("\x05\x01\x00", 3);
}

QByteArray Socks5ConnectRequest(quint32 ipv4, quint16 port)
{
    QByteArray bytes("\x05\x01\x00\x01", 4);
    bytes.append(char((ipv4 >> 24) & 0xFF));
    bytes.append(char((ipv4 >> 16) & 0xFF));
    bytes.append(char((ipv4 >> 8) & 0xFF));
    bytes.append(char(ipv4 & 0xFF));
    bytes.append(char(port >> 8));
    bytes.append(char(port & 0xFF));
    return bytes;
}

bool Socks5MethodAccepted(const QByteArray& reply)
{
    return reply.size() == 2 && quint8(reply[0]) == 0x05 && quint8(reply[1]) == 0x00;
}

bool Socks5ConnectAccepted(const QByteArray& reply)
{
    return reply.size() >= 2 && quint8(reply[1]) == 0x00;
}

quint8 GetIpByte(int n, const QString& address)
{
    int index = 1;
    qint64 number = 0;
    bool seen = false;
    for (const QChar c : address) {
        if (c == QLatin1Char('.')) {
            if (index == n)
                break;
            ++index;
            number = 0;
            seen = false;
        } else if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            // Growth stops past 255, so a long run of digits cannot overflow: "99999" stays at
            // 999.
            if (number <= 255)  // anything larger reads as 0 anyway
                number = number * 10 + (c.unicode() - '0');
            seen = true;
        }
    }
    // "10.0.0" asked for n = 4 ends at index 3 and gives 0.
    if (index != n || !seen || number > 255)
        return 0;
    return quint8(number);
}

bool IsNumericAddress(const QString& address)
{
    bool digit = false;
    for (const QChar c : address) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digit = true;
        else if (c != QLatin1Char('.') && c != QLatin1Char(' '))
            return false;
    }
    return digit;
}

quint32 NumericIpv4(const QString& address)
{
    quint32 value = 0;
    for (int n = 1; n <= 4; ++n)
        value = (value << 8) | GetIpByte(n, address);
    return value;
}

}  // namespace hostra

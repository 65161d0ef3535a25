// The SOCKS5 exchange (no authentication, IPv4 targets) as plain bytes, so the
// transport only moves them and tests check them without a proxy.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace hostra {

namespace Socks5 {
// Pop-up texts of a refused handshake.
inline const QString kNotSocks5 = QStringLiteral("返回错误的应答 不是Sock5代理服务！");
inline const QString kRefused = QStringLiteral("Sock5代理拒绝服务！");
inline const QString kPopupTitle = QStringLiteral("代理服务器");
}  // namespace Socks5

// Version 5, one method offered, method 0 (no authentication).
QByteArray Socks5Greeting();

// The ten-byte connect request: version 5, connect, reserved, IPv4, the four
// address bytes, then the port high byte first.
QByteArray Socks5ConnectRequest(quint32 ipv4, quint16 port);

// The method reply is accepted only as exactly the two bytes 05 00.
bool Socks5MethodAccepted(const QByteArray& reply);

// The connect reply is accepted when it holds at least two bytes and the
// second is 00; the rest is not examined.
bool Socks5ConnectAccepted(const QByteArray& reply);

// The n-th number (from 1) of a dotted address as a byte: digits build the
// current number, "." starts the next, anything else is ignored; 0 when the
// address has fewer numbers or the number exceeds 255.
quint8 GetIpByte(int n, const QString& address);

// True when the address is written with digits, dots and blanks only, so its
// bytes are read with GetIpByte instead of resolving a host name.
bool IsNumericAddress(const QString& address);

// The IPv4 value of such an address, from GetIpByte 1 to 4.
quint32 NumericIpv4(const QString& address);

}  // namespace hostra

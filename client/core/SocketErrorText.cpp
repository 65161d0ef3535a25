/*
 * Maps a socket error code to the short Chinese sentence that Transport puts into its log line,
 * falling back to a general text so that the result is never empty.
 */
#include "client/core/SocketErrorText.h"

namespace hostra {

QString SocketErrorText(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return QStringLiteral("无法连接服务器");
    case QAbstractSocket::RemoteHostClosedError:
        return QStringLiteral("服务器关闭了连接");
    case QAbstractSocket::HostNotFoundError:
        return QStringLiteral("找不到服务器");
    case QAbstractSocket::SocketTimeoutError:
        return QStringLiteral("连接服务器超时");
    case QAbstractSocket::NetworkError:
        return QStringLiteral("网络故障");
    case QAbstractSocket::SocketAccessError:
        return QStringLiteral("没有使用网络的权限");
    case QAbstractSocket::SocketResourceError:
        return QStringLiteral("网络资源不足");
    case QAbstractSocket::AddressInUseError:
    case QAbstractSocket::SocketAddressNotAvailableError:
        return QStringLiteral("网络地址不可用");
    // Qt raises these from its own proxy support, which Transport turns off with NoProxy; a
    // refusal during the SOCKS5 handshake is reported by Transport::proxyFailed instead.
    case QAbstractSocket::ProxyAuthenticationRequiredError:
    case QAbstractSocket::ProxyConnectionRefusedError:
    case QAbstractSocket::ProxyConnectionClosedError:
    case QAbstractSocket::ProxyConnectionTimeoutError:
    case QAbstractSocket::ProxyNotFoundError:
    case QAbstractSocket::ProxyProtocolError:
        return QStringLiteral("代理服务器错误");
    // Also catches codes with no case above, such as the TLS errors.
    default:
        return QStringLiteral("网络通讯错误");
    }
}

}  // namespace hostra

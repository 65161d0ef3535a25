// What a clerk reads when the connection fails: the socket's error in
// Chinese. Qt's own description stays in the transport's trace.
#pragma once

#include <QAbstractSocket>
#include <QString>

namespace hostra {

QString SocketErrorText(QAbstractSocket::SocketError error);

}  // namespace hostra

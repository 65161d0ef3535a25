// The login: the name and a digest of the LoginHashInput (never the
// password) with the machine number.
#pragma once

#include <QString>

namespace hostra {

class CommandExchange;

// 0 logged in; 2 no connection could be made; 1 refused with a reply naming a
// password error; -1 refused otherwise (also a password longer than the
// digest allows, or a name holding protocol markers: nothing is sent then).
// Reconnects first when the connection is gone, as SendCommand does.
int Login(CommandExchange& exchange, const QString& userName, const QString& password);

}  // namespace hostra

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

// How the login window's attempt ended.
enum class LoginOutcome {
    WithoutPassword,  // the operator has no password: in, whatever was typed
    WithPassword,     // in with the typed password
    NoConnection,     // no connection could be made
    Refused,          // a wrong password, an unknown operator, a refused address, …
};

// The login window's attempt: first without a password, so that an operator
// who has none gets in whatever was typed; then, only if that was refused,
// with the typed password.
LoginOutcome LoginEmptyOrTyped(CommandExchange& exchange, const QString& userName, const QString& typedPassword);

}  // namespace hostra

/*
 * Runs the login exchange and leaves its outcome in the transport's fields: the name is set on
 * success and cleared on a refusal, but left alone when no connection is made. The two-step
 * attempt calls the plain login up to twice.
 */
#include "client/core/Login.h"

#include "client/core/ClockService.h"
#include "client/core/CommandExchange.h"
#include "client/core/RequestBuilder.h"
#include "shared/auth/LoginHash.h"
#include "shared/protocol/ProtocolWords.h"

namespace hostra {

int Login(CommandExchange& exchange, const QString& userName, const QString& password)
{
    if (!exchange.EnsureConnected())
        return 2;
    Transport& transport = exchange.transport();
    TransportFields& fields = transport.fields();
    const std::optional<QString> digest = tavo::LoginDigest(fields.ProdID, userName, password, Clock().today());
    namespace arg = tavo::protocol::arg;
    RequestBuilder request(tavo::protocol::cmd::kLogin);
    request.arg(arg::kUserName, userName)
        .arg(arg::kPassword, digest.value_or(QString()))
        .arg(arg::kMachine, fields.HardMacNo);
    int result = -1;
    // Without a digest the request was built with an empty password, so it must not go out.
    if (digest && !request.refused()) {
        const QString reply = exchange.SendCommand(request.text());
        if (reply.contains(QStringLiteral("登录成功"))) {
            fields.UserName = userName;
            exchange.noteLoggedIn();
            transport.touchFields();
            return 0;
        }
        result = reply.contains(QStringLiteral("密码错误")) ? 1 : -1;
    }
    // Reached also when nothing was sent, so an earlier operator's name is dropped then too.
    fields.UserName.clear();
    transport.touchFields();
    return result;
}

LoginOutcome LoginEmptyOrTyped(CommandExchange& exchange, const QString& userName, const QString& typedPassword)
{
    // Any non-zero result moves on to the typed password, even 2, so a failed connection is tried
    // again.
    if (Login(exchange, userName, QString()) == 0)
        return LoginOutcome::WithoutPassword;
    switch (Login(exchange, userName, typedPassword)) {
    case 0: return LoginOutcome::WithPassword;
    case 2: return LoginOutcome::NoConnection;
    default: return LoginOutcome::Refused;
    }
}

}  // namespace hostra

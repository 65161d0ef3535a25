#include "client/core/LoginState.h"

namespace hostra {

namespace {
LoginState* g_login = nullptr;
}

LoginState& CurrentLogin()
{
    if (g_login)
        return *g_login;
    static MemoryLoginState unbound;
    return unbound;
}

void SetCurrentLogin(LoginState* login)
{
    g_login = login;
}

}  // namespace hostra

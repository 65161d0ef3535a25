/*
 * Keeps the current login object and the desk flag in two file-level variables, with an in-memory
 * login answering while none is bound.
 */
#include "client/core/LoginState.h"

namespace hostra {

namespace {
LoginState* g_login = nullptr;
bool g_atDesk = true;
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

bool OperatorAtDesk()
{
    return g_atDesk;
}

void SetOperatorAtDesk(bool atDesk)
{
    g_atDesk = atDesk;
}

}  // namespace hostra

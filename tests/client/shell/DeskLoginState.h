// The operator and the log as the program binds them to the login window
// (client/main.cpp), for tests that run the real login window and menu.
#pragma once

#include "client/core/LoginSession.h"
#include "client/core/LoginState.h"
#include "client/shell/Loginfrm.h"

namespace hostra::test {

class DeskLoginState final : public LoginState {
public:
    explicit DeskLoginState(Loginfrm& login) : m_login(login) {}
    void SaveLogRec(const QString& content, const QString& remark) override { m_login.SaveLogRec(content, remark); }
    QString UserName() const override { return CurrentSession().userName; }

private:
    Loginfrm& m_login;
};

}  // namespace hostra::test

// What the login opens until the main menu exists: the operator's name and
// rights, and a button back to the login window.
#pragma once

#include <QWidget>

namespace hostra {

class Loginfrm;
struct LoginSession;

class StandInMenu : public QWidget {
    Q_OBJECT
public:
    StandInMenu(const LoginSession& session, Loginfrm& login);
};

// The hook bindings of the program until the main menu and the password window
// bind their own: the stand-in menu, and a notice for the password change.
void BindStandInHooks(Loginfrm& login, const LoginSession& session);

inline const QString kPasswordChangeNotice = QStringLiteral("修改密码功能尚未提供。");

}  // namespace hostra

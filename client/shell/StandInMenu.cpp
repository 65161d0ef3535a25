/*
 * Fills in for the main menu: a window with the operator's name and rights, and hooks that make
 * the login open it or answer a password change with a notice. The menu is a child of the login
 * window, and its back button shows the login again and hides the menu.
 */
#include "client/shell/StandInMenu.h"

#include "client/common/ui/PromptWindowApi.h"
#include "client/core/LoginSession.h"
#include "client/shell/Loginfrm.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace hostra {

StandInMenu::StandInMenu(const LoginSession& session, Loginfrm& login) : QWidget(&login, Qt::Window)
{
    setObjectName(QStringLiteral("mainfrm"));
    setWindowTitle(QStringLiteral("主菜单"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* name = new QLabel(QStringLiteral("操作员：") + session.userName, this);
    name->setObjectName(QStringLiteral("OperatorName"));
    auto* rights = new QPlainTextEdit(session.rights, this);
    rights->setObjectName(QStringLiteral("Rights"));
    rights->setReadOnly(true);
    auto* back = new QPushButton(QStringLiteral("返回登录"), this);
    back->setObjectName(QStringLiteral("exit_cmd"));
    connect(back, &QPushButton::clicked, this, [this, &login] {
        login.show();
        hide();
    });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(name);
    layout->addWidget(rights);
    layout->addWidget(back);
}

void BindStandInHooks(Loginfrm& login, const LoginSession& session)
{
    // The hook keeps a reference to the session, not a copy, so the session must outlive the hook.
    login.setMenuHook([&session](Loginfrm& owner) -> QWidget* {
        auto* menu = new StandInMenu(session, owner);
        menu->show();
        return menu;
    });
    login.setPasswordHook([](Loginfrm&) {
        PromptWindowApi::DispMsg(kPasswordChangeNotice, 0, QStringLiteral("注意"));
    });
}

}  // namespace hostra

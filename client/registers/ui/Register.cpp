#include "client/registers/ui/Register.h"

#include "client/registers/rules/RegisterMember.h"
#include "client/registers/ui/RegisterTemplate.h"
#include "client/registers/ui/ShopSet.h"
#include "client/shell/WindowRegistry.h"

namespace hostra {

void RegisterRegisters(WindowRegistry& windows)
{
    for (const RegisterMember* member : RegisterMembers()) {
        windows.registerWindow(member->window, [member](QWidget* owner) {
            auto* window = new RegisterTemplate(*member, owner);
            // The list is read at opening: reopening reads it afresh.
            window->setAttribute(Qt::WA_DeleteOnClose);
            return window;
        });
    }
    // 铺面参数: the list is read at opening.
    windows.registerWindow(QStringLiteral("ShopSet"), [](QWidget* owner) {
        auto* window = new ShopSet(owner);
        window->setAttribute(Qt::WA_DeleteOnClose);
        return window;
    });
}

}  // namespace hostra

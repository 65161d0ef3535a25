/*
 * Hands the registry one factory per window name, each building a new window for the owner it is
 * given.
 */
#include "client/telephony/ui/Register.h"

#include "client/shell/WindowRegistry.h"
#include "client/telephony/ui/Accntfrm.h"
#include "client/telephony/ui/HdfjFrm.h"

namespace hostra {

void RegisterTelephony(WindowRegistry& windows)
{
    windows.registerWindow(QStringLiteral("Accntfrm"), [](QWidget* owner) {
        // Each opening reads Accnt.Cfg, the extensions and the rates afresh.
        auto* window = new Accntfrm(owner);
        // Closing destroys the window, so a raw pointer kept beyond the close would dangle.
        window->setAttribute(Qt::WA_DeleteOnClose);
        return window;
    });
    windows.registerWindow(QStringLiteral("HdfjFrm"), [](QWidget* owner) {
        auto* window = new HdfjFrm(owner);
        window->setAttribute(Qt::WA_DeleteOnClose);
        return window;
    });
}

}  // namespace hostra

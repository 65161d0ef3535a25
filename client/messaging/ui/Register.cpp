/*
 * Enters the three messaging windows in the registry, each under its name with a function that
 * builds it for a given owner. The windows delete themselves on closing, so a pointer from the
 * registry must not be used after that.
 */
#include "client/messaging/ui/Register.h"

#include "client/messaging/ui/PlDyxf.h"
#include "client/messaging/ui/QfdxFrm.h"
#include "client/messaging/ui/QfyjFrm.h"
#include "client/shell/WindowRegistry.h"

namespace hostra {

void RegisterMessaging(WindowRegistry& windows)
{
    windows.registerWindow(QStringLiteral("QfdxFrm"), [](QWidget* owner) {
        // Each opening starts afresh; only the template history lives on.
        auto* window = new QfdxFrm(owner);
        window->setAttribute(Qt::WA_DeleteOnClose);
        return window;
    });
    windows.registerWindow(QStringLiteral("QfyjFrm"), [](QWidget* owner) {
        auto* window = new QfyjFrm(owner);
        // Closing during a send deletes the window too; the QPointer tests in SendEmail_Click rely
        // on noticing that.
        window->setAttribute(Qt::WA_DeleteOnClose);
        return window;
    });
    windows.registerWindow(PlDyxf::kTarget, [](QWidget* owner) {
        auto* window = new PlDyxf(owner);
        window->setAttribute(Qt::WA_DeleteOnClose);
        return window;
    });
}

}  // namespace hostra

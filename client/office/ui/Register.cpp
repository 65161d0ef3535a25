/*
 * Registers one factory per office window. Each builds the widget under the given owner and sets
 * WA_DeleteOnClose, so an accepted close frees the window, while a close the window ignores leaves
 * it alive.
 */
#include "client/office/ui/Register.h"

#include "client/core/MenuCatalogue.h"
#include "client/office/ui/GzjhFrm.h"
#include "client/office/ui/frmTimer.h"
#include "client/shell/WindowRegistry.h"

namespace hostra {

void RegisterOffice(WindowRegistry& windows)
{
    windows.registerWindow(MenuCatalogue::kReminderWindow, [](QWidget* owner) {
        auto* window = new frmTimer(owner);
        window->setAttribute(Qt::WA_DeleteOnClose);
        return window;
    });
    windows.registerWindow(GzjhFrm::kTarget, [](QWidget* owner) {
        auto* window = new GzjhFrm(owner);
        window->setAttribute(Qt::WA_DeleteOnClose);
        return window;
    });
}

}  // namespace hostra

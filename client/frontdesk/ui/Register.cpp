#include "client/frontdesk/ui/Register.h"

#include "client/frontdesk/ui/RoomSet.h"
#include "client/shell/WindowRegistry.h"

namespace hostra {

void RegisterFrontdesk(WindowRegistry& windows)
{
    windows.registerWindow(QStringLiteral("RoomSet"), [](QWidget* owner) {
        auto* window = new RoomSet(owner);
        // Reopening reads the rooms afresh.
        window->setAttribute(Qt::WA_DeleteOnClose);
        return window;
    });
}

}  // namespace hostra

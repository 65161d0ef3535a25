#include "client/reports/ui/Register.h"

#include "client/reports/ui/YybbFrm.h"
#include "client/shell/WindowRegistry.h"

namespace hostra {

void RegisterReports(WindowRegistry& windows)
{
    windows.registerWindow(QStringLiteral("YybbFrm"), [](QWidget* owner) {
        // Each opening lays out the first kind afresh.
        auto* window = new YybbFrm(owner);
        window->setAttribute(Qt::WA_DeleteOnClose);
        return window;
    });
}

}  // namespace hostra

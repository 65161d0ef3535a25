#include "client/devices/ui/Register.h"

#include "client/devices/ui/PicCap.h"
#include "client/devices/ui/PicView.h"
#include "client/shell/WindowRegistry.h"

namespace hostra {

void RegisterDevices(WindowRegistry& windows)
{
    windows.registerWindow(QStringLiteral("PicCap"), [](QWidget* owner) { return new PicCap(owner); });
    windows.registerWindow(QStringLiteral("PicView"), [](QWidget* owner) { return new PicView(owner); });
}

}  // namespace hostra

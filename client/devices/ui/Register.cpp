#include "client/devices/ui/Register.h"

#include "client/shell/WindowRegistry.h"

namespace hostra {

void RegisterDevices(WindowRegistry& windows)
{
    // The snapshot windows join here as they land.
    Q_UNUSED(windows);
}

}  // namespace hostra

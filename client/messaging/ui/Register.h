// The bulk-messaging windows in the main menu's registry.
#pragma once

namespace hostra {

class WindowRegistry;

void RegisterMessaging(WindowRegistry& windows);

}  // namespace hostra

// The business reports in the main menu's registry.
#pragma once

namespace hostra {

class WindowRegistry;

// YybbFrm (营业报表).
void RegisterReports(WindowRegistry& windows);

}  // namespace hostra

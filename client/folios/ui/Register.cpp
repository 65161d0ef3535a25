#include "client/folios/ui/Register.h"

#include "client/folios/rules/FolioRegister.h"
#include "client/frontdesk/rules/FolioRegisterApi.h"
#include "client/shell/WindowRegistry.h"

namespace hostra {

void RegisterFolios(WindowRegistry& windows)
{
    Q_UNUSED(windows);
    // Check-in and room changes now enter their guests into the register,
    // and the registration form lists the open folios.
    static folios::FrontdeskFolioRegister folioRegister;
    SetFolioRegister(&folioRegister);
}

}  // namespace hostra

#include "client/frontdesk/ui/Register.h"

#include "client/frontdesk/rules/FolioRegisterApi.h"
#include "client/frontdesk/ui/ChargesWindowLauncher.h"
#include "client/frontdesk/ui/Ftxxfrm.h"
#include "client/frontdesk/ui/GuestQuery.h"
#include "client/frontdesk/ui/KrhfFrm.h"
#include "client/frontdesk/ui/RoomSet.h"
#include "client/frontdesk/ui/RzjdFrm.h"
#include "client/frontdesk/ui/frmYD.h"
#include "client/shell/WindowRegistry.h"

namespace hostra {

void RegisterFrontdesk(WindowRegistry& windows)
{
    // Stand-ins until the folios subsystem, registered after this one, binds
    // its own register and charges window.
    static NoFolioRegister noFolios;
    static MenuChargesLauncher menuCharges;
    SetFolioRegister(&noFolios);
    SetChargesLauncher(&menuCharges);

    windows.registerWindow(QStringLiteral("RoomSet"), [](QWidget* owner) {
        auto* window = new RoomSet(owner);
        // Reopening reads the rooms afresh.
        window->setAttribute(Qt::WA_DeleteOnClose);
        return window;
    });
    windows.registerWindow(QStringLiteral("Ftxxfrm"), [](QWidget* owner) {
        auto* window = new Ftxxfrm(owner);
        // The legend, floors and types are read at opening: reopening reads them afresh.
        window->setAttribute(Qt::WA_DeleteOnClose);
        return window;
    });
    windows.registerWindow(QStringLiteral("frmYD"), [](QWidget* owner) {
        auto* window = new frmYD(owner);
        // Each opening reads the reservations, floors, room types and rooms afresh.
        window->setAttribute(Qt::WA_DeleteOnClose);
        return window;
    });
    windows.registerWindow(QStringLiteral("RzjdFrm"), [](QWidget* owner) {
        auto* window = new RzjdFrm(owner);
        // Each opening lists the rooms afresh.
        window->setAttribute(Qt::WA_DeleteOnClose);
        return window;
    });
    windows.registerWindow(QStringLiteral("KrhfFrm"), [](QWidget* owner) {
        auto* window = new KrhfFrm(owner);
        // Each opening lists the rooms afresh.
        window->setAttribute(Qt::WA_DeleteOnClose);
        return window;
    });
    windows.registerAction(QStringLiteral("Zkcx_cmd_Click"), [](QWidget*) { Zkcx_cmd_Click(); });
}

}  // namespace hostra

/*
 * Enters the shell's windows and actions in the registry under the names by which they are opened.
 * A window entry is a factory that returns a new window for the given owner; an action entry runs
 * a function that handles its own windows.
 */
#include "client/shell/Register.h"

#include "client/common/ui/FlmcFrm.h"
#include "client/common/ui/ProtocolTreeStore.h"
#include "client/common/ui/RVLView.h"
#include "client/print/PrtForm.h"
#include "client/shell/ClientUserfrm.h"
#include "client/shell/OperationLogQuery.h"
#include "client/shell/ParaFrm.h"
#include "client/shell/WindowRegistry.h"

namespace hostra {

// The factories keep a reference to serverTree, so it must outlive their last use in the registry.
void RegisterShell(WindowRegistry& windows, ProtocolTreeStore& serverTree)
{
    windows.registerWindow(QStringLiteral("ParaFrm"), [](QWidget* owner) { return new ParaFrm(owner); });
    windows.registerWindow(QStringLiteral("Userfrm"),
                           [&serverTree](QWidget* owner) { return new Userfrm(serverTree, owner); });
    windows.registerWindow(QStringLiteral("RVLView"),
                           [&serverTree](QWidget* owner) { return new RVLView(serverTree, owner); });
    windows.registerWindow(QStringLiteral("PrtForm"),
                           [&serverTree](QWidget* owner) { return new PrtForm(serverTree, owner); });
    windows.registerAction(QStringLiteral("Czjl_cmd_Click"), [](QWidget*) { Czjl_cmd_Click(); });
    windows.registerAction(QStringLiteral("FlmcFrm"), [](QWidget* menu) { FlmcFrm::Open(menu); });
}

}  // namespace hostra

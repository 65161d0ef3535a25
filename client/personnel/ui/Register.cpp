#include "client/personnel/ui/Register.h"

#include "client/personnel/ui/FrmYgxx.h"
#include "client/personnel/ui/frmBm.h"
#include "client/personnel/ui/frmManRecord.h"
#include "client/personnel/ui/frmYgEdit.h"
#include "client/shell/WindowRegistry.h"

namespace hostra {

void RegisterPersonnel(WindowRegistry& windows)
{
    // The staff list opens the record card as its "卡片" editor.
    RegisterCardEditor();
    // ... and the table editor as its "表格" editor, a new window each use.
    RegisterTableEditor();
    // Each opening reads the departments and the categories afresh.
    windows.registerWindow(QStringLiteral("FrmYgxx"), [](QWidget* owner) {
        auto* window = new FrmYgxx(owner);
        window->setAttribute(Qt::WA_DeleteOnClose);
        return window;
    });
    windows.registerWindow(QStringLiteral("frmBm"), [](QWidget* owner) {
        auto* window = new frmBm(owner);
        window->setAttribute(Qt::WA_DeleteOnClose);
        return window;
    });
}

}  // namespace hostra

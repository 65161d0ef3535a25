#include "client/attendance/ui/Register.h"

#include "client/attendance/ui/FrmKq.h"
#include "client/attendance/ui/FrmKqCount.h"
#include "client/attendance/ui/FrmTj.h"
#include "client/attendance/ui/frmCheck.h"
#include "client/attendance/ui/frmCx.h"
#include "client/shell/WindowRegistry.h"

namespace hostra {

void RegisterAttendance(WindowRegistry& windows)
{
    // Each opening builds the terminal's employee table and connects the
    // camera afresh; closing disconnects it.
    windows.registerWindow(QStringLiteral("FrmKq"), [](QWidget* owner) {
        auto* window = new FrmKq(owner);
        window->setAttribute(Qt::WA_DeleteOnClose);
        return window;
    });
    windows.registerWindow(QStringLiteral("frmCx"), [](QWidget* owner) {
        auto* window = new frmCx(owner);
        window->setAttribute(Qt::WA_DeleteOnClose);
        return window;
    });
    // The shift grid and the employee rows are read at each opening.
    windows.registerWindow(QStringLiteral("frmCheck"), [](QWidget* owner) {
        auto* window = new frmCheck(owner);
        window->setAttribute(Qt::WA_DeleteOnClose);
        return window;
    });
    // The departments are read at each opening.
    windows.registerWindow(QStringLiteral("FrmTj"), [](QWidget* owner) {
        auto* window = new FrmTj(owner);
        window->setAttribute(Qt::WA_DeleteOnClose);
        return window;
    });
    // The monthly report has no menu button; it is opened by its name only.
    windows.registerWindow(QStringLiteral("FrmKqCount"), [](QWidget* owner) {
        auto* window = new FrmKqCount(owner);
        window->setAttribute(Qt::WA_DeleteOnClose);
        return window;
    });
}

}  // namespace hostra

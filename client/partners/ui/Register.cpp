#include "client/partners/ui/Register.h"

#include "client/partners/ui/Gysmain.h"
#include "client/partners/ui/Gyxxmain.h"
#include "client/partners/ui/khxxmain.h"
#include "client/shell/WindowRegistry.h"

namespace hostra {

void RegisterPartners(WindowRegistry& windows)
{
    // 团队客户 (right 团队会议): each opening reads the operator's list afresh.
    windows.registerWindow(QStringLiteral("khxxmain"), [](QWidget* owner) {
        auto* window = new khxxmain(owner);
        window->setAttribute(Qt::WA_DeleteOnClose);
        return window;
    });
    // 供应商: each opening reads the operator's list afresh.
    windows.registerWindow(QStringLiteral("Gysmain"), [](QWidget* owner) {
        auto* window = new Gysmain(owner);
        window->setAttribute(Qt::WA_DeleteOnClose);
        return window;
    });
    // 供应信息 (no right gates it): each opening reads the operator's list afresh.
    windows.registerWindow(QStringLiteral("Gyxxmain"), [](QWidget* owner) {
        auto* window = new Gyxxmain(owner);
        window->setAttribute(Qt::WA_DeleteOnClose);
        return window;
    });
}

}  // namespace hostra

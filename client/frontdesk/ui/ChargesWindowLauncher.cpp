#include "client/frontdesk/ui/ChargesWindowLauncher.h"

#include "client/shell/WindowRegistry.h"

namespace hostra {

namespace {

ChargesWindowLauncher* g_bound = nullptr;

}  // namespace

void MenuChargesLauncher::OpenCharges(const QString& folio, QWidget* owner)
{
    Q_UNUSED(folio);
    MenuWindows().open(QStringLiteral("FyxxFrm"), QStringLiteral("费用签单"), owner);
}

ChargesWindowLauncher& ChargesLauncher()
{
    static MenuChargesLauncher standIn;
    return g_bound ? *g_bound : standIn;
}

void SetChargesLauncher(ChargesWindowLauncher* launcher)
{
    g_bound = launcher;
}

}  // namespace hostra

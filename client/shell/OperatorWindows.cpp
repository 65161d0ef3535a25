#include "client/shell/OperatorWindows.h"

#include "client/shell/Wck_comm.h"
#include "client/shell/WindowRegistry.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <algorithm>

namespace hostra {

namespace {

// A close may bring up another window (a result, the owner again): the
// windows shown are looked at again, a few times at most.
constexpr int kRounds = 4;

int OwnerDepth(const QWidget* window)
{
    int depth = 0;
    for (const QWidget* w = window->parentWidget(); w; w = w->parentWidget())
        ++depth;
    return depth;
}

}  // namespace

QList<QWidget*> OperatorWindows(const QList<const QWidget*>& desk, const WindowRegistry& windows)
{
    QList<QWidget*> found;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || w->windowType() == Qt::Desktop || desk.contains(w))
            continue;
        // The connection's own window, not any operator's.
        if (qobject_cast<Wck_comm*>(w) || windows.worksWithoutOperator(w))
            continue;
        found.append(w);
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const QWidget* a, const QWidget* b) { return OwnerDepth(a) > OwnerDepth(b); });
    return found;
}

bool CloseOperatorWindows(const QList<const QWidget*>& desk, const WindowRegistry& windows)
{
    for (int round = 0; round < kRounds; ++round) {
        const QList<QWidget*> shown = OperatorWindows(desk, windows);
        if (shown.isEmpty())
            return true;
        QList<QPointer<QWidget>> left(shown.cbegin(), shown.cend());
        for (const QPointer<QWidget>& window : left) {
            // Gone or hidden by a close before it (an owner's).
            if (!window || !window->isVisible())
                continue;
            window->close();
            if (window && window->isVisible())
                return false;
        }
    }
    return OperatorWindows(desk, windows).isEmpty();
}

}  // namespace hostra

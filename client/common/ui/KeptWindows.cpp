#include "client/common/ui/KeptWindows.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <utility>

namespace hostra {

namespace {

struct Kept {
    QPointer<QWidget> window;
    // Empty: the window is unloaded.
    std::function<void()> clear;
};

// In the order the windows were made.
QList<Kept>& KeptList()
{
    static QList<Kept> kept;
    return kept;
}

void Keep(QWidget* window, std::function<void()> clear)
{
    if (!window)
        return;
    QList<Kept>& kept = KeptList();
    kept.removeIf([window](const Kept& k) { return !k.window || k.window == window; });
    kept.append({window, std::move(clear)});
}

}  // namespace

void UnloadWhenOperatorLeaves(QWidget* window)
{
    Keep(window, {});
}

void ClearWhenOperatorLeaves(QWidget* window, std::function<void()> clear)
{
    Keep(window, clear ? std::move(clear) : [] {});
}

void EndOperatorWorkInKeptWindows()
{
    // A copy: deleting a window may delete others it owns, and a clear may
    // make a window of its own.
    const QList<Kept> kept = KeptList();
    for (auto it = kept.crbegin(); it != kept.crend(); ++it) {
        const QPointer<QWidget> window = it->window;
        if (!window || window->isVisible())
            continue;
        if (it->clear)
            it->clear();
        else
            delete window.data();
    }
    KeptList().removeIf([](const Kept& k) { return !k.window; });
}

KeptWindowFate FateOf(const QWidget* window)
{
    for (const Kept& k : KeptList()) {
        if (k.window && k.window == window)
            return k.clear ? KeptWindowFate::Cleared : KeptWindowFate::Unloaded;
    }
    return KeptWindowFate::NotKept;
}

}  // namespace hostra

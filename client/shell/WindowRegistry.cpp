/*
 * Maps a menu target name either to an action to run or to a window to create, and remembers the
 * windows it made so that a second opening brings up the same one. Opening tries the action first,
 * then a window already loaded, then the factory, and last a placeholder; the window is then
 * placed, raised and activated. Open windows are held by QPointer, so one deleted elsewhere reads
 * as not open. The mark for working without an operator is kept by name in the registry and as a
 * property on the widget, and unloading leaves such windows alone.
 */
#include "client/shell/WindowRegistry.h"

#include "client/shell/PlaceholderWindow.h"
#include "client/shell/WindowPlacement.h"

#include <QApplication>
#include <QVariant>

namespace hostra {

namespace {

// Set on a window that works on without an operator.
constexpr char kWithoutOperator[] = "hostraWorksWithoutOperator";

}  // namespace

// Dropping the action and the finder first keeps a name to one meaning, the latest registered. A
// window already open under the name stays in m_open.
void WindowRegistry::registerWindow(const QString& name, Factory factory)
{
    m_actions.remove(name);
    m_loaded.remove(name);
    m_factories.insert(name, std::move(factory));
}

void WindowRegistry::registerWindow(const QString& name, Factory factory, Loaded loaded)
{
    // Must run before the insert below: the two-argument form removes the name's finder, so the
    // other order would lose the new one.
    registerWindow(name, std::move(factory));
    if (loaded)
        m_loaded.insert(name, std::move(loaded));
}

void WindowRegistry::registerAction(const QString& name, Action action)
{
    m_factories.remove(name);
    m_loaded.remove(name);
    m_actions.insert(name, std::move(action));
}

void WindowRegistry::clear()
{
    m_factories.clear();
    m_loaded.clear();
    m_actions.clear();
    m_open.clear();
    m_withoutOperator.clear();
    m_staysLoaded.clear();
}

QWidget* WindowRegistry::window(const QString& name) const
{
    // The registry's own window wins; the finder is asked only when there is none or it has been
    // deleted.
    if (QWidget* w = m_open.value(name).data())
        return w;
    const auto loaded = m_loaded.constFind(name);
    return loaded != m_loaded.constEnd() ? loaded.value()() : nullptr;
}

void WindowRegistry::markWorksWithoutOperator(const QString& name)
{
    m_withoutOperator.insert(name);
    // Marks a window that exists already; one created later gets the property in open() or load().
    if (QWidget* w = window(name))
        w->setProperty(kWithoutOperator, true);
}

QWidget* WindowRegistry::open(const QString& name, const QString& caption, QWidget* owner)
{
    if (const auto action = m_actions.constFind(name); action != m_actions.constEnd()) {
        // A copy: the action may change the registry.
        const Action run = action.value();
        run(owner);
        return nullptr;
    }
    QWidget* w = window(name);
    // A placeholder gives way once the real window has been registered.
    if (w && m_factories.contains(name) && qobject_cast<PlaceholderWindow*>(w)) {
        m_open.remove(name);
        w->close();
        w = nullptr;
    }
    if (!w) {
        const auto factory = m_factories.constFind(name);
        w = factory != m_factories.constEnd() ? factory.value()(owner)
                                              : new PlaceholderWindow(caption, name, owner);
        if (!w)
            return nullptr;
        // A placeholder is remembered too, so pressing the button again finds it instead of making
        // another.
        m_open.insert(name, w);
        if (m_withoutOperator.contains(name))
            w->setProperty(kWithoutOperator, true);
    }
    ShowOnScreen(w);
    return w;
}

QWidget* WindowRegistry::load(const QString& name, QWidget* owner)
{
    if (QWidget* w = window(name))
        return w;
    const auto factory = m_factories.constFind(name);
    if (factory == m_factories.constEnd())
        return nullptr;
    QWidget* w = factory.value()(owner);
    if (w) {
        m_open.insert(name, w);
        if (m_withoutOperator.contains(name))
            w->setProperty(kWithoutOperator, true);
    }
    return w;
}

bool WindowRegistry::worksWithoutOperator(const QWidget* window) const
{
    // Compares against the marked windows themselves, whereas the free function below reads the
    // property and needs no registry.
    for (const QString& name : m_withoutOperator) {
        const QWidget* working = this->window(name);
        for (const QWidget* w = window; working && w; w = w->parentWidget()) {
            if (w == working)
                return true;
        }
    }
    return false;
}

void WindowRegistry::unloadHiddenWindows()
{
    // The names are copied up front because the loop removes entries from m_open.
    QStringList names = m_open.keys();
    for (auto it = m_loaded.cbegin(); it != m_loaded.cend(); ++it) {
        if (!names.contains(it.key()))
            names.append(it.key());
    }
    for (const QString& name : names) {
        if (m_withoutOperator.contains(name) || m_staysLoaded.contains(name))
            continue;
        // Looked up afresh for each name, since deleting an earlier window may have deleted this
        // one with it.
        const QPointer<QWidget> w = window(name);
        // One still shown was kept by the clerk: it stays as it is.
        if (w && w->isVisible())
            continue;
        m_open.remove(name);
        // Deleting it deletes the windows it owns, hidden with it.
        if (w && !worksWithoutOperator(w))
            delete w.data();
    }
}

bool WorksWithoutOperator(const QWidget* window)
{
    for (const QWidget* w = window; w; w = w->parentWidget()) {
        if (w->property(kWithoutOperator).toBool())
            return true;
    }
    return false;
}

bool KeyboardAtUnattendedWindow()
{
    // With no active window the pointer is null, the owner walk ends at once and the answer is
    // false.
    return WorksWithoutOperator(QApplication::activeWindow());
}

QStringList WindowRegistry::windowNames() const
{
    QStringList names = m_factories.keys();
    names.sort();
    return names;
}

void ShowOnScreen(QWidget* window)
{
    // A window already visible is not placed again, so it stays where the operator moved it.
    if (!window->isVisible())
        PlaceWindow(window);
    window->show();
    window->raise();
    window->activateWindow();
}

WindowRegistry& MenuWindows()
{
    static WindowRegistry registry;
    return registry;
}

}  // namespace hostra

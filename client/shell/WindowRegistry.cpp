#include "client/shell/WindowRegistry.h"

#include "client/shell/PlaceholderWindow.h"
#include "client/shell/WindowPlacement.h"

namespace hostra {

void WindowRegistry::registerWindow(const QString& name, Factory factory)
{
    m_actions.remove(name);
    m_factories.insert(name, std::move(factory));
}

void WindowRegistry::registerAction(const QString& name, Action action)
{
    m_factories.remove(name);
    m_actions.insert(name, std::move(action));
}

void WindowRegistry::clear()
{
    m_factories.clear();
    m_actions.clear();
    m_open.clear();
    m_withoutOperator.clear();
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
        m_open.insert(name, w);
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
    if (w)
        m_open.insert(name, w);
    return w;
}

bool WindowRegistry::worksWithoutOperator(const QWidget* window) const
{
    for (const QString& name : m_withoutOperator) {
        const QWidget* working = this->window(name);
        for (const QWidget* w = window; working && w; w = w->parentWidget()) {
            if (w == working)
                return true;
        }
    }
    return false;
}

QStringList WindowRegistry::windowNames() const
{
    QStringList names = m_factories.keys();
    names.sort();
    return names;
}

void ShowOnScreen(QWidget* window)
{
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

// What the main menu's buttons open, by target name ("RzjdFrm", "FyxxFrm", …,
// and the built-in queries "Zkcx_cmd_Click", "Yecy_cmd_Click",
// "Czjl_cmd_Click"). The program registers a factory or an action for each
// window as its subsystem lands. A window is created on first use, shown
// modeless with the menu as owner, and brought to the front while open; it
// is placed by the rule of WindowPlacement.h. A name with nothing
// registered opens a placeholder window that says so.
#pragma once

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

namespace hostra {

class WindowRegistry {
public:
    // Creates the window with that owner (not shown).
    using Factory = std::function<QWidget*(QWidget* owner)>;
    // Runs a built-in function from the menu.
    using Action = std::function<void(QWidget* menu)>;

    void registerWindow(const QString& name, Factory factory);
    void registerAction(const QString& name, Action action);
    bool has(const QString& name) const { return m_factories.contains(name) || m_actions.contains(name); }
    void clear();

    // Runs the action, or shows the window (creating it when none is open),
    // or a placeholder captioned with the button's label. Returns the window
    // shown (nullptr after an action).
    QWidget* open(const QString& name, const QString& caption, QWidget* owner);
    // Creates the window without showing it, unless one is loaded already;
    // nothing for a name without a factory. Returns the window, or nullptr.
    QWidget* load(const QString& name, QWidget* owner);
    // The names that have a window factory, sorted.
    QStringList windowNames() const;
    // The open window of that name, or nullptr.
    QWidget* window(const QString& name) const { return m_open.value(name).data(); }

    // The window of that name goes on working when the operator leaves the
    // desk (the clock-in terminal, whose swipes name no operator).
    void markWorksWithoutOperator(const QString& name) { m_withoutOperator.insert(name); }
    // The window is such a window, or one of the windows it owns.
    bool worksWithoutOperator(const QWidget* window) const;

private:
    QHash<QString, Factory> m_factories;
    QHash<QString, Action> m_actions;
    QHash<QString, QPointer<QWidget>> m_open;
    QSet<QString> m_withoutOperator;
};

// Shows the window where the placement rule puts it, raised and active.
void ShowOnScreen(QWidget* window);

// The program's registry.
WindowRegistry& MenuWindows();

}  // namespace hostra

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
    // The window of one instance for the whole program when it is loaded,
    // nullptr otherwise.
    using Loaded = std::function<QWidget*()>;

    void registerWindow(const QString& name, Factory factory);
    // A window of one instance for the program that other windows open too
    // (the fee window, which the check-in desk hands over to): `loaded`
    // finds it however it was opened.
    void registerWindow(const QString& name, Factory factory, Loaded loaded);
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
    QWidget* window(const QString& name) const;

    // The window of that name goes on working when the operator leaves the
    // desk (the clock-in terminal, whose swipes name no operator): it is
    // neither closed nor unloaded then, and what comes up by itself does not
    // take the keyboard from it (WorksWithoutOperator).
    void markWorksWithoutOperator(const QString& name);
    // The window of that name is closed as its own close does when the
    // operator leaves, but stays loaded (the reminder window, whose timer
    // runs hidden for every operator; it clears what he typed through
    // KeptWindows.h).
    void markStaysLoaded(const QString& name) { m_staysLoaded.insert(name); }
    // The window is such a window, or one of the windows it owns.
    bool worksWithoutOperator(const QWidget* window) const;

    // Unloads every window it opened or finds loaded that is hidden now (its
    // own close hid it, or it was never shown), but those marked to work
    // without an operator or to stay loaded: the next opening builds it
    // anew, showing nothing of the operator before. Run when the operator's
    // work has ended, outside any wait and any handler of those windows.
    void unloadHiddenWindows();

private:
    QHash<QString, Factory> m_factories;
    QHash<QString, Loaded> m_loaded;
    QHash<QString, Action> m_actions;
    QHash<QString, QPointer<QWidget>> m_open;
    QSet<QString> m_withoutOperator;
    QSet<QString> m_staysLoaded;
};

// Whether the window, or a window owning it, works on without an operator
// (WindowRegistry::markWorksWithoutOperator).
bool WorksWithoutOperator(const QWidget* window);
// Whether the window that has the keyboard works without an operator (the
// clock terminal reading cards): what comes up by itself then leaves the
// keyboard where it is.
bool KeyboardAtUnattendedWindow();

// Shows the window where the placement rule puts it, raised and active.
void ShowOnScreen(QWidget* window);

// The program's registry.
WindowRegistry& MenuWindows();

}  // namespace hostra

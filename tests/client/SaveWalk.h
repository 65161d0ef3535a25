// The walk over every window that saves (SaveCloseWalkTest.cpp): one save
// of each window, as a clerk makes it, in tables by feature.
#pragma once

#include "tests/client/DeskWalk.h"

#include <QHash>
#include <QList>
#include <QStringList>

#include <functional>

namespace hostra::test::walk {

// Where a save's record lies, and a text it holds: an item read whole, or
// (no item) the database's item names, each as "<name>".
struct Stored {
    std::function<QString(DeskWalk&)> database;
    QString item;
    QString holds;
    // The item when the save's own choice names it.
    std::function<QString()> itemChosen = nullptr;
    // A check of its own, in place of the text looked for.
    std::function<void(DeskWalk&)> check = nullptr;
};

// One window's save, as a clerk makes it.
struct Save {
    QString window;  // the menu's target name
    // Records the save needs, written before the window opens.
    std::function<void(DeskWalk&)> seed;
    // Fills the window's fields and gives what the clerk clicks to save.
    std::function<QWidget*(DeskWalk&, QWidget* window)> fill;
    Stored stored;
    // The content of the save's log line ("" for a save that logs none).
    QString log;
    // What the save tells when it went through.
    QStringList told;
    // The window's own close keeps it open while it is shown (it hides
    // when it loses the focus): the held close leaves it as it is.
    bool keptOpen = false;
    // Opens the card the save is made in, shown modally by the window (the
    // button the clerk clicks); fill then fills the card.
    std::function<QWidget*(DeskWalk&, QWidget* window)> opens;
    // The save ends by hiding its card, after all it tells.
    bool hidesWhenSaved = false;
    // What the clerk does to save, in place of a click on what fill gave
    // (a key in that field).
    std::function<void(QWidget* field)> act = nullptr;
    // The clerk closes the window the menu opened, not the card he clicked
    // in: the card hides as it hands its entry to that window, which saves
    // it (the staff list).
    bool closesOpened = false;
};

template <class T>
T* Child(QWidget* window, const char* name)
{
    T* child = window->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// Typed as the clerk types: the field clicked, the keys given to the window.
inline void TypeInto(QWidget* field, const QString& text)
{
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(FocusOn(field));
    WindowType(text, field);
}


// What a save's fill chose at run time (a room, a format), by name, for its
// check to find.
inline QString& Chosen(const char* what)
{
    static QHash<QString, QString> chosen;
    return chosen[QString::fromLatin1(what)];
}

// A folio of today, open, paid by 赵六 in 201; written by SeedOpenFolio.
QString OpenFolio();
void SeedOpenFolio(DeskWalk& desk);
// The open folio's guest staying in 201 since yesterday.
void SeedStay(DeskWalk& desk);

// The saves of each feature's windows.
QList<Save> DeskSaves();
QList<Save> BackOfficeSaves();
QList<Save> ShellSaves();
QList<Save> PartnerSaves();
QList<Save> OtherSaves();

}  // namespace hostra::test::walk

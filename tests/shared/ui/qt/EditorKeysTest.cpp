// The keys of the two operator editors, on plain controls.
#include "shared/ui/qt/EditorKeys.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace tavo::ui;

namespace {

// Each value is an index into the test's array of targets, so the two must keep the same order.
enum class Target { Tree, UserId, Address, Other };

}  // namespace

TEST(EditorKeys, EachControlOfAnOperatorEditorTakesItsOwnKeys)
{
    const struct {
        const char* name;
        Target target;
        int key;
        QString text;
        // The expected return value: true when the function uses the key up itself, false when it
        // leaves the key to the control.
        bool handled;
        // How often the open callback must run: once for Return or Enter on the tree, not at all
        // in the other rows.
        int opened;
        QString boxAfter;  // the box's text after the key (user ID or address)
    } cases[] = {
        {"Return on the tree opens", Target::Tree, Qt::Key_Return, QStringLiteral("\r"), true, 1, {}},
        {"Enter on the tree opens", Target::Tree, Qt::Key_Enter, QString(), true, 1, {}},
        {"typing on the tree does nothing", Target::Tree, Qt::Key_A, QStringLiteral("a"), true, 0, {}},
        {"moving on the tree still works", Target::Tree, Qt::Key_Down, QString(), false, 0, {}},
        {"a lower-case ID letter goes in upper case", Target::UserId, Qt::Key_A, QStringLiteral("a"), true, 0,
         QStringLiteral("XA")},
        {"an upper-case ID letter goes in as typed", Target::UserId, Qt::Key_B, QStringLiteral("B"), false, 0,
         QStringLiteral("X")},
        {"a digit of an address", Target::Address, Qt::Key_1, QStringLiteral("1"), false, 0, QStringLiteral("10.0")},
        {"a dot of an address", Target::Address, Qt::Key_Period, QStringLiteral("."), false, 0, QStringLiteral("10.0")},
        {"a letter is no address", Target::Address, Qt::Key_X, QStringLiteral("x"), true, 0, QStringLiteral("10.0")},
        {"Backspace edits the address", Target::Address, Qt::Key_Backspace, QStringLiteral("\b"), false, 0,
         QStringLiteral("10.0")},
        {"Esc empties the address", Target::Address, Qt::Key_Escape, QStringLiteral("\x1b"), true, 0, QString()},
        {"other controls are left alone", Target::Other, Qt::Key_A, QStringLiteral("a"), false, 0, {}},
    };
    for (const auto& c : cases) {
        QTreeWidget tree;
        QLineEdit userId(QStringLiteral("X"));
        QLineEdit address(QStringLiteral("10.0"));
        QLineEdit other;
        QObject* targets[] = {&tree, &userId, &address, &other};
        int opened = 0;
        // The event is passed to the function and is never sent to a control. A key left unhandled
        // therefore changes no text here: "B" leaves the box at "X", while the handled "a" gives
        // "XA" because the function itself puts in the capital.
        const QKeyEvent key(QEvent::KeyPress, c.key, Qt::NoModifier, c.text);
        EXPECT_EQ(OperatorEditorKey({&tree, &userId, &address}, targets[int(c.target)], &key, [&] { ++opened; }),
                  c.handled)
            << c.name;
        EXPECT_EQ(opened, c.opened) << c.name;
        // Only the two text boxes have text to compare; the other rows leave boxAfter null and it
        // is not read.
        if (c.target == Target::UserId)
            EXPECT_EQ(userId.text(), c.boxAfter) << c.name;
        if (c.target == Target::Address)
            EXPECT_EQ(address.text(), c.boxAfter) << c.name;
    }
}

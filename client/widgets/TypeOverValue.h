// A box that shows a value takes a typed value in its place: its text is
// selected whole when the program puts a value in it, when its window is
// shown (opened or shown again), and when it takes the keyboard focus from
// the keyboard (Tab, Backtab, a shortcut), so the first key typed replaces
// it. A click puts the cursor where it was clicked, and what the clerk types
// stays as typed.
//
// A box whose value names a record (a folio number) is also selected when
// that record has loaded and after a message about its value: the clerk's
// next number takes its place instead of being appended to the one loaded.
// What the clerk typed into the box meanwhile stays as typed, keys still
// held from the load's wait for the server among it.
#pragma once

#include <QPointer>

class QComboBox;
class QLineEdit;
class QWidget;

namespace hostra {

void TypeOverValue(QLineEdit& box);
// An editable combo box (its line edit); nothing for one that is not editable.
void TypeOverValue(QComboBox& box);
// A box whose value the program proposes (a new employee's number): as
// TypeOverValue, and a click that enters the box selects it whole too while
// it shows the program's value (put in or proposed, not typed over since);
// the selection survives the click. Once the clerk typed in it, a click
// puts the cursor where it was clicked.
void TypeOverProposedValue(QLineEdit& box);

// Begun where the record the box names starts loading (or its value is
// checked); when it ends, however the load ended (loaded, refused, told), the
// box's text is selected whole, unless the clerk typed into the box since it
// began. Nothing for a box gone meanwhile.
class TypeOverAfter {
public:
    explicit TypeOverAfter(QLineEdit& box);
    // An editable combo box (its line edit).
    explicit TypeOverAfter(QComboBox& box);
    ~TypeOverAfter();
    TypeOverAfter(const TypeOverAfter&) = delete;
    TypeOverAfter& operator=(const TypeOverAfter&) = delete;

private:
    TypeOverAfter(QWidget& box, QLineEdit* edit);

    QPointer<QWidget> m_box;
    QPointer<QLineEdit> m_edit;
    int m_edits = 0;
};

}  // namespace hostra

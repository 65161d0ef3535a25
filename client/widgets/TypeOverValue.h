// A box that shows a value takes a typed value in its place: its text is
// selected whole when the program puts a value in it, when its window is
// shown (opened or shown again), and when it takes the keyboard focus from
// the keyboard (Tab, Backtab, a shortcut), so the first key typed replaces
// it. A click puts the cursor where it was clicked, and what the clerk types
// stays as typed.
#pragma once

class QComboBox;
class QLineEdit;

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

}  // namespace hostra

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

}  // namespace hostra

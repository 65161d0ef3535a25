// Quick entry of stock phrases into combo boxes: the box lists quick-phrase
// lines (client/common/rules/QuickPhrase.h), the operator types the start of
// a number or shortcut and the picker fast_keyin offers what matches.
//
// Key codes are the typed character's code: Enter 13, Esc 27, printable
// characters their code; 0 swallows the key. A combo box's tag text is its
// dynamic property "Tag" (ComboTag).
#pragma once

#include <QString>

class QComboBox;

namespace hostra {

// The combo box's tag text.
QString ComboTag(const QComboBox* combo);
void SetComboTag(QComboBox* combo, const QString& tag);

// Quick entry for an editable combo box of quick-phrase lines; key in and out.
// Lower-case letters become capitals; Esc empties the box (swallowed); Enter
// on one character opens the box's own list; Enter on more takes the line
// whose whole text or content equals the text (tag = its number, focus moves
// on), else offers the lines whose code or number begins with the text: one
// is taken at once, several go to the picker, shown modally.
void QuickKeyIn(int& keyAscii, QComboBox* combo);
// On leaving the box: a text that is a whole line becomes its content with
// the number as tag; a text with a comma that matches no line empties both.
void ResolveComboEntry(QComboBox* combo);

}  // namespace hostra

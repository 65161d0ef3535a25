// What a key typed in an address list does to the current cell's text. The
// lists have no edit box: the grid hands over every typed character and the
// window rewrites the cell.
#pragma once

#include <QString>

namespace hostra {

inline constexpr int kKeyCtrlC = 3;
inline constexpr int kKeyBackspace = 8;
inline constexpr int kKeyTab = 9;
inline constexpr int kKeyEnter = 13;
inline constexpr int kKeyCtrlV = 22;
inline constexpr int kKeyEsc = 27;

// The cell's new text: Esc empties it, Backspace drops the last character,
// Ctrl+V appends the clipboard's text, a printable character (a Chinese one
// included) is appended upper-cased; Ctrl+C and every other control key
// leave it unchanged.
QString EditedCellText(const QString& cell, int key, const QString& clipboard);

}  // namespace hostra

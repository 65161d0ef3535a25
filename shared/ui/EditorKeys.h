// Key rules the two operator editors (server and client) share.
#pragma once

class QKeyEvent;
class QLineEdit;

namespace tavo::ui {

// Return, Enter, or a typed CR or LF.
bool IsReturnKey(const QKeyEvent* key);

// A key that types a printable character (the tree takes no typing).
bool TypesPrintable(const QKeyEvent* key);

// The user-ID box: a typed a–z goes in as A–Z. True when the key was handled.
bool UpperCaseLetterKey(const QKeyEvent* key, QLineEdit& box);

// The address box takes digits and "." and keys that type nothing (Backspace,
// Delete, moving); Esc empties it. True when the key is to be swallowed.
bool AddressBoxKey(const QKeyEvent* key, QLineEdit& box);

}  // namespace tavo::ui

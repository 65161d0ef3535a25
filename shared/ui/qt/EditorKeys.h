// Key rules the two operator editors (server and client) share.
#pragma once

#include <functional>

class QKeyEvent;
class QLineEdit;
class QObject;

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

// The controls of an operator editor whose keys follow the rules above.
struct OperatorEditorControls {
    const QObject* tree = nullptr;
    QLineEdit* userId = nullptr;
    QLineEdit* address = nullptr;
};

// A key pressed on one of an operator editor's controls: on the tree, Return
// opens the selected operator (openSelected) and typed characters do nothing,
// moving still works; the user-ID box and the address box as above. True when
// the key is handled and goes no further; false for other controls.
bool OperatorEditorKey(const OperatorEditorControls& controls, const QObject* watched, const QKeyEvent* key,
                       const std::function<void()>& openSelected);

}  // namespace tavo::ui

/*
 * Decides what the tree, the user-ID box and the address box do with a key press.
 * OperatorEditorKey picks the rule by comparing the watched object with the controls. True means
 * the key is used up here; false leaves it to the control.
 */
#include "shared/ui/qt/EditorKeys.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace tavo::ui {

bool IsReturnKey(const QKeyEvent* key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->text() == QLatin1String("\n") ||
           key->text() == QLatin1String("\r");
}

bool TypesPrintable(const QKeyEvent* key)
{
    const QString text = key->text();
    return !text.isEmpty() && text.at(0).isPrint();
}

bool UpperCaseLetterKey(const QKeyEvent* key, QLineEdit& box)
{
    const QString text = key->text();
    if (text.size() == 1 && text.at(0) >= QLatin1Char('a') && text.at(0) <= QLatin1Char('z')) {
        box.insert(text.toUpper());
        return true;
    }
    return false;
}

bool AddressBoxKey(const QKeyEvent* key, QLineEdit& box)
{
    if (key->key() == Qt::Key_Escape) {
        box.clear();
        return true;
    }
    const QString text = key->text();
    // Backspace and Delete can carry a control character as text, so they are let through by key
    // code before the character test.
    if (text.isEmpty() || key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete)
        return false;
    return !(text.size() == 1 && (text.at(0).isDigit() || text.at(0) == QLatin1Char('.')));
}

bool OperatorEditorKey(const OperatorEditorControls& controls, const QObject* watched, const QKeyEvent* key,
                       const std::function<void()>& openSelected)
{
    // Without this, a null watched would match a control left null, and the box rules below would
    // dereference it.
    if (!watched)
        return false;
    if (watched == controls.tree) {
        if (IsReturnKey(key)) {
            if (openSelected)
                openSelected();
            return true;
        }
        return TypesPrintable(key);
    }
    if (watched == controls.userId)
        return UpperCaseLetterKey(key, *controls.userId);
    if (watched == controls.address)
        return AddressBoxKey(key, *controls.address);
    return false;
}

}  // namespace tavo::ui

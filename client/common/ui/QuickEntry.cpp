/*
 * Matches what is typed in a combo box against the box's own lines, and keeps the number of the
 * line taken as the box's tag. QuickKeyIn works per key: most keys only clear the tag, and Enter
 * starts the search, which shares the single fast_keyin picker for its candidate list.
 * ResolveComboEntry does the exact match alone, for text that was left in the box as a whole line.
 */
#include "client/common/ui/QuickEntry.h"

#include "client/common/rules/QuickPhrase.h"
#include "client/common/ui/FastKeyin.h"
#include "client/common/ui/WindowHelpers.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>

namespace hostra {

namespace {

const char* const kTagProperty = "Tag";

}  // namespace

QString ComboTag(const QComboBox* combo)
{
    return combo ? combo->property(kTagProperty).toString() : QString();
}

void SetComboTag(QComboBox* combo, const QString& tag)
{
    if (combo)
        combo->setProperty(kTagProperty, tag);
}

void QuickKeyIn(int& keyAscii, QComboBox* combo)
{
    if (!combo)
        return;
    // 'a' (97) becomes 'A' (65). Typing changes the text, so the tag of a line taken earlier no
    // longer belongs to it and is cleared.
    if (keyAscii >= 'a' && keyAscii <= 'z') {
        keyAscii -= 'a' - 'A';
        SetComboTag(combo, QString());
        return;
    }
    if (keyAscii == 27) {
        combo->setEditText(QString());
        // Loaded() is asked first so that Esc does not call Instance() when there is no picker
        // list to clear.
        if (fast_keyin::Loaded())
            fast_keyin::Instance().lst()->clear();
        keyAscii = 0;
        SetComboTag(combo, QString());
        return;
    }
    if (keyAscii != 13) {
        SetComboTag(combo, QString());
        return;
    }
    // Empty text also ends here, so the prefix search below runs with at least two characters.
    const QString text = combo->currentText();
    if (text.size() < 2) {
        combo->showPopup();
        return;
    }

    fast_keyin& picker = fast_keyin::Instance();
    picker.lst()->clear();
    for (int i = 0; i < combo->count(); ++i) {
        const QString line = combo->itemText(i);
        QString content, number, code;
        SplitKeyEntry(line, content, number, code);
        if (text == line || text == content) {
            combo->setEditText(content);
            SetComboTag(combo, number);
            picker.Key_code()->setText(number);
            picker.key_in()->setText(code);
            FocusNext(combo);
            break;
        }
        if (code.startsWith(text) || number.startsWith(text))
            picker.lst()->addItem(line);
    }
    // The first character decides the picker field: "12" goes to Key_code, "AB" to key_in, and the
    // other field is emptied.
    if (text.left(1) > QLatin1String("9")) {
        picker.key_in()->setText(text);
        picker.Key_code()->clear();
    } else {
        picker.Key_code()->setText(text);
        picker.key_in()->clear();
    }
    // Emptied before exec() so that a non-empty tag afterwards comes from this showing of the
    // picker, not an earlier one.
    picker.SetTag(QString());

    const int lines = picker.lst()->count();
    if (lines == 1) {
        QString content, number, code;
        SplitKeyEntry(picker.lst()->item(0)->text(), content, number, code);
        combo->setEditText(content);
    } else if (lines > 1) {
        picker.exec();
        if (!picker.Tag().isEmpty())
            combo->setEditText(picker.Tag());
    }
}

void ResolveComboEntry(QComboBox* combo)
{
    if (!combo)
        return;
    // Text without a comma is left alone together with its tag, so content already resolved by
    // QuickKeyIn survives leaving the box.
    const QString text = combo->currentText();
    if (!text.contains(QLatin1Char(',')))
        return;
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemText(i) == text) {
            QString content, number, code;
            SplitKeyEntry(text, content, number, code);
            combo->setEditText(content);
            SetComboTag(combo, number);
            return;
        }
    }
    combo->setEditText(QString());
    SetComboTag(combo, QString());
}

}  // namespace hostra

// The design lists of the employee editors' combo boxes: the entries each
// box offers, the text it shows when the window is made, and whether it
// takes only its entries. Both editors build their boxes from this table;
// the card shows its design texts, the table editor only the entry frames'
// (its record boxes start empty, so a new employee holds nothing unchosen).
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QComboBox;

namespace hostra {

struct EmployeeChoiceList {
    QString control;      // the combo box's name (Zt, YgXb, …)
    QString initialText;  // shown when the card is made; "" for none
    QStringList items;
    bool listOnly = false;
    QString tableText;  // shown when the table editor is made; "" for none
};

enum class EmployeeEditorKind { Card, Table };

// Every box with a design list.
const QList<EmployeeChoiceList>& EmployeeChoiceLists();
// The list of the named box; nullptr when it has none.
const EmployeeChoiceList* EmployeeChoiceListOf(const QString& control);

// Gives the box its design list: entries, editability and that editor's
// initial text (a list-only box starts without a selection).
void ApplyChoiceList(QComboBox* box, const EmployeeChoiceList& list, EmployeeEditorKind editor);

}  // namespace hostra

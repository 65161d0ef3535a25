// The design lists of the employee editors' combo boxes: the entries each
// box offers, the text it shows when the window is made, and whether it
// takes only its entries. Both editors build their boxes from this table.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QComboBox;

namespace hostra {

struct EmployeeChoiceList {
    QString control;      // the combo box's name (Zt, YgXb, …)
    QString initialText;  // shown when the window is made; "" for none
    QStringList items;
    bool listOnly = false;
};

// Every box with a design list.
const QList<EmployeeChoiceList>& EmployeeChoiceLists();
// The list of the named box; nullptr when it has none.
const EmployeeChoiceList* EmployeeChoiceListOf(const QString& control);

// Gives the box its design list: entries, editability and initial text
// (a list-only box starts without a selection).
void ApplyChoiceList(QComboBox* box, const EmployeeChoiceList& list);

}  // namespace hostra

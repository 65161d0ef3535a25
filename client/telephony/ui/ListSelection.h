// A multi-select list's selection as text: one character per entry in list
// order, "1" for a selected entry and "0" for one that is not.
#pragma once

#include <QString>

class QListWidget;

namespace hostra {

// Entry n is selected when character n of the text is "1"; entries beyond
// the text end up deselected.
void SetListSelection(const QString& selection, QListWidget* list);
QString GetListSelection(const QListWidget* list);

}  // namespace hostra

// List and combo boxes: unique entries and the drop-down height.
#pragma once

#include <QString>

class QComboBox;
class QListWidget;
class QWidget;

namespace hostra {

// Adds the text, trimmed of blanks, unless it is empty or already an entry.
void AddListUnique(QListWidget* list, const QString& text);
void AddListUnique(QComboBox* combo, const QString& text);

// Lets the combo box's drop-down list show 15 entries.
void SetComboDropHeight(QWidget* window, QComboBox* combo);

}  // namespace hostra

// Number boxes: the key filters of client/common/rules/KeyFilters.h applied
// to a text box, and selecting a box's text.
#pragma once

#include "client/common/rules/KeyFilters.h"

#include <QString>

class QLineEdit;

namespace hostra {

// Carries out the verdict on the box (ClearBox empties it); true when the
// key is to be swallowed.
bool ApplyKeyVerdict(KeyVerdict verdict, QLineEdit* box);

// The filters for the typed text of a key or an input-method commit: true
// when it is to be swallowed; Esc empties the box.
bool KeyDigitsOnly(const QString& typed, QLineEdit* box);
bool KeyNumberOnly(const QString& typed, QLineEdit* box);

// Selects the whole text of a box that holds any.
void SelectAllText(QLineEdit* box);

}  // namespace hostra

// Number-box key filters: what the typed text of a key or an input-method
// commit does to a box that takes digits only (KeyDigitsOnly) or a number
// with a point (KeyNumberOnly). The windows apply the verdict to their box
// (client/common/ui/BoxKeyFilters.h).
#pragma once

#include <QString>

namespace hostra {

enum class KeyVerdict {
    Pass,     // the key goes into the box
    Swallow,  // the key is dropped
    ClearBox  // the box is emptied and the key passes (Esc)
};

// Digits, Backspace, Enter, line feed and Tab pass (KeyNumberOnly lets "."
// pass too); Esc empties the box; an empty text (a key that types nothing)
// passes.
// A text holding any other character is swallowed whole.
KeyVerdict KeyDigitsOnly(const QString& typed);
KeyVerdict KeyNumberOnly(const QString& typed);

}  // namespace hostra

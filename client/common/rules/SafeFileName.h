// A file name made from typed or record data (a document number, a guest's
// name, a stored photo name) must stay one plain component of the folder it
// is written into.
#pragma once

#include <QString>

namespace hostra {

// Longest name SafeFileName returns, in characters.
inline constexpr int kSafeFileNameLength = 100;

// Keeps letters (CJK included), digits, ".", "-" and "_"; every other
// character (separators, ":", "*", "?", quotes, "<", ">", "|", blanks and
// control characters), a leading dot and a dot that follows a dot become "_",
// so the name never climbs out of its folder nor reads as one that does. A
// name longer than kSafeFileNameLength is cut before its extension. Ordinary
// names come back unchanged.
QString SafeFileName(const QString& name);

}  // namespace hostra

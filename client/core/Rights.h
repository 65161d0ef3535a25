// The rights test of the main menu and the login window: a right word is
// granted when it occurs anywhere in the operator's rights string, as one
// contiguous run of characters compared exactly (no case folding, no line
// boundaries required around it).
#pragma once

#include <QString>

namespace hostra {

inline bool HasRight(const QString& rights, const QString& word)
{
    return !word.isEmpty() && rights.contains(word, Qt::CaseSensitive);
}

}  // namespace hostra

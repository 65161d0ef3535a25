// Quick-phrase lines: "content,number,shortcut", as the quick-entry combo
// boxes and the picker fast_keyin list them.
#pragma once

#include <QString>

namespace hostra {

// Cuts a quick-phrase line at its first two commas. part2 and part3 are
// always emptied first; part1 is left alone when the line has no comma.
void SplitKeyEntry(const QString& line, QString& part1, QString& part2, QString& part3);

}  // namespace hostra

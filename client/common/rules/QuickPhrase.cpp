/*
 * Splits one comma-separated line into texts the caller holds.
 */
#include "client/common/rules/QuickPhrase.h"

namespace hostra {

void SplitKeyEntry(const QString& line, QString& part1, QString& part2, QString& part3)
{
    part2.clear();
    part3.clear();
    const qsizetype c1 = line.indexOf(QLatin1Char(','));
    if (c1 < 0)
        return;
    // "a,b,c,d" gives "a", "b" and "c,d"; "a,b" leaves part3 empty.
    const qsizetype c2 = line.indexOf(QLatin1Char(','), c1 + 1);
    part1 = line.left(c1);
    part2 = c2 < 0 ? line.mid(c1 + 1) : line.mid(c1 + 1, c2 - c1 - 1);
    if (c2 >= 0)
        part3 = line.mid(c2 + 1);
}

}  // namespace hostra

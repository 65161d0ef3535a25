/*
 * Builds a sort key per cell, then compares keys, so number parsing and GBK encoding happen once
 * per cell rather than per comparison. Both steps must be given the same mode, since it decides
 * which key members are filled.
 */
#include "shared/text/CellOrder.h"

#include "shared/text/TextUtil.h"
#include "shared/text/WireCodec.h"

#include <cmath>

namespace tavo {

bool ReadsAsNumber(const QString& text, double* value)
{
    const QString t = TrimBlanks(text);
    if (t.isEmpty())
        return false;
    for (const QChar c : t)
        if (c.unicode() > 127)
            return false;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    if (value)
        *value = v;
    return true;
}

int CompareCellSortKeys(const CellSortKey& a, const CellSortKey& b, int mode)
{
    const auto cmp = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
    if (mode <= 2 && a.isNumber != b.isNumber)
        return a.isNumber ? -1 : 1;
    if (mode >= 3 && mode <= 4)
        return cmp(a.number, b.number);
    if (a.isNumber && b.isNumber)
        return cmp(a.number, b.number);
    if (const int c = cmp(a.bytes, b.bytes))
        return c;
    // Without this tie-break, different texts with equal bytes would compare as equal.
    return cmp(a.text, b.text);  // characters GBK lacks all encode as "?"
}

CellSortKey MakeCellSortKey(const QString& cell, int mode)
{
    CellSortKey k;
    if (mode <= 2) {
        k.isNumber = ReadsAsNumber(cell, &k.number);
        if (!k.isNumber) {
            k.text = cell;
            k.bytes = EncodeWireText(cell);
        }
    } else if (mode <= 4) {
        k.number = Val(cell);
    } else {
        k.text = cell.toLower();
        k.bytes = EncodeWireText(k.text);
    }
    return k;
}

}  // namespace tavo

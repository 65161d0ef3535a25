// The order in which grids sort their cells, for the grid and for the rules
// that must hand rows over in the order a grid would give them.
#pragma once

#include <QByteArray>
#include <QString>

namespace tavo {

// A cell "reads as a number" when its whole text, blanks aside, is a decimal
// number (sign, digits, point, exponent).
bool ReadsAsNumber(const QString& text, double* value = nullptr);

// Sort modes: 1/2 generic ascending/descending (cells that read as numbers
// first, by value; the others by their GBK bytes, case-sensitive), 3/4
// numeric by VB's Val, 5/6 text ignoring case.
struct CellSortKey {
    bool isNumber = false;
    double number = 0;
    QByteArray bytes;  // GBK, the system's text order
    QString text;
};
CellSortKey MakeCellSortKey(const QString& cell, int mode);
// -1, 0 or 1; a total order for every mode, so that a sort stays sound. The
// direction of modes 2, 4 and 6 is left to the sort.
int CompareCellSortKeys(const CellSortKey& a, const CellSortKey& b, int mode);

}  // namespace tavo

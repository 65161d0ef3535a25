// The rate tables: two items of the rate database (the call-accounting folder
// followed by FEEFILE), each shown in a grid of the call-accounting window
// whose captions are the stored tags and whose column 0 is the record name.
//  - "费率定义", the number-prefix table (grid FeeList): 中继组 (the called-
//    number prefix), 类别 (the call category), 起价费率 (the rate per unit
//    of the prefix) and 说明 (the area the prefix reaches).
//  - "系统参数", the parameter table (grid FeePara): 序号, 费率类别, 号头
//    (the value, the only column edited) and 隐藏位数. Data row 7k + c holds
//    parameter kind k (0 to 12) of call category c (1 to 7).
// Here are the rules of the editors: what a typed key does to a cell, how a
// cell is tidied when it is left, and which rows a save would drop.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace hostra {

inline const QString kRateListItem = QStringLiteral("费率定义");
inline const QString kRateParaItem = QStringLiteral("系统参数");
// A grid's tag once the operator has changed it; empty after loading and
// after a successful save.
inline const QString kRateModifiedMark = QStringLiteral("已修改");

enum RateListCol { kPrefixCol = 0, kCategoryCol = 1, kPrefixRateCol = 2, kAreaCol = 3 };
enum RateParaCol { kParaNameCol = 0, kParaKindCol = 1, kParaValueCol = 2, kParaHiddenCol = 3 };

// 中继组 类别 起价费率 说明; 序号 费率类别 号头 隐藏位数.
const QStringList& RateListCaptions();
const QStringList& RateParaCaptions();

// The seven call categories in code order (市话 1 … 专网 7).
const QStringList& CallCategoryNames();
// The code of a category text, from its first two characters; 1 for any
// other text (the caption included).
int CallCategoryCode(const QString& text);
// Space in the category cell: empty or 专网 becomes 市话, each category the
// next one; any other text stays.
QString NextCallCategory(const QString& text);

// What a typed key (its character code) does to the current cell.
struct RateKeyResult {
    // False: the key is discarded and the handling ends.
    bool accepted = false;
    // The cell's text after the key.
    QString text;
    // Marks the grid even where the text stays (Space on a category).
    bool marks = false;
};
// FeeList: column 0 takes digits, column 1 cycles on Space, column 2 takes
// digits and ".", column 3 anything; Enter (13), line feed (10), Backspace
// (8) and Esc (27) pass in every column. Esc empties the cell, Backspace
// removes its last character, a character at or after the blank is
// appended.
RateKeyResult ApplyRateListKey(int col, const QString& cell, int key);
// FeePara: only column 2 is edited; it takes digits and "." and the four
// control keys.
RateKeyResult ApplyRateParaKey(int col, const QString& cell, int key);

// The cell of FeeList as it stands once left: the category trimmed and, when
// no category contains it, "市话" (empty stays empty); the rate as "#0.00";
// the prefix and the area trimmed.
QString TidyRateListCell(int col, const QString& text);
// The value column of FeePara trimmed; the other columns as they are.
QString TidyRateParaCell(int col, const QString& text);

// A save stores the rows down to the first one whose column 0 is empty.
struct RateRowsCut {
    int kept = 0;     // data rows stored
    int dropped = 0;  // data rows from the first empty column 0 down
    bool droppedHasText = false;
};
// rows: the grid's texts, row 0 the captions.
RateRowsCut CutAtFirstEmptyName(const QList<QStringList>& rows);

}  // namespace hostra

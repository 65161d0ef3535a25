// Category lists (分类名称): short named lists of values kept in the
// category database, one item per category (the first item, 库说明, is none).
// A category's content is a sequence of entries 记录01, 记录02, … (three
// digits from 100 on), each a sequence of fields: 编号 (its position), 内容
// (what lists show), 快捷键 (shortcut letters) and any further fields of the
// category's own. An empty field is stored as one blank so that it stays.
//
// Here are the rules of the lists and of the category editor FlmcFrm:
// reading a category into a table, building the content to save from the
// editor's rows, and what a typed key does to a cell.
#pragma once

#include "client/core/ProtocolApi.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace hostra {

inline const QString kCategoryNoteItem = QStringLiteral("库说明");
inline constexpr int kMaxCategoryEntries = 2000;
inline constexpr int kMaxCategoryFields = 20;

// The category database: the parameter texts XtsjLj followed by Flmcxx,
// read at every call.
QString CategoryDatabase();

// "记录" followed by the position formatted "00".
QString CategoryEntryName(int position);

// The 内容 of the entries 记录01, 记录02, … in order, down to the first one
// that is missing or empty (at most 2000); "" for an entry without 内容.
// Nothing on any error. `answered`, when given, tells whether the server
// answered the read: a category or database it says is not there is an empty
// list, a refused or lost read (false) says nothing of the category.
QStringList ParaListEntries(ProtocolApi& api, const QString& database, const QString& category,
                            bool* answered = nullptr);

// A category as the editor shows it: the field names in the order they first
// occur (the columns after 编号), and per entry, in the order the entries
// stand, the field values under those names.
struct CategoryTable {
    QStringList fields;
    QList<QStringList> rows;
    // More entries or fields than the editor can save back whole.
    bool tooLarge = false;
};
// Reads a category's content: up to 2000 top-level elements, whatever their
// names, each with up to 20 fields.
CategoryTable ParseCategory(const QString& content);

// The content a save writes from the editor's rows (row 0 the captions,
// column 0 the positions): for rows 1.. down to the first whose column 1 is
// empty, an entry 记录NN holding every column's field (cell text sanitised,
// an empty cell as one blank).
struct CategoryContent {
    QString content;
    // The rows saved, and the rows from the first row with an empty column 1
    // down to the last (those are not saved).
    int kept = 0;
    int dropped = 0;
    // Whether any dropped row holds text beyond its position.
    bool droppedHasText = false;
    // False when a caption cannot be a tag name; content is then empty.
    bool valid = true;
};
CategoryContent BuildCategoryContent(const QList<QStringList>& rows);

// What a typed key does to a cell of the editor: the new text, or nothing
// when the key is refused (only letters and Enter, line feed, Backspace and
// Esc in column 2). Esc empties, Backspace removes the last character, a
// character of code 32 or more is appended upper-cased, other control keys
// leave the text.
struct CellKeyResult {
    bool accepted = false;
    QString text;
};
CellKeyResult ApplyCategoryKey(int col, const QString& cell, int key);

}  // namespace hostra

// TAVOapp: the procedures between the server and record grids (RecordGrid.h
// describes the convention; DeleteGridRow, ExportGridText and ReplaceTrim
// live there too). They reach the server only through ProtocolApi, keep
// nothing between calls and show no message: callers turn the results into
// their own messages.
//
// Result codes: 0 saved; a protocol procedure's non-zero code for a refused
// write (each refused write or delete is tried once more); -1 and -2 unusable
// arguments; -3 a caption or record key that cannot be a tag name ("<", ">",
// "/" or a blank inside), nothing written; -4 the stored record could not be
// read for a reason other than its absence, nothing written.
//
// Cell texts enter records through SanitizeFieldText ("<" and ">" become
// "＜" and "＞"), so a cell can never add, close or forge elements.
#pragma once

#include "client/core/ProtocolApi.h"
#include "client/common/ui/RecordGrid.h"

#include <QString>
#include <QStringList>

class QComboBox;
class QListWidget;

namespace hostra {

// The caption of the column that stands for the record key when
// UpdateGridRow gets no key column.
inline const QString kRecordNumberCaption = QStringLiteral("记录号");
// One fill handles at most this many records.
inline constexpr int kMaxFillRecords = 9999;

// The tag's value in the record, or the fallback when that value is empty.
QString GetFieldOr(const QString& record, const QString& tag, const QString& fallback);

// Appends one row per key the field search finds (conditions: a whole
// "<记录查询条件>" text), each record read with the buffered read; a record
// that reads empty or as an error text adds no row. The first record goes
// into row 1 of a grid whose only data row is empty in columns 0 and 1. The
// key column (negative: none) receives the key, every other column the
// record's element named by its caption ("" when missing). The view follows
// the end of the list and the columns are fitted. Procedures may let events
// run: when the grid is destroyed meanwhile, the fill ends.
void FillGridByKeys(ProtocolApi& api, const QString& conditions, const QString& database, const QString& item,
                    RecordGrid* grid, int keyCol);

// The same for every record of the item, read as one whole-item request.
// Events are let run after every 100 records and at the end.
void FillGridFromList(ProtocolApi& api, const QString& database, const QString& item, RecordGrid* grid,
                      int keyCol);

// Puts the record into the row whose key cell equals the key (a negative
// key column means the column captioned "记录号"), or into a new last row;
// cells of elements the record lacks are cleared. An empty record changes
// nothing.
void UpdateGridRow(const QString& record, RecordGrid& grid, const QString& key, int keyCol);

// Appends the record as a new row (every column from its caption), scrolls
// it into view and selects it whole. An empty record changes nothing.
void AppendGridRow(const QString& record, RecordGrid& grid);

// The record value of a data row: its cells, column by column, set under
// their captions (a later column of the same caption replaces the earlier
// value in place, or removes it when empty; blank captions add nothing).
// "" for a row outside 1..Rows-1 or when a caption cannot be a tag name.
QString GridRowToRecord(const RecordGrid& grid, int row);

// Writes the row into the stored record: the stored elements without a
// column stay, shown ones take the cell, an emptied cell removes its element.
// The record key is the given key unless it is empty and there is a key
// column (then the row's key cell). A record, item or database that does not
// exist is created from the row alone. -1 for a key column at or beyond Cols
// or a row outside 1..Rows-1, -2 for an empty key.
int SaveGridRow(ProtocolApi& api, const QString& database, const QString& item, const QString& key, int keyCol,
                const RecordGrid& grid, int row);

// Replaces the whole item by the grid's rows, down to the first row whose
// column 0 is empty; keys from the key column, or "1", "2", … by position.
// A refused write creates the database and the item and writes once more.
// -1 when no row gives a record.
int SaveGridRows(ProtocolApi& api, const QString& database, const QString& item, const RecordGrid& grid,
                 int keyCol);

// Copies the record to the target and deletes the source once the copy is
// written. -1 when the source is unreadable or empty, or when source and
// target are the same record; a refused copy returns its code and leaves the
// source; a refused delete returns its code with the record in both places.
int MoveRecord(ProtocolApi& api, const QString& sourceDatabase, const QString& sourceItem, const QString& key,
               const QString& targetDatabase, const QString& targetItem, const QString& targetKey);

// Replaces the item by the entries as 记录01, 记录02, … each holding its text
// as 内容 (the category-list form); an empty entry leaves a gap. The write's
// result is not reported. Nothing when the database or item name is empty.
void SaveListRecord(ProtocolApi& api, const QStringList& entries, const QString& database, const QString& item);
void SaveListRecord(ProtocolApi& api, const QListWidget& list, const QString& database, const QString& item);
void SaveListRecord(ProtocolApi& api, const QComboBox& combo, const QString& database, const QString& item);

}  // namespace hostra

// Records as rows: the rules behind the record grids (RecordGridIo.h), where
// a grid mirrors the records of one item.
//  - Row 0 holds the captions; a caption is the tag name of a record element,
//    and the cell below it in row r holds that element's value in the record
//    of row r. Rows 1.. hold one record each, in the order filled.
//  - At most one column is the key column, holding the record key instead of
//    an element value (field name "记录名" in query conditions); a negative
//    key column index means the grid has none.
// They reach the server only through ProtocolApi, keep nothing between calls
// and show no message: callers turn the results into their own messages.
//
// Result codes: 0 saved; a protocol procedure's non-zero code for a refused
// write (each refused write or delete is tried once more); kWriteUnconfirmed
// for a write whose outcome could not be settled (SettledWrite.h): the
// callers that pass `unconfirmed` find it kept there; -1 and -2 unusable
// arguments; -3 a caption or record key that cannot be a tag name ("<", ">",
// "/" or a blank inside), nothing written; -4 the stored record could not be
// read for a reason other than its absence, nothing written; kRecordGone a
// revision of a record that is not there, nothing written.
//
// Cell texts enter records through SanitizeFieldText ("<" and ">" become
// "＜" and "＞"), so a cell can never add, close or forge elements.
#pragma once

#include "client/common/rules/SettledWrite.h"
#include "client/core/ProtocolApi.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace hostra {

// The caption of the column that stands for the record key when a row update
// gets no key column.
inline const QString kRecordNumberCaption = QStringLiteral("记录号");
// One fill handles at most this many records.
inline constexpr int kMaxFillRecords = 9999;
// A write whose answer never came and whose key could not be read: whether
// it went through is not known.
inline constexpr int kWriteUnconfirmed = 2;

// The tag's value in the record, or the fallback when that value is empty.
QString GetFieldOr(const QString& record, const QString& tag, const QString& fallback);

// The cells of a row showing the record: the key in the key column, every
// other column the record's element named by its caption ("" when missing).
QStringList RecordCells(const QStringList& captions, const QString& key, const QString& record, int keyCol);

// The record value of a row: its cells, column by column, set under their
// captions (a later column of the same caption replaces the earlier value in
// place, or removes it when empty; blank captions add nothing). "" when a
// caption cannot be a tag name.
QString RowToRecord(const QStringList& captions, const QStringList& cells);

// A revision of a record that is not there (deleted or moved meanwhile):
// nothing written, the record is not made again.
inline constexpr int kRecordGone = -6;

// Writes the row into the stored record: the stored elements without a
// column stay, shown ones take the cell, an emptied cell removes its element.
// The record key is the given key unless it is empty and there is a key
// column (then the row's key cell). A record, item or database that does not
// exist is created from the row alone. -1 for a key column at or beyond the
// captions, -2 for an empty key.
//
// With `revised`, the columns a click revised (a register's settling, a
// timed task's completion), the row revises the record that stands: only
// those columns are written, each from its cell, and every other element
// stays as it stands, whatever the row's other cells show (they may be out
// of date: another desk changed the record since the grid was filled). It
// is a compare-and-set over the record read (GuardedWrite.h): another desk's
// change in between is kept and the revision made again on it, a revised
// column another desk changed meanwhile takes the row's value, and a record
// that is not there, or goes before the write lands, is never made from the
// row (kRecordGone). A revision kept unconfirmed is judged by the columns
// it changed; with `judgedBy`, by those of them it changed (a timed task's
// completion by its state and date: another desk's result beside it leaves
// a date move standing), or by all it changed when it changed none of them.
int SaveRecordRow(ProtocolApi& api, const QString& database, const QString& item, const QString& key, int keyCol,
                  const QStringList& captions, const QStringList& cells, UnconfirmedWrites* unconfirmed = nullptr,
                  const QList<int>& revised = {}, const QList<int>& judgedBy = {});

// Replaces the whole item by the rows (row 0 the captions), down to the first
// row whose column 0 is empty; keys from the key column, or "1", "2", … by
// position. The write is settled as every write is (SettledWrite.h); a
// database found missing is made with the item and written into. 0 when
// written, 1 when not, kWriteUnconfirmed when not known; -1 when no row
// gives a record.
int SaveRecordRows(ProtocolApi& api, const QString& database, const QString& item, const QList<QStringList>& rows,
                   int keyCol, UnconfirmedWrites* unconfirmed = nullptr);

// Copies the record to the target and deletes the source once the copy is
// written. -1 when the source is unreadable or empty, or when source and
// target are the same record; a copy not written returns 1 and leaves the
// source; a delete not done returns 1 with the record in both places (a
// source another desk changed meanwhile is not deleted), and a delete whose
// answer was lost after the source went counts as done. Both writes are
// settled as every write is (SettledWrite.h); one that cannot be settled
// returns kWriteUnconfirmed (the move done again copies the same value and
// deletes the source, so nothing is stored twice).
// movable, when given, sees the source's value as read: false leaves the
// record where it is and returns kNotMovable, nothing written.
inline constexpr int kNotMovable = -5;
int MoveRecord(ProtocolApi& api, const QString& sourceDatabase, const QString& sourceItem, const QString& key,
               const QString& targetDatabase, const QString& targetItem, const QString& targetKey,
               const std::function<bool(const QString& value)>& movable = {});

// Whether a MoveRecord result is a failure to tell: not moved, not kept back
// by movable, and not -1 from a source the server says is not there (moved
// or deleted already) rather than a read that failed: one more read, sent
// only for -1.
bool MoveFailed(ProtocolApi& api, const QString& sourceDatabase, const QString& sourceItem, const QString& key,
                int moveResult);

// Replaces the item by the entries as 记录01, 记录02, … each holding its text
// as 内容 (the category-list form); an empty entry leaves a gap. The write is
// settled as every write is (SettledWrite.h). 0 when written, 1 when not,
// kWriteUnconfirmed when not known; -1 when the database or item name is
// empty (nothing sent).
int SaveListRecord(ProtocolApi& api, const QStringList& entries, const QString& database, const QString& item,
                   UnconfirmedWrites* unconfirmed = nullptr);

// A record read for a fill; value "" when it read empty or as an error text.
struct KeyedRecord {
    QString key;
    QString value;
};

}  // namespace hostra

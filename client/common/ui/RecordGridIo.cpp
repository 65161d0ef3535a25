/*
 * Moves records between the server and a grid, in both directions. Both fills take their records
 * from the protocol and pass them through the same row helpers, which pick a row, write it against
 * the captions of row 0 and keep the view at the end. Protocol calls can run events that destroy
 * the grid, so the fills hold it weakly and test it again after such calls. The saves hand the
 * grid's texts, or the entries of a list, to the record rules and return their result codes.
 */
#include "client/common/ui/RecordGridIo.h"

#include "client/common/rules/ReadChecked.h"
#include "client/common/rules/RecentList.h"
#include "client/common/ui/GridFit.h"
#include "client/common/ui/GridRows.h"

#include <QComboBox>
#include <QListWidget>
#include <QPointer>

namespace hostra {

namespace {

// Step 1 of filling a row: the only data row when it is still empty in
// columns 0 and 1, else a new last row.
int RowForRecord(RecordGrid& grid)
{
    // A grid with captions and one blank row gets its first record in row 1; a grid with Rows = 3
    // grows to 4 and yields row 3.
    if (grid.Rows() == 2 && grid.TextMatrix(1, 0).isEmpty() && grid.TextMatrix(1, 1).isEmpty())
        return 1;
    grid.SetRows(grid.Rows() + 1);
    return grid.Rows() - 1;
}

void PutRecord(RecordGrid& grid, int row, const QString& key, const QString& record, int keyCol)
{
    grid.Matrix().SetRowTexts(row, RecordCells(grid.Matrix().RowTexts(0), key, record, keyCol));
}

void FillRow(RecordGrid& grid, const KeyedRecord& record, int keyCol)
{
    // The value is tested before RowForRecord runs, because that call may already have added a row
    // that would then stay blank.
    if (!record.value.isEmpty())
        PutRecord(grid, RowForRecord(grid), record.key, record.value, keyCol);
}

// During a fill: keep the newest rows in view now and then.
void FollowFill(RecordGrid& grid, int n)
{
    // n counts the records handled, also those that added no row. When 20 records fill a grid that
    // began with one blank row, Rows is 21 and row 16 becomes the top row.
    if (n % 20 == 0 && grid.Rows() > 10)
        grid.SetTopRow(grid.Rows() - 5);
    if (n % 100 == 0)
        AutoFitGrid(grid);
}

void EndFill(RecordGrid& grid)
{
    if (grid.Rows() > 10)
        grid.SetTopRow(grid.Rows() - 1);
    AutoFitGrid(grid);
}

}  // namespace

ReadOutcome FillGridByKeys(ProtocolApi& api, const QString& conditions, const QString& database, const QString& item,
                           RecordGrid* target, int keyCol)
{
    // Turns null when the grid is destroyed, so it is tested after a protocol call and before the
    // next use of the grid.
    const QPointer<RecordGrid> grid(target);
    if (!grid)
        return ReadOutcome::Found;
    ReadOutcome outcome = ReadOutcome::Found;
    for (int n = 1; n <= kMaxFillRecords; ++n) {
        const QString key = api.QueryRecords(database, item, conditions, n);
        // Taken right after the search it belongs to, before the record read below replaces it
        // with its own outcome.
        const ReadOutcome listed = api.LastRead();
        if (!grid)
            return outcome;
        // An empty key ends the walk both past the last match and after a search without an
        // answer; the outcome tells the two apart.
        if (key.isEmpty()) {
            if (listed == ReadOutcome::Failed)
                outcome = ReadOutcome::Failed;
            break;
        }
        const QString value = api.ReadRecordBuffered(database, item, key);
        const ReadOutcome read = api.LastRead();
        if (!grid)
            return outcome;
        // A record that got no answer leaves a row out: the list is not whole.
        if (read == ReadOutcome::Failed)
            outcome = ReadOutcome::Failed;
        // Anything but Found is passed as an empty value, which adds no row. A failed read does
        // not end the loop: later records still get their rows, and the outcome remains Failed.
        FillRow(*grid, {key, read == ReadOutcome::Found ? value : QString()}, keyCol);
        FollowFill(*grid, n);
    }
    EndFill(*grid);
    return outcome;
}

ReadOutcome FillGridFromList(ProtocolApi& api, const QString& database, const QString& item, RecordGrid* target,
                             int keyCol)
{
    const QPointer<RecordGrid> grid(target);
    if (!grid)
        return ReadOutcome::Found;
    const CheckedRead read = ReadChecked(api, database, QString(), item);
    if (!grid)
        return read.outcome;
    // The records as they stand, whatever text their values hold.
    QList<QPair<QString, QString>> records = RecordsOf(read.value);
    // Holds this fill to the same bound as the fill by keys.
    if (records.size() > kMaxFillRecords)
        records.resize(kMaxFillRecords);
    for (int n = 1; n <= records.size(); ++n) {
        const QPair<QString, QString>& record = records.at(n - 1);
        FillRow(*grid, {record.first, record.second}, keyCol);
        FollowFill(*grid, n);
        // The records are already in memory, so the loop itself makes no protocol call; this is
        // where the window gets to repaint and the grid may vanish.
        if (n % 100 == 0) {
            api.YieldEvents();
            if (!grid)
                return read.outcome;
        }
    }
    EndFill(*grid);
    // The grid is not touched after this call, so the pointer needs no further test.
    api.YieldEvents();
    return read.outcome;
}

void UpdateGridRow(const QString& record, RecordGrid& grid, const QString& key, int keyCol)
{
    if (record.isEmpty())
        return;
    // The column found here also receives the key in PutRecord. If it is still negative, the
    // search is skipped and the record goes into a new row without a key cell.
    if (keyCol < 0)
        keyCol = FindGridCol(grid, kRecordNumberCaption);
    int row = -1;
    if (keyCol >= 0) {
        // Starts below the captions and stops at the first match; further rows with the same key
        // keep their texts.
        for (int r = 1; r < grid.Rows(); ++r) {
            if (grid.TextMatrix(r, keyCol) == key) {
                row = r;
                break;
            }
        }
    }
    if (row < 0) {
        grid.SetRows(grid.Rows() + 1);
        row = grid.Rows() - 1;
    }
    PutRecord(grid, row, key, record, keyCol);
}

void AppendGridRow(const QString& record, RecordGrid& grid)
{
    if (record.isEmpty())
        return;
    grid.SetRows(grid.Rows() + 1);
    const int row = grid.Rows() - 1;
    PutRecord(grid, row, QString(), record, -1);
    // Leaves three rows visible above the new one: with Rows = 11 the new row is 10 and the top
    // row 7.
    if (grid.Rows() > 5)
        grid.SetTopRow(row - 3);
    // Row and column set the starting cell, the two calls after them the opposite corner, so the
    // selection runs from the first column that is not fixed to the last one.
    grid.SetRow(row);
    grid.SetCol(grid.FixedCols());
    grid.SetRowSel(row);
    grid.SetColSel(grid.Cols() - 1);
}

QString GridRowToRecord(const RecordGrid& grid, int row)
{
    if (row < 1 || row >= grid.Rows())
        return {};
    return RowToRecord(grid.Matrix().RowTexts(0), grid.Matrix().RowTexts(row));
}

int SaveGridRow(ProtocolApi& api, const QString& database, const QString& item, const QString& key, int keyCol,
                const RecordGrid& grid, int row, UnconfirmedWrites* unconfirmed, const QList<int>& revised)
{
    if (row < 1 || row >= grid.Rows())
        return -1;
    return SaveRecordRow(api, database, item, key, keyCol, grid.Matrix().RowTexts(0), grid.Matrix().RowTexts(row),
                         unconfirmed, revised);
}

int SaveGridRows(ProtocolApi& api, const QString& database, const QString& item, const RecordGrid& grid, int keyCol,
                 UnconfirmedWrites* unconfirmed)
{
    return SaveRecordRows(api, database, item, grid.Matrix().Texts(), keyCol, unconfirmed);
}

int SaveListRecord(ProtocolApi& api, const QListWidget& list, const QString& database, const QString& item,
                   UnconfirmedWrites* unconfirmed)
{
    QStringList entries;
    for (int i = 0; i < list.count(); ++i)
        entries.append(list.item(i)->text());
    // The string list selects the overload that takes entries, so this does not call itself.
    return SaveListRecord(api, entries, database, item, unconfirmed);
}

int SaveListRecord(ProtocolApi& api, const QComboBox& combo, const QString& database, const QString& item,
                   UnconfirmedWrites* unconfirmed)
{
    QStringList entries;
    for (int i = 0; i < combo.count(); ++i)
        entries.append(combo.itemText(i));
    return SaveListRecord(api, entries, database, item, unconfirmed);
}

void SaveRecentList(ProtocolApi& api, const LoginState& login, FlexGrid& grid, const QString& listName)
{
    // Read before SetBusy changes it, so that the caller's own pointer comes back rather than a
    // default one.
    const int pointer = grid.MousePointer();
    grid.SetBusy(true);
    SaveRecentList(api, login, grid.Matrix().Texts(), listName);
    grid.SetMousePointer(pointer);
}

void SaveRecentList(FlexGrid& grid, const QString& listName)
{
    SaveRecentList(Protocol(), CurrentLogin(), grid, listName);
}

}  // namespace hostra

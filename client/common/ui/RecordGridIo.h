// Record grids: a FlexGrid that mirrors the records of one item, filled from
// and saved to the server (the convention and the rules are in
// client/common/rules/RecordRows.h). The last row may be a total row whose
// first cell reads "合计"; the procedures here treat it as an ordinary row.
// The fills let events run through the protocol's waits: a grid destroyed
// meanwhile ends the fill.
#pragma once

#include "client/common/rules/RecordRows.h"
#include "client/core/ProtocolApi.h"
#include "client/widgets/FlexGrid.h"

#include <QString>
#include <QStringList>

class QComboBox;
class QListWidget;

namespace hostra {

using RecordGrid = FlexGrid;

// Appends one row per key the field search finds (conditions: a whole
// "<记录查询条件>" text), each record read with the buffered read; a record
// that reads empty, or is not there, adds no row. The first record goes into
// row 1 of a grid whose only data row is empty in columns 0 and 1. The key
// column (negative: none) receives the key, every other column the record's
// element named by its caption ("" when missing). The view follows the end
// of the list and the columns are fitted. Failed when the search or a record
// got no answer: the grid then lacks what it could not read.
ReadOutcome FillGridByKeys(ProtocolApi& api, const QString& conditions, const QString& database, const QString& item,
                           RecordGrid* grid, int keyCol);

// The same for every record of the item, read as one whole-item request, the
// records as they stand (whatever text their values hold). Events are let
// run after every 100 records and at the end. The read's outcome: Failed
// leaves the grid without the item's records, which says nothing of them.
ReadOutcome FillGridFromList(ProtocolApi& api, const QString& database, const QString& item, RecordGrid* grid,
                             int keyCol);

// Puts the record into the row whose key cell equals the key (a negative
// key column means the column captioned "记录号"), or into a new last row;
// cells of elements the record lacks are cleared. An empty record changes
// nothing.
void UpdateGridRow(const QString& record, RecordGrid& grid, const QString& key, int keyCol);

// Appends the record as a new row (every column from its caption), scrolls
// it into view and selects it whole. An empty record changes nothing.
void AppendGridRow(const QString& record, RecordGrid& grid);

// RowToRecord of a data row; "" for a row outside 1..Rows-1.
QString GridRowToRecord(const RecordGrid& grid, int row);

// SaveRecordRow of a data row (with `revised`, only those columns revise the
// record that stands); -1 also for a row outside 1..Rows-1.
int SaveGridRow(ProtocolApi& api, const QString& database, const QString& item, const QString& key, int keyCol,
                const RecordGrid& grid, int row, UnconfirmedWrites* unconfirmed = nullptr,
                const QList<int>& revised = {});

// SaveRecordRows of the grid's rows.
int SaveGridRows(ProtocolApi& api, const QString& database, const QString& item, const RecordGrid& grid,
                 int keyCol, UnconfirmedWrites* unconfirmed = nullptr);

// SaveListRecord of the entries of a list or a combo box.
int SaveListRecord(ProtocolApi& api, const QListWidget& list, const QString& database, const QString& item,
                   UnconfirmedWrites* unconfirmed = nullptr);
int SaveListRecord(ProtocolApi& api, const QComboBox& combo, const QString& database, const QString& item,
                   UnconfirmedWrites* unconfirmed = nullptr);

// SaveRecentList (client/common/rules/RecentList.h) of the grid's rows,
// columns 0 (the name) and 1 (the key); the grid shows the wait pointer
// meanwhile.
void SaveRecentList(ProtocolApi& api, const LoginState& login, FlexGrid& grid, const QString& listName);
void SaveRecentList(FlexGrid& grid, const QString& listName);

}  // namespace hostra

// Running a query-condition text into a grid: the hits of one database item,
// one row each, under the grid's captions. The windows (CmnQuery::CmnSearch
// and CmnSearchToGrid) supply the grid, the row limit and the stop test.
#pragma once

#include "client/core/ProtocolApi.h"

#include <QString>
#include <functional>

namespace hostra {

class FlexGrid;

// Hits taken per search at most, silently.
inline constexpr int kMaxSearchHits = 10000;

struct GridSearch {
    QString database;
    QString item;
    QString conditions;   // a "<记录查询条件>" text
    int keyCol = -1;      // column receiving each key; negative for none
    int rowLimit = 5000;  // grid rows (caption row included) that end the search when exceeded
    // Polled after each row; true asks the search to stop (aborted flag 1).
    std::function<bool()> stopRequested;
};

// How a search ended.
enum class SearchEnd {
    NoDatabase,  // CheckDatabase answered -1: nothing done, flag untouched
    Done,        // no further hit, or kMaxSearchHits taken
    TooMany,     // the grid exceeded the row limit (the caller tells the operator)
    Stopped,     // stopRequested, the grid gone, or a run-time fault
};

// The n-th key of the condition text: the field search when all three keyword
// sets are empty, else the keyword search.
QString NthSearchHit(ProtocolApi& api, const GridSearch& search, int n);

// The record's value for a column: the element named by the caption, each CR
// LF turned into one blank with the blanks around it removed, then trimmed.
QString SearchCellText(const QString& record, const QString& caption);

// Whether the search has found the database: CheckDatabase(database, 0) is
// not "-1".
bool SearchDatabaseExists(ProtocolApi& api, const QString& database);

// Appends one row per hit to the grid: the key into keyCol, every other
// column from the record read with the buffered read; after each row it
// checks the row limit, then the stop test. Events are let run once per row
// (the protocol's own waits let them run too); a grid destroyed meanwhile, a
// stop request or an exception from a step end the search as Stopped.
// The database check is the caller's (SearchDatabaseExists).
SearchEnd RunGridSearch(ProtocolApi& api, const GridSearch& search, FlexGrid* grid);

}  // namespace hostra

// The searches of the query windows: a query-condition text run against one
// database item, each hit handed on as one row of cells under the target
// grid's captions. The caller owns the grid: its sink appends each row at
// once (so the operator sees the hits as they are found), and its stop test
// answers for the operator's stop button and for a window that has gone.
#pragma once

#include "client/core/ProtocolApi.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace hostra {

// Hits taken per search at most, silently.
inline constexpr int kMaxSearchHits = 10000;

// Receives the cells of one hit, one per caption.
using SearchRowSink = std::function<void(const QStringList& cells)>;

struct GridSearch {
    QString database;
    QString item;
    QString conditions;   // a "<记录查询条件>" text
    QStringList captions; // the grid's row 0: each column's record element
    int keyCol = -1;      // column receiving each key; negative for none
    // The search ends once the grid would hold more rows than rowLimit; it
    // already holds rowsHeld (caption row included), so searches of several
    // databases into one grid reach the limit together.
    int rowLimit = 5000;
    int rowsHeld = 1;
    // Asked after each hit's rows, once events have run: true ends the
    // search (aborted). A closed window answers true.
    std::function<bool()> stopRequested;
    // Called once the database is found, before the first hit is asked for.
    std::function<void()> started;
};

// How a search ended.
enum class SearchEnd {
    NoDatabase,  // CheckDatabase answered -1: nothing done
    Done,        // no further hit, or kMaxSearchHits taken
    TooMany,     // the grid passed the row limit (the caller tells the operator)
    Stopped,     // the stop test answered true, or a step failed
};

// The n-th key of the condition text: the field search when all three keyword
// sets are empty, else the keyword search (SearchConditionKeys).
QString NthSearchHit(ProtocolApi& api, const GridSearch& search, int n);

// The record's value for a column: the element named by the caption, each CR
// LF turned into one blank with the blanks around it removed, then trimmed.
QString SearchCellText(const QString& record, const QString& caption);

// Whether the search has found the database: CheckDatabase(database, 0) is
// not "-1".
bool SearchDatabaseExists(ProtocolApi& api, const QString& database);

// Hands on one row per hit: the key in keyCol, every other column from the
// record read with the buffered read. After each row it checks the row limit,
// lets events run, then asks the stop test. A fault in any step ends the
// search as Stopped. The database check is CmnSearch's.
SearchEnd RunGridSearch(ProtocolApi& api, const GridSearch& search, const SearchRowSink& sink);

// RunGridSearch once the database is found; NoDatabase, with nothing done,
// when it is not.
SearchEnd CmnSearch(ProtocolApi& api, const GridSearch& search, const SearchRowSink& sink);

// The sub-field search: for each record the main conditions find, one row per
// sub-record of its table (the element subConditions names in 记录查询字段)
// that the sub-conditions find, at most 1000 a record; the columns before
// firstSubCol come from the record, the others from the sub-record, the key
// goes to keyCol. The row limit and the stop test are looked at after each
// record. Without a sub-field it is CmnSearch.
SearchEnd CmnSearchSub(ProtocolApi& api, const GridSearch& search, const QString& subConditions, int firstSubCol,
                       const SearchRowSink& sink);

}  // namespace hostra

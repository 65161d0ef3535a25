#include "client/common/rules/CmnSearch.h"

#include "client/common/rules/CellText.h"
#include "client/common/rules/QueryCondition.h"
#include "shared/text/TaggedText.h"

namespace hostra {

namespace {

constexpr int kMaxSubRecords = 1000;

// One hit's cells: the key in the key column, the others from the record
// (columns before firstSubCol) or the sub-record (the rest).
QStringList HitCells(const GridSearch& search, const QString& key, const QString& record, const QString& subRecord,
                     int firstSubCol)
{
    QStringList cells;
    cells.reserve(search.captions.size());
    for (int c = 0; c < search.captions.size(); ++c) {
        if (c == search.keyCol)
            cells.append(key);
        else
            cells.append(SearchCellText(c < firstSubCol ? record : subRecord, search.captions.at(c)));
    }
    return cells;
}

// The loop both searches share: the hits in order, each record read with the
// buffered read and handed to handOn, which passes the hit's rows to the
// sink and counts them; then the row limit, events, and the stop test. A
// fault in any step ends the search as Stopped.
SearchEnd RunHits(ProtocolApi& api, const GridSearch& search,
                  const std::function<int(const QString& key, const QString& record)>& handOn)
{
    int rows = search.rowsHeld;
    try {
        for (int k = 1; k <= kMaxSearchHits; ++k) {
            const QString key = NthSearchHit(api, search, k);
            if (key.isEmpty())
                return SearchEnd::Done;
            rows += handOn(key, api.ReadRecordBuffered(search.database, search.item, key));
            if (rows > search.rowLimit)
                return SearchEnd::TooMany;
            // The buffered read answers most records without a request;
            // letting events run here keeps the stop button live through them.
            api.YieldEvents();
            if (search.stopRequested && search.stopRequested())
                return SearchEnd::Stopped;
        }
        return SearchEnd::Done;
    } catch (...) {
        return SearchEnd::Stopped;
    }
}

// The sub-field search once the database is found.
SearchEnd RunSubSearch(ProtocolApi& api, const GridSearch& search, const QString& subField,
                       const QString& subConditions, int firstSubCol, const SearchRowSink& sink)
{
    return RunHits(api, search, [&](const QString& key, const QString& record) {
        const QString table = tavo::GetTagValue(record, subField);
        int rows = 0;
        for (int m = 1; m <= kMaxSubRecords; ++m) {
            const QString subKey = api.FindRecordsInText(record, subConditions, m);
            if (subKey.isEmpty())
                break;
            sink(HitCells(search, key, record, tavo::GetTagValue(table, subKey), firstSubCol));
            ++rows;
        }
        return rows;
    });
}

}  // namespace

QString NthSearchHit(ProtocolApi& api, const GridSearch& search, int n)
{
    return SearchConditionKeys(api, search.database, search.item, search.conditions, n);
}

QString SearchCellText(const QString& record, const QString& caption)
{
    return TrimBlanks(ReplaceTrim(tavo::GetTagValue(record, caption), QStringLiteral("\r\n"), QStringLiteral(" ")));
}

bool SearchDatabaseExists(ProtocolApi& api, const QString& database)
{
    return api.CheckDatabase(database, 0) != QStringLiteral("-1");
}

SearchEnd RunGridSearch(ProtocolApi& api, const GridSearch& search, const SearchRowSink& sink)
{
    return RunHits(api, search, [&](const QString& key, const QString& record) {
        sink(HitCells(search, key, record, record, int(search.captions.size())));
        return 1;
    });
}

SearchEnd CmnSearch(ProtocolApi& api, const GridSearch& search, const SearchRowSink& sink)
{
    if (!SearchDatabaseExists(api, search.database))
        return SearchEnd::NoDatabase;
    if (search.started)
        search.started();
    return RunGridSearch(api, search, sink);
}

SearchEnd CmnSearchSub(ProtocolApi& api, const GridSearch& search, const QString& subConditions, int firstSubCol,
                       const SearchRowSink& sink)
{
    const QString subField = tavo::GetTagValue(subConditions, kSubFieldTag);
    if (subField.isEmpty())
        return CmnSearch(api, search, sink);
    if (!SearchDatabaseExists(api, search.database))
        return SearchEnd::NoDatabase;
    if (search.started)
        search.started();
    return RunSubSearch(api, search, subField, subConditions, firstSubCol, sink);
}

}  // namespace hostra

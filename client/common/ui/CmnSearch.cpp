/*
 * Fills a grid with search hits by asking for one hit number at a time, from 1 up, and reading the
 * record behind each key until an empty key comes back. The grid's row 0 must hold its captions
 * beforehand, because they choose the record elements. Events can run during requests, so the grid
 * is held through a QPointer and tested again after each one.
 */
#include "client/common/ui/CmnSearch.h"

#include "client/common/ui/CommonSub.h"
#include "client/common/ui/QueryCondition.h"
#include "client/common/ui/RecordGrid.h"
#include "client/widgets/FlexGrid.h"
#include "shared/text/TaggedText.h"

#include <QPointer>

namespace hostra {

QString NthSearchHit(ProtocolApi& api, const GridSearch& search, int n)
{
    const ConditionSets sets = ReadConditionSets(search.conditions);
    if (!sets.any())
        return api.QueryRecords(search.database, search.item, search.conditions, n);
    return api.FindRecords(search.database, search.item, sets.required, sets.optional, sets.excluded, n);
}

QString SearchCellText(const QString& record, const QString& caption)
{
    return TrimBlanks(ReplaceTrim(tavo::GetTagValue(record, caption), QStringLiteral("\r\n"), QStringLiteral(" ")));
}

bool SearchDatabaseExists(ProtocolApi& api, const QString& database)
{
    return api.CheckDatabase(database, 0) != QStringLiteral("-1");
}

SearchEnd RunGridSearch(ProtocolApi& api, const GridSearch& search, FlexGrid* target)
{
    const QPointer<FlexGrid> grid(target);
    try {
        if (!grid)
            return SearchEnd::Stopped;
        for (int k = 1; k <= kMaxSearchHits; ++k) {
            const QString key = NthSearchHit(api, search, k);
            if (!grid)
                return SearchEnd::Stopped;
            if (key.isEmpty())
                return SearchEnd::Done;
            const int row = grid->Rows();
            grid->SetRows(row + 1);
            const QString record = api.ReadRecordBuffered(search.database, search.item, key);
            if (!grid)
                return SearchEnd::Stopped;
            for (int c = 0; c < grid->Cols(); ++c) {
                // A negative keyCol equals no column index, so every cell then comes from the
                // record.
                grid->SetTextMatrix(row, c,
                                    c == search.keyCol ? key : SearchCellText(record, grid->TextMatrix(0, c)));
            }
            // The caption row counts: with a limit of 5000, 4999 hits under one caption row fit,
            // and the 5000th makes 5001 rows and ends the search with its row kept.
            if (grid->Rows() > search.rowLimit)
                return SearchEnd::TooMany;
            // The buffered read answers most rows without a request; yielding
            // here keeps the stop button live through them.
            api.YieldEvents();
            // The grid is tested first because the events just run may have destroyed it; an empty
            // stopRequested is skipped, as calling it would throw.
            if (!grid || (search.stopRequested && search.stopRequested()))
                return SearchEnd::Stopped;
        }
        return SearchEnd::Done;
    } catch (...) {
        return SearchEnd::Stopped;
    }
}

}  // namespace hostra

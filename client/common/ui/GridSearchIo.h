// The searches of client/common/rules/CmnSearch.h run into grids: each hit
// appended to the grid at once, the operator told when a search grew past
// its limit, and the common result grid CmnGrd driven while it fills.
#pragma once

#include "client/common/rules/CmnSearch.h"

#include <QString>
#include <functional>

namespace hostra {

class FlexGrid;

// Appends each row to the grid as it comes; a grid gone meanwhile takes
// nothing.
SearchRowSink AppendRowsTo(FlexGrid* grid);

// What aborted holds after a search that a read failed (told by the search):
// the rows are not all there, and "nothing found" would be untrue.
inline constexpr int kSearchUnread = 2;
inline const QString kSearchUnreadText = QStringLiteral("查询数据读取失败，查询结果不完整，请重试！");

// Ends a search for its caller: a target grid gone during the search counts
// as a stop; a search whose reads got no answer (unread) is told
// (kSearchUnreadText, title "错误") and sets aborted to kSearchUnread; a
// search that passed its limit is told ("清单太多，多于<limit>条，
// 请重新设定条件再查询！", title "无法继续查询"); a stop sets aborted to 1. The
// flag is never reset.
void FinishGridSearch(SearchEnd end, int limit, bool targetGone, int& aborted, bool unread = false);

// Runs a search into CmnGrd's grid Grd (its captions, its rows held, a limit
// of 5000 rows): once the database is found the window gets "Wait" and shows
// its stop button; "Abort" from the window, or the window gone, stops the
// search; the stop button is hidden at the end. A search that met a read
// without an answer (the database's check, the search, a hit's record) is
// told and ends with kSearchUnread.
using GridSearchRun = std::function<SearchEnd(ProtocolApi& api, const GridSearch& search, const SearchRowSink& sink)>;
void SearchIntoCmnGrd(const GridSearchRun& run, const QString& database, const QString& item,
                      const QString& conditions, int keyCol, int& aborted);

}  // namespace hostra

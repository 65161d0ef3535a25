// FindRecordsInText: the client's query over records it already holds as
// text, answered without asking the server. All windows share one evaluation
// cache for the whole run of the program.
#pragma once

#include <QString>

namespace tavo {
class LocalQuery;
}

namespace hostra {

// The key of the n-th record (n from 1) of itemText that satisfies the query
// ("<记录查询字段>" names the element holding the records, empty for the
// text itself; "<记录查询条件>" holds the condition rows), or "" when there
// is none. Walk the matches with n = 1, 2, 3 … until the answer is empty.
QString FindRecordsInText(const QString& itemText, const QString& query, int n);

// The program-wide cache behind FindRecordsInText.
tavo::LocalQuery& SharedLocalQuery();

}  // namespace hostra

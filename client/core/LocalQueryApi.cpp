/*
 * Runs record queries through one static evaluator, built on first use and shared by all later
 * calls.
 */
#include "client/core/LocalQueryApi.h"

#include "shared/query/LocalQuery.h"

namespace hostra {

tavo::LocalQuery& SharedLocalQuery()
{
    static tavo::LocalQuery query;
    return query;
}

QString FindRecordsInText(const QString& itemText, const QString& query, int n)
{
    return SharedLocalQuery().find(itemText, query, n);
}

}  // namespace hostra

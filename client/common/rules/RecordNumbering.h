// Record numbers: the next number of an item whose records are keyed by
// number, and a claim of one that two terminals cannot both win.
#pragma once

#include "client/core/ProtocolApi.h"

#include <QString>

namespace hostra {

// The next record number of the item (the field search with
// NextRecordNoCondition, QueryCondition.h): "1" for a new database (which is
// created with the item), for an item without records and on any error;
// else the largest numeric key, rounded half to even, plus one. Two
// terminals can get the same number: postings use ClaimNextRecordNo.
QString GetNextRecordNo(ProtocolApi& api, const QString& database, const QString& item);
QString GetNextRecordNo(const QString& database, const QString& item);

// Finds the number as GetNextRecordNo does and writes the value under it
// with ReplaceRecord. When the number was taken meanwhile (a previous value
// comes back), the previous value is written back at once and the next
// number is tried, at most 20 numbers in all. Returns the number claimed, or
// "" when none could be (also when a write is refused). A displaced value
// that cannot be written back (after one retry) is reported through the
// message seam and written into the operation log, never silently lost.
QString ClaimNextRecordNo(ProtocolApi& api, LoginState& login, const QString& database, const QString& item,
                          const QString& value);
QString ClaimNextRecordNo(const QString& database, const QString& item, const QString& value);

}  // namespace hostra

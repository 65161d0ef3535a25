// The search engines behind 字段查找 and 查找记录 on the record store: each
// checks the database, takes its text from the read cache, walks the records
// of one item, hands the list of keys to the sink in pieces and returns the
// closing message (not yet sent).
#pragma once

#include "shared/query/RecordScan.h"

#include <QString>

namespace tavo {

class RecordStore;

// 字段查找: the condition rows of `conditions` over the item's records.
QString RunFieldQuery(RecordStore& store, const QString& database, const QString& item, const QString& conditions,
                      const PieceSink& sink);

// 查找记录: the three comma-separated word sets over the item's records.
QString FindRecordsInItem(RecordStore& store, const QString& database, const QString& item, const QString& required,
                          const QString& optional, const QString& excluded, const PieceSink& sink);

}  // namespace tavo

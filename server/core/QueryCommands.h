// The search engines behind 字段查找 and 查找记录 on the record store: each
// checks the database (resolved by the command), takes its text from the read cache and walks the
// records of one item, handing the list of keys to the sink in pieces.
#pragma once

#include "server/store/PathResolver.h"
#include "shared/query/RecordScan.h"

#include <QString>

namespace tavo {

class RecordStore;

struct StoreScan {
    bool databaseMissing = false;  // empty name, or no such file: nothing was scanned
    ScanOutcome outcome;
    // The list or its closing message would hold a reply's frame mark (a
    // file placed by other means): nothing was handed to the sink.
    bool refused = false;
};

// 字段查找: the condition rows of `conditions` over the item's records.
StoreScan RunFieldQuery(RecordStore& store, const ResolvedPath& database, const QString& item,
                        const QString& conditions, const PieceSink& sink);

// 查找记录: the three comma-separated word sets over the item's records.
StoreScan FindRecordsInItem(RecordStore& store, const ResolvedPath& database, const QString& item,
                            const QString& required, const QString& optional, const QString& excluded,
                            const PieceSink& sink);

}  // namespace tavo

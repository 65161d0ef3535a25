// The records of one item that a search named, read as 读取记录 of each name
// reads them, at a cost that follows what was named rather than the item: by
// name while the names are few against the item, else the item once, whole,
// each record taken from the text held (HeldItem) as 读取记录 of its name
// reads it. So a search naming a few records of a large item never brings the
// item over the wire, and one naming many never sends a request per record.
//
// Where the line lies: a request of its own per record costs about what
// kBytesPerNamedRead bytes of an item read whole cost (a round trip, against
// sending, decoding and walking that much text; the server reads a record by
// name from the index of its item, at about the same cost whatever the
// item's size). The names are read one by one while names ×
// kBytesPerNamedRead does not pass the item's size, taken as the database
// file's length (检查数据库, code 0) over its top-level elements (code 2, its
// items and description): a month's small item of absences is not read name
// by name as if it were the month. The number of elements is asked only for
// more than kFewNames names (fewer, an employee's records of a month among
// them, cost a few dozen round trips either way, about what the count
// costs); not answered, the length alone is the line. One name is always
// read by itself: one request either way, so nothing is asked.
#pragma once

#include "client/core/ProtocolApi.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace hostra {

inline constexpr qint64 kBytesPerNamedRead = 8 * 1024;
inline constexpr qsizetype kFewNames = 32;

// Whether that many names of a database of that many bytes and top-level
// elements are read one by one (a length below 0, unknown, reads the item
// whole; elements below 1, unknown, count as one).
bool ReadsByName(qsizetype names, qint64 databaseBytes, qint64 elements = 1);

struct NamedRecords {
    // Found: every name read was answered. Failed: a read got no answer, so
    // nothing is known of the records (values empty).
    ReadOutcome outcome = ReadOutcome::Failed;
    // One per name read, in the names' order: its record's value, or none
    // for a record that is not there (gone since the search, or its item or
    // database gone). Fewer than the names when a stop was asked.
    QList<std::optional<QString>> values;
    // The item was read whole (else each name by itself).
    bool wholeItem = false;
    bool answered() const { return Answered(outcome); }
};

// Reads the named records of the item (names as the search listed them,
// blanks around them left out). stopRequested, when given, is asked after
// every record read by name: a stop ends the reading with the records read
// so far.
NamedRecords ReadNamedRecords(ProtocolApi& api, const QString& database, const QString& item,
                              const QStringList& names, const std::function<bool()>& stopRequested = {});

}  // namespace hostra

// A whole-record write as a caller above the core makes it. The client's one
// rule for a write whose answer never came (client/common/rules/
// SettledWrite.h) lies above the core: the windows hand it in
// (SettledRecordWriter, client/common/rules/SettledWrite.h). A core save
// takes one always: a write of its own could not settle a lost answer.
#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace hostra {

enum class RecordWriteOutcome {
    Written,     // the record holds the value
    NotWritten,  // known not to hold it (refused, or another desk's value found)
    Unknown,     // no answer, and the record could not be read back
};

// Writes the value under the key (an empty item addresses a whole item);
// before is the value the write was made on, when it was read.
using RecordWriter = std::function<RecordWriteOutcome(const QString& database, const QString& item,
                                                      const QString& key, const QString& value,
                                                      const std::optional<QString>& before)>;

}  // namespace hostra

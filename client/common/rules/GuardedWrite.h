// A whole-record write of shared state (a room's stay, a room record, a
// folio's register record) that another desk may change between this desk's
// read and its write.
//
// The write goes with 替换记录, and the value it replaced is compared with the
// value this desk's change was made on. When another desk changed the record
// meanwhile, the change is made again on the value found and written over
// this desk's own; a change that no longer fits that value puts the value
// found back, and the write is refused. A write that was refused or whose
// answer was lost is judged by reading the record again. It is the rule of
// ClaimRecordKey (RecordNumbering.h), for a record whose value changes.
#pragma once

#include "client/core/ProtocolApi.h"

#include <QString>

#include <functional>
#include <optional>

namespace hostra {

enum class GuardedOutcome {
    Written,  // the change stands (or there was nothing to change)
    Refused,  // the change does not fit what another desk left: nothing of it stands
    Failed,   // a write or read failed: what stands is not known to hold the change
};

struct GuardedWrite {
    GuardedOutcome outcome = GuardedOutcome::Failed;
    // Written: the value that stands now. Refused: the value another desk
    // left, which stands again.
    QString value;
    bool written() const { return outcome == GuardedOutcome::Written; }
};

// The change, made on a value of the record: the record as this desk would
// write it, or std::nullopt when the change does not fit that value. It may
// be called again with the value another desk left, so it is made from its
// argument alone (a change already in that value is no change).
using RecordChange = std::function<std::optional<QString>(const QString& current)>;

// Writes the change made on `read`, the value this desk read ("" for a
// record that is not there), under the key. An empty value removes the
// record, as WriteRecord does. An empty item addresses the first element
// named by the key, as for a room's stay.
GuardedWrite WriteGuarded(ProtocolApi& api, LoginState& login, const QString& database, const QString& item,
                          const QString& key, const QString& read, const RecordChange& change);

// Two values of a record that the store keeps alike.
bool SameRecordValue(const QString& a, const QString& b);

// A value another desk wrote that was replaced and could not be written
// back: told through the message seam and kept in the operation log, never
// silently lost.
void ReportUnrestored(LoginState& login, const QString& database, const QString& item, const QString& key,
                      const QString& previous);

}  // namespace hostra

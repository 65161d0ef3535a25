// A whole-record write of shared state (a room's stay, a room record, a
// folio's register record, a folio claim) that another desk may change
// between this desk's read and its write.
//
// The write is a compare-and-set: 替换记录 with the value this desk's change
// was made on as 原记录值, so the server writes only over that value. When
// another desk changed the record meanwhile, the server writes nothing and
// answers the value that stands; the change is made again on it, or refused
// when it no longer fits. A write whose answer was lost is settled by reading
// the record again: only the expected value can have been displaced, so
// another desk's write is never lost with a reply.
#pragma once

#include "client/core/ProtocolApi.h"
#include "shared/text/TextUtil.h"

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
    // left.
    QString value;
    // Failed because the record could not be read to settle a write whose
    // answer never came: the change may stand (SettledWrite.h). The caller
    // tells SaveUnconfirmedText; its next click reads the record as it stands.
    bool unknown = false;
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
// named by the key, as for a room's stay. A change that leaves the value as
// it is still sends the compare, so that a stale read is never taken for the
// record as it stands. A server that writes without comparing is told to the
// clerk (kServerCannotCompare) and the write counts as Failed.
GuardedWrite WriteGuarded(ProtocolApi& api, LoginState& login, const QString& database, const QString& item,
                          const QString& key, const QString& read, const RecordChange& change);

using tavo::SameRecordValue;

// A write made without the compare by a server that ignores it: told once
// per call through the message seam and kept in the operation log.
void ReportServerCannotCompare(LoginState& login, const QString& database, const QString& key);

}  // namespace hostra

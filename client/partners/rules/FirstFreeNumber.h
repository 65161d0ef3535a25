// The first free number of an item whose records are keyed by a prefix and a
// zero-padded sequence number handed out from 1 upward without gaps: a
// bisection over the numbers in use, each probe a checked read.
#pragma once

#include "client/core/ProtocolApi.h"

#include <QString>

namespace hostra::partners {

struct NumberRange {
    QString prefix;     // "931" for group customers
    int width = 5;      // digits of the sequence number
    int upper = 20000;  // the highest sequence number
    // Whether the upper number itself may be handed out once a probe found
    // it free (customers), or never (suppliers).
    bool upperUsable = true;
};

struct FreeNumber {
    enum class Outcome {
        Found,      // number holds the first free key
        Exhausted,  // every number of the range is in use
        Failed,     // a probe failed: nothing is known
    };
    Outcome outcome = Outcome::Failed;
    QString number;
    int reads = 0;  // probes sent
};

// The key of a sequence number: the prefix and the number padded to width.
QString NumberKey(const NumberRange& range, int sequence);

// Only an answer that the record is missing counts as free; any other
// failure of a probe ends the search as Failed, so a time-out is never taken
// for a free number.
FreeNumber FirstFreeNumber(ProtocolApi& api, const QString& database, const QString& item, const NumberRange& range);

}  // namespace hostra::partners

// What a read learned of what it asked for. A reply's error text is never a
// value: a read either found the record (list, figure), was told by the
// server that it is not there, or learned nothing.
#pragma once

namespace hostra {

enum class ReadOutcome {
    Found,    // answered: the record, list or figure is there ("" for an empty one)
    Missing,  // answered: the server says the record, item or database is not there
    Failed,   // refused, its reply lost, or an error that tells nothing of the record
};

// Answered either way: a Missing record is known to be absent.
inline bool Answered(ReadOutcome outcome) { return outcome != ReadOutcome::Failed; }

}  // namespace hostra

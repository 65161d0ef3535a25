/*
 * Finds a number by halving the span between one in use and a free one, reading the store at each
 * midpoint, so a range of 20000 takes some fifteen reads.
 */
#include "client/partners/rules/FirstFreeNumber.h"

#include "client/common/rules/ReadChecked.h"

namespace hostra::partners {

QString NumberKey(const NumberRange& range, int sequence)
{
    // Prefix "931", width 5 and sequence 42 give "93100042".
    return range.prefix + QStringLiteral("%1").arg(sequence, range.width, 10, QLatin1Char('0'));
}

FreeNumber FirstFreeNumber(ProtocolApi& api, const QString& database, const QString& item, const NumberRange& range)
{
    FreeNumber result;
    // Whether the number is in use, as the store answers it.
    auto probe = [&](int sequence) {
        ++result.reads;
        return ReadChecked(api, database, item, NumberKey(range, sequence)).outcome;
    };
    int lo = 0;
    int hi = range.upper;
    // lo is in use (or 0, which is not probed) and hi is free or the unprobed upper number. With 1
    // to 3 in use and an upper number of 8, the probes 4, 2 and 3 leave hi at 4.
    while (hi - lo >= 2) {
        // The midpoint, a half going to the even neighbour.
        int mid = (lo + hi) / 2;
        // An odd sum means a gap of at least 3, so the step up still stays below hi.
        if ((lo + hi) % 2 != 0 && mid % 2 != 0)
            ++mid;
        switch (probe(mid)) {
        case ReadOutcome::Found: lo = mid; break;
        case ReadOutcome::Missing: hi = mid; break;
        case ReadOutcome::Failed: result.outcome = FreeNumber::Outcome::Failed; return result;
        }
    }
    if (hi == range.upper) {
        // The bisection never looked at the upper number itself.
        if (!range.upperUsable) {
            result.outcome = FreeNumber::Outcome::Exhausted;
            return result;
        }
        switch (probe(hi)) {
        case ReadOutcome::Found: result.outcome = FreeNumber::Outcome::Exhausted; return result;
        case ReadOutcome::Failed: result.outcome = FreeNumber::Outcome::Failed; return result;
        case ReadOutcome::Missing: break;
        }
    }
    result.outcome = FreeNumber::Outcome::Found;
    result.number = NumberKey(range, hi);
    return result;
}

}  // namespace hostra::partners

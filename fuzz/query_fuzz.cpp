// Query conditions and the record scan over fuzzed condition and file texts,
// in the server's and the client's evaluation modes.
#include "fuzz/FuzzText.h"
#include "shared/query/QueryConditions.h"
#include "shared/query/RecordScan.h"

#include <cstdlib>

using namespace tavo;

// Splits one input into a condition text, an item name, three field lists and a file text, then
// runs them through the file query, the record search and a client-mode evaluator fed one record
// at a time. Broken limits or ranges abort.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const QString conditions = fuzz::TakeText(in, 512);
    const QString item = fuzz::TakeText(in, 12);
    const QString required = fuzz::TakeText(in, 24);
    const QString optional = fuzz::TakeText(in, 24);
    const QString excluded = fuzz::TakeText(in, 24);
    const QString fileText = fuzz::RestText(in);

    const QList<ConditionRow> rows = ReadConditionRows(conditions);
    // However long the condition text is, reading it may yield at most 100 rows.
    if (rows.size() > 100)
        std::abort();
    qsizetype sent = 0;
    const PieceSink sink = [&](const QString& piece) { sent += piece.size(); };
    (void)RunFieldQueryOnText(fileText, item, conditions, sink);
    (void)FindRecordsInItemText(fileText, item, required, optional, excluded, sink);

    // The client evaluates each record's value on its own.
    RecordEvaluator client(rows, ClientEvaluation());
    const ItemRange range = FindItemRange(fileText, item);
    // A found range must be ordered and lie inside the text, since the mid() below relies on it.
    if (range.found && (range.begin < 0 || range.end > fileText.size() || range.begin > range.end))
        std::abort();
    if (range.found) {
        const QString part = fileText.mid(range.begin, range.end - range.begin);
        // Closing tags count as names too: "<a>1</a>" offers "a" with "1</a>", then "/a" with an
        // empty value.
        for (qsizetype at = part.indexOf(QLatin1Char('<')); at >= 0 && at < part.size();
             at = part.indexOf(QLatin1Char('<'), at + 1)) {
            const qsizetype gt = part.indexOf(QLatin1Char('>'), at);
            if (gt < 0)
                break;
            (void)client.matches(part.mid(at + 1, gt - at - 1), part.mid(gt + 1, 200));
        }
    }
    (void)client.takeWinners();
    return 0;
}

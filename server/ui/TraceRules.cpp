/*
 * Bounds the growth of trace texts, each kind with its own way of giving up old text, and stamps
 * log lines with the time.
 */
#include "server/ui/TraceRules.h"

#include "shared/text/TimeStamp.h"

namespace tavo {

void AddInboundTrace(QString& trace, const QString& text)
{
    if (trace.size() < kTraceLimit)
        trace += text;
    else
        trace = text;
}

void AddOutboundTrace(QString& trace, const QString& text)
{
    if (text.size() >= kTraceLimit) {
        trace = text.right(kTraceLimit);
        return;
    }
    // Only the overflow leaves the front: 16000 characters plus 1000 new ones remove 616, so the
    // result is exactly 16384.
    const qsizetype excess = trace.size() + text.size() - kTraceLimit;
    if (excess > 0)
        trace.remove(0, excess);
    trace += text;
}

void AddHexBlockTrace(QString& trace, const QString& block)
{
    if (trace.size() + block.size() > kTraceLimit)
        trace = block;
    else
        trace += block;
}

QString LogLine(const QString& text)
{
    return GetTimeStamp() + QLatin1Char(' ') + text;
}

}  // namespace tavo

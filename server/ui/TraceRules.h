// How a channel's traces and the status lists grow: each keeps to a fixed
// size so that a busy server's window stays small and fast.
#pragma once

#include <QString>

namespace tavo {

inline constexpr qsizetype kTraceLimit = 16384;
inline constexpr qsizetype kStatusListLines = 501;

// Inbound: appended while the trace is shorter than the limit, else the trace
// starts over with the text (so it may pass the limit by one arrival).
void AddInboundTrace(QString& trace, const QString& text);
// Outbound: the last kTraceLimit characters of trace + text.
void AddOutboundTrace(QString& trace, const QString& text);
// A download's hexadecimal block: replaces the trace when both together would
// pass the limit, else appended.
void AddHexBlockTrace(QString& trace, const QString& block);

// A status list line: "HH:mm:ss.hh" of the log clock, a blank and the text.
QString LogLine(const QString& text);

}  // namespace tavo

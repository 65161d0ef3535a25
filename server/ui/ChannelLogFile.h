// The trace file of a channel and day: "LOG.REC\cc\yyMMdd.log" under the
// server's working folder (cc = the channel in two digits), GBK text, one log
// line and CR LF per entry. The file is opened and closed for every line, so
// nothing stays open between events, and the first line after midnight
// starts the next day's file.
#pragma once

#include <QDateTime>
#include <QString>

namespace tavo {

class PathResolver;

// The file's name as the server names files: "LOG.REC\05\241213.log".
QString ChannelLogName(int channel, const QDateTime& day);

// Appends line + CR LF to the channel's file of that day, creating its
// folders and the file on first use. The name goes through the working
// folder's resolver, so the file never lands outside it. False when the line
// could not be written (the caller loses it silently).
bool AppendChannelLog(const PathResolver& resolver, int channel, const QDateTime& day, const QString& line);

}  // namespace tavo

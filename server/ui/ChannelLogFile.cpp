/*
 * Composes a per-channel daily log name and appends one encoded line to that file through the
 * resolver.
 */
#include "server/ui/ChannelLogFile.h"

#include "server/store/PathResolver.h"
#include "shared/text/TimeStamp.h"
#include "shared/text/WireCodec.h"

#include <QDir>
#include <QFile>

namespace tavo {

QString ChannelLogName(int channel, const QDateTime& day)
{
    // The width of 2 is a minimum: channel 5 becomes "05", while channel 123 keeps its three
    // digits.
    return QStringLiteral("LOG.REC\\") + QStringLiteral("%1").arg(channel, 2, 10, QLatin1Char('0')) +
           QLatin1Char('\\') + MakeTimeStamp(day).left(6) + QStringLiteral(".log");
}

bool AppendChannelLog(const PathResolver& resolver, int channel, const QDateTime& day, const QString& line)
{
    const ResolvedPath target = resolver.resolve(ChannelLogName(channel, day));
    if (!target.ok)
        return false;
    // A count of 1 is taken as the file alone being absent, which the append open below creates.
    if (target.missing > 1 && !QDir().mkpath(target.folder()))
        return false;
    // A folder created by someone else meanwhile must still lie inside.
    if (!resolver.isInside(QDir(target.folder()).canonicalPath()))
        return false;
    QFile file(target.path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const QByteArray bytes = EncodeWireText(QString(line + QStringLiteral("\r\n")));
    return file.write(bytes) == bytes.size();
}

}  // namespace tavo

#include "client/devices/rules/SnapshotStore.h"

#include "client/core/ProtocolApi.h"
#include "client/core/ServerClock.h"

#include <algorithm>

namespace hostra {

namespace {

const QString kDateFormat = QStringLiteral("yyyy-MM-dd");
const QString kTimeFormat = QStringLiteral("HH:mm:ss");

// The server's texts name files and folders: only a real date and time
// are taken, never their characters as they came.
QDate ParsedDate(const QString& text)
{
    return text.size() == kDateFormat.size() ? QDate::fromString(text, kDateFormat) : QDate();
}

QTime ParsedTime(const QString& text)
{
    return text.size() == kTimeFormat.size() ? QTime::fromString(text, kTimeFormat) : QTime();
}

}  // namespace

std::optional<ServerStamp> ReadServerStamp(ProtocolApi& api)
{
    // Time and date of one moment: a picture taken at the server's midnight
    // never carries the date of one day and the time of the other.
    const ServerMoment moment = ReadServerMoment(api, {}, UnusableAnswer::AskedAgain);
    if (!moment.time.isValid() || !moment.date.isValid())
        return std::nullopt;
    return ServerStamp{moment.date.toString(kDateFormat), moment.time.toString(kTimeFormat)};
}

QString SnapshotHourFolder(const QString& root, const ServerStamp& stamp)
{
    const QDate date = ParsedDate(stamp.date);
    const QTime time = ParsedTime(stamp.time);
    if (!date.isValid() || !time.isValid())
        return QString();
    return SnapshotHourFolder(root, date, time.toString(QStringLiteral("HH")));
}

QString SnapshotFileName(const ServerStamp& stamp)
{
    const QTime time = ParsedTime(stamp.time);
    if (!time.isValid())
        return QString();
    return time.toString(QStringLiteral("HHmmss")) + QStringLiteral(".JPG");
}

QString SnapshotHourFolder(const QString& root, const QDate& date, const QString& hour)
{
    const QChar sep = QLatin1Char('\\');
    return root + date.toString(QStringLiteral("yy")) + sep + date.toString(QStringLiteral("MM")) + sep +
           date.toString(QStringLiteral("dd")) + sep + hour + sep;
}

QStringList ListSnapshots(ProtocolApi& api, const QString& folder, const QString& pattern)
{
    QStringList names;
    for (int n = 1; n <= kSnapshotListLimit; ++n) {
        const QString name = api.GetDatabaseName(folder, pattern, n);
        if (name.isEmpty())
            break;
        names.append(name);
    }
    return names;
}

QString LatestSnapshot(const QStringList& names)
{
    if (names.isEmpty())
        return {};
    return *std::max_element(names.begin(), names.end());
}

}  // namespace hostra

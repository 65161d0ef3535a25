#include "client/devices/rules/SnapshotStore.h"

#include "client/core/ProtocolApi.h"

#include <algorithm>

namespace hostra {

namespace {

constexpr int kDateLength = 10;  // "yyyy-MM-dd"
constexpr int kTimeLength = 8;   // "HH:mm:ss"

QString ReadDate(ProtocolApi& api)
{
    QString date = api.GetServerDate();
    if (date.size() != kDateLength)
        date = api.GetServerDate();
    return date;
}

QString ReadTime(ProtocolApi& api)
{
    QString time = api.GetServerTime();
    if (time.size() != kTimeLength)
        time = api.GetServerTime();
    return time;
}

}  // namespace

std::optional<ServerStamp> ReadServerStamp(ProtocolApi& api)
{
    ServerStamp stamp;
    stamp.date = ReadDate(api);
    if (stamp.date.size() != kDateLength)
        return std::nullopt;
    stamp.time = ReadTime(api);
    if (stamp.time.size() != kTimeLength)
        return std::nullopt;
    const QString again = ReadDate(api);
    if (again.size() != kDateLength)
        return std::nullopt;
    if (again != stamp.date) {
        // Midnight passed between the reads: the time may belong to either day.
        stamp.date = again;
        stamp.time = ReadTime(api);
        if (stamp.time.size() != kTimeLength)
            return std::nullopt;
    }
    return stamp;
}

QString SnapshotHourFolder(const QString& root, const ServerStamp& stamp)
{
    const QChar sep = QLatin1Char('\\');
    return root + stamp.date.mid(2, 2) + sep + stamp.date.mid(5, 2) + sep + stamp.date.mid(8, 2) + sep +
           stamp.time.mid(0, 2) + sep;
}

QString SnapshotFileName(const ServerStamp& stamp)
{
    return stamp.time.mid(0, 2) + stamp.time.mid(3, 2) + stamp.time.mid(6, 2) + QStringLiteral(".JPG");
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

// The front-hall photo store on the server: one folder per hour under the
// root folder of the parameter set (QtzpLj), root & yy\MM\dd\HH\, and one
// picture per server second, HHmmss.JPG. The surveillance post writes it, the
// snapshot browser reads it; both name pictures by the server's clock only.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

namespace hostra {

class ProtocolApi;

// The server's date "yyyy-MM-dd" and time "HH:mm:ss" as the server wrote them.
struct ServerStamp {
    QString date;
    QString time;
    friend bool operator==(const ServerStamp&, const ServerStamp&) = default;
};

// The server's time and date of one moment (ReadServerMoment, each read once
// more when its answer is unusable), so a picture taken at midnight never
// carries the date of one day and the time of the next. std::nullopt when
// either stays unusable (or cannot be tied to the other): an answer is
// usable only when it reads as a valid "HH:mm:ss" or "yyyy-MM-dd".
std::optional<ServerStamp> ReadServerStamp(ProtocolApi& api);

// root & yy\MM\dd\HH\ of the stamp, "" unless its date and time are valid.
QString SnapshotHourFolder(const QString& root, const ServerStamp& stamp);
// HHmmss.JPG of the stamp's time read as "HH:mm:ss", "" unless it is valid:
// the name never carries the server's characters as they came.
QString SnapshotFileName(const ServerStamp& stamp);
// root & yy\MM\dd\ & hour & "\" for a date and an hour text ("00" to "23").
QString SnapshotHourFolder(const QString& root, const QDate& date, const QString& hour);

// The browser lists at most this many names of one folder.
constexpr int kSnapshotListLimit = 1000;
inline const QString kSnapshotPattern = QStringLiteral("*.JPG");

// The names of the folder that match the pattern, in the server's order, at
// most kSnapshotListLimit; empty when the folder is missing or empty.
QStringList ListSnapshots(ProtocolApi& api, const QString& folder, const QString& pattern);

// The greatest name of the list (names are HHmmss, so the latest picture);
// "" for an empty list.
QString LatestSnapshot(const QStringList& names);

}  // namespace hostra

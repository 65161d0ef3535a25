// What the room guest list and the in-house guest query read of the rooms'
// stay databases: the guest blocks of one stay record as list rows, and which
// databases of the room folder are stay databases.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace hostra {

// The guest list's columns: "序号", then tags of the guest block.
const QStringList& GuestListHeaders();
inline constexpr int kGuestListFolioCol = 10;
inline constexpr int kMaxListedGuests = 10;

// One row per top-level block of the stay record, in order, at most ten;
// ends at a name holding "<ERROR>". Column 0 the serial number from 1, the
// others the block's tags named by the headers.
QList<QStringList> GuestListRows(const QString& stay);

// A folio number the charges window takes: exactly twelve characters.
bool IsFolioNumberLength(const QString& folio);

// The in-house guest query's fields, which are its result columns too.
const QStringList& GuestQueryFields();
// A database of the room folder holds a room's stay when its first two
// characters read as a number above 0 (101.rvl, 0205.rvl, 3.rvl; never
// Kfjbxx.Rvl or 00x.rvl).
bool IsRoomStayDatabaseName(const QString& name);
// The room folder's databases the query considers at most.
inline constexpr int kMaxStayDatabases = 1000;

}  // namespace hostra

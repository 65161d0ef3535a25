/*
 * Narrows the sorted rows of LoadRoomRows to the rooms whose status is selected and whose guest
 * count passes the list's test, keeping their order.
 */
#include "client/frontdesk/rules/RoomListLoader.h"

#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"

#include <cmath>

namespace hostra {

namespace {

// Rounds down, where RoomGuestCount rounds to the nearest: 1.6 is 1 here and 2 there.
qint64 WholeNumber(const QString& record, const QString& tag)
{
    return qint64(std::floor(tavo::Val(tavo::GetTagValue(record, tag))));
}

}  // namespace

QStringList SplitStatusList(const QString& statusList)
{
    return statusList.split(QLatin1Char(','), Qt::SkipEmptyParts);
}

QString ListedStatus(const QString& record)
{
    const QString status = tavo::GetTagValue(record, kRoomStatusTag);
    return status.isEmpty() ? QStringLiteral("空房") : status;
}

bool IsListedRoom(const QString& record, const QStringList& statuses, RoomListing listing)
{
    const QString status = ListedStatus(record);
    // An empty selection lists no room.
    if (!statuses.contains(status))
        return false;
    const qint64 beds = WholeNumber(record, QStringLiteral("床位数"));
    qint64 guests = WholeNumber(record, kRoomGuestsTag);
    // A vacant room's guest count may be stale; its status tells.
    if (status.contains(QStringLiteral("空")) || status.contains(QStringLiteral("闲")))
        guests = 0;
    // With 2 beds, 1 guest passes both tests and 2 guests only Occupied; a vacant room with 0 beds
    // passes neither.
    return listing == RoomListing::FreeBeds ? guests < beds : guests > 0;
}

QList<RoomRow> LoadKxkfQd(ProtocolApi& api, const QString& statusList, RoomListing listing, bool* answered)
{
    const QStringList statuses = SplitStatusList(statusList);
    QList<RoomRow> listed;
    // The temporary list lives until the loop ends, so a row can be moved out once its record is
    // judged.
    for (RoomRow& row : LoadRoomRows(api, answered)) {
        if (IsListedRoom(row.record, statuses, listing))
            listed.append(std::move(row));
    }
    return listed;
}

}  // namespace hostra

/*
 * Builds the board's rows by joining three reads: the room records, the legend and the stays. The
 * legend has to be in place, through Open or setLegend, before LoadFtQd, which takes the default
 * vacant status from it. That status decides which rooms need a stay read of their own. Reload
 * then blanks guest counts on the finished rows. The free functions supply the floors and types
 * that a caller can group by.
 */
#include "client/frontdesk/rules/RoomBoardModel.h"

#include "client/common/rules/CategoryRules.h"
#include "client/frontdesk/rules/PriceTable.h"
#include "client/frontdesk/rules/RoomRecordService.h"
#include "shared/text/TaggedText.h"

namespace hostra {

namespace {

constexpr int kStayBlocks = 10;
constexpr int kMaxRoomTypes = 100;

}  // namespace

const QStringList& BoardHeaders()
{
    static const QStringList headers = {QStringLiteral("序号"),     QStringLiteral("房间号"), QStringLiteral("房态"),
                                        QStringLiteral("楼层号"),   QStringLiteral("客房类型"),
                                        QStringLiteral("床位数"),   QStringLiteral("住客数"),
                                        QStringLiteral("住客姓名")};
    return headers;
}

QString StayGuestNames(const QString& stay)
{
    QStringList names;
    for (int k = 1; k <= kStayBlocks; ++k) {
        // The tags are padded to two digits, 客人01 to 客人10. A gap does not end the search, and a
        // block without a name still adds an empty entry to the list.
        const QString block = tavo::GetTagValue(stay, QStringLiteral("客人%1").arg(k, 2, 10, QLatin1Char('0')));
        if (!block.isEmpty())
            names << tavo::GetTagValue(block, QStringLiteral("客人姓名"));
    }
    return names.join(QLatin1Char(','));
}

QStringList LoadRoomFloors(ProtocolApi& api, bool* answered)
{
    const QString database = RoomDatabase();
    api.CreateDatabase(database);
    api.CreateItem(database, kRoomItem, QString());
    // Judged by the read's outcome: a room numbered ERROR has a floor too.
    const CheckedRead read = ReadChecked(api, database, QString(), kRoomItem);
    if (answered)
        *answered = read.answered();
    QStringList floors;
    if (!read.found())
        return floors;
    const QString& rooms = read.value;
    for (int n = 1; n <= kMaxRooms; ++n) {
        // Positions start at 1, and the first empty tag name marks the end of the records.
        const QString room = tavo::ClientTag::GetTagNameAt(rooms, n);
        if (room.isEmpty())
            break;
        // Two steps: the room's tag gives its record, and the record gives the floor.
        const QString floor = tavo::GetTagValue(tavo::GetTagValue(rooms, room), QStringLiteral("楼层号"));
        if (!floors.contains(floor))
            floors << floor;
    }
    return floors;
}

QStringList LoadRoomTypeNames(ProtocolApi& api, bool* answered)
{
    return ParaListEntries(api, CategoryDatabase(), kRoomTypeCategory, answered).mid(0, kMaxRoomTypes);
}

RoomBoardModel::RoomBoardModel(ProtocolApi& api) : m_api(api) {}

void RoomBoardModel::Open()
{
    m_legend = LoadLegend(m_api, &m_legendRead);
}

BoardLoad RoomBoardModel::LoadFtQd()
{
    BoardLoad load;
    const QList<RoomRow> rooms = LoadRoomRows(m_api, &load.roomsRead);
    const QStringList& headers = BoardHeaders();
    for (int i = 0; i < rooms.size(); ++i) {
        QStringList row;
        row << QString::number(i + 1) << rooms.at(i).room;
        // The remaining cells are looked up by header text, so BoardHeaders and the BoardColumn
        // enum must keep the same order.
        for (int c = kBoardStatus; c < kBoardColumns; ++c)
            row << RoomGridCell(headers.at(c), rooms.at(i).record);
        load.rows << row;
    }
    m_api.YieldEvents();
    load.defaultStatus = DefaultVacantStatus(m_legend);
    // Without a default, occupied and vacant rooms cannot be told apart here, so no stay is read
    // at all.
    if (load.defaultStatus.isEmpty())
        return load;
    for (QStringList& row : load.rows) {
        // Filling blanks comes before the comparison: a room with no stored status becomes vacant
        // and is then skipped, which spares a stay read.
        if (row[kBoardStatus].isEmpty())
            row[kBoardStatus] = load.defaultStatus;
        if (row[kBoardStatus] == load.defaultStatus)
            continue;
        const CheckedRead stay = ReadKfrzxx(m_api, row[kBoardRoom]);
        // A read that was answered but found no stay is not counted; that room just gets no names.
        if (!stay.answered())
            ++load.namesUnread;
        row[kBoardNames] = StayGuestNames(stay.found() ? stay.value : QString());
    }
    return load;
}

BoardLoad RoomBoardModel::Reload()
{
    BoardLoad load = LoadFtQd();
    // The status test can cover more than the default status, so this runs over all rows. Names
    // already loaded stay in place.
    for (QStringList& row : load.rows)
        if (IsVacantLike(row[kBoardStatus]))
            row[kBoardGuests].clear();
    return load;
}

}  // namespace hostra

#include "client/frontdesk/rules/RoomRecordService.h"

#include "client/common/rules/CmnGrdRules.h"
#include "client/common/rules/GuardedWrite.h"
#include "client/common/rules/ReadChecked.h"
#include "client/common/rules/RecordRows.h"
#include "client/common/rules/SafeFileName.h"
#include "client/common/rules/SettledWrite.h"
#include "client/core/LoginState.h"
#include "shared/text/CellOrder.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"

#include <algorithm>
#include <vector>

namespace hostra {

namespace {

using tavo::GetTagValue;

// A stay record holds up to ten guest blocks.
constexpr int kMaxGuestBlocks = 10;
constexpr int kGenericAscending = 1;

// The value of a read found, judged by its outcome, never by the text it
// holds: a room numbered ERROR is a room.
QString FoundValue(const CheckedRead& read)
{
    return read.found() ? read.value : QString();
}

// A plain write of the whole record, settled as every write is.
int WriteRoom(ProtocolApi& api, const QString& room, const QString& record)
{
    const WriteSettlement settled = WriteSettled(api, RoomDatabase(), kRoomItem, room, record);
    if (settled.written())
        return 0;
    return settled.state == WriteState::Unknown ? kRoomWriteUnconfirmed : 1;
}

// Makes sure the database and the item exist; the item's result (non-zero
// when it was there already).
int EnsureRoomItem(ProtocolApi& api)
{
    const QString database = RoomDatabase();
    api.CreateDatabase(database);
    return api.CreateItem(database, kRoomItem, QString());
}

}  // namespace

WriteScope RoomSetScope()
{
    return {QStringLiteral("rooms"), QString()};
}

QString RoomDatabase()
{
    return ParaTexts().Text(QStringLiteral("KfxxLj")) + ParaTexts().Text(QStringLiteral("Kfjbxx"));
}

QString RoomStayDatabase(const QString& room)
{
    return ParaTexts().Text(QStringLiteral("KfxxLj")) + room + QStringLiteral(".rvl");
}

QString GetKfjbxx(ProtocolApi& api, const QString& room)
{
    return FoundValue(ReadKfjbxx(api, room));
}

CheckedRead ReadKfjbxx(ProtocolApi& api, const QString& room)
{
    EnsureRoomItem(api);
    return ReadChecked(api, RoomDatabase(), kRoomItem, room);
}

int SetKfjbxx(ProtocolApi& api, const QString& room, const QString& record)
{
    return WriteRoom(api, room, record);
}

int SetKfft(ProtocolApi& api, const QString& room, const QString& status)
{
    EnsureRoomItem(api);
    const CheckedRead read = ReadChecked(api, RoomDatabase(), kRoomItem, room);
    // Only a record that is there gets a status: a new item, a missing room
    // or a failed read is reported, never taken for a success.
    if (read.outcome != ReadOutcome::Found || read.value.isEmpty())
        return 1;
    // A compare-and-set: another desk's change of the record made meanwhile
    // (its 住客数) stays, and the status is set on the record as it stands.
    const GuardedWrite write = WriteGuarded(api, CurrentLogin(), RoomDatabase(), kRoomItem, room, read.value,
                                            [&status](const QString& current) -> std::optional<QString> {
                                                if (tavo::TrimBlanks(current).isEmpty())
                                                    return std::nullopt;
                                                return tavo::ClientTag::SetTagValue(current, kRoomStatusTag, status);
                                            });
    if (write.written())
        return 0;
    return write.unknown ? kRoomWriteUnconfirmed : 1;
}

QString GetKfrzxx(ProtocolApi& api, const QString& room)
{
    return FoundValue(ReadKfrzxx(api, room));
}

CheckedRead ReadKfrzxx(ProtocolApi& api, const QString& room)
{
    return ReadChecked(api, RoomStayDatabase(room), QString(), kRoomStayItem);
}

void SortRoomRows(QList<RoomRow>& rows)
{
    std::vector<std::pair<tavo::CellSortKey, RoomRow>> keyed;
    keyed.reserve(size_t(rows.size()));
    for (RoomRow& row : rows)
        keyed.push_back({tavo::MakeCellSortKey(row.room, kGenericAscending), std::move(row)});
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        return tavo::CompareCellSortKeys(a.first, b.first, kGenericAscending) < 0;
    });
    rows.clear();
    for (auto& row : keyed)
        rows.append(std::move(row.second));
}

QList<RoomRow> LoadRoomRows(ProtocolApi& api, bool* answered)
{
    EnsureRoomItem(api);
    // Judged by the read's outcome: a room numbered ERROR is a room, and a
    // read that got no answer is no list of rooms.
    const CheckedRead read = ReadChecked(api, RoomDatabase(), QString(), kRoomItem);
    if (answered)
        *answered = read.answered();
    if (!read.found())
        return {};
    const QString& answer = read.value;
    QList<RoomRow> rows;
    for (int n = 1; n <= kMaxRooms; ++n) {
        const QString room = tavo::ClientTag::GetTagNameAt(answer, n);
        if (room.isEmpty())
            break;
        rows.append({room, GetTagValue(answer, room)});
    }
    SortRoomRows(rows);
    return rows;
}

QString RoomGridCell(const QString& header, const QString& record)
{
    const QString value = GetTagValue(record, header);
    if (!header.endsWith(QStringLiteral("数")))
        return value;
    double number = 0;
    return tavo::ReadsAsNumber(value, &number) ? FormatNumber(number, QStringLiteral("#0")) : QStringLiteral("0");
}

QString FormatBedCount(const QString& typed)
{
    // An input method's full-width digits are a count too.
    double number = 0;
    return tavo::ReadsAsNumber(tavo::AsciiNumberText(typed), &number) ? FormatNumber(number, QStringLiteral("#0")) : typed;
}

QString RoomPhotoName(const QString& room, const QString& localPath)
{
    const qsizetype cut = std::max(localPath.lastIndexOf(QLatin1Char('/')), localPath.lastIndexOf(QLatin1Char('\\')));
    const QString bare = localPath.mid(cut + 1);
    if (bare.isEmpty())
        return {};
    return SafeFileName(room + QLatin1Char('_') + bare);
}

bool StayHasGuest(const QString& stay) { return StayGuestCount(stay) > 0; }

int StayGuestCount(const QString& stay)
{
    int guests = 0;
    for (int n = 1; n <= kMaxGuestBlocks; ++n) {
        if (!GetTagValue(stay, QStringLiteral("客人%1").arg(n, 2, 10, QLatin1Char('0'))).trimmed().isEmpty())
            ++guests;
    }
    return guests;
}

}  // namespace hostra

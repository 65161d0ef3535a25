/*
 * Turns the record of one room's check-in into a single tagged text and back, and stores that text
 * as an entry in the program's write keeper. KeepCheckInRoom builds the text and puts the entry;
 * KeptCheckInRooms walks the entries of the same scope and rebuilds the records; DropCheckInRoom
 * removes a room's entry. The three share no state but the keeper, and meet through CheckInScope,
 * IsRoomEntry and the tag names, so a change to one side of the format needs the other.
 */
#include "client/frontdesk/rules/CheckInKept.h"

#include "client/frontdesk/rules/RoomRecordService.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"

#include <QStringList>

#include <algorithm>

namespace hostra {

namespace {

using tavo::GetTagValue;
using tavo::ClientTag::SetTagValue;

// The kept value: the folio numbers, the guest blocks, and the room's status
// before the check-in wrote its record.
const QString kClaimedTag = QStringLiteral("新结账号");
// The tag texts are part of what is stored: after a rename, values already kept no longer yield
// that field.
const QString kUnsettledTag = QStringLiteral("未确认结账号");
const QString kStatusBeforeTag = QStringLiteral("原房态");
const QString kGuestsTag = QStringLiteral("登记");
const QString kSettledOutTag = QStringLiteral("已核对");
const QString kBatchTag = QStringLiteral("登记批次");
const QString kNotBegunTag = QStringLiteral("未开始");
const QString kBatchStoodTag = QStringLiteral("本批已入住");
const QString kListedTag = QStringLiteral("列出房态");
const QString kPlaceTag = QStringLiteral("顺序");
const QString kStoodTag = QStringLiteral("已告知入住");

// Only "1", blanks aside, counts as set; other text reads as false.
bool Flag(const QString& value, const QString& tag)
{
    return tavo::TrimBlanks(GetTagValue(value, tag)) == QStringLiteral("1");
}

// A QSet has no fixed order, so sorting gives equal sets equal text: {1002, 1001} becomes
// "1001,1002".
QString Joined(const QSet<QString>& numbers)
{
    QStringList sorted(numbers.cbegin(), numbers.cend());
    std::sort(sorted.begin(), sorted.end());
    return sorted.join(QLatin1Char(','));
}

// Undoes Joined. Empty text gives an empty set, not a set holding one empty number.
QSet<QString> Split(const QString& text)
{
    QSet<QString> numbers;
    for (const QString& number : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        numbers.insert(tavo::TrimBlanks(number));
    return numbers;
}

// The has_value test comes with the match so that KeptCheckInRooms may dereference the value
// unchecked.
bool IsRoomEntry(const KeptWrite& entry)
{
    return entry.operation == KeptOperation::LaterWrite && entry.item.isEmpty() && entry.key == kRoomStayItem &&
           entry.value.has_value();
}

}  // namespace

WriteScope CheckInScope()
{
    return {QStringLiteral("check-in"), QString()};
}

// Reads the block alone, not this room's fields. The number is trimmed as Split trims its numbers,
// so it can be looked up in claimed or unsettled.
QString KeptCheckInRoom::folioOf(const QString& block) const
{
    return tavo::TrimBlanks(GetTagValue(block, QStringLiteral("结账号")));
}

QList<KeptCheckInRoom> KeptCheckInRooms()
{
    QList<KeptCheckInRoom> rooms;
    for (const KeptWrite& entry : ProgramWriteKeeper().entries(CheckInScope())) {
        if (!IsRoomEntry(entry))
            continue;
        KeptCheckInRoom room;
        room.room = entry.subject;
        room.element = GetTagValue(*entry.value, kGuestsTag);
        room.claimed = Split(GetTagValue(*entry.value, kClaimedTag));
        room.unsettled = Split(GetTagValue(*entry.value, kUnsettledTag));
        room.statusBefore = GetTagValue(*entry.value, kStatusBeforeTag);
        room.operatorName = entry.operatorName;
        room.settledOut = Flag(*entry.value, kSettledOutTag);
        room.batch = tavo::TrimBlanks(GetTagValue(*entry.value, kBatchTag));
        // A file written before rooms were kept ahead holds begun rooms only.
        room.begun = !Flag(*entry.value, kNotBegunTag);
        room.batchStood = Flag(*entry.value, kBatchStoodTag);
        room.stood = Flag(*entry.value, kStoodTag);
        room.listed = GetTagValue(*entry.value, kListedTag);
        room.place = int(tavo::Val(GetTagValue(*entry.value, kPlaceTag)));
        room.keptAt = entry.at;
        rooms.append(room);
    }
    return rooms;
}

bool KeepCheckInRoom(const KeptCheckInRoom& room)
{
    // The value starts empty and is built whole, so a caller changing one field must pass the
    // others filled in too.
    QString value;
    value = SetTagValue(value, kClaimedTag, Joined(room.claimed));
    value = SetTagValue(value, kUnsettledTag, Joined(room.unsettled));
    value = SetTagValue(value, kGuestsTag, room.element);
    value = SetTagValue(value, kStatusBeforeTag, room.statusBefore);
    if (room.settledOut)
        value = SetTagValue(value, kSettledOutTag, QStringLiteral("1"));
    value = SetTagValue(value, kBatchTag, room.batch);
    // Stored inverted: a begun room gets no tag, and the reader negates the flag.
    if (!room.begun)
        value = SetTagValue(value, kNotBegunTag, QStringLiteral("1"));
    if (room.batchStood)
        value = SetTagValue(value, kBatchStoodTag, QStringLiteral("1"));
    if (room.stood)
        value = SetTagValue(value, kStoodTag, QStringLiteral("1"));
    value = SetTagValue(value, kListedTag, room.listed);
    value = SetTagValue(value, kPlaceTag, QString::number(room.place));
    KeptWrite entry;
    entry.scope = CheckInScope();
    // The stay the guests go into: one entry a room.
    entry.database = RoomStayDatabase(room.room);
    entry.key = kRoomStayItem;
    entry.operation = KeptOperation::LaterWrite;
    entry.subject = room.room;
    // The digest covers the guest blocks only; a change of flags or folio sets leaves it the same.
    entry.sent = ValueDigest(room.element);
    entry.before = kDigestNotRead;
    entry.value = value;
    // The day it belongs to is the day it was first kept.
    entry.at = room.keptAt;
    return ProgramWriteKeeper().put(entry);
}

void DropCheckInRoom(const QString& room)
{
    // Asked again at a later change when the file cannot take this one: by value.
    ProgramWriteKeeper().dropIf([scope = CheckInScope(), room](const KeptWrite& entry) {
        // The subject alone would also match this room's entries under other scopes or of other
        // kinds.
        return entry.scope == scope && IsRoomEntry(entry) && entry.subject == room;
    });
}

}  // namespace hostra

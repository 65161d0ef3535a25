/*
 * Packs a confirmed room change into one tagged text, stores it in the workstation's keeper as a
 * later write, and reads it back to be settled. Keeping, listing and dropping share the same tags
 * and the same entry test, so a tag altered here leaves changes already kept unreadable. The entry
 * is filed under the new room's stay, while the old room is found in its subject and its tagged
 * text.
 */
#include "client/frontdesk/rules/RoomChangeKept.h"

#include "client/frontdesk/rules/RoomRecordService.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"

#include <QStringList>

namespace hostra {

namespace {

using tavo::GetTagValue;
using tavo::ClientTag::SetTagValue;

// The kept value: the change as confirmed.
const QString kOldRoomTag = QStringLiteral("原房间号");
const QString kNewRoomTag = QStringLiteral("新房间号");
const QString kReasonTag = QStringLiteral("换房原因");
const QString kStatusAfterTag = QStringLiteral("使用后房态");
const QString kListedTag = QStringLiteral("新房间房态");
const QString kGuestsTag = QStringLiteral("换房客人");

// Both callers dereference the entry's value right after this test, so the check that it has one
// must stay.
bool IsChangeEntry(const KeptWrite& entry)
{
    return entry.operation == KeptOperation::LaterWrite && entry.item.isEmpty() && entry.key == kRoomStayItem &&
           entry.value.has_value();
}

}  // namespace

WriteScope RoomChangeScope()
{
    return {QStringLiteral("room change"), QString()};
}

QList<KeptRoomChange> KeptRoomChanges()
{
    QList<KeptRoomChange> changes;
    for (const KeptWrite& entry : ProgramWriteKeeper().entries(RoomChangeScope())) {
        if (!IsChangeEntry(entry))
            continue;
        const QString& value = *entry.value;
        KeptRoomChange change;
        change.request.oldRoom = GetTagValue(value, kOldRoomTag);
        change.request.newRoom = GetTagValue(value, kNewRoomTag);
        change.request.reason = GetTagValue(value, kReasonTag);
        change.request.statusAfter = GetTagValue(value, kStatusAfterTag);
        change.request.newListed = GetTagValue(value, kListedTag);
        change.buffer = GetTagValue(value, kGuestsTag);
        // A change lacking either room cannot be settled; it is passed over here but stays in the
        // keeper.
        if (change.request.oldRoom.isEmpty() || change.request.newRoom.isEmpty())
            continue;
        changes.append(change);
    }
    return changes;
}

bool KeepRoomChange(const KeptRoomChange& change)
{
    const RoomChangeRequest& request = change.request;
    QString value;
    value = SetTagValue(value, kOldRoomTag, request.oldRoom);
    value = SetTagValue(value, kNewRoomTag, request.newRoom);
    // The reason is free text set among tags, so it is sanitised first; a retry therefore gets the
    // sanitised reason, not the typed one.
    value = SetTagValue(value, kReasonTag, tavo::SanitizeFieldText(request.reason));
    value = SetTagValue(value, kStatusAfterTag, request.statusAfter);
    value = SetTagValue(value, kListedTag, request.newListed);
    value = SetTagValue(value, kGuestsTag, change.buffer);
    KeptWrite entry;
    entry.scope = RoomChangeScope();
    // The stay the guests go into: one entry a new room. A change is kept
    // only once the kept changes before it are settled (RoomChangeCommit).
    entry.database = RoomStayDatabase(request.newRoom);
    entry.key = kRoomStayItem;
    entry.operation = KeptOperation::LaterWrite;
    entry.subject = request.oldRoom;
    // The digest covers the guests' buffer alone, not the reason or statuses packed around it. The
    // stay is not read here, hence the mark for that in `before`.
    entry.sent = ValueDigest(change.buffer);
    entry.before = kDigestNotRead;
    entry.value = value;
    return ProgramWriteKeeper().put(entry);
}

void DropRoomChange(const QString& oldRoom, const QString& newRoom)
{
    // Asked again at a later change when the file cannot take this one: by value.
    ProgramWriteKeeper().dropIf([scope = RoomChangeScope(), oldRoom, newRoom](const KeptWrite& entry) {
        // Both rooms must match: dropping 102 to 202 leaves a kept 102 to 203 in place.
        return entry.scope == scope && IsChangeEntry(entry) && GetTagValue(*entry.value, kOldRoomTag) == oldRoom &&
               GetTagValue(*entry.value, kNewRoomTag) == newRoom;
    });
}

QString RoomChangeOf(const QString& oldRoom, const QString& newRoom, const QStringList& guests)
{
    // One arg call fills all three places at once, so a "%1" inside a guest's name is not replaced
    // in turn. Rooms 102 and 202 with 李四 and 王五 give "客房102 李四、王五换房到202".
    return QStringLiteral("客房%1 %2换房到%3").arg(oldRoom, guests.join(QStringLiteral("、")), newRoom);
}

}  // namespace hostra

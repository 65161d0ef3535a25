/*
 * Prepares, checks and cleans a check-in registration held as one text of nested tags: a room
 * holds guest tags, and a guest tag holds that guest's fields. No function keeps state between
 * calls, so a caller passes the returned text on to the next step. CompleteBlocks, the per-room
 * status check and the folio check count a guest only when its block is neither blank nor
 * incomplete. CheckFoliosOpen is the one step that asks the folio register.
 */
#include "client/frontdesk/rules/CheckInRules.h"

#include "client/frontdesk/rules/GuestBlock.h"
#include "client/frontdesk/rules/RegistrationBuffer.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"

namespace hostra {

namespace {

constexpr int kMaxGuests = 10;

bool IsComplete(const QString& block)
{
    return testKrJbxxFail(block) == 0;
}

bool IsBlank(const QString& block)
{
    return tavo::TrimBlanks(block).isEmpty();
}

// The first guest a non-shared room must have complete: 客人01, or the
// room's first prepared block when a staying guest holds bed 1.
QString FirstGuestBlock(const QString& element)
{
    const QString first = tavo::GetTagValue(element, GuestTag(1));
    // A 客人01 that is there but empty is returned as it is. Only a missing tag lets another block
    // stand in, so filling in bed 2 does not make up for an empty bed 1.
    if (element.contains(tavo::OpenTag(GuestTag(1))))
        return first;
    const QString name = tavo::ClientTag::GetTagNameAt(element, 1);
    return name.isEmpty() ? QString() : tavo::GetTagValue(element, name);
}

CheckFailure Failure(const QString& room, const QString& rest, const QString& title)
{
    return {QStringLiteral("客房：") + room + rest, title};
}

}  // namespace

QString GuestTag(int bed)
{
    // Padded with zeros to two digits: bed 3 gives 客人03 and bed 10 gives 客人10.
    return QStringLiteral("客人%1").arg(bed, 2, 10, QLatin1Char('0'));
}

bool IsSharedStatus(const QString& status)
{
    return status.contains(QStringLiteral("散"));
}

QString ElementStatus(const QString& element)
{
    return tavo::GetTagValue(element, QStringLiteral("房态"));
}

QString PrepareRoomElement(const QString& element, const ChosenRoom& room, const QString& stay)
{
    using tavo::ClientTag::SetTagValue;
    const bool shared = IsSharedStatus(room.status);
    QString result = element;
    for (int bed = 1; bed <= room.beds; ++bed) {
        const QString tag = GuestTag(bed);
        if (!IsBlank(tavo::GetTagValue(stay, tag)))
            continue;
        // Starts from the block already in the element, so preparing a room again sets only the
        // fields below and keeps what was typed for the guest.
        QString block = tavo::GetTagValue(result, tag);
        block = SetTagValue(block, QStringLiteral("房间号"), room.room);
        block = SetTagValue(block, QStringLiteral("床位"), QString::number(bed));
        block = SetTagValue(block, QStringLiteral("客房类型"), room.type);
        if (shared) {
            block = SetTagValue(block, QStringLiteral("房态"), room.status);
            block = SetTagValue(block, QStringLiteral("散住"), QStringLiteral("1"));
        }
        result = SetTagValue(result, tag, block);
    }
    return result;
}

QStringList RegistrationRooms(const QString& buffer)
{
    QStringList rooms;
    for (int n = 1; n <= RegistrationBuffer::kMaxRooms; ++n) {
        const QString name = tavo::ClientTag::GetTagNameAt(buffer, n);
        if (name.isEmpty())
            break;
        rooms << name;
    }
    return rooms;
}

QString PruneRegistration(const QString& buffer, const QStringList& rooms)
{
    QString pruned;
    for (const QString& room : rooms) {
        // A chosen room with no element yet is left out; writing it would add an empty element for
        // a room nobody has registered.
        if (!buffer.contains(tavo::OpenTag(room)))
            continue;
        tavo::AppendLine(pruned, tavo::OpenTag(room) + tavo::GetTagValue(buffer, room) + tavo::CloseTag(room));
    }
    return pruned;
}

QList<QPair<QString, QString>> CompleteBlocks(const QString& element)
{
    QList<QPair<QString, QString>> blocks;
    // The limit counts positions, not bed numbers: when beds 1 and 2 have no block, 客人03 is read
    // at n = 1.
    for (int n = 1; n <= kMaxGuests; ++n) {
        const QString tag = tavo::ClientTag::GetTagNameAt(element, n);
        if (tag.isEmpty())
            break;
        const QString block = tavo::GetTagValue(element, tag);
        if (!IsBlank(block) && IsComplete(block))
            blocks.append({tag, block});
    }
    return blocks;
}

std::optional<CheckFailure> CheckRegistration(const QString& buffer, const QList<ChosenRoom>& rooms)
{
    if (buffer.isEmpty()) {
        return CheckFailure{QStringLiteral("还没有登记客人信息，或没有有效的登记信息，无法操作！"),
                            QStringLiteral("请先登记客人详细信息")};
    }
    // Every room goes through this loop before the next one starts, so a missing guest in the last
    // room is told before mixed statuses in the first.
    for (const ChosenRoom& row : rooms) {
        const QString element = tavo::GetTagValue(buffer, row.room);
        bool passes = false;
        if (IsSharedStatus(ElementStatus(element))) {
            // A shared room needs one complete guest in any of its beds. With 0 beds it passes
            // here, but the next loop then finds neither kind of status and refuses it.
            passes = row.beds <= 0;
            for (int bed = 1; bed <= row.beds && !passes; ++bed) {
                const QString block = tavo::GetTagValue(element, GuestTag(bed));
                passes = !IsBlank(block) && IsComplete(block);
            }
        } else {
            passes = IsComplete(FirstGuestBlock(element));
        }
        if (!passes)
            return Failure(row.room, QStringLiteral(" 客人信息还没有输入! 不能完成登记!"), QStringLiteral("请确认"));
    }
    for (const ChosenRoom& row : rooms) {
        const QString element = tavo::GetTagValue(buffer, row.room);
        bool shared = false, other = false;
        // The kind comes from each complete guest's own 房态, not from the room's. With 散 in bed 1
        // and another status in bed 2 both flags are set and the room is refused; a guest without
        // 房态 counts as other.
        for (int bed = 1; bed <= row.beds; ++bed) {
            const QString block = tavo::GetTagValue(element, GuestTag(bed));
            if (IsBlank(block) || !IsComplete(block))
                continue;
            (IsSharedStatus(tavo::GetTagValue(block, QStringLiteral("房态"))) ? shared : other) = true;
        }
        if (shared && other) {
            return Failure(row.room, QStringLiteral(" 不能同时处于散客合住与包房类状态！不能继续"),
                           QStringLiteral("请确定房间使用状态"));
        }
        if (!shared && !other) {
            return Failure(row.room, QStringLiteral(" 没有一个有效的客人登记信息？不能继续"),
                           QStringLiteral("请确定房间客人信息"));
        }
    }
    return std::nullopt;
}

CheckFailure FolioSettledFailure(const QString& folio)
{
    return CheckFailure{QStringLiteral("结账号") + folio + QStringLiteral("已结清，请重新选择或生成新的结账号"),
                        QStringLiteral("请确认")};
}

std::optional<CheckFailure> CheckFoliosOpen(const QString& buffer, FolioRegisterApi& folios, QStringList* open)
{
    QStringList asked;
    for (const QString& room : RegistrationRooms(buffer)) {
        for (const auto& guest : CompleteBlocks(tavo::GetTagValue(buffer, room))) {
            const QString folio = tavo::TrimBlanks(tavo::GetTagValue(guest.second, QStringLiteral("结账号")));
            // Guests without a folio number are passed over. The asked list spans all rooms, so
            // two guests in different rooms on one folio cost one request.
            if (folio.isEmpty() || asked.contains(folio))
                continue;
            asked << folio;
            switch (folios.FolioStatus(folio)) {
            case FolioStanding::Closed:
                return FolioSettledFailure(folio);
            case FolioStanding::Unknown:
                return CheckFailure{QStringLiteral("结账号") + folio + QStringLiteral(" 数据读取失败，请重试！"),
                                    QStringLiteral("请重试")};
            case FolioStanding::Open:
                // Appended as found, so after a failure the list may already hold folios read
                // before it.
                if (open)
                    open->append(folio);
                break;
            case FolioStanding::Unused:
                break;
            }
        }
    }
    return std::nullopt;
}

QString CleanSharedRooms(const QString& buffer, const QList<ChosenRoom>& rooms)
{
    using tavo::ClientTag::SetTagValue;
    QString result = buffer;
    for (const ChosenRoom& row : rooms) {
        QString element = tavo::GetTagValue(result, row.room);
        // The status is read before a block is emptied, because it is the first 房态 found in those
        // same blocks.
        if (!IsSharedStatus(ElementStatus(element)))
            continue;
        for (int bed = 1; bed <= row.beds; ++bed) {
            const QString block = tavo::GetTagValue(element, GuestTag(bed));
            // PrepareRoomElement already puts 房间号 and 床位 into a block, so a bed nobody was
            // registered for is not blank; it is emptied here when it fails the completeness test.
            if (!IsBlank(block) && !IsComplete(block))
                element = SetTagValue(element, GuestTag(bed), QString());
        }
        result = SetTagValue(result, row.room, element);
    }
    return result;
}

}  // namespace hostra

#include "client/frontdesk/rules/RoomChangeCommit.h"

#include "client/core/LoginState.h"
#include "client/frontdesk/rules/CheckInRules.h"
#include "client/frontdesk/rules/GuestBlock.h"
#include "client/frontdesk/rules/RoomStayService.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"
#include "shared/ui/MessageSink.h"

#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace hostra {

using tavo::GetTagValue;
using tavo::ClientTag::SetTagValue;

namespace {

// A stay record names its guests 客人01 to 客人10.
constexpr int kMaxGuestNames = 10;
// Blocks looked at in a moved room's element; a stay holds far fewer.
constexpr int kMaxBlocks = 100;

const QString kMissingTitle = QStringLiteral("必要参数不全");
const QString kConfirmTitle = QStringLiteral("请确认");
const QString kRoomTag = QStringLiteral("房间号");
const QString kBedTag = QStringLiteral("床位");
const QString kTypeTag = QStringLiteral("客房类型");
const QString kRemarkTag = QStringLiteral("特殊说明");
const QString kNameTag = QStringLiteral("客人姓名");
const QString kFolioTag = QStringLiteral("结账号");
const QString kFolioFailed = QStringLiteral("结账号信息保存失败，客人没有换房，请再确认一次！");
const QString kFolioFailedTitle = QStringLiteral("换房未完成");

qint64 WholeNumber(const QString& record, const QString& tag)
{
    return qint64(std::floor(tavo::Val(GetTagValue(record, tag))));
}

bool IsBlank(const QString& text) { return tavo::TrimBlanks(text).isEmpty(); }

void Tell(const QString& text, const QString& title) { tavo::ui::Messages().showMessage(text, title); }

}  // namespace

QString RoomChangeNote(const QString& oldRoom, const QString& reason)
{
    return QStringLiteral("从") + oldRoom + QStringLiteral("因为:") + tavo::SanitizeFieldText(reason) +
           QStringLiteral("换房");
}

QString PrepareRoomChange(const QString& oldStay, const RoomRow& oldRoom, const RoomRow& newRoom,
                          const QString& reason)
{
    QString stay = oldStay;
    if (stay.isEmpty()) {
        // No stay to move: one block per bed, so the form shows the beds and
        // the commit refuses them as unconfirmed.
        const int beds = RoomGridCell(QStringLiteral("床位数"), oldRoom.record).toInt();
        const QString type = GetTagValue(oldRoom.record, kTypeTag);
        for (int bed = 1; bed <= beds; ++bed) {
            QString block = SetTagValue(QString(), kRoomTag, oldRoom.room);
            block = SetTagValue(block, kBedTag, QString::number(bed));
            block = SetTagValue(block, kTypeTag, type);
            stay = SetTagValue(stay, GuestTag(bed), block);
        }
    }
    const QString newType = GetTagValue(newRoom.record, kTypeTag);
    const QString note = RoomChangeNote(oldRoom.room, reason);
    for (int k = 1; k <= kMaxGuestNames; ++k) {
        const QString tag = tavo::ClientTag::GetTagNameAt(stay, k);
        if (tag.isEmpty())
            break;
        QString block = GetTagValue(stay, tag);
        block = SetTagValue(block, kRoomTag, newRoom.room);
        block = SetTagValue(block, kTypeTag, newType);
        block = SetTagValue(block, kBedTag, QString::number(k));
        const QString remark = GetTagValue(block, kRemarkTag);
        block = SetTagValue(block, kRemarkTag, remark.isEmpty() ? note : remark + QLatin1Char(',') + note);
        stay = SetTagValue(stay, tag, block);
    }
    return SetTagValue(QString(), newRoom.room, stay);
}

QList<QPair<QString, QString>> MovedBlocks(const RegistrationBuffer& buffer, const QString& newRoom)
{
    QList<QPair<QString, QString>> blocks;
    if (buffer.owner() != RegistrationOwner::RoomChange || buffer.isEmpty() || newRoom.isEmpty())
        return blocks;
    const QString element = GetTagValue(buffer.text(), newRoom);
    for (int n = 1; n <= kMaxBlocks; ++n) {
        const QString tag = tavo::ClientTag::GetTagNameAt(element, n);
        if (tag.isEmpty())
            break;
        blocks.append({tag, GetTagValue(element, tag)});
    }
    return blocks;
}

RoomChangeCommit::RoomChangeCommit(ProtocolApi& api, LoginState& login, FolioRegisterApi& folios)
    : m_api(api), m_login(login), m_folios(folios)
{
}

RoomChangeCommit::Result RoomChangeCommit::run(const RoomChangeRequest& request, const RegistrationBuffer& buffer)
{
    const QString& oldRoom = request.oldRoom;
    const QString& newRoom = request.newRoom;
    if (oldRoom.isEmpty()) {
        Tell(QStringLiteral("换房当然要先选择原房间！"), kMissingTitle);
        return Result::Refused;
    }
    if (newRoom.isEmpty()) {
        Tell(QStringLiteral("换房也要选择新房间！"), kMissingTitle);
        return Result::Refused;
    }
    if (IsBlank(request.reason)) {
        Tell(QStringLiteral("换房也要选择输入换房原因！"), kMissingTitle);
        return Result::Refused;
    }
    // Moving a room into itself would store its guests twice and zero them.
    if (oldRoom == newRoom) {
        Tell(QStringLiteral("原房间和新房间不能相同！"), kMissingTitle);
        return Result::Refused;
    }
    const QList<QPair<QString, QString>> moved = MovedBlocks(buffer, newRoom);
    if (moved.isEmpty()) {
        Tell(QStringLiteral("还没有再次确认客人信息，或没有有效的换房客人信息，无法操作！"),
             QStringLiteral("请先确认客人详细信息"));
        return Result::Refused;
    }
    // The old room is emptied, so a named guest who would not move is
    // refused like an unconfirmed first guest; nameless beds stay behind.
    QList<QPair<QString, QString>> complete;
    bool refused = testKrJbxxFail(moved.first().second) != 0;
    for (const auto& [tag, block] : moved) {
        if (!IsBlank(block) && testKrJbxxFail(block) == 0)
            complete.append({tag, block});
        else if (!IsBlank(GetTagValue(block, kNameTag)))
            refused = true;
    }
    if (refused) {
        Tell(QStringLiteral("客房：") + newRoom + QStringLiteral(" 客人信息还没有落实验证！不能继续"), kConfirmTitle);
        return Result::Refused;
    }

    // Everything is read before anything is written.
    RoomStayService stays(m_api, m_login);
    const CheckedRead newRecord = stays.ReadRoom(newRoom);
    if (newRecord.outcome != ReadOutcome::Found) {
        ShowRoomReadFailed(newRoom);
        return Result::Refused;
    }
    const CheckedRead oldRecord = stays.ReadRoom(oldRoom);
    if (oldRecord.outcome != ReadOutcome::Found) {
        ShowRoomReadFailed(oldRoom);
        return Result::Refused;
    }
    const CheckedRead newStayRead = stays.ReadStay(newRoom);
    if (newStayRead.outcome == ReadOutcome::Failed) {
        ShowRoomReadFailed(newRoom);
        return Result::Refused;
    }
    QString newStay = newStayRead.outcome == ReadOutcome::Found ? newStayRead.value : QString();

    // The free beds of the new room: its guest names, up to its beds, that
    // its stay does not hold.
    QList<int> freeBeds;
    const qint64 beds = std::min<qint64>(WholeNumber(newRecord.value, QStringLiteral("床位数")), kMaxGuestNames);
    for (int bed = 1; bed <= beds; ++bed) {
        if (IsBlank(GetTagValue(newStay, GuestTag(bed))))
            freeBeds.append(bed);
    }
    if (complete.size() > freeBeds.size()) {
        Tell(QStringLiteral("客房：") + newRoom + QStringLiteral(" 床位不足，不能换入全部客人！"), kConfirmTitle);
        return Result::Refused;
    }

    // Each guest takes the next free bed, its name and its bed agreeing.
    QString entered;
    for (int i = 0; i < complete.size(); ++i) {
        const int bed = freeBeds.at(i);
        const QString block = SetTagValue(complete.at(i).second, kBedTag, QString::number(bed));
        newStay = SetTagValue(newStay, GuestTag(bed), block);
        entered = SetTagValue(entered, GuestTag(bed), block);
    }

    // The folios first, and only their changes can fail before the rooms
    // are touched: entering the new room and taking out the old one again
    // changes nothing, so the same click completes a change stopped here.
    if (m_folios.UpdateJzhByRmRec(entered, newRoom) == kRegisterFailed) {
        Tell(kFolioFailed, kFolioFailedTitle);
        return Result::Stopped;
    }
    QSet<QString> removed;
    for (const auto& guest : complete) {
        const QString folio = tavo::TrimSpaces(GetTagValue(guest.second, kFolioTag));
        if (folio.isEmpty() || removed.contains(folio))
            continue;
        if (!m_folios.DelRmFromJzh(folio, oldRoom)) {
            Tell(kFolioFailed, kFolioFailedTitle);
            return Result::Stopped;
        }
        removed.insert(folio);
    }

    const QString roomFailed = QStringLiteral("客房基本状态数据保存失败，退出系统，重新登录再试！");
    QString record = SetTagValue(newRecord.value, kRoomGuestsTag,
                                 QString::number(WholeNumber(newRecord.value, kRoomGuestsTag) + complete.size()));
    record = SetTagValue(record, kRoomStatusTag, GetTagValue(complete.first().second, kRoomStatusTag));
    if (SetKfjbxx(m_api, newRoom, record) != 0) {
        Tell(roomFailed, QStringLiteral("严重错误"));
        return Result::Stopped;
    }
    record = SetTagValue(oldRecord.value, kRoomGuestsTag, QStringLiteral("0"));
    record = SetTagValue(record, kRoomStatusTag, request.statusAfter);
    if (SetKfjbxx(m_api, oldRoom, record) != 0) {
        Tell(roomFailed, QStringLiteral("严重错误"));
        return Result::Stopped;
    }
    if (stays.SaveRmRec(newRoom, newStay) != 0)
        return Result::Stopped;
    // The guests have left: the old room's stay must not show them there.
    if (stays.SaveRmRec(oldRoom, QString()) != 0)
        return Result::Stopped;

    m_login.SaveLogRec(QStringLiteral("客人换房"), QStringLiteral("从") + oldRoom + QStringLiteral("因为:") +
                                                     tavo::SanitizeFieldText(request.reason) +
                                                     QStringLiteral("换房到") + newRoom);
    return Result::Done;
}

}  // namespace hostra

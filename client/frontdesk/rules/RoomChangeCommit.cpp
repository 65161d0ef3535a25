#include "client/frontdesk/rules/RoomChangeCommit.h"

#include "client/common/rules/FolioClaims.h"
#include "client/common/rules/GuardedWrite.h"
#include "client/common/rules/HeldMessages.h"
#include "client/common/rules/ReadChecked.h"
#include "client/core/LoginState.h"
#include "client/frontdesk/rules/CheckInRules.h"
#include "client/frontdesk/rules/DeskClaims.h"
#include "client/frontdesk/rules/GuestBlock.h"
#include "client/frontdesk/rules/CheckInCommit.h"
#include "client/frontdesk/rules/RoomChangeKept.h"
#include "client/frontdesk/rules/RoomStatusRules.h"
#include "client/frontdesk/rules/RoomStayService.h"
#include "client/frontdesk/rules/SellableStatus.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"
#include "client/common/rules/KeptSettling.h"
#include "shared/ui/MessageSink.h"

#include <QMap>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <utility>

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
// The register stopped the change and what it had done could not all be undone.
const QString kUndoFailed = QStringLiteral("客人已写入新房间，换房未完成，请再确认一次！");

qint64 WholeNumber(const QString& record, const QString& tag)
{
    return qint64(std::floor(tavo::Val(GetTagValue(record, tag))));
}

bool IsBlank(const QString& text) { return tavo::TrimBlanks(text).isEmpty(); }

void Tell(const QString& text, const QString& title) { tavo::ui::Messages().showMessage(text, title); }

QString GuestsLeftMessage(const QString& room)
{
    return QStringLiteral("客房") + room + QStringLiteral("的客人已在其他工作站结账离开或换房，请刷新后重试");
}


// The guests of a change that move: its complete blocks; `refused` set when a
// named guest would not move (incomplete) or the first block is incomplete.
QList<QPair<QString, QString>> ConfirmedGuests(const QList<QPair<QString, QString>>& moved, bool* refused)
{
    QList<QPair<QString, QString>> complete;
    bool stop = moved.isEmpty() || testKrJbxxFail(moved.first().second) != 0;
    for (const auto& [tag, block] : moved) {
        if (!IsBlank(block) && testKrJbxxFail(block) == 0)
            complete.append({tag, block});
        else if (!IsBlank(GetTagValue(block, kNameTag)))
            stop = true;
    }
    if (refused)
        *refused = stop;
    return complete;
}

QStringList GuestNames(const QList<QPair<QString, QString>>& guests)
{
    QStringList names;
    for (const auto& guest : guests)
        names.append(tavo::TrimBlanks(GetTagValue(guest.second, kNameTag)));
    return names;
}

// The same persons, whatever their order.
bool SameGuests(const QList<QPair<QString, QString>>& a, const QList<QPair<QString, QString>>& b)
{
    const auto within = [](const QList<QPair<QString, QString>>& these, const QList<QPair<QString, QString>>& those) {
        for (const auto& guest : these)
            if (std::none_of(those.cbegin(), those.cend(),
                             [&guest](const auto& other) { return SameGuest(guest.second, other.second); }))
                return false;
        return true;
    };
    return within(a, b) && within(b, a);
}

}  // namespace

QString FolioFinishedElsewhereMessage(const QString& folio) { return FolioHandledElsewhereMessage(folio); }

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
    bool refused = false;
    const QList<QPair<QString, QString>> complete = ConfirmedGuests(moved, &refused);
    if (refused) {
        Tell(QStringLiteral("客房：") + newRoom + QStringLiteral(" 客人信息还没有落实验证！不能继续"), kConfirmTitle);
        return Result::Refused;
    }
    // What this workstation left unfinished is settled first; an earlier
    // try of this very change is this click's to finish.
    if (!settleKeptBut(&request, complete))
        return Result::Stopped;
    return commit(request, buffer, complete);
}

RoomChangeCommit::Result RoomChangeCommit::commit(const RoomChangeRequest& request, const RegistrationBuffer& buffer,
                                                  const QList<QPair<QString, QString>>& complete)
{
    const QString& oldRoom = request.oldRoom;
    const QString& newRoom = request.newRoom;
    // The folios of the moving guests are claimed before anything is
    // decided, named by the re-confirmed guests: under the claims the stays
    // are read again, and it is on that reading that the change is decided
    // and written. A guest who left the old room meanwhile (checked out, or
    // moved at another desk) does not move; one this change moved already,
    // before a failure, stands in the new room and is completed. Each stay is
    // read as every operation reads one it decides on: a guest his folio does
    // not list there is taken out first (RoomStayService::ReadStayOfFolios).
    RoomStayService stays(m_api, m_login);
    const RegisterThrough plain(m_folios, m_api);
    const auto heldBy = [](const QString& stay, const QString& block) {
        for (int n = 1; n <= kMaxGuestNames; ++n)
            if (SameGuest(GetTagValue(stay, GuestTag(n)), block))
                return GuestTag(n);
        return QString();
    };
    // The stay with those of the guests it holds taken out.
    const auto withoutGuests = [&heldBy](QString stay, const QList<QPair<QString, QString>>& guests) {
        for (const auto& guest : guests) {
            const QString tag = heldBy(stay, guest.second);
            if (!tag.isEmpty())
                stay = SetTagValue(stay, tag, QString());
        }
        return stay;
    };
    const auto folioOf = [](const QString& block) { return tavo::TrimSpaces(GetTagValue(block, kFolioTag)); };
    QString newStay;
    QString oldStay;
    QList<QPair<QString, QString>> staying;
    QString unread;
    QStringList guestFolios;
    for (const auto& guest : complete) {
        const QString folio = folioOf(guest.second);
        if (!folio.isEmpty() && !guestFolios.contains(folio))
            guestFolios.append(folio);
    }
    FolioClaims claims(m_api, m_login);
    const auto names = [&]() -> std::optional<QStringList> {
        // The new room's stay is read as its writer reads it (its database
        // and item made first): a database still missing is a room not
        // read, and the change stops before any write. The old room's is looked at:
        // the change writes it only where it holds a moving guest.
        // Decided on as read under the claims: a guest his folio does not
        // list there is taken out then.
        QMap<QString, StayRead> read;
        if (claims.held().isEmpty()) {
            read.insert(newRoom, stays.ReadStay(newRoom));
            read.insert(oldRoom, ReadChecked(m_api, RoomStayDatabase(oldRoom), QString(), kRoomStayItem));
        } else {
            read = stays.ReadStaysToWrite({newRoom}, m_folios, {oldRoom});
        }
        const CheckedRead newRead = read.value(newRoom);
        if (newRead.outcome == ReadOutcome::Failed) {
            unread = newRoom;
            return std::nullopt;
        }
        const CheckedRead oldRead = read.value(oldRoom);
        if (oldRead.outcome == ReadOutcome::Failed) {
            unread = oldRoom;
            return std::nullopt;
        }
        newStay = newRead.outcome == ReadOutcome::Found ? newRead.value : QString();
        oldStay = oldRead.outcome == ReadOutcome::Found ? oldRead.value : QString();
        staying.clear();
        for (const auto& guest : complete) {
            if (heldBy(oldStay, guest.second).isEmpty() && heldBy(newStay, guest.second).isEmpty())
                continue;
            // The night audit may have moved 结算日期 on since the form was filled: it moves as it stands.
            const QString held = heldBy(oldStay, guest.second);
            staying.append({guest.first, held.isEmpty() ? guest.second : SetTagValue(guest.second, QStringLiteral("结算日期"), GetTagValue(GetTagValue(oldStay, held), QStringLiteral("结算日期")))});
        }
        QStringList folios;
        for (const auto& guest : staying)
            folios.append(folioOf(guest.second));
        return folios;
    };
    const ClaimTake taken = claims.takeStable(names);
    if (taken != ClaimTake::Taken) {
        if (taken == ClaimTake::Failed && !unread.isEmpty())
            ShowRoomReadFailed(unread);
        else
            TellClaimsNotTaken(taken, claims, kFolioFailed, kFolioFailedTitle);
        return Result::Refused;
    }
    // What this change keeps for its retry leaves the keeper once nothing
    // of it is left to finish: done, taken back, or another desk's.
    const auto settled = [&]() { DropRoomChange(oldRoom, newRoom); };
    // Nobody left to move: what a move stopped at another desk left in the
    // guests' folios is put right below when their claims can be had now;
    // the clerk is told the guests left either way.
    if (staying.isEmpty() && claims.take(guestFolios) != ClaimTake::Taken) {
        settled();
        Tell(GuestsLeftMessage(oldRoom), kConfirmTitle);
        return Result::Refused;
    }
    // From here on what the steps tell waits for the end of the change: a
    // write refused because the claims were lost is not told as a failure.
    HeldMessages told;

    // The writes go through the claims, the folio register's too: renewed
    // when due, refused once lost.
    RoomStayService held(claims.api(), m_login);
    const RegisterThrough through(m_folios, claims.api());
    const QStringList claimed = claims.held();
    const QString statusAfter = request.statusAfter;
    const QString roomFailed = QStringLiteral("客房基本状态数据保存失败，退出系统，重新登录再试！");

    const auto holdsFolio = [](const QString& stay, const QString& folio) {
        for (int n = 1; n <= kMaxGuestNames; ++n) {
            const QString block = GetTagValue(stay, GuestTag(n));
            if (!IsBlank(GetTagValue(block, kNameTag)) && tavo::TrimSpaces(GetTagValue(block, kFolioTag)) == folio)
                return true;
        }
        return false;
    };
    // 住客数 of a room as its stay stands (`standing`, as this change just
    // read or wrote it; a desk stopped between a stay and its record left
    // them apart); a room a stopped move, or this one, left empty takes the
    // status chosen for the room left. A room its guests stand in keeps a
    // status that shows them: one of their own. The board may set a room
    // shown occupied over a stay still empty (this change between the new
    // room's record and its stay) to any status it sells or closes: the
    // guests who came in meanwhile give it theirs back here, and the status
    // replaced is logged (RoomStayService::RestoreOccupiedStatus).
    // The old room's record as this change read it before any write.
    QString oldRoomRead;
    // `before`: the room's stay as the pass read it, before its stay writes:
    // a room this change empties takes the status chosen for the room left
    // only over the status it showed its guests with, never over one set
    // meanwhile that shows none (RoomEmptying).
    const auto recount = [&](const QString& room, const QString& standing, const QString& before) -> bool {
        const CheckedRead record = held.ReadRoom(room);
        if (record.outcome != ReadOutcome::Found) {
            ShowRoomReadFailed(room);
            return false;
        }
        const int stayGuests = StayGuestCount(standing);
        const QString shown = tavo::TrimBlanks(GetTagValue(record.value, kRoomStatusTag));
        // The statuses of the guests who stand there (guests without a
        // status of their own give the room none).
        QStringList theirs;
        for (int n = 1; n <= kMaxGuestNames; ++n) {
            const QString block = GetTagValue(standing, GuestTag(n));
            const QString own = tavo::TrimBlanks(GetTagValue(block, kRoomStatusTag));
            if (!IsBlank(GetTagValue(block, kNameTag)) && !own.isEmpty())
                theirs.append(own);
        }
        const bool counted = WholeNumber(record.value, kRoomGuestsTag) == stayGuests;
        if (stayGuests > 0 && !theirs.isEmpty()) {
            if (counted && theirs.contains(shown))
                return true;
            const OccupiedStatus back = held.RestoreOccupiedStatus(
                room, QString(), roomFailed, nullptr, [&theirs](const QString& status) { return theirs.contains(status); });
            if (back.outcome == OccupiedStatus::Outcome::Unread)
                ShowRoomReadFailed(room);
            return back.ok();
        }
        RoomEmptying emptying(room, room == oldRoom ? oldRoomRead : QString(), StayGuestCount(before) > 0,
                              StayGuestStatuses(before), statusAfter);
        // Counted right already: an empty one is written only when its
        // status is not the one an empty room takes (a status set meanwhile
        // is kept, and logged).
        if (counted && stayGuests > 0)
            return true;
        if (counted && tavo::TrimBlanks(emptying.statusFor(record.value)) == shown) {
            emptying.counted(record.value, 0, QStringLiteral("0"));
            emptying.logKept(m_login);
            return true;
        }
        if (held.SaveOccupancy(
                room, record.value,
                [&](const QString& current, int guests) {
                    return emptying.counted(current, guests, QStringLiteral("0"));
                },
                roomFailed) != 0)
            return false;
        emptying.logKept(m_login);
        return true;
    };

    // The rooms this change has looked at: the old and the new room and
    // every room the claimed folios named at any look.
    QStringList looked{oldRoom, newRoom};
    enum class Pass { Done, Failed, RegisterFailed };
    // Put right under the claims, read afresh: what a move stopped part-way
    // left (a desk that died or froze), and this move's own leaving of the
    // rooms it empties. The moving guests leave every room looked at but
    // `keepIn`; each of those rooms counts its stay; a room that holds none
    // of a claimed folio's guests leaves that folio. Out of the stays first,
    // then the records, then the folios: a guest in a room always stands in
    // that room's folio, and a room shown empty holds nobody. Failed: told.
    const auto putRight = [&](const QList<QPair<QString, QString>>& moving, const QString& keepIn) -> Pass {
        QMap<QString, QStringList> roomsOf;
        for (const QString& folio : claimed) {
            std::optional<QStringList> rooms = m_folios.FolioRoomsNow(folio);
            if (!rooms) {
                Tell(QStringLiteral("结账号") + folio + QStringLiteral(" 数据读取失败，请重试！"), QStringLiteral("请重试"));
                return Pass::Failed;
            }
            // The room the guests leave goes out of their folios once it holds none of them.
            bool leaving = false;
            for (const auto& guest : moving)
                leaving = leaving || folioOf(guest.second) == folio;
            if (leaving && !rooms->contains(oldRoom))
                rooms->append(oldRoom);
            roomsOf.insert(folio, *rooms);
            for (const QString& room : *rooms)
                if (!looked.contains(room))
                    looked.append(room);
        }
        QMap<QString, QString> standing;
        const QMap<QString, CheckedRead> reads = held.ReadStaysOfFolios(looked, m_folios);
        for (const QString& room : looked) {
            const CheckedRead read = reads.value(room);
            if (read.outcome == ReadOutcome::Failed) {
                ShowRoomReadFailed(room);
                return Pass::Failed;
            }
            standing.insert(room, read.outcome == ReadOutcome::Found ? read.value : QString());
        }
        const QMap<QString, QString> beforeWrites = standing;
        for (const QString& room : looked) {
            bool holds = false;
            for (const auto& guest : moving)
                holds = holds || !heldBy(standing.value(room), guest.second).isEmpty();
            if (room == keepIn || !holds)
                continue;
            // A guest checked in there meanwhile at another desk stays.
            const GuardedWrite out = held.ChangeStay(room, standing.value(room), [&](const QString& current) {
                const QString stay = withoutGuests(current, moving);
                return std::optional<QString>(StayHasGuest(stay) ? stay : QString());
            });
            if (!out.written())
                return Pass::Failed;
            standing.insert(room, out.value);
        }
        for (const QString& room : looked)
            if (!recount(room, standing.value(room), beforeWrites.value(room)))
                return Pass::Failed;
        for (const QString& folio : claimed)
            for (const QString& room : roomsOf.value(folio))
                if (!holdsFolio(standing.value(room), folio) && !m_folios.DelRmFromJzh(folio, room))
                    return Pass::RegisterFailed;
        return Pass::Done;
    };

    if (staying.isEmpty()) {
        // Left or moved meanwhile; what a stopped move left is put right.
        putRight({}, QString());
        settled();
        Tell(GuestsLeftMessage(oldRoom), kConfirmTitle);
        return Result::Refused;
    }
    // Both rooms must stand before anything is written.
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
    oldRoomRead = oldRecord.value;

    // Each guest takes the next free bed of the new room as its stay stands,
    // its name and its bed agreeing; a guest already there keeps its bed,
    // and one whose bed was chosen before keeps it while it is free.
    const qint64 beds = std::min<qint64>(WholeNumber(newRecord.value, QStringLiteral("床位数")), kMaxGuestNames);
    const auto moveIn = [&](const QString& current, const QList<QPair<QString, QString>>& guests,
                            const QString& chosen) -> std::optional<QString> {
        QString stay = current;
        for (const auto& guest : guests) {
            if (!heldBy(stay, guest.second).isEmpty())
                continue;
            const QString before = heldBy(chosen, guest.second);
            int bed = 1;
            if (!before.isEmpty() && IsBlank(GetTagValue(stay, before)))
                bed = before.right(2).toInt();
            else
                while (bed <= beds && !IsBlank(GetTagValue(stay, GuestTag(bed))))
                    ++bed;
            if (bed < 1 || bed > beds)
                return std::nullopt;
            stay = SetTagValue(stay, GuestTag(bed), SetTagValue(guest.second, kBedTag, QString::number(bed)));
        }
        return stay;
    };
    const std::optional<QString> planned = moveIn(newStay, staying, QString());
    if (!planned) {
        Tell(QStringLiteral("客房：") + newRoom + QStringLiteral(" 床位不足，不能换入全部客人！"), kConfirmTitle);
        return Result::Refused;
    }
    // The moved guests' blocks as a stay writes them: the register takes them from there.
    const auto enteredOf = [&](const QString& stay, const QList<QPair<QString, QString>>& guests) {
        QString entered;
        for (const auto& guest : guests) {
            const QString tag = heldBy(stay, guest.second);
            if (!tag.isEmpty())
                entered = SetTagValue(entered, tag, GetTagValue(stay, tag));
        }
        return entered;
    };

    // The status the moved guests give the new room.
    const QString status = GetTagValue(staying.first().second, kRoomStatusTag);
    // The new room's record as this change wrote it before its guests
    // entered the stay ("" until then).
    QString newRecordWritten;
    // The new room's record counted on its stay once this change's guests
    // are out of it again: emptied, it takes back the status it had when
    // this change read it, unless that was the guests' own (an earlier click
    // of a change stopped part-way gave it): then the status it was offered
    // with, so that the change may take it again.
    const QString statusBefore = GetTagValue(newRecord.value, kRoomStatusTag);
    const QString statusBack = tavo::TrimBlanks(statusBefore) != tavo::TrimBlanks(status) ? statusBefore
                               : tavo::TrimBlanks(request.newListed).isEmpty() ? QStringLiteral("空房")
                                                                             : request.newListed;
    // Emptied again, it takes that status back only over the one it showed
    // this change's guests with: a status set meanwhile that shows no guests
    // (the board's, once the stay was empty again) stays (RoomEmptying).
    const auto restoreNewRoom = [&](RoomStayService& service, const QString& read,
                                    const std::function<bool(const QString&)>& mayChange) {
        RoomEmptying emptying(newRoom, read, true, {tavo::TrimBlanks(status)}, statusBack);
        const int saved =
            service.SaveOccupancyIf(newRoom, read, [&](const QString& current, int guests) -> std::optional<QString> {
                if (!mayChange(current))
                    return std::nullopt;
                return emptying.counted(current, guests, QStringLiteral("0"));
            });
        if (saved == 0)
            emptying.logKept(m_login);
        return saved;
    };

    // The claims were lost: this desk stalled past the lease and another
    // took the folios over, reading them as they stood then. A write of this
    // change that landed after that reading (the request it was sending when
    // it froze) is taken back as far as it disagrees with what stands: a
    // guest stays in the new room only while his folio names it, the folio
    // keeps his entry there only while the room's stay holds him, and the
    // new room's record, while it stands as this desk wrote it, counts its
    // stay again. Each is a compare-and-set on what stands, so what the other
    // desk did (its own move into the new room included) stays. The clerk is
    // told the folio is another desk's now.
    const auto withdrawLate = [&]() {
        const RegisterThrough bare(m_folios, m_api);
        QList<QPair<QString, QString>> unlisted;
        for (const auto& guest : staying) {
            const std::optional<QStringList> rooms = m_folios.FolioRoomsNow(folioOf(guest.second));
            if (rooms && !rooms->contains(newRoom))
                unlisted.append(guest);
        }
        const CheckedRead stay = ReadChecked(m_api, RoomStayDatabase(newRoom), QString(), kRoomStayItem);
        if (stay.outcome == ReadOutcome::Found && !unlisted.isEmpty())
            WriteGuarded(m_api, m_login, RoomStayDatabase(newRoom), QString(), kRoomStayItem, stay.value,
                         [&](const QString& current) -> std::optional<QString> {
                             const QString left = withoutGuests(current, unlisted);
                             if (left == current)
                                 return std::nullopt;
                             return StayHasGuest(left) ? left : QString();
                         });
        const CheckedRead now = ReadChecked(m_api, RoomStayDatabase(newRoom), QString(), kRoomStayItem);
        if (now.outcome != ReadOutcome::Failed) {
            QList<QPair<QString, QString>> out;
            for (const auto& guest : staying)
                if (heldBy(now.outcome == ReadOutcome::Found ? now.value : QString(), guest.second).isEmpty())
                    out.append(guest);
            if (!out.isEmpty())
                m_folios.WithdrawGuests(enteredOf(*planned, out), newRoom);
        }
        if (!newRecordWritten.isEmpty()) {
            RoomStayService bareStays(m_api, m_login);
            restoreNewRoom(bareStays, newRecordWritten,
                           [&](const QString& current) { return SameRecordValue(current, newRecordWritten); });
        }
        // Another desk has the folios now: what it did stands, and the
        // clerk hears that rather than the refusals it caused here.
        settled();
        told.dropFailures();
        Tell(FolioFinishedElsewhereMessage(claims.lostFolio().isEmpty() ? claimed.value(0) : claims.lostFolio()),
             kFolioFailedTitle);
        return Result::Stopped;
    };
    // A write that failed stops the change; the same click completes it,
    // unless the claims were lost meanwhile.
    const auto stopped = [&]() { return claims.lost() ? withdrawLate() : Result::Stopped; };
    // Whether the register answers now for every claimed folio: a write of
    // it that failed while it did not (its answer lost, and the reads that
    // would settle it refused) may stand, so the change is not known to
    // have failed.
    const auto registerAnswers = [&]() {
        for (const QString& folio : claimed)
            if (!m_folios.FolioGuestsNow(folio).answered)
                return false;
        return true;
    };
    const auto unconfirmed = [&]() {
        Tell(SaveUnconfirmedText(), kSaveUnconfirmedTitle);
        return Result::Stopped;
    };
    // The register stopped the change once its guests stood in the new room:
    // the same click completes it.
    const auto stoppedInRegister = [&]() {
        if (claims.lost())
            return withdrawLate();
        if (!registerAnswers())
            return unconfirmed();
        Tell(kUndoFailed, kFolioFailedTitle);
        return Result::Stopped;
    };

    // What this click (or an earlier one) did for the new room for guests
    // who still stand in the old room, undone in the reverse of its order:
    // out of the new room's stay, the new room's record counted on its stay
    // (emptied, it takes back the status it had, or with `keepStatus` keeps
    // the one it shows), then out of their folios' entries there. Every
    // write is a compare-and-set on the value that stands, so another desk's
    // change made meanwhile stays. False when a step failed (told).
    const auto takeBack = [&](const QList<QPair<QString, QString>>& back, bool keepStatus) {
        QString stay = newStay;
        bool there = false;
        for (const auto& guest : back)
            there = there || !heldBy(newStay, guest.second).isEmpty();
        if (there) {
            const GuardedWrite left =
                WriteGuarded(claims.api(), m_login, RoomStayDatabase(newRoom), QString(), kRoomStayItem, newStay,
                             [&](const QString& current) -> std::optional<QString> {
                                 const QString next = withoutGuests(current, back);
                                 return StayHasGuest(next) ? next : QString();
                             });
            if (!left.written())
                return false;
            stay = left.value;
        }
        if (keepStatus) {
            const CheckedRead record = held.ReadRoom(newRoom);
            if (record.outcome != ReadOutcome::Found) {
                ShowRoomReadFailed(newRoom);
                return false;
            }
            if (WholeNumber(record.value, kRoomGuestsTag) != StayGuestCount(stay) &&
                held.SaveOccupancy(newRoom, record.value, [](const QString& current, int guests) {
                    return SetTagValue(current, kRoomGuestsTag, QString::number(guests));
                }) != 0)
                return false;
        } else if (WholeNumber(newRecord.value, kRoomGuestsTag) != StayGuestCount(stay) &&
                   restoreNewRoom(held, newRecord.value, [](const QString&) { return true; }) != 0) {
            return false;
        }
        return m_folios.WithdrawGuests(enteredOf(*planned, back), newRoom);
    };
    // The guests of the change who still stand in the old room.
    QList<QPair<QString, QString>> stillInOld;
    for (const auto& guest : staying)
        if (!heldBy(oldStay, guest.second).isEmpty())
            stillInOld.append(guest);

    // The register stopped the change before any room was written: what this
    // click (or an earlier one) did for the new room is undone, so that the
    // guests stand in the old room as before and the message saying so is
    // true. A guest the old room no longer holds (an earlier click left it)
    // has moved and stays.
    const auto stopInRegister = [&]() {
        if (claims.lost())
            return withdrawLate();
        if (!registerAnswers())
            return unconfirmed();
        if (takeBack(stillInOld, false)) {
            // Nothing of the change stands unless a guest had left the old room.
            if (stillInOld.size() == staying.size())
                settled();
            Tell(kFolioFailed, kFolioFailedTitle);
        } else {
            Tell(kUndoFailed, kFolioFailedTitle);
        }
        return Result::Stopped;
    };
    // The new room was set meanwhile to a status that cannot be sold: it
    // takes nobody, and what an earlier click did for it is undone; the
    // status it shows stays.
    const auto refuseStatus = [&](const QString& now) {
        // A room another desk changed while it held the folios (releasing
        // it from a folio it settled) is that desk's doing: told as such.
        if (claims.lost() || !claims.renewIfDue())
            return withdrawLate();
        if (takeBack(stillInOld, true) && stillInOld.size() == staying.size())
            settled();
        Tell(RoomStatusChangedMessage(newRoom, tavo::TrimBlanks(now)), kFolioFailedTitle);
        return Result::Refused;
    };
    // A guest who stands in the new room's stay already has entered it: the
    // room is decided on only while someone is still to enter.
    bool entersNewRoom = false;
    for (const auto& guest : staying)
        entersNewRoom = entersNewRoom || heldBy(newStay, guest.second).isEmpty();
    SellableStatus sellable;
    // Whether the status the new room shows is one it may take the guests
    // in: the status it was read with under the claims, or one set since.
    std::optional<QString> statusRefused;
    bool sellableUnread = false;
    const auto mayEnter = [&](const QString& shown) {
        const std::optional<bool> closed = sellable.soldOut(claims.api(), shown, request.newListed, status);
        sellableUnread = !closed;
        if (!closed || *closed) {
            statusRefused = shown;
            return false;
        }
        return true;
    };
    if (entersNewRoom && !mayEnter(statusBefore)) {
        if (sellableUnread) {
            ShowRoomReadFailed(newRoom);
            return Result::Refused;
        }
        return refuseStatus(*statusRefused);
    }

    // Kept from here until it is done or taken back, so that the window
    // opened again or the program started again finishes it.
    KeepRoomChange({request, buffer.text()});
    // Into their folios under the new room first: from here on every moved
    // guest stands in a room of his open folio whatever fails. A folio
    // settled at another desk meanwhile is not made anew: its guests have
    // left and do not move.
    QList<QPair<QString, QString>> entering;
    for (const auto& guest : staying) {
        const int result = m_folios.EnterIntoOpenFolios(enteredOf(*planned, {guest}), newRoom);
        if (result == kRegisterFailed)
            return stopInRegister();
        if (result != kRegisterClosed)
            entering.append(guest);
    }
    if (entering.isEmpty()) {
        settled();
        Tell(GuestsLeftMessage(oldRoom), kConfirmTitle);
        return Result::Refused;
    }

    // Then the new room's record, counting the guests as its stay will hold
    // them, with their status: from here on a room that holds them is shown
    // occupied, whatever stops the change. The same click completes it. A
    // status set since it was read is decided on again.
    const int recorded = held.SaveOccupancyIf(
        newRoom, newRecord.value,
        [&](const QString& record, int guests) -> std::optional<QString> {
            const QString shown = GetTagValue(record, kRoomStatusTag);
            if (entersNewRoom && tavo::TrimBlanks(shown) != tavo::TrimBlanks(statusBefore) && !mayEnter(shown))
                return std::nullopt;
            const QString counted = SetTagValue(record, kRoomGuestsTag, QString::number(guests));
            newRecordWritten = guests > 0 ? SetTagValue(counted, kRoomStatusTag, status) : counted;
            return newRecordWritten;
        },
        roomFailed,
        [&](const QString& stay) { return StayGuestCount(moveIn(stay, entering, *planned).value_or(stay)); });
    if (recorded == kStayWriteRefused && statusRefused && !sellableUnread)
        return refuseStatus(*statusRefused);
    if (recorded == kStayWriteRefused) {
        ShowRoomReadFailed(newRoom);
        return Result::Stopped;
    }
    if (recorded != 0)
        return stopped();

    // Then into the new room's stay.
    const GuardedWrite movedIn = held.ChangeStay(newRoom, newStay, [&](const QString& current) {
        return moveIn(current, entering, *planned);
    });
    if (movedIn.outcome == GuardedOutcome::Refused && !claims.renewIfDue())
        return withdrawLate();
    if (movedIn.outcome == GuardedOutcome::Refused) {
        // Another desk filled the room meanwhile: the new room's record
        // counts its stay again, and the guests this click entered under it
        // leave their folios' entries again.
        QList<QPair<QString, QString>> placed;
        for (const auto& guest : entering)
            if (heldBy(newStay, guest.second).isEmpty())
                placed.append(guest);
        restoreNewRoom(held, newRecordWritten, [](const QString&) { return true; });
        if (m_folios.WithdrawGuests(enteredOf(*planned, placed), newRoom) && placed.size() == staying.size())
            settled();
        Tell(RoomTakenMessage(newRoom), kConfirmTitle);
        return Result::Refused;
    }
    if (!movedIn.written())
        return stopped();
    // The guests are in: the room shows them, whatever was set in between
    // (the board's change of a room shown occupied over a stay still empty).
    const OccupiedStatus shows = held.RestoreOccupiedStatus(newRoom, status, roomFailed);
    if (shows.outcome == OccupiedStatus::Outcome::Unread)
        ShowRoomReadFailed(newRoom);
    if (!shows.ok())
        return stopped();
    // A bed taken meanwhile moved a guest to another one: the folio names
    // the bed he stands in, and no longer the one chosen before.
    QList<QPair<QString, QString>> rebedded;
    for (const auto& guest : entering)
        if (heldBy(movedIn.value, guest.second) != heldBy(*planned, guest.second))
            rebedded.append(guest);
    if (!rebedded.isEmpty() &&
        (m_folios.EnterIntoOpenFolios(enteredOf(movedIn.value, rebedded), newRoom) == kRegisterFailed ||
         !m_folios.WithdrawGuests(enteredOf(*planned, rebedded), newRoom)))
        return stoppedInRegister();

    // The guests leave the old room (and any other a stopped move left them
    // in), each room then counts its stay, and a room left without a guest
    // of a folio leaves it. A register write whose outcome was not known (it
    // answers again now) is judged on what the register holds: the pass is
    // made once more, and does only what is missing.
    const auto pass = [&]() {
        const Pass first = putRight(entering, newRoom);
        if (first != Pass::RegisterFailed || claims.lost() || !registerAnswers())
            return first;
        return putRight(entering, newRoom);
    };
    const auto finish = [&](Pass done) -> std::optional<Result> {
        if (done == Pass::Done)
            return std::nullopt;
        return done == Pass::RegisterFailed ? stoppedInRegister() : stopped();
    };
    if (const std::optional<Result> stop = finish(pass()))
        return *stop;
    // A desk whose claim this change took over may have sent, late, the one
    // request it was about to make (a guest into its new room, that room's
    // record, the room into the folio): looked at once more, so that this
    // desk's "done" holds.
    if (claims.tookOver())
        if (const std::optional<Result> stop = finish(pass()))
            return *stop;

    // Done only while the claims held to the end. A write with nothing left
    // to change sends no request, and a desk that froze past the lease after
    // its last check may have written over another desk's takeover: its
    // clerk looks at the rooms rather than trusting this change.
    if (!claims.renewIfDue()) {
        settled();
        told.dropFailures();
        Tell(FolioTakenOverMessage(claims.lostFolio()), kFolioFailedTitle);
        return Result::Stopped;
    }

    m_login.SaveLogRec(QStringLiteral("客人换房"), QStringLiteral("从") + oldRoom + QStringLiteral("因为:") +
                                                     tavo::SanitizeFieldText(request.reason) +
                                                     QStringLiteral("换房到") + newRoom);
    settled();
    return Result::Done;
}

bool RoomChangeCommit::SettleKept()
{
    return settleKeptBut(nullptr, {});
}

bool RoomChangeCommit::settleKeptBut(const RoomChangeRequest* request, const QList<QPair<QString, QString>>& complete)
{
    const RegisterThrough plain(m_folios, m_api);
    // What the settling found is told in one box once it is through (or
    // stops), however many changes it finished or found not made.
    QList<KeptFound> found;
    struct TellAtEnd {
        QList<KeptFound>& found;
        ~TellAtEnd() { TellKeptFound(found); }
    } tellAtEnd{found};
    for (const KeptRoomChange& kept : KeptRoomChanges()) {
        const QString& oldRoom = kept.request.oldRoom;
        const QString& newRoom = kept.request.newRoom;
        const RegistrationBuffer buffer(RegistrationOwner::RoomChange, kept.buffer);
        const QList<QPair<QString, QString>> guests = ConfirmedGuests(MovedBlocks(buffer, newRoom), nullptr);
        // This click's own earlier try: this click finishes it.
        if (request && request->oldRoom == oldRoom && request->newRoom == newRoom && SameGuests(guests, complete))
            continue;
        const QString change = RoomChangeOf(oldRoom, newRoom, GuestNames(guests));
        if (guests.isEmpty()) {
            DropRoomChange(oldRoom, newRoom);
            continue;
        }
        // Something of it stands once a guest stands in the new room's stay
        // or his folio names him there (its first write): it is finished.
        const CheckedRead stay = ReadChecked(m_api, RoomStayDatabase(newRoom), QString(), kRoomStayItem);
        if (stay.outcome == ReadOutcome::Failed) {
            ShowRoomReadFailed(newRoom);
            return false;
        }
        bool stands = false;
        for (const auto& guest : guests)
            for (int n = 1; n <= kMaxGuestNames && !stands; ++n)
                stands = stay.found() && SameGuest(GetTagValue(stay.value, GuestTag(n)), guest.second);
        for (const auto& guest : guests) {
            if (stands)
                break;
            const QString folio = tavo::TrimBlanks(GetTagValue(guest.second, kFolioTag));
            const FolioListing listing = m_folios.FolioGuestsNow(folio);
            if (!listing.answered) {
                Tell(QStringLiteral("结账号") + folio + QStringLiteral(" 数据读取失败，请重试！"), QStringLiteral("请重试"));
                return false;
            }
            // A register kept nowhere tells nothing of it.
            stands = !listing.everyone && listing.lists(newRoom, tavo::TrimBlanks(GetTagValue(guest.second, kNameTag)));
        }
        if (!stands) {
            DropRoomChange(oldRoom, newRoom);
            found.append({change, false, std::nullopt});
            continue;
        }
        const Result result = commit(kept.request, buffer, guests);
        if (result == Result::Done) {
            found.append({change, true, std::nullopt});
            continue;
        }
        // Refused with nothing left to finish (told why): settled; else it
        // stays kept for the next click.
        const QList<KeptRoomChange> left = KeptRoomChanges();
        if (std::any_of(left.cbegin(), left.cend(), [&](const KeptRoomChange& still) {
                return still.request.oldRoom == oldRoom && still.request.newRoom == newRoom;
            }))
            return false;
    }
    return true;
}

}  // namespace hostra

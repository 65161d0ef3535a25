#include "client/frontdesk/rules/RoomStatusRules.h"

#include "client/common/rules/CategoryRules.h"
#include "client/common/rules/GuardedWrite.h"
#include "client/common/rules/ReadChecked.h"
#include "client/frontdesk/rules/RoomRecordService.h"
#include "client/frontdesk/rules/RoomStayService.h"
#include "shared/text/CellOrder.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"

#include <cmath>

namespace hostra {

namespace {

using tavo::GetTagValue;

const QStringList kVacantNames = {QStringLiteral("空闲"), QStringLiteral("空房"), QStringLiteral("闲房"),
                                  QStringLiteral("空闲房")};
const QStringList kDeskOnlyStatuses = {QStringLiteral("包房"), QStringLiteral("长包"), QStringLiteral("钟点"),
                                       QStringLiteral("散客"), QStringLiteral("会议"), QStringLiteral("团队")};
const QString kFreeStatus = QStringLiteral("免费");

StatusChange Refuse(const QString& message, const QString& title)
{
    return {StatusChange::Verdict::Refused, message, title};
}

StatusChange DeskOnly()
{
    return Refuse(QStringLiteral("这种房态不能直接设定，必须通过接待等渠道设定！"), QStringLiteral("不能操作"));
}

}  // namespace

Legend ParseLegend(const QString& category)
{
    Legend legend(kLegendSlots);
    for (int k = 0; k < kLegendSlots; ++k) {
        const QString entry = GetTagValue(category, CategoryEntryName(k + 1));
        if (entry.isEmpty())
            continue;
        LegendEntry& slot = legend[k];
        slot.shown = true;
        slot.name = GetTagValue(entry, QStringLiteral("内容"));
        double colour = 0;
        if (tavo::ReadsAsNumber(GetTagValue(entry, QStringLiteral("颜色")).trimmed(), &colour) && colour >= 0 &&
            colour <= 0xFFFFFF) {
            slot.hasColour = true;
            slot.colour = int(std::llround(colour));
        }
    }
    return legend;
}

Legend LoadLegend(ProtocolApi& api, bool* answered)
{
    const CheckedRead read = ReadChecked(api, CategoryDatabase(), QString(), kStatusCategory);
    if (answered)
        *answered = read.answered();
    return ParseLegend(read.found() ? read.value : QString());
}

QString DefaultVacantStatus(const Legend& legend)
{
    QString found;
    for (const LegendEntry& slot : legend)
        if (slot.shown && kVacantNames.contains(slot.name))
            found = slot.name;
    return found;
}

int LegendSlotOf(const Legend& legend, const QString& status)
{
    for (int k = 0; k < legend.size(); ++k)
        if (legend.at(k).shown && legend.at(k).name == status)
            return k;
    return -1;
}

bool IsVacantLike(const QString& status)
{
    return status.contains(QStringLiteral("空")) || status.contains(QStringLiteral("闲"));
}

int RoomGuestCount(const QString& record)
{
    double guests = 0;
    if (!tavo::ReadsAsNumber(GetTagValue(record, QStringLiteral("住客数")).trimmed(), &guests))
        return 0;
    return int(std::llround(guests));
}

bool IsDeskOnlyStatus(const QString& status) { return kDeskOnlyStatuses.contains(status); }

bool ShowsGuests(const QString& status, const QStringList& checkInStatuses)
{
    return kDeskOnlyStatuses.contains(status) || status == kFreeStatus || checkInStatuses.contains(status);
}

StatusChange DecideStatusChange(const QString& oldStatus, const QString& newStatus, int guests,
                                const QStringList& checkInStatuses, bool checkInStatusesRead)
{
    if (oldStatus == newStatus)
        return {};
    if (kDeskOnlyStatuses.contains(oldStatus))
        return guests != 0 ? DeskOnly() : StatusChange{StatusChange::Verdict::Change, {}, {}};
    if (oldStatus == kFreeStatus) {
        if (guests > 0)
            return Refuse(kGuestsStayMessage, kGuestsStayTitle);
        return {StatusChange::Verdict::Change, {}, {}};
    }
    if (guests > 0 && !oldStatus.isEmpty() && !checkInStatusesRead)
        return Refuse(kCheckInStatusesUnread, QStringLiteral("错误"));
    if (guests > 0 && !oldStatus.isEmpty() && checkInStatuses.contains(oldStatus))
        return DeskOnly();
    if (kDeskOnlyStatuses.contains(newStatus))
        return DeskOnly();
    // Guests stand in the room: a status that shows none would hide them
    // (the night audit bills a room by its status). Without the list no
    // status can be judged.
    if (guests > 0 && !checkInStatusesRead)
        return Refuse(kCheckInStatusesUnread, QStringLiteral("错误"));
    if (guests > 0 && !ShowsGuests(newStatus, checkInStatuses))
        return Refuse(kGuestsStayMessage, kGuestsStayTitle);
    return {StatusChange::Verdict::Change, {}, {}};
}

QString StatusChangeRemark(const QString& room, const QString& oldStatus, const QString& newStatus)
{
    return QStringLiteral("房间:") + room + QStringLiteral("从：") + oldStatus + QStringLiteral("变为:") + newStatus;
}

GuestsCheck KeepGuestsShown(ProtocolApi& api, LoginState& login, FolioRegisterApi& folios, const QString& room,
                            const QString& shown, const QStringList& checkInStatuses, bool checkInStatusesRead)
{
    GuestsCheck check;
    if (checkInStatusesRead && ShowsGuests(tavo::TrimBlanks(shown), checkInStatuses))
        return check;
    const RegisterThrough through(folios, api);
    // Whatever shows the guests stays: a status set by another desk since.
    const OccupiedStatus back = RoomStayService(api, login).RestoreOccupiedStatus(
        room, QString(), QString(), &folios, [&](const QString& status) {
            return checkInStatusesRead && ShowsGuests(status, checkInStatuses);
        });
    switch (back.outcome) {
    case OccupiedStatus::Outcome::Unread:
        check.unread = true;
        break;
    case OccupiedStatus::Outcome::Failed:
    case OccupiedStatus::Outcome::Unconfirmed:
        check.failed = true;
        break;
    case OccupiedStatus::Outcome::Restored:
        check.restored = back.statusGivenBack();
        check.status = back.status;
        break;
    case OccupiedStatus::Outcome::Shown:
        break;
    }
    return check;
}

StatusWrite ChangeRoomStatus(ProtocolApi& api, LoginState& login, FolioRegisterApi& folios, const QString& room,
                             const QString& read, const QString& newStatus, const QStringList& checkInStatuses,
                             bool checkInStatusesRead, UnconfirmedWrites* kept)
{
    StatusWrite result;
    // The register's reads go through the same procedures as the record's.
    const RegisterThrough through(folios, api);
    RoomStayService stays(api, login);
    // The last value sent and the record it was made on: what a write whose
    // answer never came is settled against.
    QString sent;
    QString sentOn;
    const GuardedWrite write =
        WriteGuarded(api, login, RoomDatabase(), kRoomItem, room, read, [&](const QString& current) -> std::optional<QString> {
            result.change = StatusChange{};
            // A room deleted meanwhile is left alone.
            if (tavo::TrimBlanks(current).isEmpty())
                return std::nullopt;
            result.oldStatus = tavo::GetTagValue(current, kRoomStatusTag);
            if (result.oldStatus == newStatus)
                return std::nullopt;
            // Read for each decision, after the record it is made on: when
            // that record changed meanwhile the compare fails and the stay is
            // read again for the record as it stands.
            const CheckedRead stay = stays.ReadStayOfFolios(room, folios);
            if (!stay.answered()) {
                result.change = Refuse(kRoomStayUnread, QStringLiteral("错误"));
                return std::nullopt;
            }
            const int guests = StayGuestCount(stay.found() ? stay.value : QString());
            result.change =
                DecideStatusChange(result.oldStatus, newStatus, guests, checkInStatuses, checkInStatusesRead);
            if (result.change.verdict != StatusChange::Verdict::Change)
                return std::nullopt;
            QString changed = tavo::ClientTag::SetTagValue(current, kRoomStatusTag, newStatus);
            // The record follows its stay.
            if (RoomGuestCount(current) != guests)
                changed = tavo::ClientTag::SetTagValue(changed, kRoomGuestsTag, QString::number(guests));
            sent = changed;
            sentOn = current;
            return changed;
        });
    result.written = write.written();
    result.unconfirmed = write.unknown;
    // Logged as it stands, before anything that follows it; then guests who
    // came in since the decision (a check-in or a room change between its
    // record and its stay writes) get their status back.
    if (result.written) {
        login.SaveLogRec(kStatusChangeLogContent, StatusChangeRemark(room, result.oldStatus, newStatus));
        result.guests = KeepGuestsShown(api, login, folios, room, newStatus, checkInStatuses, checkInStatusesRead);
    }
    if (write.unknown && kept)
        // The statuses are category names, no guest's data: kept as the
        // subject, since the log record of a change found standing names them.
        kept->keep({RoomDatabase(), kRoomItem, room, sent, sentOn, RevisedElements(sentOn, sent)}, std::nullopt,
                   result.oldStatus + QLatin1Char('\t') + newStatus);
    return result;
}

UnconfirmedWrites& BoardStatusWrites()
{
    // A view of the program's keeper at each use: a board opened again, or
    // the program started again, finds the change.
    static UnconfirmedWrites kept{WriteScope{QStringLiteral("room status"), QString()}};
    return kept;
}

std::optional<KeptStatusChange> SettleKeptStatusChange(ProtocolApi& api, UnconfirmedWrites& kept, const QString& room)
{
    const std::optional<UnconfirmedWrites::Entry> entry = kept.find(RoomDatabase(), kRoomItem, room);
    if (!entry)
        return std::nullopt;
    const std::optional<WriteSettlement> settled = kept.settle(api, RoomDatabase(), kRoomItem, room);
    if (!settled)
        return std::nullopt;
    const QStringList statuses = entry->subject.split(QLatin1Char('\t'));
    return KeptStatusChange{settled->state, statuses.value(0), statuses.value(1)};
}

}  // namespace hostra

#include "client/frontdesk/rules/RoomStayService.h"

#include "client/common/rules/CategoryRules.h"
#include "client/common/rules/RecordNumbering.h"
#include "client/frontdesk/rules/CheckInRules.h"
#include "client/frontdesk/rules/FolioNumber.h"
#include "client/frontdesk/rules/GuestBlock.h"
#include "client/frontdesk/rules/RoomRecordService.h"
#include "client/frontdesk/rules/RoomStatusRules.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"
#include "shared/ui/MessageSink.h"

#include <QDate>
#include <QMap>

#include <optional>

namespace hostra {

namespace {

// Rounds of counting before the room's record counts as not saved: each
// follows another desk's change of the stay.
constexpr int kOccupancyRounds = 4;
// Rounds of judging a stay's guests against their folios: each follows
// another desk's change of the stay.
constexpr int kPhantomRounds = 3;
// A stay names its guests 客人01 to 客人10.
constexpr int kStayGuests = 10;

}  // namespace

void ShowRoomReadFailed(const QString& room)
{
    tavo::ui::Messages().showMessage(QStringLiteral("客房：") + room + QStringLiteral(" 数据读取失败，请重试！"),
                                     QStringLiteral("请重试"));
}

QString StayGuestStatus(const QString& stay)
{
    QString anyStatus;
    for (int n = 1; n <= kStayGuests; ++n) {
        const QString block = tavo::GetTagValue(stay, GuestTag(n));
        const QString status = tavo::TrimBlanks(tavo::GetTagValue(block, kRoomStatusTag));
        if (status.isEmpty())
            continue;
        if (!tavo::TrimBlanks(tavo::GetTagValue(block, QStringLiteral("客人姓名"))).isEmpty())
            return status;
        if (anyStatus.isEmpty())
            anyStatus = status;
    }
    return anyStatus;
}

QString RecountUnreadMessage(const QString& room)
{
    return QStringLiteral("客房") + room + QStringLiteral("的入住信息核对读取失败：客房状态已经保存，请刷新房态后核对住客数！");
}

QString PhantomLogRemark(const QString& room, const QString& block)
{
    return QStringLiteral("客房%1：结账号%2的%3不在该结账号的本房间中，已移出")
        .arg(room, tavo::TrimBlanks(tavo::GetTagValue(block, QStringLiteral("结账号"))),
             tavo::TrimBlanks(tavo::GetTagValue(block, QStringLiteral("客人姓名"))));
}

QString StatusUnshownMessage(const QString& room, const QString& status)
{
    return QStringLiteral("客房%1已经登记入住，房态仍为%2，请核对房态").arg(room, status);
}

void TellStatusUnshown(const QString& room, const QString& status)
{
    tavo::ui::Messages().showMessage(StatusUnshownMessage(room, status), kStatusUnshownTitle);
}

QString RoomTakenMessage(const QString& room)
{
    return QStringLiteral("客房") + room + QStringLiteral("已被其他工作站登记，请刷新后重试");
}

void RoomStayService::ensureStayItem(const QString& room)
{
    // Both fail harmlessly when the database and the item exist; their
    // answers are not looked at: the read that follows settles whether the
    // database stands.
    const QString database = RoomStayDatabase(room);
    m_api.CreateDatabase(database);
    m_api.CreateItem(database, kRoomStayItem, QString());
}

namespace {

// A stay read by its writer after its making: a database still not there is
// nothing to write into, never an empty stay. An item not there under a
// database that stands is an empty stay: the emptying write takes the item
// out (another desk's may land between the making and this read), and the
// writer's compare-and-set against an empty stay makes it again.
StayRead AsWritersRead(const CheckedRead& read)
{
    StayRead stay(read);
    if (read.outcome == ReadOutcome::Missing && read.noDatabase) {
        stay.outcome = ReadOutcome::Failed;
        stay.value.clear();
        stay.unmade = true;
    }
    return stay;
}

}  // namespace

QString RoomStayService::GetRmRec(const QString& room)
{
    const StayRead read = ReadStay(room);
    return read.outcome == ReadOutcome::Found ? read.value : QString();
}

StayRead RoomStayService::ReadStay(const QString& room)
{
    ensureStayItem(room);
    // The empty item name addresses the item itself, read whole.
    return AsWritersRead(ReadChecked(m_api, RoomStayDatabase(room), QString(), kRoomStayItem));
}

CheckedRead RoomStayService::ReadStayOfFolios(const QString& room, FolioRegisterApi& folios)
{
    return readStays({room}, folios, {}).value(room);
}

std::optional<QMap<QString, QString>> RoomStayService::ReadOccupiedStays()
{
    bool answered = false;
    const QList<RoomRow> rows = LoadRoomRows(m_api, &answered);
    if (!answered)
        return std::nullopt;
    QMap<QString, QString> stays;
    for (const RoomRow& row : rows) {
        // A check-in and a room change count a room's guests before they
        // write its stay: a room its record counts empty holds nobody.
        if (tavo::Val(tavo::GetTagValue(row.record, kRoomGuestsTag)) <= 0)
            continue;
        const CheckedRead stay = ReadKfrzxx(m_api, row.room);
        if (!stay.answered())
            return std::nullopt;
        if (stay.found())
            stays.insert(row.room, stay.value);
    }
    return stays;
}

QMap<QString, CheckedRead> RoomStayService::ReadStaysOfFolios(const QStringList& rooms, FolioRegisterApi& folios)
{
    const QMap<QString, StayRead> read = readStays(rooms, folios, {});
    QMap<QString, CheckedRead> result;
    for (auto it = read.cbegin(); it != read.cend(); ++it)
        result.insert(it.key(), it.value());
    return result;
}

StayRead RoomStayService::ReadStayToWrite(const QString& room, FolioRegisterApi& folios)
{
    return readStays({room}, folios, {room}).value(room);
}

QMap<QString, StayRead> RoomStayService::ReadStaysToWrite(const QStringList& written, FolioRegisterApi& folios,
                                                          const QStringList& looked)
{
    QStringList rooms = written;
    for (const QString& room : looked)
        if (!rooms.contains(room))
            rooms.append(room);
    return readStays(rooms, folios, written);
}

QMap<QString, StayRead> RoomStayService::readStays(const QStringList& rooms, FolioRegisterApi& folios,
                                                   const QStringList& written)
{
    QMap<QString, StayRead> result;
    for (const QString& room : written)
        ensureStayItem(room);
    // Each stay as its writer reads it, or as a look.
    const auto readStay = [&](const QString& room) {
        const CheckedRead read = ReadChecked(m_api, RoomStayDatabase(room), QString(), kRoomStayItem);
        return written.contains(room) ? AsWritersRead(read) : StayRead(read);
    };
    QStringList pending = rooms;
    for (int round = 0; round < kPhantomRounds && !pending.isEmpty(); ++round) {
        // Every stay first, then the register of the guests' folios, each
        // folio once (FolioGuestsOf: the register whole for many): the
        // register is read after the stays, never before (see the header).
        for (const QString& room : pending)
            result.insert(room, readStay(room));
        // The guests to judge, room by room, and their folios in the order met.
        struct Guest {
            QString tag, block, name, folio;
        };
        QMap<QString, QList<Guest>> guests;
        QStringList named;
        for (const QString& room : pending) {
            const CheckedRead& stay = result[room];
            if (stay.outcome != ReadOutcome::Found)
                continue;
            for (int n = 1; n <= kStayGuests; ++n) {
                const QString tag = GuestTag(n);
                const QString block = tavo::GetTagValue(stay.value, tag);
                const QString name = tavo::TrimBlanks(tavo::GetTagValue(block, QStringLiteral("客人姓名")));
                const QString folio = tavo::TrimBlanks(tavo::GetTagValue(block, QStringLiteral("结账号")));
                // A nameless bed, or a guest without a folio number (none, or
                // one that can be no folio's), is nobody a folio could name.
                if (name.isEmpty() || !FolioNumber::hasLength(folio))
                    continue;
                guests[room].append({tag, block, name, folio});
                if (!named.contains(folio))
                    named.append(folio);
            }
        }
        const QMap<QString, FolioListing> listings = named.isEmpty() ? QMap<QString, FolioListing>()
                                                                     : folios.FolioGuestsOf(named);
        QMap<QString, QList<QPair<QString, QString>>> phantoms;  // room -> (tag, block)
        for (const QString& room : pending) {
            for (const Guest& guest : guests.value(room)) {
                const FolioListing listing = listings.value(guest.folio, FolioListing{false, false, {}});
                if (!listing.answered) {
                    // Nothing is decided on a guest who could not be judged.
                    result.insert(room, CheckedRead{ReadOutcome::Failed, QString()});
                    phantoms.remove(room);
                    break;
                }
                if (!listing.lists(room, guest.name))
                    phantoms[room].append({guest.tag, guest.block});
            }
        }
        QStringList again;
        for (auto it = phantoms.cbegin(); it != phantoms.cend(); ++it) {
            const QString& room = it.key();
            const QString read = result[room].value;
            const GuardedWrite out = WriteGuarded(m_api, m_login, RoomStayDatabase(room), QString(), kRoomStayItem, read,
                                                  [&](const QString& current) -> std::optional<QString> {
                                                      // Judged on the stay as read only.
                                                      if (!SameRecordValue(current, read))
                                                          return std::nullopt;
                                                      QString left = current;
                                                      for (const auto& phantom : it.value())
                                                          left = tavo::ClientTag::SetTagValue(left, phantom.first,
                                                                                              QString());
                                                      return StayHasGuest(left) ? left : QString();
                                                  });
            if (out.outcome == GuardedOutcome::Refused) {
                // Changed meanwhile: read and judged again; as it stands
                // now should this be the last round.
                result.insert(room, CheckedRead{ReadOutcome::Found, out.value});
                again.append(room);
            } else if (!out.written()) {
                result.insert(room, CheckedRead{ReadOutcome::Failed, QString()});
            } else {
                for (const auto& phantom : it.value())
                    m_login.SaveLogRec(kPhantomLogContent, PhantomLogRemark(room, phantom.second));
                result.insert(room, CheckedRead{ReadOutcome::Found, out.value});
            }
        }
        pending = again;
    }
    return result;
}

OccupiedStatus RoomStayService::RestoreOccupiedStatus(const QString& room, const QString& status,
                                                     const QString& failure, FolioRegisterApi* folios,
                                                     const std::function<bool(const QString&)>& showsGuests)
{
    OccupiedStatus out;
    const CheckedRead stay =
        folios ? ReadStayOfFolios(room, *folios) : ReadChecked(m_api, RoomStayDatabase(room), QString(), kRoomStayItem);
    if (stay.outcome == ReadOutcome::Failed) {
        out.outcome = OccupiedStatus::Outcome::Unread;
        return out;
    }
    const CheckedRead record = ReadRoom(room);
    if (record.outcome == ReadOutcome::Failed) {
        out.outcome = OccupiedStatus::Outcome::Unread;
        return out;
    }
    const QString standing = stay.found() ? stay.value : QString();
    out.guests = StayGuestCount(standing);
    out.status = tavo::TrimBlanks(tavo::GetTagValue(record.value, kRoomStatusTag));
    // What may be given, in order: the status asked for, then the statuses
    // of the guests who stand in the stay (the first guest's first).
    QStringList held = StayGuestStatuses(standing);
    held.append(tavo::TrimBlanks(StayGuestStatus(standing)));
    QStringList candidates;
    for (const QString& candidate : QStringList{tavo::TrimBlanks(status)} + held)
        if (!candidate.isEmpty() && !candidates.contains(candidate))
            candidates.append(candidate);
    // Nobody to show, nothing to give them, or no room to give it to.
    if (out.guests == 0 || candidates.isEmpty() || !record.found() || tavo::TrimBlanks(record.value).isEmpty())
        return out;
    // A status named like a vacant one never shows guests, whoever asks for
    // it or lists it. Known to show them without reading the categories: a
    // desk-only status, 免费, or one the caller accepts.
    const auto knownToShow = [&](const QString& shown) {
        return !IsVacantLike(shown) &&
               (IsDeskOnlyStatus(shown) || shown == QStringLiteral("免费") || (showsGuests && showsGuests(shown)));
    };
    // The room shows its guests when it shows one of those known statuses,
    // or the status aimed at (the one asked for, else the guests' own) where
    // the guests standing there hold it themselves: taken on trust then,
    // without reading the categories.
    QString theirs = candidates.first();
    const auto shows = [&](const QString& shown) {
        const QString trimmed = tavo::TrimBlanks(shown);
        return !trimmed.isEmpty() && !IsVacantLike(trimmed) &&
               (knownToShow(trimmed) || (!theirs.isEmpty() && trimmed == theirs && held.contains(theirs)));
    };
    if (shows(out.status) && RoomGuestCount(record.value) == out.guests)
        return out;
    if (!shows(out.status)) {
        // A status is about to be given: one of the category 入住房态 (a
        // room with a free bed may be offered for sale and still show its
        // guests, so a status may stand in 可售房态 too). The category is
        // read once, and only here.
        std::optional<QStringList> checkIn;
        const auto valid = [&](const QString& given) -> std::optional<bool> {
            if (knownToShow(given))
                return true;
            if (IsVacantLike(given))
                return false;
            if (!checkIn) {
                bool answered = true;
                checkIn = ParaListEntries(m_api, CategoryDatabase(), kCheckInStatusCategory, &answered);
                if (!answered)
                    return std::nullopt;
            }
            return checkIn->contains(given);
        };
        theirs.clear();
        for (const QString& candidate : candidates) {
            const std::optional<bool> fits = valid(candidate);
            if (!fits) {
                out.outcome = OccupiedStatus::Outcome::Unread;
                return out;
            }
            if (*fits) {
                theirs = candidate;
                break;
            }
            // The status asked for (asked for none, the guests' own) is
            // logged as refused; the fallbacks after it are tried in silence.
            if (candidate == candidates.first()) {
                out.refused = candidate;
                m_login.SaveLogRec(kStatusRefusedLogContent, StatusChangeRemark(room, out.status, candidate));
            }
        }
        // The room shows what is to be given: only the count may be left
        // to put right.
        if (!theirs.isEmpty() && shows(out.status) && RoomGuestCount(record.value) == out.guests)
            return out;
    }
    const bool mayGive = !theirs.isEmpty();
    // Nothing may be given and the count is right: the room keeps what it
    // shows, and the clerk is told to look.
    if (!mayGive && RoomGuestCount(record.value) == out.guests) {
        out.unshown = true;
        TellStatusUnshown(room, out.status);
        return out;
    }
    QString replaced;
    QString given;
    const int saved = SaveOccupancyIf(
        room, record.value,
        [&](const QString& current, int guests) -> std::optional<QString> {
            // Emptied meanwhile: the room is left as it stands.
            if (guests == 0)
                return std::nullopt;
            replaced = tavo::TrimBlanks(tavo::GetTagValue(current, kRoomStatusTag));
            given = shows(replaced) || !mayGive ? replaced : theirs;
            const QString counted = tavo::ClientTag::SetTagValue(current, kRoomGuestsTag, QString::number(guests));
            return given == replaced ? counted : tavo::ClientTag::SetTagValue(counted, kRoomStatusTag, given);
        },
        failure);
    if (saved == kStayWriteRefused)
        return out;
    if (saved == kStayWriteUnconfirmed) {
        out.outcome = OccupiedStatus::Outcome::Unconfirmed;
        return out;
    }
    if (saved != 0) {
        out.outcome = OccupiedStatus::Outcome::Failed;
        return out;
    }
    out.outcome = OccupiedStatus::Outcome::Restored;
    out.replaced = replaced;
    out.status = given;
    if (given != replaced)
        m_login.SaveLogRec(kOccupiedStatusLogContent, StatusChangeRemark(room, replaced, given));
    if (!mayGive && !shows(given)) {
        out.unshown = true;
        TellStatusUnshown(room, given);
    }
    return out;
}

QStringList StayGuestStatuses(const QString& stay)
{
    QStringList statuses;
    for (int n = 1; n <= kStayGuests; ++n) {
        const QString block = tavo::GetTagValue(stay, GuestTag(n));
        if (!tavo::TrimBlanks(tavo::GetTagValue(block, QStringLiteral("客人姓名"))).isEmpty())
            statuses.append(tavo::TrimBlanks(tavo::GetTagValue(block, kRoomStatusTag)));
    }
    return statuses;
}

QString KeptStatusRemark(const QString& room, const QString& kept, const QString& afterUse)
{
    return QStringLiteral("房间:") + room + QStringLiteral("保留：") + kept + QStringLiteral("未改为:") + afterUse;
}

RoomEmptying::RoomEmptying(QString room, QString read, bool stayHeldGuests, QStringList guestStatuses,
                           QString afterUse)
    : m_room(std::move(room)),
      m_read(std::move(read)),
      m_afterUse(std::move(afterUse)),
      m_held(stayHeldGuests),
      m_guestStatuses(std::move(guestStatuses))
{
}

QString RoomEmptying::statusFor(const QString& current) const
{
    const QString shown = tavo::TrimBlanks(tavo::GetTagValue(current, kRoomStatusTag));
    // The record still shows the guests who left: it takes the after-use status.
    if (RoomGuestCount(current) > 0 || IsDeskOnlyStatus(shown) || shown == QStringLiteral("免费") ||
        (!shown.isEmpty() && m_guestStatuses.contains(shown)))
        return m_afterUse;
    // The status the room showed while it held them (under repair with
    // guests included) is the one the operation replaces.
    const bool heldThen = m_held || RoomGuestCount(m_read) > 0;
    if (heldThen && !tavo::TrimBlanks(m_read).isEmpty() &&
        shown == tavo::TrimBlanks(tavo::GetTagValue(m_read, kRoomStatusTag)))
        return m_afterUse;
    // Set meanwhile, and it shows no guests: it stands.
    return tavo::GetTagValue(current, kRoomStatusTag);
}

QString RoomEmptying::counted(const QString& current, int guests, const QString& emptyCount)
{
    m_kept.clear();
    if (guests > 0)
        return tavo::ClientTag::SetTagValue(current, kRoomGuestsTag, QString::number(guests));
    // Decided on the record as it stands, its count included.
    const QString status = statusFor(current);
    const QString empty = tavo::ClientTag::SetTagValue(current, kRoomGuestsTag, emptyCount);
    if (tavo::TrimBlanks(status) == tavo::TrimBlanks(m_afterUse))
        return tavo::ClientTag::SetTagValue(empty, kRoomStatusTag, m_afterUse);
    // Logged only when it was set since the record was read (with no record
    // read, when the operation took guests out): a room that showed it all
    // along replaced nothing.
    const bool setMeanwhile =
        tavo::TrimBlanks(m_read).isEmpty()
            ? m_held
            : tavo::TrimBlanks(status) != tavo::TrimBlanks(tavo::GetTagValue(m_read, kRoomStatusTag));
    m_kept = setMeanwhile ? tavo::TrimBlanks(status) : QString();
    return empty;
}

void RoomEmptying::logKept(LoginState& login) const
{
    if (!m_kept.isEmpty())
        login.SaveLogRec(kKeptStatusLogContent, KeptStatusRemark(m_room, m_kept, tavo::TrimBlanks(m_afterUse)));
}

int RoomStayService::SaveRmRec(const QString& room, const QString& stay)
{
    return writeSettled(RoomStayDatabase(room), QString(), kRoomStayItem, stay, room,
                        QStringLiteral("客房客人入住数据保存失败，退出系统，重新登录再试！"));
}

QString RoomStayService::GetRmJbRec(const QString& room)
{
    const CheckedRead read = ReadRoom(room);
    return read.outcome == ReadOutcome::Found ? read.value : QString();
}

CheckedRead RoomStayService::ReadRoom(const QString& room)
{
    return ReadChecked(m_api, RoomDatabase(), kRoomItem, room);
}

int RoomStayService::SaveRmJbRec(const QString& room, const QString& record)
{
    return writeSettled(RoomDatabase(), kRoomItem, room, record, room,
                        QStringLiteral("客房基本数据保存失败，退出系统，重新登录再试！"));
}

int RoomStayService::writeSettled(const QString& database, const QString& item, const QString& key,
                                  const QString& value, const QString& room, const QString& failure)
{
    // Settled as every write is: a lost answer is read back before anything
    // is told, and a write known not landed gets its one second try there.
    const WriteSettlement settled = WriteSettled(m_api, database, item, key, value);
    if (settled.written())
        return 0;
    if (settled.state == WriteState::Unknown) {
        tavo::ui::Messages().showMessage(SaveUnconfirmedText(), kSaveUnconfirmedTitle);
        return kStayWriteUnconfirmed;
    }
    tavo::ui::Messages().showMessage(room + failure, QStringLiteral("严重错误"));
    return 1;
}

GuardedWrite RoomStayService::ChangeStay(const QString& room, const QString& read, const RecordChange& change)
{
    const GuardedWrite write = WriteGuarded(m_api, m_login, RoomStayDatabase(room), QString(), kRoomStayItem, read, change);
    if (write.unknown)
        tavo::ui::Messages().showMessage(SaveUnconfirmedText(), kSaveUnconfirmedTitle);
    else if (write.outcome == GuardedOutcome::Failed)
        tavo::ui::Messages().showMessage(room + QStringLiteral("客房客人入住数据保存失败，退出系统，重新登录再试！"),
                                         QStringLiteral("严重错误"));
    return write;
}

int RoomStayService::SaveOccupancy(const QString& room, const QString& read, const OccupancyChange& change,
                                   const QString& failure)
{
    return SaveOccupancyIf(
        room, read, [&change](const QString& record, int guests) { return std::optional<QString>(change(record, guests)); },
        failure);
}

int RoomStayService::SaveOccupancyIf(const QString& room, const QString& read, const GuardedOccupancyChange& change,
                                     const QString& failure, const StayCount& count)
{
    // The stay's guests; a read that fails is tried once more, as a write is.
    const auto countStay = [this, &room, &count]() -> std::optional<int> {
        CheckedRead stay = ReadChecked(m_api, RoomStayDatabase(room), QString(), kRoomStayItem);
        if (stay.outcome == ReadOutcome::Failed)
            stay = ReadChecked(m_api, RoomStayDatabase(room), QString(), kRoomStayItem);
        if (stay.outcome == ReadOutcome::Failed)
            return std::nullopt;
        const QString standing = stay.outcome == ReadOutcome::Found ? stay.value : QString();
        return count ? count(standing) : StayGuestCount(standing);
    };
    QString base = read;
    // This desk's last write and the record it was made on: counted again,
    // the change is made afresh on that record, so that nothing the wrong
    // count decided (a status for an empty room) stays behind.
    QString ours;
    QString madeOn;
    bool written = false;
    bool unknown = false;
    bool refused = false;
    for (int round = 0; round < kOccupancyRounds && !written; ++round) {
        std::optional<int> counted;
        QString from;
        const GuardedWrite write = WriteGuarded(m_api, m_login, RoomDatabase(), kRoomItem, room, base,
                                                [&](const QString& current) -> std::optional<QString> {
                                                    refused = false;
                                                    // A room deleted meanwhile is not made anew from a few tags.
                                                    if (tavo::TrimBlanks(current).isEmpty())
                                                        return std::nullopt;
                                                    from = !ours.isEmpty() && SameRecordValue(current, ours)
                                                               ? madeOn
                                                               : current;
                                                    counted = countStay();
                                                    if (!counted)
                                                        return std::nullopt;
                                                    const std::optional<QString> made = change(from, *counted);
                                                    refused = !made;
                                                    return made;
                                                });
        if (!write.written()) {
            if (refused && write.outcome == GuardedOutcome::Refused)
                return kStayWriteRefused;
            unknown = write.unknown;
            break;
        }
        const std::optional<int> now = countStay();
        if (!now) {
            // The write stands; only the look at the stay after it got no
            // answer. That read's failure is told, never the save's: a
            // caller that took it for a failed save would undo or redo what
            // stands.
            tavo::ui::Messages().showMessage(RecountUnreadMessage(room), QStringLiteral("错误"));
            return 0;
        }
        written = *now == *counted;
        base = write.value;
        ours = write.value;
        madeOn = from;
    }
    if (written)
        return 0;
    if (unknown) {
        // The record is read again, and counted afresh, by the next click.
        tavo::ui::Messages().showMessage(SaveUnconfirmedText(), kSaveUnconfirmedTitle);
        return kStayWriteUnconfirmed;
    }
    tavo::ui::Messages().showMessage(
        failure.isEmpty() ? room + QStringLiteral("客房基本数据保存失败，退出系统，重新登录再试！") : failure,
        QStringLiteral("严重错误"));
    return 1;
}

QString RoomStayService::ArrivalsDatabase(const QString& date)
{
    const QDate day = QDate::fromString(date.trimmed(), QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid())
        return QString();
    return ParaTexts().Text(QStringLiteral("KszlLj")) + QStringLiteral("rzjl\\") + day.toString(QStringLiteral("yyMMdd")) +
           QStringLiteral(".rvl");
}

QString ArrivalSubject(const QString& block)
{
    QStringList parts;
    for (const char16_t* tag : {u"结账号", u"客人姓名", u"证件种类", u"证件号码", u"房间号"})
        parts.append(tavo::TrimBlanks(tavo::GetTagValue(block, QString::fromUtf16(tag))));
    return SubjectDigest(parts);
}

bool SameArrival(const QString& record, const QString& block)
{
    const auto same = [&](const char16_t* tag) {
        const QString name = QString::fromUtf16(tag);
        return tavo::TrimBlanks(tavo::GetTagValue(record, name)) == tavo::TrimBlanks(tavo::GetTagValue(block, name));
    };
    return !tavo::TrimBlanks(tavo::GetTagValue(block, QStringLiteral("客人姓名"))).isEmpty() &&
           ArrivalSubject(record) == ArrivalSubject(block) && same(u"床位") && same(u"入住时间");
}

NumberClaim RoomStayService::SaveArrival(const QString& block, UnconfirmedWrites* kept)
{
    const QString database = ArrivalsDatabase(tavo::GetTagValue(block, QStringLiteral("入住日期")));
    if (database.isEmpty())
        return {};
    const QString subject = ArrivalSubject(block);
    if (kept) {
        // Only this guest's own earlier arrival in this room: another
        // guest's number is never taken for this one.
        const QList<UnconfirmedWrites::Entry> entries = kept->entries();
        for (const UnconfirmedWrites::Entry& entry : entries) {
            if (entry.database != database || entry.item != kArrivalItem || entry.subject != subject)
                continue;
            const std::optional<WriteSettlement> settled = kept->settle(m_api, database, kArrivalItem, entry.key);
            if (!settled)
                continue;
            if (settled->state == WriteState::Unknown)
                return {ClaimResult::Unknown, entry.key, true};
            if (settled->written())
                return {ClaimResult::Claimed, entry.key, true, settled->current};
            // Not there, or the number went to another desk: claimed afresh.
            break;
        }
    }
    // Written once per guest and stay: the day's arrivals are looked at
    // first, and one of this guest in this room and bed at this arrival
    // time is his stay's (an earlier click's, or another copy of the
    // program's); nothing is written without the look.
    const CheckedRead day = ReadChecked(m_api, database, QString(), kArrivalItem);
    if (day.outcome == ReadOutcome::Failed)
        return {};
    if (day.found())
        for (const auto& [key, record] : RecordsOf(day.value))
            if (SameArrival(record, block))
                return {ClaimResult::Claimed, key, true, record};
    m_api.CreateDatabase(database);
    m_api.CreateItem(database, kArrivalItem, QString());
    const NumberClaim claim = ClaimNextRecordNo(m_api, m_login, database, kArrivalItem, block);
    if (claim.result == ClaimResult::Unknown && kept)
        kept->keep({database, kArrivalItem, claim.key, block, QString()}, KeptOperation::Claim, subject);
    return claim;
}

QString RoomStayService::SaveDtRzKrQd(const QString& block)
{
    const NumberClaim claim = SaveArrival(block);
    return claim.claimed() ? claim.key : QString();
}

}  // namespace hostra

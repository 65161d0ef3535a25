#include "client/frontdesk/rules/CheckInCommit.h"

#include "client/common/rules/KeptRetry.h"
#include "client/common/rules/SettledUpload.h"
#include "client/core/ClockService.h"
#include "client/frontdesk/rules/CheckInKept.h"
#include "client/frontdesk/rules/DeskClaims.h"
#include "client/frontdesk/rules/FolioNumber.h"
#include "client/frontdesk/rules/FolioOwner.h"
#include "client/frontdesk/rules/RoomRecordService.h"
#include "client/frontdesk/rules/GuestBlock.h"
#include "client/frontdesk/rules/GuestIdentity.h"
#include "client/frontdesk/rules/RoomStatusRules.h"
#include "client/frontdesk/rules/RoomStayService.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"
#include "shared/ui/MessageSink.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QUuid>

#include <algorithm>
#include <utility>

namespace hostra {

namespace {

const QString kPhotoTags[] = {QStringLiteral("证件照片"), QStringLiteral("人像照片")};
const QString kFolioTag = QStringLiteral("结账号");
// Elements looked at in a room element of the registration.
constexpr int kMaxRoomElements = 100;
// Numbers tried for one new folio before the check-in gives up: each is the
// next second's, so only a desk making folios every second exhausts them.
constexpr int kFolioAttempts = 20;
const QString kUnfinishedTitle = QStringLiteral("登记未完成");
// The claims could not be settled (a request went unanswered): nothing written.
const QString kClaimsFailed = QStringLiteral("结账号占用未能确认，登记未完成，请重试！");

// The complete guests' folio numbers of the registration.
QSet<QString> RegistrationFolios(const QString& registration)
{
    QSet<QString> numbers;
    for (const QString& room : RegistrationRooms(registration))
        for (const auto& guest : CompleteBlocks(tavo::GetTagValue(registration, room)))
            numbers.insert(tavo::TrimBlanks(tavo::GetTagValue(guest.second, kFolioTag)));
    return numbers;
}

QStringList NamesOf(const QList<QPair<QString, QString>>& guests)
{
    QStringList names;
    for (const auto& guest : guests)
        names.append(tavo::TrimBlanks(tavo::GetTagValue(guest.second, QStringLiteral("客人姓名"))));
    return names;
}

// "客房201 王五、客房202 赵六的入住登记": what the clerk is told settled rooms
// were, every guest named ("客房301 甲、丙" for two in one room).
template <typename Rooms>
QString CheckInOf(const Rooms& rooms)
{
    QStringList parts;
    for (const auto& found : rooms)
        parts.append(QStringLiteral("客房%1 %2").arg(found.room, NamesOf(found.guests).join(QStringLiteral("、"))));
    return parts.join(QStringLiteral("、")) + QStringLiteral("的入住登记");
}

// A new check-in's batch: unique to it on this workstation.
QString NewBatch()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// The registration of one room.
QString OneRoom(const QString& room, const QString& element)
{
    return tavo::ClientTag::SetTagValue(QString(), room, element);
}

// The complete guests as a room element.
QString ElementOf(const QList<QPair<QString, QString>>& guests)
{
    QString element;
    for (const auto& [tag, block] : guests)
        element = tavo::ClientTag::SetTagValue(element, tag, block);
    return element;
}

// The guest a stay block names was found checked in by this workstation's
// own earlier save and told so today (CheckInGuestsScope).
bool ToldCheckedIn(const QString& block)
{
    const QString equal = CheckInGuestDigest(block);
    return !equal.isEmpty() && ProgramWriteKeeper().toldEqual(CheckInGuestsScope(), equal).has_value();
}

// The kept room, marked as one whose guests stood in its stay and were
// told so.
void MarkStood(const QString& room)
{
    for (KeptCheckInRoom kept : KeptCheckInRooms()) {
        if (kept.room != room || kept.stood)
            continue;
        kept.stood = true;
        KeepCheckInRoom(kept);
    }
}

// The guest's own block standing in another room as a room change carries
// it: the same guest on the same folio (SameGuest) who arrived at the same
// date and time; only his room, bed and room type changed.
bool CarriedByRoomChange(const QString& kept, const QString& standing)
{
    const auto same = [&](const char16_t* tag) {
        const QString name = QString::fromUtf16(tag);
        return tavo::TrimBlanks(tavo::GetTagValue(kept, name)) == tavo::TrimBlanks(tavo::GetTagValue(standing, name));
    };
    return SameGuest(kept, standing) && same(u"入住日期") && same(u"入住时间");
}

}  // namespace

QString StoodUnfinishedMessage(const QString& room)
{
    return QStringLiteral("客房%1已经登记入住，其余步骤没有完成，系统会在下次登记时先补全").arg(room);
}

QString CheckInNotRegisteredText(const QString& room, const QStringList& guests, const QString& why)
{
    return QStringLiteral("客房%1 %2 没有登记：%3，请重新登记").arg(room, guests.join(QStringLiteral("、")), why);
}

QString CheckInKeptAheadText(const QString& room, const QStringList& guests)
{
    return QStringLiteral("客房%1 %2 尚未登记，系统会在下次登记时先补全").arg(room, guests.join(QStringLiteral("、")));
}

QString CheckInLeftOutText(const QString& room, const QStringList& guests)
{
    return QStringLiteral("客房%1 %2 本次没有登记").arg(room, guests.join(QStringLiteral("、")));
}

QString CheckInLeftRoomText(const QString& room, const QStringList& guests)
{
    return QStringLiteral("客房%1 %2 已经登记入住，现已不在该客房").arg(room, guests.join(QStringLiteral("、")));
}

QString FolioKeptOpenText(const QString& folio, const QStringList& posted)
{
    return QStringLiteral("结账号%1已记入%2，账户仍保留：重新登记时请选用该结账号，或在夜审前结账")
        .arg(folio, posted.join(QStringLiteral("、")));
}

QString CheckInNotFinishedText(const QString& room, const QStringList& guests, const QString& why)
{
    return QStringLiteral("客房%1 %2 的登记不再补全：%3").arg(room, guests.join(QStringLiteral("、")), why);
}

QString RoomsUnconfirmedText(const QStringList& done, const QStringList& notDone)
{
    return QStringLiteral("已完成登记的客房：%1；客房：%2 保存未确认")
        .arg(done.join(QLatin1Char(',')), notDone.join(QLatin1Char(',')));
}

QString RoomStatusChangedMessage(const QString& room, const QString& status)
{
    return QStringLiteral("客房%1的房态已改为%2，请刷新后重试").arg(room, status);
}

QString RenumberFolio(const QString& registration, const QString& from, const QString& to)
{
    QString result = registration;
    for (const QString& room : RegistrationRooms(registration)) {
        QString element = tavo::GetTagValue(result, room);
        bool changed = false;
        for (int n = 1; n <= kMaxRoomElements; ++n) {
            const QString tag = tavo::ClientTag::GetTagNameAt(element, n);
            if (tag.isEmpty())
                break;
            const QString block = tavo::GetTagValue(element, tag);
            if (tavo::TrimBlanks(tavo::GetTagValue(block, kFolioTag)) != from)
                continue;
            element = tavo::ClientTag::SetTagValue(element, tag, tavo::ClientTag::SetTagValue(block, kFolioTag, to));
            changed = true;
        }
        if (changed)
            result = tavo::ClientTag::SetTagValue(result, room, element);
    }
    return result;
}

std::optional<QString> PrepareRegistration(ProtocolApi& api, LoginState& login, FolioRegisterApi& folios,
                                           const QString& buffer, const QList<ChosenRoom>& chosen)
{
    RoomStayService stays(api, login);
    QString result = buffer;
    QStringList rooms;
    for (const ChosenRoom& row : chosen)
        rooms.append(row.room);
    // Every chosen room's stay, then each of its guests' folios once: a bed a
    // guest holds whom his folio does not name there (a stopped desk's late
    // write) is taken out and offered.
    const RegisterThrough through(folios, api);
    // Read only: a room's stay database is made by the commit that writes
    // it, so a registration given up (or answered 否) leaves no empty one.
    const QMap<QString, CheckedRead> read = stays.ReadStaysOfFolios(rooms, folios);
    for (const ChosenRoom& row : chosen) {
        const CheckedRead stay = read.value(row.room);
        if (stay.outcome == ReadOutcome::Failed) {
            ShowRoomReadFailed(row.room);
            return std::nullopt;
        }
        const QString element = PrepareRoomElement(tavo::GetTagValue(result, row.room), row,
                                                   stay.outcome == ReadOutcome::Found ? stay.value : QString());
        result = tavo::ClientTag::SetTagValue(result, row.room, element);
    }
    return result;
}

WriteScope CheckInArrivalsScope()
{
    return {QStringLiteral("check-in arrivals"), QString()};
}

WriteScope CheckInGuestsScope()
{
    return {QStringLiteral("check-in guests"), QString()};
}

QString CheckInGuestDigest(const QString& block)
{
    // Compared as a clerk compares them: case, width and blanks aside.
    return EqualDigest(QStringLiteral("check-in guest"), GuestIdentityParts(block));
}

CheckInCommit::CheckInCommit(ProtocolApi& api, LoginState& login, FolioRegisterApi& folios,
                             std::function<QString(const QString&)> localPhotoPath, CheckInArrivals* arrivals,
                             CheckInFolios* newFolios)
    : m_api(api),
      m_login(login),
      m_folios(folios),
      m_localPhotoPath(std::move(localPhotoPath)),
      m_arrivals(arrivals ? arrivals : &m_ownArrivals),
      m_newFolios(newFolios ? newFolios : &m_ownFolios)
{
}

std::optional<CheckFailure> CheckInCommit::sortFolios(const QString& text, QStringList* open, QString* closed)
{
    m_fresh.clear();
    m_takenAtCheck.clear();
    QStringList asked;
    for (const QString& room : RegistrationRooms(text)) {
        for (const auto& guest : CompleteBlocks(tavo::GetTagValue(text, room))) {
            const QString folio = tavo::TrimBlanks(tavo::GetTagValue(guest.second, kFolioTag));
            if (folio.isEmpty() || asked.contains(folio))
                continue;
            asked << folio;
            // A number this registration made (or whose claim went
            // unanswered), and not yet made into a folio here: whatever
            // stands under it is another desk's (or this check-in's own
            // unsettled claim, which its claim tells).
            const bool own = (m_newFolios->made.contains(folio) || m_newFolios->unsettled.contains(folio)) &&
                             !m_newFolios->claimed.contains(folio);
            switch (m_folios.FolioStatus(folio)) {
            case FolioStanding::Closed:
                if (!own) {
                    if (closed)
                        *closed = folio;
                    return FolioSettledFailure(folio);
                }
                m_fresh.insert(folio);
                m_takenAtCheck.insert(folio);
                break;
            case FolioStanding::Unknown:
                return CheckFailure{QStringLiteral("结账号") + folio + QStringLiteral(" 数据读取失败，请重试！"),
                                    QStringLiteral("请重试")};
            case FolioStanding::Open:
                if (own)
                    m_fresh.insert(folio);
                else
                    open->append(folio);
                break;
            case FolioStanding::Unused:
                // Made here and gone again (its guests withdrawn): claimed afresh.
                m_newFolios->claimed.remove(folio);
                m_fresh.insert(folio);
                break;
            }
        }
    }
    return std::nullopt;
}

CheckInCommit::Result CheckInCommit::run(RegistrationBuffer& buffer, QList<ChosenRoom>& chosen)
{
    m_done.clear();
    m_clickDone.clear();
    m_clickGuests.clear();
    m_doneFolios.clear();
    m_failed.clear();
    m_taken.clear();
    m_settled.clear();
    m_statusRoom.clear();
    m_statusNow.clear();
    m_photoFailures.clear();
    m_renumbered.clear();
    m_sellable = SellableStatus();
    m_keeping = false;
    m_unknown = false;
    m_stood.clear();
    m_alreadyIn.clear();
    m_foundIn.clear();
    m_toldGuests.clear();
    m_unreadGuests.clear();
    m_notRegistered.clear();
    m_leftOut.clear();
    m_asked = false;
    m_standing.reset();
    m_againElsewhere.clear();
    m_payingLeftOutTold = false;
    m_keptOpen.clear();
    m_folioStandings.clear();
    m_folioListings.clear();
    m_handed.clear();
    m_handedAll.clear();
    m_handedOf.clear();
    // Only the desk's own registration is committed.
    const bool own = buffer.owner() == RegistrationOwner::CheckIn;
    QString text = own ? buffer.text() : QString();
    const auto logDone = [this] {
        if (!m_done.isEmpty()) {
            m_login.SaveLogRec(QStringLiteral("入住登记"), QString::number(m_done.size()) + QStringLiteral("间客房:") +
                                                           m_done.join(QLatin1Char(',')));
        }
    };
    // The guests whose told check-in could not be read, named once the rest
    // is done, with the rooms it did (unless a stop names those).
    const auto tellUnread = [this](bool withDone) {
        if (m_unreadGuests.isEmpty())
            return;
        QString told = CheckInStandingUnreadText(m_unreadGuests);
        if (withDone && !m_clickDone.isEmpty())
            told += QStringLiteral("已完成登记的客房：") + m_clickDone.join(QLatin1Char(','));
        tavo::ui::Messages().showMessage(told, kNotSavedThisTimeTitle, tavo::ui::MsgButtons::Ok,
                                         tavo::ui::MsgIcon::Warning);
    };
    // What earlier check-ins left unfinished comes first, whatever this one
    // holds: nothing of it is written while one cannot be settled. What it
    // found is told in one box, and a guest found checked in asks before
    // he is checked in again, before anything else.
    m_savedFound.clear();
    m_notSavedFound.clear();
    m_foundTold.clear();
    const bool resumed = resumeKept(text, chosen);
    const QList<KeptFound> found = takeFound();
    // A click that told what the settling found (or asks) remembers every
    // guest it stores as told, however it ends.
    const bool reported = !found.isEmpty() || !m_notRegistered.isEmpty();
    TellKeptFound(found);
    tellNotRegistered();
    if (resumed) {
        askAgain(text, chosen);
        // A room begun that the clerk's 否 left out is given up now.
        giveUpHandedLeftOut(text, chosen);
    }
    if (own)
        buffer.setText(tavo::TrimBlanks(text).isEmpty() ? QString() : text);
    if (!resumed || chosen.isEmpty()) {
        logDone();
        // The clerk's answers left every room out: nothing of this click is
        // stored (a kept room finished is in roomsDone, told found).
        // A folio its take-back of a room given up left open is named too.
        QStringList told;
        if (resumed && m_asked && !m_payingLeftOutTold)
            told.append(kNotSavedThisTime);
        told += std::exchange(m_keptOpen, {});
        if (!told.isEmpty())
            tavo::ui::Messages().showMessage(told.join(QStringLiteral("；")), kNotSavedThisTimeTitle,
                                             tavo::ui::MsgButtons::Ok, tavo::ui::MsgIcon::Information);
        tellUnread(false);
        if (!resumed)
            return Result::Refused;
        return Result::NothingChosen;
    }
    QStringList chosenRooms;
    for (const ChosenRoom& row : chosen)
        chosenRooms << row.room;
    if (!text.isEmpty() && RegistrationRooms(text) != RegistrationRooms(PruneRegistration(text, chosenRooms))) {
        tavo::ui::Messages().showMessage(QStringLiteral("登记信息与已选客房不一致，请重新登记！"),
                                         QStringLiteral("请确认"));
        tellUnread(false);
        return Result::Refused;
    }
    if (const std::optional<CheckFailure> failure = CheckRegistration(text, chosen)) {
        tavo::ui::Messages().showMessage(failure->text, failure->title);
        tellUnread(false);
        return Result::Refused;
    }
    // Guests going into a folio that exists are entered under its claim:
    // the folios named are asked where they stand, the open ones claimed,
    // and asked again; a folio held at another desk stops the check-in
    // before any write, and one settled meanwhile takes no guest. The new
    // folios are noted for their own claim, made by their first room.
    FolioClaims claims(m_api, m_login);
    // A claim an earlier click of this desk could not give back is its own.
    claims.takeOwnLeftovers();
    std::optional<CheckFailure> refusal;
    const ClaimTake taken = claims.takeStable([&]() -> std::optional<QStringList> {
        QStringList open;
        refusal = sortFolios(text, &open);
        if (refusal)
            return std::nullopt;
        return open;
    });
    if (taken != ClaimTake::Taken) {
        if (refusal)
            tavo::ui::Messages().showMessage(refusal->text, refusal->title);
        else
            TellClaimsNotTaken(taken, claims, kClaimsFailed, kUnfinishedTitle);
        tellUnread(false);
        return Result::Refused;
    }
    text = CleanSharedRooms(text, chosen);
    buffer.setText(text);

    m_inUse = RegistrationFolios(text);
    const QStringList rooms = RegistrationRooms(text);
    const auto listedOf = [&chosen](const QString& room) {
        for (const ChosenRoom& row : chosen)
            if (row.room == room)
                return row.status;
        return QString();
    };
    // One operation: every room, the first included, is kept before the
    // first write, so that whoever comes next finishes them once a room
    // stood, and names each one when the desk died before anything stood.
    m_batch = NewBatch();
    m_batchStood = false;
    m_batchKeptAt = QDateTime();
    for (int place = 0; place < rooms.size(); ++place)
        keepAhead(rooms.at(place), place, tavo::GetTagValue(text, rooms.at(place)), listedOf(rooms.at(place)));
    int stoppedAt = -1;
    for (int place = 0; place < rooms.size(); ++place) {
        const QString& room = rooms.at(place);
        const qsizetype renumberedBefore = m_renumbered.size();
        m_keeping = false;
        m_place = place;
        // A room begun that this click registers again: the status it had
        // before that check-in is the one it gets back should it empty.
        m_handedOf = m_handed.contains(room) ? room : QString();
        m_keptStatusBefore = m_handed.value(room).statusBefore;
        const bool whole = commitRoom(claims, room, tavo::GetTagValue(text, room), listedOf(room));
        m_keptStatusBefore.clear();
        // Its guests stand in the stay, a later step stopped: the room is
        // checked in, and stays kept for whoever comes next to finish.
        const bool stood = !whole && m_stood == room;
        // Whole, it is done with; the rest is decided below.
        if (whole)
            DropCheckInRoom(room);
        // A number taken instead of one another desk held goes into the rest
        // of the registration, this room's own included when it stopped.
        for (qsizetype n = renumberedBefore; n < m_renumbered.size(); ++n)
            text = RenumberFolio(text, m_renumbered.at(n).first, m_renumbered.at(n).second);
        buffer.setText(text);
        if ((whole || stood) && !m_batchStood) {
            // The check-in stands: the rooms after this one are finished by
            // whoever comes next, should this click stop.
            m_batchStood = true;
            for (int after = place + 1; after < rooms.size(); ++after)
                keepAhead(rooms.at(after), after, tavo::GetTagValue(text, rooms.at(after)),
                          listedOf(rooms.at(after)));
        }
        if (!whole && !stood) {
            m_failed = room;
            stoppedAt = place;
            break;
        }
        // A room whose every guest was found checked in already wrote
        // nothing; one that stood is logged by whoever finishes it.
        if (!m_alreadyIn.contains(room) && !stood) {
            m_done << room;
            m_clickDone << room;
            const QList<QPair<QString, QString>> guests = CompleteBlocks(tavo::GetTagValue(text, room));
            m_clickGuests.append({room, guests});
            for (const auto& guest : guests) {
                const QString folio = tavo::TrimBlanks(tavo::GetTagValue(guest.second, kFolioTag));
                if (!folio.isEmpty() && !m_doneFolios.contains(folio))
                    m_doneFolios << folio;
            }
        }
        text = tavo::ClientTag::SetTagValue(text, room, QString());
        buffer.setText(tavo::TrimBlanks(text).isEmpty() ? QString() : text);
        chosen.erase(std::remove_if(chosen.begin(), chosen.end(),
                                    [&room](const ChosenRoom& row) { return row.room == room; }),
                     chosen.end());
        if (stood) {
            // Told checked in: a guest gone from its stay by the time it is
            // finished has left it, and is never registered there again.
            MarkStood(room);
            stoppedAt = place;
            break;
        }
    }
    claims.release();
    m_handedOf.clear();
    giveUpHandedStopped();
    if (stoppedAt >= 0 && m_stood.isEmpty()) {
        // What stays kept of the rooms not done. The check-in stood: each is
        // finished by whoever comes next (a room refused and taken back
        // whole is told, and is not). Nothing stood: the room under way is
        // kept while what it wrote may stand, and the rooms after it with
        // it; otherwise none is.
        const QString& room = rooms.at(stoppedAt);
        const bool refused = !m_taken.isEmpty() || !m_statusRoom.isEmpty() || !m_settled.isEmpty();
        if (m_batchStood) {
            if (!m_keeping && refused)
                DropCheckInRoom(room);
            else if (!m_keeping)
                keepAhead(room, stoppedAt, tavo::GetTagValue(text, room), listedOf(room));
        } else if (!m_keeping) {
            for (int place = stoppedAt; place < rooms.size(); ++place)
                DropCheckInRoom(rooms.at(place));
        }
    }
    keepHandedAgain();
    const bool whole = m_failed.isEmpty() && m_stood.isEmpty();
    // A click that stopped after rooms were done, or that told the clerk
    // what it found or asked him: the guests of its rooms done are
    // remembered as told before he reads its last message, so that
    // registering one of them again asks.
    if (!whole || reported || m_asked || !m_foundIn.isEmpty())
        rememberDone();
    // The rooms of the check-in still kept after the room it stopped at, to
    // be finished by whoever comes next: named in the stop.
    QStringList ahead;
    if (stoppedAt >= 0 && m_batchStood) {
        for (const KeptCheckInRoom& kept : KeptCheckInRooms())
            if (kept.batch == m_batch && kept.place > stoppedAt && !kept.settledOut)
                ahead.append(CheckInKeptAheadText(kept.room, NamesOf(CompleteBlocks(kept.element))));
    }
    // The guests the clerk's answers left out, named in the click's last
    // message beside what it stored.
    QStringList leftOut;
    for (const FoundRoom& out : std::as_const(m_leftOut))
        leftOut.append(CheckInLeftOutText(out.room, NamesOf(out.guests)));
    // A folio a take-back of this click left open for money posted on it.
    const QStringList keptOpen = std::exchange(m_keptOpen, {});
    const auto withRest = [&](const QString& told) {
        QStringList parts{told};
        parts += ahead;
        parts += leftOut;
        parts += keptOpen;
        return parts.join(QStringLiteral("；"));
    };

    logDone();
    // Guests of this registration found checked in by this workstation's
    // earlier save: told done, nothing of them written again.
    if (!m_foundIn.isEmpty()) {
        QList<KeptFound> found{{CheckInOf(std::exchange(m_foundIn, {})), true, std::nullopt}};
        TellKeptFound(found);
    }
    const QStringList notDone = stoppedAt >= 0 ? rooms.mid(stoppedAt) : QStringList();
    const bool stopTold = stoppedAt >= 0;
    if (!m_statusRoom.isEmpty()) {
        tavo::ui::Messages().showMessage(withRest(donePrefix() + RoomStatusChangedMessage(m_statusRoom, m_statusNow)),
                                         kUnfinishedTitle);
    } else if (!m_taken.isEmpty()) {
        tavo::ui::Messages().showMessage(withRest(donePrefix() + RoomTakenMessage(m_taken)), kUnfinishedTitle);
    } else if (!m_settled.isEmpty()) {
        const CheckFailure settled = FolioSettledFailure(m_settled);
        tavo::ui::Messages().showMessage(withRest(donePrefix() + settled.text), settled.title);
    } else if (m_unknown) {
        // An outcome not known was told as such (SaveUnconfirmedText): the
        // next click settles it first, so the clerk is not asked to redo it.
        // The rooms done are named beside those whose outcome is not known
        // (the rooms kept after it among them).
        ahead.clear();
        if (!m_clickDone.isEmpty() && !notDone.isEmpty())
            tavo::ui::Messages().showMessage(withRest(RoomsUnconfirmedText(m_clickDone, notDone)),
                                             kSaveUnconfirmedTitle, tavo::ui::MsgButtons::Ok,
                                             tavo::ui::MsgIcon::Warning);
        else if (!leftOut.isEmpty())
            tavo::ui::Messages().showMessage(leftOut.join(QStringLiteral("；")), kNotSavedThisTimeTitle);
    } else if (!m_stood.isEmpty()) {
        tavo::ui::Messages().showMessage(withRest(donePrefix() + StoodUnfinishedMessage(m_stood)),
                                         QStringLiteral("提示"));
    } else if (!m_failed.isEmpty()) {
        const QString done = m_clickDone.isEmpty() ? QStringLiteral("无") : m_clickDone.join(QLatin1Char(','));
        tavo::ui::Messages().showMessage(withRest(QStringLiteral("已完成登记的客房：") + done +
                                                  QStringLiteral("；客房：") + m_failed +
                                                  QStringLiteral(" 登记未完成，请重试！")),
                                         kUnfinishedTitle);
    } else if (m_asked) {
        // Whole, after the clerk's answers: the rooms it checked in beside
        // the guests his answers left out; nothing stored, said so alone.
        if (m_clickDone.isEmpty() && m_alreadyIn.isEmpty()) {
            if (!m_payingLeftOutTold)
                tavo::ui::Messages().showMessage(withRest(kNotSavedThisTime), kNotSavedThisTimeTitle,
                                                 tavo::ui::MsgButtons::Ok, tavo::ui::MsgIcon::Information);
        } else {
            QStringList parts;
            if (!m_clickDone.isEmpty())
                parts.append(QStringLiteral("已完成登记的客房：") + m_clickDone.join(QLatin1Char(',')));
            parts += leftOut;
            parts += keptOpen;
            if (!parts.isEmpty())
                tavo::ui::Messages().showMessage(parts.join(QStringLiteral("；")), QStringLiteral("提示"));
        }
    }
    tellUnread(!stopTold);
    if (!m_photoFailures.isEmpty()) {
        tavo::ui::Messages().showMessage(QStringLiteral("以下客人的照片未能上传：") +
                                             m_photoFailures.join(QLatin1Char(',')),
                                         QStringLiteral("注意"));
    }
    return whole ? Result::Done : Result::Stopped;
}

QString CheckInCommit::donePrefix() const
{
    if (m_clickDone.isEmpty())
        return QString();
    return QStringLiteral("已完成登记的客房：") + m_clickDone.join(QLatin1Char(',')) + QStringLiteral("；");
}

void CheckInCommit::rememberDone()
{
    QList<ToldWrite> told;
    for (const FoundRoom& done : std::as_const(m_clickGuests)) {
        for (const auto& guest : done.guests) {
            const QString equal = CheckInGuestDigest(guest.second);
            if (!equal.isEmpty())
                told.append(ToldWrite{CheckInGuestsScope(), equal, m_login.UserName(), done.room, QDate(),
                                      FolioRegisterDatabase(), kFolioRegisterItem,
                                      tavo::TrimBlanks(tavo::GetTagValue(guest.second, kFolioTag))});
        }
    }
    if (!told.isEmpty())
        ProgramWriteKeeper().noteTold(told);
}

QList<KeptFound> CheckInCommit::takeFound()
{
    QList<KeptFound> found;
    if (!m_savedFound.isEmpty()) {
        for (const FoundRoom& room : std::as_const(m_savedFound))
            for (const auto& guest : room.guests)
                m_toldGuests.insert(room.room + QLatin1Char('|') + CheckInGuestDigest(guest.second));
        found.append({CheckInOf(m_savedFound), true, std::nullopt});
    }
    for (const ToldWrite& told : std::as_const(m_foundTold))
        found.append({QString(), true, told});
    if (!m_notSavedFound.isEmpty())
        found.append({CheckInOf(m_notSavedFound), false, std::nullopt});
    m_savedFound.clear();
    m_notSavedFound.clear();
    m_foundTold.clear();
    return found;
}

void CheckInCommit::tellFound(QObject* parent)
{
    TellKeptFound(takeFound(), parent);
}

void CheckInCommit::tellNotRegistered(QObject* parent)
{
    if (m_notRegistered.isEmpty())
        return;
    tavo::ui::Messages().showMessage(std::exchange(m_notRegistered, {}).join(QLatin1Char('\n')), kUnfinishedTitle,
                                     tavo::ui::MsgButtons::Ok, tavo::ui::MsgIcon::Warning, parent);
}

std::optional<bool> CheckInCommit::soldOut(ProtocolApi& api, const QString& status, const QString& listed,
                                           const QString& own)
{
    return m_sellable.soldOut(api, status, listed, own);
}

bool CheckInCommit::takeOutAgain(RoomStayService& stays, const QString& room, const QString& stay,
                                 const QString& record, const QList<QPair<QString, QString>>& guests)
{
    QString ours;
    for (const auto& [tag, block] : guests)
        if (SameGuest(tavo::GetTagValue(stay, tag), block))
            ours = tavo::ClientTag::SetTagValue(ours, tag, tavo::GetTagValue(stay, tag));
    QString left = stay;
    if (!ours.isEmpty()) {
        const GuardedWrite out = stays.ChangeStay(room, stay, [&guests](const QString& current) -> std::optional<QString> {
            QString next = current;
            for (const auto& [tag, block] : guests)
                if (SameGuest(tavo::GetTagValue(next, tag), block))
                    next = tavo::ClientTag::SetTagValue(next, tag, QString());
            return StayHasGuest(next) ? next : QString();
        });
        if (!out.written())
            return false;
        left = out.value;
    }
    // Out of the folios too; a new folio left with nobody goes with them.
    QString entered;
    for (const auto& [tag, block] : guests)
        entered = tavo::ClientTag::SetTagValue(entered, tag, block);
    if (!withdraw(entered, room))
        return false;
    // Guests of another desk left in the room show in it (counted too),
    // whatever was set in between.
    if (StayHasGuest(left))
        return showsWhoStays(stays, room);
    // Emptied, the room's own status stays; 住客数 counts the stay as it stands.
    if (tavo::Val(tavo::GetTagValue(record, kRoomGuestsTag)) == StayGuestCount(left))
        return true;
    return stays.SaveOccupancy(room, record, [](const QString& current, int count) {
        return tavo::ClientTag::SetTagValue(current, kRoomGuestsTag, QString::number(count));
    }) == 0;
}

std::optional<QString> CheckInCommit::claimNewFolio(const QString& folio, const QList<QPair<QString, QString>>& guests,
                                                    const QString& room)
{
    const auto numbered = [&guests](const QString& number) {
        QString stay;
        for (const auto& [tag, block] : guests)
            stay = tavo::ClientTag::SetTagValue(stay, tag, tavo::ClientTag::SetTagValue(block, kFolioTag, number));
        return stay;
    };
    const auto renumber = [&](const QString& number) {
        if (number != folio)
            m_renumbered.append({folio, number});
    };
    QSet<QString> avoid = m_inUse;
    QString number = folio;
    for (int attempt = 0; attempt < kFolioAttempts; ++attempt) {
        if (attempt > 0) {
            // The next second's number, unless it stands or stood for a folio.
            number = FolioNumber::after(number, avoid, Clock().now());
            avoid.insert(number);
            const FolioStanding standing = m_folios.FolioStatus(number);
            if (standing == FolioStanding::Unknown)
                return std::nullopt;
            if (standing != FolioStanding::Unused)
                continue;
        } else if (m_takenAtCheck.contains(folio)) {
            continue;
        }
        const int result = m_folios.UpdateJzhByRmRec(numbered(number), room);
        if (result == kRegisterTaken)
            continue;
        renumber(number);
        if (result == kRegisterFailed) {
            // It may stand: the next click claims it again and finds it its own.
            m_newFolios->unsettled.insert(number);
            return std::nullopt;
        }
        m_newFolios->unsettled.remove(number);
        m_newFolios->claimed.insert(number);
        return number;
    }
    return std::nullopt;
}

bool CheckInCommit::commitRoom(FolioClaims& claims, const QString& room, const QString& element,
                               const QString& listed)
{
    // Everything of the room goes through the claims, the folio register's
    // writes too: renewed when due, refused once lost.
    ProtocolApi& api = claims.api();
    const RegisterThrough through(m_folios, api);
    RoomStayService stays(api, m_login);
    const CheckedRead record = stays.ReadRoom(room);
    if (record.outcome != ReadOutcome::Found) {
        ShowRoomReadFailed(room);
        return false;
    }
    // Read as every operation reads a stay it decides on: a guest his folio
    // does not list there (a stopped desk's late write) is taken out first.
    // Read as its writer reads it, too: the stay's database and item are
    // made first, and a database still missing could take no guest, so
    // nothing of the room is written.
    const CheckedRead stay = stays.ReadStayToWrite(room, m_folios);
    if (stay.outcome == ReadOutcome::Failed) {
        ShowRoomReadFailed(room);
        return false;
    }
    QList<QPair<QString, QString>> blocks = CompleteBlocks(element);
    const QString read = stay.outcome == ReadOutcome::Found ? stay.value : QString();
    // A bed held by a guest of the same name whom this workstation's own
    // earlier save was found to have checked in (and told so) is the clerk
    // retrying that check-in, whatever he corrected since: it stands, is
    // told done, and nothing of him is written again; it is never another
    // workstation's.
    // Told once a click: a guest the settling told found already is not
    // told again.
    QList<QPair<QString, QString>> foundIn;
    bool anyFoundIn = false;
    for (auto it = blocks.begin(); it != blocks.end();) {
        const QString held = tavo::GetTagValue(read, it->first);
        if (!tavo::TrimBlanks(held).isEmpty() && !SameGuest(held, it->second) && SameGuestName(held, it->second) &&
            ToldCheckedIn(held)) {
            anyFoundIn = true;
            if (!m_toldGuests.contains(room + QLatin1Char('|') + CheckInGuestDigest(held))) {
                m_toldGuests.insert(room + QLatin1Char('|') + CheckInGuestDigest(held));
                foundIn.append({it->first, held});
            }
            it = blocks.erase(it);
        } else {
            ++it;
        }
    }
    if (anyFoundIn) {
        if (!foundIn.isEmpty())
            m_foundIn.append({room, foundIn});
        if (blocks.isEmpty()) {
            m_alreadyIn.append(room);
            return true;
        }
    }
    // The guests go into their beds of the stay as it stands; a bed another
    // guest holds (taken at another desk since this registration was
    // prepared) is never written over. The guest's own block, left by a
    // write whose answer was lost, is no other guest.
    const auto intoBeds = [](const QString& current,
                             const QList<QPair<QString, QString>>& guests) -> std::optional<QString> {
        QString next = current;
        for (const auto& [tag, block] : guests) {
            const QString held = tavo::GetTagValue(current, tag);
            if (!tavo::TrimBlanks(held).isEmpty() && !SameGuest(held, block))
                return std::nullopt;
            next = tavo::ClientTag::SetTagValue(next, tag, block);
        }
        return next;
    };
    if (!intoBeds(read, blocks)) {
        m_taken = room;
        return false;
    }
    // A room set meanwhile to a status that cannot be sold (under repair)
    // takes nobody; guests an earlier click put in its stay leave again.
    const QString own = ElementStatus(element);
    const QString statusRead = tavo::GetTagValue(record.value, kRoomStatusTag);
    // The status the room had before this check-in wrote its record (a
    // begun room being finished wrote it already), given back should it
    // leave the room empty.
    const QString statusBefore = m_keptStatusBefore.isEmpty() ? statusRead : m_keptStatusBefore;
    const std::optional<bool> closed = soldOut(api, statusRead, listed, own);
    if (!closed) {
        ShowRoomReadFailed(room);
        return false;
    }
    if (*closed) {
        m_statusRoom = room;
        m_statusNow = tavo::TrimBlanks(statusRead);
        takeOutAgain(stays, room, read, record.value, blocks);
        return false;
    }

    QList<QPair<QString, QString>> stored;
    for (const auto& [tag, block] : blocks)
        stored.append({tag, uploadPhotos(api, block)});
    // The folios first: a guest in a room is always in an open folio, and
    // entering the guests again on a retry changes nothing. A folio that
    // exists (claimed above), or one this check-in made, takes its guests
    // only while it is open, never made anew; a new folio is claimed by its
    // first room, under the next free number when another desk holds its
    // own.
    const auto enteredOf = [&stored]() {
        QString entered;
        for (const auto& [tag, block] : stored)
            entered = tavo::ClientTag::SetTagValue(entered, tag, block);
        return entered;
    };
    // A register write whose outcome the register could not settle (it may
    // stand; the room is kept, and the next click settles it first).
    const auto unconfirmed = [this] {
        tellUnknown();
        return false;
    };
    QStringList newOrder;
    QMap<QString, QList<QPair<QString, QString>>> newGuests;
    // From its first write on, the room is kept until it is whole or what
    // it wrote is taken back.
    keepRoom(room, stored, statusBefore, listed);
    for (const auto& [tag, block] : stored) {
        const QString folio = tavo::TrimBlanks(tavo::GetTagValue(block, kFolioTag));
        if (!claims.holds(folio) && !m_newFolios->claimed.contains(folio)) {
            if (!newGuests.contains(folio))
                newOrder.append(folio);
            newGuests[folio].append({tag, block});
            continue;
        }
        const int result = m_folios.EnterIntoOpenFolios(tavo::ClientTag::SetTagValue(QString(), tag, block), room);
        if (result == kRegisterFailed)
            return unconfirmed();
        if (result == kRegisterClosed) {
            // Settled meanwhile (a folio left without rooms is closed by the
            // night audit without a claim): none of the room's guests stays
            // entered.
            if (withdraw(enteredOf(), room))
                m_keeping = false;
            m_settled = folio;
            return false;
        }
    }
    for (const QString& folio : newOrder) {
        const qsizetype renumberedBefore = m_renumbered.size();
        const std::optional<QString> got = claimNewFolio(folio, newGuests.value(folio), room);
        // A number tried instead, whose claim may stand: the guests are kept under it.
        const QString tried = m_renumbered.size() > renumberedBefore ? m_renumbered.back().second : QString();
        if (!got && tried.isEmpty())
            // A claim of its own number whose outcome is not known stays unsettled.
            return m_newFolios->unsettled.contains(folio) ? unconfirmed() : false;
        const QString number = got ? *got : tried;
        if (number == folio)
            continue;
        m_inUse.insert(number);
        for (auto& [tag, block] : stored)
            if (tavo::TrimBlanks(tavo::GetTagValue(block, kFolioTag)) == folio)
                block = tavo::ClientTag::SetTagValue(block, kFolioTag, number);
        for (auto& [tag, block] : blocks)
            if (tavo::TrimBlanks(tavo::GetTagValue(block, kFolioTag)) == folio)
                block = tavo::ClientTag::SetTagValue(block, kFolioTag, number);
        keepRoom(room, stored, statusBefore, listed);
        if (!got)
            return unconfirmed();
    }
    // The room's record before its stay: 住客数 counts the stay's guests
    // with those entering it, and the room takes their status, so that
    // whatever stops the check-in a room holding them is never shown empty.
    // A status set meanwhile to one that cannot be sold refuses the room:
    // guests an earlier click put in its stay leave it and their folios
    // again.
    bool unread = false;
    QString recordWritten;
    const auto occupied = [&](const QString& current, int guests) -> std::optional<QString> {
        const QString now = tavo::GetTagValue(current, kRoomStatusTag);
        if (tavo::TrimBlanks(now) != tavo::TrimBlanks(statusRead)) {
            const std::optional<bool> out = soldOut(api, now, listed, own);
            unread = !out;
            if (!out || *out) {
                m_statusNow = tavo::TrimBlanks(now);
                return std::nullopt;
            }
        }
        recordWritten = tavo::ClientTag::SetTagValue(
            tavo::ClientTag::SetTagValue(current, kRoomGuestsTag, QString::number(guests)), kRoomStatusTag, own);
        return recordWritten;
    };
    const auto refusedByStatus = [&](const QString& stayNow) {
        if (unread)
            ShowRoomReadFailed(room);
        else
            m_statusRoom = room;
        const CheckedRead now = stays.ReadRoom(room);
        if (now.outcome == ReadOutcome::Found && takeOutAgain(stays, room, stayNow, now.value, stored))
            m_keeping = false;
        return false;
    };
    const int recorded = stays.SaveOccupancyIf(room, record.value, occupied, QString(), [&](const QString& current) {
        return StayGuestCount(intoBeds(current, stored).value_or(current));
    });
    if (recorded == kStayWriteRefused)
        return refusedByStatus(read);
    if (recorded != 0) {
        m_unknown = m_unknown || recorded == kStayWriteUnconfirmed;
        return false;
    }

    const GuardedWrite written =
        stays.ChangeStay(room, read, [&](const QString& current) { return intoBeds(current, stored); });
    if (written.outcome == GuardedOutcome::Refused) {
        // Another desk took a bed meanwhile: undone in reverse, the room's
        // record counted on its stay again, then what this commit entered in
        // the register for the room. Emptied, the room takes back the status
        // it had only over the one this commit gave it: a status set since
        // that shows no guests (the board's 维修) stays (RoomEmptying).
        // Kept while any of it may stand: taken back whole, it is done with.
        RoomEmptying emptying(room, recordWritten, true, {tavo::TrimBlanks(own)}, statusBefore);
        const int recounted = stays.SaveOccupancy(room, recordWritten, [&](const QString& current, int guests) {
            return emptying.counted(current, guests, QStringLiteral("0"));
        });
        if (recounted == 0)
            emptying.logKept(m_login);
        // The guests of the desk that took the bed show in the room,
        // whatever was set in between: theirs when it shows none.
        const bool shown = recounted != 0 || !StayHasGuest(written.value) || showsWhoStays(stays, room);
        if (withdraw(enteredOf(), room) && recounted == 0 && shown)
            m_keeping = false;
        m_taken = room;
        return false;
    }
    if (!written.written()) {
        m_unknown = m_unknown || written.unknown;
        return false;
    }

    // The record once more, on the stay as written: another desk's guests
    // who came in meanwhile are counted too, and a status set meanwhile (the
    // board's, while the room looked empty before its stay took the guests)
    // gives way to the guests' own, the status it replaced logged: a room
    // holding guests shows them. From here on the guests stand in the
    // room: a step that stops leaves it checked in, kept for whoever comes
    // next to finish (m_stood), never to be registered again.
    const OccupiedStatus shown = stays.RestoreOccupiedStatus(room, own);
    m_unknown = m_unknown || shown.outcome == OccupiedStatus::Outcome::Unconfirmed;
    if (!shown.ok() || !saveArrivals(claims, stays, room, stored)) {
        m_stood = room;
        return false;
    }
    return true;
}

void CheckInCommit::tellUnknown()
{
    if (!m_unknown)
        tavo::ui::Messages().showMessage(SaveUnconfirmedText(), kSaveUnconfirmedTitle);
    m_unknown = true;
}

bool CheckInCommit::showsWhoStays(RoomStayService& stays, const QString& room)
{
    const OccupiedStatus shown = stays.RestoreOccupiedStatus(room);
    if (shown.outcome == OccupiedStatus::Outcome::Unread)
        ShowRoomReadFailed(room);
    m_unknown = m_unknown || shown.outcome == OccupiedStatus::Outcome::Unconfirmed;
    return shown.ok();
}

bool CheckInCommit::saveArrivals(FolioClaims& claims, RoomStayService& stays, const QString& room,
                                 const QList<QPair<QString, QString>>& guests)
{
    // Each looked for and written under his folio's claim, so that neither a
    // second copy of the program nor another desk settling the same kept
    // room writes it twice: a folio this operation does not hold (a new one
    // it made) is claimed for the arrivals alone, given back right after;
    // one busy or a claim that fails stops with the room kept.
    QStringList folios;
    for (const auto& guest : guests) {
        const QString folio = tavo::TrimBlanks(tavo::GetTagValue(guest.second, kFolioTag));
        if (FolioNumber::valid(folio) && !claims.holds(folio) && !folios.contains(folio))
            folios.append(folio);
    }
    FolioClaims forArrivals(claims.direct(), m_login);
    forArrivals.takeOwnLeftovers();
    if (!folios.isEmpty() && forArrivals.take(folios) != ClaimTake::Taken)
        return false;
    // The room is done only with every guest's arrival. A room stopped here
    // keeps the arrivals it wrote, and those whose answer never came, with
    // the workstation (CheckInArrivals): its next commit settles each first,
    // so no guest arrives twice.
    UnconfirmedWrites& kept = m_arrivals->unconfirmed;
    QList<UnconfirmedWrites::Write> written;
    for (const auto& guest : guests) {
        const QString database =
            RoomStayService::ArrivalsDatabase(tavo::GetTagValue(guest.second, QStringLiteral("入住日期")));
        // A block without a usable date has no arrivals to go into.
        if (database.isEmpty())
            continue;
        const NumberClaim arrival = stays.SaveArrival(guest.second, &kept);
        if (arrival.claimed()) {
            written.append({database, kArrivalItem, arrival.key, guest.second, QString()});
            continue;
        }
        if (arrival.result == ClaimResult::Unknown)
            tellUnknown();
        for (const UnconfirmedWrites::Write& write : written)
            kept.keep(write, KeptOperation::Claim, ArrivalSubject(write.value));
        return false;
    }
    return true;
}

QString CheckInCommit::uploadPhotos(ProtocolApi& api, const QString& block)
{
    QString result = block;
    for (const QString& tag : kPhotoTags) {
        const QString name = tavo::TrimSpaces(tavo::GetTagValue(result, tag));
        if (name.isEmpty())
            continue;
        const QString local = m_localPhotoPath(name);
        if (local.isEmpty() || !QFileInfo::exists(local))
            continue;
        const QString server = ParaTexts().Text(QStringLiteral("KrzpLj")) + QFileInfo(name).fileName();
        // A lost answer is settled by reading the file back: a photo the
        // server holds stays named in the stay.
        if (!UploadSettled(api, local, server)) {
            result = tavo::ClientTag::SetTagValue(result, tag, QString());
            const QString guest = tavo::GetTagValue(block, QStringLiteral("客人姓名"));
            if (!m_photoFailures.contains(guest))
                m_photoFailures << guest;
        }
        QFile::remove(local);
    }
    return result;
}

void CheckInCommit::noteFolios(KeptCheckInRoom& kept) const
{
    kept.claimed.clear();
    kept.unsettled.clear();
    for (const auto& [tag, block] : CompleteBlocks(kept.element)) {
        // A new folio this check-in made stands for it; one it is about to
        // claim, or whose claim got no answer, may.
        const QString folio = kept.folioOf(block);
        if (m_newFolios->claimed.contains(folio))
            kept.claimed.insert(folio);
        else if (m_fresh.contains(folio) || m_newFolios->unsettled.contains(folio))
            kept.unsettled.insert(folio);
    }
}

void CheckInCommit::keepRoom(const QString& room, const QList<QPair<QString, QString>>& stored,
                             const QString& statusBefore, const QString& listed)
{
    KeptCheckInRoom kept;
    kept.room = room;
    kept.statusBefore = statusBefore;
    kept.element = ElementOf(stored);
    kept.batch = m_batch;
    kept.place = m_place;
    kept.batchStood = m_batchStood;
    kept.listed = listed;
    kept.keptAt = m_batchKeptAt;
    if (room == m_handedOf) {
        // The click writes the room it registered again: it is its own from
        // here, promised as the earlier check-in promised it.
        kept.batchStood = kept.batchStood || m_handedAll.value(room).batchStood;
        m_handed.remove(room);
    }
    noteFolios(kept);
    KeepCheckInRoom(kept);
    m_keeping = true;
}

void CheckInCommit::keepAhead(const QString& room, int place, const QString& element, const QString& listed)
{
    // A room begun that this click registers again stays kept as it was
    // until the click writes it.
    if (m_handed.contains(room))
        return;
    KeptCheckInRoom kept;
    kept.room = room;
    kept.element = ElementOf(CompleteBlocks(element));
    kept.batch = m_batch;
    kept.place = place;
    kept.begun = false;
    kept.batchStood = m_batchStood;
    kept.listed = listed;
    kept.keptAt = m_batchKeptAt;
    noteFolios(kept);
    KeepCheckInRoom(kept);
}

bool CheckInCommit::resumeKept(QString& text, QList<ChosenRoom>& chosen)
{
    // The rooms of each check-in together, in the order first kept; a room
    // kept before batches were (no batch) is one of its own.
    QStringList order;
    QMap<QString, QList<KeptCheckInRoom>> batches;
    for (const KeptCheckInRoom& room : KeptCheckInRooms()) {
        const QString batch = room.batch.isEmpty() ? QStringLiteral("room|") + room.room : room.batch;
        if (!batches.contains(batch))
            order.append(batch);
        batches[batch].append(room);
    }
    bool settled = true;
    for (const QString& batch : order) {
        if (!settleBatch(batches.value(batch), text, chosen)) {
            settled = false;
            break;
        }
    }
    // A folio its take-backs left open for money posted on it is told in
    // the settling's box.
    m_notRegistered += std::exchange(m_keptOpen, {});
    return settled;
}

QList<KeptFound> CheckInCommit::SettleKept()
{
    m_done.clear();
    m_unknown = false;
    m_savedFound.clear();
    m_notSavedFound.clear();
    m_foundTold.clear();
    m_notRegistered.clear();
    m_toldGuests.clear();
    m_foundIn.clear();
    m_alreadyIn.clear();
    m_renumbered.clear();
    m_standing.reset();
    m_againElsewhere.clear();
    m_keptOpen.clear();
    m_folioStandings.clear();
    m_folioListings.clear();
    m_handed.clear();
    m_handedAll.clear();
    QString none;
    QList<ChosenRoom> nothing;
    m_atOpening = true;
    resumeKept(none, nothing);
    m_atOpening = false;
    if (!m_done.isEmpty())
        m_login.SaveLogRec(QStringLiteral("入住登记"), QString::number(m_done.size()) + QStringLiteral("间客房:") +
                                                       m_done.join(QLatin1Char(',')));
    return takeFound();
}

bool CheckInCommit::settleBatch(QList<KeptCheckInRoom> rooms, QString& text, QList<ChosenRoom>& chosen)
{
    std::stable_sort(rooms.begin(), rooms.end(),
                     [](const KeptCheckInRoom& a, const KeptCheckInRoom& b) { return a.place < b.place; });
    // Kept on an earlier day: nothing that was not begun is finished (a
    // restart the next morning checks nobody in).
    const QDate today = Clock().today();
    const bool stale = std::any_of(rooms.cbegin(), rooms.cend(), [&today](const KeptCheckInRoom& room) {
        return room.keptAt.isValid() && room.keptAt.date() < today;
    });
    bool stood = std::any_of(rooms.cbegin(), rooms.cend(),
                             [](const KeptCheckInRoom& room) { return room.batchStood && !room.settledOut; });
    // The batch's new folios as its rooms left them: one a room found in its
    // stay claimed stands for the batch.
    CheckInFolios folios;
    for (const KeptCheckInRoom& room : rooms) {
        folios.claimed.unite(room.claimed);
        folios.unsettled.unite(room.unsettled);
    }
    folios.unsettled.subtract(folios.claimed);
    folios.made = folios.unsettled;
    // Every guest of every room is judged first, from what stands now, and
    // what that decides is done whatever the day, whoever settles it (the
    // desk opening, a click) and whether the check-in stood: a guest in his
    // room's stay is checked in, one who can no longer be is given up and
    // named, one this click registers again is left to it. Those judged
    // Nowhere wait on whether the check-in stood, known once every room is
    // judged.
    QList<KeptCheckInRoom> waiting;
    for (const KeptCheckInRoom& room : rooms) {
        if (room.settledOut) {
            // Settled and told as the desk opened: only the folios its guests
            // had are left to give them, registered again in this room, once.
            if (!m_atOpening) {
                KeptCheckInRoom had = room;
                noteFoliosOf(had, folios);
                takeFolioHad(had, registeredAgain(room, text, chosen), text);
                DropCheckInRoom(room.room);
            }
            continue;
        }
        QList<QPair<QString, QString>> nowhere;
        bool stoodHere = false;
        if (!settleRoom(room, folios, text, chosen, &nowhere, &stoodHere))
            return false;
        stood = stood || stoodHere;
        if (!nowhere.isEmpty()) {
            KeptCheckInRoom rest = room;
            rest.element = ElementOf(nowhere);
            waiting.append(rest);
        }
    }
    // The check-in stood: the rest is finished, the day it was kept only.
    const bool finish = stood && !stale;
    for (int n = 0; n < waiting.size(); ++n) {
        const KeptCheckInRoom& room = waiting.at(n);
        const QList<QPair<QString, QString>> guests = CompleteBlocks(room.element);
        if (!finish && room.begun) {
            // Never in the room, and nothing of the check-in stood (or it is
            // of an earlier day): taken back, told not saved. As the desk
            // opens, the folios they had stay noted for a registration of
            // them in that room (the party's folio kept).
            if (!giveUp(room, guests))
                return false;
            dropKept(room.room);
            if (m_atOpening) {
                KeptCheckInRoom left = room;
                left.settledOut = true;
                KeepCheckInRoom(left);
            }
            m_notSavedFound.append({room.room, guests});
            continue;
        }
        if (!finish) {
            // Not begun: it wrote nothing and leaves the keeper, told not
            // saved, or, promised to be finished by a check-in that stood on
            // an earlier day, not registered, and why.
            dropKept(room.room);
            if (stale && stood)
                m_notRegistered.append(CheckInNotRegisteredText(room.room, NamesOf(guests), kKeptEarlierDay));
            else
                m_notSavedFound.append({room.room, guests});
            continue;
        }
        const qsizetype renumberedBefore = m_renumbered.size();
        const Finish finished = finishKept(room, folios, text);
        // Its guests this click registers again stay kept for it.
        if (m_handed.contains(room.room))
            KeepCheckInRoom(m_handed.value(room.room));
        // A number taken instead of one another desk held goes into the
        // batch's rooms still to finish.
        for (qsizetype r = renumberedBefore; r < m_renumbered.size(); ++r)
            for (int later = n + 1; later < waiting.size(); ++later)
                waiting[later].element =
                    tavo::GetTagValue(RenumberFolio(OneRoom(waiting.at(later).room, waiting.at(later).element),
                                                    m_renumbered.at(r).first, m_renumbered.at(r).second),
                                      waiting.at(later).room);
        if (finished == Finish::Stopped)
            return false;
    }
    return true;
}

std::optional<QList<CheckInCommit::JudgedGuest>> CheckInCommit::judgeRoom(RoomStayService& stays,
                                                                          const KeptCheckInRoom& kept,
                                                                          const QString& text,
                                                                          const QList<ChosenRoom>& chosen)
{
    const QString& room = kept.room;
    // The room's stay: begun, as its writer left it; not begun, as any
    // decider reads one (a guest his folio does not name there taken out).
    const CheckedRead stay = kept.begun ? CheckedRead(stays.ReadStay(room)) : stays.ReadStayOfFolios(room, m_folios);
    if (stay.outcome == ReadOutcome::Failed) {
        ShowRoomReadFailed(room);
        return std::nullopt;
    }
    const QString current = stay.outcome == ReadOutcome::Found ? stay.value : QString();
    const QList<QPair<QString, QString>> again = registeredAgain(kept, text, chosen);
    // The room's status, read when a guest's judgement comes to it.
    std::optional<QString> status;
    QList<JudgedGuest> judged;
    for (const auto& guest : CompleteBlocks(kept.element)) {
        JudgedGuest j;
        j.guest = guest;
        for (int n = 1; n <= 10 && j.inStay.first.isEmpty(); ++n)
            if (SameGuest(tavo::GetTagValue(current, GuestTag(n)), guest.second))
                j.inStay = {GuestTag(n), tavo::GetTagValue(current, GuestTag(n))};
        const QString folio = kept.folioOf(guest.second);
        if (!j.inStay.first.isEmpty()) {
            j.verdict = Verdict::InRoom;
        } else if (again.contains(guest)) {
            j.verdict = Verdict::Again;
        } else if (kept.stood) {
            // Told checked in here: gone since (checked out, moved), never
            // written here again.
            j.verdict = Verdict::LeftRoom;
        } else {
            // Standing in another room, under any folio (the one look), or
            // named there by his own folio.
            const std::optional<QPair<QString, QString>> standing = standingOf(guest.second);
            if (!standing) {
                ShowRoomReadFailed(room);
                return std::nullopt;
            }
            const std::optional<QString> listed = standing->first.isEmpty() || standing->first == room
                                                      ? listedElsewhere(folio, room, guest.second)
                                                      : std::optional<QString>(QString());
            if (!listed) {
                ShowRoomReadFailed(room);
                return std::nullopt;
            }
            if (!standing->first.isEmpty() && standing->first != room) {
                j.where = standing->first;
                j.verdict = kept.begun && CarriedByRoomChange(guest.second, standing->second) ? Verdict::MovedOn
                                                                                             : Verdict::Elsewhere;
            } else if (!listed->isEmpty()) {
                j.where = *listed;
                j.verdict = Verdict::Elsewhere;
            } else {
                // Where his folio stands, then what the room holds.
                const FolioStanding folioNow = folioStanding(folio);
                if (folioNow == FolioStanding::Unknown) {
                    ShowRoomReadFailed(room);
                    return std::nullopt;
                }
                if (folioNow == FolioStanding::Closed) {
                    j.where = folio;
                    j.verdict = Verdict::FolioSettled;
                } else if (!tavo::TrimBlanks(tavo::GetTagValue(current, guest.first)).isEmpty()) {
                    j.verdict = Verdict::BedTaken;
                } else {
                    if (!status) {
                        const CheckedRead record = stays.ReadRoom(room);
                        const QString now = tavo::GetTagValue(record.value, kRoomStatusTag);
                        const std::optional<bool> closed =
                            record.found() ? soldOut(m_api, now, kept.listed, ElementStatus(kept.element))
                                           : std::nullopt;
                        if (!closed) {
                            ShowRoomReadFailed(room);
                            return std::nullopt;
                        }
                        status = *closed ? tavo::TrimBlanks(now) : QString();
                    }
                    if (!status->isEmpty()) {
                        j.where = *status;
                        j.verdict = Verdict::StatusClosed;
                    }
                }
            }
        }
        judged.append(j);
    }
    return judged;
}

QList<QPair<QString, QString>> CheckInCommit::registeredAgain(const KeptCheckInRoom& kept, const QString& text,
                                                              const QList<ChosenRoom>& chosen) const
{
    QList<QPair<QString, QString>> again;
    // Only a room this click commits makes one of them again.
    if (std::none_of(chosen.cbegin(), chosen.cend(), [&kept](const ChosenRoom& row) { return row.room == kept.room; }))
        return again;
    const QList<QPair<QString, QString>> registered = CompleteBlocks(tavo::GetTagValue(text, kept.room));
    for (const auto& guest : CompleteBlocks(kept.element))
        if (std::any_of(registered.cbegin(), registered.cend(),
                        [&guest](const auto& block) { return SamePerson(guest.second, block.second); }))
            again.append(guest);
    return again;
}

FolioStanding CheckInCommit::folioStanding(const QString& folio)
{
    if (folio.isEmpty())
        return FolioStanding::Unused;
    const auto known = m_folioStandings.constFind(folio);
    if (known != m_folioStandings.cend())
        return known.value();
    const FolioStanding standing = m_folios.FolioStatus(folio);
    if (standing != FolioStanding::Unknown)
        m_folioStandings.insert(folio, standing);
    return standing;
}

bool CheckInCommit::settleRoom(const KeptCheckInRoom& kept, CheckInFolios& batchFolios, QString& text,
                               QList<ChosenRoom>& chosen, QList<QPair<QString, QString>>* nowhere, bool* stood)
{
    const QString& room = kept.room;
    *stood = kept.stood;
    const QList<QPair<QString, QString>> guests = CompleteBlocks(kept.element);
    QList<QPair<QString, QString>> again;
    // The folios these guests were entered in are claimed while the room is
    // judged and settled: what stands for them there may have to leave, and
    // a guest found checked in arrives once.
    const bool settled = underKeptFolios(kept, guests, [&](FolioClaims& claims, RoomStayService& stays) {
        const std::optional<QList<JudgedGuest>> judged = judgeRoom(stays, kept, text, chosen);
        if (!judged)
            return false;
        QList<QPair<QString, QString>> in;
        QList<QPair<QString, QString>> gone;
        // What the clerk is told of those who can no longer be checked in here,
        // each reason once with its guests, in the order met.
        QStringList leftRoom;
        QList<QPair<QString, QString>> leftAfterStanding;
        QList<QPair<QString, QStringList>> notRegistered;
        QList<QPair<QString, QStringList>> notFinished;
        const auto name = [](QList<QPair<QString, QStringList>>& list, const QString& why, const QString& guest) {
            for (auto& entry : list) {
                if (entry.first == why) {
                    entry.second.append(guest);
                    return;
                }
            }
            list.append({why, {guest}});
        };
        for (const JudgedGuest& judgedGuest : *judged) {
            const QString guestName = NamesOf({judgedGuest.guest}).value(0);
            switch (judgedGuest.verdict) {
            case Verdict::InRoom:
                in.append(judgedGuest.inStay);
                *stood = true;
                continue;
            case Verdict::Again:
                again.append(judgedGuest.guest);
                continue;
            case Verdict::Nowhere:
                nowhere->append(judgedGuest.guest);
                continue;
            case Verdict::MovedOn:
                // His own block moved by a room change: his check-in stood.
                *stood = true;
                [[fallthrough]];
            case Verdict::LeftRoom:
                leftRoom.append(guestName);
                leftAfterStanding.append(judgedGuest.guest);
                break;
            case Verdict::Elsewhere:
                name(notRegistered, QStringLiteral("已在客房%1入住").arg(judgedGuest.where), guestName);
                break;
            case Verdict::FolioSettled:
                // A room begun may have stood (its stay write's answer lost, the
                // guest gone since), so he is not asked for again.
                name(kept.begun ? notFinished : notRegistered, QStringLiteral("结账号%1已结清").arg(judgedGuest.where),
                     guestName);
                break;
            case Verdict::BedTaken:
                name(notRegistered, QStringLiteral("床位已被其他工作站登记"), guestName);
                break;
            case Verdict::StatusClosed:
                name(notRegistered, QStringLiteral("房态已改为%1").arg(judgedGuest.where), guestName);
                break;
            }
            gone.append(judgedGuest.guest);
        }
        // Begun, this check-in's entries for those who can no longer be checked
        // in here leave their folios and the room is counted again; a take-out
        // that did not go through keeps the room (told).
        if (!gone.isEmpty() && kept.begun && !giveUpUnder(stays, kept, gone))
            return false;
        if (!leftRoom.isEmpty())
            m_notRegistered.append(CheckInLeftRoomText(room, leftRoom));
        // Those who stood here and left since arrived here all the same: their
        // arrival, once.
        if (!leftAfterStanding.isEmpty())
            saveArrivals(claims, stays, room, leftAfterStanding);
        for (const auto& [why, names] : std::as_const(notRegistered))
            m_notRegistered.append(CheckInNotRegisteredText(room, names, why));
        for (const auto& [why, names] : std::as_const(notFinished))
            m_notRegistered.append(CheckInNotFinishedText(room, names, why));
        if (!in.isEmpty()) {
            // Told once the settling is through, in one box; each guest found
            // checked in is remembered, under his room, made by the clerk who
            // made the check-in, with his folio: the place a click reads to know
            // whether he still stands in a stay (CheckInGuestStanding).
            QList<ToldWrite> told;
            for (const auto& guest : in) {
                const QString equal = CheckInGuestDigest(guest.second);
                if (!equal.isEmpty())
                    told.append(ToldWrite{CheckInGuestsScope(), equal, kept.operatorName, room, QDate(),
                                          FolioRegisterDatabase(), kFolioRegisterItem, kept.folioOf(guest.second)});
                // His new folio was entered before the stay: it stands for the
                // check-in.
                const QString folio = kept.folioOf(guest.second);
                if (batchFolios.unsettled.remove(folio))
                    batchFolios.claimed.insert(folio);
            }
            // In the room: checked in. The room record counts its stay with the
            // registration's status (a status set meanwhile gives way to theirs,
            // logged), and each guest arrives once. What stops here is finished
            // by whoever comes next.
            const OccupiedStatus shown = stays.RestoreOccupiedStatus(room, ElementStatus(kept.element));
            if (shown.outcome == OccupiedStatus::Outcome::Unread)
                ShowRoomReadFailed(room);
            m_unknown = m_unknown || shown.outcome == OccupiedStatus::Outcome::Unconfirmed;
            const bool arrived = shown.ok() && saveArrivals(claims, stays, room, in);
            m_savedFound.append({room, in});
            m_foundTold.append(told);
            if (!arrived) {
                MarkStood(room);
                if (!m_unknown)
                    tavo::ui::Messages().showMessage(StoodUnfinishedMessage(room), QStringLiteral("提示"));
                return false;
            }
            if (!m_done.contains(room))
                m_done.append(room);
        }
        return true;
    });
    if (!settled)
        return false;
    // What stays kept of the room: those whose check-in waits on whether it
    // stood, and, begun, those this click registers again, until the click
    // writes them or gives them up.
    QList<QPair<QString, QString>> keep = *nowhere;
    if (kept.begun)
        keep += again;
    if (keep.isEmpty()) {
        DropCheckInRoom(room);
    } else if (keep.size() != guests.size()) {
        KeptCheckInRoom rest = kept;
        rest.element = ElementOf(keep);
        KeepCheckInRoom(rest);
    }
    if (kept.begun && !again.isEmpty()) {
        KeptCheckInRoom handed = kept;
        handed.element = ElementOf(again);
        m_handed.insert(room, handed);
        m_handedAll.insert(room, handed);
    }
    // Registered again there, they take the folio they had.
    KeptCheckInRoom had = kept;
    noteFoliosOf(had, batchFolios);
    takeFolioHad(had, again, text);
    return noteAgainElsewhere(room, again);
}

void CheckInCommit::noteFoliosOf(KeptCheckInRoom& kept, const CheckInFolios& folios) const
{
    kept.claimed.clear();
    kept.unsettled.clear();
    for (const auto& [tag, block] : CompleteBlocks(kept.element)) {
        const QString folio = kept.folioOf(block);
        if (folios.claimed.contains(folio))
            kept.claimed.insert(folio);
        else if (folios.unsettled.contains(folio))
            kept.unsettled.insert(folio);
    }
}

CheckInCommit::Finish CheckInCommit::finishKept(const KeptCheckInRoom& kept, CheckInFolios& batchFolios,
                                                QString& text)
{
    // Judged already (settleRoom): none of its guests stands anywhere, and
    // nothing kept them from this room when they were judged.
    const QString& room = kept.room;
    const QList<QPair<QString, QString>> here = CompleteBlocks(kept.element);
    const QString element = ElementOf(here);
    const auto notRegistered = [&](const QString& why) {
        DropCheckInRoom(room);
        m_notRegistered.append(CheckInNotRegisteredText(room, NamesOf(here), why));
        return Finish::NotRegistered;
    };
    // Its folio settled since: as judged so (settleRoom).
    const auto settledFolio = [&](const QString& folio) {
        const QString why = QStringLiteral("结账号%1已结清").arg(folio);
        if (!kept.begun)
            return notRegistered(why);
        if (!giveUp(kept, here))
            return Finish::Stopped;
        DropCheckInRoom(room);
        m_notRegistered.append(CheckInNotFinishedText(room, NamesOf(here), why));
        return Finish::NotRegistered;
    };

    // Under the batch's new folios, as the click that kept it would have
    // written it: its existing folios claimed, the new ones claimed by the
    // first room that writes them.
    CheckInFolios* const clickFolios = std::exchange(m_newFolios, &batchFolios);
    const QSet<QString> clickInUse = std::exchange(m_inUse, batchFolios.claimed + batchFolios.unsettled);
    const auto restore = [&] {
        m_newFolios = clickFolios;
        m_inUse = clickInUse;
    };
    FolioClaims claims(m_api, m_login);
    claims.takeOwnLeftovers();
    std::optional<CheckFailure> refusal;
    QString closedFolio;
    const ClaimTake taken = claims.takeStable([&]() -> std::optional<QStringList> {
        QStringList open;
        refusal = sortFolios(OneRoom(room, element), &open, &closedFolio);
        if (refusal)
            return std::nullopt;
        return open;
    });
    if (taken != ClaimTake::Taken) {
        restore();
        if (refusal && !closedFolio.isEmpty())
            return settledFolio(closedFolio);
        if (refusal)
            tavo::ui::Messages().showMessage(refusal->text, refusal->title);
        else
            TellClaimsNotTaken(taken, claims, kClaimsFailed, kUnfinishedTitle);
        return Finish::Stopped;
    }
    // The click's own stop marks stay its own.
    const QString failedBefore = std::exchange(m_failed, QString());
    m_taken.clear();
    m_statusRoom.clear();
    m_statusNow.clear();
    m_settled.clear();
    m_stood.clear();
    m_keeping = false;
    m_batch = kept.batch;
    m_batchStood = true;
    m_place = kept.place;
    m_batchKeptAt = kept.keptAt;
    m_keptStatusBefore = kept.begun ? kept.statusBefore : QString();
    const qsizetype renumberedBefore = m_renumbered.size();
    const bool whole = commitRoom(claims, room, element, kept.listed);
    m_keptStatusBefore.clear();
    claims.release();
    restore();
    const QString taken_ = std::exchange(m_taken, QString());
    const QString statusRoom = std::exchange(m_statusRoom, QString());
    const QString statusNow = std::exchange(m_statusNow, QString());
    const QString settled = std::exchange(m_settled, QString());
    const QString stoodRoom = std::exchange(m_stood, QString());
    m_failed = failedBefore;
    // The folio numbers its guests got.
    QString written = element;
    for (qsizetype n = renumberedBefore; n < m_renumbered.size(); ++n) {
        const auto& [from, to] = m_renumbered.at(n);
        written = tavo::GetTagValue(RenumberFolio(OneRoom(room, written), from, to), room);
        text = RenumberFolio(text, from, to);
    }
    const QList<QPair<QString, QString>> stored = CompleteBlocks(written);
    // Its guests found in their beds already are told with the room, once.
    m_foundIn.removeIf([&room](const FoundRoom& found) { return found.room == room; });
    if (whole || stoodRoom == room) {
        // Checked in: told in the settling's box, each guest remembered as
        // told (a click registering him again asks).
        m_savedFound.append({room, stored});
        for (const auto& guest : stored) {
            const QString equal = CheckInGuestDigest(guest.second);
            if (!equal.isEmpty())
                m_foundTold.append(ToldWrite{CheckInGuestsScope(), equal, kept.operatorName, room, QDate(),
                                             FolioRegisterDatabase(), kFolioRegisterItem, kept.folioOf(guest.second)});
        }
        if (whole) {
            DropCheckInRoom(room);
            if (!m_done.contains(room))
                m_done.append(room);
            return Finish::Done;
        }
        // Its guests stand, a later step stopped: kept for whoever comes next.
        MarkStood(room);
        if (!m_unknown)
            tavo::ui::Messages().showMessage(StoodUnfinishedMessage(room), QStringLiteral("提示"));
        return Finish::Stopped;
    }
    if (!taken_.isEmpty() || !statusRoom.isEmpty() || !settled.isEmpty()) {
        // It can no longer be checked in here. Taken back whole, it is named
        // and forgotten; a take-back that did not go through stays kept.
        if (m_keeping) {
            tellUnknown();
            return Finish::Stopped;
        }
        if (!taken_.isEmpty()) {
            // Its bed taken before this settling wrote anything: what the
            // click that began it entered leaves the folio register.
            if (kept.begun && !giveUp(kept, here))
                return Finish::Stopped;
            return notRegistered(QStringLiteral("床位已被其他工作站登记"));
        }
        if (!statusRoom.isEmpty())
            return notRegistered(QStringLiteral("房态已改为%1").arg(statusNow));
        return settledFolio(settled);
    }
    // Stopped (told): what it wrote, if anything, stays kept; not begun, it
    // stays kept as it was, for the next settling.
    return Finish::Stopped;
}

Standing CheckInCommit::guestStanding(const ToldWrite& told, const QString& name, QString* standsIn)
{
    // Told before the place was kept: taken as standing.
    if (told.key.isEmpty())
        return Standing::Stands;
    // He stands where his folio names him and the room's stay holds him:
    // moved by a room change, he stands in his new room; checked out, his
    // folio names him nowhere.
    const FolioListing listing = m_folios.FolioGuestsNow(told.key);
    if (!listing.answered)
        return Standing::NotRead;
    QStringList rooms;
    if (listing.everyone || ListsGuestName(listing.rooms.value(told.naming), name))
        rooms.append(told.naming);
    for (auto it = listing.rooms.cbegin(); it != listing.rooms.cend(); ++it)
        if (!rooms.contains(it.key()) && ListsGuestName(it.value(), name))
            rooms.append(it.key());
    for (const QString& room : rooms) {
        const CheckedRead stay = ReadKfrzxx(m_api, room);
        if (!stay.answered())
            return Standing::NotRead;
        for (int n = 1; n <= 10; ++n) {
            if (CheckInGuestDigest(tavo::GetTagValue(stay.value, GuestTag(n))) == told.equal) {
                *standsIn = room;
                return Standing::Stands;
            }
        }
    }
    return Standing::Gone;
}

void CheckInCommit::askAgain(QString& text, QList<ChosenRoom>& chosen)
{
    const RegisterThrough through(m_folios, m_api);
    const auto leave = [&](const QString& room, const QString& element) {
        if (CompleteBlocks(element).isEmpty()) {
            text = tavo::ClientTag::SetTagValue(text, room, QString());
            chosen.erase(std::remove_if(chosen.begin(), chosen.end(),
                                        [&room](const ChosenRoom& row) { return row.room == room; }),
                         chosen.end());
        } else {
            text = tavo::ClientTag::SetTagValue(text, room, element);
        }
    };
    // The guests the clerk's 否 left out, by room, for the click's last
    // message.
    const auto noteLeftOut = [this](const QString& room, const QPair<QString, QString>& guest) {
        for (FoundRoom& out : m_leftOut) {
            if (out.room == room) {
                out.guests.append(guest);
                return;
            }
        }
        m_leftOut.append({room, {guest}});
    };
    // The new folios whose paying guest the clerk left out.
    QSet<QString> unpaid;
    for (const QString& room : RegistrationRooms(text)) {
        // Only what this click commits.
        if (std::none_of(chosen.cbegin(), chosen.cend(), [&room](const ChosenRoom& row) { return row.room == room; }))
            continue;
        QString element = tavo::GetTagValue(text, room);
        bool left = false;
        for (const auto& [tag, block] : CompleteBlocks(element)) {
            const QString guest = tavo::TrimBlanks(tavo::GetTagValue(block, QStringLiteral("客人姓名")));
            QString standsIn;
            // Whether his told check-in stands could not be read: he is left
            // out, and named once the others are done.
            bool unread = false;
            // Asked: his answer decides his own registration only; the
            // click's last message names what it stored and left out. A
            // kept guest registered again in his own room who stands in
            // another is asked about the room he stands in.
            const auto elsewhere = m_againElsewhere.constFind(CheckInGuestDigest(block));
            StoreAgain answer = StoreAgain::NotAsked;
            if (elsewhere != m_againElsewhere.cend()) {
                ToldWrite where;
                where.naming = elsewhere.value();
                answer = tavo::ui::Messages().askNoByDefault(CheckInAgainQuestion(guest, where), kStoreAgainTitle,
                                                             tavo::ui::MsgIcon::Question) == tavo::ui::MsgAnswer::Yes
                             ? StoreAgain::Yes
                             : StoreAgain::No;
            } else {
                answer = AskBeforeStoringPartAgain(
                    CheckInGuestsScope(), CheckInGuestDigest(block),
                    [&](const ToldWrite& told) {
                        ToldWrite now = told;
                        if (!standsIn.isEmpty())
                            now.naming = standsIn;
                        return CheckInAgainQuestion(guest, now);
                    },
                    [&](const ToldWrite& told) { return guestStanding(told, guest, &standsIn); }, &unread);
            }
            if (answer == StoreAgain::Yes || (answer == StoreAgain::No && !unread))
                m_asked = true;
            if (answer != StoreAgain::No)
                continue;
            if (unread && !m_unreadGuests.contains(guest))
                m_unreadGuests.append(guest);
            if (!unread)
                noteLeftOut(room, {tag, block});
            element = tavo::ClientTag::SetTagValue(element, tag, QString());
            left = true;
            // A folio that is not open yet takes its paying guest from this
            // registration: without him it would be made with nobody paying.
            const QString folio = tavo::TrimBlanks(tavo::GetTagValue(block, kFolioTag));
            if (tavo::Val(tavo::GetTagValue(block, QStringLiteral("付费客人"))) > 0 && !folio.isEmpty() &&
                !m_newFolios->claimed.contains(folio) && m_folios.FolioStatus(folio) != FolioStanding::Open)
                unpaid.insert(folio);
        }
        if (left)
            leave(room, element);
    }
    if (unpaid.isEmpty())
        return;
    // That folio's check-in stops before anything of it is written: its
    // other guests leave this click too, and the clerk is told why.
    bool others = false;
    for (const QString& room : RegistrationRooms(text)) {
        QString element = tavo::GetTagValue(text, room);
        bool left = false;
        for (const auto& [tag, block] : CompleteBlocks(element)) {
            if (!unpaid.contains(tavo::TrimBlanks(tavo::GetTagValue(block, kFolioTag))))
                continue;
            element = tavo::ClientTag::SetTagValue(element, tag, QString());
            left = others = true;
            noteLeftOut(room, {tag, block});
        }
        if (left)
            leave(room, element);
    }
    if (others) {
        tavo::ui::Messages().showMessage(kPayingGuestLeftOut, kNotSavedThisTimeTitle);
        m_payingLeftOutTold = true;
    }
}

void CheckInCommit::takeFolioHad(const KeptCheckInRoom& kept, const QList<QPair<QString, QString>>& again,
                                 QString& text)
{
    const QString& room = kept.room;
    const QString element = tavo::GetTagValue(text, room);
    QList<QPair<QString, QString>> renames;
    for (const auto& [tag, block] : CompleteBlocks(element)) {
        for (const auto& guest : again) {
            if (!SamePerson(guest.second, block))
                continue;
            const QString from = kept.folioOf(block);
            const QString to = kept.folioOf(guest.second);
            // A folio settled meanwhile is his no longer: he goes in under
            // the one the form gave him.
            if (from != to && folioStanding(to) == FolioStanding::Closed)
                continue;
            if (from != to && m_newFolios->made.contains(from) &&
                std::none_of(renames.cbegin(), renames.cend(), [&](const auto& r) { return r.first == from; }))
                renames.append({from, to});
            // The folio he had is this check-in's as it was: one it made
            // stands for it, one whose claim got no answer is claimed again.
            if (from == to || m_newFolios->made.contains(from)) {
                if (kept.claimed.contains(to))
                    m_newFolios->claimed.insert(to);
                else if (kept.unsettled.contains(to))
                    m_newFolios->unsettled.insert(to);
            }
        }
    }
    for (const auto& [from, to] : renames) {
        text = RenumberFolio(text, from, to);
        m_renumbered.append({from, to});
        m_newFolios->made.remove(from);
    }
}

std::optional<QPair<QString, QString>> CheckInCommit::standingOf(const QString& block)
{
    const QString equal = CheckInGuestDigest(block);
    if (equal.isEmpty())
        return QPair<QString, QString>();
    // One look per settling at every room that holds guests.
    if (!m_standing) {
        const std::optional<QMap<QString, QString>> stays = RoomStayService(m_api, m_login).ReadOccupiedStays();
        if (!stays)
            return std::nullopt;
        QMap<QString, QPair<QString, QString>> rooms;
        for (auto it = stays->cbegin(); it != stays->cend(); ++it) {
            for (int n = 1; n <= 10; ++n) {
                const QString there = tavo::GetTagValue(it.value(), GuestTag(n));
                const QString held = CheckInGuestDigest(there);
                if (!held.isEmpty() && !rooms.contains(held))
                    rooms.insert(held, {it.key(), there});
            }
        }
        m_standing = rooms;
    }
    return m_standing->value(equal);
}

std::optional<QString> CheckInCommit::listedElsewhere(const QString& folio, const QString& room, const QString& block)
{
    if (folio.isEmpty())
        return QString();
    if (!m_folioListings.contains(folio))
        m_folioListings.insert(folio, m_folios.FolioGuestsNow(folio));
    const FolioListing listing = m_folioListings.value(folio);
    if (!listing.answered) {
        m_folioListings.remove(folio);
        return std::nullopt;
    }
    const QString name = tavo::GetTagValue(block, QStringLiteral("客人姓名"));
    for (auto it = listing.rooms.cbegin(); it != listing.rooms.cend(); ++it)
        if (it.key() != room && ListsGuestName(it.value(), name))
            return it.key();
    return QString();
}

bool CheckInCommit::noteAgainElsewhere(const QString& room, const QList<QPair<QString, QString>>& again)
{
    for (const auto& guest : again) {
        const std::optional<QPair<QString, QString>> standing = standingOf(guest.second);
        if (!standing) {
            ShowRoomReadFailed(room);
            return false;
        }
        if (!standing->first.isEmpty() && standing->first != room)
            m_againElsewhere.insert(CheckInGuestDigest(guest.second), standing->first);
    }
    return true;
}

bool CheckInCommit::countAgain(RoomStayService& stays, const KeptCheckInRoom& kept, const QString& stay)
{
    // None of its guests in the room: its record, written before the stay,
    // may count them. It counts the stay again, and a room left empty gets
    // back the status it had unless the board set another since.
    const QString& room = kept.room;
    const CheckedRead record = stays.ReadRoom(room);
    if (record.outcome != ReadOutcome::Found) {
        ShowRoomReadFailed(room);
        return false;
    }
    const QString ours = tavo::TrimBlanks(ElementStatus(kept.element));
    if (tavo::Val(tavo::GetTagValue(record.value, kRoomGuestsTag)) != StayGuestCount(stay)) {
        const int saved = stays.SaveOccupancy(room, record.value, [&](const QString& now, int count) {
            const QString counted = tavo::ClientTag::SetTagValue(now, kRoomGuestsTag, QString::number(count));
            const bool back = count == 0 && !tavo::TrimBlanks(kept.statusBefore).isEmpty() &&
                              tavo::TrimBlanks(tavo::GetTagValue(now, kRoomStatusTag)) == ours;
            return back ? tavo::ClientTag::SetTagValue(counted, kRoomStatusTag, kept.statusBefore) : counted;
        });
        if (saved != 0)
            return false;
    }
    // Guests of another desk left in the room show in it.
    return !StayHasGuest(stay) || showsWhoStays(stays, room);
}

ClaimTake CheckInCommit::takeKeptFolios(FolioClaims& claims, const KeptCheckInRoom& kept,
                                        const QList<QPair<QString, QString>>& guests)
{
    return claims.takeStable([&]() -> std::optional<QStringList> {
        QStringList open;
        for (const auto& guest : guests) {
            const QString folio = kept.folioOf(guest.second);
            if (folio.isEmpty() || open.contains(folio))
                continue;
            const FolioStanding standing = m_folios.FolioStatus(folio);
            if (standing == FolioStanding::Unknown)
                return std::nullopt;
            if (standing == FolioStanding::Open)
                open.append(folio);
        }
        return open;
    });
}

bool CheckInCommit::withdraw(const QString& guests, const QString& room)
{
    QList<FolioKeptOpen> keptOpen;
    const bool withdrawn = m_folios.WithdrawGuests(guests, room, &keptOpen);
    for (const FolioKeptOpen& open : std::as_const(keptOpen)) {
        const QString told = FolioKeptOpenText(open.folio, open.posted);
        if (!m_keptOpen.contains(told))
            m_keptOpen.append(told);
    }
    return withdrawn;
}

bool CheckInCommit::underKeptFolios(const KeptCheckInRoom& kept, const QList<QPair<QString, QString>>& guests,
                                    const std::function<bool(FolioClaims&, RoomStayService&)>& work)
{
    FolioClaims claims(m_api, m_login);
    claims.takeOwnLeftovers();
    const ClaimTake taken = takeKeptFolios(claims, kept, guests);
    if (taken != ClaimTake::Taken) {
        TellClaimsNotTaken(taken, claims, kClaimsFailed, kUnfinishedTitle);
        return false;
    }
    const RegisterThrough through(m_folios, claims.api());
    RoomStayService stays(claims.api(), m_login);
    if (!work(claims, stays))
        return false;
    claims.release();
    return true;
}

bool CheckInCommit::giveUp(const KeptCheckInRoom& kept, const QList<QPair<QString, QString>>& guests)
{
    // Under the claims of their folios, as a settling takes a room back.
    return underKeptFolios(kept, guests,
                           [&](FolioClaims&, RoomStayService& stays) { return giveUpUnder(stays, kept, guests); });
}

bool CheckInCommit::giveUpUnder(RoomStayService& stays, const KeptCheckInRoom& kept,
                                const QList<QPair<QString, QString>>& guests)
{
    const QString& room = kept.room;
    // Only this check-in's entry for this room leaves each folio, matched by
    // its bed block: another desk's guest in the bed, and the guest's own
    // entry in the room he stands in, stay.
    if (!withdraw(ElementOf(guests), room)) {
        // Whether they left their folios is not known: the next click
        // settles it first.
        tellUnknown();
        return false;
    }
    UnconfirmedWrites& arrivals = m_arrivals->unconfirmed;
    for (const UnconfirmedWrites::Entry& entry : arrivals.entries())
        for (const auto& guest : guests)
            if (entry.subject == ArrivalSubject(guest.second))
                arrivals.drop(entry.database, entry.item, entry.key);
    const CheckedRead stay = stays.ReadStay(room);
    if (stay.outcome == ReadOutcome::Failed) {
        ShowRoomReadFailed(room);
        return false;
    }
    return countAgain(stays, kept, stay.outcome == ReadOutcome::Found ? stay.value : QString());
}

void CheckInCommit::giveUpHandedLeftOut(const QString& text, const QList<ChosenRoom>& chosen)
{
    // The guests the clerk's 否 (or a paying guest's) left out of this click:
    // their room given up for them now, as the settling gives it up.
    for (auto it = m_handed.begin(); it != m_handed.end();) {
        const QList<QPair<QString, QString>> still = registeredAgain(it.value(), text, chosen);
        QList<QPair<QString, QString>> out;
        for (const auto& guest : CompleteBlocks(it.value().element))
            if (!still.contains(guest))
                out.append(guest);
        if (out.isEmpty() || !giveUp(it.value(), out)) {
            ++it;
            continue;
        }
        if (still.isEmpty()) {
            DropCheckInRoom(it.key());
            it = m_handed.erase(it);
            continue;
        }
        it.value().element = ElementOf(still);
        m_handedAll[it.key()].element = it.value().element;
        KeepCheckInRoom(it.value());
        ++it;
    }
}

void CheckInCommit::giveUpHandedStopped()
{
    // The click stopped at a room it registered again before writing it
    // (its bed taken, its status closed, a folio settled), or took back what
    // it wrote of it: given up as the settling gives a room up.
    const QString& room = m_failed;
    if (room.isEmpty() || !m_handedAll.contains(room) || m_keeping)
        return;
    if (room != m_taken && room != m_statusRoom && room != m_settled)
        return;
    const KeptCheckInRoom handed = m_handedAll.value(room);
    if (giveUp(handed, CompleteBlocks(handed.element))) {
        m_handed.remove(room);
        DropCheckInRoom(room);
    } else {
        // Kept as the earlier check-in left it, for whoever comes next.
        m_handed.insert(room, handed);
    }
}

void CheckInCommit::dropKept(const QString& room)
{
    DropCheckInRoom(room);
    if (m_handed.contains(room))
        KeepCheckInRoom(m_handed.value(room));
}

void CheckInCommit::keepHandedAgain()
{
    // What the click neither wrote nor gave up stays kept as it was.
    for (const KeptCheckInRoom& handed : std::as_const(m_handed))
        KeepCheckInRoom(handed);
}

}  // namespace hostra

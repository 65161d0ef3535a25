#include "client/frontdesk/rules/CheckInCommit.h"

#include "client/common/rules/CategoryRules.h"
#include "client/core/ClockService.h"
#include "client/frontdesk/rules/DeskClaims.h"
#include "client/frontdesk/rules/FolioNumber.h"
#include "client/frontdesk/rules/RoomRecordService.h"
#include "client/frontdesk/rules/GuestBlock.h"
#include "client/frontdesk/rules/RoomStatusRules.h"
#include "client/frontdesk/rules/RoomStayService.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"
#include "shared/ui/MessageSink.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <algorithm>

namespace hostra {

namespace {

const QString kPhotoTags[] = {QStringLiteral("证件照片"), QStringLiteral("人像照片")};
const QString kFolioTag = QStringLiteral("结账号");
const QString kVacantStatus = QStringLiteral("空房");
const QString kSellableCategory = QStringLiteral("可售房态");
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

}  // namespace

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

std::optional<QString> PrepareRegistration(ProtocolApi& api, LoginState& login, const QString& buffer,
                                           const QList<ChosenRoom>& chosen)
{
    RoomStayService stays(api, login);
    QString result = buffer;
    for (const ChosenRoom& row : chosen) {
        const CheckedRead stay = stays.ReadStay(row.room);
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

std::optional<CheckFailure> CheckInCommit::sortFolios(const QString& text, QStringList* open)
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
                if (!own)
                    return FolioSettledFailure(folio);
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
    m_failed.clear();
    m_taken.clear();
    m_settled.clear();
    m_statusRoom.clear();
    m_statusNow.clear();
    m_photoFailures.clear();
    m_renumbered.clear();
    m_sellable.reset();
    if (chosen.isEmpty())
        return Result::NothingChosen;
    // Only the desk's own registration is committed.
    QString text = buffer.owner() == RegistrationOwner::CheckIn ? buffer.text() : QString();
    QStringList chosenRooms;
    for (const ChosenRoom& row : chosen)
        chosenRooms << row.room;
    if (!text.isEmpty() && RegistrationRooms(text) != RegistrationRooms(PruneRegistration(text, chosenRooms))) {
        tavo::ui::Messages().showMessage(QStringLiteral("登记信息与已选客房不一致，请重新登记！"),
                                         QStringLiteral("请确认"));
        return Result::Refused;
    }
    if (const std::optional<CheckFailure> failure = CheckRegistration(text, chosen)) {
        tavo::ui::Messages().showMessage(failure->text, failure->title);
        return Result::Refused;
    }
    // Guests going into a folio that exists are entered under its claim:
    // the folios named are asked where they stand, the open ones claimed,
    // and asked again; a folio held at another desk stops the check-in
    // before any write, and one settled meanwhile takes no guest. The new
    // folios are noted for their own claim, made by their first room.
    FolioClaims claims(m_api, m_login);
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
        return Result::Refused;
    }
    text = CleanSharedRooms(text, chosen);
    buffer.setText(text);

    m_inUse = RegistrationFolios(text);
    for (const QString& room : RegistrationRooms(text)) {
        QString listed;
        for (const ChosenRoom& row : chosen)
            if (row.room == room)
                listed = row.status;
        const qsizetype renumberedBefore = m_renumbered.size();
        const bool whole = commitRoom(claims, room, tavo::GetTagValue(text, room), listed);
        // A number taken instead of one another desk held goes into the rest
        // of the registration, this room's own included when it stopped.
        for (qsizetype n = renumberedBefore; n < m_renumbered.size(); ++n)
            text = RenumberFolio(text, m_renumbered.at(n).first, m_renumbered.at(n).second);
        buffer.setText(text);
        if (!whole) {
            m_failed = room;
            break;
        }
        m_done << room;
        text = tavo::ClientTag::SetTagValue(text, room, QString());
        buffer.setText(tavo::TrimBlanks(text).isEmpty() ? QString() : text);
        chosen.erase(std::remove_if(chosen.begin(), chosen.end(),
                                    [&room](const ChosenRoom& row) { return row.room == room; }),
                     chosen.end());
    }
    claims.release();

    if (!m_done.isEmpty()) {
        m_login.SaveLogRec(QStringLiteral("入住登记"),
                           QString::number(m_done.size()) + QStringLiteral("间客房:") + m_done.join(QLatin1Char(',')));
    }
    if (!m_statusRoom.isEmpty()) {
        tavo::ui::Messages().showMessage(RoomStatusChangedMessage(m_statusRoom, m_statusNow), kUnfinishedTitle);
    } else if (!m_taken.isEmpty()) {
        tavo::ui::Messages().showMessage(RoomTakenMessage(m_taken), kUnfinishedTitle);
    } else if (!m_settled.isEmpty()) {
        const CheckFailure settled = FolioSettledFailure(m_settled);
        tavo::ui::Messages().showMessage(settled.text, settled.title);
    } else if (!m_failed.isEmpty()) {
        const QString done = m_done.isEmpty() ? QStringLiteral("无") : m_done.join(QLatin1Char(','));
        tavo::ui::Messages().showMessage(QStringLiteral("已完成登记的客房：") + done + QStringLiteral("；客房：") +
                                             m_failed + QStringLiteral(" 登记未完成，请重试！"),
                                         kUnfinishedTitle);
    }
    if (!m_photoFailures.isEmpty()) {
        tavo::ui::Messages().showMessage(QStringLiteral("以下客人的照片未能上传：") +
                                             m_photoFailures.join(QLatin1Char(',')),
                                         QStringLiteral("注意"));
    }
    return m_failed.isEmpty() ? Result::Done : Result::Stopped;
}

std::optional<bool> CheckInCommit::soldOut(ProtocolApi& api, const QString& status, const QString& listed,
                                           const QString& own)
{
    // Outside the board an empty status reads as 空房.
    const auto named = [](const QString& s) {
        const QString trimmed = tavo::TrimBlanks(s);
        return trimmed.isEmpty() ? kVacantStatus : trimmed;
    };
    const QString now = named(status);
    // A status a check-in gives (another desk's guests came in): the beds
    // decide.
    if (now == named(listed) || now == named(own) || IsDeskOnlyStatus(now))
        return false;
    if (!m_sellable) {
        bool answered = true;
        const QStringList sellable = ParaListEntries(api, CategoryDatabase(), kSellableCategory, &answered);
        if (!answered)
            return std::nullopt;
        m_sellable = sellable;
    }
    return !m_sellable->contains(now);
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
    if (!m_folios.WithdrawGuests(entered, room))
        return false;
    // The room's own status stays; 住客数 counts the stay as it stands.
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
    const CheckedRead stay = stays.ReadStayOfFolios(room, m_folios, true);
    if (stay.outcome == ReadOutcome::Failed) {
        ShowRoomReadFailed(room);
        return false;
    }
    QList<QPair<QString, QString>> blocks = CompleteBlocks(element);
    const QString read = stay.outcome == ReadOutcome::Found ? stay.value : QString();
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
    QStringList newOrder;
    QMap<QString, QList<QPair<QString, QString>>> newGuests;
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
            return false;
        if (result == kRegisterClosed) {
            // Settled meanwhile (a folio left without rooms is closed by the
            // night audit without a claim): none of the room's guests stays
            // entered.
            m_folios.WithdrawGuests(enteredOf(), room);
            m_settled = folio;
            return false;
        }
    }
    for (const QString& folio : newOrder) {
        const std::optional<QString> got = claimNewFolio(folio, newGuests.value(folio), room);
        if (!got)
            return false;
        if (*got == folio)
            continue;
        m_inUse.insert(*got);
        for (auto& [tag, block] : stored)
            if (tavo::TrimBlanks(tavo::GetTagValue(block, kFolioTag)) == folio)
                block = tavo::ClientTag::SetTagValue(block, kFolioTag, *got);
        for (auto& [tag, block] : blocks)
            if (tavo::TrimBlanks(tavo::GetTagValue(block, kFolioTag)) == folio)
                block = tavo::ClientTag::SetTagValue(block, kFolioTag, *got);
    }
    // The room's record before its stay: 住客数 counts the stay's guests
    // with those entering it, and the room takes their status, so that
    // whatever stops the check-in a room holding them is never shown empty.
    // A status set meanwhile to one that cannot be sold refuses the room:
    // guests an earlier click put in its stay leave it and their folios
    // again.
    bool unread = false;
    int counted = -1;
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
        counted = guests;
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
        if (now.outcome == ReadOutcome::Found)
            takeOutAgain(stays, room, stayNow, now.value, stored);
        return false;
    };
    const int recorded = stays.SaveOccupancyIf(room, record.value, occupied, QString(), [&](const QString& current) {
        return StayGuestCount(intoBeds(current, stored).value_or(current));
    });
    if (recorded == kStayWriteRefused)
        return refusedByStatus(read);
    if (recorded != 0)
        return false;

    const GuardedWrite written =
        stays.ChangeStay(room, read, [&](const QString& current) { return intoBeds(current, stored); });
    if (written.outcome == GuardedOutcome::Refused) {
        // Another desk took a bed meanwhile: undone in reverse, the room's
        // record counted on its stay again (emptied, with the status it had),
        // then what this commit entered in the register for the room.
        stays.SaveOccupancy(room, recordWritten, [&](const QString& current, int guests) {
            const QString again = tavo::ClientTag::SetTagValue(current, kRoomGuestsTag, QString::number(guests));
            return guests > 0 ? again : tavo::ClientTag::SetTagValue(again, kRoomStatusTag, statusRead);
        });
        m_folios.WithdrawGuests(enteredOf(), room);
        m_taken = room;
        return false;
    }
    if (!written.written())
        return false;

    // The record once more, on the stay as written: another desk's guests
    // who came in meanwhile are counted too, and a status set meanwhile to
    // one that cannot be sold (the room looked empty before its stay took
    // the guests) refuses the room: its guests leave the stay and their
    // folios again.
    const CheckedRead after = stays.ReadRoom(room);
    if (after.outcome != ReadOutcome::Found) {
        ShowRoomReadFailed(room);
        return false;
    }
    if (!SameRecordValue(after.value, recordWritten) || StayGuestCount(written.value) != counted) {
        const int saved = stays.SaveOccupancyIf(room, after.value, occupied);
        if (saved == kStayWriteRefused)
            return refusedByStatus(written.value);
        if (saved != 0)
            return false;
    }

    return saveArrivals(stays, room, stored);
}

bool CheckInCommit::saveArrivals(RoomStayService& stays, const QString& room,
                                 const QList<QPair<QString, QString>>& guests)
{
    // The room is done only with every guest's arrival; the next click of a
    // room stopped here writes only those still missing, and settles first
    // the ones whose answer never came, so no guest arrives twice.
    const auto writtenBefore = [this](const QString& database, const QString& block) {
        const QString blockRoom = tavo::TrimBlanks(tavo::GetTagValue(block, QStringLiteral("房间号")));
        return std::any_of(m_arrivals->written.cbegin(), m_arrivals->written.cend(), [&](const auto& entry) {
            return entry.database == database && SameGuest(entry.block, block) &&
                   tavo::TrimBlanks(tavo::GetTagValue(entry.block, QStringLiteral("房间号"))) == blockRoom;
        });
    };
    for (const auto& guest : guests) {
        const QString database =
            RoomStayService::ArrivalsDatabase(tavo::GetTagValue(guest.second, QStringLiteral("入住日期")));
        // A block without a usable date has no arrivals to go into.
        if (database.isEmpty() || writtenBefore(database, guest.second))
            continue;
        const NumberClaim arrival = stays.SaveArrival(guest.second, &m_arrivals->unconfirmed);
        if (arrival.claimed()) {
            m_arrivals->written.append({database, arrival.key, guest.second});
            continue;
        }
        if (arrival.result == ClaimResult::Unknown)
            tavo::ui::Messages().showMessage(SaveUnconfirmedText(), kSaveUnconfirmedTitle);
        return false;
    }
    // The room is whole: what was kept of its arrivals is done with.
    m_arrivals->written.removeIf([&room](const CheckInArrivals::Written& entry) {
        return tavo::TrimBlanks(tavo::GetTagValue(entry.block, QStringLiteral("房间号"))) == room;
    });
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
        if (api.UploadFile(local, server) != 0 && api.UploadFile(local, server) != 0) {
            result = tavo::ClientTag::SetTagValue(result, tag, QString());
            const QString guest = tavo::GetTagValue(block, QStringLiteral("客人姓名"));
            if (!m_photoFailures.contains(guest))
                m_photoFailures << guest;
        }
        QFile::remove(local);
    }
    return result;
}

}  // namespace hostra

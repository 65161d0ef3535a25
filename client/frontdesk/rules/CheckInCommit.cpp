#include "client/frontdesk/rules/CheckInCommit.h"

#include "client/frontdesk/rules/DeskClaims.h"
#include "client/frontdesk/rules/GuestBlock.h"
#include "client/frontdesk/rules/RoomRecordService.h"
#include "client/frontdesk/rules/RoomStayService.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"
#include "shared/ui/MessageSink.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace hostra {

namespace {

const QString kPhotoTags[] = {QStringLiteral("证件照片"), QStringLiteral("人像照片")};
const QString kUnfinishedTitle = QStringLiteral("登记未完成");
// The claims could not be settled (a request went unanswered): nothing written.
const QString kClaimsFailed = QStringLiteral("结账号占用未能确认，登记未完成，请重试！");

}  // namespace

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

CheckInCommit::CheckInCommit(ProtocolApi& api, LoginState& login, FolioRegisterApi& folios,
                             std::function<QString(const QString&)> localPhotoPath, CheckInArrivals* arrivals)
    : m_api(api),
      m_login(login),
      m_folios(folios),
      m_localPhotoPath(std::move(localPhotoPath)),
      m_arrivals(arrivals ? arrivals : &m_ownArrivals)
{
}

CheckInCommit::Result CheckInCommit::run(RegistrationBuffer& buffer, QList<ChosenRoom>& chosen)
{
    m_done.clear();
    m_failed.clear();
    m_taken.clear();
    m_settled.clear();
    m_photoFailures.clear();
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
    // before any write, and one settled meanwhile takes no guest.
    FolioClaims claims(m_api, m_login);
    std::optional<CheckFailure> refusal;
    const ClaimTake taken = claims.takeStable([&]() -> std::optional<QStringList> {
        QStringList open;
        refusal = CheckFoliosOpen(text, m_folios, &open);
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

    for (const QString& room : RegistrationRooms(text)) {
        if (!commitRoom(claims, room, tavo::GetTagValue(text, room))) {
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
    if (!m_taken.isEmpty()) {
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

bool CheckInCommit::commitRoom(FolioClaims& claims, const QString& room, const QString& element)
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
    const CheckedRead stay = stays.ReadStay(room);
    if (stay.outcome == ReadOutcome::Failed) {
        ShowRoomReadFailed(room);
        return false;
    }
    const QList<QPair<QString, QString>> blocks = CompleteBlocks(element);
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

    QList<QPair<QString, QString>> stored;
    QString entered;
    for (const auto& [tag, block] : blocks) {
        const QString uploaded = uploadPhotos(api, block);
        stored.append({tag, uploaded});
        entered = tavo::ClientTag::SetTagValue(entered, tag, uploaded);
    }
    // The folios first: a guest in a room is always in an open folio, and
    // entering the guests again on a retry changes nothing. A folio that
    // exists (claimed above) takes its guests only while it is open, never
    // made anew; a new folio is made by its first guest.
    QString intoNew;
    for (const auto& [tag, block] : stored) {
        const QString folio = tavo::TrimBlanks(tavo::GetTagValue(block, QStringLiteral("结账号")));
        if (!claims.holds(folio)) {
            intoNew = tavo::ClientTag::SetTagValue(intoNew, tag, block);
            continue;
        }
        const int result = m_folios.EnterIntoOpenFolios(tavo::ClientTag::SetTagValue(QString(), tag, block), room);
        if (result == kRegisterFailed)
            return false;
        if (result == kRegisterClosed) {
            // Settled meanwhile (a folio left without rooms is closed by the
            // night audit without a claim): none of the room's guests stays
            // entered.
            m_folios.WithdrawGuests(entered, room);
            m_settled = folio;
            return false;
        }
    }
    if (!intoNew.isEmpty() && m_folios.UpdateJzhByRmRec(intoNew, room) == kRegisterFailed)
        return false;
    const GuardedWrite written =
        stays.ChangeStay(room, read, [&](const QString& current) { return intoBeds(current, stored); });
    if (written.outcome == GuardedOutcome::Refused) {
        // Another desk took a bed meanwhile: what this commit entered in the
        // register for the room goes again.
        m_folios.WithdrawGuests(entered, room);
        m_taken = room;
        return false;
    }
    if (!written.written())
        return false;

    // 住客数 counts the guests of the stay as written, which holds those of
    // another desk too.
    const QString status = ElementStatus(element);
    if (stays.SaveOccupancy(room, record.value, written.value, [&status](const QString& current, int guests) {
            return tavo::ClientTag::SetTagValue(
                tavo::ClientTag::SetTagValue(current, kRoomGuestsTag, QString::number(guests)), kRoomStatusTag, status);
        }) != 0)
        return false;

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
            return entry.database == database && SameGuest(entry.value, block) &&
                   tavo::TrimBlanks(tavo::GetTagValue(entry.value, QStringLiteral("房间号"))) == blockRoom;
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
            m_arrivals->written.append({database, kArrivalItem, arrival.key, guest.second, std::nullopt});
            continue;
        }
        if (arrival.result == ClaimResult::Unknown)
            tavo::ui::Messages().showMessage(kSaveUnconfirmed, kSaveUnconfirmedTitle);
        return false;
    }
    // The room is whole: what was kept of its arrivals is done with.
    m_arrivals->written.removeIf([&room](const UnconfirmedWrites::Entry& entry) {
        return tavo::TrimBlanks(tavo::GetTagValue(entry.value, QStringLiteral("房间号"))) == room;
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

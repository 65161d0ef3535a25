#include "client/frontdesk/rules/CheckInCommit.h"

#include "client/frontdesk/rules/RoomRecordService.h"
#include "client/frontdesk/rules/RoomStayService.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"
#include "shared/ui/MessageSink.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace hostra {

namespace {

const QString kPhotoTags[] = {QStringLiteral("证件照片"), QStringLiteral("人像照片")};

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
                             std::function<QString(const QString&)> localPhotoPath)
    : m_api(api), m_login(login), m_folios(folios), m_localPhotoPath(std::move(localPhotoPath))
{
}

CheckInCommit::Result CheckInCommit::run(RegistrationBuffer& buffer, QList<ChosenRoom>& chosen)
{
    m_done.clear();
    m_failed.clear();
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
    if (const std::optional<CheckFailure> failure = CheckFoliosOpen(text, m_folios)) {
        tavo::ui::Messages().showMessage(failure->text, failure->title);
        return Result::Refused;
    }
    text = CleanSharedRooms(text, chosen);
    buffer.setText(text);

    for (const QString& room : RegistrationRooms(text)) {
        if (!commitRoom(room, tavo::GetTagValue(text, room))) {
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

    if (!m_done.isEmpty()) {
        m_login.SaveLogRec(QStringLiteral("入住登记"),
                           QString::number(m_done.size()) + QStringLiteral("间客房:") + m_done.join(QLatin1Char(',')));
    }
    if (!m_failed.isEmpty()) {
        const QString done = m_done.isEmpty() ? QStringLiteral("无") : m_done.join(QLatin1Char(','));
        tavo::ui::Messages().showMessage(QStringLiteral("已完成登记的客房：") + done + QStringLiteral("；客房：") +
                                             m_failed + QStringLiteral(" 登记未完成，请重试！"),
                                         QStringLiteral("登记未完成"));
    }
    if (!m_photoFailures.isEmpty()) {
        tavo::ui::Messages().showMessage(QStringLiteral("以下客人的照片未能上传：") +
                                             m_photoFailures.join(QLatin1Char(',')),
                                         QStringLiteral("注意"));
    }
    return m_failed.isEmpty() ? Result::Done : Result::Stopped;
}

bool CheckInCommit::commitRoom(const QString& room, const QString& element)
{
    RoomStayService stays(m_api, m_login);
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

    QString newStay = stay.outcome == ReadOutcome::Found ? stay.value : QString();
    QList<QPair<QString, QString>> stored;
    QString entered;
    for (const auto& [tag, block] : blocks) {
        const QString uploaded = uploadPhotos(block);
        newStay = tavo::ClientTag::SetTagValue(newStay, tag, uploaded);
        stored.append({tag, uploaded});
        entered = tavo::ClientTag::SetTagValue(entered, tag, uploaded);
    }
    // The folios first: a guest in a room is always in an open folio, and
    // entering the guests again on a retry changes nothing.
    if (m_folios.UpdateJzhByRmRec(entered, room) == kRegisterFailed)
        return false;
    if (stays.SaveRmRec(room, newStay) != 0)
        return false;

    const qint64 guests =
        qint64(std::floor(tavo::Val(tavo::GetTagValue(record.value, kRoomGuestsTag)))) + qint64(blocks.size());
    QString newRecord = tavo::ClientTag::SetTagValue(record.value, kRoomGuestsTag, QString::number(guests));
    newRecord = tavo::ClientTag::SetTagValue(newRecord, kRoomStatusTag, ElementStatus(element));
    if (stays.SaveRmJbRec(room, newRecord) != 0)
        return false;

    // The arrivals are not looked at: the check-in stands.
    for (const auto& guest : stored)
        stays.SaveDtRzKrQd(guest.second);
    return true;
}

QString CheckInCommit::uploadPhotos(const QString& block)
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
        if (m_api.UploadFile(local, server) != 0 && m_api.UploadFile(local, server) != 0) {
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

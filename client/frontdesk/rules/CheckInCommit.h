// The check-in desk's commit: checks the registration of the chosen rooms,
// then writes it room by room (room record and stay read, photos uploaded,
// stay record, room record, arrivals, folios), each room leaving the buffer
// and the chosen list once it is whole. A failure stops before the next
// room; what is left is committed by the next run, never counted twice.
// The guests of a folio that exists are entered under the folio's claim
// (FolioClaims), taken before anything is written: a folio held at another
// desk stops the check-in ("结账号%1正在其他工作站处理，请稍后再试"), and one
// settled meanwhile is never made anew (EnterIntoOpenFolios); a new folio
// is made by its first guest as before. The stay and the room record are
// written by compare-and-set (WriteGuarded): a bed another desk took since
// the registration was prepared is refused, never written over, and 住客数
// is the count of the stay as it stands. A room is done only once each of
// its guests has an arrivals record; an arrival written by an earlier click
// is not written again, and one whose write could not be settled is
// settled first (CheckInArrivals).
#pragma once

#include "client/common/rules/FolioClaims.h"
#include "client/common/rules/SettledWrite.h"
#include "client/core/ProtocolApi.h"
#include "client/frontdesk/rules/CheckInRules.h"
#include "client/frontdesk/rules/FolioRegisterApi.h"
#include "client/frontdesk/rules/RegistrationBuffer.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace hostra {

class RoomStayService;

// The desk's registration: the buffer with a block for every free bed of
// every chosen room, read from each room's current stay. A stay that cannot
// be read is shown ("数据读取失败") and nothing is prepared (std::nullopt),
// since a bed taken by a staying guest must never get a block.
std::optional<QString> PrepareRegistration(ProtocolApi& api, LoginState& login, const QString& buffer,
                                           const QList<ChosenRoom>& chosen);

// The arrivals records of a check-in across the desk's clicks, owned by the
// desk: those written for a room whose commit stopped after them (its next
// click writes none of them again), and those whose write could not be
// settled (its next click settles them first).
struct CheckInArrivals {
    // database, item and key of each arrival written, value its guest block.
    QList<UnconfirmedWrites::Entry> written;
    UnconfirmedWrites unconfirmed;
};

class CheckInCommit {
public:
    enum class Result {
        NothingChosen,
        Refused,  // a check failed (shown); nothing written
        Stopped,  // a room failed (shown); the rooms done are out of the lists
        Done,
    };

    // localPhotoPath turns a photo name of a block into the local file.
    // arrivals, kept by the desk across its clicks (nullptr: this commit's
    // own), must outlive the commit.
    CheckInCommit(ProtocolApi& api, LoginState& login, FolioRegisterApi& folios,
                  std::function<QString(const QString& name)> localPhotoPath, CheckInArrivals* arrivals = nullptr);

    // Commits the buffer for the chosen rooms. On return the buffer and the
    // chosen list hold only what is still to be committed.
    Result run(RegistrationBuffer& buffer, QList<ChosenRoom>& chosen);

    // The rooms written by the last run, in order.
    const QStringList& roomsDone() const { return m_done; }

private:
    bool commitRoom(FolioClaims& claims, const QString& room, const QString& element);
    // Every guest's arrivals record; false when one is not known to stand.
    bool saveArrivals(RoomStayService& stays, const QString& room, const QList<QPair<QString, QString>>& guests);
    QString uploadPhotos(ProtocolApi& api, const QString& block);

    ProtocolApi& m_api;
    LoginState& m_login;
    FolioRegisterApi& m_folios;
    std::function<QString(const QString&)> m_localPhotoPath;
    CheckInArrivals m_ownArrivals;
    CheckInArrivals* m_arrivals;
    QStringList m_done;
    QString m_failed;
    // The room whose bed another desk took meanwhile: told as such.
    QString m_taken;
    // The folio settled meanwhile: told as such.
    QString m_settled;
    QStringList m_photoFailures;
};

}  // namespace hostra

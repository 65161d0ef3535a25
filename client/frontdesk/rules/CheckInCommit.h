// The check-in desk's commit: checks the registration of the chosen rooms,
// then writes it room by room (room record and stay read, photos uploaded,
// stay record, room record, arrivals, folios), each room leaving the buffer
// and the chosen list once it is whole. A failure stops before the next
// room; what is left is committed by the next run, never counted twice.
// The guests of a folio that exists are entered under the folio's claim
// (FolioClaims), taken before anything is written: a folio held at another
// desk stops the check-in ("结账号%1正在其他工作站处理，请稍后再试"), and one
// settled meanwhile is never made anew (EnterIntoOpenFolios). A new folio's
// number is claimed, not assumed free: its first room writes the folio by
// compare-and-set over the absent register record (UpdateJzhByRmRec), and a
// number another desk holds (made in the same second, or a number the form
// made that another desk used meanwhile) makes the check-in take the next
// free one, written into the registration for the desk to show; another
// desk's folio is never entered. A claim whose answer was lost is kept and
// settled by the next click (CheckInFolios). The stay and the room record
// are written by compare-and-set (WriteGuarded): a bed another desk took
// since the registration was prepared is refused, never written over, and
// 住客数 is the count of the stay as it stands. A room whose status was set
// meanwhile to one that cannot be sold (a status the board sets by hand
// that is not among the 可售房态) is refused, "客房%1的房态已改为%2，请刷新后
// 重试", its guests taken out again when they were written already. A room
// is done only once each of its guests has an arrivals record; an arrival
// written by an earlier click is not written again, and one whose write
// could not be settled is settled first (CheckInArrivals).
//
// What a stopped room leaves is kept by the workstation, not by the desk
// (CheckInKept.h): from its first write until it is whole or taken back,
// so that a reply lost, the desk closed or the program ended leave it for
// the next commit, at whichever desk window of this workstation. The desk
// settles those rooms as it opens, before it lists the rooms (SettleKept),
// and every commit settles what is still kept first: a guest its stay
// holds is checked in to the end (the room's record counted from the stay,
// his arrival written once); one it does not hold leaves the folio entered
// for him, and registered again in that room takes the folio he had. What
// it found is told in one box: "上次未确认的保存已经核对：客房201 钱八的入住登记
// 已经保存", or "…没有保存，请重新操作" for a guest not registered again; each
// guest found checked in is remembered as told (CheckInGuestDigest). A
// registration holding a guest told checked in today, in any room, asks
// before anything of it is written: "钱八已经入住客房201。本次是否仍然登记入住？"
// (CheckInAgainQuestion), only while he still stands in a stay (his folio
// names him in a room whose stay holds him: moved by a room change he does,
// checked out he does not, and the told write is forgotten); 否, the
// default, leaves that guest out of this check-in (and his room, when it
// holds nobody else; a new folio's paying guest takes that folio's other
// guests with him), 是 checks him in again as a guest of his own. An answer
// decides that guest only: the click's last message names the rooms it
// checked in beside the guests left out ("已完成登记的客房：202；客房201 王五
// 本次没有登记"), "本次没有保存" alone only when it stored nothing, and the
// guests of its rooms are remembered as told.
//
// A check-in of several rooms is one operation, as a transfer is: before
// its first write it keeps every room, the first included (their guests and
// folios, CheckInKept.h). Whoever comes next (the same confirm again, the
// desk opened again, the program started again, another check-in) judges
// each guest of each kept room once, from what stands now, before anything
// branches on the day or on whether the check-in stood (settleBatch,
// judgeRoom): in his room's stay, he is checked in to the end; registered
// again in that room by this click, he is left to it (a room begun stays
// kept until the click writes him or gives the room up, asked first when
// he stands in a room); told checked in, or moved on by a room change, and
// gone from the room: "客房201 王五 已经登记入住，现已不在该客房"; standing in
// another room under any folio (one look at the rooms holding guests a
// settling, by name and document as GuestIdentity.h compares them), or
// named there by his folio, his folio settled, his bed taken, the room's
// status one that cannot be sold: named ("客房202 赵六 没有登记：<why>，请重新
// 登记", or "…的登记不再补全：结账号…已结清" for a room begun) and, begun, the
// room given up for him (only this check-in's entry leaves the folio, by
// bed block; the room counted again). The others are checked in once the
// check-in stood (a guest of it in his stay, told so, or moved on), the day
// it was kept only; otherwise a room begun is taken back and every guest
// told not saved, and a room not begun of a check-in that stood on an
// earlier day is named once ("…没有登记：上次登记未在当日完成，请重新登记").
// A take-back never strands money on a folio: one holding a deposit, credit
// or charge posted meanwhile stays open and is named (FolioKeptOpenText).
// A stop names the rooms kept after it ("客房203 孙七 尚未登记，系统会在下次
// 登记时先补全"). What a settling finished or found is told in one box
// naming every guest: "上次未确认的保存已经核对：客房201 王五、客房202 赵六的入住
// 登记 已经保存".
//
// What is told: a write whose outcome is not known, "保存未确认", then,
// when rooms of the click were done, "已完成登记的客房：201；客房：202 保存未确认"
// (the rooms not done are finished by whoever comes next); every other stop
// names the rooms the click did before it ("已完成登记的客房：101；客房105的
// 房态已改为维修，请刷新后重试"); a room whose guests stand in its stay while
// a later step stopped, checked in (StoodUnfinishedMessage), out of the
// registration and kept for the next click to finish; a room whose stay
// item is still missing after it was made stops before any write of it and
// is named not done; a bed held by a guest of the same name this
// workstation found checked in and told, the clerk's own retry of that
// check-in: told done, nothing written again, never another workstation's.
// The guests of a room the click did are remembered as told when the click
// stopped, so that registering one of them again asks. A guest whose told
// check-in could not be read is left out and named after the rest is done:
// "无法读取王五上次保存的记录，不能确定是否已经保存：王五本次没有登记，请稍后再试。
// 已完成登记的客房：203". Each finding is told once a click.
#pragma once

#include "client/common/rules/FolioClaims.h"
#include "client/common/rules/KeptRetry.h"
#include "client/common/rules/KeptSettling.h"
#include "client/common/rules/SettledWrite.h"
#include "client/core/ProtocolApi.h"
#include "client/frontdesk/rules/CheckInKept.h"
#include "client/frontdesk/rules/CheckInRules.h"
#include "client/frontdesk/rules/FolioRegisterApi.h"
#include "client/frontdesk/rules/RegistrationBuffer.h"
#include "client/frontdesk/rules/SellableStatus.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace hostra {

class RoomStayService;

// "客房%1的房态已改为%2，请刷新后重试": the room's status became one that
// cannot be sold since the desk listed it.
QString RoomStatusChangedMessage(const QString& room, const QString& status);

// Told when a check-in stopped after its guests' stay stood (a later step,
// the room's status or an arrival, did not go through): they are checked
// in, and what is left is finished by the next check-in of the workstation:
// "客房%1已经登记入住，其余步骤没有完成，系统会在下次登记时先补全".
QString StoodUnfinishedMessage(const QString& room);

// "客房%1 %2 没有登记：%3，请重新登记": a kept room that could no longer be
// finished, its guests (joined by "、") and why.
QString CheckInNotRegisteredText(const QString& room, const QStringList& guests, const QString& why);
// "客房%1 %2 尚未登记，系统会在下次登记时先补全": a room of a check-in that
// stood, kept after the room a click stopped at, named in that stop.
QString CheckInKeptAheadText(const QString& room, const QStringList& guests);
// "客房%1 %2 本次没有登记": guests the clerk's 否 left out of a click.
QString CheckInLeftOutText(const QString& room, const QStringList& guests);
// "客房%1 %2 已经登记入住，现已不在该客房": kept guests the clerk was told
// stood in the room, gone from its stay since (checked out, moved).
QString CheckInLeftRoomText(const QString& room, const QStringList& guests);
// "客房%1 %2 的登记不再补全：%3": kept guests whose room was begun and can no
// longer be finished, where nothing tells whether they ever stood there.
QString CheckInNotFinishedText(const QString& room, const QStringList& guests, const QString& why);
// Told when a take-back of a check-in left its folio open because money
// was posted on it meanwhile (FolioKeptOpen): "结账号%1已记入%2，账户仍保留：
// 重新登记时请选用该结账号，或在夜审前结账" (the entries joined by "、"). The
// night audit closes a folio that holds no room.
QString FolioKeptOpenText(const QString& folio, const QStringList& posted);
// Why the rooms of a check-in kept on an earlier day are not finished.
inline const QString kKeptEarlierDay = QStringLiteral("上次登记未在当日完成");
// "已完成登记的客房：%1；客房：%2 保存未确认": a click stopped on an outcome not
// known, the rooms it did and those it did not (joined by ",").
QString RoomsUnconfirmedText(const QStringList& done, const QStringList& notDone);

// Told when the clerk answered 否 for a new folio's paying guest: that
// folio's other guests are not checked in either.
inline const QString kPayingGuestLeftOut = QStringLiteral("付费客人没有登记，本次没有保存");

// The registration with every guest block of folio `from` moved to `to`.
QString RenumberFolio(const QString& registration, const QString& from, const QString& to);

// The desk's registration: the buffer with a block for every free bed of
// every chosen room, read from each room's current stay as every decider
// reads one, with its guests' folios (RoomStayService::ReadStaysOfFolios:
// every stay, then each folio once): a guest his folio does not name there
// is taken out and his bed offered. A stay that cannot be read, or whose
// guests' folios cannot be, is shown ("数据读取失败") and nothing is prepared
// (std::nullopt), since a bed taken by a staying guest must never get a
// block.
std::optional<QString> PrepareRegistration(ProtocolApi& api, LoginState& login, FolioRegisterApi& folios,
                                           const QString& buffer, const QList<ChosenRoom>& chosen);

// The scope of the arrivals records of a check-in's stopped rooms.
WriteScope CheckInArrivalsScope();

// The told writes of the guests a check-in's settling found checked in:
// one scope for the workstation, so that a check-in of the same guest into
// any room asks.
WriteScope CheckInGuestsScope();
// What makes two guests the same for a clerk: the name and the document
// number as compared (GuestIdentity.h: case, width and blanks aside;
// EqualDigest). "" for a block naming neither.
QString CheckInGuestDigest(const QString& block);

// The arrivals records of a check-in's rooms: those whose write could not
// be settled, and, once a room stopped, those it wrote, kept by the
// workstation's keeper (CheckInArrivalsScope) by the digest of the guest and
// room, so that the room's next commit (the desk opened again, another
// check-in, the program started again) settles them first and writes none
// of them twice.
struct CheckInArrivals {
    UnconfirmedWrites unconfirmed{CheckInArrivalsScope()};
};

// The new folios of a registration across the desk's clicks: they live with
// the registration (the form keeps them for the driver, as it keeps the
// registration), and the desk hands them to each commit.
struct CheckInFolios {
    // The numbers the registration form made for new folios (the desk sets
    // them before each click): one that stands by the commit was made by
    // another desk too, and is never joined.
    QSet<QString> made;
    // The new folios this check-in made: its later rooms and clicks enter
    // them as they stand.
    QSet<QString> claimed;
    // Numbers whose claim got no answer that settled it: the next click
    // claims them again, and finds its own record there when it landed.
    QSet<QString> unsettled;
};

class CheckInCommit {
public:
    enum class Result {
        NothingChosen,  // no room chosen (an earlier check-in's rooms may be finished: roomsDone)
        Refused,  // a check failed, or an earlier check-in's room could not be settled (shown); nothing written
        Stopped,  // a room failed (shown); the rooms done are out of the lists
        Done,
    };

    // localPhotoPath turns a photo name of a block into the local file.
    // arrivals (a view of the workstation's keeper) and newFolios (the
    // registration's new folios, which the desk hands over at each click)
    // must outlive the commit; nullptr: the commit's own.
    CheckInCommit(ProtocolApi& api, LoginState& login, FolioRegisterApi& folios,
                  std::function<QString(const QString& name)> localPhotoPath, CheckInArrivals* arrivals = nullptr,
                  CheckInFolios* newFolios = nullptr);

    // Commits the buffer for the chosen rooms. On return the buffer and the
    // chosen list hold only what is still to be committed.
    Result run(RegistrationBuffer& buffer, QList<ChosenRoom>& chosen);

    // The desk opening: the rooms earlier check-ins of this workstation left
    // unfinished settled (resumed to the end, the rooms to come of one that
    // stood checked in, or taken back), before the desk lists the rooms.
    // What it found is handed back to be told in one box (TellKeptFound,
    // which remembers the guests found checked in), then the rooms it could
    // no longer finish are told (tellNotRegistered); a room that could not
    // be settled is told and stays kept.
    QList<KeptFound> SettleKept();

    // The rooms written by the last run, in order.
    const QStringList& roomsDone() const { return m_done; }
    // The folios of the guests of those rooms, in the order met.
    const QStringList& foliosDone() const { return m_doneFolios; }
    // The new folio numbers the last run replaced (another desk held them,
    // or an earlier check-in of the same guest left its folio), each with
    // the number the check-in took instead, in the order taken; the buffer
    // holds the new numbers.
    const QList<QPair<QString, QString>>& renumbered() const { return m_renumbered; }
    // The new folios the last run made (claimed), for the desk's next click.
    const QSet<QString>& claimedFolios() const { return m_newFolios->claimed; }
    // Tells, in one box, the kept rooms the last settling could no longer
    // finish (CheckInNotRegisteredText, a line each); nothing when none.
    void tellNotRegistered(QObject* parent = nullptr);

private:
    // A room settled and told, with its guests (tag, block).
    struct FoundRoom {
        QString room;
        QList<QPair<QString, QString>> guests;
    };
    // What finishing a kept room came to.
    enum class Finish {
        Done,           // whole
        NotRegistered,  // it could no longer be: named, out of the keeper
        Stopped,        // stopped (told): kept, nothing more settled or written
    };

    // listed: the room's status as the desk listed it.
    bool commitRoom(FolioClaims& claims, const QString& room, const QString& element, const QString& listed);
    // Where each folio of the registration stands: the existing ones to claim
    // in `open`, the new ones noted for their claim.
    // A folio settled meanwhile that is not the check-in's own refuses it,
    // its number in `closed` when given.
    std::optional<CheckFailure> sortFolios(const QString& text, QStringList* open, QString* closed = nullptr);
    // Claims the new folio of these guests (stay form) in the room, or the
    // next free number when another desk holds it (never one of the
    // registration's other folios): the number got, or std::nullopt when
    // none could be (a claim left unsettled is kept).
    std::optional<QString> claimNewFolio(const QString& folio, const QList<QPair<QString, QString>>& guests,
                                         const QString& room);
    // Whether a status the room shows now, other than the one it was listed
    // with and the one this registration gives, is one that cannot be sold;
    // std::nullopt when the 可售房态 could not be read.
    std::optional<bool> soldOut(ProtocolApi& api, const QString& status, const QString& listed, const QString& own);
    // Takes these guests (stay form) out of the room's stay as it stands
    // and out of their folios, and counts the room again: a room refused
    // after (or by an earlier click after) its stay took them. False when a
    // write failed.
    bool takeOutAgain(RoomStayService& stays, const QString& room, const QString& stay, const QString& record,
                      const QList<QPair<QString, QString>>& guests);
    // Every guest's arrivals record, written once per guest and stay: looked
    // for in the day's arrivals under the claim of his folio (taken here for
    // one the operation does not hold yet), written only when missing. False
    // when one is not known to stand, or a claim or the look failed (the
    // room stays kept).
    bool saveArrivals(FolioClaims& claims, RoomStayService& stays, const QString& room,
                      const QList<QPair<QString, QString>>& guests);
    QString uploadPhotos(ProtocolApi& api, const QString& block);
    // The rooms earlier check-ins left unfinished (CheckInKept.h), settled
    // check-in by check-in (settleBatch) before anything of this one is
    // written. Told as found. False when one could not be settled (told):
    // nothing of this registration is written then.
    bool resumeKept(QString& text, QList<ChosenRoom>& chosen);
    // Asks, for each guest of the registration told checked in today
    // (CheckInGuestsScope), whether to check him in again; one the clerk
    // answers 否 leaves the registration, and a room left with no guest
    // leaves the chosen rooms.
    // 否 for the paying guest of a folio not open yet stops that folio's
    // check-in (its other guests leave too, kPayingGuestLeftOut told).
    void askAgain(QString& text, QList<ChosenRoom>& chosen);
    // Whether the guest `name` of a told check-in still stands in a stay:
    // where his folio (the told write's key) names him and that room's stay
    // holds him (a room change moved him: the room he is in now, in
    // `standsIn`); checked out, he stands nowhere.
    Standing guestStanding(const ToldWrite& told, const QString& name, QString* standsIn);
    // "保存未确认", told once a commit however many of its writes are unknown.
    void tellUnknown();
    // The room's guests, when the stay holds any, shown in it and counted
    // (RoomStayService::RestoreOccupiedStatus); false when that stopped (told).
    bool showsWhoStays(RoomStayService& stays, const QString& room);

    // Where a kept guest stands, judged once a settling from what stands now
    // (judgeRoom), before anything branches on the day, on whether his
    // check-in stood or on who settles it (the desk opening, a click).
    enum class Verdict {
        InRoom,        // in his room's stay: checked in
        Again,         // not there, and this click registers him again in that room
        LeftRoom,      // told checked in there, gone from its stay since
        MovedOn,       // begun: his own block stands in another room as a room change carries it
        Elsewhere,     // standing in another room (or listed there by his folio)
        FolioSettled,  // his kept folio settled meanwhile
        BedTaken,      // another guest holds his bed
        StatusClosed,  // the room's status became one that cannot be sold
        Nowhere,       // none of these: finished once his check-in stood (that day), else taken back
    };
    struct JudgedGuest {
        QPair<QString, QString> guest;   // tag and block as kept
        Verdict verdict = Verdict::Nowhere;
        QString where;                   // the other room, the settled folio or the status now
        QPair<QString, QString> inStay;  // InRoom: his bed and block as the stay holds them
    };
    // Judges every guest of the kept room (one look at the rooms holding
    // guests a settling, the folios' standing read once). std::nullopt when
    // a read it needed went unanswered (told): the settling stops, the rooms
    // kept.
    std::optional<QList<JudgedGuest>> judgeRoom(RoomStayService& stays, const KeptCheckInRoom& kept,
                                                const QString& text, const QList<ChosenRoom>& chosen);
    // The kept guests this click registers again in their own room.
    QList<QPair<QString, QString>> registeredAgain(const KeptCheckInRoom& kept, const QString& text,
                                                   const QList<ChosenRoom>& chosen) const;
    // Where the folio stands, read once a settling.
    FolioStanding folioStanding(const QString& folio);
    // The kept rooms of one check-in, in their order: every guest judged
    // and acted on as judged (settleRoom); then, once a room of it stood (and
    // it was kept today), those judged Nowhere finished (finishKept), else
    // taken back (a room begun) or named. False when settling stopped (told).
    bool settleBatch(QList<KeptCheckInRoom> rooms, QString& text, QList<ChosenRoom>& chosen);
    // One kept room, under the claims of its guests' folios: judged; its
    // guests in the stay checked in to the end, those who can no longer be
    // checked in there given up (a room begun) and named, those this click
    // registers again left to it (a room begun stays kept, m_handed). The
    // guests judged Nowhere are handed back in `nowhere`; `stood` tells
    // whether the room shows its check-in stood. False when settling
    // stopped (told).
    bool settleRoom(const KeptCheckInRoom& kept, CheckInFolios& batchFolios, QString& text,
                    QList<ChosenRoom>& chosen, QList<QPair<QString, QString>>* nowhere, bool* stood);
    // A kept room none of whose guests is in its stay: its record counts
    // the stay again (the status it had given back when it empties). False
    // when that stopped (told).
    bool countAgain(RoomStayService& stays, const KeptCheckInRoom& kept, const QString& stay);
    // A begun kept room given up for these guests (their bed taken, the
    // room closed, they stand in another room, his folio settled, the
    // clerk's 否): this check-in's entries for the room leave their folios
    // (matched by bed block; a folio that holds money posted meanwhile stays
    // open, told), their arrivals are no longer settled, and the room is
    // counted again. False when that did not go through (told): the room
    // stays kept. giveUpUnder works under claims taken already.
    bool giveUp(const KeptCheckInRoom& kept, const QList<QPair<QString, QString>>& guests);
    bool giveUpUnder(RoomStayService& stays, const KeptCheckInRoom& kept,
                     const QList<QPair<QString, QString>>& guests);
    // Takes this check-in's entries of these guests (stay form) out of their
    // folios under the room (FolioRegisterApi::WithdrawGuests); a folio kept
    // open for money posted on it is noted to be told (m_keptOpen).
    bool withdraw(const QString& guests, const QString& room);
    // `work` under the claims of the open folios these kept guests were
    // entered in (takeKeptFolios), through their procedures; false when the
    // claims could not be taken (told) or the work stopped.
    bool underKeptFolios(const KeptCheckInRoom& kept, const QList<QPair<QString, QString>>& guests,
                         const std::function<bool(FolioClaims&, RoomStayService&)>& work);
    // Claims the open folios these kept guests were entered in (read again
    // until they hold still), as a settling of their room needs them.
    ClaimTake takeKeptFolios(FolioClaims& claims, const KeptCheckInRoom& kept,
                             const QList<QPair<QString, QString>>& guests);
    // The room the guest of the block (CheckInGuestDigest) stands in, under
    // any folio, with his block there: "" for none; std::nullopt when the
    // rooms holding guests could not be read. The rooms are read once a
    // settling.
    std::optional<QPair<QString, QString>> standingOf(const QString& block);
    // The other room the guest's folio lists him in ("" for none);
    // std::nullopt when the register could not be read. Read once a
    // settling.
    std::optional<QString> listedElsewhere(const QString& folio, const QString& room, const QString& block);
    // Kept guests this click registers again in their own room `room`: one
    // who stands in another room is asked about before he is written
    // (m_againElsewhere). False when where they stand could not be read
    // (told): the settling stops.
    bool noteAgainElsewhere(const QString& room, const QList<QPair<QString, QString>>& again);
    // Commits a kept room of a batch that stood, as the click that kept it
    // would have, under the batch's new folios.
    Finish finishKept(const KeptCheckInRoom& kept, CheckInFolios& batchFolios, QString& text);
    // The begun rooms this click registers again (m_handed): those whose
    // guests the clerk's 否 left out, and those the click stopped at before
    // writing them (their bed taken, their status closed, a folio settled),
    // given up; the others stay kept as they were until the click writes
    // them.
    void giveUpHandedLeftOut(const QString& text, const QList<ChosenRoom>& chosen);
    void giveUpHandedStopped();
    void keepHandedAgain();
    // The room out of the keeper, but for the guests this click registers
    // again there.
    void dropKept(const QString& room);
    // Keeps the room ahead of its turn (not begun), or again once its batch
    // stood: its guests as the registration holds them.
    void keepAhead(const QString& room, int place, const QString& element, const QString& listed);
    // Its new folios as the check-in stands: claimed, or to claim (or whose
    // claim got no answer).
    void noteFolios(KeptCheckInRoom& kept) const;
    // The same, as the batch's new folios stand.
    void noteFoliosOf(KeptCheckInRoom& kept, const CheckInFolios& folios) const;
    // Tells what the settling found (FoundRoom lists), in one box, and
    // remembers the guests found checked in.
    void tellFound(QObject* parent = nullptr);
    QList<KeptFound> takeFound();
    // The guests of the rooms the click did, remembered as told.
    void rememberDone();
    // "已完成登记的客房：…；" when the click did rooms, else "".
    QString donePrefix() const;
    // The guests `again` of the kept room that this click registers again in
    // that room take the folio they had (the new folio the form made for
    // them renumbered to it), unless it was settled meanwhile.
    void takeFolioHad(const KeptCheckInRoom& kept, const QList<QPair<QString, QString>>& again, QString& text);
    // Keeps the room being committed (m_keeping) before its next write.
    void keepRoom(const QString& room, const QList<QPair<QString, QString>>& stored, const QString& statusBefore,
                  const QString& listed);

    ProtocolApi& m_api;
    LoginState& m_login;
    FolioRegisterApi& m_folios;
    std::function<QString(const QString&)> m_localPhotoPath;
    CheckInArrivals m_ownArrivals;
    CheckInArrivals* m_arrivals;
    CheckInFolios m_ownFolios;
    CheckInFolios* m_newFolios;
    // This run's new numbers: those to claim, and those found taken already
    // (settled by another desk) at the check.
    QSet<QString> m_fresh;
    QSet<QString> m_takenAtCheck;
    // The registration's folio numbers.
    QSet<QString> m_inUse;
    QList<QPair<QString, QString>> m_renumbered;
    // The 可售房态, read once per run when a room's status asks for them.
    SellableStatus m_sellable;
    // Rooms checked in by the last run (logged): finished from the keeper,
    // then those of its own registration (m_clickDone).
    QStringList m_done;
    QStringList m_clickDone;
    // The guests of the click's rooms done, for the told writes of a stopped click.
    QList<FoundRoom> m_clickGuests;
    QStringList m_doneFolios;
    QString m_failed;
    // The room whose bed another desk took meanwhile: told as such.
    QString m_taken;
    // The folio settled meanwhile: told as such.
    QString m_settled;
    // The room whose status became one that cannot be sold, and that status.
    QString m_statusRoom;
    QString m_statusNow;
    QStringList m_photoFailures;
    // The room under way is kept (CheckInKept.h): its writes may stand.
    bool m_keeping = false;
    // What settling the kept rooms found, told in one box: the rooms whose
    // guests stand (found or finished), those taken back, and the told
    // writes of the guests found standing.
    QList<FoundRoom> m_savedFound;
    QList<FoundRoom> m_notSavedFound;
    QList<ToldWrite> m_foundTold;
    // Kept rooms that could no longer be finished (CheckInNotRegisteredText).
    QStringList m_notRegistered;
    // The guests told found this click ("room|digest"): never told twice.
    QSet<QString> m_toldGuests;
    // The check-in being written: its batch, whether a room of it stood,
    // the place of the room under way and when it was first kept.
    QString m_batch;
    bool m_batchStood = false;
    int m_place = 0;
    QDateTime m_batchKeptAt;
    // A begun room being finished: the status it had before its check-in.
    QString m_keptStatusBefore;
    // Money found on a folio a take-back left open, told once: in the
    // settling's box for a settling's take-backs, else in the click's last
    // message.
    QStringList m_keptOpen;
    // The where-each-folio-stands read once a settling.
    QMap<QString, FolioStanding> m_folioStandings;
    QMap<QString, FolioListing> m_folioListings;
    // Begun kept rooms this click registers again (the earlier check-in's
    // entry, its guests those registered again): kept until the click writes
    // them (m_handedOf: the one it is writing) or gives them up.
    QMap<QString, KeptCheckInRoom> m_handed;
    QMap<QString, KeptCheckInRoom> m_handedAll;
    QString m_handedOf;
    // Guests whose told check-in could not be read: left out, named at the end.
    QStringList m_unreadGuests;
    // The clerk was asked about a guest this click (CheckInAgainQuestion):
    // its last message names what it stored, and the guests his 否 left out
    // (m_leftOut, by room); kPayingGuestLeftOut told already.
    bool m_asked = false;
    QList<FoundRoom> m_leftOut;
    bool m_payingLeftOutTold = false;
    // The guests standing in the rooms that hold guests (digest -> room),
    // read once a settling (digest -> room and his block there); and the
    // kept guests this click registers again in their own room who stand in
    // another (digest -> that room).
    std::optional<QMap<QString, QPair<QString, QString>>> m_standing;
    QMap<QString, QString> m_againElsewhere;
    // Settling as the desk opens (SettleKept): no registration yet.
    bool m_atOpening = false;
    // A write's outcome was not known: SaveUnconfirmedText told, no other
    // failure is told for it.
    bool m_unknown = false;
    // The room whose guests stand in its stay while a later step stopped.
    QString m_stood;
    // Rooms whose every guest was found checked in already (nothing written),
    // and what is told of those guests.
    QStringList m_alreadyIn;
    QList<FoundRoom> m_foundIn;
};

}  // namespace hostra

// A room's current stay and its room record as the check-in desk, room
// change and check-out read and write them, and the day's arrivals.
//
// A room's stay is item 客人入住信息 of its own database (KfxxLj, the room
// number, ".rvl"), read and written whole; an arrival is one record of item
// 客人入住记录 of KszlLj "rzjl\" yyMMdd ".rvl", keyed by the next record
// number. Every write is settled as SettledWrite.h says: a failure known is
// shown as "严重错误", one that could not be settled as SaveUnconfirmedText.
#pragma once

#include "client/common/rules/GuardedWrite.h"
#include "client/common/rules/ReadChecked.h"
#include "client/common/rules/RecordNumbering.h"
#include "client/common/rules/SettledWrite.h"
#include "client/core/ProtocolApi.h"
#include "client/frontdesk/rules/FolioRegisterApi.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace hostra {

inline const QString kArrivalItem = QStringLiteral("客人入住记录");
// What SaveRmRec, SaveRmJbRec and SaveOccupancy return for a write that
// could not be settled (SaveUnconfirmedText told): the next click reads it.
inline constexpr int kStayWriteUnconfirmed = 2;
// What SaveOccupancyIf returns when its change refused the record as it stands.
inline constexpr int kStayWriteRefused = 3;

// Told when a room's stay changed at another desk so that this desk's change
// no longer fits it (a bed taken, a guest gone).
QString RoomTakenMessage(const QString& room);

// Told when the room's record was written but the stay could not be read
// once more to check its count: the save stands.
QString RecountUnreadMessage(const QString& room);

// The operation log's line for a guest taken out of a stay his folio does
// not list him in (RoomStayService::ReadStayOfFolios): content and remark.
inline const QString kPhantomLogContent = QStringLiteral("移出无效住客");
QString PhantomLogRemark(const QString& room, const QString& block);

// A room's record or stay that could not be read, told with the room: the
// caller stops before writing anything of that room.
void ShowRoomReadFailed(const QString& room);

// The status a stay's guests give their room: the 房态 of the first guest
// block (客人01..客人10) that names a guest and a status, else of the first
// block that names a status; "" when none does.
QString StayGuestStatus(const QString& stay);

// The operation log's content for a room given its guests' status back
// (RoomStayService::RestoreOccupiedStatus); the remark names the room, the
// status replaced and the status given, as a manual change's does.
inline const QString kOccupiedStatusLogContent = QStringLiteral("恢复住客房态");

// The operation log's content for a status RestoreOccupiedStatus would not
// give a room holding guests (one that shows none); the remark names the
// room, the status it shows and the status refused, as a change's does.
inline const QString kStatusRefusedLogContent = QStringLiteral("拒绝恢复房态");

// Told when a room whose stay holds guests can be given no status that
// shows them (none of the status asked for and its guests' own is one of
// the 入住房态): "客房%1已经登记入住，房态仍为%2，请核对房态".
QString StatusUnshownMessage(const QString& room, const QString& status);
inline const QString kStatusUnshownTitle = QStringLiteral("注意");
void TellStatusUnshown(const QString& room, const QString& status);

// What RestoreOccupiedStatus found and did.
struct OccupiedStatus {
    enum class Outcome {
        Shown,        // the room shows a status that shows its guests, or holds none: nothing written
        Restored,     // the record was written: the status given back (or 住客数 counted anew)
        Unread,       // the room's record or stay could not be read: nothing written, nothing told
        Failed,       // the write failed, told as SaveOccupancyIf tells it
        Unconfirmed,  // the write could not be settled, told SaveUnconfirmedText
    };
    Outcome outcome = Outcome::Shown;
    int guests = 0;    // the guests the stay held
    QString replaced;  // Restored with another status: the status the room showed
    QString status;    // the status the room shows now (the one given back, when it was)
    // A status asked for (or the guests' own) that shows no guests: not
    // given, and logged (kStatusRefusedLogContent).
    QString refused;
    // No status that shows the guests could be given: the room keeps one
    // that shows none, and the clerk was told (StatusUnshownMessage).
    bool unshown = false;
    bool ok() const { return outcome == Outcome::Shown || outcome == Outcome::Restored; }
    // The room showed another status and got its guests' back.
    bool statusGivenBack() const { return outcome == Outcome::Restored && replaced != status; }
};

// The 房态 of each guest a stay names (客人01..客人10 with a name), in order.
QStringList StayGuestStatuses(const QString& stay);

// The operation log's content for a room an operation emptied that kept the
// status set meanwhile (RoomEmptying); the remark names the room, the status
// kept and the after-use status it was not given.
inline const QString kKeptStatusLogContent = QStringLiteral("保留现有房态");
QString KeptStatusRemark(const QString& room, const QString& kept, const QString& afterUse);

// The status a room takes once an operation took its last guests out (a full
// or partial check-out, a room change out of it). The operation read the
// room's record before it wrote the stay; another desk may set the room's
// status between that stay write and the room's record write (the board
// putting an empty room under repair, or offering it for sale). The
// after-use status is given only over the status the room showed while it
// held those guests: the status in the record read, when the stay then held
// guests or the record counted some, or a status that shows guests (one of
// a desk-only status, 免费, a status of the guests the stay held, or a
// record still counting guests). A status set meanwhile that shows no guests
// (维修, the board's 空房) is kept, the count cleared by the caller, and
// logged once the write stands (logKept). A room already under repair with
// guests when the operation read it gets the after-use status.
class RoomEmptying {
public:
    // `read`: the room's record as read before the stay write ("" when not
    // read); `stayHeldGuests`: the stay as read then held guests;
    // `guestStatuses`: their statuses (StayGuestStatuses of that stay).
    RoomEmptying(QString room, QString read, bool stayHeldGuests, QStringList guestStatuses, QString afterUse);

    // `current` (the record as it stands) counted for a stay of `guests`:
    // 住客数 set to the number, or, with none left, to `emptyCount` and the
    // status of a room left empty (statusFor). Notes whether a status set
    // meanwhile was kept.
    QString counted(const QString& current, int guests, const QString& emptyCount);
    // The status an empty room takes from `current`.
    QString statusFor(const QString& current) const;
    // Logs the status kept by the last record made, once it was written,
    // when it was set since the record was read.
    void logKept(LoginState& login) const;

private:
    QString m_room, m_read, m_afterUse;
    bool m_held = false;
    QStringList m_guestStatuses;
    QString m_kept;  // the status the last record made kept ("" none)
};

// The guest and room of an arrival (结账号, 客人姓名, 证件种类, 证件号码,
// 房间号) as a digest: what its kept entry names it by, so that no guest's
// name or ID reaches the keeper's file.
QString ArrivalSubject(const QString& block);
// An arrival record of the guest's stay the block names: the same guest
// (a block naming none has no stay) and room (ArrivalSubject), the same 床位
// and 入住时间.
bool SameArrival(const QString& record, const QString& block);

// A room's stay as its writer reads it (RoomStayService::ReadStay): a
// CheckedRead whose Failed also covers a stay database still missing after
// its making (`unmade`): there is nothing to write into, and its writer
// tells it as it tells a read that got no answer.
struct StayRead : CheckedRead {
    StayRead() = default;
    // A stay read as it stands, nothing made.
    StayRead(const CheckedRead& read) : CheckedRead(read) {}
    bool unmade = false;
};

class RoomStayService {
public:
    RoomStayService(ProtocolApi& api, LoginState& login) : m_api(api), m_login(login) {}

    // The room's stay as an operation that writes it reads it first: the
    // one way every writer of a stay (the check-in, the room change, the
    // check-out) reads the stay it is about to write. The stay database and
    // its item are made (建库, 建项目: their answers are not looked at, both
    // fail harmlessly when the database and the item stand), then the stay
    // is read. To its writer a database that is not there is never an empty
    // stay: one still missing after its making (the making refused) is a
    // failure of its own kind, Failed with `unmade` set, and the writer
    // stops before any write of that room, telling it as its own failed
    // read. An item not there under a database that stands is Missing, an
    // empty stay: the write that empties a stay takes its item out (another
    // desk's may land between the making and the read), and the writer's
    // compare-and-set against an empty stay makes it again. A stay read
    // without making it (the looks below, ReadKfrzxx) is Missing when its
    // item is not there: that room holds nobody.
    StayRead ReadStay(const QString& room);
    // ReadStay's stay; "" also when it cannot be read or made.
    QString GetRmRec(const QString& room);
    // The room's stay as an operation reads it before it decides on the
    // room (a check-in, a room change, a check-out): a stay holds only guests
    // its folio names there. The stay is read, then the register of each
    // guest's folio (`folios`); a guest whose folio does not list him in this
    // room (not open, or naming him elsewhere) is a phantom, left by a
    // stopped desk's late write, and is taken out by a compare-and-set on the
    // stay as read, each one logged ("移出无效住客"); a guest whose 结账号 is
    // no folio number (not twelve characters) names no folio and is left as
    // he stands. Another desk's change of the stay meanwhile refuses that
    // write and the judging starts over on the stay as it then stands. The stay after it; Failed also when a
    // folio's register could not be read or the write could not be settled:
    // nothing is decided on a guest who could not be judged. A look: the
    // stay's item is not made, and one that is not there reads Missing.
    //
    // The rule that makes this safe: every operation enters a guest into his
    // folio's register under a room before it writes him into that room's
    // stay, and takes him out of the stay before it takes him (or the room)
    // out of the register (the check-in, the room change, the check-out and
    // their undoing all keep it). While that holds, a guest in a stay is
    // always listed there by his folio, whatever moment the register is read
    // at; a guest found unlisted after the stay was read is one no operation
    // is writing, and a guest who entered or left meanwhile changed the stay,
    // so the compare-and-set refuses.
    CheckedRead ReadStayOfFolios(const QString& room, FolioRegisterApi& folios);
    // The same for several rooms at once: every stay is read first, then
    // the guests' folios, each once, in one call (FolioGuestsOf, which may
    // read the register whole). Room -> its stay as ReadStayOfFolios gives
    // it.
    QMap<QString, CheckedRead> ReadStaysOfFolios(const QStringList& rooms, FolioRegisterApi& folios);
    // The stays of `written`, which the caller is about to write, read as
    // ReadStay reads a stay for its writer (made first; a database still
    // missing is Failed, `unmade`), beside those of `looked`, read as
    // ReadStaysOfFolios reads them; all in one reading: every stay first,
    // then the guests' folios, each once.
    QMap<QString, StayRead> ReadStaysToWrite(const QStringList& written, FolioRegisterApi& folios,
                                             const QStringList& looked = {});
    StayRead ReadStayToWrite(const QString& room, FolioRegisterApi& folios);
    // The rooms that hold guests, under any folio: every room whose record
    // counts guests (the room records read at once), with its stay as it
    // stands (room -> stay; a stay that is not there is left out).
    // std::nullopt when a read went unanswered: nothing is known.
    std::optional<QMap<QString, QString>> ReadOccupiedStays();

    // A room holding guests keeps a status that shows them, whatever was
    // set in between (the board's manual change landing between an
    // operation's record write and its stay write). The room's stay is read
    // (with `folios`, as ReadStayOfFolios reads it, so that a guest his folio
    // does not name there gives the room nothing), then its record. While
    // the stay holds guests and the record shows a status that does not show
    // them, the record gets one that does by compare-and-set and counts the
    // stay's guests (SaveOccupancyIf); the operation log records the status
    // it replaced (kOccupiedStatusLogContent, StatusChangeRemark). A room
    // emptied meanwhile is left as it stands; a record that shows its guests
    // and counts otherwise is counted anew. A failed write is told as
    // SaveOccupancyIf tells it (`failure`); a failed read is the caller's to
    // tell.
    //
    // The room shows its guests when its status is a desk-only status, 免费,
    // one `showsGuests` (when given) accepts, or the one it is to be given
    // (`status`, else the guests' own) where its standing guests hold it
    // themselves; never one named like a vacant status. What is given,
    // whoever asks (a kept check-in settled from the keeper's file
    // included): `status`, else the guests' own statuses in the stay's
    // order, the first that shows guests: known as above, or one of the
    // category 入住房态, whether or not it is also among the 可售房态 (a
    // room with a free bed is offered for sale and still shows its guests).
    // The category is read only when such a status is about to be given;
    // unread, Unread. A status asked for that shows none is logged
    // (kStatusRefusedLogContent); when none of them shows guests, the room
    // keeps its status, only its count is put right, and the clerk is told
    // (StatusUnshownMessage).
    OccupiedStatus RestoreOccupiedStatus(const QString& room, const QString& status = QString(),
                                         const QString& failure = QString(), FolioRegisterApi* folios = nullptr,
                                         const std::function<bool(const QString& shown)>& showsGuests = {});

    // A plain write of the whole stay (WriteSettled): 0 written, 1 not
    // written (after the failure message), kStayWriteUnconfirmed when it
    // could not be settled (after SaveUnconfirmedText).
    int SaveRmRec(const QString& room, const QString& stay);

    // The room's record; "" also when it is missing or cannot be read.
    QString GetRmJbRec(const QString& room);
    CheckedRead ReadRoom(const QString& room);
    int SaveRmJbRec(const QString& room, const QString& record);

    // The stay changed as `change` makes it from the stay as it stands, read
    // as `read` by this desk: another desk's change made meanwhile is kept
    // (WriteGuarded). A write that fails is told as SaveRmRec tells it (one
    // that could not be settled as SaveUnconfirmedText); a refusal is the
    // caller's to tell.
    GuardedWrite ChangeStay(const QString& room, const QString& read, const RecordChange& change);

    // The room's record, read as `read`, written with 住客数 and 房态 as
    // `change` sets them for the number of guests of the room's stay. Each
    // round reads the stay and then sends the compare-and-set of the record
    // made on that count; once it went through, the stay is read once more,
    // and when its guests differ from those counted the record is counted
    // again (the change made afresh on the record this desk's write was
    // made on, when that write still stands): another desk may have changed
    // the stay meanwhile and written the record back to the very value this
    // desk compared with. 0 on
    // success, also when that last read of the stay got no answer (the write
    // stands: RecountUnreadMessage is told, titled "错误"); else non-zero
    // after the failure message (SaveRmJbRec's when none is given), titled
    // "严重错误"; kStayWriteUnconfirmed after SaveUnconfirmedText for a write
    // that could not be settled.
    using OccupancyChange = std::function<QString(const QString& record, int guests)>;
    int SaveOccupancy(const QString& room, const QString& read, const OccupancyChange& change,
                      const QString& failure = QString());
    // As SaveOccupancy, with a change that refuses (std::nullopt) a record it
    // no longer fits (another desk changed what the change was decided on):
    // kStayWriteRefused then, nothing written and nothing told.
    using GuardedOccupancyChange = std::function<std::optional<QString>(const QString& record, int guests)>;
    // How the guests of a stay are counted: by default its guest blocks
    // (StayGuestCount). A record written before guests enter the stay counts
    // them as the stay will hold them once they are in.
    using StayCount = std::function<int(const QString& stay)>;
    int SaveOccupancyIf(const QString& room, const QString& read, const GuardedOccupancyChange& change,
                        const QString& failure = QString(), const StayCount& count = {});
    // As above for callers that hand over the stay they wrote: the guests are
    // counted from the stay as it is read, never from that text.
    int SaveOccupancy(const QString& room, const QString& read, const QString& stayWritten,
                      const OccupancyChange& change, const QString& failure = QString())
    {
        (void)stayWritten;
        return SaveOccupancy(room, read, change, failure);
    }

    // Appends the guest block to the arrivals of its 入住日期 under a number
    // no other desk can take at the same time (ClaimNextRecordNo), once per
    // guest and stay: Claimed with the key; Failed when the block has no
    // usable date, the day's arrivals could not be read, or nothing stands;
    // Unknown when the write could not be settled. With `kept`, an arrival
    // of the same guest in the same room that an earlier click could not
    // settle is settled first: found standing it is this arrival (earlier,
    // nothing written); found absent a number is claimed afresh; still
    // unknown it is Unknown again and nothing is written. Then the day's
    // arrivals are read whole: one of the stay (SameArrival) stands for it
    // (earlier, nothing written). An arrival that ends Unknown is kept
    // there. Nothing is told. The look and the write decide on a guest of a
    // folio: the caller holds the folio's claim, so that two desks (or two
    // copies of the program) never both find it missing; a claim that lands
    // after another desk's look when a lease ran out mid-write is the one
    // window left, as for a journal copy.
    NumberClaim SaveArrival(const QString& block, UnconfirmedWrites* kept = nullptr);
    // SaveArrival's key, "" unless claimed.
    QString SaveDtRzKrQd(const QString& block);

    // The arrivals database of a date given as "yyyy-MM-dd"; "" for another
    // text.
    static QString ArrivalsDatabase(const QString& date);

private:
    void ensureStayItem(const QString& room);
    // The stays of `rooms` judged against their folios; those of `written`
    // made first and read as their writer reads them.
    QMap<QString, StayRead> readStays(const QStringList& rooms, FolioRegisterApi& folios, const QStringList& written);
    int writeSettled(const QString& database, const QString& item, const QString& key, const QString& value,
                     const QString& room, const QString& failure);

    ProtocolApi& m_api;
    LoginState& m_login;
};

}  // namespace hostra

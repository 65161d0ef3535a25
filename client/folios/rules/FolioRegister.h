// The register of open folios (FolioRegisterDb) and the history each folio
// keeps of it in its own database: guests are entered by room and bed when
// they check in or change rooms, beds and rooms are taken out, and a folio
// that holds no room is closed into the day's ClosedFolioDb.
//
// Every change reads the register record, changes it and writes it back
// guarded (WriteGuarded): a change another desk made to the folio meanwhile
// is kept, and a folio closed meanwhile is not made anew. A read that fails
// changes nothing, so a time-out is never taken for an empty folio. Each
// operation tells its caller whether everything it set out to do went
// through; nothing is shown.
//
// A numbered record (a history record, a closed folio's listing) whose claim
// got no answer and could not be settled is kept in the keeper the caller
// gives (a settlement's progress), and the caller's next run settles it
// before writing that record again.
#pragma once

#include "client/common/rules/GuardedWrite.h"
#include "client/common/rules/ReadChecked.h"
#include "client/common/rules/SettledWrite.h"
#include "client/core/ClockService.h"
#include "client/core/ProtocolApi.h"
#include "client/frontdesk/rules/FolioRegisterApi.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace hostra::folios {

// The register holds at most this many folios for the lists, and the closing
// check looks at no more than this many.
inline constexpr int kFolioListLimit = 10000;
inline constexpr int kFolioCheckLimit = 1000;

// "床位" & the bed number (the leading number of the text) formatted "00";
// "" for a number no tag can hold.
// The guest's entry in the register: name, shared-bed flag, paying flag and
// ID number, each only when the guest block holds it.
QString BedBlock(const QString& guest);
QString BedTag(const QString& bed);

// A folio's record counts as occupied while any top-level element other than
// 基本信息 holds something.
bool FolioOccupied(const QString& record);
// The rooms of a folio's record: its top-level elements other than 基本信息
// that hold something, in order.
QStringList FolioRooms(const QString& record);

// What closing a folio came to.
struct FolioClosing {
    enum class Outcome {
        Closed,  // out of the register by this call, and listed
        Gone,    // not in the register (closed before, here or at another desk): nothing done
        Kept,    // the record holds what may not be closed: left open
        Failed,  // a read or write failed: the folio may still be open
    };
    Outcome outcome = Outcome::Failed;
    // The record as it stood when closed (Closed by this call) or as it
    // stands (Kept); "" for a folio that was not registered.
    QString record;
    // The key of its entry in the day's closed folios ("" when none was
    // made by this call).
    QString closedKey;
    // The day of the closed folios the entry is in.
    QDate listedOn;
    // Failed after the closing write was sent: its answer was lost and could
    // not be judged, or it went through and its listing failed. The folio
    // may be out of the register; record is what the write took out. A
    // closing the server refused for sure is Failed without it: the folio
    // stays open.
    bool unconfirmed = false;
};

// A closing write a caller sent without learning whether it went through:
// the record it took out and the day whose closed folios list it.
struct SentClosing {
    QString record;
    QDate day;
};

// The open folios whose register record holds every comma-separated part
// of the text (a name, a room, an ID number, a folio number): the server's
// hits in order, at most kFolioCheckLimit, keeping only 12-digit folio
// numbers. `stop` is asked after the request (the asking window may have
// gone meanwhile); nothing is returned then. `answered` false: the search
// got no answer, which is no search without hits.
QStringList SearchFolioRegister(ProtocolApi& api, const QString& text, const std::function<bool()>& stop = {},
                                bool* answered = nullptr);

// The scope of the register's writes that could not be settled (the
// closings of the folio check, the closed folios' listings, the folios'
// snapshots and stay histories): shared by the register's windows and the
// front desk, in the program's keeper.
WriteScope FolioRegisterScope();

class FolioRegister {
public:
    // `pending` keeps the numbered records whose claim could not be settled,
    // for the caller's next run (none: such a record is only told failed).
    explicit FolioRegister(ProtocolApi& api, LoginState& login = CurrentLogin(), ClockService& clock = Clock(),
                           UnconfirmedWrites* pending = nullptr);

    // Makes the new folio of each complete guest of the room's stay record
    // (客人01..客人10): the register record holding the folio's guests under
    // the room and their beds, its first paying guest also as 基本信息,
    // claimed by a compare-and-set over the absent record (ClaimRecordKey).
    // A number under which a record stands is another desk's folio
    // (kRegisterTaken, nothing written there) unless that record holds one
    // of these guests in this room (a claim of this check-in whose answer
    // was lost), or holds no room and one of them as its 基本信息 (kept open
    // by a take-back for money posted on it), which its guests then enter. kRegisterEntered;
    // kRegisterFailed when a claim or read failed (that folio may stand:
    // the same call settles it); else kRegisterUnfit when the room or a
    // guest's folio or bed cannot be a tag.
    int UpdateJzhByRmRec(const QString& stay, const QString& room);
    // The same for guests who move: a folio not in the register is not made
    // anew (kRegisterClosed, those guests left out).
    int EnterIntoOpenFolios(const QString& stay, const QString& room);
    // The same for guests going back into a room that may have left their
    // folio: a bed entry that stands is kept as it is.
    int ReturnIntoOpenFolios(const QString& stay, const QString& room);
    // Takes back the stay's guests entered under the room (FolioRegisterApi):
    // a folio it would leave with nothing stays open while money stands on
    // it (named in `keptOpen`).
    bool WithdrawGuests(const QString& stay, const QString& room, QList<FolioKeptOpen>* keptOpen = nullptr);
    // Takes the room out of the folio, after a snapshot of the record. A
    // folio left with no element is closed instead. A folio that does not
    // hold the room (any more) is left alone: true, and no snapshot.
    bool DelRmFromJzh(const QString& folio, const QString& room);
    // Takes one bed out of the room (and the room when that was its last
    // bed), after a snapshot; a bed that is not in the room changes nothing.
    bool DelKrFromJzh(const QString& folio, const QString& room, const QString& bed);

    // Append the text to the folio's history items under the next number,
    // with 序号 (= the key), 日期时间 and, for a room stay, 房间号 set. The key
    // written, or "" when nothing could be.
    QString SaveJzhLsRec(const QString& folio, const QString& text);
    QString SaveJzhJzRec(const QString& folio, const QString& text);
    QString SaveRmLsToJzh(const QString& folio, const QString& room, const QString& text);

    // The highest-numbered record of the folio's item: Found with its text,
    // Missing when the item holds none, Failed when the read failed.
    CheckedRead LoadJzhLastRec(const QString& folio, const QString& item);
    // The open folio numbers as the register holds them (at most 10000),
    // read whole in one request. `answered` false: the read was refused or
    // its answer lost, which is no register without folios.
    QStringList LoadJzhQd(bool* answered = nullptr);

    // Closes the folio: snapshot, out of the register, listed in the day's
    // closed folios. A folio that is not registered changes nothing (true).
    bool DelJzh(const QString& folio);
    // The same, closing only while mayClose accepts the record as it stands
    // (read before, and again in the closing write itself): a room entered
    // at another desk meanwhile keeps the folio open (Kept). A folio missing
    // from the register, or whose record is empty, is Gone: whoever took it
    // out listed it, and nothing is written. With `sent`, the caller's own
    // closing sent before and not confirmed: a folio gone from the register
    // was taken out by it, and is Closed once listed among sent->day's closed
    // folios (unless they name it already).
    FolioClosing CloseJzh(const QString& folio, const std::function<bool(const QString& record)>& mayClose = {},
                          const std::optional<SentClosing>& sent = std::nullopt);
    // The key of the folio's entry in the closed folios of the day (today
    // when not valid), made when that list does not name it yet: for a
    // closing whose listing did not go through. "" when the list could not
    // be read or written.
    QString ListClosedOnce(const QString& folio, const QDate& day = {});
    // Opens a folio closed by CloseJzh again with the record given, and takes
    // it out of the closed folios of the day it was listed on (today when not
    // valid). False when it could not be (or another desk registered the
    // folio meanwhile).
    bool ReopenJzh(const QString& folio, const QString& record, const QString& closedKey, const QDate& listedOn = {});
    // Closes every registered folio (at most 1000) that holds no room, read
    // again right before it is closed; a folio whose record cannot be read
    // is kept. The register is read whole in one request. False when any
    // read or closing failed. A closing that could not be settled is kept
    // (with a keeper) and settled first by the next check: found gone, the
    // folio is listed among the closed folios then.
    bool Jzhjc();

private:
    // The entries posted on the folio (each as the clerk knows it), read
    // under its claim (the operation's, or one taken for the look);
    // std::nullopt when the claim could not be taken or a read failed.
    std::optional<QStringList> postedOn(const QString& folio);
    // room: the 房间号 to set, nullptr for none.
    // `next`: the number to claim from, found by the caller already.
    QString saveHistory(const QString& folio, const QString& item, const QString* room, const QString& text,
                        const QString* next = nullptr);
    // The folio's snapshot before a change, unless its last snapshot holds
    // that very state: a change stopped, undone and made again at the retry
    // keeps one snapshot, as the undisturbed change does.
    QString snapshotOnce(const QString& folio, const QString& text);
    // The register record: Found (possibly ""), Missing or Failed.
    CheckedRead readFolio(const QString& folio);
    // The record read as `read` changed as `change` makes it (WriteGuarded).
    GuardedWrite changeFolio(const QString& folio, const QString& read, const RecordChange& change);
    // Enters the stay's complete guests into their open folios (one not
    // registered is not made anew); keepStanding: a bed entry that stands is
    // not written over.
    int enterGuests(const QString& stay, const QString& room, bool keepStanding = false);
    // The record changed as `change` makes it, or the folio closed when
    // nothing is left; the snapshot has been taken. A folio closed meanwhile
    // is left closed.
    bool storeOrClose(const QString& folio, const QString& read, const RecordChange& change);
    // Lists the folio in the day's closed folios: the key, "" on failure.
    QString listClosed(const QString& folio, const QDate& day);
    // A listing of the folio kept unconfirmed by an earlier run, settled
    // now (listed afresh when it proved not written). False while it is
    // still unknown or could not be listed.
    bool settleKeptListing(const QString& folio);
    // Out of the register, guarded as CloseJzh, and into the day's closed
    // folios.
    FolioClosing closeFolio(const QString& folio, const QString& read,
                            const std::function<bool(const QString& record)>& mayClose);

    ProtocolApi& m_api;
    LoginState& m_login;
    ClockService& m_clock;
    UnconfirmedWrites* m_pending;
};

// The register as the front desk calls it; each call works over the protocol
// named (UseProtocol), else the program's, and the program's login and clock
// as they stand then.
class FrontdeskFolioRegister final : public FolioRegisterApi {
public:
    // Over `protocol` from the start, as UseProtocol(protocol) does.
    explicit FrontdeskFolioRegister(ProtocolApi* protocol = nullptr) : m_api(protocol) {}
    int UpdateJzhByRmRec(const QString& stay, const QString& room) override;
    int EnterIntoOpenFolios(const QString& stay, const QString& room) override;
    int ReturnIntoOpenFolios(const QString& stay, const QString& room) override;
    bool WithdrawGuests(const QString& stay, const QString& room, QList<FolioKeptOpen>* keptOpen = nullptr) override;
    bool DelRmFromJzh(const QString& folio, const QString& room) override;
    QStringList LoadJzhQd(bool* answered = nullptr) override;
    // Open while the register holds the folio; closed when it does not and
    // its history holds a snapshot (every closing takes one first); unused
    // otherwise; unknown when a read failed (LoadFolioViewSource).
    FolioStanding FolioStatus(const QString& folio) override;
    std::optional<QStringList> FolioRoomsNow(const QString& folio) override;
    FolioListing FolioGuestsNow(const QString& folio) override;
    // Beyond a few folios the register is read whole, once: a listing of
    // many rooms (the night audit's) costs one request, not one a folio.
    QMap<QString, FolioListing> FolioGuestsOf(const QStringList& folios) override;
    ProtocolApi* UseProtocol(ProtocolApi* protocol) override;

private:
    ProtocolApi& api() const { return m_api ? *m_api : Protocol(); }
    // The listing of a folio's register record as read.
    static FolioListing FolioListingOf(const CheckedRead& read);
    FolioRegister registerOps() { return FolioRegister(api(), CurrentLogin(), Clock(), &m_unconfirmed); }

    ProtocolApi* m_api = nullptr;
    // The snapshots and closed folios' listings whose claim could not be
    // settled: the next call that writes them settles them first.
    UnconfirmedWrites m_unconfirmed{FolioRegisterScope()};
};

}  // namespace hostra::folios

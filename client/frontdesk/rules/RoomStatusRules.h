// Room statuses (房态) as the room-status board and the front desk apply
// them: the legend of the category 房态 (twelve slots, entries 记录01 to
// 记录12, each a name and a colour), the board's default vacant status, the
// vacant-like test and what a manual change of a room's status may do.
#pragma once

#include "client/common/rules/SettledWrite.h"
#include "client/core/ProtocolApi.h"
#include "client/frontdesk/rules/FolioRegisterApi.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace hostra {

inline const QString kStatusCategory = QStringLiteral("房态");
// The statuses a registration may give a room.
inline const QString kCheckInStatusCategory = QStringLiteral("入住房态");
inline constexpr int kLegendSlots = 12;

struct LegendEntry {
    // False for a slot whose entry is missing or unreadable: the slot hides.
    bool shown = false;
    QString name;  // 内容
    // 颜色 as a colour reference, red + 256 × green + 65536 × blue; false when
    // the entry holds no number there.
    bool hasColour = false;
    int colour = 0;
    bool operator==(const LegendEntry&) const = default;
};

// Always kLegendSlots entries, slot k being 记录(k + 1).
using Legend = QList<LegendEntry>;

// The legend from the whole category text as stored.
Legend ParseLegend(const QString& category);
// Reads the category 房态 of CategoryDatabase() in one request. A read that
// got no answer hides every slot, and answered (when given) is false; a
// category the server says is not there is an answered empty legend.
Legend LoadLegend(ProtocolApi& api, bool* answered = nullptr);

// The name of the last shown slot named exactly "空闲", "空房", "闲房" or
// "空闲房"; "" when there is none.
QString DefaultVacantStatus(const Legend& legend);
// The first shown slot with that name; -1 when none.
int LegendSlotOf(const Legend& legend, const QString& status);
// A status whose name holds "空" or "闲": the room shows no guest count.
bool IsVacantLike(const QString& status);
// A status only check-in and room change give (包房, 长包, 钟点, 散客, 会议,
// 团队): the board never sets it by hand.
bool IsDeskOnlyStatus(const QString& status);

// 住客数 of a room record: the number rounded to a whole number; 0 when
// empty or not a number.
int RoomGuestCount(const QString& record);

// A status that shows a room's guests: one a registration gives
// (checkInStatuses, the category 入住房态), one only check-in and room
// change give, or 免费. Any other (空房, 维修, 待扫, …) shows none.
bool ShowsGuests(const QString& status, const QStringList& checkInStatuses);

// Told when a room whose stay holds guests would be set by hand to a status
// that shows none (titled kGuestsStayTitle).
inline const QString kGuestsStayMessage = QStringLiteral("目前该房间还有客人,不能随便更换房态,请先给客人换房!");
inline const QString kGuestsStayTitle = QStringLiteral("操作错误");

// What a manual change of a room's status does.
struct StatusChange {
    enum class Verdict { Nothing, Change, Refused };
    Verdict verdict = Verdict::Nothing;
    QString message;  // for Refused
    QString title;
};

// The manual change from the old to the new status of a room with that many
// guests. Statuses that only check-in and room change give (包房, 长包, 钟点,
// 散客, 会议, 团队) cannot be set by hand, and a room leaves one of them, or
// 免费, only without guests. A room in a status a registration gives (one of
// checkInStatuses) keeps it while it has guests, so that nobody sells a room
// whose guests stay; nor is a room with guests set to a status that shows
// none (ShowsGuests), whatever it showed before: kGuestsStayMessage. With
// checkInStatusesRead false (the category could not be read) a room with
// guests whose status the list would judge keeps it, and the operator is
// told why.
StatusChange DecideStatusChange(const QString& oldStatus, const QString& newStatus, int guests,
                                const QStringList& checkInStatuses, bool checkInStatusesRead = true);
inline const QString kCheckInStatusesUnread = QStringLiteral("入住房态读取失败，房态没有修改，请重试！");
// The room's record could not be read: its status is left as it stands.
inline const QString kRoomRecordUnread = QStringLiteral("房间信息读取失败，房态没有修改，请重试！");
// The room's stay could not be read: whether guests stand in it is not known,
// so its status is left as it stands.
inline const QString kRoomStayUnread = QStringLiteral("客房入住信息读取失败，房态没有修改，请重试！");

// What the board found once a manual change stood: the room's stay read
// again, with its guests' folios.
struct GuestsCheck {
    // Guests stand in the stay now (they came in between the decision and
    // the write): the room got their status back (`status`), and the clerk
    // is told kGuestsStayMessage.
    bool restored = false;
    QString status;
    // The stay could not be read again: the change stands unchecked, and
    // the clerk is told to look (RecountUnreadMessage).
    bool unread = false;
    // Giving their status back failed, and was told.
    bool failed = false;
};

// A manual change to `shown` stands on the room: when that status shows no
// guests (ShowsGuests) the room's stay is read again with its guests'
// folios, and when it holds guests (a check-in or a room change wrote them
// in after the change was decided) the room gets their status back
// (RoomStayService::RestoreOccupiedStatus, logged there). Nothing is told
// here.
GuestsCheck KeepGuestsShown(ProtocolApi& api, LoginState& login, FolioRegisterApi& folios, const QString& room,
                            const QString& shown, const QStringList& checkInStatuses, bool checkInStatusesRead = true);

// A manual change of a room's status as written.
struct StatusWrite {
    // The decision on the record the write was made on (on the record read
    // first, or on the one another desk left meanwhile).
    StatusChange change;
    QString oldStatus;     // that record's 房态
    bool written = false;  // the new status stands
    // Not known whether it stands: the record could not be read to settle
    // a write whose answer never came (the caller tells SaveUnconfirmedText).
    bool unconfirmed = false;
    // Once written: the stay read again (KeepGuestsShown).
    GuestsCheck guests;
};

// The manual change made on the room's record read as `read`, written by
// compare-and-set (WriteGuarded): when another desk changed the record
// meanwhile the change is decided again on the record as it stands. The
// room's guests are those of its stay, read for each decision as every
// decider reads a stay, with the registers of its guests' folios
// (RoomStayService::ReadStayOfFolios, through `folios` over `api`): a guest
// his folio does not name there (a stopped desk's late write) is taken out
// and counts for nothing. A room shown occupied over an empty stay (left so
// by a stopped operation) may be set by hand; one whose stay holds guests
// keeps a status that shows them. A stay that could not be read refuses the
// change (kRoomStayUnread). The record written counts the stay's guests in
// 住客数 when it counted otherwise. Once written, the change is logged
// (kStatusChangeLogContent, StatusChangeRemark) and the stay is read again
// (KeepGuestsShown): guests who came in meanwhile get their status back.
// Nothing is written for a decision other than Change, nor for a room
// deleted meanwhile; a write that fails is not reported here. A write that
// could not be settled is kept in `kept` (when given) for the next click.
StatusWrite ChangeRoomStatus(ProtocolApi& api, LoginState& login, FolioRegisterApi& folios, const QString& room,
                             const QString& read, const QString& newStatus, const QStringList& checkInStatuses,
                             bool checkInStatusesRead = true, UnconfirmedWrites* kept = nullptr);

// The board's manual changes whose answer never came, kept for the program:
// a board opened again finds them.
UnconfirmedWrites& BoardStatusWrites();

// What settling a kept manual change found.
struct KeptStatusChange {
    // Written: it stands, and is shown and logged now as a change that went
    // through; NotWritten or Conflict: nothing of it stands; Unknown: still
    // not known (the caller tells SaveUnconfirmedText() again), and kept.
    WriteState state = WriteState::Unknown;
    QString oldStatus;  // of the record the change was made on
    QString newStatus;
};

// Settles the change of that room kept in `kept` by reading the room's
// record; std::nullopt when none is kept. A settled change leaves `kept`.
std::optional<KeptStatusChange> SettleKeptStatusChange(ProtocolApi& api, UnconfirmedWrites& kept,
                                                       const QString& room);

// The operation-log remark of a change: "房间:" room "从：" old "变为:" new.
QString StatusChangeRemark(const QString& room, const QString& oldStatus, const QString& newStatus);
inline const QString kStatusChangeLogContent = QStringLiteral("人工设定房态");

}  // namespace hostra

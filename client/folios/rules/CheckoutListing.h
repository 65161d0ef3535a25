// The check-out list of a folio: one row per room of the folio, or per guest
// (bed) in a room billed guest by guest, with the columns of the check-out
// grid; the totals over the ticked rows; and the editing of the fee cell.
//
// A row is a list of cells in the grid's column order (CheckoutCaptions());
// column 0 holds kTicked when the row is ticked. The last, hidden column
// holds the guest's slot in the room's stay record ("客人03"), so the
// settlement finds the very guest the row was listed for.
#pragma once

#include "client/core/ClockService.h"
#include "client/core/ProtocolApi.h"
#include "client/frontdesk/rules/FolioRegisterApi.h"
#include "shared/text/Money.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace hostra::folios {

enum CheckoutCol : int {
    kTickCol = 0,           // 结账
    kRoomCol = 1,           // 房间号
    kGuestCol = 2,          // 客人姓名
    kStatusCol = 3,         // 房态
    kRoomTypeCol = 4,       // 客房类型
    kPriceKindCol = 5,      // 房价种类
    kPriceCol = 6,          // 确认房价
    kFeeCol = 7,            // 结账房费: the one cell the operator edits
    kRemarkCol = 8,         // 特殊说明
    kArrivalDateCol = 9,    // 入住日期
    kArrivalTimeCol = 10,   // 入住时间
    kSettledDateCol = 11,   // 结算日期
    kSharedCol = 12,        // 散住
    kPayingCol = 13,        // 付费客人
    kBedCol = 14,           // 床位
    kIdKindCol = 15,        // 证件种类
    kIdNumberCol = 16,      // 证件号码
    kFloorCol = 17,         // 楼层号
    kPhoneCol = 18,         // 电话号码
    kCheckoutDateCol = 19,  // 结账日期
    kCheckoutTimeCol = 20,  // 结账时间
    kSlotCol = 21,          // the guest's slot, hidden
    kCheckoutColCount = 22,
};

// The tick of a row: a single blank; an unticked row's cell is empty.
inline const QString kTicked = QStringLiteral(" ");
// The 结账 cell of a row whose guest a settlement of the folio released
// already (CheckoutDepartures.h): the row is done. It stays in the
// settlement (counted as ticked), asks and takes no fee, and the
// settlement only puts its room's record and the register right.
inline const QString kReleasedMark = QStringLiteral("已退房");

// Row 0 of the grid: each caption is also the element a column is filled
// from.
const QStringList& CheckoutCaptions();

inline bool IsTicked(const QStringList& row) { return !row.value(kTickCol).isEmpty(); }
inline bool IsReleased(const QStringList& row) { return row.value(kTickCol) == kReleasedMark; }
// A row that stands for one guest (a bed of a room billed guest by guest),
// not for a whole room.
bool IsBedRow(const QStringList& row);

// The rows one room gives the folio: in a room billed guest by guest one row
// per guest of the folio; in any other room one row, for the first guest of
// the folio. A cell is the guest's element of the column's name, else the
// room record's.
QList<QStringList> RoomRowsOf(const QString& folio, const QString& room, const QString& roomRecord,
                              const QString& stay);

// A guest of the folio as a room's stay holds him.
struct StandingGuest {
    QString room;
    QString slot;  // "客人03"
    QString name;
    // In a room billed guest by guest: his own row lists him.
    bool perGuest = false;
    // His block as the stay holds it.
    QString block;
};
// The folio's guests a room's stay holds, in slot order.
QList<StandingGuest> StandingGuestsOf(const QString& folio, const QString& room, const QString& stay);

// Where the folio's register record came from.
enum class ListingSource { Register, Missing, Failed };

struct CheckoutListing {
    ListingSource source = ListingSource::Failed;
    // The folio's register record as read (Register only).
    QString record;
    // Not ticked yet, but for the rows of guests a settlement released
    // already (kReleasedMark), each room's in its place.
    QList<QStringList> rows;
    // Every guest of the folio in the rooms listed, a room row's others too.
    QList<StandingGuest> guests;
    // Rooms whose stay or room record could not be read: their rows are
    // missing or incomplete.
    QStringList failedRooms;
    // Everything the folio holds was read: only then may it be settled.
    bool complete() const { return source != ListingSource::Failed && failedRooms.isEmpty(); }
};

inline const QString kFolioNotFoundPrefix = QStringLiteral("结账号：");
// Shown for a folio whose register record could not be read: no answer is
// no folio the register does not hold.
QString FolioUnreadMessage(const QString& folio);
// Shown for a room whose records could not be read ("房间" room "数据读取失败").
QString RoomReadFailedMessage(const QString& room);

// Reads the folio's register record and lists each of its rooms (at most
// 1000 elements; 基本信息 is no room): the guests their stays hold, and
// those the register names there whom a settlement released already
// (their departure read as CheckoutDepartures.h reads it, with `today`'s
// departures). A room whose records, or a departure that could not be
// read, is a failed room. With `folios` (a settlement reading under its
// claim) each stay is read as RoomStayService::ReadStaysOfFolios reads it: a
// guest whose folio does not name him in that room is taken out first.
CheckoutListing LoadCheckoutListing(ProtocolApi& api, LoginState& login, const QString& folio,
                                    const QDate& today = Clock().today(), FolioRegisterApi* folios = nullptr);

// The rows as the grid shows them after a load: at least one (an empty one
// for a folio without rooms), every one ticked and stamped with the date and
// time of check-out; a released row keeps its mark and the date and time of
// its departure.
QList<QStringList> TickedForCheckout(QList<QStringList> rows, const QDateTime& now);

// What the window's totals show of the ticked rows.
struct CheckoutTotals {
    QString guest;  // the first non-empty 客人姓名
    int ticked = 0;
    // The sum of the fees that evaluate; std::nullopt past the money range.
    std::optional<tavo::Money> roomFees;
};
CheckoutTotals SumTickedRows(const QList<QStringList>& rows);

// A fee cell's value: the expression evaluated to money (four decimals);
// std::nullopt for a text that does not evaluate. An empty fee is 0.
std::optional<tavo::Money> FeeValue(const QString& fee);

// A key typed into the fee cell (its character code: 8 Backspace, 13 Enter,
// 27 Esc, …). accepted is false for every key the cell takes no notice of;
// text is the cell's text afterwards.
struct FeeKeyResult {
    bool accepted = false;
    QString text;
};
FeeKeyResult FeeCellKey(const QString& text, int code);
// The fee cell as it is left: a number "#0.00", any other text unchanged.
QString FormatFeeCell(const QString& text);

}  // namespace hostra::folios

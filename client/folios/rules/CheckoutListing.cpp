/*
 * Builds the rows of a folio's check-out grid and works out their fees. LoadCheckoutListing takes
 * the room names from the folio's register record, reads each room and its stay, and turns the
 * folio's guests found there into rows. Names the register still holds but the stay does not are
 * then checked against the departure records and, where those bear it out, listed as released.
 * TickedForCheckout ticks and stamps the rows, FeeCellKey and FormatFeeCell serve the editing of a
 * fee, and SumTickedRows adds up what FeeValue makes of the fees. Rows are plain string lists held
 * together by the column numbers.
 */
#include "client/folios/rules/CheckoutListing.h"

#include "client/common/rules/Calculator.h"
#include "client/common/rules/ReadChecked.h"
#include "client/common/rules/RecordRows.h"
#include "client/folios/rules/CheckoutDepartures.h"
#include "client/folios/rules/FolioPaths.h"
#include "client/folios/rules/RoomFeeRules.h"
#include "client/frontdesk/rules/FolioNumber.h"
#include "client/frontdesk/rules/RoomStayService.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <optional>

namespace hostra::folios {

namespace {

using tavo::GetTagValue;

constexpr int kGuestSlots = 10;
constexpr int kRegisterElementLimit = 1000;
const QString kBaseInfo = QStringLiteral("基本信息");

// Pads to two digits: 3 gives "客人03" and 10 gives "客人10". Guests are looked up in the stay by this
// exact tag, so its form must not change.
QString SlotTag(int slot) { return QStringLiteral("客人%1").arg(slot, 2, 10, QLatin1Char('0')); }

bool IsSlotTag(const QString& tag)
{
    for (int slot = 1; slot <= kGuestSlots; ++slot)
        if (tag == SlotTag(slot))
            return true;
    return false;
}

QStringList RowOf(const QString& room, const QString& roomRecord, const QString& guest, const QString& slot)
{
    const QStringList& captions = CheckoutCaptions();
    QStringList row;
    for (int c = 0; c < kCheckoutColCount; ++c)
        row.append(QString());
    row[kRoomCol] = room;
    // Column c is filled from the element named by caption c. The tick cell is left empty, so a
    // new row starts unticked.
    for (int c = kGuestCol; c <= kCheckoutTimeCol; ++c)
        row[c] = GetFieldOr(guest, captions.at(c), GetTagValue(roomRecord, captions.at(c)));
    row[kSlotCol] = slot;
    return row;
}

}  // namespace

const QStringList& CheckoutCaptions()
{
    // One entry for each column below kCheckoutColCount, in the order of CheckoutCol. RowOf
    // indexes them by column number, so a column added or moved there needs its caption at the
    // same place here.
    static const QStringList captions{
        QStringLiteral("结账"),     QStringLiteral("房间号"),   QStringLiteral("客人姓名"), QStringLiteral("房态"),
        QStringLiteral("客房类型"), QStringLiteral("房价种类"), QStringLiteral("确认房价"), QStringLiteral("结账房费"),
        QStringLiteral("特殊说明"), QStringLiteral("入住日期"), QStringLiteral("入住时间"), QStringLiteral("结算日期"),
        QStringLiteral("散住"),     QStringLiteral("付费客人"), QStringLiteral("床位"),     QStringLiteral("证件种类"),
        QStringLiteral("证件号码"), QStringLiteral("楼层号"),   QStringLiteral("电话号码"), QStringLiteral("结账日期"),
        QStringLiteral("结账时间"), QStringLiteral("客人位置")};
    return captions;
}

bool IsBedRow(const QStringList& row)
{
    return row.value(kStatusCol).contains(QStringLiteral("散")) || tavo::Val(row.value(kSharedCol)) != 0;
}

QList<QStringList> RoomRowsOf(const QString& folio, const QString& room, const QString& roomRecord,
                              const QString& stay)
{
    QList<QStringList> rows;
    for (int slot = 1; slot <= kGuestSlots; ++slot) {
        const QString tag = SlotTag(slot);
        const QString guest = GetTagValue(stay, tag);
        if (tavo::TrimBlanks(guest).isEmpty())
            continue;
        const bool ours = tavo::TrimBlanks(GetTagValue(guest, QStringLiteral("结账号"))) == folio;
        // Billing guest by guest is decided on each guest's block, not once for the room, so the
        // loop goes on past such a guest whether he is the folio's or not.
        if (IsPerGuestRoom(guest)) {
            if (ours)
                rows.append(RowOf(room, roomRecord, guest, tag));
            continue;
        }
        // One row stands for the whole room: the first guest of the folio,
        // wherever the room's other folios' guests sit.
        if (ours) {
            rows.append(RowOf(room, roomRecord, guest, tag));
            break;
        }
    }
    return rows;
}

QList<StandingGuest> StandingGuestsOf(const QString& folio, const QString& room, const QString& stay)
{
    QList<StandingGuest> guests;
    for (int slot = 1; slot <= kGuestSlots; ++slot) {
        const QString tag = SlotTag(slot);
        const QString guest = GetTagValue(stay, tag);
        if (tavo::TrimBlanks(guest).isEmpty() || tavo::TrimBlanks(GetTagValue(guest, QStringLiteral("结账号"))) != folio)
            continue;
        guests.append({room, tag, GetTagValue(guest, QStringLiteral("客人姓名")), IsPerGuestRoom(guest), guest});
    }
    return guests;
}

QString RoomReadFailedMessage(const QString& room)
{
    return QStringLiteral("房间") + room + QStringLiteral("数据读取失败");
}

QString FolioUnreadMessage(const QString& folio)
{
    return QStringLiteral("结账号") + folio + QStringLiteral("信息读取失败，请重新输入结账号！");
}

CheckoutListing LoadCheckoutListing(ProtocolApi& api, LoginState& login, const QString& folio, const QDate& today,
                                    FolioRegisterApi* folios)
{
    CheckoutListing listing;
    // An invalid number returns before any request, with the source still Failed, so complete() is
    // false.
    if (!FolioNumber::valid(folio))
        return listing;
    const CheckedRead read = ReadChecked(api, FolioRegisterDb(), kRegisterItem, folio);
    if (read.outcome == ReadOutcome::Failed)
        return listing;
    if (read.outcome == ReadOutcome::Missing || tavo::TrimBlanks(read.value).isEmpty()) {
        // An absent or blank record is an answer, not a failure: complete() is true for it, though
        // there are no rows.
        listing.source = ListingSource::Missing;
        return listing;
    }
    listing.source = ListingSource::Register;
    listing.record = read.value;
    RoomStayService stays(api, login);
    const QString& record = read.value;
    // Each room as its records stand, and the guests the register names
    // there whom its stay does not hold.
    struct Room {
        QString room, roomRecord;
        QList<QStringList> rows;
        QList<QPair<QString, QString>> left;  // bed tag, register entry
    };
    QStringList named;
    for (int n = 1; n <= kRegisterElementLimit; ++n) {
        const QString room = tavo::ClientTag::GetTagNameAt(record, n);
        // Elements are numbered from 1, and the first empty name marks the end of the record.
        if (room.isEmpty())
            break;
        if (room == kBaseInfo || tavo::TrimBlanks(GetTagValue(record, room)).isEmpty())
            continue;
        named.append(room);
    }
    // Under a claim every stay is read first, then its guests' folios, and
    // a phantom is out before anything is listed or counted.
    QMap<QString, CheckedRead> stayReads;
    if (folios)
        stayReads = stays.ReadStaysOfFolios(named, *folios);
    QList<Room> rooms;
    for (const QString& room : named) {
        const CheckedRead roomRead = stays.ReadRoom(room);
        const CheckedRead stayRead = folios ? stayReads.value(room) : stays.ReadStay(room);
        // A room whose own record failed still gets its rows, filled from the guests' blocks
        // alone. A room whose stay failed gets none, since nothing then tells who stands in it.
        // Both are noted as failed, which keeps complete() false.
        if (roomRead.outcome == ReadOutcome::Failed || stayRead.outcome == ReadOutcome::Failed)
            listing.failedRooms.append(room);
        if (stayRead.outcome == ReadOutcome::Failed)
            continue;
        Room read{room, roomRead.outcome == ReadOutcome::Found ? roomRead.value : QString(), {}, {}};
        // A missing stay is taken as an empty one: nobody stands in the room, and the guests the
        // register names there go to `left`.
        const QString stay = stayRead.outcome == ReadOutcome::Found ? stayRead.value : QString();
        read.rows = RoomRowsOf(folio, room, read.roomRecord, stay);
        const QList<StandingGuest> standing = StandingGuestsOf(folio, room, stay);
        // The loop after this one needs the standing guests of every room that could be read, to
        // tell a moved guest from a released one. That is why released rows are not worked out
        // here already.
        listing.guests += standing;
        for (const auto& [bed, entry] : RecordsOf(GetTagValue(record, room))) {
            const QString name = tavo::TrimBlanks(GetTagValue(entry, QStringLiteral("客人姓名")));
            const bool stands = std::any_of(standing.cbegin(), standing.cend(), [&](const StandingGuest& guest) {
                return tavo::TrimBlanks(guest.name) == name;
            });
            if (!name.isEmpty() && !stands)
                read.left.append({bed, entry});
        }
        rooms.append(read);
    }
    // A guest the register names where his stay no longer holds him is
    // listed done when a settlement of the folio released him; read only
    // when there is such a guest.
    std::optional<DepartureRecords> departures;
    for (Room& room : rooms) {
        // Read once, for the first room that needs it, and reused for the rooms after it. If that
        // read failed, each room with such a guest is marked failed instead of silently losing
        // him.
        if (!room.left.isEmpty() && !departures)
            departures = ReadDepartureRecords(api, folio, {}, today);
        if (!room.left.isEmpty() && !departures->read) {
            listing.failedRooms.append(room.room);
            continue;
        }
        for (const auto& [bed, entry] : room.left) {
            const QString name = tavo::TrimBlanks(GetTagValue(entry, QStringLiteral("客人姓名")));
            const bool elsewhere = std::any_of(listing.guests.cbegin(), listing.guests.cend(),
                                               [&](const StandingGuest& guest) { return tavo::TrimBlanks(guest.name) == name; });
            if (!departures->released(room.room, name, elsewhere))
                continue;
            // His block as his departure left it, else as the register
            // names him; a room's row stands for the whole room.
            QString block = departures->departedBlock(room.room, name, QString());
            if (block.isEmpty())
                block = tavo::ClientTag::SetTagValue(entry, QStringLiteral("结账号"), folio);
            const bool perGuest = IsPerGuestRoom(block) || tavo::Val(GetTagValue(entry, QStringLiteral("散住"))) != 0;
            // room.rows grows in this loop, so the test also sees a released row added a moment
            // ago. With three released guests in a room billed as a whole, the first one's row,
            // unless it reads as a bed row, makes the other two be skipped. Bed rows do not count,
            // as they stand for one guest only.
            const bool roomListed = std::any_of(room.rows.cbegin(), room.rows.cend(),
                                                [](const QStringList& row) { return !IsBedRow(row); });
            if (!perGuest && roomListed)
                continue;
            // "床位03" becomes "客人03". A tag that yields no slot from 01 to 10 leaves the hidden
            // cell empty, so the row does not point at a slot that cannot exist.
            const QString slot = QStringLiteral("客人") + bed.mid(QStringLiteral("床位").size());
            QStringList row = RowOf(room.room, room.roomRecord, block, IsSlotTag(slot) ? slot : QString());
            row[kTickCol] = kReleasedMark;
            // Nothing is left to charge: its fee was decided at its departure.
            row[kFeeCol].clear();
            room.rows.append(row);
        }
    }
    // Joined only now, so that a released guest's row stands among his room's rows and not at the
    // end of the list.
    for (const Room& room : rooms)
        listing.rows += room.rows;
    return listing;
}

QList<QStringList> TickedForCheckout(QList<QStringList> rows, const QDateTime& now)
{
    // The empty row is ticked and stamped below like the others, so SumTickedRows counts it as one
    // row with no guest.
    if (rows.isEmpty()) {
        QStringList empty;
        for (int c = 0; c < kCheckoutColCount; ++c)
            empty.append(QString());
        rows.append(empty);
    }
    const QString date = now.toString(QStringLiteral("yyyy-MM-dd"));
    const QString time = now.toString(QStringLiteral("HH:mm"));
    for (QStringList& row : rows) {
        // The assignments below write by index up to column 20, so a short row must first be given
        // its missing cells.
        while (row.size() < kCheckoutColCount)
            row.append(QString());
        if (IsReleased(row))
            continue;
        row[kTickCol] = kTicked;
        row[kCheckoutDateCol] = date;
        row[kCheckoutTimeCol] = time;
    }
    return rows;
}

std::optional<tavo::Money> FeeValue(const QString& fee)
{
    try {
        const double value = CalcSub::CalcExpression(fee);
        if (!std::isfinite(value))
            return std::nullopt;
        // Currency keeps four decimals; rounding to cents comes at the end.
        return tavo::Money::Parse(QString::number(value, 'f', 6));
    } catch (const CalcError&) {
        return std::nullopt;
    }
}

CheckoutTotals SumTickedRows(const QList<QStringList>& rows)
{
    CheckoutTotals totals;
    // Starts as a set zero because an unset sum means the money range was left. Once unset it
    // stays so: the test before the addition keeps later fees from starting it again.
    totals.roomFees = tavo::Money();
    for (const QStringList& row : rows) {
        if (!IsTicked(row))
            continue;
        // A released row's mark is not empty, so it is counted too. Fees of "120" and "80" and one
        // released row give 3 ticked and a sum of 200. A fee that does not evaluate adds nothing,
        // yet its row still counts.
        ++totals.ticked;
        if (totals.guest.isEmpty())
            totals.guest = row.value(kGuestCol);
        const std::optional<tavo::Money> fee = FeeValue(row.value(kFeeCol));
        if (fee && totals.roomFees)
            totals.roomFees = totals.roomFees->plus(*fee);
    }
    return totals;
}

FeeKeyResult FeeCellKey(const QString& text, int code)
{
    FeeKeyResult result{false, text};
    const bool digit = code >= '0' && code <= '9';
    const bool accepted = digit || code == '.' || code == 8 || code == 13 || code == 10 || code == 3 || code == 22 ||
                          code == 27;
    if (!accepted)
        return result;
    result.accepted = true;
    // Accepted codes below 32 other than these two match no branch and leave the text alone. From
    // "12", the key "5" gives "125", Backspace "1", Enter "12" and Esc an empty text.
    if (code == 27)
        result.text.clear();
    else if (code == 8)
        result.text.chop(1);
    else if (code >= 32)
        result.text.append(QChar(code));
    return result;
}

QString FormatFeeCell(const QString& text)
{
    // Matches a single plain number such as "12", "12.", ".5" or "-3". An expression like "10+5"
    // does not match and stays as typed, so that FeeValue can still evaluate it.
    static const QRegularExpression number(QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)\\s*$"));
    if (!number.match(text).hasMatch())
        return text;
    bool ok = true;
    const tavo::Money value = tavo::Money::Read(text, &ok);
    // "12.5" becomes "12.50"; a number that Money cannot read is handed back as typed rather than
    // replaced by another amount.
    return ok ? value.toString() : text;
}

}  // namespace hostra::folios

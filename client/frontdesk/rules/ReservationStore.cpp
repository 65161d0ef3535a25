/*
 * Stores, settles, compares, sorts and archives reservations, using the number as both record key
 * and time stamp. A store draws numbers until one can be claimed; a write with an unknown outcome
 * goes into the pending list, and SettleKeptReservations has to clear it before the next store.
 * Record building runs through ReservationRecordUnder, so a record read back can be compared with
 * the one this entry would have written. The archive of a reservation follows from its number
 * alone, whatever its arrival date.
 */
#include "client/frontdesk/rules/ReservationStore.h"

#include "client/common/rules/KeptRetry.h"
#include "client/common/rules/ReadChecked.h"
#include "client/common/rules/RecordNumbering.h"
#include "client/common/rules/RecordRows.h"
#include "client/core/ParameterSet.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"

#include <QRegularExpression>

#include <algorithm>

namespace hostra {

namespace {

using tavo::ClientTag::SetTagValue;

// A clock that never moves would otherwise keep colliding for ever.
constexpr int kMaxNumberTries = 100;
// Numbers change once a second, so one wait of half a second can yield the same number again; the
// loop then spends another try. All tries together ask for at most 50 seconds of waiting.
constexpr int kNumberWaitMs = 500;

// The reservation stored under the number; "" when there is none or it
// cannot be read (the claim then finds out). Judged by the read's outcome,
// never by the text a stored record holds.
QString StoredValue(ProtocolApi& api, const QString& number)
{
    const CheckedRead read = ReadChecked(api, ReservationDatabase(), kReservationItem, number);
    return read.found() ? read.value : QString();
}

QString Folder()
{
    return ParaTexts().Text(QStringLiteral("YdxxLj"));
}

}  // namespace

const QStringList& ReservationCaptions()
{
    // The order is a contract: the kRes...Col constants index into it, for example 13 for 预定状态 and
    // 23 for 经办人. A caption inserted in the middle shifts them all.
    static const QStringList captions = {
        QStringLiteral("预定单号"), QStringLiteral("客人姓名"), QStringLiteral("客人单位"), QStringLiteral("通讯地址"),
        QStringLiteral("电话号码"), QStringLiteral("手机号码"), QStringLiteral("传真号码"), QStringLiteral("电子邮件"),
        QStringLiteral("预计到达"), QStringLiteral("预计离店"), QStringLiteral("订房间数"), QStringLiteral("预订房价"),
        QStringLiteral("预定人"),   QStringLiteral("预定状态"), QStringLiteral("合约单位"), QStringLiteral("合同编号"),
        QStringLiteral("付款方式"), QStringLiteral("押金金额"), QStringLiteral("销售中介"), QStringLiteral("佣金说明"),
        QStringLiteral("预定来源"), QStringLiteral("备注信息"), QStringLiteral("经办单位"), QStringLiteral("经办人")};
    return captions;
}

QString ReservationDatabase()
{
    return Folder() + ParaTexts().Text(QStringLiteral("Ydxx"));
}

QString ReservationArchiveOfNumber(const QString& number)
{
    // Number 240315101500 gives the folder text followed by 24\2403.RVL.
    return Folder() + number.left(2) + QLatin1Char('\\') + number.left(4) + QStringLiteral(".RVL");
}

QString ReservationArchiveOfMonth(const QDate& day)
{
    return Folder() + day.toString(QStringLiteral("yy")) + QLatin1Char('\\') + day.toString(QStringLiteral("yyMM")) +
           QStringLiteral(".rvl");
}

QStringList HistoryArchives(const QDate& start, const QDate& end)
{
    QStringList names;
    if (!start.isValid() || !end.isValid())
        return names;
    // Both ends are set to the first of their month. From 31 January to 1 March this yields three
    // archives; stepping from the 31st would pass 1 March and lose the last one.
    const QDate last(end.year(), end.month(), 1);
    for (QDate month(start.year(), start.month(), 1); month <= last; month = month.addMonths(1))
        names << ReservationArchiveOfMonth(month);
    return names;
}

QString NewReservationNumber(const ClockService& clock)
{
    // Two entries started within the same second get the same number; StoreReservation resolves
    // that when it claims the record.
    return clock.now().toString(QStringLiteral("yyMMddHHmmss"));
}

QString ReservedRoomList(const QStringList& rooms)
{
    QString list;
    int n = 0;
    // The tag comes from the position, not from the room, so a room given twice keeps two entries.
    for (const QString& room : rooms)
        list = SetTagValue(list, QStringLiteral("%1").arg(++n, 3, 10, QLatin1Char('0')), room);
    return list;
}

bool ListHoldsRoom(const QString& list, const QString& room)
{
    // The brackets belong to the search text: without them room 301 would also be found in an
    // entry holding 1301.
    return list.contains(QLatin1Char('>') + room + QLatin1Char('<'));
}

QString BuildReservationRecord(const QStringList& cells, const QString& roomList)
{
    const QString record = RowToRecord(ReservationCaptions(), cells);
    // A blank row without rooms gives an empty record. As soon as either holds something, the
    // rooms tag is set, even from an empty list.
    if (record.isEmpty() && roomList.isEmpty())
        return record;
    return SetTagValue(record, kReservedRoomsTag, roomList);
}

QString ReservationRecordUnder(QStringList cells, const QString& roomList, const QString& number)
{
    // Short rows are padded first so that the number's cell exists even when the row came in
    // empty. The cells are a copy, so the caller's row keeps its old number.
    while (cells.size() < ReservationCaptions().size())
        cells << QString();
    cells[kResNumberCol] = number;
    return BuildReservationRecord(cells, roomList);
}

StoreResult StoreReservation(ProtocolApi& api, LoginState& login, const ClockService& clock,
                             const QStringList& listNumbers, const QString& candidate, QStringList cells,
                             const QString& roomList, const std::function<void(int ms)>& wait,
                             UnconfirmedWrites* pending)
{
    const QString database = ReservationDatabase();
    StoreResult result;
    // An empty number marks "none to try": the first pass then skips the server and goes straight
    // to the wait and a fresh stamp.
    result.number = listNumbers.contains(candidate) ? QString() : candidate;
    // The number is part of the record, so the record is built anew for each number tried.
    const auto recordOf = [&](const QString& number) { return ReservationRecordUnder(cells, roomList, number); };
    for (int tries = 0; tries < kMaxNumberTries; ++tries) {
        if (!result.number.isEmpty()) {
            // Three cases follow: an equal record counts as stored, an empty value leads to the
            // claim, and a different record falls through to the next number without a write.
            const QString stored = StoredValue(api, result.number);
            // This entry, stored by an earlier press whose answer was lost.
            if (!stored.isEmpty() &&
                tavo::PrepareRecordValue(stored) == tavo::PrepareRecordValue(recordOf(result.number))) {
                result.code = 0;
                return result;
            }
            if (stored.isEmpty()) {
                // The database and the item are created ahead of the claim, because the first
                // reservation may find neither.
                api.CreateDatabase(database);
                api.YieldEvents();
                api.CreateItem(database, kReservationItem, QString());
                api.YieldEvents();
                // The claim recognises its own record behind a lost answer
                // (the record names its number and its clerk: an equal one
                // is an earlier press's, whose read above got no answer) and
                // never writes over one another desk stored meanwhile.
                const QString record = recordOf(result.number);
                switch (ClaimRecordKey(api, login, database, kReservationItem, result.number, record, nullptr,
                                       true)) {
                case ClaimResult::Claimed:
                    result.code = 0;
                    return result;
                case ClaimResult::Unknown:
                    // Whether it stands is found out before the next press
                    // writes anything.
                    if (pending)
                        pending->keep({database, kReservationItem, result.number, record, QString()},
                                      KeptOperation::Claim);
                    result.unconfirmed = true;
                    result.code = 1;
                    return result;
                case ClaimResult::Failed:
                    result.code = 1;
                    return result;
                case ClaimResult::Taken:
                    // Leaves the switch but not the loop: a taken key is the one claim outcome
                    // that goes on to another number.
                    break;
                }
            }
        }
        // The wait may be an empty function; the loop then goes on without a pause.
        if (wait)
            wait(kNumberWaitMs);
        result.number = NewReservationNumber(clock);
        // A number already in the list is dropped without asking the server, at the cost of one
        // try.
        if (listNumbers.contains(result.number))
            result.number.clear();
    }
    result.code = 1;
    return result;
}

WriteScope ReservationScope()
{
    return {QStringLiteral("reservation"), QString()};
}

QString ReservationEqualDigest(const QString& record)
{
    // Field by field, as the clerk reads them (the server may lay the
    // record out otherwise than the window built it): its number, its
    // remark and the clerk who made it aside.
    static const QStringList aside{ReservationCaptions().at(kResNumberCol), QStringLiteral("备注信息"),
                                   QStringLiteral("经办单位"), QStringLiteral("经办人")};
    // Empty fields are appended too, so each caption keeps its place among the parts whichever
    // fields are filled.
    QStringList parts;
    for (const QString& caption : ReservationCaptions())
        if (!aside.contains(caption))
            parts.append(tavo::TrimBlanks(tavo::GetTagValue(record, caption)));
    QString rooms = tavo::GetTagValue(record, kReservedRoomsTag);
    // The room list is laid out with one entry per line, so whitespace is removed to keep a
    // different layout from looking like different rooms.
    rooms.remove(QRegularExpression(QStringLiteral("\\s")));
    parts.append(rooms);
    return EqualDigest(QStringLiteral("reservation"), parts);
}

bool SettleKeptReservations(ProtocolApi& api, UnconfirmedWrites& pending, QList<KeptReservation>* settled,
                            const std::function<QString(const QString& number)>& entryUnder)
{
    // Works on a copy, since settling an entry removes it from pending while the loop runs.
    const QList<UnconfirmedWrites::Entry> kept = pending.entries();
    for (const UnconfirmedWrites::Entry& entry : kept) {
        const std::optional<WriteSettlement> found = pending.settle(api, entry.database, entry.item, entry.key);
        if (!found)
            continue;
        // Stops at the first entry that stays unknown. Those settled before it are already in the
        // caller's list, so that list can be filled even when the result is false.
        if (found->state == WriteState::Unknown)
            return false;
        // Without a list to fill, the entries are still settled, just not reported.
        if (!settled)
            continue;
        KeptReservation reservation;
        reservation.number = entry.key;
        reservation.stored = found->written();
        reservation.record = reservation.stored ? found->current : QString();
        // The press's entry is built under the kept number, not its own, so that a difference in
        // the number alone does not make them two entries.
        reservation.thisEntry = entryUnder && entry.sentIs(entryUnder(entry.key));
        reservation.operatorName = entry.operatorName;
        settled->append(reservation);
    }
    return true;
}

DeleteVerdict JudgeDelete(const QList<QStringList>& rows, int selected, const QString& operatorName,
                          const QString& dept)
{
    if (selected < 0 || selected >= rows.size())
        return DeleteVerdict::Ignore;
    // A row may be shorter than the captions; a missing cell reads as empty.
    const auto cell = [&rows](int r, int c) { return c < rows[r].size() ? rows[r][c] : QString(); };
    // Text order equals time order because the numbers have a fixed width. Rows without a number
    // are passed over, and of two equal numbers the first row wins. If no row has a number this
    // stays -1, which no valid selection equals.
    int newest = -1;
    for (int r = 0; r < rows.size(); ++r) {
        if (cell(r, kResNumberCol).isEmpty())
            continue;
        if (newest < 0 || cell(r, kResNumberCol) > cell(newest, kResNumberCol))
            newest = r;
    }
    if (newest != selected)
        return DeleteVerdict::Ignore;
    // Both must match: the same operator name in another department is refused.
    if (cell(selected, kResOperatorCol) != operatorName || cell(selected, kResDeptCol) != dept)
        return DeleteVerdict::Refuse;
    return DeleteVerdict::Allow;
}

void SortByNumber(QList<QStringList>& rows)
{
    // A row too short to hold a number reads as empty and sorts to the front.
    std::stable_sort(rows.begin(), rows.end(), [](const QStringList& a, const QStringList& b) {
        return a.value(kResNumberCol) < b.value(kResNumberCol);
    });
}

bool ReservationDue(const QString& status, const QString& arrival, const QDate& today)
{
    static const QStringList closed = {QStringLiteral("失效"), QStringLiteral("取消"), QStringLiteral("完成"),
                                       QStringLiteral("实施")};
    // Arrival today is not yet due: 2024-03-10 is not less than itself, while 2024-03-09 is. An
    // empty arrival sorts before any date and so counts as due.
    return closed.contains(status) || arrival < today.toString(QStringLiteral("yyyy-MM-dd"));
}

int ArchiveReservation(ProtocolApi& api, const QString& number)
{
    // The archive's path is cut from the number, so an empty one would name no month.
    if (number.isEmpty())
        return -1;
    return MoveRecord(api, ReservationDatabase(), kReservationItem, number, ReservationArchiveOfNumber(number),
                      kReservationItem, number);
}

}  // namespace hostra

/*
 * Works out which guests of a folio have already left, from the records a check-out writes.
 * ReadDepartureRecords gathers the settlements, room fees and stay history first, because their
 * dates help decide which days' departures it then searches, and it sets `read` only when none of
 * these reads failed. The DepartureRecords queries work on that snapshot without further requests,
 * matching a guest through Departs and a fee through IsFeeOfDeparture. Apart from covers they do
 * not look at `read` themselves, so a caller must check it before relying on a negative answer.
 */
#include "client/folios/rules/CheckoutDepartures.h"

#include "client/common/rules/NamedRecords.h"
#include "client/common/rules/ReadChecked.h"
#include "client/folios/rules/ChargeKind.h"
#include "client/folios/rules/FolioPaths.h"
#include "client/folios/rules/RoomFeeLine.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"

#include <QDateTime>

#include <algorithm>

namespace hostra::folios {

namespace {

using tavo::GetTagValue;
using tavo::TrimBlanks;

QString Field(const QString& block, const char16_t* tag) { return TrimBlanks(GetTagValue(block, QString::fromUtf16(tag))); }

// A date with a time "HH:mm:ss" or "HH:mm" (a time that is no time counts as
// the day's start); invalid without a date.
QDateTime Stamp(const QString& date, const QString& time)
{
    const QDate day = QDate::fromString(TrimBlanks(date), QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid())
        return QDateTime();
    // Seconds are cut off, so "14:30:45" and "14:30" give the same moment. A fee posted in the
    // very minute of the arrival therefore still counts as posted at or after it.
    const QTime at = QTime::fromString(TrimBlanks(time).left(5), QStringLiteral("HH:mm"));
    return QDateTime(day, at.isValid() ? at : QTime(0, 0));
}

QDate DayOf(const QString& text) { return QDate::fromString(TrimBlanks(text).left(10), QStringLiteral("yyyy-MM-dd")); }

// The block is the guest's, of the folio, in that room (a block without a
// room is the room's own), of the stay begun at `arrival` ("" any).
bool Departs(const QString& block, const QString& folio, const QString& room, const QString& guest,
             const QString& arrival)
{
    // Only the guest's name is trimmed here; `folio` and `room` are compared as given, so they
    // must come without surrounding blanks.
    if (Field(block, u"结账号") != folio || Field(block, u"客人姓名") != TrimBlanks(guest))
        return false;
    const QString at = Field(block, u"房间号");
    return (at.isEmpty() || at == room) && (arrival.isEmpty() || ArrivalOf(block) == arrival);
}

}  // namespace

// The joining blank is there even when both parts are missing, so the result is never "". An
// arrival taken from such a block is " " and matches only blocks that lack both parts, not any
// stay.
QString ArrivalOf(const QString& block) { return Field(block, u"入住日期") + QLatin1Char(' ') + Field(block, u"入住时间"); }

bool IsFeeOfDeparture(const QString& entry, const QString& room, const QString& guest, const QString& arrival)
{
    // The guest's name goes through SanitizeFieldText first, so a name that it changes is looked
    // for in its changed form.
    if (Field(entry, u"费用名称") != kRoomFeeLineName || Field(entry, u"房间号") != room ||
        Field(entry, u"客人") != TrimBlanks(tavo::SanitizeFieldText(guest)))
        return false;
    const QDateTime posted = Stamp(GetTagValue(entry, QStringLiteral("日期")), GetTagValue(entry, QStringLiteral("时间")));
    // "2024-05-01 14:30" splits at its first blank into date and time. An arrival of "" gives an
    // invalid moment, which lifts the lower limit; an entry without a valid date of its own never
    // matches.
    const QDateTime arrived = Stamp(arrival.section(QLatin1Char(' '), 0, 0), arrival.section(QLatin1Char(' '), 1));
    return posted.isValid() && (!arrived.isValid() || posted >= arrived);
}

std::optional<DepartureRecords::Listed> DepartureRecords::listed(const QString& room, const QString& guest,
                                                                 const QString& arrival) const
{
    std::optional<Listed> found;
    // The folio handed to Departs is the block's own number, so that test holds by itself;
    // ReadDepartureRecords has already kept only the folio's blocks. The ">=" lets the later entry
    // win among those of one day.
    for (const Listed& entry : departures)
        if (Departs(entry.block, Field(entry.block, u"结账号"), room, guest, arrival) &&
            (!found || entry.day >= found->day))
            found = entry;
    return found;
}

std::optional<DepartureRecords::Kept> DepartureRecords::kept(const QString& room, const QString& guest,
                                                             const QString& arrival) const
{
    std::optional<Kept> found;
    // The room is tested on the entry as well, since Departs lets a block without a room pass. No
    // days are compared: the last match in list order wins.
    for (const Kept& entry : stays)
        if (entry.room == room && Departs(entry.block, Field(entry.block, u"结账号"), room, guest, arrival))
            found = entry;
    return found;
}

bool DepartureRecords::feeStands(const QString& room, const QString& guest, const QString& arrival) const
{
    for (const ChargeEntry& fee : fees)
        if (IsFeeOfDeparture(fee.record, room, guest, arrival))
            return true;
    return false;
}

QString DepartureRecords::departedBlock(const QString& room, const QString& guest, const QString& arrival) const
{
    if (const std::optional<Listed> record = listed(room, guest, arrival))
        return record->block;
    if (const std::optional<Kept> history = kept(room, guest, arrival))
        return history->block;
    return QString();
}

bool DepartureRecords::released(const QString& room, const QString& guest, bool elsewhere) const
{
    // A guest standing in another room may just have been moved, so a settlement of the folio
    // proves nothing about him. Only a record or fee that ties him to this room does.
    if (elsewhere)
        return listed(room, guest, QString()) || kept(room, guest, QString()) || feeStands(room, guest, QString());
    return settlementStands || listed(room, guest, QString()) || kept(room, guest, QString()) ||
           feeStands(room, guest, QString());
}

DepartureRecords ReadDepartureRecords(ProtocolApi& api, const QString& folio, const QList<QDate>& days,
                                      const QDate& today, const ChargeList* settlements,
                                      const QList<ChargeEntry>* roomFees)
{
    DepartureRecords records;
    QList<QDate> dates = days;
    dates.append(today);
    const ChargeList settled = settlements ? *settlements : LoadChargeList(api, folio, kSettlementItem);
    if (settled.failed)
        return records;
    for (const ChargeEntry& entry : settled.entries) {
        if (TrimBlanks(entry.record).isEmpty())
            continue;
        records.settlementStands = true;
        // A date that cannot be read goes in as an invalid QDate; the loop over `dates` passes
        // over it, as it does over a day named twice.
        dates.append(DayOf(GetTagValue(entry.record, QStringLiteral("日期"))));
    }
    QList<ChargeEntry> fees;
    if (roomFees) {
        fees = *roomFees;
    } else {
        const ChargeList list = LoadChargeList(api, folio, ChargeItemName(ChargeKind::RoomFee));
        if (list.failed)
            return records;
        fees = list.entries;
    }
    for (const ChargeEntry& fee : fees) {
        if (Field(fee.record, u"费用名称") != kRoomFeeLineName)
            continue;
        records.fees.append(fee);
        dates.append(DayOf(GetTagValue(fee.record, QStringLiteral("日期"))));
    }
    const ChargeList history = LoadChargeList(api, folio, kRoomStayItem);
    if (history.failed)
        return records;
    for (const ChargeEntry& entry : history.entries) {
        const QString room = Field(entry.record, u"房间号");
        for (const auto& [slot, block] : RecordsOf(entry.record)) {
            if (!slot.startsWith(QStringLiteral("客人")) || Field(block, u"结账号") != folio ||
                Field(block, u"结账日期").isEmpty())
                continue;
            records.stays.append({entry.key, room, slot, block});
            dates.append(DayOf(GetTagValue(block, QStringLiteral("结账日期"))));
        }
    }
    for (const QDate& day : dates) {
        if (!day.isValid() || records.days.contains(day))
            continue;
        // The day is noted before its search is answered, so `days` alone does not prove that it
        // was read. covers tests `read` first, which stays false when the search fails.
        records.days.append(day);
        // The day's departures that hold the folio's number, found by the
        // server's word search and read by their names: the cost follows
        // the folio's departures, not the day's. The search holds the
        // number anywhere in a record; its 结账号 decides.
        const QString dayDb = DeparturesDayDb(day);
        const CheckedList found = FindChecked(api, dayDb, kDeparturesItem, folio, QString(), QString());
        if (!found.answered())
            return records;
        const NamedRecords named = ReadNamedRecords(api, dayDb, kDeparturesItem, found.entries);
        if (!named.answered())
            return records;
        // Values and found entries run in parallel, so key and block must be taken with the same
        // index. A record that gave no value is skipped without failing the whole read.
        for (qsizetype i = 0; i < named.values.size(); ++i) {
            const std::optional<QString>& block = named.values.at(i);
            if (block && Field(*block, u"结账号") == folio)
                records.departures.append({day, tavo::TrimSpaces(found.entries.at(i)), *block});
        }
    }
    records.read = true;
    return records;
}

bool DepartureRecords::covers(const QList<QDate>& asked) const
{
    if (!read)
        return false;
    // An invalid day is never searched, so it is not held against the records. With 1 and 2 May
    // read, asking for 1 May and an invalid day gives true, asking for 3 May false, and asking for
    // no day true.
    return std::all_of(asked.cbegin(), asked.cend(), [this](const QDate& day) {
        return !day.isValid() || days.contains(day);
    });
}

}  // namespace hostra::folios

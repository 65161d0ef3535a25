// What a check-out has already done for each departure of its folio, as the
// records hold it. A settlement stopped anywhere (its desk killed or
// stalled, its window closed, its program started again) is finished by
// whoever goes on from what it wrote, never from what a window remembers:
//  - a guest's departure record (离店客人记录 of the day of his check-out)
//    and the folio's stay history (住宿信息) that name him, found by folio,
//    guest, room and arrival, are written: never a second one;
//  - a check-out room fee (结账房费) of his room and name, posted at or
//    after his arrival, is his departure's fee: never a second one;
//  - a guest the folio's register still names in a room whose stay no
//    longer holds him was released by the settlement when his departure
//    stands (its record, his stay's history, its fee), or when a 结账信息 of
//    the folio stands and he stands in none of its rooms. His row is done
//    ("已退房"): it asks and takes no fee, and the settlement only puts his
//    room's record and the register right.
#pragma once

#include "client/core/ProtocolApi.h"
#include "client/folios/rules/FolioAccount.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace hostra::folios {

// The arrival of a guest block: 入住日期 and 入住时间 ("yyyy-MM-dd HH:mm").
QString ArrivalOf(const QString& block);

// A check-out room fee entry of the departure of the guest from the room:
// its name and room, posted at or after the arrival given ("" any).
bool IsFeeOfDeparture(const QString& entry, const QString& room, const QString& guest, const QString& arrival);

struct DepartureRecords {
    // Every list answered.
    bool read = false;
    // A settlement record (结账信息) of the folio stands.
    bool settlementStands = false;
    // The folio's check-out room fees.
    QList<ChargeEntry> fees;
    // The departures of the days read that name the folio.
    struct Listed {
        QDate day;
        QString key;
        QString block;
    };
    QList<Listed> departures;
    // The guests of the folio the stay history keeps as departed (their
    // block holds 结账日期): its entry, room and slot.
    struct Kept {
        QString key;
        QString room;
        QString slot;
        QString block;
    };
    QList<Kept> stays;
    // The days whose departures were read.
    QList<QDate> days;

    // The guest's departure from the room, of the stay that began at
    // `arrival` ("" any: the latest).
    std::optional<Listed> listed(const QString& room, const QString& guest, const QString& arrival) const;
    std::optional<Kept> kept(const QString& room, const QString& guest, const QString& arrival) const;
    // A fee of that departure stands.
    bool feeStands(const QString& room, const QString& guest, const QString& arrival) const;
    // The guest's block as his departure left it ("" when none is found).
    QString departedBlock(const QString& room, const QString& guest, const QString& arrival) const;
    // The departure of a guest the stay no longer holds stands: he was
    // released by a settlement of the folio. `elsewhere`: he stands in
    // another of the folio's rooms (moved there).
    bool released(const QString& room, const QString& guest, bool elsewhere) const;
    // Every list was answered and the departures of each valid day asked
    // were read: a later decision on those days may take these records.
    bool covers(const QList<QDate>& asked) const;
};

// Reads the folio's settlement records, its check-out room fees, its stay
// history and the departures that name it of the days given, of today and
// of the days its settlement records, fees and stay history name. The
// settlement records and the room-fee entries a caller has read already
// are taken as given. A day's departures of the folio are found by a word
// search for its number (查找记录) and read by name (ReadNamedRecords), so
// the requests and bytes follow the folio's departures, never all of the
// day's.
DepartureRecords ReadDepartureRecords(ProtocolApi& api, const QString& folio, const QList<QDate>& days,
                                      const QDate& today, const ChargeList* settlements = nullptr,
                                      const QList<ChargeEntry>* roomFees = nullptr);

}  // namespace hostra::folios

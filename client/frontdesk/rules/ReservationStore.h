// Reservations (预订计划): one record per booking plan in item 客房预订信息
// of the reservation database, keyed by its number (预定单号, the time stamp
// "yyMMddHHmmss" of the moment the entry was started). Closed or overdue
// reservations move unchanged into the monthly archive of their number.
//
// The record is a copy of one row of the reservation list: the list's column
// captions are the tag names, in this order, followed by 预留客房, the
// reserved rooms. Nothing here writes an operation-log record: the
// reservation window writes none.
#pragma once

#include "client/common/rules/SettledWrite.h"
#include "client/core/ClockService.h"
#include "client/core/ProtocolApi.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace hostra {

inline const QString kReservationItem = QStringLiteral("客房预订信息");
inline const QString kReservedRoomsTag = QStringLiteral("预留客房");

// The list's columns (the record's tags in write order, 预留客房 aside).
const QStringList& ReservationCaptions();
inline constexpr int kResNumberCol = 0;
inline constexpr int kResArrivalCol = 8;
inline constexpr int kResStatusCol = 13;
inline constexpr int kResDeptCol = 22;
inline constexpr int kResOperatorCol = 23;

// The current reservations: the parameter texts YdxxLj followed by Ydxx.
QString ReservationDatabase();
// The archive of a reservation number: YdxxLj, "yy\yyMM.RVL" of the number.
QString ReservationArchiveOfNumber(const QString& number);
// The archive of the month holding the date: YdxxLj, "yy\yyMM.rvl".
QString ReservationArchiveOfMonth(const QDate& day);
// The archives of every month from the start's month to the end's month,
// ascending, each once; none when the start month is later.
QStringList HistoryArchives(const QDate& start, const QDate& end);

// A fresh number from the client's clock.
QString NewReservationNumber(const ClockService& clock);

// The reserved-room list: "001", "002", … each holding a room, one per line.
QString ReservedRoomList(const QStringList& rooms);
// The room is named in the list (">" room "<" occurs in it).
bool ListHoldsRoom(const QString& list, const QString& room);

// The record of a list row (cells in caption order) with its rooms: every
// non-empty cell under its caption (sanitised), then 预留客房.
QString BuildReservationRecord(const QStringList& cells, const QString& roomList);

// The record of the entry (cells in caption order) stored under the number:
// cells[0] becomes the number.
QString ReservationRecordUnder(QStringList cells, const QString& roomList, const QString& number);

// Storing a reservation.
struct StoreResult {
    int code = 1;    // 0 stored
    QString number;  // the number it was stored under (or last tried)
    // Not known whether the entry stands (code 1): its write could not be
    // settled and is kept in `pending`; the caller tells SaveUnconfirmedText.
    bool unconfirmed = false;
};
// Fixes the number and stores the row: a candidate that the list holds or
// the server knows under another record is replaced by a fresh stamp after
// wait(500); a candidate holding this very record (stored by an earlier try
// whose answer was lost) is the entry stored. The record is claimed under
// the number (ClaimRecordKey, an equal record taken for an earlier press's):
// a refused or lost write is settled by reading and recognises its own
// record, and a record another desk wrote under the same number is never
// written over while the entry goes on under a fresh stamp. A write that
// cannot be settled is kept in `pending` (when given) and nothing more is
// written: the caller settles it before its next press
// (SettleKeptReservations). cells[0] is overwritten with the number.
StoreResult StoreReservation(ProtocolApi& api, LoginState& login, const ClockService& clock,
                             const QStringList& listNumbers, const QString& candidate, QStringList cells,
                             const QString& roomList, const std::function<void(int ms)>& wait,
                             UnconfirmedWrites* pending = nullptr);

// The scope of the new reservations whose store could not be settled
// (WriteKeeper.h): the reservation window opened again, or after a restart,
// settles them before it stores another.
WriteScope ReservationScope();

// A reservation an earlier press could not settle, as its settling found it.
struct KeptReservation {
    QString number;
    // Found standing under its number (else found not written).
    bool stored = false;
    // The record as it stands ("" when not written).
    QString record;
    // It is the entry of this press: what it sent is the record the entry
    // would store under its number (ReservationRecordUnder), so only the
    // number, the moment the entry was started, tells them apart.
    bool thisEntry = false;
    // The operator who made the earlier press.
    QString operatorName;
};
// What makes two reservations the same for a clerk (an EqualDigest,
// KeptRetry.h): the whole entry, its number, its remark (备注信息) and the
// clerk who made it aside. "" for an empty record.
QString ReservationEqualDigest(const QString& record);
// Settles the reservations kept in `pending` (StoreReservation) by reading
// their numbers, each found (standing or not) handed back in `settled` and
// forgotten. `entryUnder` (when given) is the record the press's entry would
// store under a number: a kept one that sent it is this entry, whatever the
// number it was started under (a window opened again, or the program
// started again, starts the entry afresh under a new number). False while
// one still cannot be read: it stays kept, and nothing may be written for
// the entry.
bool SettleKeptReservations(ProtocolApi& api, UnconfirmedWrites& pending, QList<KeptReservation>* settled,
                            const std::function<QString(const QString& number)>& entryUnder = {});

// The delete rule over the list rows (cells in caption order).
enum class DeleteVerdict { Ignore, Refuse, Allow };
// Ignore: no data row is selected or the selected row is not the newest
// reservation (the largest number in the list). Refuse: the newest was
// entered by another operator or department. Allow otherwise.
DeleteVerdict JudgeDelete(const QList<QStringList>& rows, int selected, const QString& operatorName,
                          const QString& dept);

// Rows in ascending number order (numbers are time stamps); stable.
void SortByNumber(QList<QStringList>& rows);

// The tidy-up's test: a closed status (失效, 取消, 完成, 实施), or an arrival
// earlier than today compared as "yyyy-MM-dd" texts.
bool ReservationDue(const QString& status, const QString& arrival, const QDate& today);
// Moves the reservation into its number's archive; 0 on success.
int ArchiveReservation(ProtocolApi& api, const QString& number);

}  // namespace hostra

// The lists of the business reports that show records as they stand: the
// rooms' current guests, a day's arrivals and departures, and a day's charge
// journal of one kind with its totals. Each fills the rows below the captions
// the kind laid out (a caption names the tag its column shows) and answers
// the title; nothing is written and no message is shown (the parts that
// could not be read are kept for the window to tell).
#pragma once

#include "client/core/ClockService.h"
#include "client/core/ProtocolApi.h"
#include "client/reports/rules/ReportKind.h"

#include <QDate>
#include <QString>

namespace hostra::reports {

// The room folder's databases the in-house list looks at, and the blocks of
// one stay it takes.
inline constexpr int kMaxInHouseDatabases = 1000;
inline constexpr int kMaxStayBlocks = 10;
// The unread part of the in-house list when the room folder could not be
// listed.
inline const QString kRoomListPart = QStringLiteral("客房清单");

class DayLists {
public:
    explicit DayLists(ProtocolApi& api, ClockService& clock = Clock());

    // The database a day list reads: the day's arrivals, departures or charge
    // journal of the kind; "" for any other kind.
    static QString DayDatabase(const ReportKind& kind, const QDate& day);
    // kind & "(" & the day "yyyy-MM-dd" & ")".
    static QString DayTitle(const ReportKind& kind, const QDate& day);

    // One row per record of the day's item, in stored order: column 0 the
    // record key, the others the tags their captions name.
    QString DayGuestList(const ReportKind& kind, const QDate& day, ReportRows& rows);
    // The same over the day's journal, then the 合计 row of the kind's total
    // columns ("0.00" for a day without entries); a reversal's negative
    // amounts lower the totals.
    QString ChargeDetailList(const ReportKind& kind, const QDate& day, ReportRows& rows);
    // Every guest block (客人01..) of every room's stay, rooms in the order
    // the server lists the room folder, numbered 1, 2, … in column 0. Only
    // databases whose first two characters read as a number above 0 are
    // rooms. Title: the kind with the client's date and time.
    QString ListInHouseGuests(const ReportKind& kind, ReportRows& rows);

    // The parts of the last list that could not be read: the day
    // ("yyyy-MM-dd") of a day list, the rooms (their database names without
    // ".rvl") or kRoomListPart of the in-house list. They are not in the
    // rows, and the list must say so.
    const QStringList& unread() const { return m_unread; }

private:
    void appendItem(const QString& database, const QString& item, const QDate& day, ReportRows& rows);

    ProtocolApi& m_api;
    ClockService& m_clock;
    QStringList m_unread;
};

}  // namespace hostra::reports

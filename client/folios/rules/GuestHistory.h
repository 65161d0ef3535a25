// What stays of a guest after check-out: the history record of the guest's
// ID (GuestHistoryDb), which lists every folio the guest settled, and the
// departures of the day (DeparturesDayDb) that the business reports read.
#pragma once

#include "client/common/rules/SettledWrite.h"
#include "client/core/ProtocolApi.h"

#include <QString>

namespace hostra::folios {

// The most folios one history record lists.
inline constexpr int kHistoryEntryLimit = 10000;

enum class HistoryOutcome {
    Written,
    NotKept,  // no history is kept for the ID or kind, or the list is full
    Failed,   // the history could not be read or written: nothing changed
};

class GuestHistory {
public:
    // `pending` keeps a departure whose claim could not be settled, for the
    // caller's next run, which settles it before writing it again.
    explicit GuestHistory(ProtocolApi& api, LoginState& login = CurrentLogin(), UnconfirmedWrites* pending = nullptr);

    // Adds the folio to the history of the ID (upper-cased, blanks at both
    // ends removed), as the next entry "001", "002", … of 结账号清单 with
    // 结账日期 set; a new record also takes the name. Writes nothing for an
    // ID or kind no history is kept for, a resident ID of another length
    // than 15 or 18, or a full list (NotKept), nor for a record that cannot
    // be read (Failed). The folio is added by compare-and-set to the record
    // as it stands, so another desk's entry made meanwhile stays.
    HistoryOutcome UpdateKrLsRec(const QString& name, const QString& kind, const QString& idNumber,
                                 const QString& date, const QString& folio);
    // Appends the guest block to the departures of its 结账日期 under the
    // next number; the key written, "" when the block has no valid date or
    // nothing could be written (or whether it was is not known: kept).
    QString SaveDtldKrQd(const QString& block);
    // The block's 结账日期 names a day, so the departures list it.
    static bool HasDepartureDay(const QString& block);

private:
    ProtocolApi& m_api;
    LoginState& m_login;
    UnconfirmedWrites* m_pending;
};

}  // namespace hostra::folios

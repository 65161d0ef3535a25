// Posting and reversing a folio's charges: an entry goes into the folio's own
// database under the item of its kind, and a copy into the journal of its
// kind and day; a deletion takes it out and appends a reversal, with every
// amount negated, to the journal of the day of deletion.
//
// The journal copy is written only once the folio's change went through, so
// a posting tried again never lands in the journal twice. A copy the journal
// refused is kept and written, into the journal of the day it belongs to,
// before the ledger's next journal write while the program runs.
#pragma once

#include "client/common/rules/KnownStore.h"
#include "client/core/ClockService.h"
#include "client/core/ProtocolApi.h"
#include "client/frontdesk/rules/FolioRegisterApi.h"

#include <QList>
#include <QString>

#include <functional>

namespace hostra::folios {

// What the windows show when an entry stands in the folio but its journal
// copy is still to be written: the entry must not be posted again.
inline const QString kJournalMissingMessage = QStringLiteral("已记入账户，日记账写入失败");

struct PostingResult {
    // The entry is not in the folio (a deletion that found nothing): nothing
    // was to be done.
    bool missing = false;
    // The folio was found closed once the entry stood in it: the entry left
    // the folio again (folioWritten false) and no journal copy was written;
    // when it could not be taken out, it stands with its copy.
    bool folioClosed = false;
    // The folio's change went through: the entry written, or deleted.
    bool folioWritten = false;
    // Its journal copy (or reversal) was written.
    bool journalWritten = false;
    QString key;         // the entry's 序号 in the folio
    QString journalKey;  // the 序号 of the copy or reversal in the journal

    // The entry stands in the folio but the journal lacks its copy (kept
    // for the next journal write).
    bool journalMissing() const { return folioWritten && !journalWritten; }
    // The integer the callers test: 0 when both writes went through (or
    // nothing was to be deleted), else one for each write that did not.
    int code() const { return missing ? 0 : int(!folioWritten) + int(!journalWritten); }
};

// Journal copies still to be written, kept for the whole run.
class JournalBacklog {
public:
    struct Copy {
        QString database;  // the journal of the day the entry was posted
        QString item;
        QString record;  // the copy; its 序号 becomes the journal's key
    };

    void add(Copy copy) { m_copies.append(std::move(copy)); }
    const QList<Copy>& copies() const { return m_copies; }
    bool isEmpty() const { return m_copies.isEmpty(); }
    void removeFirst() { m_copies.removeFirst(); }

private:
    QList<Copy> m_copies;
};

// The program's backlog.
JournalBacklog& ProgramJournalBacklog();

class ChargeLedger {
public:
    explicit ChargeLedger(ProtocolApi& api, LoginState& login = CurrentLogin(), ClockService& clock = Clock(),
                          JournalBacklog& backlog = ProgramJournalBacklog());

    // Posts the entry (the writer's elements of the kind) to the folio under
    // its next 序号, then its copy with the journal's own 序号 and 结账号 to
    // today's journal of the kind. A kind outside 0..6 or a folio that is not
    // twelve digits writes nothing.
    //
    // `standing`, when given, is asked once the entry stands in the folio and
    // before its copy: a check-out at another desk may have closed the folio
    // since the caller found it open, and a check-out reads the account only
    // after closing, so one of the two always sees the other. A folio found
    // closed, or whose standing is unknown, gets the entry taken out again
    // (folioClosed for a closed one) and no copy.
    PostingResult SaveBills(const QString& folio, int kind, const QString& text,
                            const std::function<FolioStanding()>& standing = {});
    // Deletes the entry with that 序号 from the folio and appends its reversal
    // to today's journal. An entry that is not there gives code() 0 and
    // writes nothing; a read that fails deletes nothing.
    PostingResult DelBills(const QString& folio, int kind, const QString& key);

    // The reversal of an entry as read: 序号 kept for the journal's key,
    // 结账号 set, and 金额 (added for a deposit) and every other amount it
    // holds negated, "#0.00". False when an amount is past the money range.
    static bool ReversalOf(const QString& record, const QString& folio, QString* reversal);

    // The folio databases, journals and items this ledger has seen exist:
    // not asked for again while the ledger lives (a caller that read an item
    // notes it here too).
    KnownStore& known() { return m_known; }

private:
    // Writes the kept copies, then this one; a copy that fails is kept.
    void writeJournal(const QString& item, const QString& copy, PostingResult& result);
    bool claimJournalKey(const QString& database, const QString& item, const QString& copy, QString* key);
    // Creates the item unless it is known to exist.
    void ensureItem(const QString& database, const QString& item);

    ProtocolApi& m_api;
    LoginState& m_login;
    ClockService& m_clock;
    JournalBacklog& m_backlog;
    KnownStore m_known;
};

}  // namespace hostra::folios

#include "client/folios/rules/ChargeLedger.h"

#include "client/common/rules/ReadChecked.h"
#include "client/common/rules/RecordNumbering.h"
#include "client/folios/rules/ChargeKind.h"
#include "client/folios/rules/FolioPaths.h"
#include "shared/text/Money.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"

namespace hostra::folios {

namespace {

using tavo::GetTagValue;
using tavo::ClientTag::SetTagValue;

const QString kNumberTag = QStringLiteral("序号");
const QString kFolioTag = QStringLiteral("结账号");
const QString kAmountTag = QStringLiteral("金额");

std::optional<QString> Negated(const QString& amount)
{
    const std::optional<tavo::Money> value = tavo::Money::Parse(amount);
    if (!value)
        return std::nullopt;
    const std::optional<tavo::Money> negated = value->negated();
    if (!negated)
        return std::nullopt;
    return negated->toString();
}

}  // namespace

JournalBacklog& ProgramJournalBacklog()
{
    static JournalBacklog backlog;
    return backlog;
}

ChargeLedger::ChargeLedger(ProtocolApi& api, LoginState& login, ClockService& clock, JournalBacklog& backlog)
    : m_api(api), m_login(login), m_clock(clock), m_backlog(backlog)
{
}

PostingResult ChargeLedger::SaveBills(const QString& folio, int kind, const QString& text,
                                      const std::function<FolioStanding()>& standing)
{
    PostingResult result;
    const std::optional<ChargeKind> chargeKind = ChargeKindOf(kind);
    const QString db = FolioChargeDb(folio);
    if (!chargeKind || db.isEmpty())
        return result;
    const QString item = ChargeItemName(*chargeKind);
    ensureItem(db, item);
    // One claim per entry: its retry after a lost answer goes to the same
    // key, so the entry is never posted twice.
    const NumberClaim claim = ClaimNextRecordNo(
        m_api, m_login, db, item, [&](const QString& key) { return SetTagValue(text, kNumberTag, key); }, &m_known);
    result.key = claim.claimed() ? claim.key : QString();
    if (result.key.isEmpty())
        return result;
    result.folioWritten = true;
    if (standing) {
        const FolioStanding now = standing();
        result.folioClosed = now == FolioStanding::Closed;
        // Nothing may stay on a folio that is settled (or may be): the entry
        // leaves it before any journal copy exists, so the journal needs no
        // reversal.
        if (now != FolioStanding::Open && DeleteChecked(m_api, db, item, result.key)) {
            result.folioWritten = false;
            return result;
        }
    }
    const QString copy = SetTagValue(SetTagValue(text, kNumberTag, result.key), kFolioTag, folio);
    writeJournal(item, copy, result);
    return result;
}

bool ChargeLedger::ReversalOf(const QString& record, const QString& folio, QString* reversal)
{
    // 序号 keeps its place for the journal's key.
    QString out = record;
    if (GetTagValue(out, kNumberTag).isEmpty())
        out = SetTagValue(out, kNumberTag, QStringLiteral("0"));
    out = SetTagValue(out, kFolioTag, folio);
    for (const QString& tag : ChargeAmountElements()) {
        const QString amount = GetTagValue(record, tag);
        // 金额 is always written, a deposit's as 0.00.
        if (tag != kAmountTag && tavo::TrimBlanks(amount).isEmpty())
            continue;
        const std::optional<QString> negated = Negated(amount);
        if (!negated)
            return false;
        out = SetTagValue(out, tag, *negated);
    }
    *reversal = out;
    return true;
}

PostingResult ChargeLedger::DelBills(const QString& folio, int kind, const QString& key)
{
    PostingResult result;
    result.key = key;
    const std::optional<ChargeKind> chargeKind = ChargeKindOf(kind);
    const QString db = FolioChargeDb(folio);
    if (!chargeKind || db.isEmpty() || !tavo::IsValidTagName(key))
        return result;
    const QString item = ChargeItemName(*chargeKind);
    const CheckedRead read = ReadChecked(m_api, db, item, key);
    if (read.outcome == ReadOutcome::Failed)
        return result;
    if (read.outcome == ReadOutcome::Missing || read.value.isEmpty()) {
        result.missing = true;
        return result;
    }
    QString reversal;
    if (!ReversalOf(read.value, folio, &reversal))
        return result;
    // The reversal follows the deletion only: an entry still in the folio
    // has nothing to reverse.
    if (!DeleteChecked(m_api, db, item, key))
        return result;
    result.folioWritten = true;
    writeJournal(item, reversal, result);
    return result;
}

void ChargeLedger::ensureItem(const QString& database, const QString& item)
{
    if (m_known.hasItem(database, item))
        return;
    if (m_api.CreateItem(database, item, QString()) == 0)
        m_known.noteCreatedItem(database, item);
}

bool ChargeLedger::claimJournalKey(const QString& database, const QString& item, const QString& copy, QString* key)
{
    ensureItem(database, item);
    const NumberClaim claim = ClaimNextRecordNo(
        m_api, m_login, database, item, [&](const QString& number) { return SetTagValue(copy, kNumberTag, number); },
        &m_known);
    *key = claim.claimed() ? claim.key : QString();
    return !key->isEmpty();
}

void ChargeLedger::writeJournal(const QString& item, const QString& copy, PostingResult& result)
{
    while (!m_backlog.isEmpty()) {
        const JournalBacklog::Copy kept = m_backlog.copies().first();
        QString keptKey;
        if (!claimJournalKey(kept.database, kept.item, kept.record, &keptKey))
            break;
        m_backlog.removeFirst();
    }
    const QString journal = ChargeJournalDb(item, m_clock.today());
    if (claimJournalKey(journal, item, copy, &result.journalKey)) {
        result.journalWritten = true;
        return;
    }
    m_backlog.add({journal, item, copy});
}

}  // namespace hostra::folios

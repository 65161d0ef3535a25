/*
 * Issues, changes, deletes and archives work-plan tasks on a server that several stations write
 * to. A new task claims its number; if another station was faster, a free number is searched from
 * the clock and claimed in turn, with the tries counted in a variable the caller holds. Outcomes
 * that stay unknown can go to the caller's pending writes, so that they are settled before the
 * step is repeated. Deleting and archiving write a stored task to a history database chosen by its
 * number before it leaves the main one.
 */
#include "client/office/rules/PlanRegister.h"

#include "client/common/rules/ReadChecked.h"
#include "client/common/rules/RecordNumbering.h"
#include "client/common/rules/RecordRows.h"
#include "client/office/rules/WorkPlanRules.h"
#include "client/office/rules/WorkPlanTask.h"
#include "shared/text/TaggedText.h"

namespace hostra::office {

PlanRegister::PlanRegister(ProtocolApi& api, LoginState& login, const ClockService& clock,
                           std::function<void(int ms)> delay)
    : m_api(api), m_login(login), m_clock(clock), m_delay(std::move(delay)), m_db(PlanDatabase())
{
}

// The stamp changes once a second while a retry waits 500 ms, so two tries in a row can get the
// same number: at 14:07:09 both end in 140709.
QString PlanRegister::Stamp() const
{
    return m_clock.now().toString(QStringLiteral("yyMMddHHmmss"));
}

QString PlanRegister::FreeNumber(const QString& number, const QStringList& listed, int& tried, const QString& unsure)
{
    // Returned without a read or a counted try: a read would find the record the earlier issue may
    // have left and reject the number.
    if (!unsure.isEmpty() && number == unsure && !listed.contains(number))
        return number;
    QString candidate = number;
    // The count is not reset here: a caller that comes in with 18 gets two more candidates, then
    // "".
    while (tried < kPlanNumberAttempts) {
        ++tried;
        // The tests that need no server come first, so an empty or listed number uses up a try but
        // costs no read. Found and Failed both lead to the next number.
        if (!candidate.isEmpty() && !listed.contains(candidate) &&
            ReadChecked(m_api, m_db, kPlanItem, candidate).outcome == ReadOutcome::Missing)
            return candidate;
        m_delay(kPlanNumberWaitMs);
        candidate = Stamp();
    }
    return QString();
}

WriteScope WorkPlanScope()
{
    return {QStringLiteral("work plan"), QString()};
}

QString PlanRegister::Issue(const QString& number, const QStringList& listed, int& tried,
                            const std::function<QString(const QString& number)>& valueOf, const QString& unsure,
                            UnconfirmedWrites* pending)
{
    QString candidate = number;
    while (!candidate.isEmpty()) {
        // Built anew for each candidate, because the record may depend on the number it is stored
        // under.
        const QString value = valueOf(candidate);
        // The last argument is true only for the number an earlier click may have stored; only
        // there can a record already present be this issue's own.
        switch (ClaimRecordKey(m_api, m_login, m_db, kPlanItem, candidate, value, nullptr,
                               !unsure.isEmpty() && candidate == unsure)) {
        case ClaimResult::Claimed:
            return candidate;
        case ClaimResult::Unknown:
            // Whether it stands is not known: kept, never issued again under
            // another number before it is settled.
            if (pending)
                pending->keep({m_db, kPlanItem, candidate, value, QString()}, KeptOperation::Claim, QString(),
                              PlanIssueRetryDigest(value));
            return QString();
        // A definite failure leaves nothing to settle, so unlike the case above nothing is kept.
        case ClaimResult::Failed:
            return QString();
        case ClaimResult::Taken:
            break;
        }
        // Another station issued under this number first.
        m_delay(kPlanNumberWaitMs);
        // Once the tries are used up this gives "", which ends the loop and the issue.
        candidate = FreeNumber(Stamp(), listed, tried);
    }
    return QString();
}

CheckedRead PlanRegister::Read(const QString& number)
{
    return ReadChecked(m_api, m_db, kPlanItem, number);
}

WriteState PlanRegister::Write(const QString& number, const QString& record, const QString& before,
                              UnconfirmedWrites* pending, const QString& changed, const QString& retryDigest)
{
    const WriteSettlement settled = WriteSettled(m_api, m_db, kPlanItem, number, record, before);
    // NotWritten and Conflict are definite answers for the caller; only an unknown outcome is
    // kept, together with the elements that differ between before and record.
    if (settled.state == WriteState::Unknown && pending)
        pending->keep({m_db, kPlanItem, number, record, before, RevisedElements(before, record)}, std::nullopt, changed,
                      retryDigest);
    return settled.state;
}

PlanRegister::DeleteResult PlanRegister::Delete(const QString& number, const CheckedRead& stored,
                                                UnconfirmedWrites* pending)
{
    // Meant for settlements that did not write: an unknown outcome becomes Unconfirmed, any other
    // Failed.
    const auto result = [](const WriteSettlement& settled) {
        return settled.state == WriteState::Unknown ? DeleteResult::Unconfirmed : DeleteResult::Failed;
    };
    if (stored.outcome == ReadOutcome::Failed)
        return DeleteResult::Failed;
    if (stored.outcome == ReadOutcome::Found) {
        const QString history = PlanHistoryDatabaseOf(number);
        // What these two calls return is not looked at; whether the copy below is written decides
        // if the deletion goes ahead.
        m_api.CreateDatabase(history);
        m_api.CreateItem(history, kPlanItem, QString());
        const WriteSettlement copied = WriteSettled(m_api, history, kPlanItem, number, stored.value);
        if (!copied.written())
            return result(copied);
    }
    // A deletion whose answer was lost is found done; a task another
    // station changed meanwhile is not deleted over.
    const std::optional<QString> before = stored.found() ? std::optional<QString>(stored.value) : std::nullopt;
    const WriteSettlement deleted = DeleteSettled(m_api, m_db, kPlanItem, number, before);
    if (deleted.state == WriteState::Unknown && pending)
        pending->keep({m_db, kPlanItem, number, QString(), before});
    return deleted.written() ? DeleteResult::Deleted : result(deleted);
}

int PlanRegister::Archive(const QString& number, UnconfirmedWrites* pending)
{
    // Judged again on the task as stored: the list may show an acceptance
    // whose save failed.
    const int code = MoveRecord(m_api, m_db, kPlanItem, number, PlanHistoryDatabaseOf(number), kPlanItem, number,
                      [](const QString& value) {
                          // Reads one field by its caption from the text that MoveRecord hands
                          // over, so the list's cells play no part in the decision.
                          const auto field = [&value](int col) { return tavo::GetTagValue(value, PlanCaptions().at(col)); };
                          return IsPlanToArchive(field(kPlanState), field(kPlanDoneDate), field(kPlanAcceptor));
                      });
    // The move stands once the task is gone from the work-plan database
    // (its copy is written first): that removal is what is kept.
    if (code == kWriteUnconfirmed && pending)
        pending->keep({m_db, kPlanItem, number, QString(), std::nullopt}, KeptOperation::Delete, kPlanArchiveSubject);
    return code;
}

bool PlanRegister::ArchiveFailed(const QString& number, int archiveResult)
{
    return MoveFailed(m_api, m_db, kPlanItem, number, archiveResult);
}

StandingCheck PlanIssueStands(ProtocolApi& api)
{
    // Each record handed in is reduced to a digest in the same two steps, retry digest first and
    // then equal digest, so records are compared by digest and not by number.
    return EqualRecordAtPlace(api, [](const QString& value) { return PlanIssueEqual(PlanIssueRetryDigest(value)); });
}

}  // namespace hostra::office

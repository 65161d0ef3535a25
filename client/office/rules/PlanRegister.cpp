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

QString PlanRegister::Stamp() const
{
    return m_clock.now().toString(QStringLiteral("yyMMddHHmmss"));
}

QString PlanRegister::FreeNumber(const QString& number, const QStringList& listed, int& tried, const QString& unsure)
{
    if (!unsure.isEmpty() && number == unsure && !listed.contains(number))
        return number;
    QString candidate = number;
    while (tried < kPlanNumberAttempts) {
        ++tried;
        if (!candidate.isEmpty() && !listed.contains(candidate) &&
            ReadChecked(m_api, m_db, kPlanItem, candidate).outcome == ReadOutcome::Missing)
            return candidate;
        m_delay(kPlanNumberWaitMs);
        candidate = Stamp();
    }
    return QString();
}

QString PlanRegister::Issue(const QString& number, const QStringList& listed, int& tried,
                            const std::function<QString(const QString& number)>& valueOf, const QString& unsure)
{
    QString candidate = number;
    while (!candidate.isEmpty()) {
        switch (ClaimRecordKey(m_api, m_login, m_db, kPlanItem, candidate, valueOf(candidate), nullptr,
                               !unsure.isEmpty() && candidate == unsure)) {
        case ClaimResult::Claimed:
            return candidate;
        case ClaimResult::Unknown:
        case ClaimResult::Failed:
            return QString();
        case ClaimResult::Taken:
            break;
        }
        // Another station issued under this number first.
        m_delay(kPlanNumberWaitMs);
        candidate = FreeNumber(Stamp(), listed, tried);
    }
    return QString();
}

CheckedRead PlanRegister::Read(const QString& number)
{
    return ReadChecked(m_api, m_db, kPlanItem, number);
}

int PlanRegister::Write(const QString& number, const QString& record)
{
    const int code = m_api.WriteRecord(m_db, kPlanItem, number, record);
    return code == 0 ? 0 : m_api.WriteRecord(m_db, kPlanItem, number, record);
}

PlanRegister::DeleteResult PlanRegister::Delete(const QString& number, const CheckedRead& stored)
{
    if (stored.outcome == ReadOutcome::Failed)
        return DeleteResult::Failed;
    if (stored.outcome == ReadOutcome::Found) {
        const QString history = PlanHistoryDatabaseOf(number);
        m_api.CreateDatabase(history);
        m_api.CreateItem(history, kPlanItem, QString());
        if (m_api.WriteRecord(history, kPlanItem, number, stored.value) != 0 &&
            m_api.WriteRecord(history, kPlanItem, number, stored.value) != 0)
            return DeleteResult::Failed;
    }
    // Once, as before; a deletion whose answer was lost is found done.
    return DeleteChecked(m_api, m_db, kPlanItem, number) ? DeleteResult::Deleted : DeleteResult::Failed;
}

int PlanRegister::Archive(const QString& number)
{
    // Judged again on the task as stored: the list may show an acceptance
    // whose save failed.
    return MoveRecord(m_api, m_db, kPlanItem, number, PlanHistoryDatabaseOf(number), kPlanItem, number,
                      [](const QString& value) {
                          const auto field = [&value](int col) { return tavo::GetTagValue(value, PlanCaptions().at(col)); };
                          return IsPlanToArchive(field(kPlanState), field(kPlanDoneDate), field(kPlanAcceptor));
                      });
}

bool PlanRegister::ArchiveFailed(const QString& number, int archiveResult)
{
    return MoveFailed(m_api, m_db, kPlanItem, number, archiveResult);
}

}  // namespace hostra::office

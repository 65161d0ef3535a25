/*
 * Judges and builds changes to work-plan tasks from list cells, the fields as entered and the
 * stored tagged record, without reading or writing storage itself. PlanChangeList compares the
 * fields with the row and names the differences in one text. That text then drives both
 * PlanChangedElsewhere, which skips the named columns, and ApplyPlanChange, which writes only
 * them. The field values, labels and columns are matched by index, so their orders must change
 * together.
 */
#include "client/office/rules/WorkPlanRules.h"

#include "client/common/rules/KeptRetry.h"
#include "client/office/rules/WorkPlanTask.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"

namespace hostra::office {

namespace {

using tavo::GetTagValue;

const QString kIssuer = QStringLiteral("下达");
const QString kAssistant = QStringLiteral("协办人");
const QString kResponsible = QStringLiteral("责任人");

// The change list's labels, one per field in PlanChangeFields order.
const QStringList& ChangeLabels()
{
    // The labels double as search tokens in the change list, so none may occur inside another. The
    // first six follow PlanChangeColumns; the detail label must stay last, because it is fetched
    // with last().
    static const QStringList labels = {QStringLiteral("接受状态 "), QStringLiteral("进度说明 "),
                                       QStringLiteral("完成日期 "), QStringLiteral("验收单位 "),
                                       QStringLiteral("验收人 "),   QStringLiteral("验收说明 "),
                                       QStringLiteral("任务细节 ")};
    return labels;
}

// Leaves out the detail, which has no list column and is handled separately by each user of these
// values.
QStringList FieldValues(const PlanChangeFields& f)
{
    return {f.state, f.progress, f.doneDate, f.acceptUnit, f.acceptor, f.acceptNote};
}

}  // namespace

PlanRoles PlanRolesOf(const QString& record)
{
    return {GetTagValue(record, kIssuer), GetTagValue(record, kAssistant), GetTagValue(record, kResponsible)};
}

PlanChangeVerdict JudgePlanChange(const QString& operatorName, const PlanRoles& roles, const QString& acceptUnit,
                                  const QString& acceptor)
{
    const bool hasRole =
        operatorName == roles.issuer || operatorName == roles.assistant || operatorName == roles.responsible;
    // Must come before the acceptance checks: a role holder with an empty acceptor field is only
    // noting progress. Anyone else with that field empty falls through to MissingAcceptance.
    if (hasRole && acceptor.isEmpty())
        return PlanChangeVerdict::Progress;
    if (acceptUnit.isEmpty() || acceptor.isEmpty())
        return PlanChangeVerdict::MissingAcceptance;
    // Tests the acceptor entered, not the operator. Someone who issued the task to themselves may
    // also accept it.
    if (roles.issuer != roles.responsible && acceptor == roles.responsible)
        return PlanChangeVerdict::SelfAcceptance;
    return PlanChangeVerdict::Accept;
}

const QList<int>& PlanChangeColumns()
{
    static const QList<int> columns = {kPlanState,      kPlanProgress, kPlanDoneDate,
                                       kPlanAcceptUnit, kPlanAcceptor, kPlanAcceptNote};
    return columns;
}

QString PlanChangeList(const QStringList& rowCells, const PlanChangeFields& now, const QString& storedDetail)
{
    const QStringList values = FieldValues(now);
    QString list;
    for (int i = 0; i < PlanChangeColumns().size(); ++i) {
        // The comparison is with the row as the list showed it, not with the stored record, so
        // only the clerk's own edits are named.
        if (values.at(i) != rowCells.value(PlanChangeColumns().at(i)))
            list += ChangeLabels().at(i);
    }
    if (now.detail != storedDetail)
        list += ChangeLabels().last();
    return list;
}

QList<int> PlanChangedElsewhere(const QStringList& rowCells, const QString& storedRecord, const QString& changeList)
{
    QList<int> changed;
    for (int c = 1; c < kPlanColumns; ++c) {
        // Gives -1 for a column no change can alter; such a column is always compared. A named
        // column is skipped because the change is about to overwrite it.
        const int field = int(PlanChangeColumns().indexOf(c));
        if (field >= 0 && changeList.contains(ChangeLabels().at(field)))
            continue;
        // Stored cells went through the same sanitising, so comparing the raw cell could report a
        // difference nobody made.
        if (GetTagValue(storedRecord, PlanCaptions().at(c)) != tavo::SanitizeFieldText(rowCells.value(c)))
            changed << c;
    }
    return changed;
}

PlanDeleteVerdict JudgePlanDelete(bool allPlans, const QString& operatorName, const QString& issuer,
                                  const QString& doneDate, const QString& acceptor)
{
    // Comes first, so it also lifts the bars on completed and signed tasks.
    if (allPlans)
        return PlanDeleteVerdict::Allow;
    if (issuer != operatorName)
        return PlanDeleteVerdict::NotIssuer;
    if (!doneDate.isEmpty())
        return PlanDeleteVerdict::Completed;
    if (!acceptor.isEmpty())
        return PlanDeleteVerdict::Accepted;
    return PlanDeleteVerdict::Allow;
}

bool IsPlanToArchive(const QString& state, const QString& doneDate, const QString& acceptor)
{
    // A completion date without an acceptor, or the reverse, does not archive the task unless its
    // state does.
    return (!doneDate.isEmpty() && !acceptor.isEmpty()) || state == QStringLiteral("取消") ||
           state == QStringLiteral("完成");
}

QString BuildPlanRecord(const QStringList& cells, const QString& detail)
{
    QString record;
    for (int c = 1; c < kPlanColumns; ++c) {
        const QString value = tavo::SanitizeFieldText(cells.value(c));
        if (!value.isEmpty())
            record += tavo::OpenTag(PlanCaptions().at(c)) + value + tavo::CloseTag(PlanCaptions().at(c));
    }
    // The detail goes in unsanitised because it is tagged text itself, and sanitising would damage
    // its elements.
    if (!detail.isEmpty())
        record += tavo::OpenTag(kPlanDetail) + detail + tavo::CloseTag(kPlanDetail);
    return record;
}

QString ApplyPlanChange(const QString& storedRecord, const PlanChangeFields& now, const QString& changeList)
{
    QString record = storedRecord;
    const QStringList values = FieldValues(now);
    for (int i = 0; i < PlanChangeColumns().size(); ++i) {
        // Goes by the change list instead of comparing with the record. With "进度说明 完成日期 " only
        // those two elements are written, and another station's new value in any other field
        // survives.
        if (changeList.contains(ChangeLabels().at(i)))
            record = tavo::ClientTag::SetTagValue(record, PlanCaptions().at(PlanChangeColumns().at(i)),
                                                  tavo::SanitizeFieldText(values.at(i)));
    }
    if (changeList.contains(ChangeLabels().last()))
        record = tavo::ClientTag::SetTagValue(record, kPlanDetail, now.detail);
    return record;
}

QStringList PlanRowOf(const QString& number, const QString& record)
{
    // Sized up front so that every column can be assigned by index; an element the record lacks
    // leaves its cell empty.
    QStringList cells(kPlanColumns);
    cells[kPlanKey] = number;
    for (int c = 1; c < kPlanColumns; ++c)
        cells[c] = GetTagValue(record, PlanCaptions().at(c));
    return cells;
}

QString PlanToldName(const QString& number, const QString& record)
{
    const QString name = QStringLiteral("计划任务") + number;
    const QString person = GetTagValue(record, PlanCaptions().at(kPlanResponsible));
    const QString task = GetTagValue(record, PlanCaptions().at(kPlanContent));
    // One of the two is enough for the brackets: a task without a responsible person reads
    // "（：更换灯泡）".
    if (person.isEmpty() && task.isEmpty())
        return name;
    return name + QStringLiteral("（") + person + QStringLiteral("：") + task + QStringLiteral("）");
}

QString PlanIssueRetryDigest(const QString& record)
{
    // With the issue date blanked, the same issue repeated on a later day still gives the same
    // digest.
    return RetryDigest(record, {PlanCaptions().at(kPlanIssueDate)});
}

QString PlanChangeRetryDigest(const QString& number, const PlanChangeFields& fields)
{
    // The number goes in first, so equal edits to two different tasks give different digests.
    QString made = tavo::OpenTag(PlanCaptions().at(kPlanKey)) + number + tavo::CloseTag(PlanCaptions().at(kPlanKey));
    const QStringList values = FieldValues(fields);
    for (int i = 0; i < PlanChangeColumns().size(); ++i) {
        const QString& tag = PlanCaptions().at(PlanChangeColumns().at(i));
        // Empty fields keep their element here, unlike in BuildPlanRecord, so each value stays
        // tied to its own tag.
        made += tavo::OpenTag(tag) + tavo::SanitizeFieldText(values.at(i)) + tavo::CloseTag(tag);
    }
    made += tavo::OpenTag(kPlanDetail) + fields.detail + tavo::CloseTag(kPlanDetail);
    return RetryDigest(made, {});
}

QString PlanIssueEqual(const QString& issueRetryDigest)
{
    // The leading text keeps issues and changes apart, even if their second parts were equal.
    return EqualDigest(QStringLiteral("work plan issue"), {issueRetryDigest});
}

QString PlanChangeEqual(const QString& number)
{
    // Only the number enters, so two changes of one task count as equal whatever fields they set.
    return EqualDigest(QStringLiteral("work plan change"), {number});
}

QString PlanQuestionName(const QString& number)
{
    // Takes no record, so unlike PlanToldName it cannot show the person or the task's content.
    return QStringLiteral("计划任务") + number;
}

}  // namespace hostra::office

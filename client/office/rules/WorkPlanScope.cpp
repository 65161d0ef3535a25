/*
 * Builds the field-search text that decides which open tasks the work-plan list shows, and keeps
 * the turn of its four scopes. PlanScopeRows picks the rows from the scope, the two rights, the
 * department and the user; PlanScopeConditions joins them and adds the condition that the task is
 * unfinished. The turn lives in one static PlanScopeState, so it outlasts a single window.
 */
#include "client/office/rules/WorkPlanScope.h"

#include "client/common/rules/QueryCondition.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/query/QueryConditions.h"
#include "shared/text/TaggedText.h"

namespace hostra::office {

namespace {

const QString kEquals = QStringLiteral("等于");
const QString kNotEmpty = QStringLiteral("非空");
const QString kEmpty = QStringLiteral("为空");

QStringList Row(const QString& field, const QString& op, const QString& target = QString())
{
    // PlanScopeConditions reads these four by position, so their order is fixed.
    return {tavo::kRelationOr, field, op, target};
}

}  // namespace

const QStringList& PlanScopeTitles()
{
    static const QStringList titles = {QStringLiteral("相关任务清单"), QStringLiteral("主办、协办任务清单"),
                                       QStringLiteral("责任任务清单"), QStringLiteral("本人任务清单")};
    return titles;
}

// Scope 3 is answered before the rights are looked at, so it lists the operator's own tasks
// whatever the rights. With 部门计划, scope 1 asks for 主办单位 or 协办单位 equal to the department; with
// neither right it asks for 责任人 or 协办人 equal to the user.
QList<QStringList> PlanScopeRows(int scope, const PlanScopeInputs& in)
{
    const QString responsible = QStringLiteral("责任人");
    if (scope == 3)
        return {Row(responsible, kEquals, in.user)};
    if (scope < 0 || scope > 3)
        return {};
    if (in.allPlans && in.department == kAllDepartments)
        return {Row(QStringLiteral("下达"), kNotEmpty)};
    const QString lead = QStringLiteral("主办单位");
    const QString assist = QStringLiteral("协办单位");
    const QString accept = QStringLiteral("验收单位");
    const QString assistant = QStringLiteral("协办人");
    const QString& d = in.department;
    const QString& u = in.user;
    if (in.allPlans || in.deptPlans) {
        switch (scope) {
        case 0:
            return {Row(lead, kEquals, d), Row(assist, kEquals, d), Row(accept, kEquals, d)};
        case 1:
            return {Row(lead, kEquals, d), Row(assist, kEquals, d)};
        default:
            return {Row(lead, kEquals, d)};
        }
    }
    switch (scope) {
    case 0:
        return {Row(responsible, kEquals, u), Row(assistant, kEquals, u), Row(QStringLiteral("下达"), kEquals, u),
                Row(QStringLiteral("验收人"), kEquals, u)};
    case 1:
        return {Row(responsible, kEquals, u), Row(assistant, kEquals, u)};
    default:
        return {Row(responsible, kEquals, u)};
    }
}

QString PlanScopeConditions(int scope, const PlanScopeInputs& in)
{
    QString rows;
    int counter = 0;
    // One counter is passed to every AddSQL call, the closing 完成日期 row included.
    for (const QStringList& row : PlanScopeRows(scope, in))
        rows = AddSQL(rows, counter, row.at(0), row.at(1), row.at(2), row.at(3));
    rows = AddSQL(rows, counter, tavo::kRelationAnd, QStringLiteral("完成日期"), kEmpty, QString());
    return tavo::ClientTag::SetTagValue(QString(), tavo::protocol::arg::kConditions, rows);
}

int PlanScopeState::chooseScope(const ClockService& clock)
{
    const float now = float(clock.secondsSinceMidnight());
    if (now - m_noted > 2.0f)
        m_index = 0;
    else
        m_index = qint16((m_index + 1) % kPlanScopes);
    return m_index;
}

PlanScopeState& ProgramPlanScope()
{
    static PlanScopeState state;
    return state;
}

}  // namespace hostra::office

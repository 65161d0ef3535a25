// The scopes of the work-plan list: which open tasks a refresh lists, and
// the scope a refresh moves on to. Four scopes come in turn (相关, 主办和协办,
// 责任, 本人); what the first three reach depends on the rights 所有计划 and
// 部门计划, the department chosen and the operator's name.
#pragma once

#include "client/core/ClockService.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace hostra::office {

inline constexpr int kPlanScopes = 4;
inline const QString kAllDepartments = QStringLiteral("所有部门");
inline const QString kRightAllPlans = QStringLiteral("所有计划");
inline const QString kRightDeptPlans = QStringLiteral("部门计划");
inline const QString kRightArrangePlans = QStringLiteral("整理计划");

// The list title of each scope, by index.
const QStringList& PlanScopeTitles();

// What a scope's rows are built from.
struct PlanScopeInputs {
    bool allPlans = false;   // 所有计划
    bool deptPlans = false;  // 部门计划
    QString department;      // the department chosen (or 所有部门)
    QString user;            // the operator's name
};

// The scope's rows (relation, field, operator, target; every one 或者), in
// order; none for an index outside 0..3.
QList<QStringList> PlanScopeRows(int scope, const PlanScopeInputs& in);

// The whole field-search text of a scope: its rows, then 并且 完成日期 为空,
// as one 记录查询条件 element; every target sanitised.
QString PlanScopeConditions(int scope, const PlanScopeInputs& in);

// The scope of the list, kept for the whole run of the program. A refresh
// notes the time of day, then moves to the next scope (3 is followed by 0),
// or back to scope 0 when more than 2 seconds have passed since the noted
// time. That comparison is with the time noted by the same refresh, so in
// practice every refresh advances the scope.
class PlanScopeState {
public:
    int index() const { return m_index; }
    // Step 1 of a refresh.
    void noteRefresh(const ClockService& clock) { m_noted = float(clock.secondsSinceMidnight()); }
    // Step 3 of a refresh: the scope to show. A time before the noted one
    // (past midnight) counts as not more than 2 seconds.
    int chooseScope(const ClockService& clock);

private:
    qint16 m_index = 0;
    float m_noted = 0;
};

// The program's scope state.
PlanScopeState& ProgramPlanScope();

}  // namespace hostra::office

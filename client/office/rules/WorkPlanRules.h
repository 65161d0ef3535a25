// The rules of changing work-plan tasks, without any window: who records
// progress and who accepts, what a change touches, who may delete a task,
// which tasks are archived, and the task record as it is stored.
//
// Names are compared as plain texts. Roles are taken from the task as it is
// stored, read just before a change is written.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace hostra::office {

// The people of a stored task: 下达, 协办人, 责任人.
struct PlanRoles {
    QString issuer;
    QString assistant;
    QString responsible;
};
// The roles of a stored task's record.
PlanRoles PlanRolesOf(const QString& record);

enum class PlanChangeVerdict {
    Progress,           // the issuer, assistant or responsible person, unsigned: a progress note
    Accept,             // an acceptance that may be stored
    MissingAcceptance,  // 验收单位 or 验收人 is empty
    SelfAcceptance,     // the responsible person accepts a task someone else issued
};
// What a change by the operator is: a progress update when the operator
// holds a role and the acceptor field is empty, else an acceptance with its
// checks.
PlanChangeVerdict JudgePlanChange(const QString& operatorName, const PlanRoles& roles, const QString& acceptUnit,
                                  const QString& acceptor);

// The fields a change may alter, in the change list's order.
struct PlanChangeFields {
    QString state;       // 接受状态
    QString progress;    // 进度说明
    QString doneDate;    // 完成日期
    QString acceptUnit;  // 验收单位
    QString acceptor;    // 验收人
    QString acceptNote;  // 验收说明
    QString detail;      // 任务细节
};
// The list columns of the first six fields, in order.
const QList<int>& PlanChangeColumns();
// The change list: "接受状态 ", "进度说明 ", "完成日期 ", "验收单位 ", "验收人 ",
// "验收说明 " for each field that differs from its cell of the row, then
// "任务细节 " when the detail differs from the stored one.
QString PlanChangeList(const QStringList& rowCells, const PlanChangeFields& now, const QString& storedDetail);

// The columns 1..16 whose stored element differs from the row's cell and
// that the change list does not name: another station changed them since
// the list was filled.
QList<int> PlanChangedElsewhere(const QStringList& rowCells, const QString& storedRecord, const QString& changeList);

enum class PlanDeleteVerdict {
    Allow,
    NotIssuer,  // only the issuer deletes
    Completed,  // a completed task stays
    Accepted,   // a signed task stays
};
// The delete rule; 所有计划 allows every task.
PlanDeleteVerdict JudgePlanDelete(bool allPlans, const QString& operatorName, const QString& issuer,
                                  const QString& doneDate, const QString& acceptor);

// A list row is archived when it is completed and signed, or in state 取消
// or 完成.
bool IsPlanToArchive(const QString& state, const QString& doneDate, const QString& acceptor);

// A task's whole record from its list row: the elements of columns 1 to 16
// in table order (empty ones left out), then 任务细节 holding the detail text
// when there is one. Every cell is sanitised, so no typed text can form
// elements; the detail text is the card's own tagged text.
QString BuildPlanRecord(const QStringList& cells, const QString& detail);

// The stored record with the change written in: each field the change list
// names set to its new value (sanitised; an empty value removes the
// element), and 任务细节 when named. Other elements stay as stored.
QString ApplyPlanChange(const QString& storedRecord, const PlanChangeFields& now, const QString& changeList);

// The list cells of a stored record (column 0 the number).
QStringList PlanRowOf(const QString& number, const QString& record);

// What the clerk knows a task by, in what a settling tells: "计划任务", its
// number, then its responsible person and task from the record,
// "计划任务270310090000（张工：更换灯泡）"; the number alone without a record
// (a task found not stored: the keeper holds no part of it).
QString PlanToldName(const QString& number, const QString& record = QString());

// The retry digests (KeptRetry.h) kept with a save, by which a click that
// makes the same save again is told from another (a kept save found not
// stored is then made by that click, not told). An issue: its record with
// the issue date blanked (its number is the record's name). A change: the
// task's number and the fields as the click takes them from the window,
// before the change is judged (an acceptance stamps the state and date
// itself).
QString PlanIssueRetryDigest(const QString& record);
QString PlanChangeRetryDigest(const QString& number, const PlanChangeFields& fields);

// What makes two saves the same for a clerk (EqualDigest, KeptRetry.h): an
// issue of the same fields, its number and issue date aside (made from its
// retry digest), and any change of the same task (a revision of its row).
QString PlanIssueEqual(const QString& issueRetryDigest);
QString PlanChangeEqual(const QString& number);
// A task as a question names it: "计划任务" and its number, nothing personal.
QString PlanQuestionName(const QString& number);

}  // namespace hostra::office

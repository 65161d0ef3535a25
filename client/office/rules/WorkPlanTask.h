// The work-plan tasks (WorkPlanTask) without any window: the seventeen
// columns of the task list (their captions are the record's element names,
// the task number first), the states, the work-plan database, its monthly
// history databases and the operator's phrase database.
//
// A task's record name is its number, the issue moment "yyMMddHHmmss"; a
// task lies in the history database of the month it was issued in.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

namespace hostra::office {

// The columns of the task list, in table order.
enum PlanColumn {
    kPlanKey = 0,      // 任务号 (the record name)
    kPlanState,        // 接受状态
    kPlanTargetDate,   // 目标日期
    kPlanContent,      // 任务内容
    kPlanResponsible,  // 责任人
    kPlanProgress,     // 进度说明
    kPlanLeadUnit,     // 主办单位
    kPlanAssistUnit,   // 协办单位
    kPlanAssistant,    // 协办人
    kPlanAssistAsk,    // 协办要求
    kPlanDoneDate,     // 完成日期
    kPlanAcceptUnit,   // 验收单位
    kPlanAcceptor,     // 验收人
    kPlanAcceptNote,   // 验收说明
    kPlanIssuerDept,   // 部门
    kPlanIssuer,       // 下达
    kPlanIssueDate,    // 日期
    kPlanColumns
};

// The item of the work-plan database and of its history databases.
inline const QString kPlanItem = QStringLiteral("计划任务信息");
// The element that nests the task-detail card's text in a task.
inline const QString kPlanDetail = QStringLiteral("任务细节");

// The seventeen captions in column order.
const QStringList& PlanCaptions();
// The states the state field offers, in list order.
const QStringList& PlanStates();

// The work-plan database: JhrwDBlj & JhrwDB.
QString PlanDatabase();
// The history database of the month of a date: JhrwDBlj & "Jhrw\" & yy &
// "\" & yyMM & ".rvl"; "" for an invalid date.
QString PlanHistoryDatabase(const QDate& day);
// The history database of the month a task was issued in, from the first 2
// and 4 characters of its number; "" for a number shorter than four.
QString PlanHistoryDatabaseOf(const QString& taskNumber);

// The operator's phrase database: the name & "\工作计划惯用语.rvl". The
// server confines the name to its working folder.
QString PlanPhraseDatabase(const QString& operatorName);
// The phrase lists of the four phrase fields.
inline const QString kPhraseContent = QStringLiteral("任务内容");
inline const QString kPhraseAssistAsk = QStringLiteral("协办要求");
inline const QString kPhraseAcceptNote = QStringLiteral("验收说明");
inline const QString kPhraseProgress = QStringLiteral("进度说明");

}  // namespace hostra::office

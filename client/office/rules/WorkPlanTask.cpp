/*
 * Supplies the fixed captions and states of a work-plan task and works out its database paths from
 * stored parameters, a date or a task number.
 */
#include "client/office/rules/WorkPlanTask.h"

#include "client/core/ParameterSet.h"

namespace hostra::office {

namespace {

QString HistoryFolder()
{
    return ParaTexts().Text(QStringLiteral("JhrwDBlj")) + QStringLiteral("Jhrw\\");
}

// Both history lookups end here, so a date and a task number of the same month lead to one file:
// yy 24 and yyMM 2403 give 24\2403.rvl below the history folder.
QString HistoryName(const QString& yy, const QString& yyMM)
{
    return HistoryFolder() + yy + QLatin1Char('\\') + yyMM + QStringLiteral(".rvl");
}

}  // namespace

// The order must match PlanColumn, since captions are looked up by its values; a caption moved
// here would name another column's element.
const QStringList& PlanCaptions()
{
    static const QStringList captions = {
        QStringLiteral("任务号"),   QStringLiteral("接受状态"), QStringLiteral("目标日期"), QStringLiteral("任务内容"),
        QStringLiteral("责任人"),   QStringLiteral("进度说明"), QStringLiteral("主办单位"), QStringLiteral("协办单位"),
        QStringLiteral("协办人"),   QStringLiteral("协办要求"), QStringLiteral("完成日期"), QStringLiteral("验收单位"),
        QStringLiteral("验收人"),   QStringLiteral("验收说明"), QStringLiteral("部门"),     QStringLiteral("下达"),
        QStringLiteral("日期")};
    return captions;
}

const QStringList& PlanStates()
{
    static const QStringList states = {QStringLiteral("下达"), QStringLiteral("已接受"), QStringLiteral("未接受"),
                                       QStringLiteral("延期"), QStringLiteral("取消"),   QStringLiteral("待验收"),
                                       QStringLiteral("完成")};
    return states;
}

QString PlanDatabase()
{
    return ParaTexts().Text(QStringLiteral("JhrwDBlj")) + ParaTexts().Text(QStringLiteral("JhrwDB"));
}

QString PlanHistoryDatabase(const QDate& day)
{
    if (!day.isValid())
        return QString();
    return HistoryName(day.toString(QStringLiteral("yy")), day.toString(QStringLiteral("yyMM")));
}

// Number 240315093000 gives the parts 24 and 2403.
QString PlanHistoryDatabaseOf(const QString& taskNumber)
{
    if (taskNumber.size() < 4)
        return QString();
    return HistoryName(taskNumber.left(2), taskNumber.left(4));
}

QString PlanPhraseDatabase(const QString& operatorName)
{
    return operatorName + QStringLiteral("\\工作计划惯用语.rvl");
}

}  // namespace hostra::office

/*
 * Builds the list of daily log databases for a range and runs the operator's query over them, one
 * after another. The conditions come from the shared query window, whose Tag is empty when there
 * is nothing to search for. The hits gather in the shared grid window, shown modeless during the
 * search and modal for the result. Both windows may be unloaded while events run, so Loaded() is
 * tested again before each later use.
 */
#include "client/shell/OperationLogQuery.h"

#include "client/common/rules/CmnGrdRules.h"
#include "client/common/ui/CmnGrd.h"
#include "client/common/ui/CmnQuery.h"
#include "client/common/ui/GridSearchIo.h"
#include "client/core/ProtocolApi.h"
#include "client/widgets/FlexGrid.h"
#include "client/core/EventPump.h"
#include "client/core/SaveLogRec.h"
#include "shared/ui/MessageSink.h"

#include <QApplication>
#include <QDateEdit>
#include <QGroupBox>
#include <QPointer>

namespace hostra {

namespace {

// Rows the common search fills before it stops with its own message.
constexpr int kSearchRowLimit = 5000;

const QStringList& LogColumns()
{
    // The order matters: the same list gives the query its fields and the grid its headings, with
    // the key field in column 0.
    static const QStringList columns = {CmnQuery::kKeyField,  QStringLiteral("操作员"),   QStringLiteral("日期"),
                                        QStringLiteral("时间"), QStringLiteral("操作内容"), QStringLiteral("备注")};
    return columns;
}

}  // namespace

QStringList LogDatabasesOfRange(const QString& folder, QDate first, QDate last)
{
    QStringList names;
    // An invalid first day ends the loop at once. From 2024-02-28 to 2024-03-01 it gives three
    // names, the leap day included.
    for (QDate day = first; day.isValid() && day <= last; day = day.addDays(1))
        names.append(LogDatabaseName(folder, day.toString(QStringLiteral("yyyy-MM-dd")),
                                     day.toString(QStringLiteral("yyMMdd"))));
    return names;
}

void Czjl_cmd_Click()
{
    CmnQuery& query = CmnQuery::Instance();
    query.DateFrm()->setEnabled(true);
    query.SetDefaultDates();
    query.setWindowTitle(QStringLiteral("请输入系统操作信息查询组合条件"));
    query.SetFields(LogColumns());
    query.ShowModal();
    if (!CmnQuery::Loaded())
        return;
    const QString conditions = CmnQuery::Instance().Tag();
    if (conditions.isEmpty())
        return;
    const QDate first = CmnQuery::Instance().StDay()->date();
    const QDate last = CmnQuery::Instance().EndDay()->date();

    CmnGrd& grd = CmnGrd::Instance();
    grd.setWindowTitle(QStringLiteral("系统登录操作信息明细"));
    grd.show();
    grd.SetViewOnly(1);
    FlexGrid* grid = grd.Grd();
    grid->Clear();
    grid->SetCols(int(LogColumns().size()));
    grid->SetRows(1);
    for (int col = 0; col < LogColumns().size(); ++col)
        grid->SetTextMatrix(0, col, LogColumns().at(col));

    // Shared by all the searches of the loop: any value but 0 stops the remaining days.
    int aborted = 0;
    for (const QString& database : LogDatabasesOfRange(ParaTexts().Text(QStringLiteral("SysLog")), first, last)) {
        if (!CmnQuery::Loaded() || !CmnGrd::Loaded())
            return;
        CmnQuery::Instance().CmnSearch(database, kLogItem, conditions, 0, aborted);
        if (aborted != 0 || !CmnGrd::Loaded())
            break;
        // Past the search's row limit it has told the operator: list what it found.
        if (CmnGrd::Instance().Grd()->Rows() > kSearchRowLimit)
            break;
        // Lets the windows repaint and take input between two days; the test at the loop's head
        // catches a window unloaded here.
        YieldEvents();
    }
    if (!CmnGrd::Loaded())
        return;
    CmnGrd& shown = CmnGrd::Instance();
    shown.hide();
    if (aborted == kSearchUnread)
        return;  // told by the search
    // One row is the heading alone, so nothing was found.
    if (shown.Grd()->Rows() <= 1 || aborted > 0) {
        tavo::ui::Messages().showMessage(QStringLiteral("没有找到满足条件的信息！"), QStringLiteral("重新查询"));
        return;
    }
    shown.SetTimer1Tag(kCmdCheck);
    shown.ShowModal();
    CmnGrd::Unload();
}

}  // namespace hostra

/*
 * Lists the employees of one or all departments in two grids, then adds up their saved daily
 * figures over a date range, attendance in one grid and shifts in the other. ComBm_Click fills
 * both grids through loadDepartment; CmdTj_Click copies them into text tables, sums day after day
 * into those and writes them back; printing and saving take the shown tab's grid. m_busy keeps a
 * load or run from being overlapped, and the stop button's enabled state doubles as the stop flag.
 * The window may be destroyed during a wait, so several methods hold a QPointer to it and check it
 * afterwards.
 */
#include "client/attendance/ui/FrmTj.h"

#include "client/attendance/rules/DayStatistics.h"
#include "client/attendance/rules/PeriodStatistics.h"
#include "client/common/rules/CmnGrdRules.h"
#include "client/common/rules/ReadChecked.h"
#include "client/common/ui/CmnGrd.h"
#include "client/common/ui/GridFit.h"
#include "client/common/ui/GridSort.h"
#include "client/common/ui/GridTextIo.h"
#include "client/common/ui/PromptWindowApi.h"
#include "client/core/ClockService.h"
#include "client/core/EventPump.h"
#include "client/core/LoginState.h"
#include "client/core/ParameterSet.h"
#include "client/core/ProtocolApi.h"
#include "client/personnel/rules/StaffDatabases.h"
#include "client/personnel/rules/StaffDirectory.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/ImageButton.h"
#include "shared/ui/MessageSink.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QSignalBlocker>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

namespace hostra {

namespace {

constexpr int kCentred = 4;  // centre horizontally and vertically
constexpr int kFixedCols = 3;
const QDate kFirstDay(2000, 1, 1);
const QDate kLastDay(2099, 12, 31);
const QString kGridHint = QStringLiteral("请选择要操作的记录进行相应的操作！点击标题行可以进行相应的升降序排队。");

// Copies the grid's texts so that a run can calculate on them. Grid row 0 becomes the header, so
// table row i is grid row i + 1; a grid with only its captions gives an empty row list. ShowTable
// is the way back.
TextTable GridTable(const FlexGrid& grid)
{
    TextTable table;
    table.header = grid.Matrix().RowTexts(0);
    for (int r = 1; r < grid.Rows(); ++r)
        table.rows.append(grid.Matrix().RowTexts(r));
    return table;
}

// Shows the table in the grid: its captions in row 0, its rows below.
void ShowTable(FlexGrid& grid, const TextTable& table)
{
    // The size follows the table in both directions: columns added to the header appear in the
    // grid, and grid rows beyond the table's last one are dropped.
    grid.SetCols(int(table.header.size()));
    grid.SetRows(int(table.rows.size()) + 1);
    grid.Matrix().SetRowTexts(0, table.header);
    for (int r = 0; r < table.rows.size(); ++r)
        grid.Matrix().SetRowTexts(r + 1, table.rows.at(r));
}

// Resets a grid to its captions. The row count includes the caption row, so 1 means no data rows.
// The column fit comes last because it needs the captions in place.
void SetHeaders(FlexGrid& grid, const QStringList& headers, int rows)
{
    grid.Clear();
    grid.SetCols(int(headers.size()));
    grid.SetRows(rows);
    grid.SetFixedCols(kFixedCols);
    grid.SetColAlignment(0, kCentred);
    grid.SetColAlignment(1, kCentred);
    grid.Matrix().SetRowTexts(0, headers);
    AutoFitGrid(grid);
}

ImageButton* Button(QWidget* parent, QStyle::StandardPixmap icon, const QString& name, const QString& hint)
{
    auto* button = new ImageButton(parent->style()->standardIcon(icon), hint, parent);
    button->setObjectName(name);
    return button;
}

QDateEdit* DatePicker(QWidget* parent, const QString& name, const QString& hint)
{
    auto* picker = new QDateEdit(parent);
    picker->setObjectName(name);
    picker->setToolTip(hint);
    picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    picker->setCalendarPopup(true);
    // Both ends of a run come from such pickers, so the day loop in CmdTj_Click can't go outside
    // kFirstDay to kLastDay.
    picker->setDateRange(kFirstDay, kLastDay);
    return picker;
}

}  // namespace

FrmTj::FrmTj(QWidget* owner) : FrmTj(Protocol(), owner) {}

// Builds the controls first, then the layout and connections, and calls Form_Load last, since that
// fills the controls and may already show an error box.
FrmTj::FrmTj(ProtocolApi& api, QWidget* owner) : QWidget(owner, Qt::Window), m_api(api)
{
    setObjectName(QStringLiteral("FrmTj"));
    setWindowTitle(kCaption);

    auto* label4 = new QLabel(QStringLiteral("统计时间段自"), this);
    label4->setObjectName(QStringLiteral("Label4"));
    m_ksDate = DatePicker(this, QStringLiteral("KsDate"), QStringLiteral("统计从这一天开始（包括这一天）！"));
    auto* label5 = new QLabel(QStringLiteral("到"), this);
    label5->setObjectName(QStringLiteral("Label5"));
    m_jsDate = DatePicker(this, QStringLiteral("JsDate"), QStringLiteral("统计到这一天结束（包括这一天）！"));
    auto* label1 = new QLabel(QStringLiteral("部门"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    label1->setToolTip(QStringLiteral("若没有部门，可从“部门信息管理”中添加部门！"));
    m_comBm = new QComboBox(this);
    m_comBm->setObjectName(QStringLiteral("ComBm"));
    m_comBm->setToolTip(QStringLiteral("通过选择部门，可查看该部门内的所有员工信息！"));
    m_comBm->setMinimumContentsLength(10);
    m_cmdTj = Button(this, QStyle::SP_MediaPlay, QStringLiteral("CmdTj"), QStringLiteral("开始对选中的对象清单和时间段进行统计处理"));
    m_cmdStop = Button(this, QStyle::SP_BrowserStop, QStringLiteral("CmdStop"), QStringLiteral("中止统计工作"));
    // Disabled means "no run, or stop requested". CmdTj_Click enables it at the start of a run and
    // reads it back after each day.
    m_cmdStop->setEnabled(false);
    // A click on it gets through while the run waits for the server.
    RegisterStopControl(m_cmdStop);
    m_cmdPrint = Button(this, QStyle::SP_FileDialogDetailedView, QStringLiteral("CmdPrint"), QStringLiteral("将清单打印输出"));
    m_cmdFile = Button(this, QStyle::SP_DialogSaveButton, QStringLiteral("CmdFile"),
                       QStringLiteral("将清单保存为文本文件，供其它软件引用或导入．"));
    m_ssTab1 = new QTabWidget(this);
    m_ssTab1->setObjectName(QStringLiteral("SSTab1"));
    m_kqtjQd = new FlexGrid(m_ssTab1);
    m_kqtjQd->setObjectName(QStringLiteral("KqtjQd"));
    m_kqtjQd->setToolTip(kGridHint);
    m_bctjQd = new FlexGrid(m_ssTab1);
    m_bctjQd->setObjectName(QStringLiteral("BctjQd"));
    m_bctjQd->setToolTip(kGridHint);
    // The order of the tabs matters: CmdPrint_Click and CmdFile_Click take index 0 as the
    // attendance grid and anything else as the shift grid.
    m_ssTab1->addTab(m_kqtjQd, QStringLiteral("考勤统计"));
    m_ssTab1->addTab(m_bctjQd, QStringLiteral("班次统计"));

    auto* top = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{label4, m_ksDate, label5, m_jsDate, label1, m_comBm})
        top->addWidget(w);
    top->addStretch();
    for (ImageButton* b : {m_cmdTj, m_cmdStop, m_cmdPrint, m_cmdFile})
        top->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_ssTab1, 1);

    // This signal also fires when code changes the index, not just on a user's choice, which is
    // why changes made to the list elsewhere are wrapped in a QSignalBlocker.
    connect(m_comBm, &QComboBox::currentIndexChanged, this, &FrmTj::ComBm_Click);
    connect(m_cmdTj, &QAbstractButton::clicked, this, &FrmTj::CmdTj_Click);
    connect(m_cmdStop, &QAbstractButton::clicked, this, &FrmTj::CmdStop_Click);
    connect(m_cmdPrint, &QAbstractButton::clicked, this, &FrmTj::CmdPrint_Click);
    connect(m_cmdFile, &QAbstractButton::clicked, this, &FrmTj::CmdFile_Click);
    connect(m_kqtjQd, &FlexGrid::DblClick, this, &FrmTj::KqtjQd_DblClick);

    Form_Load();
}

// Sets the starting state: the department list with nothing chosen, empty grids with captions, and
// a range from the first of the month to today. A failed department read doesn't stop this; it is
// remembered in m_departmentsRead and tried again when all departments are chosen.
void FrmTj::Form_Load()
{
    ParameterSet& bounds = Parameters();
    bounds.RestoreBounds();
    const CheckedList departments = StaffDepartmentsOf(m_api, StaffDatabases::Summary(), bounds.MaxItemCount);
    m_departmentsRead = departments.answered();
    {
        // Adding entries to an empty combo box selects the first one, which would start loading
        // that department while the window is still being set up.
        const QSignalBlocker block(m_comBm);
        m_comBm->addItems(departments.entries);
        // The entry for all departments must stay last: departmentsRead() inserts late-read names
        // just in front of it.
        m_comBm->addItem(kAllDepartments);
        m_comBm->setCurrentIndex(-1);  // nothing loaded until a department is chosen
    }
    SetHeaders(*m_kqtjQd, PeriodStatsHeaders(), 1);
    SetHeaders(*m_bctjQd, PeriodShiftHeaders(1), 2);
    const QDate today = Clock().today();
    // On the 17th of a month, for example, the range runs from the 1st to the 17th, both included.
    // The day comes from Clock(), as does the end date.
    m_ksDate->setDate(QDate(today.year(), today.month(), 1));
    m_jsDate->setDate(today);
    if (!m_departmentsRead)
        tellUnread(QStringLiteral("部门清单读取失败，部门没有列出，请重新打开！"));
}

// Makes sure the combo box holds the departments, reading them again if the first read failed.
// Returns false after telling the user, with the list unchanged and the next call free to retry;
// once a read has succeeded, later calls return at once.
bool FrmTj::departmentsRead()
{
    if (m_departmentsRead)
        return true;
    Parameters().RestoreBounds();
    const CheckedList departments =
        StaffDepartmentsOf(m_api, StaffDatabases::Summary(), Parameters().MaxItemCount);
    if (!departments.answered()) {
        tellUnread(QStringLiteral("部门清单读取失败，员工没有列出，请重试！"));
        return false;
    }
    m_departmentsRead = true;
    const QSignalBlocker block(m_comBm);
    const int chosen = m_comBm->currentIndex();
    // Puts the names before the last entry. After a failed first read the box holds only the entry
    // for all departments, so count() - 1 is 0 and the names go to the top; max() covers an empty
    // box.
    m_comBm->insertItems(std::max(0, m_comBm->count() - 1), departments.entries);
    // The names pushed the entry for all departments down, so it is selected again by its text and
    // not by its old index.
    if (chosen >= 0)
        m_comBm->setCurrentIndex(m_comBm->findText(kAllDepartments));
    return true;
}

void FrmTj::tellUnread(const QString& text)
{
    tavo::ui::Messages().showMessage(text, QStringLiteral("错误"), tavo::ui::MsgButtons::Ok,
                                     tavo::ui::MsgIcon::Critical, this);
}

// Switches the window between waiting and usable. The stop button is left out because only a
// statistics run may enable it, not a department load.
void FrmTj::setBusy(bool busy)
{
    m_busy = busy;
    if (busy)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
    for (QWidget* w : std::initializer_list<QWidget*>{m_comBm, m_ksDate, m_jsDate, m_cmdTj})
        w->setEnabled(!busy);
    // These two are only switched off here. Ending the busy state doesn't bring them back, as
    // there may be nothing worth printing yet; CmdTj_Click enables them after its run.
    if (busy) {
        m_cmdPrint->setEnabled(false);
        m_cmdFile->setEnabled(false);
    }
}

// Lists the employees of the chosen department, or of each department in turn. Choosing what is
// already listed in full does nothing, so figures already calculated stay on screen.
void FrmTj::ComBm_Click()
{
    const QString chosen = m_comBm->currentText();
    if (m_busy || chosen.isEmpty() || chosen == m_comBmTag)
        return;
    QPointer<FrmTj> self(this);
    setBusy(true);
    // 所有部门 lists the department list: one that could not be read lists
    // nobody.
    if (chosen == kAllDepartments && !departmentsRead()) {
        if (!self)
            return;
        // Nothing has been cleared at this point, so the grids still show the previous list; only
        // the selection in the box is taken back.
        const QSignalBlocker block(m_comBm);
        m_comBm->setCurrentIndex(-1);
        setBusy(false);
        return;
    }
    // Keeps just the caption row in both grids. The shift captions are rebuilt as well, since a
    // run may have left the grid with a different header.
    m_kqtjQd->SetRows(1);
    m_bctjQd->SetRows(1);
    SetHeaders(*m_bctjQd, PeriodShiftHeaders(1), 1);
    QStringList departments;
    if (chosen == kAllDepartments) {
        for (int i = 0; i < m_comBm->count(); ++i) {
            // The combo box itself serves as the department list, so the entry standing for all of
            // them has to be left out.
            if (m_comBm->itemText(i) != chosen)
                departments.append(m_comBm->itemText(i));
        }
    } else {
        departments.append(chosen);
    }
    QStringList unread;
    for (const QString& department : departments) {
        const Load loaded = loadDepartment(department);
        // The window no longer exists, so not even setBusy(false) may be called.
        if (loaded == Load::Gone)
            return;
        if (loaded == Load::Unread)
            unread.append(department);
    }
    setBusy(false);
    // The new rows carry no figures yet, so printing and saving wait for a run.
    m_cmdPrint->setEnabled(false);
    m_cmdFile->setEnabled(false);
    if (!unread.isEmpty()) {
        // Not taken as the choice listed: choosing it again reads it again.
        m_comBmTag.clear();
        {
            const QSignalBlocker block(m_comBm);
            m_comBm->setCurrentIndex(-1);
        }
        tellUnread(QStringLiteral("以下部门的员工信息读取失败，员工没有全部列出，请重试：") +
                   unread.join(QStringLiteral("、")));
        return;
    }
    m_comBmTag = chosen;
}

// Appends one department's employees to both grids, below those already there. An unanswered read
// adds no rows and returns Unread, so the caller can go on with the next department and name this
// one at the end.
FrmTj::Load FrmTj::loadDepartment(const QString& department)
{
    QPointer<FrmTj> self(this);
    Parameters().RestoreBounds();
    const std::optional<QStringList> read = DepartmentRecords(m_api, department, Parameters().MaxRecordCount);
    if (!self)
        return Load::Gone;
    if (!read)
        return Load::Unread;
    const QStringList& records = *read;
    const QStringList statsHeader = m_kqtjQd->Matrix().RowTexts(0);
    const QStringList shiftHeader = m_bctjQd->Matrix().RowTexts(0);
    for (const QString& record : records) {
        // The row count before growing is both the new row's index and its running number, as row
        // 0 holds the captions. With three employees listed Rows() is 4, so the next goes to row 4
        // and is numbered 4, also across departments.
        const int r = m_kqtjQd->Rows();
        m_kqtjQd->SetRows(r + 1);
        QStringList row = RowFromRecord(record, statsHeader);
        row[0] = QString::number(r);
        m_kqtjQd->Matrix().SetRowTexts(r, row);
        const int s = m_bctjQd->Rows();
        m_bctjQd->SetRows(s + 1);
        m_bctjQd->Matrix().SetRowTexts(s, RowFromRecord(record, shiftHeader));
        m_bctjQd->SetTextMatrix(s, 0, QString::number(s));
    }
    AutoFitGrid(*m_kqtjQd);
    AutoFitGrid(*m_bctjQd);
    return Load::Done;
}

// Sums the figures of each day in the range into the listed employees' rows. It needs a filled
// list and a start date not after the end date. Days that can't be used are skipped and collected,
// so one bad day doesn't end the run.
void FrmTj::CmdTj_Click()
{
    if (m_busy)
        return;
    FlexGrid& statsGrid = *m_kqtjQd;
    FlexGrid& shiftGrid = *m_bctjQd;
    // A single data row with an empty column 1 counts as no employees.
    if (statsGrid.Rows() <= 1 || (statsGrid.Rows() == 2 && statsGrid.TextMatrix(1, 1).isEmpty()))
        return;
    const QDate first = m_ksDate->date();
    const QDate last = m_jsDate->date();
    if (first > last) {
        PromptWindowApi::PromptMsg(this, QStringLiteral("起始日期大于结束日期！不能继续．"), 3, QStringLiteral("设定错误"));
        return;
    }
    QPointer<FrmTj> self(this);
    setBusy(true);
    m_cmdStop->setEnabled(true);
    TextTable stats = GridTable(statsGrid);
    TextTable shifts = GridTable(shiftGrid);
    // Empties the figures before the first day, so that a second run doesn't add to the results of
    // the first.
    ClearPeriodStats(stats, shifts);
    ShowTable(statsGrid, stats);
    ShowTable(shiftGrid, shifts);

    // Each employee's row, found by number for every day of the run.
    const EmployeeRows statsRows = RowsByNumber(stats);
    // Both maps are built once, so the rows of stats and shifts must keep their places until the
    // last day is added.
    const EmployeeRows shiftRows = RowsByNumber(shifts);
    // A day whose figures could not both be read whole, or were saved in
    // part, adds nothing and is named at the end.
    QStringList unreadDays;
    QStringList halfSavedDays;
    // Both ends count: the 1st to the 3rd reads three days, and equal dates read one.
    for (QDate day = first; day <= last; day = day.addDays(1)) {
        const QString text = day.toString(QStringLiteral("yyyy-MM-dd"));
        const DayStatsRead read = ReadDayStats(m_api, text);
        if (!self)
            return;
        switch (read.kind) {
        case DayStatsRead::Kind::Whole:
            // Attendance and shifts are added only together, so the two grids cover the same days.
            // Showing them after each day lets the user follow the run.
            SumDayTj(stats, statsRows, read.stats);
            ShowTable(statsGrid, stats);
            SumDayBc(shifts, shiftRows, read.shifts);
            ShowTable(shiftGrid, shifts);
            break;
        case DayStatsRead::Kind::Nothing:
            break;
        case DayStatsRead::Kind::HalfSaved:
            halfSavedDays.append(text);
            break;
        case DayStatsRead::Kind::Unread:
            unreadDays.append(text);
            break;
        }
        AutoFitGrid(statsGrid);
        AutoFitGrid(shiftGrid);
        // Checked after the day has been handled, so a stop never cuts a day in half: a click
        // while the 3rd is being read still lets the 3rd be added.
        if (!m_cmdStop->isEnabled())
            break;
    }

    // Must be read before the button is disabled below, as from then on a finished run would look
    // like a stopped one.
    const bool stopped = !m_cmdStop->isEnabled();
    FinishPeriodStats(stats, stopped);
    ShowTable(statsGrid, stats);
    if (stopped)
        PromptWindowApi::PromptMsg(this, QStringLiteral("尚未完成统计，中途停止！"), 3, QStringLiteral("中止"));
    // The totals go to the grid and not to stats, so they follow the last ShowTable, which would
    // resize and rewrite the grid from the table.
    CmnGrd::SetTotal(statsGrid, kPeriodCountTotals, QStringLiteral("#0"));
    CmnGrd::SetTotal(statsGrid, kPeriodHourTotals, QStringLiteral("#0.0"));
    AutoFitGrid(statsGrid);
    AutoFitGrid(shiftGrid);
    m_cmdStop->setEnabled(false);
    setBusy(false);
    m_cmdPrint->setEnabled(true);
    m_cmdFile->setEnabled(true);
    // One box names every day left out.
    QStringList leftOut;
    if (!unreadDays.isEmpty())
        leftOut.append(QStringLiteral("以下日期的考勤统计数据读取失败，未计入本表，请重试：") +
                       unreadDays.join(QStringLiteral("、")));
    if (!halfSavedDays.isEmpty())
        leftOut.append(kHalfSavedDaysText + halfSavedDays.join(QStringLiteral("、")));
    if (!leftOut.isEmpty())
        tellUnread(leftOut.join(QLatin1Char('\n')));
}

// Only requests the stop. The loop in CmdTj_Click sees the disabled button after the current day,
// then finishes the table and tells the user.
void FrmTj::CmdStop_Click()
{
    m_cmdStop->setEnabled(false);
}

// Copies the shown tab's list into the common result window and opens that as a modal dialog. The
// log entry is written once the dialog closes.
void FrmTj::CmdPrint_Click()
{
    if (m_busy)
        return;
    const bool attendance = m_ssTab1->currentIndex() == 0;
    const FlexGrid& grid = attendance ? *m_kqtjQd : *m_bctjQd;
    if (grid.Rows() <= 1)
        return;
    const QString caption = attendance ? QStringLiteral("员工考勤统计表") : QStringLiteral("员工班次统计表");
    const QString content = attendance ? QStringLiteral("打印员工考勤统计结果") : QStringLiteral("打印员工班次统计结果");
    // Taken before the dialog opens, since the grid belongs to this window and may be gone
    // afterwards. The log leaves out the caption row: 25 grid rows are logged as 24.
    const int rows = grid.Rows();
    QPointer<FrmTj> self(this);
    CmnGrd& result = CmnGrd::Instance();
    result.setWindowTitle(caption);
    FlexGrid* target = result.Grd();
    target->Clear();
    target->SetCols(grid.Cols());
    target->SetRows(grid.Rows());
    result.setWindowIcon(windowIcon());
    result.show();
    for (int r = 0; r < grid.Rows(); ++r)
        target->Matrix().SetRowTexts(r, grid.Matrix().RowTexts(r));
    result.hide();
    result.SetTimer1Tag(kCmdCheck);
    result.ShowModal();
    if (!attendance)
        CmnGrd::Unload();
    if (!self)
        return;
    CurrentLogin().SaveLogRec(content, QStringLiteral("共有:") + QString::number(rows - 1) + QStringLiteral("条信息打印或显示"));
}

void FrmTj::CmdFile_Click()
{
    if (m_busy)
        return;
    const bool attendance = m_ssTab1->currentIndex() == 0;
    const FlexGrid& grid = attendance ? *m_kqtjQd : *m_bctjQd;
    if (grid.Rows() < 2)
        return;
    const QString base = attendance ? QStringLiteral("员工考勤统计信息清单") : QStringLiteral("员工班次统计信息清单");
    const QString content = attendance ? QStringLiteral("员工考勤统计") : QStringLiteral("员工班次统计");
    const int rows = grid.Rows();
    QPointer<FrmTj> self(this);
    const QString path = ExportGridText(grid, base, QStringLiteral("本查询结果的存放文件名："));
    // An empty path means no file to report, so nothing is logged.
    if (!self || path.isEmpty())
        return;
    CurrentLogin().SaveLogRec(content, QStringLiteral("文件:") + path + QStringLiteral(",共有:") + QString::number(rows) +
                                           QStringLiteral("条信息输出"));
}

// Sorting is refused during a run, because the next ShowTable would write the rows back in the
// table's order.
void FrmTj::KqtjQd_DblClick()
{
    if (!m_busy)
        SortGridByHeader(*m_kqtjQd);
}

void FrmTj::SetTotal(FlexGrid& grid, const QString& columns, const QString& format)
{
    // Columns are found by their captions in row 0, so the names must match the header now in the
    // grid; each match is totalled on its own.
    for (const int c : ColumnsNamedIn(grid.Matrix().RowTexts(0), columns))
        CmnGrd::CntTotal(grid, c, c, format);
}

}  // namespace hostra

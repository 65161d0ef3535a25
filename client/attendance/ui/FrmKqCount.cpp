/*
 * Builds and runs the attendance query window: a date range and a list of user conditions feed
 * four tabs, three that list records out of the monthly databases and one that makes a report per
 * period. A run marks the window busy, turns the condition list into query text, clears that list
 * and appends rows to its tab's grid as callbacks deliver them. The enabled state of the stop
 * button is the shared run flag: the callbacks end the run once it is disabled. The window can be
 * deleted while a run waits, so the runs hold a QPointer to it and test that before they touch a
 * member. Finished grids can be sorted, printed or saved as text, but only while no run is busy.
 */
#include "client/attendance/ui/FrmKqCount.h"

#include "client/attendance/rules/AttendanceMonthDb.h"
#include "client/attendance/rules/MonthlyReport.h"
#include "client/attendance/rules/PeriodStatistics.h"
#include "client/attendance/ui/DownZhaop.h"
#include "client/common/rules/CmnGrdRules.h"
#include "client/common/ui/CmnGrd.h"
#include "client/common/ui/GridFit.h"
#include "client/common/ui/GridSort.h"
#include "client/common/ui/GridTextIo.h"
#include "client/common/ui/PromptWindowApi.h"
#include "client/core/ClockService.h"
#include "client/core/EventPump.h"
#include "client/core/ProtocolApi.h"
#include "client/devices/ui/PicForm.h"
#include "client/personnel/rules/StaffDatabases.h"
#include "client/widgets/FlexGrid.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/ui/MessageSink.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace hostra {

namespace {

// Both date pickers are limited to this range, ends included, so a run's dates cannot lie outside
// it.
const QDate kFirstDay(2000, 1, 1);
const QDate kLastDay(2099, 12, 31);
constexpr int kMaxDepartments = 100;
namespace cond = tavo::protocol::cond;
// The condition list's captions are the row elements they become.
QStringList ConditionHeaders()
{
    // The order is that of the columns CmdAddTj_Click fills: relation, object, operator, target. A
    // change here must be made there too, or values land under the wrong element.
    return {cond::kRelation, cond::kField, cond::kOperator, cond::kTarget};
}
const QString kPromptTitle = QStringLiteral("提示");

QDateEdit* DatePicker(QWidget* parent, const QString& name, const QString& hint)
{
    auto* picker = new QDateEdit(parent);
    picker->setObjectName(name);
    picker->setToolTip(hint);
    picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    picker->setCalendarPopup(true);
    picker->setDateRange(kFirstDay, kLastDay);
    return picker;
}

QComboBox* Combo(QWidget* parent, const QString& name, const QStringList& items, bool editable, const QString& hint)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setEditable(editable);
    box->addItems(items);
    // Adding items to an empty combo box selects the first one. Resetting to -1 leaves the choice
    // open, which CmdAddTj_Click relies on to notice a box nobody has set.
    box->setCurrentIndex(-1);
    box->setMinimumContentsLength(8);
    if (!hint.isEmpty())
        box->setToolTip(hint);
    return box;
}

QPushButton* Button(QWidget* parent, const QString& name, const QString& caption, const QString& hint = QString())
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    if (!hint.isEmpty())
        button->setToolTip(hint);
    return button;
}

QLabel* Label(QWidget* parent, const QString& name, const QString& caption)
{
    auto* label = new QLabel(caption, parent);
    if (!name.isEmpty())
        label->setObjectName(name);
    return label;
}

FlexGrid* Grid(QWidget* parent, const QString& name, const QString& hint)
{
    auto* grid = new FlexGrid(parent);
    grid->setObjectName(name);
    grid->setToolTip(hint);
    return grid;
}

// Clears the grid to its header row and one empty row.
void SetHeaders(FlexGrid& grid, const QStringList& headers)
{
    // The empty row has a use only in the condition list, where it is the slot the next condition
    // goes into. The runs drop it from their result grids with SetRows(1) before they append.
    grid.Clear();
    grid.SetCols(int(headers.size()));
    grid.SetRows(2);
    grid.SetFixedRows(1);
    grid.Matrix().SetRowTexts(0, headers);
    AutoFitGrid(grid);
}

// Fitted once the rows are in: a fit per row costs the whole grid each time.
void AppendRow(FlexGrid& grid, const QStringList& row)
{
    // The old row count is the index of the new last row: with only the header, Rows() is 1, the
    // grid grows to 2 and the text goes into row 1. Callers run AutoFitGrid once after the last
    // row.
    const int r = grid.Rows();
    grid.SetRows(r + 1);
    grid.Matrix().SetRowTexts(r, row);
    FitAtRowLimit(grid);
}

const QString kErrorTitle = QStringLiteral("错误");

// The message of a run that made no row because what it lists or counts could
// not be read: each part it could not read.
QString ReportNotRunMessage(const MonthlyReportRun& run)
{
    // The parts are independent, so several lines can follow the first one. Two unread months, for
    // instance, add a single line with both names joined by "、".
    QString text = QStringLiteral("本期报表未能统计，请重试！");
    if (run.staffCountUnread)
        text += QStringLiteral("\r\n员工资料库的员工人数未能读取");
    if (run.departmentListUnread)
        text += QStringLiteral("\r\n员工资料库的部门清单未能读取");
    if (!run.unreadableDepartments.isEmpty())
        text += QStringLiteral("\r\n以下部门的员工资料未能读取：") + run.unreadableDepartments.join(QStringLiteral("、"));
    if (!run.unreadableMonths.isEmpty())
        text += QStringLiteral("\r\n以下考勤月库未能读取：") + run.unreadableMonths.join(QStringLiteral("、"));
    return text;
}

// The report's closing message; it names what could not be read, whose
// records the figures lack.
QString ReportEndMessage(const MonthlyReportRun& run)
{
    // Used when the run did produce its report. With both lists empty, only the first sentence is
    // shown.
    QString text = QStringLiteral("本期报表统计结束！");
    if (!run.unreadableMonths.isEmpty())
        text += QStringLiteral("\r\n以下考勤月库未能读取，其记录未计入本表：") +
                run.unreadableMonths.join(QStringLiteral("、"));
    if (!run.unreadableDepartments.isEmpty())
        text += QStringLiteral("\r\n以下部门的员工资料未能读取，本表缺其员工：") +
                run.unreadableDepartments.join(QStringLiteral("、"));
    return text;
}

}  // namespace

FrmKqCount::FrmKqCount(QWidget* owner) : FrmKqCount(Protocol(), owner) {}

// Qt::Window makes this a window of its own even with an owner, which still deletes it as its
// child. The api is held by reference and must outlive the window. buildControls has to come
// first, since Form_Load fills the controls it creates.
FrmKqCount::FrmKqCount(ProtocolApi& api, QWidget* owner) : QWidget(owner, Qt::Window), m_api(api)
{
    setObjectName(QStringLiteral("FrmKqCount"));
    setWindowTitle(kCaption);
    buildControls();
    Form_Load();
}

// Creates the controls, lays them out and connects them last, when all member pointers are set.
// The object names are set apart from the captions, so a caption can change without affecting a
// lookup by name.
void FrmKqCount::buildControls()
{
    auto* range = new QGroupBox(QStringLiteral("查询时段"), this);
    m_ssDate = DatePicker(range, QStringLiteral("SsDate"), QStringLiteral("统计从这一天开始（包括这一天）！"));
    m_eDate = DatePicker(range, QStringLiteral("eDate"), QStringLiteral("统计到这一天结束（包括这一天）！"));
    auto* rangeRow = new QHBoxLayout(range);
    rangeRow->addWidget(Label(range, {}, QStringLiteral("统计时间段自")));
    rangeRow->addWidget(m_ssDate);
    rangeRow->addWidget(Label(range, {}, QStringLiteral("到")));
    rangeRow->addWidget(m_eDate);
    rangeRow->addStretch();

    auto* conditions = new QGroupBox(QStringLiteral("查询条件"), this);
    m_comGx = Combo(conditions, QStringLiteral("ComGx"), {QStringLiteral("或者"), QStringLiteral("并且")}, false,
                    QStringLiteral("两个查询对象间的关系！"));
    m_comDx = Combo(conditions, QStringLiteral("ComDx"),
                    {QStringLiteral("姓名"), QStringLiteral("编号"), QStringLiteral("所在部门"), QStringLiteral("迟到"),
                     QStringLiteral("早退"), QStringLiteral("缺勤事由")},
                    true, QStringLiteral("指定按照什么查询！"));
    m_comTj = Combo(conditions, QStringLiteral("ComTj"),
                    {QStringLiteral("等于"), QStringLiteral("包含"), QStringLiteral("属于")}, false,
                    QStringLiteral("对象与目标值间的关系，比如“相等”！"));
    m_comMbz = Combo(conditions, QStringLiteral("ComMbz"), {}, true, QString());
    m_comBm = Combo(conditions, QStringLiteral("ComBm"), {}, false, QStringLiteral("查询对象应满足的值！"));
    m_msfQtj = Grid(conditions, QStringLiteral("MSFQtj"), QStringLiteral("查询条件列表框！"));
    m_cmdAddTj = Button(conditions, QStringLiteral("CmdAddTj"), QStringLiteral("增加条件"),
                        QStringLiteral("选择查询条件后，按本按钮增加查询条件！"));
    m_cmdClear = Button(conditions, QStringLiteral("CmdClear"), QStringLiteral("清空条件"),
                        QStringLiteral("清空查询条件列表框！"));
    auto* targets = new QWidget(conditions);
    auto* targetStack = new QStackedLayout(targets);
    // Two target boxes share one cell: free values in ComMbz, departments in ComBm. With StackAll
    // the layout does not hide the page that is not current, so visibility is left to the explicit
    // hide() here and the setVisible() calls in ComDx_Click.
    targetStack->setStackingMode(QStackedLayout::StackAll);
    targetStack->addWidget(m_comMbz);
    targetStack->addWidget(m_comBm);
    m_comBm->hide();
    auto* choices = new QGridLayout;
    const QStringList labels = {QStringLiteral("选择关系"), QStringLiteral("选择对象"), QStringLiteral("选择条件"),
                                QStringLiteral("目标值")};
    // Runs parallel to labels: entry i of both lists goes into column i, so the two must keep the
    // same order and length.
    const QList<QWidget*> boxes = {m_comGx, m_comDx, m_comTj, targets};
    for (int i = 0; i < 4; ++i) {
        choices->addWidget(Label(conditions, {}, labels.at(i)), 0, i);
        choices->addWidget(boxes.at(i), 1, i);
    }
    auto* conditionButtons = new QVBoxLayout;
    conditionButtons->addWidget(m_cmdAddTj);
    conditionButtons->addWidget(m_cmdClear);
    conditionButtons->addStretch();
    auto* conditionRow = new QHBoxLayout;
    conditionRow->addWidget(m_msfQtj, 1);
    conditionRow->addLayout(conditionButtons);
    auto* conditionLayout = new QVBoxLayout(conditions);
    conditionLayout->addLayout(choices);
    conditionLayout->addLayout(conditionRow);

    m_cmdHome = Button(this, QStringLiteral("CmdHome"), QStringLiteral("返    回"), QStringLiteral("返回到系统主界面！"));
    m_labStatus = Label(this, QStringLiteral("LabStatus"), QString());

    m_ssTab1 = new QTabWidget(this);
    m_ssTab1->setObjectName(QStringLiteral("SSTab1"));
    m_ssTab1->setToolTip(QStringLiteral("点击不同选项卡，进行上下班、缺勤记录统计！"));
    // Carries the widgets of one tab from the page builder to the layout loop and then to the
    // members, so the four tabs share one piece of construction code.
    struct TabParts {
        QString caption;
        FlexGrid* grid;
        QPushButton* run;
        QPushButton* print;
        QLabel* countLabel;
        QLabel* count;
    };
    // Creates one page with its widgets but no layout yet, because the first page still gets two
    // more buttons before its row is laid out. Tabs are numbered in the order of these calls, and
    // FileSave_Click depends on that order.
    const auto page = [&](const QString& caption, const QString& gridName, const QString& gridHint,
                          const QString& runName, const QString& runHint, const QString& printName,
                          const QString& labelName, const QString& countName) {
        auto* widget = new QWidget(m_ssTab1);
        TabParts parts{caption,
                       Grid(widget, gridName, gridHint),
                       Button(widget, runName, QStringLiteral("开始查询"), runHint),
                       Button(widget, printName, QStringLiteral("打印输出")),
                       Label(widget, labelName, QStringLiteral("记录数：")),
                       Label(widget, countName, QString())};
        m_ssTab1->addTab(widget, caption);
        return parts;
    };
    const TabParts clockIn =
        page(QStringLiteral("上班统计"), QStringLiteral("MSFShb"), QStringLiteral("显示上班记录,点击列头可进行排序！"),
             QStringLiteral("CmdShcount"), QStringLiteral("若仅指定时间段，将查询该时间段内的所有上班登记记录"),
             QStringLiteral("CmdPrintSh"), QStringLiteral("Label7"), QStringLiteral("LabN"));
    const TabParts clockOut =
        page(QStringLiteral("下班统计"), QStringLiteral("MSFXb"), QStringLiteral("显示下班登记信息，点击列头可进行排序！"),
             QStringLiteral("CmdXbcount"), QStringLiteral("若仅指定时间段，将查询该时间段内的所有下班登记记录！"),
             QStringLiteral("CmdPrintXb"), QStringLiteral("Label8"), QStringLiteral("LabNx"));
    const TabParts absence =
        page(QStringLiteral("缺勤统计"), QStringLiteral("MSFQq"), QStringLiteral("显示缺勤信息，点击列头可进行排序！"),
             QStringLiteral("CmdQqcount"), QStringLiteral("若仅指定时间段，将查询该时间段内的所有缺勤者！"),
             QStringLiteral("CmdPrintQ"), QStringLiteral("Label9"), QStringLiteral("LabNq"));
    const TabParts report = page(
        QStringLiteral("定期报表"), QStringLiteral("MSFDQcount"),
        QStringLiteral("若仅指定统计时间段，将统计所有人员的信息，若只统计一部分，可从上面增加必要的统计条件！"),
        QStringLiteral("CmdBbCount"), QStringLiteral("选定统计时间段后，即可点击本按钮进行统计！"),
        QStringLiteral("CmdPrinBb"), QStringLiteral("Label10"), QStringLiteral("LabYg"));
    QWidget* firstPage = m_ssTab1->widget(0);
    m_fileSave = Button(firstPage, QStringLiteral("FileSave"), QStringLiteral("另存文件"),
                        QStringLiteral("将查询结果保存到文件中去."));
    m_abortCmd = Button(firstPage, QStringLiteral("AbortCmd"), QStringLiteral("终止查询"),
                        QStringLiteral("在执行查询的时候,中止操作."));
    // Disabled means "stop" to the runs. The button is enabled only by setBusy(true), which is why
    // each run calls that before it starts reading.
    m_abortCmd->setEnabled(false);
    for (const TabParts& parts : {clockIn, clockOut, absence, report}) {
        QWidget* widget = parts.grid->parentWidget();
        auto* buttons = new QHBoxLayout;
        buttons->addWidget(parts.countLabel);
        buttons->addWidget(parts.count);
        buttons->addStretch();
        buttons->addWidget(parts.run);
        buttons->addWidget(parts.print);
        if (widget == firstPage) {
            buttons->addWidget(m_fileSave);
            buttons->addWidget(m_abortCmd);
        }
        auto* layout = new QVBoxLayout(widget);
        layout->addWidget(parts.grid, 1);
        layout->addLayout(buttons);
    }
    m_msfShb = clockIn.grid;
    m_msfXb = clockOut.grid;
    m_msfQq = absence.grid;
    m_msfDQcount = report.grid;
    m_cmdShcount = clockIn.run;
    m_cmdXbcount = clockOut.run;
    m_cmdQqcount = absence.run;
    m_cmdBbCount = report.run;
    m_cmdPrintSh = clockIn.print;
    m_cmdPrintXb = clockOut.print;
    m_cmdPrintQ = absence.print;
    m_cmdPrinBb = report.print;
    m_labN = clockIn.count;
    m_labNx = clockOut.count;
    m_labNq = absence.count;
    m_labYg = report.count;
    // Reached while a run waits for the server: the stop button, and the tab
    // bar that leads to it from the other tabs.
    RegisterStopControl(m_abortCmd);
    RegisterStopControl(m_ssTab1->tabBar());

    auto* top = new QHBoxLayout;
    top->addWidget(range, 1);
    top->addWidget(m_cmdHome);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(conditions);
    layout->addWidget(m_ssTab1, 1);
    layout->addWidget(m_labStatus);

    // activated is emitted for a choice by the user, not for setCurrentIndex(), so emptying the
    // boxes in CmdAddTj_Click does not lead back into ComDx_Click.
    connect(m_comDx, &QComboBox::activated, this, &FrmKqCount::ComDx_Click);
    connect(m_cmdAddTj, &QPushButton::clicked, this, &FrmKqCount::CmdAddTj_Click);
    connect(m_cmdClear, &QPushButton::clicked, this, &FrmKqCount::CmdClear_Click);
    connect(m_cmdHome, &QPushButton::clicked, this, &FrmKqCount::CmdHome_Click);
    connect(m_abortCmd, &QPushButton::clicked, this, &FrmKqCount::AbortCmd_Click);
    connect(m_cmdShcount, &QPushButton::clicked, this, &FrmKqCount::CmdShcount_Click);
    connect(m_cmdXbcount, &QPushButton::clicked, this, &FrmKqCount::CmdXbcount_Click);
    connect(m_cmdQqcount, &QPushButton::clicked, this, &FrmKqCount::CmdQqcount_Click);
    connect(m_cmdBbCount, &QPushButton::clicked, this, &FrmKqCount::CmdBbCount_Click);
    connect(m_cmdPrintSh, &QPushButton::clicked, this, &FrmKqCount::CmdPrintSh_Click);
    connect(m_cmdPrintXb, &QPushButton::clicked, this, &FrmKqCount::CmdPrintXb_Click);
    connect(m_cmdPrintQ, &QPushButton::clicked, this, &FrmKqCount::CmdPrintQ_Click);
    connect(m_cmdPrinBb, &QPushButton::clicked, this, &FrmKqCount::CmdPrinBb_Click);
    connect(m_fileSave, &QPushButton::clicked, this, &FrmKqCount::FileSave_Click);
    connect(m_msfShb, &FlexGrid::Click, this, &FrmKqCount::MSFShb_Click);
    connect(m_msfXb, &FlexGrid::Click, this, &FrmKqCount::MSFXb_Click);
    connect(m_msfQq, &FlexGrid::Click, this, &FrmKqCount::MSFQq_Click);
    connect(m_msfDQcount, &FlexGrid::Click, this, &FrmKqCount::MSFDQcount_Click);
}

// Fills the window once, from the constructor. The department list is read here and nowhere else
// in this window, so departments added later show up only in a newly created one. Both dates start
// as today by the client's clock, which makes the default range a single day.
void FrmKqCount::Form_Load()
{
    m_comBm->addItems(StaffDepartments(m_api, StaffDatabases::Detail(), kMaxDepartments));
    m_comBm->setCurrentIndex(-1);
    const QDate today = Clock().today();
    m_ssDate->setDate(today);
    m_eDate->setDate(today);
    SetHeaders(*m_msfQtj, ConditionHeaders());
    SetHeaders(*m_msfShb, ClockInListKind().headers);
    SetHeaders(*m_msfXb, ClockOutListKind().headers);
    SetHeaders(*m_msfQq, AbsenceListKind().headers);
    SetHeaders(*m_msfDQcount, MonthlyReportHeaders());
    m_cmdClear->setEnabled(false);
    // Nothing to print before a run.
    for (QPushButton* print : {m_cmdPrintSh, m_cmdPrintXb, m_cmdPrintQ, m_cmdPrinBb})
        print->setEnabled(false);
}

// The buttons that are simply off during a run and on after it. The print buttons are left out
// because theirs also depends on whether their tab has something to print.
QList<QPushButton*> FrmKqCount::tabButtons() const
{
    return {m_cmdShcount, m_cmdXbcount, m_cmdQqcount, m_cmdBbCount, m_fileSave};
}

// Switches the whole window between running and idle. printButton names the tab concerned and
// printable says whether its grid may now be printed; a null button leaves the remembered states
// as they are. Every way out of a run with the window still alive must come back here with false,
// or the buttons stay disabled.
void FrmKqCount::setBusy(bool busy, QPushButton* printButton, bool printable)
{
    m_busy = busy;
    if (busy) {
        setCursor(Qt::WaitCursor);
        m_labStatus->setText(kSearchingText);
    } else {
        unsetCursor();
        m_labStatus->clear();
    }
    for (QPushButton* button : tabButtons())
        button->setEnabled(!busy);
    // Result grids take no clicks during a run, so no sort can reorder rows while new ones are
    // being appended.
    for (FlexGrid* grid : {m_msfShb, m_msfXb, m_msfQq, m_msfDQcount})
        grid->setEnabled(!busy);
    m_cmdHome->setEnabled(!busy);
    // m_printable remembers the state per tab, as all print buttons go off during any run.
    // Example: the clock-in list has 5 rows and an absence run then finds none; afterwards
    // CmdPrintSh is enabled again and CmdPrintQ stays disabled.
    if (printButton) {
        if (printable)
            m_printable.insert(printButton);
        else
            m_printable.remove(printButton);
    }
    for (QPushButton* print : {m_cmdPrintSh, m_cmdPrintXb, m_cmdPrintQ, m_cmdPrinBb})
        print->setEnabled(!busy && m_printable.contains(print));
    m_abortCmd->setEnabled(busy);
}

void FrmKqCount::closeEvent(QCloseEvent* event)
{
    // Closing is accepted in every state, a run included; the run's own QPointer covers the case
    // that the window is deleted before the run returns.
    m_labStatus->clear();
    event->accept();
}

// Fits the target box to the chosen object: yes or no for late and early leaving, fixed reasons
// for absence, the department box for a department. Other objects get an empty list, and since
// ComMbz is editable the value is typed.
void FrmKqCount::ComDx_Click()
{
    m_comMbz->clear();
    const QString object = m_comDx->currentText();
    QStringList values;
    if (object == QStringLiteral("迟到") || object == QStringLiteral("早退"))
        values = {QStringLiteral("是"), QStringLiteral("否")};
    else if (object == QStringLiteral("缺勤事由"))
        values = {QStringLiteral("请假"), QStringLiteral("旷工"), QStringLiteral("休假"), QStringLiteral("因公出差")};
    m_comMbz->addItems(values);
    m_comMbz->setCurrentIndex(-1);
    const bool department = object == QStringLiteral("所在部门");
    m_comBm->setVisible(department);
    m_comMbz->setVisible(!department);
}

void FrmKqCount::CmdAddTj_Click()
{
    if (m_busy)
        return;
    // The target is taken from the box shown; an empty one is no condition.
    const QString target = m_comMbz->isHidden() ? m_comBm->currentText() : m_comMbz->currentText();
    // The relation is not checked, so a condition can be added with that cell empty. Nothing is
    // changed before this test passes, and the user keeps his entries after the warning.
    if (m_comDx->currentText().isEmpty() || m_comTj->currentText().isEmpty() || target.isEmpty()) {
        tavo::ui::Messages().showMessage(QStringLiteral("请选择查询条件！"), kPromptTitle, tavo::ui::MsgButtons::Ok,
                                         tavo::ui::MsgIcon::Warning, this);
        return;
    }
    // The last row is always the empty one. On a fresh list Rows() is 2, so the condition goes
    // into row 1, and SetRows(row + 2) then makes 3 rows with row 2 empty for the next condition.
    const int row = m_msfQtj->Rows() - 1;
    m_msfQtj->Matrix().SetRowTexts(row, {m_comGx->currentText(), m_comDx->currentText(), m_comTj->currentText(), target});
    for (QComboBox* box : {m_comGx, m_comDx, m_comTj, m_comMbz, m_comBm}) {
        box->setCurrentIndex(-1);
        // In an editable box, text that was typed is separate from the selected index, so it is
        // emptied explicitly.
        if (box->isEditable())
            box->setEditText(QString());
    }
    m_msfQtj->SetRows(row + 2);
    AutoFitGrid(*m_msfQtj);
    m_cmdClear->setEnabled(true);
}

// The runs call this too, after they have taken the conditions, so it must not refuse while m_busy
// is set. Each query therefore starts with an empty condition list.
void FrmKqCount::CmdClear_Click()
{
    m_cmdClear->setEnabled(false);
    SetHeaders(*m_msfQtj, ConditionHeaders());
}

// This is the whole stop request. Nothing is interrupted here: the run sees the disabled button
// the next time it asks its stop callback, and the rows listed up to then remain.
void FrmKqCount::AbortCmd_Click()
{
    m_abortCmd->setEnabled(false);
}

void FrmKqCount::CmdHome_Click()
{
    close();
}

// Runs the report over the months of the date range. The conditions must be read before
// CmdClear_Click empties their grid, and SetRows(1) must precede the run so that the first row
// lands directly under the header.
void FrmKqCount::CmdBbCount_Click()
{
    if (m_busy)
        return;
    QPointer<FrmKqCount> self(this);
    setBusy(true, m_cmdPrinBb, false);
    m_labYg->setText(QStringLiteral("0"));
    SetHeaders(*m_msfDQcount, MonthlyReportHeaders());
    const MonthRange range = MakeMonthRange(m_ssDate->date(), m_eDate->date());
    const QString userRows = UserConditionRows(m_msfQtj->Matrix().Texts(), 0);
    CmdClear_Click();
    m_msfDQcount->SetRows(1);
    int shown = 0;
    // The stop callback tests self first, since the button is gone together with the window. A
    // deleted window counts as a request to stop, and the row callback then drops whatever is
    // still delivered.
    const MonthlyReportRun run = RunMonthlyReport(
        m_api, range, userRows, [&] { return !self || !m_abortCmd->isEnabled(); },
        [&](const QStringList& row) {
            if (!self)
                return;
            AppendRow(*m_msfDQcount, row);
            m_labYg->setText(QString::number(++shown));
        });
    if (!self)
        return;
    AutoFitGrid(*m_msfDQcount);
    if (run.notRun) {
        // The window is released before the message, and printing stays off because no report was
        // made.
        setBusy(false, m_cmdPrinBb, false);
        tavo::ui::Messages().showMessage(ReportNotRunMessage(run), kErrorTitle, tavo::ui::MsgButtons::Ok,
                                         tavo::ui::MsgIcon::Critical, this);
        return;
    }
    PromptWindowApi::DispMsg(ReportEndMessage(run), 48, kPromptTitle);
    // Printing is allowed even if the report has no rows; printGrid then returns at its own row
    // check.
    setBusy(false, m_cmdPrinBb, true);
}

// Lists the records of one kind for the date range, tells the user the outcome and returns the
// number of rows listed, or 0 if the window was deleted meanwhile. It expects runList to have set
// the window busy and written the grid's headers.
int FrmKqCount::FillRecordList(FlexGrid& grid, const MonthListKind& kind)
{
    QPointer<FrmKqCount> self(this);
    const QString userRows = UserConditionRows(m_msfQtj->Matrix().Texts(), 2, kListRowRelation);
    // The date rows come first and the user's rows follow after a line break, which is why
    // UserConditionRows gets 2 here and 0 in the report, where the user's rows go alone. Without
    // user conditions the date range is the only restriction.
    const QString conditions =
        WrapConditions(DateRangeRows(m_ssDate->date(), m_eDate->date()) + QStringLiteral("\r\n") + userRows);
    const QStringList months = BuildMonthList(m_ssDate->date(), m_eDate->date());
    CmdClear_Click();
    grid.SetRows(1);
    QStringList unreadable;
    QStringList cut;
    // The qualifier is needed: inside the class the plain name would find this member function
    // instead of the free one that reads the months.
    hostra::FillRecordList(
        m_api, months, conditions, kind, [&] { return !self || !m_abortCmd->isEnabled(); },
        [&](const QStringList& row) {
            if (self)
                AppendRow(grid, row);
        },
        &unreadable, &cut);
    if (!self)
        return 0;
    AutoFitGrid(grid);
    // The header is not counted: 37 appended rows give Rows() 38 and a count of 37.
    const int count = grid.Rows() - 1;
    if (!unreadable.isEmpty()) {
        // Neither "nothing found" nor a count of all: the list lacks the
        // records of the months it could not read.
        tavo::ui::Messages().showMessage(QStringLiteral("考勤记录读取失败，记录没有全部列出，请重试！\r\n以下考勤月库未能读取：") +
                                             unreadable.join(QStringLiteral("、")),
                                         kErrorTitle, tavo::ui::MsgButtons::Ok, tavo::ui::MsgIcon::Critical, this);
        return count;
    }
    // A month whose search found more than a list keeps listed only the
    // first of them: the rows are not all there is, and the count says so.
    const QString text = !cut.isEmpty() ? kListCutMessage
                         : count == 0   ? QStringLiteral("没有检索到满足条件的记录！请确认统计时间段正确后指定新的条件查询！")
                                        : QStringLiteral("共检索到") + QString::number(count) + QStringLiteral("条记录！");
    tavo::ui::Messages().showMessage(text, kPromptTitle, tavo::ui::MsgButtons::Ok, tavo::ui::MsgIcon::Warning, this);
    return count;
}

// The common course of the three record lists. The label and button passed in are children of this
// window, so they too may be used only after self has been tested. The print button is enabled if
// at least one row was listed, even when some months could not be read.
void FrmKqCount::runList(FlexGrid& grid, const MonthListKind& kind, QLabel& count, QPushButton& print)
{
    if (m_busy)
        return;
    QPointer<FrmKqCount> self(this);
    setBusy(true, &print, false);
    SetHeaders(grid, kind.headers);
    const int listed = FillRecordList(grid, kind);
    if (!self)
        return;
    count.setText(QString::number(listed));
    setBusy(false, &print, listed != 0);
}

void FrmKqCount::CmdShcount_Click()
{
    runList(*m_msfShb, ClockInListKind(), *m_labN, *m_cmdPrintSh);
}

void FrmKqCount::CmdXbcount_Click()
{
    runList(*m_msfXb, ClockOutListKind(), *m_labNx, *m_cmdPrintXb);
}

void FrmKqCount::CmdQqcount_Click()
{
    runList(*m_msfQq, AbsenceListKind(), *m_labNq, *m_cmdPrintQ);
}

// Copies the grid into the shared print window and shows that modally. A grid with no more than
// its header is not printed. The target's size is set before the texts go in, header row included.
void FrmKqCount::printGrid(const FlexGrid& grid, const QString& title)
{
    if (m_busy || grid.Rows() <= 1)
        return;
    CmnGrd& result = CmnGrd::Instance();
    result.setWindowTitle(title);
    FlexGrid* target = result.Grd();
    target->Clear();
    target->SetCols(grid.Cols());
    target->SetRows(grid.Rows());
    result.setWindowIcon(windowIcon());
    result.show();
    for (int r = 0; r < grid.Rows(); ++r)
        target->Matrix().SetRowTexts(r, grid.Matrix().RowTexts(r));
    // The window was shown without being modal while it was filled, so it is hidden and then shown
    // again through ShowModal.
    result.hide();
    result.SetTimer1Tag(kCmdFresh);
    result.ShowModal();
    // Unload comes last, after ShowModal has returned; neither result nor target may be used
    // beyond this point.
    CmnGrd::Unload();
}

void FrmKqCount::CmdPrintSh_Click()
{
    printGrid(*m_msfShb, QStringLiteral("上班登记"));
}

void FrmKqCount::CmdPrintXb_Click()
{
    printGrid(*m_msfXb, QStringLiteral("下班登记"));
}

void FrmKqCount::CmdPrintQ_Click()
{
    printGrid(*m_msfQq, QStringLiteral("缺勤信息"));
}

void FrmKqCount::CmdPrinBb_Click()
{
    printGrid(*m_msfDQcount, QStringLiteral("定期报表"));
}

void FrmKqCount::FileSave_Click()
{
    if (m_busy)
        return;
    const QStringList titles = {QStringLiteral("上班统计"), QStringLiteral("下班统计"), QStringLiteral("缺勤统计"),
                                QStringLiteral("定期报表")};
    // Titles and grids are both in tab order, and the current tab's index picks from each. The
    // clamp keeps the index within 0 to 3, so the -1 of a tab widget without a current page
    // becomes 0.
    const FlexGrid* grids[] = {m_msfShb, m_msfXb, m_msfQq, m_msfDQcount};
    const int tab = std::clamp(m_ssTab1->currentIndex(), 0, 3);
    ExportGridText(*grids[tab], titles.at(tab), QStringLiteral("本查询结果的存放文件名："));
}

// Shared by the clock-in and clock-out lists: a click on the header sorts, a click on a record
// opens its photo. It takes the popup's title from column 1 and the photo's name from column 3, so
// both list kinds must keep these columns in place.
void FrmKqCount::showPhoto(FlexGrid& grid)
{
    if (m_busy)
        return;
    // The header has to be told by the mouse position; the grid's current row is read only
    // afterwards, for clicks below it.
    if (grid.MouseRow() == 0) {
        SortGridByHeader(grid);
        return;
    }
    const int row = grid.Row();
    if (row < 1 || row >= grid.Rows())
        return;
    const QString name = grid.TextMatrix(row, 1);
    const QString file = DownZhaop(m_api, this, grid.TextMatrix(row, 3));
    // A record whose photo could not be fetched is passed over without a message.
    if (file.isEmpty() || !QFile::exists(file))
        return;
    PicForm& popup = PicPopup();
    popup.PicName->setText(file);
    popup.setWindowTitle(name);
    // The downloaded copy is deleted as soon as the popup has its name, so the picture must be
    // loaded while the text is set, not later.
    QFile::remove(file);
}

void FrmKqCount::MSFShb_Click()
{
    showPhoto(*m_msfShb);
}

void FrmKqCount::MSFXb_Click()
{
    showPhoto(*m_msfXb);
}

// No photo is opened from this list, nor from the report's, so a click goes straight to the sort.
// The busy test keeps rows in place during a run.
void FrmKqCount::MSFQq_Click()
{
    if (!m_busy)
        SortGridByHeader(*m_msfQq);
}

void FrmKqCount::MSFDQcount_Click()
{
    if (!m_busy)
        SortGridByHeader(*m_msfDQcount);
}

}  // namespace hostra

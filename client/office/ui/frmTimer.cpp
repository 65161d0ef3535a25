/*
 * Keeps a grid of timed tasks in step with a register on the server and raises the window with a
 * sound when a task falls due. A grid row is the working copy of a task: a click copies it into
 * the fields, and the buttons write through TaskRegister before they change the row. Server calls
 * and message boxes may let events run, so m_busy holds off the timer and further operations, and
 * a QPointer taken beforehand tells whether the window survived. Adding and completing first
 * settle the writes in m_unconfirmed whose answers were lost.
 */
#include "client/office/ui/frmTimer.h"

#include "client/common/rules/CategoryRules.h"
#include "client/common/rules/CmnGrdRules.h"
#include "client/common/rules/KeptRetry.h"
#include "client/common/rules/KeptSettling.h"
#include "client/common/rules/RecordRows.h"
#include "client/common/ui/CmnGrd.h"
#include "client/common/ui/CmnQuery.h"
#include "client/common/ui/GridFit.h"
#include "client/common/ui/GridRows.h"
#include "client/common/ui/GridSort.h"
#include "client/common/ui/GridTextIo.h"
#include "client/common/ui/KeptWindows.h"
#include "client/common/ui/LoadParaList.h"
#include "client/common/ui/SaveUnconfirmed.h"
#include "client/common/ui/WindowHelpers.h"
#include "client/core/ClockService.h"
#include "client/core/EventPump.h"
#include "client/core/LoginSession.h"
#include "client/core/LoginState.h"
#include "client/core/ParameterSet.h"
#include "client/core/ProtocolApi.h"
#include "client/core/ServerTicks.h"
#include "client/devices/rules/MediaFormat.h"
#include "client/devices/ui/MCIPlayer.h"
#include "client/office/rules/ReminderPlace.h"
#include "client/office/rules/TaskRegister.h"
#include "client/office/rules/TimedTask.h"
#include "client/shell/WindowPlacement.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/ImageButton.h"
#include "client/widgets/TypeOverValue.h"
#include "shared/text/TextUtil.h"
#include "shared/ui/MessageSink.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace hostra {

namespace {

using namespace office;
using tavo::ui::Messages;
using tavo::ui::MsgButtons;
using tavo::ui::MsgIcon;

const QString kDateFormat = QStringLiteral("yyyy-MM-dd");
const QString kTimeFormat = QStringLiteral("HH:mm:ss");
const QString kErrorTitle = QStringLiteral("意外错误");
const QString kForbiddenTitle = QStringLiteral("操作禁止");
// 15000 ms is 15 seconds, so a due task may be noticed about that long after its time, or later
// while m_busy holds the ticks off.
constexpr int kTickMs = 15000;

// Where the reminder's frame comes up: clear of the main menu and of the
// window the operator works in, whose clicks must not land in the reminder.
QPoint ClearOfWork(const QWidget* reminder)
{
    const QWidget* menu = ShownMainMenu(reminder);
    const QWidget* inUse = QApplication::activeWindow();
    // The reminder may itself be the active window; its own frame must not count as an area to
    // keep clear of.
    if (inUse == reminder)
        inUse = nullptr;
    // An empty rectangle stands for a menu that is not shown or for no other window in use. The
    // size is the larger of the present one and the minimum hint, grown by the frame margins,
    // because the place is worked out for the whole frame.
    return ReminderFrameAt(AvailableArea(reminder), menu ? menu->frameGeometry() : QRect(),
                           inUse ? inUse->frameGeometry() : QRect(),
                           reminder->size().expandedTo(reminder->minimumSizeHint()).grownBy(FrameMargins(reminder)));
}

QComboBox* Combo(const char* name, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setEditable(true);
    return box;
}

QLineEdit* Text(const char* name, QWidget* parent, bool readOnly = false)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setReadOnly(readOnly);
    return box;
}

QDateEdit* Picker(const char* name, const QDate& day, QWidget* parent)
{
    auto* picker = new QDateEdit(parent);
    picker->setObjectName(QString::fromLatin1(name));
    picker->setDisplayFormat(kDateFormat);
    picker->setCalendarPopup(true);
    picker->setDate(day);
    return picker;
}

// findText gives -1 for a text that is not in the list, which leaves nothing selected; the edit
// text is written all the same, so a stored value missing from the list still shows. The index
// goes first, since changing it rewrites the edit text.
void SetComboText(QComboBox* box, const QString& text)
{
    box->setCurrentIndex(box->findText(text));
    box->setEditText(text);
}

}  // namespace

frmTimer::frmTimer(QWidget* owner) : frmTimer(Protocol(), CurrentLogin(), CurrentSession(), Clock(), owner) {}

// BuildWindow must come before Form_Load, which fills the widgets and reads the register, so the
// constructor returns only when loading is over. m_delay is the pause handed to TaskRegister::Add.
frmTimer::frmTimer(ProtocolApi& api, LoginState& login, const LoginSession& session, const ClockService& clock,
                   QWidget* owner)
    : QWidget(owner, Qt::Window), m_api(api), m_login(login), m_session(session), m_clock(clock),
      m_delay([](int ms) { DelayMs(ms); })
{
    setObjectName(QStringLiteral("frmTimer"));
    setWindowTitle(kCaption);
    if (owner)
        setWindowIcon(owner->windowIcon());
    BuildWindow();
    resize(900, 620);
    // Its timer runs on for the next operator, who finds none of the fields
    // the last one typed.
    ClearWhenOperatorLeaves(this, [this] { ClearEntries(); });
    Form_Load();
}

void frmTimer::BuildWindow()
{
    const QDate today = m_clock.today();
    m_rwxxQd = new FlexGrid(this);
    m_rwxxQd->setObjectName(QStringLiteral("RwxxQd"));

    m_rwdh = Text("Rwdh", this);
    // The key names the record and its history database: digits only.
    m_rwdh->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,12}")), m_rwdh));
    m_rwzl = Combo("Rwzl", this);
    m_rwzt = Combo("Rwzt", this);
    m_rwzt->addItems(TaskStateChoices());
    // Adding items to an empty combo box selects the first one; -1 takes that back, so no state
    // looks chosen before one is picked.
    m_rwzt->setCurrentIndex(-1);
    m_mbrq = Picker("Mbrq", today, this);
    m_mbsj = Text("Mbsj", this);
    m_rwnr = Combo("Rwnr", this);
    m_sdrq = Picker("Sdrq", today, this);
    m_xgdw = Combo("Xgdw", this);
    m_jbdw = Text("Jbdw", this, true);
    m_jsr = Text("Jsr", this, true);
    m_cljg = Combo("Cljg", this);
    m_ssrq = Picker("Ssrq", today, this);
    m_sssj = Text("Sssj", this);
    m_jbr = Text("Jbr", this);
    m_dqsj = Text("Dqsj", this, true);
    // These two fields are checked when the focus leaves them, which eventFilter watches for.
    m_mbrq->installEventFilter(this);
    m_mbsj->installEventFilter(this);
    // The number, kind, state and time a new task is proposed are typed
    // over; a task loaded for revision is not.
    TypeOverValue(*m_rwdh);
    TypeOverValue(*m_rwzl);
    TypeOverValue(*m_rwzt);
    TypeOverValue(*m_sssj);

    const QList<QPair<QString, QWidget*>> fields = {
        {QStringLiteral("任务单号"), m_rwdh}, {QStringLiteral("任务种类"), m_rwzl}, {QStringLiteral("任务状态"), m_rwzt},
        {QStringLiteral("目标日期"), m_mbrq}, {QStringLiteral("目标时间"), m_mbsj}, {QStringLiteral("任务内容"), m_rwnr},
        {QStringLiteral("设定日期"), m_sdrq}, {QStringLiteral("相关单位"), m_xgdw}, {QStringLiteral("经办单位"), m_jbdw},
        {QStringLiteral("经手人"), m_jsr},     {QStringLiteral("处理结果"), m_cljg}, {QStringLiteral("实施日期"), m_ssrq},
        {QStringLiteral("实施时间"), m_sssj}, {QStringLiteral("经办人"), m_jbr},     {QStringLiteral("现在时刻"), m_dqsj}};
    auto* form = new QGridLayout;
    // Three pairs of label and field stand in each row: field i goes to row i / 3, its label to
    // column (i % 3) * 2 and the field one to the right. For i = 7 that is row 2, with the label
    // in column 2 and the field in column 3.
    for (int i = 0; i < fields.size(); ++i) {
        form->addWidget(new QLabel(fields[i].first, this), i / 3, (i % 3) * 2);
        form->addWidget(fields[i].second, i / 3, (i % 3) * 2 + 1);
    }

    const auto button = [this](const char* name, QStyle::StandardPixmap icon, const QString& tip) {
        auto* b = new ImageButton(style()->standardIcon(icon), tip, this);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    m_cmdAdd = button("CmdAdd", QStyle::SP_FileDialogNewFolder,
                      QStringLiteral("输入新的定时任务信息以后，请单击本按钮增加;如果任务单号相同,则清空缓冲区重新输入."));
    m_cmdModify = button("CmdModify", QStyle::SP_DialogSaveButton,
                         QStringLiteral("请先从上边列表框中选择定时记录，输入处理结果或修改信息,"
                                        "单击本按钮后，即用输入的信息替换清单中的内容"));
    m_cmdDel = button("cmdDel", QStyle::SP_TrashIcon, QStringLiteral("请先从上边列表框中选择某条信息记录！点击本按钮删除."));
    m_cmdRange = button("CmdRange", QStyle::SP_BrowserReload,
                        QStringLiteral("对所有的定时信息进行整理,将完成的定时任务信息删除,移到历史资料数据库中."));
    m_histCmd = button("HistCmd", QStyle::SP_FileDialogContentsView, QStringLiteral("查询定时任务历史信息，请单击本按钮！"));
    m_cmdFile = button("CmdFile", QStyle::SP_DriveFDIcon, QStringLiteral("按照当前清单生成文本文件供引用。"));
    m_cmdPrint = button("CmdPrint", QStyle::SP_FileDialogDetailedView, QStringLiteral("打印所有定时任务清单！"));
    auto* buttons = new QHBoxLayout;
    for (ImageButton* b : {m_cmdAdd, m_cmdModify, m_cmdDel, m_cmdRange, m_histCmd, m_cmdFile, m_cmdPrint})
        buttons->addWidget(b);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_rwxxQd, 1);
    layout->addLayout(form);
    layout->addLayout(buttons);

    // Created here but started only at the end of Form_Load, so no tick meets a half-filled
    // window.
    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));

    connect(m_rwxxQd, &FlexGrid::Click, this, &frmTimer::RwxxQd_Click);
    connect(m_cmdAdd, &QAbstractButton::clicked, this, &frmTimer::CmdAdd_Click);
    connect(m_cmdModify, &QAbstractButton::clicked, this, &frmTimer::CmdModify_Click);
    connect(m_cmdDel, &QAbstractButton::clicked, this, &frmTimer::cmdDel_Click);
    connect(m_cmdRange, &QAbstractButton::clicked, this, &frmTimer::CmdRange_Click);
    connect(m_histCmd, &QAbstractButton::clicked, this, &frmTimer::HistCmd_Click);
    connect(m_cmdFile, &QAbstractButton::clicked, this, &frmTimer::CmdFile_Click);
    connect(m_cmdPrint, &QAbstractButton::clicked, this, &frmTimer::CmdPrint_Click);
    ConnectServerTick(m_timer1, this, &frmTimer::Timer1_Timer);
}

void frmTimer::Message(const QString& text, const QString& title)
{
    Messages().showMessage(text, title, MsgButtons::Ok, MsgIcon::None, this);
}

// The loss of focus is only observed: the event goes on to the base class, so the field still
// handles it itself.
bool frmTimer::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        if (watched == m_mbrq)
            Mbrq_LostFocus();
        else if (watched == m_mbsj)
            Mbsj_LostFocus();
    }
    return QWidget::eventFilter(watched, event);
}

void frmTimer::closeEvent(QCloseEvent* event)
{
    // Closing hides the window so that its reminders go on; only a hidden
    // window is unloaded.
    if (isVisible()) {
        // An ignored close also keeps WA_DeleteOnClose from deleting the window, and Timer1 runs
        // on while it is hidden.
        event->ignore();
        hide();
        return;
    }
    m_timer1->stop();
    QWidget::closeEvent(event);
}

// The order matters: the grid gets its shape, then the tasks, then the category lists; earlier
// saves are settled once the grid can show their rows, and the timer starts last.
void frmTimer::Form_Load()
{
    // Each server call or message below may end with the window deleted. self is null then, and no
    // member may be touched any more.
    const QPointer<frmTimer> self(this);
    m_taskDb = TaskDatabase();
    m_jsr->setText(m_session.userName);
    m_jbdw->setText(m_session.dept);
    m_rwxxQd->SetRows(1);
    m_rwxxQd->SetCols(kTaskColumns);
    m_rwxxQd->SetFixedRows(1);
    m_rwxxQd->SetFixedCols(0);
    m_rwxxQd->Matrix().SetRowTexts(0, TaskCaptions());

    // Held through all the reads, so a button pressed meanwhile starts no second operation on a
    // grid still being filled.
    m_busy = true;
    setCursor(Qt::WaitCursor);
    const std::optional<QList<QStringList>> tasks = TaskRegister(m_api, m_login, m_clock).Load();
    if (!self)
        return;
    ShowTasks(tasks.value_or(QList<QStringList>()));
    // An unread register is not shown as one without tasks.
    if (!tasks) {
        Message(QStringLiteral("定时任务清单读取失败，请重新打开！"), QStringLiteral("错误"));
        if (!self)
            return;
    }
    const QString categories = CategoryDatabase();
    const QList<QPair<QComboBox*, QString>> lists = {{m_rwnr, QStringLiteral("定时任务内容")},
                                                      {m_cljg, QStringLiteral("定时任务结果")},
                                                      {m_rwzl, QStringLiteral("定时任务种类")},
                                                      {m_xgdw, QStringLiteral("经办单位")}};
    for (const auto& [box, category] : lists) {
        load_ParaList(m_api, box, categories, category);
        if (!self)
            return;
        // Whatever the load selected, each list starts with no item chosen.
        box->setCurrentIndex(-1);
    }
    unsetCursor();
    m_busy = false;
    // What an earlier click left unconfirmed is settled and told where the
    // clerk first sees the tasks, before he can act.
    bool unsettled = false;
    SettleEarlierSaves(unsettled);
    if (!self)
        return;
    // Taken after the lists and the settling have finished, so that what the set-up put into the
    // fields does not count as the operator's entry in Editing.
    m_shownEntries = EntryValues();
    m_timer1->start(kTickMs);
}

// Leaves out the heading in row 0, so element i is grid row i + 1. Callers that pass or receive an
// index into this list have to shift it by one.
QList<QStringList> frmTimer::DataRows() const
{
    QList<QStringList> rows;
    for (int r = 1; r < m_rwxxQd->Rows(); ++r)
        rows << m_rwxxQd->Matrix().RowTexts(r);
    return rows;
}

// One key for each data row, in grid order, with an empty string for a blank row; nothing is
// skipped, because CmdModify_Click turns the position of a key back into its row number.
QStringList frmTimer::ListedKeys() const
{
    QStringList keys;
    for (int r = 1; r < m_rwxxQd->Rows(); ++r)
        keys << m_rwxxQd->TextMatrix(r, kTaskKey);
    return keys;
}

// Cutting the grid back to its heading first drops the old rows before the new ones are set up. At
// least one data row is kept: three tasks give 4 rows, and no tasks give 2 with row 1 blank, which
// Store and DropRow count on.
void frmTimer::ShowTasks(const QList<QStringList>& rows)
{
    m_rwxxQd->SetRows(1);
    m_rwxxQd->SetRows(int(qMax<qsizetype>(rows.size(), 1)) + 1);
    for (int r = 0; r < rows.size(); ++r)
        m_rwxxQd->Matrix().SetRowTexts(r + 1, rows.at(r));
    AutoFitGrid(*m_rwxxQd);
}

// A failed read leaves the present rows standing instead of emptying the list. The window may be
// gone on return, so the caller has to check its own pointer before touching a member.
void frmTimer::ReloadTasks()
{
    const QPointer<frmTimer> self(this);
    const std::optional<QList<QStringList>> rows = TaskRegister(m_api, m_login, m_clock).Load();
    if (self && rows)
        ShowTasks(*rows);
}

// Copies a grid row into the fields and ignores the heading and any row outside the grid. The four
// completion fields are written only from a row that has a result; for other rows they keep what
// they show.
void frmTimer::ShowTaskRow(int row)
{
    if (row <= 0 || row >= m_rwxxQd->Rows())
        return;
    const QStringList cells = m_rwxxQd->Matrix().RowTexts(row);
    const auto day = [&cells](int col) { return QDate::fromString(cells.value(col), kDateFormat); };
    m_rwdh->setText(cells.value(kTaskKey));
    SetComboText(m_rwzl, cells.value(kTaskKind));
    SetComboText(m_rwzt, cells.value(kTaskState));
    // A cell that does not parse as yyyy-MM-dd gives an invalid date. The picker cannot stand
    // empty, so it keeps the day it had.
    if (day(kTaskDate).isValid())
        m_mbrq->setDate(day(kTaskDate));
    m_mbsj->setText(cells.value(kTaskTime));
    SetComboText(m_rwnr, cells.value(kTaskContent));
    if (day(kTaskSetDate).isValid())
        m_sdrq->setDate(day(kTaskSetDate));
    SetComboText(m_xgdw, cells.value(kTaskUnit));
    m_jbdw->setText(cells.value(kTaskDept));
    m_jsr->setText(cells.value(kTaskSetBy));
    if (!cells.value(kTaskResult).isEmpty()) {
        SetComboText(m_cljg, cells.value(kTaskResult));
        if (day(kTaskDoneDate).isValid())
            m_ssrq->setDate(day(kTaskDoneDate));
        m_sssj->setText(cells.value(kTaskDoneTime));
        m_jbr->setText(cells.value(kTaskDoneBy));
    }
    TakeProposedAs(false);
    // The fields now equal the row, which becomes the new baseline: only a later change counts as
    // entry in Editing.
    m_shownEntries = EntryValues();
}

// The fields an operator can write in. The read-only ones are left out on purpose: the timer
// rewrites Dqsj at its ticks, and if that counted, Editing would see a change nobody typed and a
// due task would not be shown.
QList<QWidget*> frmTimer::Entries() const
{
    return {m_rwdh, m_rwzl, m_rwzt, m_mbrq, m_mbsj, m_rwnr, m_sdrq, m_xgdw, m_cljg, m_ssrq, m_sssj, m_jbr};
}

// The values follow the order of Entries, because two such lists are compared position by
// position. Each widget matches exactly one of the casts, so the list has one value per entry.
QStringList frmTimer::EntryValues() const
{
    QStringList values;
    for (const QWidget* entry : Entries()) {
        if (const auto* text = qobject_cast<const QLineEdit*>(entry))
            values << text->text();
        else if (const auto* box = qobject_cast<const QComboBox*>(entry))
            values << box->currentText();
        else if (const auto* date = qobject_cast<const QDateEdit*>(entry))
            values << date->date().toString(kDateFormat);
    }
    return values;
}

// Also clears the read-only department and user fields, which Entries leaves out, since they may
// name the operator who is leaving.
void frmTimer::ClearEntries()
{
    const QDate today = m_clock.today();
    for (QLineEdit* box : {m_rwdh, m_mbsj, m_jbdw, m_jsr, m_sssj, m_jbr})
        box->clear();
    for (QComboBox* box : {m_rwzl, m_rwzt, m_rwnr, m_xgdw, m_cljg})
        SetComboText(box, QString());
    // A date picker cannot be emptied, so today stands for no choice.
    for (QDateEdit* date : {m_mbrq, m_sdrq, m_ssrq})
        date->setDate(today);
    // Nothing is being entered now: a task falling due shows in the fields.
    m_shownEntries = EntryValues();
}

// Either of two signs is enough: the focus is in an entry or in a child widget of one, or the
// values differ from m_shownEntries. The second catches an operator who has typed something and
// then gone to another window or a button.
bool frmTimer::Editing() const
{
    const QWidget* focus = QApplication::focusWidget();
    for (const QWidget* entry : Entries()) {
        if (focus && (focus == entry || entry->isAncestorOf(focus)))
            return true;
    }
    return EntryValues() != m_shownEntries;
}

// A click on the heading sorts the list, any other click loads the current row into the fields.
// Sorting moves rows about, so other code finds a task again by its key and not by a remembered
// row number.
void frmTimer::RwxxQd_Click()
{
    if (m_rwxxQd->Rows() < 2)
        return;
    if (m_rwxxQd->MouseRow() == 0) {
        SortGridByHeader(*m_rwxxQd);
        return;
    }
    if (m_rwxxQd->Row() > 0)
        ShowTaskRow(m_rwxxQd->Row());
}

// Today is accepted, an earlier day is told and replaced by tomorrow: on the 10th, the 9th becomes
// the 11th while the 10th stays.
void frmTimer::Mbrq_LostFocus()
{
    const QDate today = m_clock.today();
    if (m_mbrq->date() >= today)
        return;
    Message(QStringLiteral("目标日期不应该小于当前日期！"), QStringLiteral("请核对"));
    m_mbrq->setDate(today.addDays(1));
}

// The text is replaced by what CheckTargetTime returns for it and the present time, and that is
// what Store reads later.
void frmTimer::Mbsj_LostFocus()
{
    m_mbsj->setText(CheckTargetTime(m_mbsj->text(), m_clock.now().time()));
}

// One button does two jobs, told apart by the number field. An empty or already listed number
// makes it propose a new task; any other number makes it store the fields. So the first click
// fills in a fresh number, the second stores the task, and a third finds that number listed and
// proposes the next one.
void frmTimer::CmdAdd_Click()
{
    // A close meanwhile waits for the save's end (WindowBusy).
    const WindowBusy busy(this);
    QString key = m_rwdh->text();
    if (ListedKeys().contains(key))
        key.clear();
    if (key.isEmpty())
        Prepare();
    else
        Store(key);
}

// Fills the fields only; nothing is sent or listed yet. m_shownEntries is left as it was, so
// Editing takes the proposal for an entry in progress and a due task does not overwrite it.
void frmTimer::Prepare()
{
    // Read once, so the three dates and the time agree even when midnight passes in between.
    const QDateTime now = m_clock.now();
    m_rwdh->setText(TaskStamp(m_clock));
    SetComboText(m_rwzl, kKindOnce);
    SetComboText(m_rwzt, kStateTimed);
    m_mbrq->setDate(now.date());
    m_sdrq->setDate(now.date());
    m_ssrq->setDate(now.date());
    m_mbsj->clear();
    SetComboText(m_rwnr, QString());
    SetComboText(m_xgdw, QString());
    SetComboText(m_cljg, QString());
    m_sssj->setText(now.toString(kTimeFormat));
    m_jsr->setText(m_session.userName);
    m_jbdw->setText(m_session.dept);
    TakeProposedAs(true);
}

// With true, these four fields hold proposals that typing replaces; with false, they hold a task's
// own values, which typing edits. ShowTaskRow and the successful saves set false, Prepare sets
// true.
void frmTimer::TakeProposedAs(bool proposals)
{
    TakeAs({m_rwdh, m_rwzl, m_rwzt, m_sssj}, proposals);
}

// Builds a new task from the fields. The key cell stays empty until Add has returned the number,
// and the result and its date and time stay empty because the task is not done. An empty kind or
// state falls back to the same defaults Store later puts into the fields, so the record compared
// and the one stored agree.
QStringList frmTimer::TaskCells() const
{
    QStringList cells(kTaskColumns);
    cells[kTaskKind] = m_rwzl->currentText().isEmpty() ? kKindOnce : m_rwzl->currentText();
    cells[kTaskState] = m_rwzt->currentText().isEmpty() ? kStateTimed : m_rwzt->currentText();
    cells[kTaskDate] = m_mbrq->date().toString(kDateFormat);
    cells[kTaskTime] = m_mbsj->text();
    cells[kTaskContent] = m_rwnr->currentText();
    cells[kTaskSetDate] = m_sdrq->date().toString(kDateFormat);
    cells[kTaskUnit] = m_xgdw->currentText();
    // Taken from the session and not from the read-only fields, which may show who set another
    // task that was clicked before.
    cells[kTaskDept] = m_session.dept;
    cells[kTaskSetBy] = m_session.userName;
    cells[kTaskDoneBy] = m_session.userName;
    return cells;
}

// Settles the kept writes against what the server holds and tells the outcome. redoes names a
// write that the present click makes anyway. unsettled becomes true when something stays open or
// the window has gone, and the caller must not write then. The result lists the writes that were
// found stored, each with the record now held.
QList<std::pair<UnconfirmedWrites::Entry, QString>> frmTimer::SettleEarlierSaves(
    bool& unsettled, const std::function<bool(const UnconfirmedWrites::Entry&)>& redoes)
{
    QList<std::pair<UnconfirmedWrites::Entry, QString>> written;
    const KeptSettling settling = SettleKeptWhereSeen(
        m_api, m_unconfirmed,
        [&](const UnconfirmedWrites::Entry& entry, const WriteSettlement& settled) -> std::optional<KeptFound> {
            const QString what = TaskToldName(entry.key, settled.current);
            if (!settled.written()) {
                // Not stored, and about to be made again by the click in progress, so there is
                // nothing to tell. Form_Load passes no redoes, so there every write found missing
                // is told.
                if (redoes && redoes(entry))
                    return std::nullopt;
                return KeptFound{what, false, std::nullopt};
            }
            written.append({entry, settled.current});
            // The row is written from the record the server holds now, because the click that lost
            // its answer could not show it as stored.
            m_rwxxQd->Matrix().SetRowTexts(RowForKey(*m_rwxxQd, kTaskKey, entry.key),
                                           RecordCells(TaskCaptions(), entry.key, settled.current, kTaskKey));
            // A Claim is an add, and an equal task is recognised by its digest; any other kept
            // write is a completion, recognised by the key of its task.
            if (entry.operation == KeptOperation::Claim)
                return KeptFoundOf(entry, what, m_unconfirmed.scope(), TaskAddEqual(entry.retryDigest),
                                   TaskQuestionName(entry.key));
            return KeptFoundOf(entry, what, m_unconfirmed.scope(), TaskCompletionEqual(entry.key),
                               TaskQuestionName(entry.key) + QStringLiteral("的处理结果"));
        },
        this);
    unsettled = settling.unsettled;
    // The window was deleted while settling. unsettled belongs to the caller and can still be set,
    // but no member may be used from here on.
    if (settling.windowGone) {
        unsettled = true;
        return {};
    }
    if (!written.isEmpty())
        AutoFitGrid(*m_rwxxQd);
    return written;
}

// Stores the fields as a new task under the proposed key. The checks come before the write in a
// fixed order: earlier saves, the question about an equal task, then the required fields.
void frmTimer::Store(const QString& key)
{
    if (m_busy)
        return;
    const QPointer<frmTimer> self(this);
    // An earlier add whose answer was lost, here or before the window was
    // closed or the program started again, is settled first and told (one
    // found not stored that holds what the fields hold now, the day it was
    // set aside, is made by this add). Then a task equal to one found
    // standing asks before it is stored.
    const QString retry = TaskAddRetryDigest(TaskRecord(TaskCells()));
    // The digest is made from cells without a key, so a second try under another proposed number
    // can still be matched with the add whose answer was lost.
    const auto thisAdd = [&retry](const UnconfirmedWrites::Entry& entry) {
        return entry.operation == KeptOperation::Claim && IsRetryOf(entry, retry);
    };
    bool unsettled = false;
    SettleEarlierSaves(unsettled, thisAdd);
    // Going on with an open write would also spoil the test after the add, which takes whatever
    // m_unconfirmed holds then for this add's own.
    if (!self || unsettled)
        return;
    // Asked only while the told task stands equal to it.
    if (!MayStoreAgain(m_unconfirmed.scope(), TaskAddEqual(retry), AnotherEntryQuestion, TaskAddStands(m_api), this) ||
        !self)
        return;
    // The pickers always hold a day and the kind and state have defaults, so only the content and
    // the time can be missing.
    if (m_rwnr->currentText().isEmpty() || m_mbsj->text().isEmpty()) {
        Message(QStringLiteral("定时任务必须说明!"), QStringLiteral("缺少参数"));
        return;
    }
    if (m_rwzt->currentText().isEmpty())
        SetComboText(m_rwzt, kStateTimed);
    if (m_rwzl->currentText().isEmpty())
        SetComboText(m_rwzl, kKindOnce);
    // The task as the fields show it now: the waits for a free key change
    // nothing of what is stored.
    QStringList cells = TaskCells();

    m_busy = true;
    setCursor(Qt::WaitCursor);
    // Gives back the key the task was stored under, which can differ from the proposed one when
    // that was not free, or an empty string when no store was confirmed.
    const QString stored =
        TaskRegister(m_api, m_login, m_clock).Add(cells, key, ListedKeys(), m_delay, {}, &m_unconfirmed);
    if (!self)
        return;
    unsetCursor();
    m_busy = false;
    if (stored.isEmpty()) {
        // Nothing is listed that the server does not hold. Every earlier
        // write was settled before the add: one kept now is the add's.
        if (!m_unconfirmed.isEmpty())
            TellSaveUnconfirmed(this);
        else
            Message(QStringLiteral("定时任务保存失败?"), kErrorTitle);
        return;
    }
    cells[kTaskKey] = stored;
    // A blank last row is filled, otherwise a row is added. With no tasks the grid has 2 rows and
    // row 1 is used; with three tasks it has 4, grows to 5 and row 4 is filled.
    const int last = m_rwxxQd->Rows() - 1;
    if (last < 1 || !m_rwxxQd->TextMatrix(last, kTaskKey).isEmpty())
        m_rwxxQd->SetRows(m_rwxxQd->Rows() + 1);
    m_rwxxQd->Matrix().SetRowTexts(m_rwxxQd->Rows() - 1, cells);
    m_rwdh->setText(stored);
    // The task stored stays shown as the row it now is.
    TakeProposedAs(false);
    AutoFitGrid(*m_rwxxQd);
}

// Records the completion of the task whose number stands in the field, whichever row is selected.
// Of the fields only the number, state, result and person are used; the other values come from the
// grid row and the clock.
void frmTimer::CmdModify_Click()
{
    // A close meanwhile waits for the save's end (WindowBusy).
    const WindowBusy busy(this);
    const QString key = m_rwdh->text();
    if (m_rwxxQd->Rows() < 2 || key.isEmpty() || m_busy)
        return;
    if (m_cljg->currentText().isEmpty()) {
        Message(QStringLiteral("定时处理结果没有确定,不能完成定时任务!"), QStringLiteral("操作错误"));
        return;
    }
    // A completion whose answer was lost is settled first and told (one
    // found not stored that is the same completion of the same task, what
    // this click takes from the fields, is made by this click). Then a
    // completion of a task whose completion was found standing asks before
    // the task is advanced once more: it is completed as it now stands.
    const QPointer<frmTimer> self(this);
    // An empty person counts as the logged-in user, just as when the cells are filled below, so a
    // repeated click gives the same digest whether or not the field was filled in between.
    const QString retry = TaskCompletionRetryDigest(key, m_rwzt->currentText(), m_cljg->currentText(),
                                                    m_jbr->text().isEmpty() ? m_session.userName : m_jbr->text());
    const auto thisCompletion = [&](const UnconfirmedWrites::Entry& entry) {
        return entry.operation == KeptOperation::Write && entry.key == key && IsRetryOf(entry, retry);
    };
    bool unsettled = false;
    SettleEarlierSaves(unsettled, thisCompletion);
    if (!self || unsettled)
        return;
    // Asked only while the task holds what that completion wrote.
    if (!MayStoreAgain(m_unconfirmed.scope(), TaskCompletionEqual(key), ReviseAgainQuestion, RowHoldsRevision(m_api),
                       this) ||
        !self)
        return;
    // Looked up only now, because settling may have changed the rows. indexOf counts from 0 below
    // the heading, so the first task gives row 1, and a key that is not listed gives -1 + 1 = 0
    // and ends here.
    const int row = int(ListedKeys().indexOf(key)) + 1;
    if (row < 1) {
        AutoFitGrid(*m_rwxxQd);
        return;
    }
    const QDateTime now = m_clock.now();
    QStringList cells = m_rwxxQd->Matrix().RowTexts(row);
    // The new state and target date follow from the kind, the state chosen, the state and date in
    // the row and today. Nothing reaches the grid yet: cells is a copy until the save has
    // succeeded.
    const Completion done =
        CompleteTask(cells.value(kTaskKind), m_rwzt->currentText(), cells.value(kTaskState), cells.value(kTaskDate),
                     now.date());
    cells[kTaskState] = done.state;
    cells[kTaskDate] = done.targetDate;
    cells[kTaskResult] = m_cljg->currentText();
    cells[kTaskDoneDate] = now.date().toString(kDateFormat);
    m_ssrq->setDate(now.date());
    m_sssj->setText(now.toString(kTimeFormat));
    cells[kTaskDoneTime] = m_sssj->text();
    if (m_jbr->text().isEmpty())
        m_jbr->setText(m_session.userName);
    cells[kTaskDoneBy] = m_jbr->text();

    m_busy = true;
    TaskRegister tasks(m_api, m_login, m_clock);
    // If the answer is lost, the write is kept in m_unconfirmed with this digest, by which
    // thisCompletion recognises it at a later click.
    const int code = tasks.Save(cells, &m_unconfirmed, retry);
    if (!self)
        return;
    if (code == 0) {
        m_rwxxQd->Matrix().SetRowTexts(row, cells);
        // The task settled stays shown as its row: its fields are its own.
        TakeProposedAs(false);
    } else {
        // The row shows what the server holds: a 完成 it lacks would let the
        // archive take an active reminder, and a retry would re-arm twice.
        const std::optional<QStringList> stored = tasks.StoredRow(key);
        if (!self)
            return;
        // The list may have changed during the read, so the row is written only if it still exists
        // and still holds this task.
        if (stored && row < m_rwxxQd->Rows() && m_rwxxQd->TextMatrix(row, kTaskKey) == key)
            m_rwxxQd->Matrix().SetRowTexts(row, *stored);
    }
    m_busy = false;
    if (code == kWriteUnconfirmed)
        TellSaveUnconfirmed(this);
    else if (code != 0)
        Message(QStringLiteral("定时任务数据库存取错误!"), kErrorTitle);
    AutoFitGrid(*m_rwxxQd);
}

void frmTimer::DropRow(int row)
{
    if (row < 1 || row >= m_rwxxQd->Rows())
        return;
    // The only data row is blanked and not removed, which keeps the rule of ShowTasks that a data
    // row is there to be filled.
    if (row == 1 && m_rwxxQd->Rows() == 2)
        m_rwxxQd->Matrix().SetRowTexts(1, QStringList(m_rwxxQd->Cols()));
    else
        DeleteGridRow(*m_rwxxQd, row, -1);
}

// JudgeTaskDelete decides from the listed rows, the selected one, the day and the operator. The
// grid changes only after the server has confirmed the deletion.
void frmTimer::cmdDel_Click()
{
    // A close meanwhile waits for the save's end (WindowBusy).
    const WindowBusy busy(this);
    if (m_busy)
        return;
    const QList<QStringList> rows = DataRows();
    switch (JudgeTaskDelete(rows, m_rwxxQd->Row() - 1, m_clock.today(), m_session.userName, m_session.dept)) {
    case TaskDeleteVerdict::Ignore:
        return;
    case TaskDeleteVerdict::NotToday:
        Message(QStringLiteral("为了防止误操作，系统只能删除当天增加的信息，而且从后往前删，"
                               "以前的请用定时任务中的取消、中止等方法完成！"),
                kForbiddenTitle);
        return;
    case TaskDeleteVerdict::NotOwn:
        Message(QStringLiteral("为了防止误操作，系统只允许删除本人添加当天增加的信息，而且从后往前删，"
                               "以前的或别人请用定时任务中的取消、中止等方法完成！"),
                kForbiddenTitle);
        return;
    case TaskDeleteVerdict::Allow:
        break;
    }
    // Deletion goes from the end of the list backwards, as the messages above say, so the last row
    // is the one taken.
    const int row = m_rwxxQd->Rows() - 1;
    const QPointer<frmTimer> self(this);
    m_busy = true;
    const int code = TaskRegister(m_api, m_login, m_clock).Delete(m_rwxxQd->TextMatrix(row, kTaskKey));
    if (!self)
        return;
    m_busy = false;
    if (code == kWriteUnconfirmed) {
        // The row stays: the same button again finds the task gone or
        // deletes it.
        TellSaveUnconfirmed(this);
        return;
    }
    if (code != 0) {
        Message(QStringLiteral("数据删除失败,请再试一次！"), kErrorTitle);
        return;
    }
    // Must come before the row is dropped. The fields then keep the deleted task, and since its
    // number is no longer listed, the add button would store it again.
    ShowTaskRow(row);
    DropRow(row);
}

// Moves each task whose state marks it for the archive, one server call per task. A failure does
// not stop the run: it is remembered, and the remaining rows are still tried.
void frmTimer::CmdRange_Click()
{
    // A close meanwhile waits for the save's end (WindowBusy).
    const WindowBusy busy(this);
    if (m_busy)
        return;
    const QPointer<frmTimer> self(this);
    m_busy = true;
    TaskRegister tasks(m_api, m_login, m_clock);
    bool failed = false;
    bool unconfirmed = false;
    // From the bottom up, so dropping row r shifts only rows already dealt with. The grid may
    // shrink during a server call, hence the check of r at each turn.
    for (int r = m_rwxxQd->Rows() - 1; r >= 1; --r) {
        if (r >= m_rwxxQd->Rows())
            continue;
        if (!IsTaskToArchive(m_rwxxQd->TextMatrix(r, kTaskState)))
            continue;
        const QString key = m_rwxxQd->TextMatrix(r, kTaskKey);
        QStringList stored;
        const int code = tasks.Archive(key, &stored);
        if (!self)
            return;
        // A task the register no longer holds was moved already (by an
        // earlier archive whose answer was lost) or deleted elsewhere: it
        // leaves the list, untold.
        const bool failedHere = tasks.ArchiveFailed(key, code);
        if (failedHere)
            failed = true;
        unconfirmed = unconfirmed || code == kWriteUnconfirmed;
        if (!self)
            return;
        // The row number is trusted only while it still holds the key that was archived.
        if (r >= m_rwxxQd->Rows() || m_rwxxQd->TextMatrix(r, kTaskKey) != key)
            continue;
        // Three outcomes: a task archived or already gone loses its row; one the register calls
        // not movable keeps it, refreshed with the stored values; a failed one stays untouched for
        // the next try.
        if (code == 0 || (code != kNotMovable && !failedHere))
            DropRow(r);
        else if (code == kNotMovable)
            m_rwxxQd->Matrix().SetRowTexts(r, stored);
    }
    m_busy = false;
    // The rows left are archived by the same button again.
    if (unconfirmed)
        TellSaveUnconfirmed(this);
    else if (failed)
        Message(QStringLiteral("定时任务整理未完成，请再试一次！"), kErrorTitle);
}

// Asks for conditions in the shared CmnQuery window, searches the history databases of the chosen
// months and shows what is found in the shared CmnGrd window. Either may be closed during the
// search, so both are checked again after each wait.
void frmTimer::HistCmd_Click()
{
    const QPointer<frmTimer> self(this);
    const QStringList captions = TaskCaptions();
    QPointer<CmnQuery> query(&CmnQuery::Instance());
    query->DateFrm()->setEnabled(true);
    query->SetDefaultDates();
    query->setWindowTitle(QStringLiteral("请输入定时任务信息历史资料查询组合条件"));
    query->SetFields(QStringList{CmnQuery::kKeyField} + captions, captions.first());
    // Cleared first, so conditions left from an earlier query are not taken for an answer when
    // this one is cancelled.
    query->SetTag(QString());
    query->ShowModal();
    if (!query || !self)
        return;
    const QString conditions = query->Tag();
    if (conditions.isEmpty())
        return;
    // The dates only choose which months are searched.
    const QStringList months = TaskHistoryDatabases(query->StDay()->date(), query->EndDay()->date());

    // CmnSearch is given no grid, so the shared one gets its columns and heading before the first
    // month is searched, and the months follow one another without clearing it.
    CmnGrd& shown = CmnGrd::Instance();
    shown.setWindowTitle(kListTitle);
    shown.show();
    shown.SetViewOnly(1);
    FlexGrid* grd = shown.Grd();
    grd->Clear();
    grd->SetCols(int(captions.size()));
    grd->SetRows(1);
    grd->Matrix().SetRowTexts(0, captions);

    int aborted = 0;
    for (const QString& month : months) {
        if (!query || !CmnGrd::Loaded())
            break;
        query->CmnSearch(month, kTaskItem, conditions, 0, aborted);
        if (aborted != 0)
            break;
    }
    if (!CmnGrd::Loaded())
        return;
    CmnGrd& result = CmnGrd::Instance();
    // Hidden so that it can come up again as a modal window below.
    result.hide();
    if (aborted == kSearchUnread) {
        // Told by the search: a part is missing.
        CmnGrd::Unload();
        return;
    }
    // One row is the heading alone, so nothing was found; a search broken off is told in the same
    // way.
    if (result.Grd()->Rows() <= 1 || aborted != 0) {
        Messages().showMessage(QStringLiteral("没有找到满足条件的信息！"), QStringLiteral("重新查询"), MsgButtons::Ok,
                               MsgIcon::None, self);
        CmnGrd::Unload();
        return;
    }
    if (query)
        CmnQuery::Unload();
    result.SetTimer1Tag(kCmdCheck);
    result.ShowModal();
    CmnGrd::Unload();
}

void frmTimer::CmdFile_Click()
{
    ExportGridText(*m_rwxxQd, kListTitle);
}

void frmTimer::CmdPrint_Click()
{
    CmnGrd::Instance().CmnGrdPrint(*m_rwxxQd, kListTitle);
}

// m_beep, when set, takes the place of the system beep.
void frmTimer::Beep()
{
    if (m_beep)
        m_beep();
    else
        QApplication::beep();
}

// Plays the sound named by the AlmFile parameter. A file that is not found, has no known device
// type, is not taken by the player or fails while playing ends in a beep, so the reminder does not
// pass in silence.
void frmTimer::PlayAlarm()
{
    // The player is shared and an earlier alarm may still be connected; without this, one failure
    // could beep twice.
    disconnect(m_alarmFailed);
    disconnect(m_alarmDone);
    const QString file = ParaTexts().Text(QStringLiteral("AlmFile"));
    const QString found = MCIPlayer::FindMediaFile(file);
    if (found.isEmpty() || MediaDeviceType(found).isEmpty()) {
        Beep();
        return;
    }
    MCIPlayer& player = Player();
    // A device that fails later (a file it cannot decode) beeps instead.
    m_alarmFailed = connect(&player.Mmc1(), &MediaBackend::failed, this, [this] {
        disconnect(m_alarmFailed);
        disconnect(m_alarmDone);
        Beep();
    });
    m_alarmDone = connect(&player.Mmc1(), &MediaBackend::completed, this, [this] {
        disconnect(m_alarmFailed);
        disconnect(m_alarmDone);
    });
    // Written afresh, so every reminder sounds even while the last one plays.
    player.Mfile->clear();
    // found served only for the check above; the player is given the name as it was configured.
    player.Mfile->setText(file);
    // An empty field right after the write means the player did not take the name, so the
    // connections are cut and the beep comes at once.
    if (player.Mfile->text().isEmpty()) {
        disconnect(m_alarmFailed);
        disconnect(m_alarmDone);
        Beep();
    }
}

// Each tick refreshes the clock field and looks for a due task. When there is one, it sounds the
// alarm, brings the window up, shows the task unless something is being entered, and rereads the
// register.
void frmTimer::Timer1_Timer()
{
    // No server work inside another operation (nor, ServerTicks, inside
    // another window's wait).
    if (m_busy)
        return;
    const QDateTime now = m_clock.now();
    const QString today = now.date().toString(kDateFormat);
    const QString time = now.toString(kTimeFormat);
    m_dqsj->setText(today + QLatin1Char(' ') + time);
    // An index into DataRows, negative when nothing is due. Only the first due task is taken up at
    // a tick; index 0 is grid row 1.
    const int due = FirstDueRow(DataRows(), today, time);
    if (due < 0)
        return;
    const QPointer<frmTimer> self(this);
    // Keeps the next ticks and the buttons out until the register has been reread.
    m_busy = true;
    PlayAlarm();
    // Up and in front, but the keyboard stays where the operator types, and
    // where it covers neither the menu nor the window in use.
    ShowWithoutActivating(this, ClearOfWork(this));
    QApplication::alert(this);
    // What the operator is entering is theirs: a task being completed is not
    // replaced by the due one between choosing its result and storing it.
    if (!Editing())
        ShowTaskRow(due + 1);
    // Reloading comes last, because due counts rows in the grid as it was before; the new list may
    // have them in another order.
    ReloadTasks();
    if (self)
        m_busy = false;
}

}  // namespace hostra

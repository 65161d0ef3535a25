/*
 * Builds the parameter tabs from the entries of the ParameterSet and runs the editor of the
 * workday calendar. A parameter edit goes straight into the set through the control's signal.
 * Calendar changes are made in m_calendar, copied from there into the grid, and reach the server
 * only when the operator saves. A timer makes the first calendar load once the connection and the
 * login stand; the grid's tag records that it was started. The flags m_messaging and m_checking
 * keep the window's own message boxes from hiding it or from starting the date check again.
 */
#include "client/shell/ParaFrm.h"

#include "client/common/ui/GridFit.h"
#include "client/common/ui/SaveUnconfirmed.h"
#include "client/core/ServerTicks.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/ImageButton.h"
#include "client/core/ClientLink.h"
#include "client/core/ClockService.h"
#include "client/core/LoginSession.h"
#include "client/core/ParameterSet.h"
#include "client/core/ServApi.h"
#include "client/core/Transport.h"
#include "shared/ui/MessageSink.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

namespace hostra {

// build() has to come before the tag and the timer: it creates the grid that carries the load
// mark, which Timer1_Timer reads at each tick.
ParaFrm::ParaFrm(ParameterSet& parameters, ServApi& api, const Transport& transport, const LoginSession& session,
                 ClockService& clock, QWidget* owner)
    : QWidget(owner, Qt::Window),
      m_parameters(parameters),
      m_transport(transport),
      m_session(session),
      m_clock(clock),
      m_calendar(api, parameters, clock, session),
      m_api(api)
{
    setObjectName(QStringLiteral("ParaFrm"));
    setWindowTitle(kCaption);
    build();
    // The window's load: the bounds as the set starts, the calendar marked
    // for its one load.
    m_parameters.MaxItemCount = ParameterSet::kItemBound;
    m_parameters.MaxRecordCount = ParameterSet::kRecordBound;
    m_grid->SetTag(kLoadMark);
    m_timer1.setInterval(kTimerMs);
    ConnectServerTick(&m_timer1, this, &ParaFrm::Timer1_Timer);
    m_timer1.start();
}

ParaFrm::ParaFrm(QWidget* owner)
    : ParaFrm(Parameters(), Serv(), Link().transport, CurrentSession(), Clock(), owner)
{
}

ParaFrm::~ParaFrm() = default;

void ParaFrm::build()
{
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("SSTab1"));
    // All five tab labels show in full: the window is as wide as they need.
    m_tabs->setUsesScrollButtons(false);
    m_tabs->setElideMode(Qt::ElideNone);
    const QList<QString>& captions = ParameterSet::TabCaptions();
    // Tabs are numbered from 1, as in ParameterEntry::tab, while the captions are indexed from 0.
    for (int t = 1; t <= captions.size(); ++t)
        m_tabs->addTab(buildTab(t), captions.at(t - 1));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
}

// Makes the control of one parameter, a check box for an option and a line edit for the rest. The
// name must belong to an entry of the set, as the result of the lookup is used without a test. The
// signals are connected after the starting value is set, so filling the control writes nothing
// back.
QWidget* ParaFrm::control(const QString& name)
{
    const ParameterEntry* e = m_parameters.entry(name);
    QWidget* w = nullptr;
    if (e->kind == ParameterEntry::Kind::Option) {
        auto* box = new QCheckBox(e->label);
        box->setChecked(e->value == QLatin1String("1"));
        connect(box, &QCheckBox::toggled, this, [this, name](bool on) { m_parameters.setOption(name, on); });
        w = box;
    } else {
        auto* edit = new QLineEdit(e->value);
        // textEdited reports typing by the operator, not text set by the program. The name is
        // captured by value because the handler outlives this call.
        connect(edit, &QLineEdit::textEdited, this, [this, name](const QString& text) { m_parameters.setText(name, text); });
        w = edit;
    }
    w->setObjectName(name);
    w->setEnabled(e->editable);
    if (!e->tooltip.isEmpty())
        w->setToolTip(e->tooltip);
    return w;
}

// Lays out the entries of one tab in the order of the set. Neighbours with the same group share a
// box; an entry without a group ends it. Groups A, A, none, A thus give a box of two rows, a loose
// row and a second box titled A.
QWidget* ParaFrm::buildTab(int tab)
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    QFormLayout* loose = nullptr;
    QGroupBox* group = nullptr;
    QFormLayout* groupForm = nullptr;
    bool groupEditable = false;
    // A box is enabled when at least one of its entries is editable, which is known only after its
    // last entry; hence the call at each change of group and after the loop.
    auto closeGroup = [&] {
        if (group)
            group->setEnabled(groupEditable);
        group = nullptr;
    };
    for (const ParameterEntry& e : m_parameters.entries()) {
        if (e.tab != tab)
            continue;
        QWidget* w = control(e.name);
        if (e.group.isEmpty()) {
            closeGroup();
            if (!loose) {
                loose = new QFormLayout;
                layout->addLayout(loose);
            }
            if (e.kind == ParameterEntry::Kind::Option)
                loose->addRow(w);
            else
                loose->addRow(e.label, w);
            continue;
        }
        if (!group || group->title() != e.group) {
            closeGroup();
            group = new QGroupBox(e.group);
            groupForm = new QFormLayout(group);
            groupEditable = false;
            layout->addWidget(group);
            // The next loose entry starts a new form below this box; in the old one it would
            // appear above it.
            loose = nullptr;
        }
        groupEditable = groupEditable || e.editable;
        groupForm->addRow(e.label, w);
    }
    closeGroup();
    if (tab == 5)
        layout->addWidget(buildCalendar(), 1);
    else
        layout->addStretch(1);
    return page;
}

QWidget* ParaFrm::buildCalendar()
{
    auto* group = new QGroupBox(QStringLiteral("工作日信息"));
    auto* layout = new QVBoxLayout(group);

    auto* inputs = new QFormLayout;
    m_rqsm = new QComboBox;
    m_rqsm->setObjectName(QStringLiteral("Rqsm"));
    m_rqsm->setEditable(true);
    m_rqsm->addItems(WorkdayCalendar::Descriptions());
    // A combo box selects its first item when filled; -1 takes that back, so AddRq_Click can tell
    // that nothing was chosen.
    m_rqsm->setCurrentIndex(-1);
    m_rqsm->setToolTip(QStringLiteral("定义的特殊工作日说明"));
    inputs->addRow(QStringLiteral("日期说明："), m_rqsm);

    m_tsrq = new QDateEdit;
    m_tsrq->setObjectName(QStringLiteral("Tsrq"));
    m_tsrq->setDisplayFormat(WorkdayCalendar::kDateFormat);
    m_tsrq->setCalendarPopup(true);
    // Set before the connection below, so the starting value does not set off the date check.
    m_tsrq->setDateTime(m_clock.now());
    m_tsrq->installEventFilter(this);
    connect(m_tsrq, &QDateTimeEdit::dateTimeChanged, this, [this] { Tsrq_Check(); });
    inputs->addRow(QStringLiteral("特殊日期："), m_tsrq);

    m_hsxq = new QComboBox;
    m_hsxq->setObjectName(QStringLiteral("Hsxq"));
    m_hsxq->addItems(WorkdayCalendar::Weekdays());
    m_hsxq->setCurrentIndex(-1);
    m_hsxq->setToolTip(
        QStringLiteral("定义的特殊工作日换算执行星期几的考勤规则，如星期一显然是加班，星期天通常表示休息。"));
    m_hsxq->installEventFilter(this);
    inputs->addRow(QStringLiteral("换算星期"), m_hsxq);
    layout->addLayout(inputs);

    auto* buttons = new QHBoxLayout;
    auto button = [&](const QString& name, const QString& text, const QString& tip) {
        auto* b = new ImageButton(QIcon(), tip);
        b->setObjectName(name);
        b->setText(text);
        buttons->addWidget(b);
        return b;
    };
    m_addRq = button(QStringLiteral("AddRq"), QStringLiteral("增加"), QStringLiteral("按照输入的信息增加一个新特殊工作日。"));
    m_delRq = button(QStringLiteral("DelRq"), QStringLiteral("删除"), QStringLiteral("删除选定的特殊工作日。"));
    m_saveRq = button(QStringLiteral("SaveRq"), QStringLiteral("保存"), QStringLiteral("将修改过的工作日清单保存"));
    m_saveRq->setEnabled(false);
    buttons->addStretch(1);
    connect(m_addRq, &QToolButton::clicked, this, &ParaFrm::AddRq_Click);
    connect(m_delRq, &QToolButton::clicked, this, &ParaFrm::DelRq_Click);
    connect(m_saveRq, &QToolButton::clicked, this, &ParaFrm::SaveRq_Click);
    layout->addLayout(buttons);

    m_grid = new FlexGrid;
    m_grid->setObjectName(QStringLiteral("GzrDy"));
    m_grid->SetFixedCols(0);
    refreshGrid();
    layout->addWidget(m_grid, 1);
    return group;
}

// Rebuilds the whole grid from the calendar. Calendar row r stands in grid row r + 1 under the
// heading, the offset that AddRq_Click and DelRq_Click rely on.
void ParaFrm::refreshGrid()
{
    const QList<WorkdayCalendar::Row>& rows = m_calendar.rows();
    m_grid->SetCols(3);
    m_grid->SetRows(1 + int(rows.size()));
    m_grid->SetFixedRows(1);
    for (int c = 0; c < 3; ++c)
        m_grid->SetTextMatrix(0, c, WorkdayCalendar::Captions().at(c));
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < 3; ++c)
            m_grid->SetTextMatrix(r + 1, c, rows.at(r)[c]);
    }
}

// Calls come in pairs around a wait for the server; the closing one gives the window its normal
// cursor back.
void ParaFrm::setBusy(bool busy)
{
    m_busy = busy;
    m_grid->SetBusy(busy);
    if (busy)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

void ParaFrm::message(const QString& text, const QString& title)
{
    // The message box takes the activation; that is no reason to hide.
    m_messaging = true;
    tavo::ui::Messages().showMessage(text, title, tavo::ui::MsgButtons::Ok, tavo::ui::MsgIcon::None, this);
    m_messaging = false;
}

// Does nothing until connected and logged in, and nothing again once the mark has changed. A
// failed load is not repeated by the timer: m_calendarRead stays false, and the next add or delete
// tries again through calendarRead().
void ParaFrm::Timer1_Timer()
{
    if (m_transport.ConnectionState() != Conn::Ready || !m_session.loggedIn() || m_grid->Tag() != kLoadMark)
        return;
    // Marked first: a tick arriving while the load waits for the server finds
    // nothing to do.
    m_grid->SetTag(kLoadedMark);
    setBusy(true);
    m_calendarRead = m_calendar.load();
    setBusy(false);
    refreshGrid();
    m_saveRq->setEnabled(false);
    AutoFitGrid(*m_grid);
    if (!m_calendarRead)
        message(kCalendarUnread, QStringLiteral("错误"));
}

bool ParaFrm::calendarRead()
{
    if (m_calendarRead)
        return true;
    setBusy(true);
    m_calendarRead = m_calendar.load();
    setBusy(false);
    refreshGrid();
    AutoFitGrid(*m_grid);
    if (!m_calendarRead)
        message(kCalendarUnread, QStringLiteral("错误"));
    return m_calendarRead;
}

void ParaFrm::AddRq_Click()
{
    const QString weekday = m_hsxq->currentIndex() >= 0 ? m_hsxq->currentText() : QString();
    // calendarRead() stands last, so incomplete input causes no request to the server and no error
    // message.
    if (m_rqsm->currentText().isEmpty() || weekday.isEmpty() || !calendarRead())
        return;
    int row = -1;
    switch (m_calendar.add(m_rqsm->currentText(), m_tsrq->date(), weekday, &row)) {
    case WorkdayCalendar::AddResult::Ignored:
        return;
    case WorkdayCalendar::AddResult::Duplicate:
        message(WorkdayCalendar::kDuplicate, QStringLiteral("错误"));
        return;
    case WorkdayCalendar::AddResult::Added:
        break;
    }
    refreshGrid();
    // The new row's index counts from 0 without the heading: index 0 is grid row 1.
    m_grid->SetRow(row + 1);
    m_saveRq->setEnabled(true);
    AutoFitGrid(*m_grid);
}

// Takes the selected row out of the calendar and puts its values back into the inputs, so that it
// can be corrected and added again. The heading, row 0, cannot be deleted.
void ParaFrm::DelRq_Click()
{
    const int row = m_grid->Row();
    if (row < 1 || row >= m_grid->Rows() || !calendarRead())
        return;
    const WorkdayCalendar::Row cells = m_calendar.remove(row - 1);
    m_rqsm->setEditText(cells[WorkdayCalendar::Note]);
    {
        // Handing a row back is no pick by the operator.
        const QSignalBlocker blocker(m_tsrq);
        const QDate date = QDate::fromString(cells[WorkdayCalendar::Date], WorkdayCalendar::kDateFormat);
        if (date.isValid())
            m_tsrq->setDate(date);
    }
    // A weekday not in the list gives index -1, which leaves the box without a choice.
    m_hsxq->setCurrentIndex(int(WorkdayCalendar::Weekdays().indexOf(cells[WorkdayCalendar::Weekday])));
    refreshGrid();
    // The selection stays at the same place or moves to the new last row: with three entries,
    // deleting grid row 3 leaves rows 0 to 2 and selects row 2.
    if (m_grid->Rows() > 1)
        m_grid->SetRow(qMin(row, m_grid->Rows() - 1));
    m_saveRq->setEnabled(true);
}

void ParaFrm::SaveRq_Click()
{
    // A close meanwhile waits for the save's end (WindowBusy).
    const WindowBusy busy(this);
    // Disabled before the wait, so a second click cannot start another save during it.
    m_saveRq->setEnabled(false);
    setBusy(true);
    // The whole calendar in one write under the rule for writes: saved
    // again, it is the same item, never a second one.
    const bool saved = m_calendar.save(SettledRecordWriter(m_api));
    setBusy(false);
    if (saved)
        return;
    // A save without a confirmed outcome is told apart from a failed one, as it may be made again.
    if (m_calendar.saveUnconfirmed()) {
        // The save stays to be made: the button is the way to make it.
        m_saveRq->setEnabled(true);
        TellSaveUnconfirmed(this);
        return;
    }
    message(WorkdayCalendar::kSaveFailed, QStringLiteral("意外错误"));
}

// Runs at each change of the picker and at a mouse press on it. A value equal to the clock's
// passes; an earlier one is told and replaced.
void ParaFrm::Tsrq_Check()
{
    if (m_checking)
        return;
    const QDateTime now = m_clock.now();
    if (m_tsrq->dateTime() >= now)
        return;
    // setDateTime below signals a change and so calls this method again. By then the clock may
    // have moved past the value just set, and without the flag the message would come up a second
    // time.
    m_checking = true;
    message(kPastDate, QStringLiteral("不能设定"));
    m_tsrq->setDateTime(now);
    m_checking = false;
}

// Hides the window when another one is activated, unless that is its own message box.
bool ParaFrm::event(QEvent* event)
{
    if (event->type() == QEvent::WindowDeactivate && !m_messaging && isVisible())
        hide();
    return QWidget::event(event);
}

// Ignoring the event keeps a shown window open; a hidden one lets the close through.
void ParaFrm::closeEvent(QCloseEvent* event)
{
    if (isVisible())
        event->ignore();
    else
        event->accept();
}

void ParaFrm::showEvent(QShowEvent* event)
{
    // The front tab is chosen at the first showing; later ones keep the tab the operator left.
    // kFrontTab counts from 1, the tab index from 0.
    if (!m_shown) {
        m_shown = true;
        m_tabs->setCurrentIndex(ParameterSet::kFrontTab - 1);
    }
    QWidget::showEvent(event);
}

bool ParaFrm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_hsxq && event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent*>(event)->text();
        if (text.size() == 1 && text.at(0) >= QLatin1Char('0') && text.at(0) <= QLatin1Char('7')) {
            // Digits choose the weekday by its place in the list: 3 gives index 3, while 0 and 7
            // both give index 0. Returning true keeps the key from the combo box's own search.
            m_hsxq->setCurrentIndex(text.at(0).digitValue() % 7);
            return true;
        }
    }
    // The press is checked but not consumed, so the picker still handles it.
    if (watched == m_tsrq && event->type() == QEvent::MouseButtonPress)
        Tsrq_Check();
    return QWidget::eventFilter(watched, event);
}

}  // namespace hostra

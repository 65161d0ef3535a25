/*
 * Runs an attendance terminal window: a code typed, swiped or queued, or an employee picked by
 * mouse, is registered as a clock event and shown in the day's grid. Keys come through the event
 * filter to KqBuf_KeyPress, which has the code identified and the fields filled; CmdShb_Click then
 * reads the fields back, has the event registered and shows the outcome. Codes submitted while
 * work is running wait in the input box's own list until the timer takes them up. A busy count
 * shared by these paths locks the controls, and handlers test a guarded pointer after calls during
 * which the window may go.
 */
#include "client/attendance/ui/FrmKq.h"

#include "client/attendance/rules/ClockListRows.h"
#include "client/attendance/rules/ClockRecord.h"
#include "client/attendance/rules/TerminalInput.h"
#include "client/attendance/ui/DownZhaop.h"
#include "client/attendance/ui/ProgramClockFeedback.h"
#include "client/attendance/ui/TerminalCapture.h"
#include "client/common/rules/ReadChecked.h"
#include "client/common/ui/GridFit.h"
#include "client/common/ui/GridRows.h"
#include "client/core/ServerClock.h"
#include "client/common/ui/GridSort.h"
#include "client/common/ui/ListHelpers.h"
#include "client/common/ui/PromptWindowApi.h"
#include "client/core/ClockService.h"
#include "client/core/EventPump.h"
#include "client/core/LoginState.h"
#include "client/core/ParameterSet.h"
#include "client/core/ProtocolApi.h"
#include "client/devices/rules/PhotoName.h"
#include "client/devices/ui/AutoCam.h"
#include "client/personnel/rules/EmployeeSummaryRecord.h"
#include "client/personnel/rules/StaffDatabases.h"
#include "client/personnel/rules/StaffDirectory.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/ImageButton.h"
#include "shared/identity/MachineIdentity.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TextUtil.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QRandomGenerator>
#include <QSignalBlocker>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace hostra {

namespace {

constexpr int kCentred = 4;  // centre horizontally and vertically
constexpr int kBackspace = 8;
// Stands for Ctrl+Enter, which KqBuf_KeyPress treats as a submit just like Enter.
constexpr int kLineFeed = 10;
constexpr int kEnter = 13;
constexpr int kEscape = 27;
// A row whose event could not be stored: the employee must register again.
const QColor kNotStoredColour(255, 190, 190);
const QString kStatusNormal = QStringLiteral("正常");
const QString kStaffUnreadText = QStringLiteral("员工资料读取失败，没有找到该员工，请重新登记！");
const QString kEmployeeUnreadText = QStringLiteral("员工信息读取失败，请重新选择编号！");

QLineEdit* ShownField(const QString& name, QWidget* parent, const QString& tip = QString())
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setReadOnly(true);
    // Filled by the window only: the focus stays in the input box.
    field->setFocusPolicy(Qt::NoFocus);
    if (!tip.isEmpty())
        field->setToolTip(tip);
    return field;
}

// Not editable, so the box can show nothing but one of its items; SetComboText therefore selects
// an index here instead of setting a text.
QComboBox* PickList(const QString& name, QWidget* parent, const QStringList& items, const QString& tip)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->addItems(items);
    box->setToolTip(tip);
    return box;
}

// An editable combo whose text the window sets and the operator only picks.
QComboBox* PickedText(const QString& name, QWidget* parent, const QString& tip = QString())
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    // Blocks typing but not setEditText, so the window can still show a department or number that
    // is not in the list.
    box->lineEdit()->setReadOnly(true);
    if (!tip.isEmpty())
        box->setToolTip(tip);
    return box;
}

// Fills a picked-text combo's list without changing its text.
void SetListKeepingText(QComboBox* box, const QStringList& items)
{
    // Saved first because clear() empties the text and the first item added to an empty box
    // becomes the current one. Setting the index to -1 and then the text undoes both.
    const QString text = box->currentText();
    const QSignalBlocker block(box);
    box->clear();
    box->addItems(items);
    box->setCurrentIndex(-1);
    box->setEditText(text);
}

void SetComboText(QComboBox* box, const QString& text)
{
    if (box->isEditable()) {
        box->setEditText(text);
        return;
    }
    // A text that is not in the list selects the last item. In the direction and status boxes that
    // is the blank one added by Form_Load, so an unlisted value shows as nothing rather than as a
    // wrong choice.
    const int at = box->findText(text);
    box->setCurrentIndex(at >= 0 ? at : box->count() - 1);
}

}  // namespace

FrmKq::FrmKq(QWidget* owner) : FrmKq(Seams{}, owner) {}

// A seam left empty falls back to the program's own service. A feedback passed in is used but not
// owned; the one made here belongs to the window.
FrmKq::FrmKq(const Seams& seams, QWidget* owner)
    : QWidget(owner, Qt::Window),
      m_api(seams.api ? *seams.api : Protocol()),
      m_camera(seams.camera ? *seams.camera : Cam()),
      m_random(seams.random)
{
    setObjectName(QStringLiteral("FrmKq"));
    setWindowTitle(kCaption);
    if (seams.feedback) {
        m_feedback = seams.feedback;
    } else {
        m_ownFeedback = std::make_unique<ProgramClockFeedback>(this);
        m_feedback = m_ownFeedback.get();
    }
    // Gives a number from 0 up to but not including 1, which Timer1_Timer uses to vary the moment
    // of its list reload.
    if (!m_random)
        m_random = [] { return QRandomGenerator::global()->generateDouble(); };

    // The order counts: the registration below is given the photo label and asks the input box for
    // its queue, so the controls must exist first, and Form_Load already uses the registration.
    buildControls();

    m_registration = std::make_unique<ClockRegistration>(m_api, Clock(), *m_feedback);
    m_registration->setMachineNumber(seams.machineNumber.isEmpty() ? tavo::GetMachineNumber() : seams.machineNumber);
    if (seams.workdays)
        m_registration->setWorkdayLookup(seams.workdays);
    // Asked at the moment of the call, so the registration sees the queue as it then stands, not
    // as it is now.
    m_registration->setCodesQueued([this] { return m_kqBuf->count() > 0; });
    m_registration->setCapture(TerminalCapture(m_camera, m_imgZpShb));

    Form_Load();
}

// Covers a window destroyed without a close; closeEvent clears the flag, so the camera is not
// disconnected twice.
FrmKq::~FrmKq()
{
    if (m_cameraConnected)
        m_camera.CamDisConnect();
}

void FrmKq::buildControls()
{
    m_kqBuf = new QComboBox(this);
    m_kqBuf->setObjectName(QStringLiteral("KqBuf"));
    m_kqBuf->setEditable(true);
    m_kqBuf->setInsertPolicy(QComboBox::NoInsert);
    m_kqBuf->setToolTip(QStringLiteral("请选择你的编号！"));
    QLineEdit* input = m_kqBuf->lineEdit();
    input->setContextMenuPolicy(Qt::NoContextMenu);  // no paste of letters
    input->setAttribute(Qt::WA_InputMethodEnabled, false);
    m_kqBuf->setAttribute(Qt::WA_InputMethodEnabled, false);  // the box takes the input
    // Keys and swipes reach the box, the focus widget, which hands them to
    // its line edit past that edit's filters: they are taken at the box.
    m_kqBuf->installEventFilter(this);
    // Its keys reach it during every wait of the client; Enter then queues.
    RegisterStopControl(m_kqBuf);

    m_comBm = PickedText(QStringLiteral("ComBm"), this, QStringLiteral("请选择你所在的部门！"));
    m_comBh = PickedText(QStringLiteral("ComBh"), this, QStringLiteral("请选择你的编号！"));
    m_texXm = ShownField(QStringLiteral("TexXm"), this, QStringLiteral("这是你的姓名！"));
    m_txtZw = ShownField(QStringLiteral("TxtZw"), this);
    m_devPos = ShownField(QStringLiteral("DevPos"), this);
    m_devLock = ShownField(QStringLiteral("DevLock"), this);
    m_kqms = ShownField(QStringLiteral("Kqms"), this, QStringLiteral("显示本次考勤采用的登录方式。"));
    m_kqgn = PickList(QStringLiteral("Kqgn"), this,
                      {QStringLiteral("上班"), QStringLiteral("下班"), QStringLiteral("未知")},
                      QStringLiteral("确定员工是否是上班或下班，确定员工在单位的状况，必要的情况下必须手工选择确定。"
                                     "如超过时间范围考勤，或上班迟到过多、下班早退太早等。"));
    m_kqzt = PickList(QStringLiteral("Kqzt"), this,
                      {QStringLiteral("正常"), QStringLiteral("迟到"), QStringLiteral("早退"), QStringLiteral("病假"),
                       QStringLiteral("事假"), QStringLiteral("特许"), QStringLiteral("工作中"), QStringLiteral("未知"),
                       QStringLiteral("公务")},
                      QStringLiteral("显示本次考勤所处的状态，如迟到、早退、加班、事假、病假、特许、公务等等。"
                                     "特别状态需要手工选择，由人力资源管理部门设定或确认生效"));
    m_kqsm = new QLineEdit(this);
    m_kqsm->setObjectName(QStringLiteral("Kqsm"));
    m_kqsm->setToolTip(QStringLiteral("值得说明的特殊情况，如超过考勤时间范围后考勤，特殊情况下迟到和早退说明。"));

    m_kqqd = new FlexGrid(this);
    m_kqqd->setObjectName(QStringLiteral("Kqqd"));
    m_kqqd->setToolTip(QStringLiteral("单击列头可进行排序！"));
    m_kqqd->installEventFilter(this);

    m_imgZpShb = new QLabel(this);
    m_imgZpShb->setObjectName(QStringLiteral("ImgZpShb"));
    // A fixed size keeps the layout still whatever picture is shown; Kqqd_Click scales a stored
    // photo to it.
    m_imgZpShb->setFixedSize(240, 180);
    m_imgZpShb->setAlignment(Qt::AlignCenter);
    m_imgZpShb->setFrameShape(QFrame::Box);
    m_imgZpShb->installEventFilter(this);

    m_cmdShb = new ImageButton(style()->standardIcon(QStyle::SP_DialogApplyButton),
                               QStringLiteral("请注意将自己的面部对准摄像头！若信息保存失败，请再次单击上班登记按钮!"), this);
    m_cmdShb->setObjectName(QStringLiteral("CmdShb"));
    m_cmdShb->setText(QStringLiteral("上班登记"));
    m_cmdShb->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_freshCmd = new ImageButton(style()->standardIcon(QStyle::SP_BrowserReload),
                                 QStringLiteral("根据最新的考勤信息，刷新考勤清单，在网络系统中常用."), this);
    m_freshCmd->setObjectName(QStringLiteral("FreshCmd"));
    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));

    m_frame6 = new QGroupBox(QStringLiteral("班次信息"), this);
    m_frame6->setObjectName(QStringLiteral("Frame6"));
    m_dqrq = ShownField(QStringLiteral("Dqrq"), m_frame6);
    m_xqt = ShownField(QStringLiteral("Xqt"), m_frame6, QStringLiteral("今天的星期日期"));
    m_dqsj = ShownField(QStringLiteral("Dqsj"), m_frame6, QStringLiteral("当前系统的时间"));
    m_bcmc = PickedText(QStringLiteral("Bcmc"), m_frame6);
    m_bcmc->addItems({QStringLiteral("上午班"), QStringLiteral("下午班"), QStringLiteral("早班"), QStringLiteral("晚班"),
                      QStringLiteral("夜班"), QStringLiteral("全天班"), QStringLiteral("自由班"), QStringLiteral("加班"),
                      QStringLiteral("值班")});
    m_bcmc->setEditText(QStringLiteral("早班"));
    m_kqfs = PickedText(QStringLiteral("Kqfs"), m_frame6);
    m_kqfs->addItems({QStringLiteral("常规"), QStringLiteral("时间"), QStringLiteral("倒班"), QStringLiteral("登记")});
    m_kqfs->setEditText(QStringLiteral("常规"));
    for (QComboBox* box : {m_bcmc, m_kqfs}) {
        box->setEnabled(false);  // the rule fills them
        box->setFocusPolicy(Qt::NoFocus);
    }
    m_kssj = ShownField(QStringLiteral("Kssj"), m_frame6);
    m_kssj->setText(QStringLiteral("08:00:00"));
    m_jssj = ShownField(QStringLiteral("Jssj"), m_frame6);
    m_jssj->setText(QStringLiteral("18:00:00"));
    m_tqsj = ShownField(QStringLiteral("Tqsj"), m_frame6,
                        QStringLiteral("上班时打卡者所能提前的最长时间,早于该时间，将记为加班。"));
    m_tqsj->setText(QStringLiteral("30"));
    m_ycsj = ShownField(QStringLiteral("Ycsj"), m_frame6,
                        QStringLiteral("员工下班时打卡所推迟的最晚时间，晚于该时间将记为加班。"));
    m_ycsj->setText(QStringLiteral("30"));
    m_xqsd = ShownField(QStringLiteral("Xqsd"), m_frame6, QStringLiteral("本班次关于星期的设定"));

    auto* shift = new QGridLayout(m_frame6);
    const QList<QPair<QString, QWidget*>> shiftFields = {
        {QStringLiteral("日期："), m_dqrq},         {QStringLiteral("当前时间："), m_dqsj},
        {QStringLiteral("班次名称："), m_bcmc},     {QStringLiteral("考勤方式："), m_kqfs},
        {QStringLiteral("开始时间："), m_kssj},     {QStringLiteral("结束时间："), m_jssj},
        {QStringLiteral("可提前："), m_tqsj},       {QStringLiteral("可延迟："), m_ycsj},
        {QStringLiteral("星期设定："), m_xqsd}};
    // Two label and field pairs share a row: entry 3 goes to row 3 / 2 = 1, with its label in
    // column 2 and its field in column 3.
    for (int i = 0; i < shiftFields.size(); ++i) {
        shift->addWidget(new QLabel(shiftFields[i].first, m_frame6), i / 2, (i % 2) * 2);
        shift->addWidget(shiftFields[i].second, i / 2, (i % 2) * 2 + 1);
    }
    // The nine entries end at row 4, column 1, so row 9 / 2 = 4 has its right half free and the
    // weekday goes there without a label.
    shift->addWidget(m_xqt, int(shiftFields.size()) / 2, 3);

    auto* fields = new QGridLayout;
    const QList<QPair<QString, QWidget*>> terminalFields = {
        {QStringLiteral("缓冲"), m_kqBuf}, {QStringLiteral("部门"), m_comBm}, {QStringLiteral("编号"), m_comBh},
        {QStringLiteral("姓名"), m_texXm}, {QStringLiteral("职务"), m_txtZw}, {QStringLiteral("位置"), m_devPos},
        {QStringLiteral("模式"), m_kqms},  {QStringLiteral("功能"), m_kqgn},  {QStringLiteral("状态"), m_kqzt},
        {QStringLiteral("说明"), m_kqsm}};
    for (int i = 0; i < terminalFields.size(); ++i) {
        fields->addWidget(new QLabel(terminalFields[i].first, this), i, 0);
        fields->addWidget(terminalFields[i].second, i, 1);
    }
    // Row 5 is the 位置 line of the list above, counted from 0; a field inserted before that line
    // means changing this number too.
    fields->addWidget(m_devLock, 5, 2);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_imgZpShb);
    buttons->addWidget(m_cmdShb);
    buttons->addWidget(m_freshCmd);
    buttons->addStretch();

    auto* top = new QHBoxLayout;
    top->addLayout(fields);
    top->addWidget(m_frame6);
    top->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_kqqd, 1);

    // A combo box gets the keys and the focus itself and hands them to its
    // line edit without passing that edit's filters.
    for (QWidget* w : std::initializer_list<QWidget*>{m_comBm, m_comBh, m_kqgn})
        w->installEventFilter(this);

    // textChanged also fires for setText and clear made by code. KqBuf_KeyPress relies on that:
    // the digits it appends are timed, and clearing the box empties the tag.
    connect(input, &QLineEdit::textChanged, this, &FrmKq::KqBuf_Change);
    // activated comes from the operator's own picks and not from code that sets an index or text,
    // so filling the boxes does not start ComBm_Click, ComBh_Click or Kqzt_Change.
    connect(m_comBm, qOverload<int>(&QComboBox::activated), this, &FrmKq::ComBm_Click);
    connect(m_comBh, qOverload<int>(&QComboBox::activated), this, &FrmKq::ComBh_Click);
    connect(m_kqzt, qOverload<int>(&QComboBox::activated), this, &FrmKq::Kqzt_Change);
    connect(m_kqqd, &FlexGrid::Click, this, &FrmKq::Kqqd_Click);
    connect(m_cmdShb, &QAbstractButton::clicked, this, &FrmKq::CmdShb_Click);
    connect(m_freshCmd, &QAbstractButton::clicked, this, &FrmKq::FreshCmd_Click);
    connect(m_timer1, &QTimer::timeout, this, &FrmKq::Timer1_Timer);
}

// Brings the terminal up step by step: departments, grid headers, unconfirmed events, the day's
// list, the employee table, the camera and then the timer. The busy scope spans all of it, so a
// code submitted meanwhile is queued, and it is not taken up until the timer runs.
void FrmKq::Form_Load()
{
    QPointer<FrmKq> self(this);
    BusyScope busy(*this);
    m_summaryDb = StaffDatabases::Summary();
    ComBm_GotFocus();
    if (!self)
        return;

    // Row 0 holds the headers, so events start at row 1 and a new event's grid row is also the
    // number written in its first column.
    const QStringList& headers = ClockRecord::ListHeaders();
    m_kqqd->SetCols(int(headers.size()));
    m_kqqd->SetRows(1);
    for (int c = 0; c < headers.size(); ++c)
        m_kqqd->SetTextMatrix(0, c, headers.at(c));
    m_kqqd->SetColAlignment(0, kCentred);
    m_kqqd->SetColAlignment(2, kCentred);
    AutoFitGrid(*m_kqqd);

    // The blank entries must stay last: setEmptyStatus selects the last item, and SetComboText
    // falls back to it. An item added after them would take over both roles.
    m_kqgn->addItem(QString());
    m_kqzt->addItem(QString());
    setEmptyStatus(m_kqgn);
    setEmptyStatus(m_kqzt);

    // The events this terminal left unconfirmed are settled and told to
    // whoever opens it, before the list shows the day.
    if (!m_registration->settleKept(this) || !self)
        return;
    LoadKqQd();
    if (!self)
        return;
    YieldEvents();
    if (!self)
        return;
    // Fills the employee table before the first swipe.
    ScanByCode(QStringLiteral("001"), QStringList(), m_summaryDb);
    if (!self)
        return;
    YieldEvents();
    if (!self)
        return;

    // The camera window must not take the focus from the input box.
    const bool activating = !m_camera.testAttribute(Qt::WA_ShowWithoutActivating);
    // Set for the time of the connection and taken back below if it was not set before, so the
    // camera window keeps its former behaviour for other users.
    m_camera.setAttribute(Qt::WA_ShowWithoutActivating, true);
    m_cameraConnected = m_camera.CamConnect(this, 1, false);
    if (activating)
        m_camera.setAttribute(Qt::WA_ShowWithoutActivating, false);
    // A terminal without a camera goes on working; the photo label just says so.
    if (!m_cameraConnected)
        m_imgZpShb->setText(kNoCamera);
    YieldEvents();
    if (!self)
        return;

    CurrentLogin().SaveLogRec(QStringLiteral("启动员工考勤登记"), QString());
    m_timer1->setInterval(kTimerMs);
    m_timer1->start();
    SetComboDropHeight(this, m_comBm);
    SetComboDropHeight(this, m_comBh);
}

// Places the cursor at the end with nothing selected, so Backspace removes the last digit and not
// a whole selected code.
void FrmKq::Form_Activate()
{
    m_kqBuf->setFocus();
    m_kqBuf->lineEdit()->end(false);
}

void FrmKq::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    Form_Activate();
}

void FrmKq::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Returning from another window puts the focus back in the input box, so the next swipe lands
    // there without a click.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Form_Activate();
}

void FrmKq::closeEvent(QCloseEvent* event)
{
    if (Busy() || WaitInProgress()) {
        // Refused silently while an event is registered or any wait runs: the
        // window must outlive the work on its stack.
        event->ignore();
        return;
    }
    // A closed window can live on hidden, and a running timer would go on taking queued codes and
    // asking the server for the time.
    m_timer1->stop();
    if (m_cameraConnected) {
        m_camera.CamDisConnect();
        // Tells the destructor that the camera has been let go already.
        m_cameraConnected = false;
    }
    event->accept();
}

// Returning true swallows the event. For the input box, a key becomes a character code that
// KqBuf_KeyPress sets to 0 when it has used or refused it; Backspace keeps its code and goes on to
// the line edit. Keys without text, such as Left or Home, pass untouched.
bool FrmKq::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (watched == m_kqBuf) {
            int code = 0;
            const QString text = key->text();
            // The list is the queue: keys that would step through it do nothing.
            if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down || key->key() == Qt::Key_PageUp ||
                key->key() == Qt::Key_PageDown)
                return true;
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
                code = (key->modifiers() & Qt::ControlModifier) ? kLineFeed : kEnter;
            else if (key->key() == Qt::Key_Backspace)
                code = kBackspace;
            else if (key->key() == Qt::Key_Escape)
                code = kEscape;
            else if (!text.isEmpty())
                code = text.at(0).unicode();
            else
                return false;  // navigation keys
            KqBuf_KeyPress(code);
            return code == 0;
        }
        if (watched == m_comBm) {
            // This key is lost: it moves the focus and goes no further, so it cannot change the
            // department. Typing takes effect from the next key on.
            m_kqBuf->setFocus();
            return true;
        }
        if (watched == m_comBh || watched == m_kqgn || watched == m_kqqd) {
            // Unlike the department box, these controls still receive the key that moves the
            // focus; the keys after it go to the input box.
            m_kqBuf->setFocus();
            return false;
        }
    } else if (event->type() == QEvent::Wheel && watched == m_kqBuf) {
        // The wheel would step through the queue and put a waiting code into the input box.
        return true;
    } else if (event->type() == QEvent::FocusIn && watched == m_comBm) {
        // Gives a department list that is still empty another chance to be read; a filled one
        // makes this call return at once.
        ComBm_GotFocus();
    } else if (event->type() == QEvent::MouseButtonPress && watched == m_imgZpShb) {
        m_kqBuf->setFocus();
    }
    return QWidget::eventFilter(watched, event);
}

// Counts instead of switching, so nested scopes work: going 0, 1, 2, 1 the window is still busy,
// and it is idle again at 0. Each true therefore needs its matching false.
void FrmKq::setBusy(bool busy)
{
    m_busy += busy ? 1 : -1;
    m_busyState = m_busy > 0;
    if (m_busy > 0)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
    updateEnabled();
}

// The button serves the mouse path and needs both an idle window and m_shbAllowed, which
// ComBh_Click grants and ComBm_Click withdraws. Enter and the queue call CmdShb_Click directly and
// do not depend on it.
void FrmKq::updateEnabled()
{
    m_comBm->setEnabled(!Busy());
    m_comBh->setEnabled(!Busy());
    m_cmdShb->setEnabled(!Busy() && m_shbAllowed);
}

// The box's list is the queue itself; this copy of it lets QueueEntryFor refuse a code that is
// already waiting.
QStringList FrmKq::Queue() const
{
    QStringList entries;
    for (int i = 0; i < m_kqBuf->count(); ++i)
        entries.append(m_kqBuf->itemText(i));
    return entries;
}

// Adding the first entry would select it and show it in the input, so the index is set back to -1
// and the operator's text restored. Signals of both the box and its line edit are blocked, or
// KqBuf_Change would take these steps for typing and restart the timing.
void FrmKq::queueAppend(const QString& entry)
{
    const QString text = m_kqBuf->currentText();
    const QSignalBlocker block(m_kqBuf);
    const QSignalBlocker blockInput(m_kqBuf->lineEdit());
    m_kqBuf->addItem(entry);
    m_kqBuf->setCurrentIndex(-1);
    m_kqBuf->setEditText(text);
}

// Codes leave in the order they came; an empty queue gives "". The typed text is kept and the
// signals are blocked for the same reasons as in queueAppend.
QString FrmKq::queueTakeFirst()
{
    if (m_kqBuf->count() == 0)
        return {};
    const QString entry = m_kqBuf->itemText(0);
    const QString text = m_kqBuf->currentText();
    const QSignalBlocker block(m_kqBuf);
    const QSignalBlocker blockInput(m_kqBuf->lineEdit());
    m_kqBuf->removeItem(0);
    m_kqBuf->setCurrentIndex(-1);
    m_kqBuf->setEditText(text);
    return entry;
}

void FrmKq::setEmptyStatus(QComboBox* box)
{
    box->setCurrentIndex(box->count() - 1);
}

// Sets the code to 0 for everything it handles or refuses, which tells the event filter to swallow
// the key. Enter runs the whole path: judge the typing speed, identify the employee, then register
// through CmdShb_Click.
void FrmKq::KqBuf_KeyPress(int& keyAscii)
{
    QLineEdit* input = m_kqBuf->lineEdit();
    if (keyAscii >= '0' && keyAscii <= '9') {
        // The digit joins at the end wherever the cursor stands, and the change of text is what
        // lets KqBuf_Change time it.
        input->setText(input->text() + QChar(keyAscii));
        input->end(false);
        keyAscii = 0;
        return;
    }
    if (keyAscii == kBackspace)
        return;
    if (keyAscii == kEscape) {
        input->clear();
        keyAscii = 0;
        return;
    }
    if (keyAscii != kEnter && keyAscii != kLineFeed) {
        keyAscii = 0;
        return;
    }
    keyAscii = 0;

    // Submitted while an event is registered or any wait runs: queued, and
    // taken up by the timer once the terminal is idle.
    if (Busy() || WaitInProgress()) {
        const QString entry = QueueEntryFor(Queue(), input->text());
        if (!entry.isEmpty())
            queueAppend(entry);
        // Cleared even when the code was already waiting and nothing was added, so the next swipe
        // starts with an empty box and a new measurement.
        input->clear();
        return;
    }

    // fieldsFromWindow reads this box, so a status left from the employee before would otherwise
    // go into this event.
    setEmptyStatus(m_kqzt);
    m_kqzt->setEnabled(false);
    const QString code = input->text();
    if (code.isEmpty())
        return;
    // Has to come before the box is cleared: clearing runs KqBuf_Change, which empties the tag,
    // and an empty tag reads as card speed. Ten digits with the tag "0.4" count as a card (500 ≥
    // 400 ms), with "1.2" as the keyboard.
    m_kqms->setText(IsCardSpeed(int(code.size()), m_kqBufTag) ? kModeCardReader : kModeKeyboard);
    m_devPos->setText(kConsolePlace);
    m_devLock->clear();

    QPointer<FrmKq> self(this);
    {
        BusyScope busy(*this);
        m_comBh->setEditText(code);
        input->clear();
        identify(code);
    }
    // Also called when nobody was found: the empty fields then end in the failure sound, with
    // nothing stored.
    if (self)
        CmdShb_Click();
}

// Measures from the first character to the latest: a first digit at 100.0 s and a tenth at 100.4 s
// leave the tag "0.4". Deleting back to one character starts the measurement again. A text that
// comes in whole, without passing through one character, is not timed and keeps an empty tag.
void FrmKq::KqBuf_Change()
{
    const QString text = m_kqBuf->lineEdit()->text();
    if (text.isEmpty()) {
        m_keyTimed = false;
        m_kqBufTag.clear();
        setEmptyStatus(m_kqzt);
    } else if (text.size() == 1) {
        m_firstKeySeconds = Clock().secondsSinceMidnight();
        m_keyTimed = true;
        m_kqBufTag.clear();
    } else if (m_keyTimed) {
        m_kqBufTag = TypingTag(Clock().secondsSinceMidnight() - m_firstKeySeconds);
    } else {
        m_kqBufTag.clear();
    }
}

// Calls the shared scan with this window's employee table. Departments passed in are used as they
// are; with an empty list the scan gets those of the department box, which are read first if that
// has not succeeded yet.
EmployeeMatch FrmKq::ScanByCode(const QString& code, const QStringList& departments, const QString& database)
{
    QPointer<FrmKq> self(this);
    // Asked only when the table is built.
    const auto from = [&]() -> CheckedList {
        CheckedList list;
        list.outcome = ReadOutcome::Found;
        if (!departments.isEmpty()) {
            list.entries = departments;
            return list;
        }
        if (self && !m_departmentsRead)
            ComBm_GotFocus();
        if (!self || !m_departmentsRead) {
            // Reported as a failed read and not as an empty list, so that departments nobody could
            // read are not taken for a house without staff.
            list.outcome = ReadOutcome::Failed;
            return list;
        }
        for (int i = 0; i < m_comBm->count(); ++i)
            list.entries.append(m_comBm->itemText(i));
        return list;
    };
    bool full = false;
    const EmployeeMatch match = hostra::ScanByCode(m_api, m_table, code, from, database, &full);
    // The match is a local value and can be returned even when the window has gone during the
    // scan; the notice needs the window.
    if (self)
        tellTableFull(full);
    return match;
}

EmployeeMatch FrmKq::ScanIDByCode(const QString& code)
{
    return ScanByCode(code, QStringList(), m_summaryDb);
}

void FrmKq::tellTableFull(bool full)
{
    if (!full || m_tableFullTold)
        return;
    // Set before the message is shown, so a scan that runs while it stands does not bring up a
    // second one. The notice appears once in the window's life.
    m_tableFullTold = true;
    PromptWindowApi::DispMsg(QStringLiteral("考勤员工表已满（%1人），其余员工无法刷卡或输入编号考勤，请用鼠标选择部门和编号！")
                                 .arg(EmployeeCodeTable::kCapacity),
                             5, QStringLiteral("员工考勤登记"));
}

// Shows the match even when it is empty, which removes the employee shown before. The window may
// be gone after the scan, so callers test their own pointer when this returns.
void FrmKq::identify(const QString& code)
{
    QPointer<FrmKq> self(this);
    const EmployeeMatch match = ScanIDByCode(code);
    if (!self)
        return;
    showMatch(match);
    // Nobody found while the staff could not all be read: not "no such
    // employee".
    if (match.unread)
        m_feedback->PopupMsg(QStringLiteral("103"), kStaffUnreadText, QStringLiteral("3"), QStringLiteral("错误"));
}

void FrmKq::showMatch(const EmployeeMatch& match)
{
    m_texXm->setText(match.name);
    m_txtZw->setText(match.jobTitle);
    // A mode that comes with the match replaces the one the caller set; otherwise the caller's
    // finding, such as card or keyboard, stays.
    if (!match.mode.isEmpty())
        m_kqms->setText(match.mode);
    m_comBm->setEditText(match.department);
    m_comBh->setEditText(match.number);
}

// A filled list is kept as it is, while an empty one is read again on the next call, so a failed
// read is repeated at the next focus or when a scan asks for the departments.
void FrmKq::ComBm_GotFocus()
{
    if (m_comBm->count() > 0)
        return;
    QPointer<FrmKq> self(this);
    const CheckedList departments = StaffDirectory(m_api).departmentsChecked();
    if (!self)
        return;
    // An answer with no departments counts as read too; ScanByCode then passes on an empty list
    // instead of a failure.
    m_departmentsRead = departments.answered();
    SetListKeepingText(m_comBm, departments.entries);
}

// Withdraws the permission to register until a number is picked, since the name and number on show
// belong to another choice.
void FrmKq::ComBm_Click()
{
    m_shbAllowed = false;
    updateEnabled();
    m_texXm->clear();
    m_txtZw->clear();
    m_comBh->setEditText(QString());
    const QString department = m_comBm->currentText();
    // Picking the same department again keeps the numbers already listed and asks the server
    // nothing.
    if (!department.isEmpty() && department != m_pickedDepartment) {
        QPointer<FrmKq> self(this);
        QStringList numbers;
        // Record names are asked for one by one from 1 until the first empty one, with
        // MaxRecordCount as the upper limit. After names at 1, 2 and 3 and none at 4, the list
        // holds three numbers.
        for (int n = 1; n <= Parameters().MaxRecordCount; ++n) {
            const QString number = m_api.GetRecordName(m_summaryDb, department, n);
            if (!self)
                return;
            if (number.isEmpty())
                break;
            numbers.append(number);
        }
        SetListKeepingText(m_comBh, numbers);
        // Noted once the walk is complete, so the list and the remembered department go together.
        m_pickedDepartment = department;
    }
    m_kqBuf->lineEdit()->clear();
}

// The mouse path: reads the record of the picked employee, fills the fields and allows the button.
// The event itself is registered when the operator presses that button.
void FrmKq::ComBh_Click()
{
    QPointer<FrmKq> self(this);
    {
        BusyScope busy(*this);
        m_shbAllowed = false;
        updateEnabled();
        m_texXm->clear();
        m_txtZw->clear();
        setEmptyStatus(m_kqzt);
        m_kqzt->setEnabled(false);
        const QString number = m_comBh->currentText();
        const QString department = m_comBm->currentText();
        const CheckedRead read = ReadChecked(m_api, m_summaryDb, department, number);
        if (!self)
            return;
        if (!read.answered()) {
            // The event is made of this record: nothing to register until
            // it is read.
            m_feedback->PopupMsg(QStringLiteral("103"), kEmployeeUnreadText, QStringLiteral("3"),
                                 QStringLiteral("错误"));
            return;
        }
        // An answered but empty record leaves the name blank. The button is allowed all the same,
        // and CmdShb_Click then stores nothing because the name is missing.
        if (!read.value.isEmpty()) {
            const EmployeeSummaryRecord record = EmployeeSummaryRecord::Parse(read.value);
            const QString stored = record.field(QStringLiteral("所在部门"));
            // The department named in the record goes before the one picked; the pick serves when
            // the record names none.
            m_comBm->setEditText(stored.isEmpty() ? department : stored);
            m_texXm->setText(record.field(QStringLiteral("姓名")));
            m_comBh->setEditText(record.field(QStringLiteral("编号")));
            m_txtZw->setText(record.field(QStringLiteral("职务")));
            m_kqms->setText(kModeMouse);
        }
        m_shbAllowed = true;
    }
    if (self)
        updateEnabled();
}

void FrmKq::Kqzt_Change()
{
    // A box disabled for a new code is left alone. When it can be used, 正常 is the one choice
    // refused: the prompt appears and the blank entry comes back.
    if (!m_kqzt->isEnabled() || m_kqzt->currentText() != kStatusNormal)
        return;
    PromptWindowApi::PromptMsg(this,
                               QStringLiteral("当前情况下，不能使用:") + kStatusNormal +
                                   QStringLiteral(" 状态,请另行选择!"),
                               0, QStringLiteral("操作错误"));
    setEmptyStatus(m_kqzt);
}

// The controls are the store for the event being made: whatever identify or ComBh_Click left in
// them is what gets registered.
TerminalFields FrmKq::fieldsFromWindow() const
{
    TerminalFields f;
    f.number = m_comBh->currentText();
    f.name = m_texXm->text();
    f.department = m_comBm->currentText();
    f.jobTitle = m_txtZw->text();
    f.mode = m_kqms->text();
    f.place = m_devPos->text();
    f.note = m_kqsm->text();
    f.direction = m_kqgn->currentText();
    f.status = m_kqzt->currentText();
    f.shiftName = m_bcmc->currentText();
    f.method = m_kqfs->currentText();
    f.start = m_kssj->text();
    f.end = m_jssj->text();
    f.early = m_tqsj->text();
    f.late = m_ycsj->text();
    f.weekMask = m_xqsd->text();
    f.time = m_dqsj->text();
    f.date = m_dqrq->text();
    f.weekday = m_xqt->text();
    return f;
}

// Puts the fields back after registration. Department, mode and place are not written, so those
// controls keep what they showed.
void FrmKq::showFields(const TerminalFields& f)
{
    m_comBh->setEditText(f.number);
    m_texXm->setText(f.name);
    m_txtZw->setText(f.jobTitle);
    m_kqsm->setText(f.note);
    SetComboText(m_kqgn, f.direction);
    SetComboText(m_kqzt, f.status);
    SetComboText(m_bcmc, f.shiftName);
    SetComboText(m_kqfs, f.method);
    m_kssj->setText(f.start);
    m_jssj->setText(f.end);
    m_tqsj->setText(f.early);
    m_ycsj->setText(f.late);
    m_xqsd->setText(f.weekMask);
    m_dqsj->setText(f.time);
    m_dqrq->setText(f.date);
    m_xqt->setText(f.weekday);
}

// Where the mouse, Enter and queue paths meet. It registers what the fields hold, brings the grid
// in line with the result, and empties the employee fields for the next person.
void FrmKq::CmdShb_Click()
{
    // A close meanwhile waits for the save's end (WindowBusy).
    const WindowBusy busy(this);
    TerminalFields fields = fieldsFromWindow();
    if (fields.number.isEmpty() || fields.department.isEmpty() || fields.name.isEmpty()) {
        m_registration->registerEvent(fields, 0);  // the failure sound; nothing is stored
        return;
    }
    QPointer<FrmKq> self(this);
    {
        BusyScope busy(*this);
        // An empty tag reads as 0, so Timer1_Timer starts counting anew towards its clock refresh
        // and list reload.
        m_timer1Tag.clear();
        // The row count is also the number the next row will get: with the header and four events
        // Rows() is 5, and appendClockRow adds row 5.
        const RegistrationResult result = m_registration->registerEvent(fields, m_kqqd->Rows());
        if (!self)
            return;
        showFields(fields);
        if (result.outcome == RegistrationResult::Outcome::Stored ||
            result.outcome == RegistrationResult::Outcome::NotStored ||
            result.outcome == RegistrationResult::Outcome::Unconfirmed) {
            // An earlier swipe this one settled shows what it turned out to
            // be; a swipe that was that event adds no second row. An earlier
            // event of the day found standing that the list did not show
            // (the terminal was opened again) is listed now.
            const bool same = !result.earlierKey.isEmpty() && result.key == result.earlierKey;
            // True when there is no earlier event to place, or when settleClockRow found its row.
            // With no earlier event, one row is added for this result. An earlier event found in
            // the grid is settled there, and this result gets a row unless it is that same event.
            // One not found gets its own row first if it stands and is of the same day.
            const bool listed = result.earlierRow.isEmpty() || settleClockRow(result);
            if (!listed && !same && result.earlierStands && result.earlierSameDay) {
                RegistrationResult earlier;
                earlier.outcome = RegistrationResult::Outcome::Stored;
                earlier.row = result.earlierRow;
                // earlierRow cannot be empty here, since listed would then be true, so last() has
                // an element to replace. The key takes the place of whatever text the row ended
                // with.
                earlier.row.last() = result.earlierKey;
                appendClockRow(earlier);
            }
            if (!same || !listed)
                appendClockRow(result);
        }
        // Keeps the newest event in sight: with 11 rows, the header included, row 6 becomes the
        // top and rows 6 to 10 follow.
        if (m_kqqd->Rows() >= 11)
            m_kqqd->SetTopRow(m_kqqd->Rows() - 5);
        // With the option on, events of the day that the grid does not hold yet are fetched after
        // each registration as well.
        if (Parameters().option(QStringLiteral("KqQdSx")) != 0) {
            LoadKqQd();
            if (!self)
                return;
        }
        // Emptying the number matters beyond the display: Timer1_Timer takes no queued code while
        // a number stands in that box.
        m_texXm->clear();
        m_comBh->setEditText(QString());
        m_txtZw->clear();
    }
    if (self)
        m_kqBuf->setFocus();
}

void FrmKq::appendClockRow(const RegistrationResult& result)
{
    // An event a terminal opened again has no row of, still not known.
    if (result.row.isEmpty())
        return;
    const int r = m_kqqd->Rows();
    m_kqqd->SetRows(r + 1);
    // A copy, because the number in the first column is replaced by the grid row the event really
    // gets.
    QStringList row = result.row;
    if (!row.isEmpty())
        row[0] = QString::number(r);
    m_kqqd->Matrix().SetRowTexts(r, row);
    if (result.outcome == RegistrationResult::Outcome::NotStored ||
        result.outcome == RegistrationResult::Outcome::Unconfirmed) {
        for (int c = 0; c < m_kqqd->Cols(); ++c)
            m_kqqd->SetCellBackColor(r, c, kNotStoredColour);
    }
    AutoFitGrid(*m_kqqd);
}

// Finds the row of an earlier event by its texts and writes the outcome into it. Returns true when
// the row was found, even if it stays unchanged, and false when the caller has to add one.
bool FrmKq::settleClockRow(const RegistrationResult& result)
{
    // The first column is the row number, given when the row was added, so both sides are compared
    // without it.
    const QStringList wanted = result.earlierRow.mid(1);
    // Goes from the newest row upwards and stops before the header in row 0.
    for (int r = m_kqqd->Rows() - 1; r >= 1; --r) {
        if (m_kqqd->Matrix().RowTexts(r).mid(1) != wanted)
            continue;
        // Still not known: the row stays as it is.
        if (result.outcome == RegistrationResult::Outcome::Unconfirmed && result.key == result.earlierKey)
            return true;
        const int keyCol = FindGridCol(*m_kqqd, clock_tag::kKey);
        if (keyCol < 0)
            return true;
        // An event that stands gets its key and loses the tint below; one that does not is marked
        // as not stored and stays tinted, because the employee has to register again.
        m_kqqd->SetTextMatrix(r, keyCol, result.earlierStands ? result.earlierKey : kNotStored);
        if (result.earlierStands) {
            for (int c = 0; c < m_kqqd->Cols(); ++c)
                m_kqqd->SetCellBackColor(r, c, QColor());
        }
        return true;
    }
    return false;
}

// Merges the stored events of the day into the grid: rows already there stay where they are, and
// events whose key is not shown are added below. Events may run during the loading, so callers
// test their window pointer before they go on.
void FrmKq::LoadKqQd()
{
    QPointer<FrmKq> self(this);
    const QString database = CreateRVL(Clock().today().toString(QStringLiteral("yyyy-MM-dd")));
    if (!self)
        return;
    // Only shows the day's events: a read that failed adds none.
    const CheckedRead read = ReadCachedChecked(m_api, database, kClockItem, 60);
    if (!self)
        return;
    const QString& text = read.value;
    // Without a key column nothing could tell listed events from new ones, so no rows are added
    // then.
    const int keyCol = FindGridCol(*m_kqqd, clock_tag::kKey);
    if (!text.isEmpty() && keyCol >= 0) {
        QSet<QString> shown;
        for (int r = 1; r < m_kqqd->Rows(); ++r)
            shown.insert(m_kqqd->TextMatrix(r, keyCol));
        // An event not settled yet is never listed as stored: it has its
        // "未确认" row, or gets one here (the terminal opened again).
        const QStringList unsettled = m_registration->unconfirmedKeys();
        // A listed unsettled event has no key in its row, so the walk over the grid above did not
        // collect it. Its key is added here, or the loop below would list the event a second time.
        for (const QString& key : unsettled) {
            if (!m_registration->unconfirmedListed(key))
                continue;
            shown.insert(key);
        }
        for (QStringList row : NewClockListRows(text, shown)) {
            const QString key = row.value(keyCol);
            const bool kept = unsettled.contains(key);
            if (kept)
                row[keyCol] = kNotConfirmed;
            // Read anew for each event, as YieldEvents below can let other code change the grid
            // between two rows.
            const int r = m_kqqd->Rows();
            m_kqqd->SetRows(r + 1);
            row[0] = QString::number(r);
            m_kqqd->Matrix().SetRowTexts(r, row);
            if (kept) {
                // Handed over after the number and the key text were set, because settleClockRow
                // later looks a row up by the texts it shows.
                m_registration->noteUnconfirmedRow(key, row);
                for (int c = 0; c < m_kqqd->Cols(); ++c)
                    m_kqqd->SetCellBackColor(r, c, kNotStoredColour);
            }
            const int rows = m_kqqd->Rows();
            // With the header counted, both tests hold at 20, 30, 40 rows and so on, but not at
            // 10. There the grid scrolls on and pending events run, so a long day does not freeze
            // the window.
            if (rows >= 11 && rows % 10 == 0) {
                m_kqqd->SetTopRow(rows - 5);
                YieldEvents();
                if (!self)
                    return;
            }
        }
    }
    AutoFitGrid(*m_kqqd);
    if (m_kqqd->Rows() >= 11)
        m_kqqd->SetTopRow(m_kqqd->Rows() - 3);
}

void FrmKq::FreshCmd_Click()
{
    // Ignored while an event is being registered, since that work writes to the same grid.
    if (Busy())
        return;
    LoadKqQd();
}

// Each tick counts, refreshes the clock when due, and then, if the terminal is idle, either
// reloads the list or takes up one queued code. The count lives in the tag as text.
void FrmKq::Timer1_Timer()
{
    QPointer<FrmKq> self(this);
    int tick = int(tavo::Val(m_timer1Tag));
    // The client's clock, never the computer's, takes the server's time; no
    // request starts inside a wait, so the refresh waits for an idle tick.
    if (tick > kClockTicks && !WaitInProgress()) {
        // Time and date of one moment, never either side of midnight.
        const ServerMoment moment = ReadServerMoment(m_api, [&self] { return !self.isNull(); });
        if (!self)
            return;
        // A time alone (the date's reply lost) is kept off the desk's date
        // when the two clocks stand either side of midnight.
        SetClockFromMoment(Clock(), moment);
        tick = 0;
    }
    // Stored before the returns below, so busy ticks count too, and a refresh that falls due
    // during a wait is made up at the first tick outside one.
    m_timer1Tag = QString::number(tick + 1);

    // A number in the box means an employee is being dealt with or was picked by mouse; a queued
    // code would overwrite those fields.
    if (!m_comBh->currentText().isEmpty() || Busy() || WaitInProgress())
        return;

    const double r = m_random();
    // The draw is repeated on each idle tick, so the moment varies: at tick 2100 a draw below 0.1
    // passes, about one in ten, and with draws below 1 every one passes from 3000 on. This keeps
    // terminals started together from reloading in step.
    if (Parameters().option(QStringLiteral("KqQdSx")) != 0 && tick > r * 1000 + 2000) {
        LoadKqQd();
        if (self)
            m_timer1Tag.clear();
        return;
    }

    const bool running = m_timer1->isActive();
    // Stopped so that no tick comes in while the queued code is identified and registered, both of
    // which can let events run. It is started again below if it was running before.
    m_timer1->stop();
    // A code half typed in the box goes first; the queue waits until the box is empty. One entry
    // is taken per tick.
    if (m_kqBuf->count() > 0 && m_kqBuf->lineEdit()->text().isEmpty()) {
        const QueuedCode queued = ParseQueuedEntry(queueTakeFirst());
        setEmptyStatus(m_kqzt);
        m_kqzt->setEnabled(false);
        m_kqms->setText(kModeQueued);
        {
            BusyScope busy(*this);
            m_comBh->setEditText(queued.code);
            // An entry without commas leaves both texts empty, so the place of the event before
            // does not carry over.
            m_devPos->setText(queued.position);
            m_devLock->setText(queued.third);
            identify(queued.code);
        }
        if (!self)
            return;
        CmdShb_Click();
        if (!self)
            return;
    }
    if (running)
        m_timer1->start();
}

// A click on the header row sorts the grid; a click on a filled cell of the photo column fetches
// that picture and shows it in the photo label. Other clicks do nothing.
void FrmKq::Kqqd_Click()
{
    const int row = m_kqqd->MouseRow();
    const int col = m_kqqd->MouseCol();
    if (row == 0) {
        SortGridByHeader(*m_kqqd);
        return;
    }
    // The test for a negative column comes first: FindGridCol gives a negative number for a
    // missing column, and a click outside the columns must not match that.
    if (row < 1 || col < 0 || col != FindGridCol(*m_kqqd, clock_tag::kPhoto))
        return;
    const QString photo = m_kqqd->TextMatrix(row, col);
    if (photo.isEmpty())
        return;
    QPointer<FrmKq> self(this);
    const QString file = DownZhaop(photo);
    if (file.isEmpty())
        return;
    if (self && QFile::exists(file)) {
        const QPixmap picture(file);
        m_imgZpShb->setPixmap(picture.scaled(m_imgZpShb->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    // Stands outside the test above, so the fetched copy is deleted even when the window has gone.
    // The pixmap is in memory by then and no longer needs the file.
    QFile::remove(file);
}

// Takes the registration's own namer, so both work out a day's database name in the same way.
QString FrmKq::CreateRVL(const QString& date)
{
    return m_registration->namer().CreateRVL(date);
}

QString FrmKq::DownZhaop(const QString& photoName)
{
    // The prefix is needed: inside the class the plain name would find this member and not the
    // free function, which also takes the API and the owner.
    return hostra::DownZhaop(m_api, this, photoName);
}

}  // namespace hostra

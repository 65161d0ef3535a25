/*
 * Runs the work-plan window: it lists tasks in a grid, copies one into the entry fields, and
 * issues, changes, deletes or archives tasks through PlanRegister. m_xdrqTag holds the number of
 * the task in the fields and m_rwxjTag its detail text, which has no grid column. The save
 * handlers first settle earlier writes of unknown outcome kept in m_unconfirmed, then judge the
 * task as the server holds it, write, and bring the grid row in line with the result. Handlers
 * hold a QPointer to the window and leave when it is null after a server call or dialog.
 */
#include "client/office/ui/GzjhFrm.h"

#include "client/common/rules/CategoryRules.h"
#include "client/common/rules/CmnGrdRules.h"
#include "client/common/rules/KeptRetry.h"
#include "client/common/rules/KeptSettling.h"
#include "client/common/rules/ReadChecked.h"
#include "client/common/rules/RecordRows.h"
#include "client/common/ui/CmnGrd.h"
#include "client/common/ui/CmnQuery.h"
#include "client/common/ui/GridFit.h"
#include "client/common/ui/GridRows.h"
#include "client/common/ui/GridSort.h"
#include "client/common/ui/ListHelpers.h"
#include "client/common/ui/LoadParaList.h"
#include "client/common/ui/PhraseComboController.h"
#include "client/common/ui/SaveUnconfirmed.h"
#include "client/common/ui/PromptWindowApi.h"
#include "client/common/ui/RecordGridIo.h"
#include "client/common/ui/WindowHelpers.h"
#include "client/core/ClockService.h"
#include "client/core/LoginSession.h"
#include "client/core/LoginState.h"
#include "client/core/ProtocolApi.h"
#include "client/office/rules/PlanRegister.h"
#include "client/office/rules/WorkPlanRules.h"
#include "client/office/rules/WorkPlanScope.h"
#include "client/office/rules/WorkPlanTask.h"
#include "client/office/ui/gzjhxx.h"
#include "client/personnel/ui/StaffLists.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/ImageButton.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"
#include "shared/ui/MessageSink.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

// The cursor picture lies in this library's resources; a static library
// registers them only when asked.
static void InitOfficeResources()
{
    // The static is initialised once, so the resources are registered at the first call and later
    // calls cost nothing. The function stands outside the namespaces because Q_INIT_RESOURCE does
    // not work inside one.
    static const bool done = [] {
        Q_INIT_RESOURCE(Office);
        return true;
    }();
    Q_UNUSED(done);
}

namespace hostra {

namespace {

using namespace office;

// Used both to write dates into cells and to parse the target date back in ShowTaskRow, so the two
// directions must share this one format.
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");
const QString kDepartmentCategory = QStringLiteral("部门名称");
const QString kErrorTitle = QStringLiteral("意外错误");
const QString kForbiddenTitle = QStringLiteral("操作禁止");
const QString kMissingTitle = QStringLiteral("缺少参数");
const QString kChangedElsewhere = QStringLiteral("该计划已被他人修改，请核对后再提交");
const QString kQueryRemark = QStringLiteral("查询计划任务信息处理纪录");
constexpr int kAlignLeftCenter = 1;

// NoInsert keeps text typed into an editable box out of its list when Enter is pressed; the list
// holds only what was loaded.
QComboBox* Combo(const char* name, QWidget* parent, bool editable = true)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setEditable(editable);
    if (editable)
        box->setInsertPolicy(QComboBox::NoInsert);
    return box;
}

// Read-only boxes are filled by code alone. The signature box is one of them and gets its text
// through the event filter.
QLineEdit* Text(const char* name, QWidget* parent)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setReadOnly(true);
    return box;
}

// Text that is not in the list gives index -1, which leaves no entry chosen. The edit text is set
// afterwards because changing the index rewrites it; a stored value missing from the list
// therefore still shows in an editable box, while a fixed list stays empty.
void SetComboText(QComboBox* box, const QString& text)
{
    box->setCurrentIndex(box->findText(text));
    if (box->isEditable())
        box->setEditText(text);
}

// The typed character of a key as a key code: Enter 13, Esc 27, Backspace 8,
// a printable character its code; 0 for keys that type nothing.
int KeyAscii(const QKeyEvent* key)
{
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Backspace:
        return 8;
    default:
        break;
    }
    // The space bar comes out here as 32, the code Ysr_KeyPress takes as signing.
    const QString text = key->text();
    return text.isEmpty() ? 0 : text.at(0).unicode();
}

}  // namespace

// The scope state comes from ProgramPlanScope, so a window opened again goes on from the scope the
// last one reached.
GzjhFrm::GzjhFrm(QWidget* owner)
    : GzjhFrm(Protocol(), CurrentLogin(), CurrentSession(), Clock(), ProgramPlanScope(), owner)
{
}

// The services come in as arguments, so the window can run on others than the program's own.
// BuildWindow has to come before Form_Load, which fills the widgets, shows the window and reads
// from the server before the constructor returns.
GzjhFrm::GzjhFrm(ProtocolApi& api, LoginState& login, const LoginSession& session, const ClockService& clock,
                 PlanScopeState& scope, QWidget* owner)
    : QWidget(owner, Qt::Window), m_api(api), m_login(login), m_session(session), m_clock(clock), m_scope(scope),
      m_delay([](int ms) { DelayMs(ms); })
{
    setObjectName(kTarget);
    setWindowTitle(kCaption);
    if (owner)
        setWindowIcon(owner->windowIcon());
    BuildWindow();
    resize(980, 660);
    Form_Load();
}

QCursor GzjhFrm::DetailCursor()
{
    // Registered before the picture is loaded; without it the resource path finds nothing and the
    // pixmap is null. The hot spot 0, 0 is the picture's top left corner.
    InitOfficeResources();
    return QCursor(QPixmap(QStringLiteral(":/office/DetailCursor.xpm")), 0, 0);
}

// Creates the widgets, lays them out and wires the signals, without reading from the server. The
// lists, the operator's name and the rights come later in Form_Load.
void GzjhFrm::BuildWindow()
{
    m_ti = new QLabel(this);
    m_ti->setObjectName(QStringLiteral("Ti"));
    m_rqLbl = new QLabel(this);
    m_rqLbl->setObjectName(QStringLiteral("RqLbl"));
    m_tmLbl = new QLabel(this);
    m_tmLbl->setObjectName(QStringLiteral("TmLbl"));
    auto* head = new QHBoxLayout;
    head->addWidget(m_ti);
    head->addStretch();
    head->addWidget(m_rqLbl);
    head->addSpacing(24);
    head->addWidget(m_tmLbl);

    m_jhrwQd = new FlexGrid(this);
    m_jhrwQd->setObjectName(QStringLiteral("JhrwQd"));

    // The issue frame: who issued the task, when, and its target date.
    m_xdfrm = new QGroupBox(this);
    m_xdfrm->setObjectName(QStringLiteral("Xdfrm"));
    m_xdrq = Text("Xdrq", m_xdfrm);
    m_xddw = Text("Xddw", m_xdfrm);
    m_xd = Text("Xd", m_xdfrm);
    m_mbrq = new QDateEdit(m_xdfrm);
    m_mbrq->setObjectName(QStringLiteral("Mbrq"));
    m_mbrq->setDisplayFormat(kDateFormat);
    m_mbrq->setCalendarPopup(true);
    m_mbrq->setDate(m_clock.today());
    auto* issue = new QGridLayout(m_xdfrm);
    issue->addWidget(new QLabel(QStringLiteral("下达日期"), m_xdfrm), 0, 0);
    issue->addWidget(m_xdrq, 0, 1);
    issue->addWidget(new QLabel(QStringLiteral("下达"), m_xdfrm), 0, 2);
    issue->addWidget(m_xddw, 0, 3);
    issue->addWidget(m_xd, 0, 4);
    issue->addWidget(new QLabel(QStringLiteral("目标日期"), m_xdfrm), 0, 5);
    issue->addWidget(m_mbrq, 0, 6);

    m_zbdw = Combo("Zbdw", this);
    m_zrr = Combo("Zrr", this);
    m_rwnr = Combo("Rwnr", this);
    m_rwxj = new QPushButton(QStringLiteral("任务细节"), this);
    m_rwxj->setObjectName(QStringLiteral("Rwxj"));
    m_rwxj->setToolTip(QStringLiteral("显示更详细的计划内容信息，如联系人、电话、细节等"));
    m_jdsm = Combo("Jdsm", this);
    // Not editable, so a user can pick only one of PlanStates. Index -1 means no state, which
    // ShowTaskRow takes as a task whose issue fields are still open.
    m_jszt = Combo("Jszt", this, false);
    m_jszt->addItems(PlanStates());
    m_jszt->setCurrentIndex(-1);
    m_xbdw = Combo("Xbdw", this);
    m_xbr = Combo("Xbr", this);
    m_xbyq = Combo("Xbyq", this);

    // The acceptance frame: the completion date and the acceptor's signature.
    m_yzfrm = new QGroupBox(this);
    m_yzfrm->setObjectName(QStringLiteral("Yzfrm"));
    m_wcrq = Text("Wcrq", m_yzfrm);
    m_ysr = Text("Ysr", m_yzfrm);
    // A read-only box still offers a context menu. With the menu and drops off and the filter
    // taking the keys, a user alters the signature only through Ysr_Click and Ysr_KeyPress.
    m_ysr->setContextMenuPolicy(Qt::NoContextMenu);
    m_ysr->setAcceptDrops(false);
    m_ysr->installEventFilter(this);
    auto* accept = new QGridLayout(m_yzfrm);
    accept->addWidget(new QLabel(QStringLiteral("完成日期"), m_yzfrm), 0, 0);
    accept->addWidget(m_wcrq, 0, 1);
    accept->addWidget(new QLabel(QStringLiteral("验收人"), m_yzfrm), 0, 2);
    accept->addWidget(m_ysr, 0, 3);
    m_ysdw = Combo("Ysdw", this);
    m_yssm = Combo("Yssm", this);

    m_dw = Combo("Dw", this);
    // Holds the operator's name for the whole window: the list's user, the issuer of a new task,
    // the signature and the name the rules are judged by are all read from here.
    m_cz = Text("cz", this);

    auto* form = new QGridLayout;
    // Each label and control pair takes two grid columns: col 2 puts the label in column 4 and the
    // control in column 5.
    const auto field = [this, form](int row, int col, const QString& label, QWidget* control) {
        form->addWidget(new QLabel(label, this), row, col * 2);
        form->addWidget(control, row, col * 2 + 1);
    };
    field(0, 0, QStringLiteral("主办单位"), m_zbdw);
    field(0, 1, QStringLiteral("责任人"), m_zrr);
    form->addWidget(m_rwxj, 0, 5);
    field(1, 0, QStringLiteral("任务内容"), m_rwnr);
    // field has placed the box in a single cell; adding it again moves it to a span of five
    // columns, 1 to 5. The other wide boxes below are widened the same way.
    form->addWidget(m_rwnr, 1, 1, 1, 5);
    field(2, 0, QStringLiteral("进度说明"), m_jdsm);
    form->addWidget(m_jdsm, 2, 1, 1, 3);
    field(2, 2, QStringLiteral("进度状态"), m_jszt);
    field(3, 0, QStringLiteral("协办单位"), m_xbdw);
    field(3, 1, QStringLiteral("协办人"), m_xbr);
    field(4, 0, QStringLiteral("协办要求"), m_xbyq);
    form->addWidget(m_xbyq, 4, 1, 1, 5);
    field(5, 0, QStringLiteral("验收单位"), m_ysdw);
    form->addWidget(m_yzfrm, 5, 2, 1, 4);
    field(6, 0, QStringLiteral("验收说明"), m_yssm);
    form->addWidget(m_yssm, 6, 1, 1, 5);

    const auto button = [this](const char* name, QStyle::StandardPixmap icon, const QString& tip) {
        auto* b = new ImageButton(style()->standardIcon(icon), tip, this);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    m_cmdAdd = button("CmdAdd", QStyle::SP_FileDialogNewFolder,
                      QStringLiteral("输入新的计划任务信息以后，请单击本按钮增加."));
    m_cmdModify = button("CmdModify", QStyle::SP_DialogSaveButton,
                         QStringLiteral("请先从上边列表框中选择记录，输入电子签名或修改好处理信息,单击本按钮后，"
                                        "输入修改信息！修改指定的信息，主要用于输入验收完成信息"));
    m_cmdDel = button("cmdDel", QStyle::SP_TrashIcon, QStringLiteral("请先从上边列表框中选择某条信息记录！点击本按钮删除."));
    m_cmdPrint = button("CmdPrint", QStyle::SP_FileDialogDetailedView, QStringLiteral("打印清单！"));
    m_freshCmd = button("FreshCmd", QStyle::SP_BrowserReload,
                        QStringLiteral("刷新清单,便于看到网络传来的其它最新清单.连续多次点击，分别显示多种方式任务列表"));
    m_currCmd = button("CurrCmd", QStyle::SP_FileDialogContentsView, QStringLiteral("查询当前计划任务信息，请单击本按钮！"));
    m_histCmd = button("HistCmd", QStyle::SP_FileDialogInfoView, QStringLiteral("查询已经归档的历史任务信息，请单击本按钮！"));
    m_cmdRange = button("CmdRange", QStyle::SP_DirIcon,
                        QStringLiteral("对工作计划进行整理,将填写完成日期，验收人签字的和取消了的计划信息,"
                                       "移到历史资料数据库中."));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(new QLabel(QStringLiteral("部门"), this));
    buttons->addWidget(m_dw);
    buttons->addWidget(new QLabel(QStringLiteral("操作"), this));
    buttons->addWidget(m_cz);
    buttons->addStretch();
    for (ImageButton* b : {m_cmdAdd, m_cmdModify, m_cmdDel, m_cmdPrint, m_freshCmd, m_currCmd, m_histCmd, m_cmdRange})
        buttons->addWidget(b);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addWidget(m_jhrwQd, 1);
    layout->addWidget(m_xdfrm);
    layout->addLayout(form);
    layout->addLayout(buttons);

    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));

    // Nothing starts while the window is busy.
    const auto unlessBusy = [this](void (GzjhFrm::*slot)()) {
        // m_busy is read when the signal arrives, not when it is connected. A click that comes
        // while another slot is waiting is dropped and not queued.
        return [this, slot] {
            if (!m_busy)
                (this->*slot)();
        };
    };
    connect(m_jhrwQd, &FlexGrid::Click, this, unlessBusy(&GzjhFrm::JhrwQd_Click));
    connect(m_jhrwQd, &FlexGrid::DblClick, this, unlessBusy(&GzjhFrm::JhrwQd_DblClick));
    // This signal carries a key code, which the helper above cannot pass on, so the busy test is
    // repeated here.
    connect(m_jhrwQd, &FlexGrid::KeyPress, this, [this](int code) {
        if (!m_busy)
            JhrwQd_KeyPress(code);
    });
    connect(m_freshCmd, &QAbstractButton::clicked, this, unlessBusy(&GzjhFrm::FreshCmd_Click));
    connect(m_cmdAdd, &QAbstractButton::clicked, this, unlessBusy(&GzjhFrm::CmdAdd_Click));
    connect(m_cmdModify, &QAbstractButton::clicked, this, unlessBusy(&GzjhFrm::CmdModify_Click));
    connect(m_cmdDel, &QAbstractButton::clicked, this, unlessBusy(&GzjhFrm::cmdDel_Click));
    connect(m_cmdRange, &QAbstractButton::clicked, this, unlessBusy(&GzjhFrm::CmdRange_Click));
    connect(m_histCmd, &QAbstractButton::clicked, this, unlessBusy(&GzjhFrm::HistCmd_Click));
    connect(m_currCmd, &QAbstractButton::clicked, this, unlessBusy(&GzjhFrm::CurrCmd_Click));
    connect(m_rwxj, &QAbstractButton::clicked, this, unlessBusy(&GzjhFrm::Rwxj_Click));
    connect(m_cmdPrint, &QAbstractButton::clicked, this, unlessBusy(&GzjhFrm::CmdPrint_Click));
    // activated comes only from a choice by the user. Filling the unit boxes from code, as
    // ShowTaskRow and ClearEntry do, therefore does not reload the staff lists.
    connect(m_zbdw, &QComboBox::activated, this, unlessBusy(&GzjhFrm::Zbdw_Click));
    connect(m_xbdw, &QComboBox::activated, this, unlessBusy(&GzjhFrm::Xbdw_Click));
    connect(m_ysdw, &QComboBox::activated, this, unlessBusy(&GzjhFrm::Ysdw_Click));
    // The timer only changes a cursor, so it runs without the busy test.
    connect(m_timer1, &QTimer::timeout, this, &GzjhFrm::Timer1_Timer);
}

// Relies on the controller being a direct child of the box it serves. A null box, or one without a
// controller, gives null.
PhraseComboController* GzjhFrm::Phrases(QComboBox* field) const
{
    return field ? field->findChild<PhraseComboController*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

// RunQuery compares these paths day by day to notice when a new month begins.
QString GzjhFrm::JhrwLsDB(const QDate& day) const
{
    return PlanHistoryDatabase(day);
}

QString GzjhFrm::LsJhRwDB(const QString& taskNumber) const
{
    return PlanHistoryDatabaseOf(taskNumber);
}

// A plain flag and not a count: the first SetBusy(false) ends the busy state however often it was
// set. A method called by a busy one must put back what it found, as FreshCmd_Click does.
void GzjhFrm::SetBusy(bool busy)
{
    m_busy = busy;
    if (busy)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

// Form_Load starts the cursor timer; it has no use once the window is closed.
void GzjhFrm::closeEvent(QCloseEvent* event)
{
    m_timer1->stop();
    QWidget::closeEvent(event);
}

// Fills the window once. It is shown disabled and with the wait cursor first, so the operator sees
// it while the lists load but cannot act. The order matters: the name is needed for the phrase
// database, and the name, department and rights decide what the first refresh lists.
void GzjhFrm::Form_Load()
{
    const QPointer<GzjhFrm> self(this);
    SetBusy(true);
    setEnabled(false);
    show();

    m_planDb = PlanDatabase();
    m_planItem = kPlanItem;
    m_cz->setText(m_login.UserName());

    const QString phrases = PlanPhraseDatabase(m_cz->text());
    // Each phrase field gets a controller with its own list from the operator's phrase database.
    // Load may outlast the window, hence the test in every round.
    for (const auto& [box, list] : {std::pair{m_rwnr, kPhraseContent}, std::pair{m_xbyq, kPhraseAssistAsk},
                                    std::pair{m_yssm, kPhraseAcceptNote}, std::pair{m_jdsm, kPhraseProgress}}) {
        auto* controller = new PhraseComboController(box, m_api, list, phrases);
        controller->Load();
        if (!self)
            return;
    }

    const QList<QComboBox*> units = {m_zbdw, m_xbdw, m_ysdw, m_dw};
    for (QComboBox* box : units) {
        LoadBmToList(m_api, box);
        if (!self)
            return;
    }
    // The first box stands for all four, which were loaded by the same call. If that gave no
    // departments, all four take them from the category database instead.
    if (m_zbdw->count() == 0) {
        const QString categories = CategoryDatabase();
        for (QComboBox* box : units) {
            load_ParaList(m_api, box, categories, kDepartmentCategory);
            if (!self)
                return;
        }
    }
    // Added to the filter box alone: it widens the list and is no department a task can be given
    // to. The operator's own department is then preset, so the first refresh starts from it.
    m_dw->addItem(kAllDepartments);
    SetComboText(m_dw, m_session.dept);

    // Only the right 整理计划 opens the archive button. Without 所有计划 the department box stays locked
    // on the operator's own department, which keeps the department scopes to that one.
    m_cmdRange->setEnabled(m_session.hasRight(kRightArrangePlans));
    m_dw->setEnabled(m_session.hasRight(kRightAllPlans));

    // Called directly because the window is busy and the wired click would be dropped. The refresh
    // finds the busy state set and leaves it set.
    FreshCmd_Click();
    if (!self)
        return;
    // What an earlier click left unconfirmed is settled and told where the
    // clerk first sees the plans, before he can act.
    bool unsettled = false;
    // The empty function means no click is about to repeat a write, so each one found not stored
    // is told. The last argument takes in unfinished archives, which the save buttons leave alone.
    SettleEarlierSaves(unsettled, {}, true);
    if (!self)
        return;
    setEnabled(true);
    SetBusy(false);

    for (QComboBox* box : {m_dw, m_zbdw, m_zrr, m_rwnr, m_jdsm, m_jszt, m_xbdw, m_xbr, m_xbyq, m_ysdw, m_yssm})
        SetComboDropHeight(this, box);
    // Started last, after every early return, so a window that went away while loading never
    // starts it.
    m_timer1->setInterval(kTimerMs);
    m_timer1->start();
}

// Empties the list, moves to the next scope, reads its tasks and clears the entry fields, so text
// typed but not saved is lost. Form_Load and CmdRange_Click call it too, and each call moves the
// scope on.
void GzjhFrm::FreshCmd_Click()
{
    const QPointer<GzjhFrm> self(this);
    // Remembered because the callers have set the busy state themselves; ending it here would let
    // clicks in before they are done.
    const bool wasBusy = m_busy;
    SetBusy(true);

    m_scope.noteRefresh(m_clock);
    const QStringList& captions = PlanCaptions();
    // Cutting the grid to one row drops the old tasks. The captions are written again into row 0,
    // which is the fixed heading row.
    m_jhrwQd->SetRows(1);
    m_jhrwQd->SetCols(kPlanColumns);
    m_jhrwQd->SetFixedRows(1);
    m_jhrwQd->SetFixedCols(0);
    m_jhrwQd->Matrix().SetRowTexts(0, captions);
    for (int c = 0; c < kPlanColumns; ++c)
        m_jhrwQd->SetColAlignment(c, kAlignLeftCenter);

    const int scope = m_scope.chooseScope(m_clock);
    m_ti->setText(PlanScopeTitles().at(scope));
    // Taken from the boxes at the moment of the refresh, so a department chosen in m_dw takes
    // effect only now.
    PlanScopeInputs inputs;
    inputs.allPlans = m_session.hasRight(kRightAllPlans);
    inputs.deptPlans = m_session.hasRight(kRightDeptPlans);
    inputs.department = m_dw->currentText();
    inputs.user = m_cz->text();
    // The outcome is kept and told at the very end, when the fields, the count and the busy state
    // are settled and the message can stay open without holding them up.
    const ReadOutcome listed =
        FillGridByKeys(m_api, PlanScopeConditions(scope, inputs), m_planDb, m_planItem, m_jhrwQd, kPlanKey);
    if (!self)
        return;

    // The task in the fields may not be in the new list. Clearing drops its number too, so a later
    // change cannot reach a task that is no longer shown.
    ClearEntry();
    AutoFitGrid(*m_jhrwQd);
    const QDate today = m_clock.today();
    m_rqLbl->setText(QStringLiteral("今天是：") + QLocale().toString(today, QLocale::LongFormat));
    ShowCount();
    SetBusy(wasBusy);
    // A list read in part is not the plan: the operator refreshes it.
    if (listed == ReadOutcome::Failed)
        Message(QStringLiteral("计划任务清单读取失败，请刷新！"), QStringLiteral("错误"));
}

void GzjhFrm::ShowCount()
{
    // The tasks the list shows: an emptied row left by a deletion is none.
    int count = 0;
    // Row 0 holds the captions. With four rows in the grid, one of them emptied, the count is 2.
    for (int r = 1; r < m_jhrwQd->Rows(); ++r) {
        if (!m_jhrwQd->TextMatrix(r, kPlanKey).isEmpty())
            ++count;
    }
    m_tmLbl->setText(QStringLiteral("共有条目：") + QString::number(count));
}

// Brings the fields to the state of a new task. The cleared number makes CmdAdd_Click take a fresh
// one, and the cleared detail text keeps one task's details from being stored with the next.
void GzjhFrm::ClearEntry()
{
    m_xdrqTag.clear();
    m_xdrq->clear();
    for (QComboBox* box : {m_zbdw, m_zrr, m_jdsm, m_rwnr, m_xbdw, m_xbr, m_xbyq, m_ysdw, m_yssm}) {
        box->setCurrentIndex(-1);
        box->setEditText(QString());
    }
    for (QLineEdit* box : {m_xd, m_wcrq, m_ysr, m_xddw})
        box->clear();
    m_rwxjTag.clear();
    m_jszt->setCurrentIndex(-1);
    m_mbrq->setDate(m_clock.today());
    // A new task can be issued but not accepted, so the issue fields open and the acceptance
    // fields close. ShowTaskRow opens the acceptance for a task without a completion date.
    for (QWidget* control : std::initializer_list<QWidget*>{m_rwxj, m_xdfrm, m_zbdw, m_zrr, m_rwnr, m_xbdw, m_xbr, m_xbyq})
        control->setEnabled(true);
    for (QWidget* control : std::initializer_list<QWidget*>{m_yzfrm, m_ysdw, m_yssm})
        control->setEnabled(false);
}

// Copies a row into the fields, then reads the task from the server for its detail text, which the
// grid does not hold. The heading row and a row out of range are ignored, leaving the fields as
// they were.
void GzjhFrm::ShowTaskRow(int row)
{
    if (row <= 0 || row >= m_jhrwQd->Rows())
        return;
    const QStringList cells = m_jhrwQd->Matrix().RowTexts(row);
    // CmdModify_Click works on this number and not on the grid's current row, so moving the
    // selection afterwards does not turn a change onto another task.
    m_xdrqTag = cells.value(kPlanKey);
    // A state not among PlanStates gives -1 and counts as no state in the test below.
    m_jszt->setCurrentIndex(m_jszt->findText(cells.value(kPlanState)));
    const QDate target = QDate::fromString(cells.value(kPlanTargetDate), kDateFormat);
    if (target.isValid())
        m_mbrq->setDate(target);
    SetComboText(m_rwnr, cells.value(kPlanContent));
    SetComboText(m_zrr, cells.value(kPlanResponsible));
    SetComboText(m_jdsm, cells.value(kPlanProgress));
    SetComboText(m_zbdw, cells.value(kPlanLeadUnit));
    SetComboText(m_xbdw, cells.value(kPlanAssistUnit));
    SetComboText(m_xbr, cells.value(kPlanAssistant));
    SetComboText(m_xbyq, cells.value(kPlanAssistAsk));
    m_wcrq->setText(cells.value(kPlanDoneDate));
    SetComboText(m_ysdw, cells.value(kPlanAcceptUnit));
    m_ysr->setText(cells.value(kPlanAcceptor));
    SetComboText(m_yssm, cells.value(kPlanAcceptNote));
    m_xddw->setText(cells.value(kPlanIssuerDept));
    m_xd->setText(cells.value(kPlanIssuer));
    m_xdrq->setText(cells.value(kPlanIssueDate));

    // A task with a state keeps its issue fields.
    const bool open = m_jszt->currentText().isEmpty();
    // A closed frame also closes the controls inside it, so m_xdfrm covers the target date.
    for (QWidget* control : std::initializer_list<QWidget*>{m_xdfrm, m_zbdw, m_zrr, m_rwnr, m_xbdw, m_xbr, m_xbyq})
        control->setEnabled(open);

    QString detail;
    if (!m_xdrqTag.isEmpty()) {
        const QPointer<GzjhFrm> self(this);
        const CheckedRead read = ReadChecked(m_api, m_planDb, m_planItem, m_xdrqTag);
        if (!self)
            return;
        // A detail that could not be read is no empty one: a change would
        // store it empty. The task is not taken up; a click reads it again.
        if (!read.answered()) {
            ClearEntry();
            Message(QStringLiteral("计划任务信息读取失败，请重新选择！"), QStringLiteral("错误"));
            return;
        }
        // A task gone meanwhile has no detail text.
        detail = tavo::GetTagValue(read.value, kPlanDetail);
    }
    // Set even when empty: otherwise the details of the task shown before would stay and be stored
    // with this one.
    m_rwxjTag = detail;

    // A completed task keeps its acceptance.
    const bool accepted = !m_wcrq->text().isEmpty();
    // An accepted task shows its completion date, and its unit, note and signature can no longer
    // be touched.
    for (QWidget* control : std::initializer_list<QWidget*>{m_yzfrm, m_ysdw, m_yssm})
        control->setEnabled(!accepted);
}

// A single click only brings the row into view. The fields are left alone until a double click or
// Enter, so looking through the list does not overwrite an entry being typed.
void GzjhFrm::JhrwQd_Click()
{
    if (m_jhrwQd->Rows() < 2 || m_jhrwQd->Row() < 1)
        return;
    EnsureRowVisible(*m_jhrwQd);
}

// A double click on the heading sorts by that column; elsewhere it loads the current row. Sorting
// moves tasks to other rows, which is why the save handlers look them up by number.
void GzjhFrm::JhrwQd_DblClick()
{
    if (m_jhrwQd->Rows() < 2)
        return;
    if (m_jhrwQd->MouseRow() == 0) {
        SortGridByHeader(*m_jhrwQd);
        return;
    }
    ShowTaskRow(m_jhrwQd->Row());
}

// Enter, code 13, goes the way of the double click, its heading test included.
void GzjhFrm::JhrwQd_KeyPress(int keyAscii)
{
    if (keyAscii == 13)
        JhrwQd_DblClick();
}

// Shows by the button's cursor whether the task in the fields has details. Looking at the tag on
// every tick spares each place that sets it from updating the button.
void GzjhFrm::Timer1_Timer()
{
    if (m_rwxjTag.isEmpty())
        m_rwxj->unsetCursor();
    else
        m_rwxj->setCursor(DetailCursor());
}

// Prints the grid as it stands, so only the tasks of the scope now shown come out, in their
// present sort order.
void GzjhFrm::CmdPrint_Click()
{
    CmnGrd::Instance().CmnGrdPrint(*m_jhrwQd, kListTitle);
    m_login.SaveLogRec(QStringLiteral("受理计划任务信息"), QStringLiteral("打印计划任务信息清单"));
}

// The staff offered as 责任人 follow the leading unit, just as Xbdw_Click fills 协办人 from the
// assisting unit.
void GzjhFrm::Zbdw_Click()
{
    LoadYglstByBm(m_api, m_zbdw->currentText(), m_zbdw, m_zrr);
}

void GzjhFrm::Xbdw_Click()
{
    LoadYglstByBm(m_api, m_xbdw->currentText(), m_xbdw, m_xbr);
}

void GzjhFrm::Ysdw_Click()
{
    // The acceptor signs; choosing the accepting unit fills nothing.
}

// The operator may sign an empty box and take back his own signature. One made by somebody else
// cannot be altered or cleared from this window.
bool GzjhFrm::YsrSignable() const
{
    return m_ysr->text().isEmpty() || m_ysr->text() == m_cz->text();
}

void GzjhFrm::Ysr_Click()
{
    if (YsrSignable())
        m_ysr->setText(m_cz->text());
}

// Space signs, Backspace and Esc take the signature back, Enter moves on, and other keys do
// nothing. With another person's signature in the box even Enter is ignored.
void GzjhFrm::Ysr_KeyPress(int keyAscii)
{
    if (!YsrSignable())
        return;
    switch (keyAscii) {
    case 8:
    case 27:
        m_ysr->clear();
        break;
    case 32:
        m_ysr->setText(m_cz->text());
        break;
    case 13:
        FocusNext(m_ysr);
        break;
    default:
        break;
    }
}

// Turns input on the signature box into signing. Keys and input-method text are swallowed, while a
// mouse press is passed on after signing, so the box still gets the focus. Events of other objects
// go to the base class.
bool GzjhFrm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_ysr) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                Ysr_Click();
            break;
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(event);
            // Moving between fields stays possible; every typed key is dropped.
            if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
                break;
            // Keys that type nothing, such as the arrows, give 0 and skip the handler, but they
            // are dropped like the rest.
            if (const int code = KeyAscii(key))
                Ysr_KeyPress(code);
            return true;
        }
        // An input method can deliver text without a key press, so its events are stopped
        // separately.
        case QEvent::InputMethod:
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void GzjhFrm::Message(const QString& text, const QString& title)
{
    tavo::ui::Messages().showMessage(text, title, tavo::ui::MsgButtons::Ok, tavo::ui::MsgIcon::None, this);
}

// Covers the tasks now in the grid only; that a number is also unknown to the server is for
// PlanRegister::FreeNumber to find out.
QStringList GzjhFrm::ListedNumbers() const
{
    QStringList numbers;
    for (int r = 1; r < m_jhrwQd->Rows(); ++r)
        numbers << m_jhrwQd->TextMatrix(r, kPlanKey);
    return numbers;
}

// An empty number is turned away first because it would match a row emptied by a deletion. The
// heading row is not searched, so a hit is 1 or more and -1 means not listed.
int GzjhFrm::RowOf(const QString& number) const
{
    if (number.isEmpty())
        return -1;
    for (int r = 1; r < m_jhrwQd->Rows(); ++r) {
        if (m_jhrwQd->TextMatrix(r, kPlanKey) == number)
            return r;
    }
    return -1;
}

// Leaves up to five rows visible above the task, but does not scroll into the heading. With one
// fixed row, row 20 puts row 15 on top and row 3 gives max(1, -2), so row 1.
void GzjhFrm::ShowRowNearTop(int row)
{
    AutoFitGrid(*m_jhrwQd);
    if (row > 0)
        m_jhrwQd->SetTopRow(qMax(m_jhrwQd->FixedRows(), row - 5));
}

// The list starts as seventeen empty strings. The number, completion date, acceptor and acceptance
// note stay empty: the caller fills in the number, and the other three belong to a later change.
// Issuer, department and date come from the session, the name box and the clock, not from what the
// fields show.
QStringList GzjhFrm::IssueCells() const
{
    QStringList cells(kPlanColumns);
    cells[kPlanState] = m_jszt->currentText();
    cells[kPlanTargetDate] = m_mbrq->date().toString(kDateFormat);
    cells[kPlanContent] = m_rwnr->currentText();
    cells[kPlanResponsible] = m_zrr->currentText();
    cells[kPlanProgress] = m_jdsm->currentText();
    cells[kPlanLeadUnit] = m_zbdw->currentText();
    cells[kPlanAssistUnit] = m_xbdw->currentText();
    cells[kPlanAssistant] = m_xbr->currentText();
    cells[kPlanAssistAsk] = m_xbyq->currentText();
    cells[kPlanAcceptUnit] = m_ysdw->currentText();
    cells[kPlanIssuerDept] = m_session.dept;
    cells[kPlanIssuer] = m_cz->text();
    cells[kPlanIssueDate] = m_clock.today().toString(kDateFormat);
    return cells;
}

namespace {

// An archive is kept as a deletion, because its last step takes the task out of the plans. Only
// the subject tells it from a deletion the operator asked for.
bool IsKeptArchive(const UnconfirmedWrites::Entry& entry)
{
    return entry.operation == KeptOperation::Delete && entry.subject == PlanRegister::kPlanArchiveSubject;
}

}  // namespace

// Returns a copy of the numbers, so CmdRange_Click can drop entries from the keeper while it walks
// through them.
QStringList GzjhFrm::KeptArchives() const
{
    QStringList numbers;
    for (const UnconfirmedWrites::Entry& entry : m_unconfirmed.entries())
        if (IsKeptArchive(entry))
            numbers.append(entry.key);
    return numbers;
}

// Checks the kept writes against the server, tells what was found, and returns those that were
// made, each with the task's text as it stands. A write redoes accepts is left to the current
// click if it was not stored. Archives are passed over unless archives is true. With unsettled set
// the caller must stop, since it would otherwise write on top of an unknown outcome.
QList<std::pair<UnconfirmedWrites::Entry, QString>> GzjhFrm::SettleEarlierSaves(
    bool& unsettled, const std::function<bool(const UnconfirmedWrites::Entry&)>& redoes, bool archives)
{
    QList<std::pair<UnconfirmedWrites::Entry, QString>> written;
    QList<UnconfirmedWrites::Entry> unfinished;
    const KeptSettling settling = SettleKeptWhereSeen(
        m_api, m_unconfirmed,
        [&](const UnconfirmedWrites::Entry& entry, const WriteSettlement& settled) -> std::optional<KeptFound> {
            // Tested before the general case, where an archive would pass for a deletion and be
            // told and logged as one.
            if (IsKeptArchive(entry)) {
                // The task gone from the plans: moved. Still there: the
                // move is unfinished, kept for the next 整理 (the attempt
                // logged its click already).
                const QString what = PlanRegister::kPlanArchiveSubject + PlanToldName(entry.key, settled.current);
                // Collected here and given back to the keeper once the settling is over, so the
                // next 整理 finds the move again.
                if (!settled.written()) {
                    unfinished.append(entry);
                    return KeptFound{what, false, std::nullopt};
                }
                if (const int row = RowOf(entry.key); row > 0)
                    DeleteGridRow(*m_jhrwQd, row, -1);
                written.append({entry, settled.current});
                return KeptFound{what, true, std::nullopt};
            }
            const bool deletion = entry.operation == KeptOperation::Delete;
            const QString what = (deletion ? QStringLiteral("删除") : QString()) + PlanToldName(entry.key, settled.current);
            if (!settled.written()) {
                // No result means nothing is told: the click that asked is about to make this very
                // write itself.
                if (redoes && redoes(entry))
                    return std::nullopt;
                return KeptFound{what, false, std::nullopt};
            }
            if (deletion) {
                // Gone at that click: no longer listed, and logged as the
                // click would have logged it.
                if (const int row = RowOf(entry.key); row > 0)
                    DeleteGridRow(*m_jhrwQd, row, -1);
                m_login.SaveLogRec(QStringLiteral("删除计划任务信息"), QStringLiteral("删除：") + entry.key);
                written.append({entry, settled.current});
                return KeptFound{what, true, std::nullopt};
            }
            written.append({entry, settled.current});
            // The row is built from the text on the server and not from the entry fields, which
            // may hold another task by now.
            m_jhrwQd->Matrix().SetRowTexts(RowForKey(*m_jhrwQd, kPlanKey, entry.key),
                                           PlanRowOf(entry.key, settled.current));
            // Logged as the click that made it would have logged it.
            if (entry.operation == KeptOperation::Claim) {
                m_login.SaveLogRec(QStringLiteral("录入计划任务信息"), QStringLiteral("计划：") + entry.key);
                // An issue is recognised by its contents, since every issue has its own number,
                // while a change below is recognised by its task. CmdAdd_Click and CmdModify_Click
                // ask MayStoreAgain with the same two comparisons, so these must stay in step.
                return KeptFoundOf(entry, what, m_unconfirmed.scope(), PlanIssueEqual(entry.retryDigest),
                                   PlanQuestionName(entry.key));
            }
            m_login.SaveLogRec(QStringLiteral("修改计划任务信息"),
                               QStringLiteral("计划：") + entry.key + QStringLiteral(",修改了:") + entry.subject);
            return KeptFoundOf(entry, what, m_unconfirmed.scope(), PlanChangeEqual(entry.key),
                               PlanQuestionName(entry.key) + QStringLiteral("的修改"));
        },
        this, [archives](const UnconfirmedWrites::Entry& entry) { return archives || !IsKeptArchive(entry); });
    for (const UnconfirmedWrites::Entry& entry : unfinished)
        m_unconfirmed.keepAgain(entry);
    unsettled = settling.unsettled;
    // With the window gone the grid may not be touched. unsettled is set as well, so a caller that
    // tests either sign leaves.
    if (settling.windowGone) {
        unsettled = true;
        return {};
    }
    // Only a write that was made changes rows, so otherwise the count and the column widths still
    // hold.
    if (!written.isEmpty()) {
        ShowCount();
        AutoFitGrid(*m_jhrwQd);
    }
    return written;
}

// Issues the fields as a new task: settle earlier writes, ask about a repeat, find a free number,
// check the required fields, show the row, store it. The row appears before the server has
// answered and is taken out again if the issue does not succeed.
void GzjhFrm::CmdAdd_Click()
{
    // A close meanwhile waits for the save's end (WindowBusy).
    const WindowBusy busy(this);
    const QPointer<GzjhFrm> self(this);
    // An issue whose answer was lost, here or before the window was closed
    // or the program started again, is settled first and told (one found
    // not stored that holds what the fields hold now, its number and day
    // aside, is made by this issue). Then an issue equal to one found
    // standing asks before it stores; each issue has a number of its own.
    const QString retry = PlanIssueRetryDigest(BuildPlanRecord(IssueCells(), m_rwxjTag));
    // Only a claim can be an earlier issue, and it must hold the same contents as the fields do
    // now. Kept changes and deletions are settled and told in any case.
    const auto thisIssue = [&retry](const UnconfirmedWrites::Entry& entry) {
        return entry.operation == KeptOperation::Claim && IsRetryOf(entry, retry);
    };
    bool unsettled = false;
    const auto earlier = SettleEarlierSaves(unsettled, thisIssue);
    if (!self || unsettled)
        return;
    // The number the fields kept from that earlier issue is its task's.
    for (const auto& [entry, stored] : earlier) {
        if (entry.operation == KeptOperation::Claim && entry.key == m_xdrqTag)
            m_xdrqTag.clear();
    }
    // Asked only while the told task stands equal to it.
    if (!MayStoreAgain(m_unconfirmed.scope(), PlanIssueEqual(retry), AnotherEntryQuestion, PlanIssueStands(m_api),
                       this) ||
        !self)
        return;
    const QString detail = m_rwxjTag;
    PlanRegister plans(m_api, m_login, m_clock, m_delay);
    // Fields loaded from a listed task still carry its number; it is then found in the list below
    // and the operator is asked. Cleared fields come here without one and get a fresh stamp.
    if (m_xdrqTag.isEmpty())
        m_xdrqTag = plans.Stamp();
    // Taken before the new row is added, or the issue would meet its own number as one already
    // used.
    const QStringList listed = ListedNumbers();
    if (listed.contains(m_xdrqTag)) {
        const tavo::ui::MsgAnswer answer = tavo::ui::Messages().showMessage(
            QStringLiteral("该任务号已经存在，增加一个新的纪录吗？"), QStringLiteral("请选择"), tavo::ui::MsgButtons::YesNo,
            tavo::ui::MsgIcon::Question, this);
        if (!self || answer != tavo::ui::MsgAnswer::Yes)
            return;
        // Yes means a separate task, so it gets a new number and the listed one stays as it is.
        m_xdrqTag = plans.Stamp();
    }

    SetBusy(true);
    // The same variable goes to both searches for a free number and to the issue itself, rather
    // than each starting at 0.
    int tried = 0;
    // A free number: listed nowhere and unknown to the server.
    const auto takeFreeNumber = [&]() {
        const QString number = plans.FreeNumber(m_xdrqTag, listed, tried);
        if (!self || number.isEmpty())
            return false;
        // Told only when the number differs from the one held, so in the usual case neither search
        // shows anything.
        if (number != m_xdrqTag)
            PromptWindowApi::DispMsg(QStringLiteral("任务号自动调整为:") + number, 0, QStringLiteral("提示"));
        m_xdrqTag = number;
        return true;
    };
    // Silent when the window is gone. The busy state ends before the message, so the window
    // answers again once it is closed.
    const auto fail = [&] {
        if (!self)
            return;
        SetBusy(false);
        Message(QStringLiteral("计划任务信息新增保存失败?"), kErrorTitle);
    };
    if (!takeFreeNumber())
        return fail();
    m_xdrq->setText(m_clock.today().toString(kDateFormat));
    m_xd->setText(m_cz->text());
    // A return here keeps the fields and the number, so the next click goes on with the same task
    // number after the gap is filled.
    if (m_zrr->currentText().isEmpty()) {
        SetBusy(false);
        Message(QStringLiteral("任务必须有人负责?"), kMissingTitle);
        return;
    }
    if (m_rwnr->currentText().isEmpty()) {
        SetBusy(false);
        Message(QStringLiteral("任务内容不能为空!"), kMissingTitle);
        return;
    }
    // Time has passed: another station may have taken the number.
    if (!takeFreeNumber())
        return fail();

    // A last row emptied by a deletion is used again; otherwise one is added. With only the
    // heading, row is 0, the grid grows to two rows and the task goes into row 1.
    int row = m_jhrwQd->Rows() - 1;
    if (row < 1 || !m_jhrwQd->TextMatrix(row, kPlanKey).isEmpty()) {
        m_jhrwQd->SetRows(m_jhrwQd->Rows() + 1);
        row = m_jhrwQd->Rows() - 1;
    }
    m_xddw->setText(m_session.dept);
    // The fields as an issue holds them, with the issuer and date shown.
    QStringList cells = IssueCells();
    cells[kPlanKey] = m_xdrqTag;
    cells[kPlanIssuerDept] = m_xddw->text();
    cells[kPlanIssuer] = m_xd->text();
    cells[kPlanIssueDate] = m_xdrq->text();
    m_jhrwQd->Matrix().SetRowTexts(row, cells);
    ShowCount();

    // The record is built by a function because the issue may end on another number than the one
    // handed in. Each number tried is written into the cells first, so the record matches the
    // number it is stored under.
    const QString stored = plans.Issue(m_xdrqTag, listed, tried, [&cells, &detail](const QString& number) {
        cells[kPlanKey] = number;
        return BuildPlanRecord(cells, detail);
    }, {}, &m_unconfirmed);
    if (!self)
        return;
    SetBusy(false);
    if (stored.isEmpty()) {
        // No row shows a task the server may lack; the fields keep it for
        // the retry (which settles a claim kept unconfirmed first).
        if (row < m_jhrwQd->Rows() && m_jhrwQd->TextMatrix(row, kPlanKey) == m_xdrqTag)
            DeleteGridRow(*m_jhrwQd, row, -1);
        // Every earlier write was settled before the issue: one kept now is
        // the issue's.
        if (!m_unconfirmed.isEmpty())
            TellSaveUnconfirmed(this);
        else
            Message(QStringLiteral("计划任务信息新增保存失败?"), kErrorTitle);
        AutoFitGrid(*m_jhrwQd);
        return;
    }
    // Another station may have taken the number between the last search and the issue. The row
    // still shows the number first tried, so it is corrected below.
    if (stored != m_xdrqTag)
        PromptWindowApi::DispMsg(QStringLiteral("任务号自动调整为:") + stored, 0, QStringLiteral("提示"));
    if (row < m_jhrwQd->Rows())
        m_jhrwQd->SetTextMatrix(row, kPlanKey, stored);
    m_login.SaveLogRec(QStringLiteral("录入计划任务信息"), QStringLiteral("计划：") + stored);
    // Empties the number as well, so a second click starts a new task and does not meet this one.
    ClearEntry();
    ShowRowNearTop(row);
}

// Changes progress, state, acceptance and details of the task in the fields. Three versions meet
// here: the row the operator saw, the task as stored now, and the fields. The change is the fields
// against the row, and it is applied to the stored text so that the other elements keep their
// present values.
void GzjhFrm::CmdModify_Click()
{
    // A close meanwhile waits for the save's end (WindowBusy).
    const WindowBusy busy(this);
    // Copied once so that the whole click stays on one task.
    const QString number = m_xdrqTag;
    // Catches both empty fields and a task that has left the list, since RowOf gives -1 for
    // either.
    if (RowOf(number) < 1) {
        Message(QStringLiteral("请先选择一个执行中的计划,修改内容后,再点击本按钮!"), QStringLiteral("操作错误"));
        return;
    }
    const QPointer<GzjhFrm> self(this);
    // A change whose answer was lost is settled first and told (one found
    // not stored that is the same change of the same task, the fields as
    // this click takes them, is made by this click). Then a change of a
    // task whose change was found standing asks before it is made: the
    // change is made on the task as it now stands.
    const QString retry = PlanChangeRetryDigest(
        number, {m_jszt->currentText(), m_jdsm->currentText(), m_wcrq->text(), m_ysdw->currentText(), m_ysr->text(),
                 m_yssm->currentText(), m_rwxjTag});
    // The task, the operation and the contents must all agree. A different change of the same task
    // is settled and told like any other write.
    const auto thisChange = [&](const UnconfirmedWrites::Entry& entry) {
        return entry.operation == KeptOperation::Write && entry.key == number && IsRetryOf(entry, retry);
    };
    bool unsettled = false;
    SettleEarlierSaves(unsettled, thisChange);
    if (!self || unsettled)
        return;
    // Asked only while the task holds what that change wrote.
    if (!MayStoreAgain(m_unconfirmed.scope(), PlanChangeEqual(number), ReviseAgainQuestion, RowHoldsRevision(m_api),
                       this) ||
        !self)
        return;
    // Only a task still open is changed (one accepted shows its 完成日期).
    const int row = RowOf(number);
    // Looked at again because settling may have taken the row away.
    if (row < 1 || !m_wcrq->text().isEmpty()) {
        Message(QStringLiteral("请先选择一个执行中的计划,修改内容后,再点击本按钮!"), QStringLiteral("操作错误"));
        return;
    }
    PlanRegister plans(m_api, m_login, m_clock, m_delay);
    SetBusy(true);
    // The roles and the untouched elements are judged on the task as stored now.
    const CheckedRead stored = plans.Read(number);
    if (!self)
        return;
    SetBusy(false);
    if (stored.outcome == ReadOutcome::Failed) {
        Message(QStringLiteral("计划任务信息修改保存失败?"), kErrorTitle);
        return;
    }
    // The task was deleted or archived by somebody else; there is nothing left to apply the change
    // to.
    if (stored.outcome == ReadOutcome::Missing) {
        Message(kChangedElsewhere, QStringLiteral("操作错误"));
        return;
    }
    const PlanRoles roles = PlanRolesOf(stored.value);
    // An acceptance fills in the state and the date before it is stored. The old values are kept
    // to put the fields back if it fails, which also lets the next click be recognised as the same
    // change.
    const int stateBefore = m_jszt->currentIndex();
    const QString doneBefore = m_wcrq->text();
    // Decided from the operator's name, the roles in the stored task and the two acceptance
    // fields. Accept is the one verdict that sets a completion date; Progress goes on with the
    // fields as typed, and the other two stop the click.
    switch (JudgePlanChange(m_cz->text(), roles, m_ysdw->currentText(), m_ysr->text())) {
    case PlanChangeVerdict::MissingAcceptance:
        Message(QStringLiteral("验收单位和验收人为重要项目不能为空!"), kMissingTitle);
        return;
    case PlanChangeVerdict::SelfAcceptance:
        Message(QStringLiteral("验收人和责任人不能为同一个人!除非自己是下达人。"), QStringLiteral("参数不允许"));
        return;
    case PlanChangeVerdict::Accept:
        m_jszt->setCurrentIndex(m_jszt->findText(QStringLiteral("完成")));
        m_wcrq->setText(m_clock.today().toString(kDateFormat));
        break;
    case PlanChangeVerdict::Progress:
        break;
    }

    // Gathered after the verdict, so the state and date of an acceptance are part of the change.
    PlanChangeFields fields;
    fields.state = m_jszt->currentText();
    fields.progress = m_jdsm->currentText();
    fields.doneDate = m_wcrq->text();
    fields.acceptUnit = m_ysdw->currentText();
    fields.acceptor = m_ysr->text();
    fields.acceptNote = m_yssm->currentText();
    fields.detail = m_rwxjTag;
    QStringList cells = m_jhrwQd->Matrix().RowTexts(row);
    // The details are compared with the stored text because the row has no column for them. When
    // nothing differs the click ends without writing or logging.
    const QString changes = PlanChangeList(cells, fields, tavo::GetTagValue(stored.value, kPlanDetail));
    if (changes.isEmpty())
        return;
    // Compares the row the operator worked from with the text just read, given the elements about
    // to change. A difference means he decided on values that no longer stand.
    if (!PlanChangedElsewhere(cells, stored.value, changes).isEmpty()) {
        // Nothing is written over another station's change: the row shows
        // the task as stored and the acceptance is not taken.
        m_jhrwQd->Matrix().SetRowTexts(row, PlanRowOf(number, stored.value));
        m_jszt->setCurrentIndex(stateBefore);
        m_wcrq->setText(doneBefore);
        Message(kChangedElsewhere, QStringLiteral("操作错误"));
        return;
    }
    // Paired by position with PlanChangeColumns, so both must keep the same order. The details are
    // left out because the grid does not show them.
    const QStringList values = {fields.state,      fields.progress, fields.doneDate,
                                fields.acceptUnit, fields.acceptor, fields.acceptNote};
    for (int i = 0; i < PlanChangeColumns().size(); ++i)
        cells[PlanChangeColumns().at(i)] = values.at(i);

    SetBusy(true);
    // The text just read goes along as the one expected on the server; a task changed since that
    // read comes back as Conflict. The list of changes and the digest are handed over with the
    // keeper, so that a lost answer can later be told, logged and recognised.
    const WriteState written =
        plans.Write(number, ApplyPlanChange(stored.value, fields, changes), stored.value, &m_unconfirmed, changes, retry);
    if (!self)
        return;
    SetBusy(false);
    const QString logRemark = QStringLiteral("计划：") + number + QStringLiteral(",修改了:") + changes;
    // The row is used only if it still holds this task, since the grid may have changed during the
    // wait.
    if (row < m_jhrwQd->Rows() && m_jhrwQd->TextMatrix(row, kPlanKey) == number) {
        // A change the server lacks is not shown as saved: the row keeps the
        // task as read, and an acceptance is not taken, so the button tries
        // it again (after settling a change whose outcome is not known).
        if (written == WriteState::Written) {
            m_jhrwQd->Matrix().SetRowTexts(row, cells);
        } else {
            m_jhrwQd->Matrix().SetRowTexts(row, PlanRowOf(number, stored.value));
            m_jszt->setCurrentIndex(stateBefore);
            m_wcrq->setText(doneBefore);
        }
    }
    switch (written) {
    // Only a confirmed change is logged here. One of unknown outcome is logged by
    // SettleEarlierSaves if it turns out to have been made.
    case WriteState::Written:
        m_login.SaveLogRec(QStringLiteral("修改计划任务信息"), logRemark);
        break;
    case WriteState::Conflict:
        // Another station changed the task meanwhile: nothing is written
        // over it.
        Message(kChangedElsewhere, QStringLiteral("操作错误"));
        break;
    case WriteState::Unknown:
        TellSaveUnconfirmed(this);
        break;
    case WriteState::NotWritten:
        Message(QStringLiteral("计划任务信息修改保存失败?"), kErrorTitle);
        break;
    }
    ShowRowNearTop(row);
}

// Deletes the task of the grid's current row, whatever task the fields hold, and then puts the
// deleted task into the fields so that it can be altered and issued again.
void GzjhFrm::cmdDel_Click()
{
    // A close meanwhile waits for the save's end (WindowBusy).
    const WindowBusy busy(this);
    int row = m_jhrwQd->Row();
    if (row < 1 || row >= m_jhrwQd->Rows())
        return;
    const QString number = m_jhrwQd->TextMatrix(row, kPlanKey);
    if (number.isEmpty())
        return;
    const QPointer<GzjhFrm> self(this);
    // A deletion of this task whose answer was lost is settled first: found
    // made, the task leaves the list and is told, and this click does
    // nothing more; found not made, this click makes it.
    bool unsettled = false;
    SettleEarlierSaves(unsettled, [&number](const UnconfirmedWrites::Entry& entry) {
        return entry.operation == KeptOperation::Delete && entry.key == number;
    });
    if (!self || unsettled)
        return;
    // A settled deletion has taken the row out of the list, and then the work is already done.
    // Other rows may have moved up, so the number is looked up again.
    row = RowOf(number);
    if (row < 1)
        return;
    PlanRegister plans(m_api, m_login, m_clock, m_delay);
    SetBusy(true);
    const CheckedRead stored = plans.Read(number);
    if (!self)
        return;
    SetBusy(false);
    if (stored.outcome == ReadOutcome::Failed) {
        Message(QStringLiteral("数据删除失败,请再试一次！"), kErrorTitle);
        return;
    }
    // The rule is judged on the task as stored; a task the server no longer
    // holds by its row.
    const bool found = stored.outcome == ReadOutcome::Found;
    const auto value = [&](int col) {
        return found ? tavo::GetTagValue(stored.value, PlanCaptions().at(col)) : m_jhrwQd->TextMatrix(row, col);
    };
    // The right to all plans is passed in with the issuer, the completion date and the acceptor. A
    // refusal names its own reason and leaves both the task and the list as they are.
    switch (JudgePlanDelete(m_session.hasRight(kRightAllPlans), m_cz->text(), value(kPlanIssuer),
                            value(kPlanDoneDate), value(kPlanAcceptor))) {
    case PlanDeleteVerdict::NotIssuer:
        Message(QStringLiteral("为了防止误操作，系统只允许每个人删除本人下达的计划任务信息！"), kForbiddenTitle);
        return;
    case PlanDeleteVerdict::Completed:
        Message(QStringLiteral("为了防止误操作，系统只允许删除还没有完成的计划任务信息！"), kForbiddenTitle);
        return;
    case PlanDeleteVerdict::Accepted:
        Message(QStringLiteral("为了防止误操作，系统只允许删除还没有验收的计划任务信息！"), kForbiddenTitle);
        return;
    case PlanDeleteVerdict::Allow:
        break;
    }
    SetBusy(true);
    // Receives the text read above, the same one the rule was judged on, and the keeper for an
    // answer that gets lost.
    const PlanRegister::DeleteResult result = plans.Delete(number, stored, &m_unconfirmed);
    if (!self)
        return;
    SetBusy(false);
    if (result == PlanRegister::DeleteResult::Unconfirmed) {
        // The row stays: the same button again copies the task over its
        // copy and finds it gone or deletes it.
        TellSaveUnconfirmed(this);
        return;
    }
    if (result != PlanRegister::DeleteResult::Deleted) {
        Message(QStringLiteral("数据删除失败,请再试一次！"), kErrorTitle);
        return;
    }
    PromptWindowApi::DispMsg(QStringLiteral("计划任务已经删除，如果需要修改后可以重新添加！"), 0,
                             QStringLiteral("操作完成"));
    // Has to run before the row is removed, as it copies the cells. The task is already gone from
    // the server, so the details come back empty; they are restored below from the text read
    // before the deletion.
    ShowTaskRow(row);
    if (!self)
        return;
    // The deleted task keeps its details for issuing it again.
    if (found)
        m_rwxjTag = tavo::GetTagValue(stored.value, kPlanDetail);
    // ShowTaskRow closes these for a task with a state, but a task to be issued again needs them
    // open.
    for (QWidget* control : std::initializer_list<QWidget*>{m_xdfrm, m_zbdw, m_zrr, m_rwnr, m_xbdw, m_xbr, m_xbyq})
        control->setEnabled(true);
    if (row < m_jhrwQd->Rows())
        DeleteGridRow(*m_jhrwQd, row, -1);
    ShowCount();
    m_login.SaveLogRec(QStringLiteral("删除计划任务信息"), QStringLiteral("删除：") + number);
}

// Moves finished and cancelled tasks to the history databases. Moves left over from an earlier
// click go first, then the rows of the list. One failure does not stop the rest; it is remembered
// and told once at the end.
void GzjhFrm::CmdRange_Click()
{
    // A close meanwhile waits for the save's end (WindowBusy).
    const WindowBusy busy(this);
    const QPointer<GzjhFrm> self(this);
    PlanRegister plans(m_api, m_login, m_clock, m_delay);
    SetBusy(true);
    // Found by caption. A column that is missing gives a negative index, and its cells then count
    // as empty in the loop below.
    const int doneCol = FindGridCol(*m_jhrwQd, PlanCaptions().at(kPlanDoneDate));
    const int acceptorCol = FindGridCol(*m_jhrwQd, PlanCaptions().at(kPlanAcceptor));
    bool failed = false;
    bool unconfirmed = false;
    // Shared by both passes so that a leftover move and a listed one are treated alike. It returns
    // early when the window is gone, and its callers test that again.
    const auto archive = [&](const QString& number) {
        // A move left unknown is kept for the window opened again and the
        // next 整理; one done or not to be done leaves the keeper.
        const int code = plans.Archive(number, &m_unconfirmed);
        if (!self)
            return;
        const bool moveFailed = plans.ArchiveFailed(number, code);
        // The two flags gather over all tasks: failed decides whether the list is read again,
        // unconfirmed which message is shown.
        failed = failed || moveFailed;
        unconfirmed = unconfirmed || code == kWriteUnconfirmed;
        const std::optional<UnconfirmedWrites::Entry> kept = m_unconfirmed.find(m_planDb, m_planItem, number);
        // Dropped only if the entry really is an archive. A deletion of the same number whose
        // outcome is unknown stays kept and is settled by its own rules.
        if (!moveFailed && code != kWriteUnconfirmed && kept && IsKeptArchive(*kept))
            m_unconfirmed.drop(m_planDb, m_planItem, number);
    };
    // The archives an earlier click left unfinished first, listed or not:
    // their tasks, accepted, are no longer listed once the list is read
    // again.
    const QStringList keptArchives = KeptArchives();
    for (const QString& number : keptArchives) {
        archive(number);
        if (!self)
            return;
    }
    // Goes from the bottom up, so a row that disappears does not shift those still to come. The
    // test inside skips an index that lies beyond the end after the grid has shrunk.
    for (int r = m_jhrwQd->Rows() - 1; r >= 1; --r) {
        if (r >= m_jhrwQd->Rows())
            continue;
        const QString number = m_jhrwQd->TextMatrix(r, kPlanKey);
        const QString doneDate = doneCol >= 0 ? m_jhrwQd->TextMatrix(r, doneCol) : QString();
        const QString acceptor = acceptorCol >= 0 ? m_jhrwQd->TextMatrix(r, acceptorCol) : QString();
        // Passes over emptied rows and tasks already tried in the first pass, so no task is moved
        // twice in one click. IsPlanToArchive decides on the state, completion date and acceptor
        // as the row shows them.
        if (number.isEmpty() || keptArchives.contains(number) ||
            !IsPlanToArchive(m_jhrwQd->TextMatrix(r, kPlanState), doneDate, acceptor))
            continue;
        // A move that fails leaves the task where it is.
        archive(number);
        if (!self)
            return;
    }
    if (failed) {
        // The list is kept: an accepted task leaves it at a refresh, and the
        // same button archives the rows left.
        m_login.SaveLogRec(QStringLiteral("整理计划任务信息"), QStringLiteral("整理分类计划"));
        SetBusy(false);
        if (unconfirmed)
            TellSaveUnconfirmed(this);
        else
            Message(QStringLiteral("计划任务整理未完成，请再试一次！"), kErrorTitle);
        return;
    }
    // Shows what is left after the moves, in the next scope. The window stays busy through the
    // refresh until the click is logged.
    FreshCmd_Click();
    if (!self)
        return;
    m_login.SaveLogRec(QStringLiteral("整理计划任务信息"), QStringLiteral("整理分类计划"));
    SetBusy(false);
}

void GzjhFrm::HistCmd_Click()
{
    RunQuery(true);
}

void GzjhFrm::CurrCmd_Click()
{
    RunQuery(false);
}

// Asks for conditions in the shared query dialog, collects the hits in the shared result grid and
// shows them. The current plans are one database, while history is one database for each month of
// the chosen range. Both shared windows are unloaded at the end.
void GzjhFrm::RunQuery(bool history)
{
    const QPointer<GzjhFrm> self(this);
    const QStringList& captions = PlanCaptions();
    // Held weakly because the dialog can go away while it is open or while a search runs.
    QPointer<CmnQuery> query(&CmnQuery::Instance());
    // The dates serve only to pick the monthly history databases, so they are closed for a query
    // of current plans.
    query->DateFrm()->setEnabled(history);
    if (history)
        query->SetDefaultDates();
    query->setWindowTitle(history ? QStringLiteral("请输入计划任务信息历史资料查询组合条件")
                                  : QStringLiteral("请输入计划任务信息当前记录查询组合条件"));
    // The record key comes first, then the captions, then the details, which can be searched
    // although no list column shows them. 任务号 is the field offered at the start.
    query->SetFields(QStringList{CmnQuery::kKeyField} + captions + QStringList{kPlanDetail}, captions.first());
    // Cleared so that a dialog left without a query gives no conditions, and not those of the
    // query before.
    query->SetTag(QString());
    query->ShowModal();
    const QString conditions = query ? query->Tag() : QString();
    if (self && query && !conditions.isEmpty()) {
        CmnGrd& shown = CmnGrd::Instance();
        shown.setWindowTitle(history ? kListTitle : QStringLiteral("客户计划任务信息查询目标清单"));
        shown.show();
        shown.SetViewOnly(1);
        FlexGrid* grd = shown.Grd();
        // Leaves just the heading row, under which the hits of every month come together. One row
        // after the searches therefore means nothing was found.
        grd->Clear();
        grd->SetCols(int(captions.size()));
        grd->SetRows(1);
        grd->Matrix().SetRowTexts(0, captions);

        int aborted = 0;
        if (history) {
            // Each month of the range is searched once, in order.
            QString previous;
            const QDate last = query->EndDay()->date();
            // Walks by day but searches only when the path changes. From 30 January to 2 February
            // four days are walked and two databases searched. An empty or reversed range ends at
            // once.
            for (QDate day = query->StDay()->date(); day.isValid() && day <= last; day = day.addDays(1)) {
                const QString month = JhrwLsDB(day);
                if (month == previous)
                    continue;
                previous = month;
                if (!query || !CmnGrd::Loaded() || !self)
                    break;
                query->CmnSearch(month, m_planItem, conditions, kPlanKey, aborted);
            }
        } else {
            query->CmnSearch(m_planDb, m_planItem, conditions, kPlanKey, aborted);
        }
        // The result window is open during the search and may have been closed by then; asking for
        // the instance without this test could make a new one.
        if (CmnGrd::Loaded()) {
            CmnGrd& result = CmnGrd::Instance();
            // It was open beside the search without blocking. It is hidden first and comes back as
            // a modal window only if there is something to show.
            result.hide();
            if (aborted == kSearchUnread) {
                // Told by the search: a part is missing.
            } else if (result.Grd()->Rows() <= 1 || aborted != 0) {
                tavo::ui::Messages().showMessage(QStringLiteral("没有找到满足条件的信息！"), QStringLiteral("重新查询"),
                                                 tavo::ui::MsgButtons::Ok, tavo::ui::MsgIcon::None, self);
            } else {
                result.SetTimer1Tag(kCmdCheck);
                result.ShowModal();
            }
            CmnGrd::Unload();
        }
    }
    if (query)
        CmnQuery::Unload();
    if (!self)
        return;
    // Written for every query opened while this window still stands, even when no conditions were
    // entered.
    m_login.SaveLogRec(history ? QStringLiteral("查询历史计划任务信息") : QStringLiteral("查询当前计划任务信息记录"),
                       kQueryRemark);
}

// Edits the detail text of the task in the fields. The result goes only into m_rwxjTag and reaches
// the server with the next issue or change.
void GzjhFrm::Rwxj_Click()
{
    const QPointer<GzjhFrm> self(this);
    auto* card = new gzjhxx(m_api, m_clock, m_cz->text(), this);
    card->SetGyByRec(m_rwxjTag);
    card->exec();
    // The card is a child of this window and goes with it, so neither may be touched once the
    // window is gone.
    if (!self)
        return;
    // A card closed without saving leaves the details as they were.
    if (card->Saved())
        m_rwxjTag = card->SavedText();
    QApplication::processEvents();
    delete card;
}

}  // namespace hostra

/*
 * Runs the staff list window: it fills a grid with the employees of the chosen department and
 * starts adding, changing, deleting, querying and printing from there. Editors work in memory;
 * when one closes, its tag decides whether the entry is dropped, added or written as a change
 * through StaffRegister. The StaffRegister objects share m_pending, so a repeated save can pick up
 * what an unconfirmed one left. Calls to the server and message boxes can let events run, so
 * methods hold a QPointer to the window and stop once it is gone. The tag of ComBm names the list
 * the grid holds in full, and is empty when there is none.
 */
#include "client/personnel/ui/FrmYgxx.h"

#include "client/common/rules/CategoryRules.h"
#include "client/common/rules/ReadChecked.h"
#include "client/common/ui/GridFit.h"
#include "client/common/ui/GridRows.h"
#include "client/common/ui/GridSort.h"
#include "client/common/ui/ListHelpers.h"
#include "client/common/ui/PromptWindowApi.h"
#include "client/common/ui/QuickEntry.h"
#include "client/common/ui/RecordGridIo.h"
#include "client/common/ui/SaveUnconfirmed.h"
#include "client/core/AppPaths.h"
#include "client/core/LoginSession.h"
#include "client/core/LoginState.h"
#include "client/core/ParameterSet.h"
#include "client/core/ProtocolApi.h"
#include "client/core/ServerTicks.h"
#include "client/devices/ui/AutoCam.h"
#include "client/devices/ui/PicForm.h"
#include "client/devices/ui/ShowStoredPhoto.h"
#include "client/personnel/rules/StaffDatabases.h"
#include "client/personnel/rules/StaffDirectory.h"
#include "client/personnel/rules/StaffListLayout.h"
#include "client/personnel/rules/StaffNumbering.h"
#include "client/personnel/rules/StaffPhotoName.h"
#include "client/personnel/rules/StaffRegister.h"
#include "client/personnel/rules/TopLevelElements.h"
#include "client/personnel/ui/EmployeeEditor.h"
#include "client/personnel/ui/EmployeeEditorFactory.h"
#include "client/personnel/ui/frmManRecord.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/ImageButton.h"
#include "shared/text/TextUtil.h"
#include "shared/ui/MessageSink.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace hostra {

namespace {

constexpr int kCentred = 4;  // centre horizontally and vertically
constexpr int kLeft = 1;     // left, centred vertically
const QString kListCaption = QStringLiteral("员工信息清单");
const QString kRight = QStringLiteral("员工信息");
const QString kNumberTitle = QStringLiteral("编号");
const QString kNameTitle = QStringLiteral("姓名");
const QString kPhotoTitle = QStringLiteral("照片");
const QString kDepartmentTitle = QStringLiteral("所在部门");
const QString kPostTitle = QStringLiteral("职务");
const QString kSuccess = QStringLiteral("成功");
const QString kErrorTitle = QStringLiteral("错误提示");
const QString kDetailWritten = QStringLiteral("员工详细信息已经更新!");
const QString kSummaryWritten = QStringLiteral("员工简明信息已经更新!");
const QString kDetailFailed = QStringLiteral("员工详细信息保存失败！");
const QString kDeleteFailed = QStringLiteral("信息删除失败！");
// A deletion or a move into history whose read got no answer: nothing is
// known to have failed, the clerk tries again.
const QString kStaffReadRetry = QStringLiteral("员工信息读取失败，请稍后再试");
// A deletion finding the employee moved into history already (by another
// desk): "员工0002 张三已经删除，信息已存入历史纪录库！".
const QString kAlreadyMoved = QStringLiteral("员工%1已经删除，信息已存入历史纪录库！");
// The department goes in first, the number second. Both are passed in one arg call, so a percent
// sign within the department's name is not taken for a place marker.
const QString kRemark = QStringLiteral("员工部门:%1,编号:%2");
const QString kOldPlaceUnread = QStringLiteral("员工原有部门读取失败，员工信息没有保存，请重试！");
const QString kDepartmentsUnread = QStringLiteral("部门清单读取失败，部门没有列出，请重新打开！");
const QString kDepartmentsStillUnread = QStringLiteral("部门清单读取失败，员工没有列出，请重试！");
const QString kStaffUnread = QStringLiteral("以下部门的员工信息读取失败，员工没有全部列出，请重试：");

constexpr int kHistoryNoticeSeconds = 64;

using tavo::ui::Messages;
using tavo::ui::MsgAnswer;
using tavo::ui::MsgButtons;
using tavo::ui::MsgIcon;

// Why an add the clerk asked to store stored nothing: no department, no
// number, a number not all digits, or a number held by another employee
// (whose proposed replacement the clerk declined).
QString AddDeclinedReason(StaffWriteStatus status, const QString& department, const QString& number)
{
    // The tests run in the order the clerk should put things right. With department and number
    // both empty, an Incomplete add names the department first; a number such as 12a gets the
    // digits message. What passes these tests leaves a number in use as the reason.
    if (status == StaffWriteStatus::Incomplete && department.isEmpty())
        return QStringLiteral("请选择部门");
    if (number.isEmpty())
        return QStringLiteral("请输入员工编号");
    if (!IsEmployeeNumber(number))
        return QStringLiteral("员工编号只能由数字组成，没有保存");
    return QStringLiteral("员工编号已经使用，没有保存");
}

ImageButton* Button(QStyle::StandardPixmap icon, const char* name, const QString& tip, QWidget* parent)
{
    auto* button = new ImageButton(parent->style()->standardIcon(icon), tip, parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

QLineEdit* Box(const char* name, const QString& tip, QWidget* parent)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setToolTip(tip);
    return box;
}

// A stored photo name that names a file of the photo folder only.
bool IsFetchablePhoto(const QString& name)
{
    // A colon can name a drive on Windows, so such a name is refused besides those that are not
    // bare.
    return IsBarePhotoName(name) && !name.contains(QLatin1Char(':'));
}

}  // namespace

// Uses the program-wide connection, login and session; the other constructor takes them from its
// caller.
FrmYgxx::FrmYgxx(QWidget* owner) : FrmYgxx(Protocol(), CurrentLogin(), CurrentSession(), owner) {}

FrmYgxx::FrmYgxx(ProtocolApi& api, LoginState& login, const LoginSession& session, QWidget* owner)
    : QWidget(owner, Qt::Window), m_api(api), m_login(login), m_session(session)
{
    setObjectName(QStringLiteral("FrmYgxx"));
    setWindowTitle(kCaption);

    ComBm = new QComboBox(this);
    ComBm->setObjectName(QStringLiteral("ComBm"));
    ComBm->setToolTip(QStringLiteral("通过选择部门，可查看该部门内的所有员工信息！"));
    YgqdFrm = new QGroupBox(kListCaption, this);
    YgqdFrm->setObjectName(QStringLiteral("YgqdFrm"));
    YgxxQd = new FlexGrid(YgqdFrm);
    YgxxQd->setObjectName(QStringLiteral("YgxxQd"));
    YgxxQd->setToolTip(
        QStringLiteral("请选择要操作的记录进行相应的操作！点击标题行可以进行相应的升降序排队。部门、职务的顺序可以根据分类名"
                       "称中部门定义和岗位定义的次序决定。标题由分类名称“员工清单标题定义”决定。"));
    auto* frameLayout = new QVBoxLayout(YgqdFrm);
    frameLayout->addWidget(YgxxQd);
    TxtBh = Box("TxtBh", QStringLiteral("输入员工编号！"), this);
    TxtXm = Box("TxtXm", QStringLiteral("输入员工姓名！"), this);

    HistCmd = Button(QStyle::SP_FileDialogBack, "HistCmd", QStringLiteral("查询离职员工信息，请单击本按钮！"), this);
    Scancmd = Button(QStyle::SP_FileDialogContentsView, "Scancmd", QStringLiteral("若要查询员工信息，请单击本按钮！"), this);
    CmdAdd = Button(QStyle::SP_FileDialogNewFolder, "CmdAdd", QStringLiteral("增加员工信息"), this);
    CmdModify = Button(QStyle::SP_FileDialogDetailedView, "CmdModify", QStringLiteral("修改员工信息（卡片方式）"), this);
    EditCmd = Button(QStyle::SP_FileDialogListView, "EditCmd", QStringLiteral("修改员工信息（表格方式）"), this);
    cmdDel = Button(QStyle::SP_TrashIcon, "cmdDel", QStringLiteral("请先从上边列表框中选择员工信息记录！"), this);
    CmdPrint = Button(QStyle::SP_FileIcon, "CmdPrint", QStringLiteral("打印员工花名册！"), this);
    Tj_cmd = Button(QStyle::SP_FileDialogInfoView, "Tj_cmd", QStringLiteral("统计部门各人数和岗位人员分布"), this);
    cmdSinglePrint =
        Button(QStyle::SP_DialogSaveButton, "cmdSinglePrint", QStringLiteral("打印员工个人信息卡"), this);

    // The print-format chooser, hidden until the print button shows it.
    DygsXz = new QWidget(this);
    DygsXz->setObjectName(QStringLiteral("DygsXz"));
    Label8 = new QLabel(QStringLiteral("打印格式选择："), DygsXz);
    Label8->setObjectName(QStringLiteral("Label8"));
    DygsQd = new QComboBox(DygsXz);
    DygsQd->setObjectName(QStringLiteral("DygsQd"));
    DygsQd->setToolTip(QStringLiteral("请选择一个打印格式，然后点击“打印”图标,ESC中止打印"));
    auto* chooser = new QHBoxLayout(DygsXz);
    chooser->setContentsMargins(0, 0, 0, 0);
    chooser->addWidget(Label8);
    chooser->addWidget(DygsQd, 1);
    DygsXz->hide();
    DygsQd->hide();

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("部门"), this));
    top->addWidget(ComBm, 1);
    top->addWidget(new QLabel(kNumberTitle, this));
    top->addWidget(TxtBh);
    top->addWidget(new QLabel(kNameTitle, this));
    top->addWidget(TxtXm);
    auto* buttons = new QHBoxLayout;
    for (QWidget* w : {static_cast<QWidget*>(Scancmd), static_cast<QWidget*>(HistCmd), static_cast<QWidget*>(CmdAdd),
                       static_cast<QWidget*>(CmdModify), static_cast<QWidget*>(EditCmd), static_cast<QWidget*>(cmdDel),
                       static_cast<QWidget*>(CmdPrint), static_cast<QWidget*>(Tj_cmd),
                       static_cast<QWidget*>(cmdSinglePrint)})
        buttons->addWidget(w);
    buttons->addWidget(DygsXz);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(YgqdFrm, 1);
    layout->addLayout(buttons);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    connect(Timer1, &QTimer::timeout, this, &FrmYgxx::Timer1_Timer);
    // The activated signal comes from the operator's choice and not from setCurrentIndex. Code
    // that moves the box therefore lists nothing by itself, and showDepartment calls ComBm_Click
    // on its own.
    connect(ComBm, &QComboBox::activated, this, &FrmYgxx::ComBm_Click);
    connect(YgxxQd, &FlexGrid::Click, this, &FrmYgxx::YgxxQd_Click);
    connect(CmdAdd, &QAbstractButton::clicked, this, &FrmYgxx::CmdAdd_Click);
    connect(CmdModify, &QAbstractButton::clicked, this, &FrmYgxx::CmdModify_Click);
    connect(EditCmd, &QAbstractButton::clicked, this, &FrmYgxx::EditCmd_Click);
    connect(cmdDel, &QAbstractButton::clicked, this, &FrmYgxx::cmdDel_Click);
    connect(Scancmd, &QAbstractButton::clicked, this, &FrmYgxx::Scancmd_Click);
    connect(HistCmd, &QAbstractButton::clicked, this, &FrmYgxx::HistCmd_Click);
    connect(CmdPrint, &QAbstractButton::clicked, this, &FrmYgxx::CmdPrint_Click);
    connect(Tj_cmd, &QAbstractButton::clicked, this, &FrmYgxx::Tj_cmd_Click);
    connect(cmdSinglePrint, &QAbstractButton::clicked, this, &FrmYgxx::cmdSinglePrint_Click);
    m_formats = std::make_unique<PrintFormatChooser>(m_api, DygsXz, DygsQd);
    // The toolkit delivers a click before the double-click; the double-click
    // itself is no second press.
    cmdSinglePrint->installEventFilter(this);
    DygsQd->installEventFilter(this);

    resize(900, 560);
    // Comes last because it fills the box and the grid, starts the timer and needs the widgets
    // built above.
    Form_Load();
}

// Marks the time in which the grid is being filled or a query runs; the click handlers test m_busy
// and return. It is a plain flag and not a count, so the first setBusy(false) ends the state,
// however often it was set.
void FrmYgxx::setBusy(bool busy)
{
    m_busy = busy;
    YgxxQd->SetBusy(busy);
    if (busy)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

// Loads what the window needs in a fixed order: the column titles before the grid is laid out,
// then the orders of posts and departments, then the department list. Each read can let events
// run, so each is followed by a check that the window still exists.
void FrmYgxx::Form_Load()
{
    const QPointer<FrmYgxx> self(this);
    Parameters().RestoreBounds();
    setBusy(true);
    const QString categories = CategoryDatabase();
    m_btTmp = ParaListEntries(m_api, categories, kStaffListTitleCategory);
    if (!self)
        return;
    LayOutGrid();

    // Adding, changing and deleting employees need the right; the handlers
    // check it again.
    const bool granted = m_session.hasRight(kRight);
    // Without the right the four buttons start disabled; setEditorOpen applies the same test when
    // an editor is done.
    for (QWidget* w : {static_cast<QWidget*>(CmdAdd), static_cast<QWidget*>(cmdDel), static_cast<QWidget*>(CmdModify),
                       static_cast<QWidget*>(EditCmd)})
        w->setEnabled(granted);
    Timer1->start(kTimerMs);

    m_zwTmp = ParaListEntries(m_api, categories, QStringLiteral("岗位定义"));
    if (!self)
        return;
    m_bmTmp = ParaListEntries(m_api, categories, QStringLiteral("部门名称"));
    if (!self)
        return;
    const CheckedList departments = StaffDirectory(m_api).departmentsChecked();
    if (!self)
        return;
    // An unanswered read is remembered rather than taken as an empty list, so that departmentsRead
    // can try again at the next choice.
    m_departmentsRead = departments.answered();
    // This entry goes in first and the departments are inserted before it, so it stays last.
    // listedDepartments, addDepartments and showDepartment count on that place.
    ComBm->addItem(kAllDepartments);
    // A combo box selects the first item added to it. Setting -1 undoes that, so the window opens
    // with no department chosen.
    ComBm->setCurrentIndex(-1);
    SetComboTag(ComBm, QString());
    addDepartments(departments.entries);
    // Ends before the kept saves are settled, since their message boxes need a window that is not
    // waiting.
    setBusy(false);
    SetComboDropHeight(this, ComBm);
    SetComboDropHeight(this, DygsQd);
    settleKeptAtOpening();
    if (!self)
        return;
    // Sets the state of the print button now instead of at the first tick.
    Timer1_Timer();
    if (!m_departmentsRead)
        tellUnread(kDepartmentsUnread);
}

// Settles what earlier saves and moves into history left unconfirmed, before the clerk starts on
// anything new. The saves are settled first, then the moves, and one call reports both. If a save
// stays unconfirmed, the clerk is told so afterwards.
void FrmYgxx::settleKeptAtOpening()
{
    const QPointer<FrmYgxx> self(this);
    StaffRegister staff(m_api, m_login, &m_pending);
    StaffWrite settled;
    staff.settleEarlier(settled);
    if (!self)
        return;
    const QList<StaffRegister::FinishedMove> moves = staff.settleFinishedMoves();
    if (!self)
        return;
    reportEarlier(settled, moves);
    if (self && settled.status == StaffWriteStatus::Unconfirmed)
        tellUnconfirmed();
}

// Puts the departments before the last entry of the box and extends the sort order by those it
// lacks. It serves both the opening and a later successful read, when the operator may already
// have chosen an entry.
void FrmYgxx::addDepartments(const QStringList& departments)
{
    const QString chosen = ComBm->currentText();
    const int index = ComBm->currentIndex();
    // With only 所有部门 in the box the count is 1 and the place is 0, so three departments take 0 to
    // 2 and 所有部门 moves to 3. An empty box would give -1, which max turns into 0.
    ComBm->insertItems(std::max(0, ComBm->count() - 1), departments);
    // The insertion shifts the places, so the choice is found again by its text; no choice stays
    // no choice.
    ComBm->setCurrentIndex(index < 0 ? -1 : ComBm->findText(chosen));
    // The department order knows every listed department.
    QStringList known;
    for (const QString& entry : m_bmTmp)
        known.append(tavo::TrimSpaces(entry));
    // Departments missing from the defined order are added behind it in list order. Names are
    // compared trimmed, and each added one joins the known names, so a repeated name goes in once.
    for (const QString& department : departments) {
        const QString name = tavo::TrimSpaces(department);
        if (!known.contains(name)) {
            known.append(name);
            m_bmTmp.append(name);
        }
    }
}

// Tells whether the department list is there, and reads it now if the opening could not. False
// means either that the read failed again, which the operator has been told, or that the window is
// gone, so the caller must check the window before touching it.
bool FrmYgxx::departmentsRead()
{
    if (m_departmentsRead)
        return true;
    const QPointer<FrmYgxx> self(this);
    const CheckedList departments = StaffDirectory(m_api).departmentsChecked();
    if (!self)
        return false;
    if (!departments.answered()) {
        tellUnread(kDepartmentsStillUnread);
        return false;
    }
    // Set before the entries go in, so a successful read is not repeated and the departments are
    // not inserted twice.
    m_departmentsRead = true;
    addDepartments(departments.entries);
    return true;
}

void FrmYgxx::tellUnread(const QString& text)
{
    Messages().showMessage(text, QStringLiteral("错误"), MsgButtons::Ok, MsgIcon::Critical, this);
}

// Empties the grid down to its title row and sets the columns from the title entries. The other
// methods find their columns by title through FindGridCol, so they must cope with a title that is
// not there.
void FrmYgxx::LayOutGrid()
{
    const QStringList titles = StaffListTitles(m_btTmp);
    YgxxQd->Clear();
    YgxxQd->SetRows(1);
    YgxxQd->SetCols(int(titles.size()));
    YgxxQd->Matrix().SetRowTexts(0, titles);
    YgxxQd->SetColAlignment(0, kCentred);
    YgxxQd->SetColAlignment(1, kCentred);
    // With no title entries read, the columns from the third on are set to the left. With entries
    // they keep the grid's own alignment.
    if (m_btTmp.isEmpty()) {
        for (int c = 2; c < YgxxQd->Cols(); ++c)
            YgxxQd->SetColAlignment(c, kLeft);
    }
    AutoFitGrid(*YgxxQd);
}

// Leaves out the last entry, 所有部门, which is no department. With four entries the first three are
// returned; an empty box gives an empty list.
QStringList FrmYgxx::listedDepartments() const
{
    QStringList departments;
    for (int i = 0; i + 1 < ComBm->count(); ++i)
        departments.append(ComBm->itemText(i));
    return departments;
}

void FrmYgxx::appendRow(const QString& record)
{
    const int row = YgxxQd->Rows();
    YgxxQd->SetRows(row + 1);
    // Rows() before the growth is the index of the new row, as row 0 holds the titles. With three
    // rows in the grid, the record goes into row 3.
    YgxxQd->Matrix().SetRowTexts(row, StaffListRow(YgxxQd->Matrix().RowTexts(0), row, record));
    // Fitted once the list is in: a fit per row costs the whole grid each time.
    FitAtRowLimit(*YgxxQd);
}

// Lists the staff of the chosen entry. One department takes three walks: its own employees, those
// whose move into history is half done, and the part-timers from other departments. 所有部门 takes the
// first walk for each department. The box's tag is set at the end, and only a list read in full
// gets its department's name.
void FrmYgxx::ComBm_Click()
{
    if (m_busy)
        return;
    const QPointer<FrmYgxx> self(this);
    // Locked so that no second choice starts while the reads let events run. Each way out below
    // that still has a window unlocks it.
    ComBm->setEnabled(false);
    const QString department = ComBm->currentText();
    // Everyone, and the part-timers of a department, are found through the
    // department list: one that could not be read lists nobody.
    if (!department.isEmpty() && !departmentsRead()) {
        // False is also returned when the window went away during the read, and then no widget may
        // be touched.
        if (!self)
            return;
        YgxxQd->SetRows(1);
        TxtBh->clear();
        TxtXm->clear();
        SetComboTag(ComBm, QString());
        ComBm->setEnabled(true);
        return;
    }
    if (!department.isEmpty()) {
        setBusy(true);
        YgqdFrm->setTitle(department + kListCaption);
        YgxxQd->SetRows(1);
        TxtBh->clear();
        TxtXm->clear();
        // Taken once before the walks, so the part-timer search uses the same departments even if
        // the box changes meanwhile.
        const QStringList departments = listedDepartments();
        // The reads let events run; the sink stops once the grid is gone.
        const QPointer<FlexGrid> grid(YgxxQd);
        // Returning false ends the walk. The sink holds local variables by reference, so it must
        // not be kept beyond this call.
        const StaffDirectory::RecordSink row = [&self, &grid](const QString&, const QString& record) {
            if (!self || !grid)
                return false;
            self->appendRow(record);
            return true;
        };
        StaffDirectory directory(m_api);
        QStringList unread;
        QList<StaffRegister::FinishedMove> finished;
        if (department == kAllDepartments) {
            // Everyone under the home department; no part-timer search.
            for (const QString& each : departments) {
                // A department that cannot be read is noted and the next one is still tried; the
                // operator gets one message naming them all.
                const StaffWalk end = directory.forEachOwnEmployee(each, row);
                if (!self)
                    return;
                if (end == StaffWalk::Unreadable)
                    unread.append(each);
            }
        } else {
            StaffWalk end = directory.forEachOwnEmployee(department, row);
            if (!self)
                return;
            if (end == StaffWalk::Unreadable)
                unread.append(department);
            // Needs the complete list of the department's own numbers: after a broken walk, an
            // employee merely not read would look like one missing from it.
            if (end == StaffWalk::Done) {
                QStringList listed;
                // The titles come from stored entries, so the number column may be missing; then
                // the list of numbers stays empty.
                const int numberCol = FindGridCol(*YgxxQd, kNumberTitle);
                for (int r = 1; numberCol >= 0 && r < YgxxQd->Rows(); ++r)
                    listed.append(YgxxQd->TextMatrix(r, numberCol));
                // A move whose last write landed unconfirmed leaves nobody to
                // list or delete again: it is settled here, told and logged.
                finished = StaffRegister(m_api, m_login, &m_pending).settleFinishedMoves(department, listed);
                if (!self)
                    return;
                // Gets the numbers already listed, so that it can tell them from employees who
                // stand there with a move left half done.
                end = directory.forEachUnfinishedMove(department, listed, row);
                if (!self)
                    return;
                if (end == StaffWalk::Unreadable)
                    unread.append(department);
            }
            // Runs even if the earlier walks could not be read, so the grid shows as much as can
            // be had.
            end = directory.forEachPartTimer(department, departments, row);
            if (!self)
                return;
            // The department may be noted already by a walk above; the test keeps it from being
            // named twice in the message.
            if (end == StaffWalk::Unreadable && unread.isEmpty())
                unread.append(department);
        }
        AutoFitGrid(*YgxxQd);
        setBusy(false);
        // Told only now, with the busy state ended, because the message waits for the operator.
        if (!finished.isEmpty()) {
            reportEarlier(StaffWrite(), finished);
            if (!self)
                return;
        }
        if (!unread.isEmpty()) {
            // The rows read stand; the list is not taken as the department's
            // whole staff, so a save lists the department again.
            SetComboTag(ComBm, QString());
            ComBm->setEnabled(true);
            tellUnread(kStaffUnread + unread.join(QStringLiteral("、")));
            return;
        }
    }
    // finishAdd and finishChange compare this tag with the department written. If they match, a
    // row is put into the grid; otherwise that department is listed afresh. After 所有部门 the tag is
    // that text, so a save leads to the employee's department.
    SetComboTag(ComBm, department);
    ComBm->setEnabled(true);
}

// Sends a click on the title row to the sorting and any other to the row handling. A grid with
// nothing but titles ignores clicks, as there is nothing to sort or choose.
void FrmYgxx::YgxxQd_Click()
{
    const int mouseRow = YgxxQd->MouseRow();
    const int col = YgxxQd->MouseCol();
    if (m_busy || YgxxQd->Rows() < 2 || col < 0)
        return;
    if (mouseRow == 0)
        titleClick(col);
    else if (mouseRow > 0 && YgxxQd->Row() >= 1)
        rowClick(YgxxQd->Row(), col);
}

// Sorts by the clicked column. Department and post follow the order defined in the category lists,
// kept in m_bmTmp and m_zwTmp; other columns go through SortGridByHeader.
void FrmYgxx::titleClick(int col)
{
    const QString title = YgxxQd->TextMatrix(0, col);
    const QStringList* order = title == kDepartmentTitle ? &m_bmTmp : title == kPostTitle ? &m_zwTmp : nullptr;
    if (!order) {
        SortGridByHeader(*YgxxQd);
        return;
    }
    FlexGridModel& cells = YgxxQd->Matrix();
    QList<QStringList> rows;
    for (int r = 1; r < YgxxQd->Rows(); ++r)
        rows.append(cells.RowTexts(r));
    rows = GroupRowsInOrder(rows, col, *order);
    // Entry 0 of the list goes to grid row 1, because the title row was not collected and stays
    // where it is.
    for (int r = 0; r < rows.size(); ++r)
        cells.SetRowTexts(r + 1, rows.at(r));
}

// Copies number and name of the row into the two boxes. Changing and deleting take the employee's
// number from TxtBh, so a row must be clicked, or a number entered, before they can work. A click
// in the photo column also opens the picture.
void FrmYgxx::rowClick(int row, int col)
{
    const int numberCol = FindGridCol(*YgxxQd, kNumberTitle);
    const int nameCol = FindGridCol(*YgxxQd, kNameTitle);
    TxtBh->setText(numberCol >= 0 ? YgxxQd->TextMatrix(row, numberCol) : QString());
    TxtXm->setText(nameCol >= 0 ? YgxxQd->TextMatrix(row, nameCol) : QString());
    const QPointer<FrmYgxx> self(this);
    const int photoCol = FindGridCol(*YgxxQd, kPhotoTitle);
    if (photoCol >= 0 && col == photoCol)
        showPhoto(row, col);
    // Fetching the photo can let events run, so the window may be gone by now.
    if (self)
        EnsureRowVisible(*YgxxQd);
}

// Fetches the stored photo of the row and shows it in the shared pop-up. An empty cell does
// nothing. A name that may not be fetched and a fetch that failed both leave the path empty and
// end in the same notice.
void FrmYgxx::showPhoto(int row, int col)
{
    const QString name = YgxxQd->TextMatrix(row, col);
    if (name.isEmpty())
        return;
    const QPointer<FrmYgxx> self(this);
    setBusy(true);
    bool shown = false;
    // The name comes from record data: only a file of the photo folder is
    // fetched, into a copy of this click's own (never a work-folder file of
    // that name), and only that copy is removed.
    const QString local =
        IsFetchablePhoto(name) ? FetchStoredPhoto(m_api, ParaTexts().Text(QStringLiteral("YgZp")), name) : QString();
    if (!local.isEmpty()) {
        // The pop-up keeps its own copy of the picture.
        PicForm& popup = PicPopup();
        popup.PicName->clear();
        popup.PicName->setText(local);
        shown = true;
        QFile::remove(local);
    }
    if (!self)
        return;
    if (!shown)
        PromptWindowApi::PromptMsg(this, QStringLiteral("照片文件读取失败，若需要查看，请再次点击本行！"), 3,
                                   QStringLiteral("提示"));
    setBusy(false);
}

void FrmYgxx::Timer1_Timer()
{
    CmdPrint->setEnabled(YgxxQd->Rows() >= 1);
}

void FrmYgxx::notYetProvided()
{
    PromptWindowApi::DispMsg(kNotYetProvided, 3, QStringLiteral("提示"));
}

EmployeeEditor* FrmYgxx::OpenEditor() const
{
    return m_editor;
}

// Locks or frees the list while an employee is in an editor. The department box is locked too, so
// the list can't be switched under an open entry. The right is tested again on freeing, so that
// closing an editor does not enable buttons the operator may not use.
void FrmYgxx::setEditorOpen(bool open)
{
    const bool granted = m_session.hasRight(kRight);
    for (QWidget* w : {static_cast<QWidget*>(CmdAdd), static_cast<QWidget*>(CmdModify),
                       static_cast<QWidget*>(EditCmd), static_cast<QWidget*>(cmdDel)})
        w->setEnabled(!open && granted);
    ComBm->setEnabled(!open);
}

// Hands the list over to an editor: it notes the editor, the use and the mode for editorClosed,
// locks the list and shows the window. The call returns at once, since the editor is modeless; the
// work goes on when closed() arrives.
void FrmYgxx::openEditor(EmployeeEditor* editor, EditorUse use, const QString& mode)
{
    m_editor = editor;
    m_use = use;
    m_editorMode = mode;
    setEditorOpen(true);
    // The card is the same window at each use. Unique means that a second connection to it can't
    // make one close run the handler twice.
    connect(editor, &EmployeeEditor::closed, this, &FrmYgxx::editorClosed, Qt::UniqueConnection);
    // An editor that goes away without closing must not keep the list locked.
    connect(editor, &QObject::destroyed, this, [this] {
        if (!m_editor)
            setEditorOpen(false);
    });
    editor->ShowOwnedBy(this);
}

// Shows the same editor again with what was typed, after a save that did not go through. m_pending
// is kept, unlike in endEditorUse, so the next attempt is known as a repeat of this one. If the
// editor is gone, the list is freed instead.
void FrmYgxx::reopenEditor()
{
    if (m_editor)
        m_editor->ShowOwnedBy(this);
    else
        setEditorOpen(false);
}

void FrmYgxx::endEditorUse()
{
    // The entry is written or given up: the window's next save names its
    // own place, and finds what an unsettled click of this one left by the
    // employee it holds.
    m_pending.forget();
    const QPointer<EmployeeEditor> editor = m_editor;
    // Cleared before Unload, so that anything Unload sets off finds the list without an editor.
    m_editor = nullptr;
    if (editor) {
        // Drops the closed() and destroyed() connections together. The table editor deletes itself
        // on Unload, and its end must not reach the list any more.
        disconnect(editor, nullptr, this, nullptr);
        editor->Unload();
    }
    setEditorOpen(false);
}

// Decides by the tag what becomes of the entry. Empty means discarded. The new-entry mark in an
// add stores a new employee. Any other text is a stored record and goes to finishChange, even in
// an add, when the number of an existing employee was typed in.
void FrmYgxx::editorClosed()
{
    // A close meanwhile waits for the save's end (WindowBusy).
    const WindowBusy busy(this);
    // An editor that is visible again has been reopened since, so its entry is not finished yet.
    if (!m_editor || m_editor->isVisible())
        return;
    const QString tag = m_editor->Tag();
    if (tag.isEmpty())
        endEditorUse();
    else if (m_use == EditorUse::Add && tag == EmployeeEditor::kNewEntry)
        finishAdd();
    else
        finishChange(tag);
}

void FrmYgxx::CmdAdd_Click()
{
    if (!m_session.hasRight(kRight) || m_editor || m_busy)
        return;
    // A reference to the value kept for the whole run: setting it below also answers the question
    // for later adds.
    QString& mode = StaffInputMode();
    if (mode.isEmpty()) {
        // Any answer but Yes chooses the card, including a box closed without one, if the sink
        // reports that differently.
        const bool table = Messages().showMessage(QStringLiteral("选择表格方式输入新员工信息？"),
                                                  QStringLiteral("请选择输入方式"), MsgButtons::YesNo,
                                                  MsgIcon::Question, this) == MsgAnswer::Yes;
        mode = table ? kTableInput : kCardInput;
    }
    const QString editorMode = mode == kCardInput ? kCardInput : kTableInput;
    EmployeeEditor* editor = MakeEmployeeEditor(editorMode);
    if (!editor) {
        notYetProvided();
        return;
    }
    editor->SetLuru(m_login.UserName());
    // This mark is what editorClosed looks for to store a new employee, and it may also make the
    // editor start empty.
    editor->SetTag(EmployeeEditor::kNewEntry);
    openEditor(editor, EditorUse::Add, editorMode);
}

// Logs and tells what was found out about earlier unconfirmed saves and moves, and takes rows out
// of the grid for employees who left their place. With nothing found there is no message, so it
// can be called after each save. The message waits for the operator, so callers check the window
// afterwards.
void FrmYgxx::reportEarlier(const StaffWrite& w, const QList<StaffRegister::FinishedMove>& finished)
{
    QStringList saved, moved;
    // A finished move without a new number is listed among the saved, with its record; one that
    // was renumbered goes among the moved, with that text.
    for (const StaffRegister::FinishedMove& move : finished) {
        m_login.SaveLogRec(QStringLiteral("删除员工信息"), kRemark.arg(move.department, move.number));
        (move.renumbered.isEmpty() ? saved : moved).append(move.renumbered.isEmpty() ? move.record : move.renumbered);
    }
    // An add (a change) found stored by a later save is logged as any add
    // (change) is; an old number it moved into history as a deletion is.
    for (const auto& [department, number] : w.earlierAdded)
        m_login.SaveLogRec(QStringLiteral("新增员工信息"), kRemark.arg(department, number));
    for (const auto& [department, number] : w.earlierChanged)
        m_login.SaveLogRec(QStringLiteral("修改员工信息"), kRemark.arg(department, number));
    for (const auto& [department, number] : w.earlierIntoHistory)
        m_login.SaveLogRec(QStringLiteral("删除员工信息"), kRemark.arg(department, number));
    for (const auto& [department, number] : w.earlierLeft)
        removePlaceRow(department, number);
    const QString text = StaffFoundText(saved + w.earlierSaved, moved + w.earlierMoved, w.earlierNotSaved);
    // A single save found not stored is enough to turn the message into a warning.
    if (!text.isEmpty())
        Messages().showMessage(text, kKeptFoundTitle, MsgButtons::Ok,
                               w.earlierNotSaved.isEmpty() ? MsgIcon::Information : MsgIcon::Warning, this);
}

// Stores the new employee from the closed editor. Outcomes the clerk can put right or try again
// reopen the editor with its entry; the others end its use. The row appears in the grid only after
// the detail record was written.
void FrmYgxx::finishAdd()
{
    const QPointer<FrmYgxx> self(this);
    const QPointer<EmployeeEditor> editor = m_editor;
    const QString record = editor->GetYgxx();
    const QString department = tavo::TrimBlanks(editor->YgBmText());
    const QString number = tavo::TrimBlanks(editor->YgBhText());
    // Sharing m_pending lets a second try after an unconfirmed one find what the first left
    // behind.
    const StaffWrite w = StaffRegister(m_api, m_login, &m_pending).add(record, department, number, editor->newLocalPhoto());
    if (!self)
        return;
    // Earlier saves are told before this one's result, so the clerk hears of them in the order
    // they were made.
    reportEarlier(w);
    if (!self)
        return;
    if (!editor) {
        setEditorOpen(false);
        return;
    }
    // The number stored can differ from the one typed. Writing it back makes a reopened editor
    // show it and gives the log entry below the right number.
    if (w.renumbered)
        editor->SetYgBhText(w.number);
    // A photo that failed does not end the add; the status below decides about the record by
    // itself.
    if (w.photo == PhotoUpload::Failed)
        reportPhotoFailure();
    switch (w.status) {
    case StaffWriteStatus::NotStoredAgain:
    case StaffWriteStatus::MovedAlready:
        // 否 to storing another employee equal to one found standing: the
        // clerk was told it stands and this entry was not stored.
        endEditorUse();
        return;
    case StaffWriteStatus::Declined:
    case StaffWriteStatus::Incomplete:
    case StaffWriteStatus::NumberTaken:
        // The clerk answered 是 to store the entry: he is told why it was
        // not, and gets it back as typed to put right.
        Messages().showMessage(AddDeclinedReason(w.status, department, number), QStringLiteral("提示"),
                               MsgButtons::Ok, MsgIcon::Warning, this);
        reopenEditor();
        return;
    case StaffWriteStatus::Unanswered:
        // Back to the entry as it was typed; the list goes on waiting.
        reopenEditor();
        return;
    case StaffWriteStatus::DetailFailed:
        Messages().showMessage(kDetailFailed, QStringLiteral("错误"), MsgButtons::Ok, MsgIcon::Critical, this);
        reopenEditor();
        return;
    case StaffWriteStatus::Unconfirmed:
        tellUnconfirmed();
        reopenEditor();
        return;
    // In both cases the detail record is stored, so the add counts as done. A failed summary
    // merely leaves out its success notice.
    case StaffWriteStatus::Written:
    case StaffWriteStatus::SummaryFailed:
        break;
    }
    PromptWindowApi::DispMsg(kDetailWritten, 0, kSuccess);
    if (w.leftoverUnconfirmed)
        tellUnconfirmed();
    if (w.status == StaffWriteStatus::Written) {
        if (m_editorMode == kCardInput)
            PromptWindowApi::PopupMsg(this, QStringLiteral("103"), kSummaryWritten, QStringLiteral("3"), kSuccess);
        else
            PromptWindowApi::DispMsg(kSummaryWritten, 0, kSuccess);
    }
    // If the grid lists exactly this department, one row is enough. Otherwise the department is
    // chosen and read again, which brings the new employee along.
    if (w.department == ComboTag(ComBm))
        appendRecordRow(w.record);
    else
        showDepartment(w.department);
    if (!self)
        return;
    // Department and number are taken from the editor, so this has to come before endEditorUse
    // unloads it.
    if (editor)
        m_login.SaveLogRec(QStringLiteral("新增员工信息"),
                           kRemark.arg(editor->YgBmText(), editor->YgBhText()));
    endEditorUse();
}

void FrmYgxx::CmdModify_Click()
{
    startChange(kCardInput);
}

void FrmYgxx::EditCmd_Click()
{
    startChange(kTableInput);
}

// Opens the stored record of the chosen row in the card or the table editor. The record is read
// afresh instead of being taken from the grid, whose row may be out of date and holds just the
// listed columns. If it can't be had, the editor is unloaded unused.
void FrmYgxx::startChange(const QString& mode)
{
    if (!m_session.hasRight(kRight) || m_editor || m_busy)
        return;
    const int row = YgxxQd->Row();
    if (row <= 0 || row >= YgxxQd->Rows())
        return;
    const int departmentCol = FindGridCol(*YgxxQd, kDepartmentTitle);
    const QString rowDepartment = departmentCol >= 0 ? YgxxQd->TextMatrix(row, departmentCol) : QString();
    // Moves the box to the row's department without listing it, so the tag still says 所有部门 and a
    // later save lists the department. A department not in the box gives -1 and thus an empty
    // text, which skips the read below.
    if (ComBm->currentText() == kAllDepartments)
        ComBm->setCurrentIndex(ComBm->findText(rowDepartment));
    const QString department = ComBm->currentText();
    const QString number = TxtBh->text();
    if (number.isEmpty()) {
        PromptWindowApi::PromptMsg(this, QStringLiteral("请选择要修改的记录,再执行本功能！"), 48,
                                   QStringLiteral("提示"));
        return;
    }
    EmployeeEditor* editor = MakeEmployeeEditor(mode);
    if (!editor) {
        notYetProvided();
        return;
    }
    const QPointer<FrmYgxx> self(this);
    // The editor can go away on its own during the read, so it is guarded apart from the window.
    const QPointer<EmployeeEditor> guard(editor);
    editor->SetLuru(m_login.UserName());
    // A part-timer's row belongs to another department's item.
    CheckedRead stored;
    // Left unread for a part-timer's row; stored then keeps its initial state and the message
    // below explains why he can't be changed here.
    if (!department.isEmpty() && rowDepartment == department)
        stored = ReadChecked(m_api, StaffDatabases::Detail(), department, number);
    if (!self)
        return;
    if (!guard)
        return;
    if (stored.outcome != ReadOutcome::Found || stored.value.isEmpty()) {
        // A move this workstation left unconfirmed may have taken him from
        // here: settled and told first, as where his record is next read.
        if (stored.outcome != ReadOutcome::Failed && settleGoneEmployee(department, number)) {
            // The result is also true when the window has gone, so only the guarded editor is used
            // here and no member of the window.
            if (guard)
                editor->Unload();
            return;
        }
        if (!self || !guard)
            return;
        if (mode == kCardInput)
            PromptWindowApi::PromptMsg(this, QStringLiteral("这是该员工的兼职岗位，或员工信息读取错误,不能修改?"), 0,
                                       kErrorTitle);
        else
            PromptWindowApi::PopupMsg(this, QStringLiteral("103"), QStringLiteral("员工信息读取错误,不能修改?"),
                                      QStringLiteral("3"), kErrorTitle);
        editor->Unload();
        return;
    }
    // The tag keeps the record as it was stored. editorClosed passes it to finishChange, which
    // compares the edited text with it.
    editor->SetTag(stored.value);
    editor->SetYgxx(stored.value);
    // Remembered for finishChange, in case the stored record itself names no department or number.
    m_changeDepartment = department;
    m_changeNumber = number;
    openEditor(editor, EditorUse::Change, mode);
}

// Finds out whether an employee no longer in his place was taken away by a save or move kept
// unconfirmed here. It settles these, tells what was found and drops the row. True means the
// caller has nothing left to do: he is gone, or the window is.
bool FrmYgxx::settleGoneEmployee(const QString& department, const QString& number)
{
    // With nothing kept for this department there is nothing to settle, and the caller gives its
    // own message.
    if (!StaffSavesKept() && KeptMoveNumbers(department, {}).isEmpty())
        return false;
    const QPointer<FrmYgxx> self(this);
    StaffRegister staff(m_api, m_login, &m_pending);
    StaffWrite settled;
    staff.settleEarlier(settled);
    if (!self)
        return true;
    const QList<StaffRegister::FinishedMove> moves = staff.settleFinishedMoves(department, {});
    if (!self)
        return true;
    // A save can have taken him to another place; a move into history is looked for in the loop
    // below.
    bool gone = settled.earlierLeft.contains(std::pair(department, number));
    for (const StaffRegister::FinishedMove& move : moves) {
        if (move.number == number) {
            gone = true;
            removePlaceRow(department, number);
        }
    }
    reportEarlier(settled, moves);
    if (self && settled.status == StaffWriteStatus::Unconfirmed)
        tellUnconfirmed();
    return gone;
}

// Writes the edited record over the loaded one, which also serves adds where a stored employee's
// number was typed in. It works out the old place first, since a new department or number means
// that the old records have to go. Then it reports each part of the result and brings the grid up
// to date.
void FrmYgxx::finishChange(const QString& loaded)
{
    const QPointer<FrmYgxx> self(this);
    const QPointer<EmployeeEditor> editor = m_editor;
    const QString edited = editor->GetYgxx();
    // Nothing changed: nothing to write. The line breaks around a stored
    // value are the store's, not the record's. Saves kept unconfirmed are
    // settled all the same: the employee's own, found standing, are
    // finished by saving the card.
    if (tavo::PrepareRecordValue(edited) == tavo::PrepareRecordValue(loaded)) {
        if (!StaffSavesKept()) {
            endEditorUse();
            return;
        }
        StaffWrite settled;
        StaffRegister(m_api, m_login, &m_pending).settleEarlier(settled);
        if (!self)
            return;
        reportEarlier(settled);
        if (!self)
            return;
        // The entry is given back rather than closed, so that saving it again can settle what is
        // still open.
        if (settled.status == StaffWriteStatus::Unconfirmed) {
            tellUnconfirmed();
            if (self)
                reopenEditor();
            return;
        }
        endEditorUse();
        return;
    }
    // The old place is the loaded record's: the editor may have loaded
    // another stored employee by the number typed into it.
    QString oldNumber = TopLevelValue(loaded, kNumberTitle);
    QString oldDepartment = TopLevelValue(loaded, kDepartmentTitle);
    // In an add the remembered number belongs to some earlier change, so it is not used there and
    // the number stays empty.
    if (oldNumber.isEmpty())
        oldNumber = m_use == EditorUse::Change ? m_changeNumber : QString();
    if (oldDepartment.isEmpty() && m_use == EditorUse::Change) {
        oldDepartment = m_changeDepartment;
    } else if (oldDepartment.isEmpty()) {
        // Where the loaded employee stands decides what the change moves:
        // a lookup that could not be read decides nothing.
        bool read = true;
        // Looks the department up by the number. The flag tells a failed read apart from a number
        // that stands nowhere, as both could come back as an empty text.
        oldDepartment = StaffNumbering(m_api).BhGetBmChecked(oldNumber, read);
        if (!self)
            return;
        if (!read) {
            Messages().showMessage(kOldPlaceUnread, QStringLiteral("错误"), MsgButtons::Ok, MsgIcon::Critical, this);
            reopenEditor();
            return;
        }
    }
    if (!self)
        return;
    // The editor may have gone during the lookup above; the change is then still written, with no
    // new photo.
    const StaffChange c = StaffRegister(m_api, m_login, &m_pending).change(oldDepartment, oldNumber, loaded, edited,
                                                               editor ? editor->newLocalPhoto() : QString());
    if (!self)
        return;
    reportEarlier(c.write);
    if (!self)
        return;
    if (!editor) {
        setEditorOpen(false);
        return;
    }
    const StaffWrite& w = c.write;
    if (w.photo == PhotoUpload::Failed)
        reportPhotoFailure();
    // A number held by someone else or a failed write brings the editor back. A change that was
    // declined, or that has nothing left to do, ends its use.
    switch (w.status) {
    case StaffWriteStatus::NumberTaken:
        Messages().showMessage(QStringLiteral("编号%1已被员工%2使用，不能修改！").arg(w.number, w.holder), kErrorTitle,
                               MsgButtons::Ok, MsgIcon::Critical, this);
        reopenEditor();
        return;
    case StaffWriteStatus::NotStoredAgain:
        // 否 to changing again an employee whose change was found standing:
        // nothing stored, and the clerk was told so.
    case StaffWriteStatus::MovedAlready:
        // The employee opened was found moved away, his move finished and
        // told: the card is done with.
    case StaffWriteStatus::Declined:
        endEditorUse();
        return;
    case StaffWriteStatus::Unanswered:
    case StaffWriteStatus::Incomplete:
    case StaffWriteStatus::DetailFailed:
        Messages().showMessage(kDetailFailed, QStringLiteral("错误"), MsgButtons::Ok, MsgIcon::Critical, this);
        reopenEditor();
        return;
    case StaffWriteStatus::Unconfirmed:
        tellUnconfirmed();
        reopenEditor();
        return;
    // As with an add, the detail record decides: the change counts as done even if the summary was
    // not written.
    case StaffWriteStatus::Written:
    case StaffWriteStatus::SummaryFailed:
        break;
    }
    PromptWindowApi::DispMsg(kDetailWritten, 0, kSuccess);
    if (w.status == StaffWriteStatus::Written)
        PromptWindowApi::DispMsg(kSummaryWritten, 0, kSuccess);
    if (w.leftoverUnconfirmed)
        tellUnconfirmed();
    // The row of the old number goes only when reportHistoryMove says the move is complete;
    // otherwise it stays for another try.
    if (c.moved && reportHistoryMove(c.move, oldDepartment, oldNumber))
        removeNumberRow(oldNumber);
    // The record now lies elsewhere, and the two old records were deleted one by one, so each has
    // its own notice. When the outcome is unknown, neither is called a failure; the unconfirmed
    // message stands in for both.
    if (c.oldDeleted) {
        const QString prompt = QStringLiteral("提示");
        if (c.oldSummaryDeleted)
            PromptWindowApi::DispMsg(QStringLiteral("员工原有简明信息删除成功!"), 0, prompt);
        else if (!c.oldUnconfirmed)
            PromptWindowApi::PopupMsg(this, QStringLiteral("103"), QStringLiteral("员工原有简明信息无法删除!"),
                                      QStringLiteral("3"), prompt);
        if (c.oldDetailDeleted)
            PromptWindowApi::DispMsg(QStringLiteral("员工原有详细信息删除成功!"), 0, prompt);
        else if (!c.oldUnconfirmed)
            PromptWindowApi::PopupMsg(this, QStringLiteral("103"), QStringLiteral("员工原有详细信息无法删除!"),
                                      m_editorMode == kCardInput ? QStringLiteral("0") : QStringLiteral("3"), prompt);
        // Not known whether an old record went: the next save settles it.
        if (c.oldUnconfirmed)
            tellUnconfirmed();
    }
    // The changed row is not updated in place: the old one is removed by its number and the new
    // one is added at the end. If another list is shown, the employee's department is read afresh.
    if (w.department == ComboTag(ComBm)) {
        removeNumberRow(w.number);
        appendRecordRow(w.record);
    } else {
        showDepartment(w.department);
        if (!self)
            return;
    }
    AutoFitGrid(*YgxxQd);
    // Reads the editor's boxes, so it must run before endEditorUse.
    if (editor)
        m_login.SaveLogRec(QStringLiteral("修改员工信息"), kRemark.arg(editor->YgBmText(), editor->YgBhText()));
    endEditorUse();
}

void FrmYgxx::tellUnconfirmed()
{
    Messages().showMessage(SaveUnconfirmedText(), kSaveUnconfirmedTitle, MsgButtons::Ok, MsgIcon::Warning, this);
}

void FrmYgxx::reportPhotoFailure()
{
    PromptWindowApi::PopupMsg(this, QStringLiteral("103"), QStringLiteral("员工照片上传失败，照片未保存！"),
                              QStringLiteral("3"), kErrorTitle);
}

// Adds the record as the last row and gives it its running number in the first column.
void FrmYgxx::appendRecordRow(const QString& record)
{
    UpdateGridRow(record, *YgxxQd, QString(), -1);
    const int last = YgxxQd->Rows() - 1;
    // The number is the row index filled to three digits: row 7 gives 007 and row 123 gives 123.
    // With titles alone, last is 0 and the test above keeps the title cell from being overwritten.
    if (last >= 1)
        YgxxQd->SetTextMatrix(last, 0, QStringLiteral("%1").arg(last, 3, 10, QLatin1Char('0')));
    // A new row shows its cells in full, as a loaded list does.
    AutoFitGrid(*YgxxQd);
}

// Removes the first row with this number, if there is one. It stops there, because the rows below
// have moved up and the loop's index no longer fits them.
void FrmYgxx::removeNumberRow(const QString& number)
{
    const int numberCol = FindGridCol(*YgxxQd, kNumberTitle);
    if (numberCol < 0)
        return;
    for (int r = 1; r < YgxxQd->Rows(); ++r) {
        if (YgxxQd->TextMatrix(r, numberCol) == number) {
            DeleteGridRow(*YgxxQd, r, 0);
            return;
        }
    }
}

// Removes an employee's row only where department and number both match, so that his row in
// another department stays when he has merely changed place.
void FrmYgxx::removePlaceRow(const QString& department, const QString& number)
{
    const int numberCol = FindGridCol(*YgxxQd, kNumberTitle);
    const int departmentCol = FindGridCol(*YgxxQd, kDepartmentTitle);
    if (numberCol < 0)
        return;
    for (int r = 1; r < YgxxQd->Rows(); ++r) {
        // Without a department column the box's tag stands for the rows' department. If the tag is
        // empty or 所有部门, no row matches and the grid is left alone.
        const bool there = departmentCol >= 0 ? YgxxQd->TextMatrix(r, departmentCol) == department
                                              : ComboTag(ComBm) == department;
        if (there && YgxxQd->TextMatrix(r, numberCol) == number) {
            DeleteGridRow(*YgxxQd, r, 0);
            return;
        }
    }
}

// Chooses the department in the box and lists it, adding it first if the box does not have it yet.
void FrmYgxx::showDepartment(const QString& department)
{
    int index = ComBm->findText(department);
    // With four entries the new one takes place 3 and 所有部门 moves to 4, so that it stays last.
    if (index < 0) {
        // A department created since the list was opened: before 所有部门.
        index = std::max(0, ComBm->count() - 1);
        ComBm->insertItem(index, department);
    }
    ComBm->setCurrentIndex(index);
    // Called directly because setCurrentIndex does not emit activated. It reads from the server,
    // so the window may be gone on return.
    ComBm_Click();
}

// Moves the chosen employee into history after asking. The checks come first: a single department
// must be listed, a row chosen, and the row must belong to that department. What is stored of him
// is then read before the question, since he may be gone already or half moved.
void FrmYgxx::cmdDel_Click()
{
    // A close meanwhile waits for the save's end (WindowBusy).
    const WindowBusy busy(this);
    if (!m_session.hasRight(kRight) || m_editor || m_busy)
        return;
    const QString listed = ComBm->currentText();
    if (listed.isEmpty())
        return;
    const QString prompt = QStringLiteral("提示");
    if (listed == kAllDepartments) {
        PromptWindowApi::PromptMsg(this, QStringLiteral("请先选择具体部门，再删除相应的员工信息，减少误操作！"), 0, prompt);
        return;
    }
    const int row = YgxxQd->Row();
    if (row < 1 || row >= YgxxQd->Rows()) {
        PromptWindowApi::PromptMsg(this, QStringLiteral("请选择要删除的记录！"), 48, prompt);
        return;
    }
    const int departmentCol = FindGridCol(*YgxxQd, kDepartmentTitle);
    const QString rowDepartment = departmentCol >= 0 ? YgxxQd->TextMatrix(row, departmentCol) : QString();
    const QString number = TxtBh->text();
    if (number.isEmpty())
        return;
    // A part-timer's row: the records lie in the home department's item.
    if (rowDepartment != listed) {
        PromptWindowApi::PromptMsg(this, QStringLiteral("这是该员工的兼职岗位，请在其所在部门删除！"), 3, prompt);
        return;
    }
    const QPointer<FrmYgxx> self(this);
    // Keeps a second click from starting another deletion while the reads let events run. Each
    // case below that still has its window reaches the last line, which enables the button again.
    cmdDel->setEnabled(false);
    // What stands of him is read first: a move an earlier click left
    // unconfirmed may have finished, or be half-done.
    using Kind = StaffRegister::Deletion::Kind;
    const StaffRegister::Deletion found = StaffRegister(m_api, m_login, &m_pending).deletion(rowDepartment, number);
    if (!self)
        return;
    switch (found.kind) {
    case Kind::Unread:
        // Nothing is known to have failed: a move this workstation left
        // unconfirmed is still not known, any other deletion can be tried
        // again.
        if (found.kept)
            PromptWindowApi::PopupMsg(this, QStringLiteral("103"), SaveUnconfirmedText(), QStringLiteral("3"),
                                      kSaveUnconfirmedTitle);
        else
            PromptWindowApi::PopupMsg(this, QStringLiteral("103"), kStaffReadRetry, QStringLiteral("3"), prompt);
        break;
    case Kind::Missing:
        PromptWindowApi::PopupMsg(this, QStringLiteral("103"), kDeleteFailed, QStringLiteral("3"), prompt);
        break;
    case Kind::Moved: {
        // Moved already: the list drops him. A move this workstation left
        // unconfirmed is told as found and logged as its click would have.
        const QString who = number + (found.name == number ? QString() : QLatin1Char(' ') + found.name);
        removeNumberRow(number);
        TxtBh->clear();
        TxtXm->clear();
        if (found.kept) {
            m_login.SaveLogRec(QStringLiteral("删除员工信息"), kRemark.arg(listed, number));
            TellKeptSavesSettled({QStringLiteral("删除员工") + who}, {}, this);
        } else {
            PromptWindowApi::PopupMsg(this, QStringLiteral("103"), kAlreadyMoved.arg(who), QStringLiteral("3"),
                                      prompt);
        }
        if (!self)
            return;
        break;
    }
    // A half-done move is asked about and carried out like a new one; moveToHistory goes on from
    // what still stands.
    case Kind::Listed:
    case Kind::Unfinished:
        if (Messages().showMessage(QStringLiteral("确认要删除员工:%1 的所有信息吗？").arg(found.name),
                                   QStringLiteral("注意"), MsgButtons::OkCancel, MsgIcon::Warning,
                                   this) == MsgAnswer::Ok) {
            const bool moved = MoveStaffToHistory(listed, number);
            if (!self)
                return;
            // The row and the two boxes are cleared only after a complete move. After a failure
            // they stay, so the clerk can try again at once.
            if (moved) {
                removeNumberRow(number);
                TxtBh->clear();
                TxtXm->clear();
            }
        }
        break;
    }
    cmdDel->setEnabled(m_session.hasRight(kRight) && !m_editor);
}

// Moves the employee's records and reports the result. False can also mean that the window is
// gone, so the caller checks that before it uses the answer.
bool FrmYgxx::MoveStaffToHistory(const QString& department, const QString& number)
{
    const QPointer<FrmYgxx> self(this);
    const HistoryMove move = StaffRegister(m_api, m_login, &m_pending).moveToHistory(department, number);
    if (!self)
        return false;
    return reportHistoryMove(move, department, number);
}

// Tells the clerk how a move into history ended and logs a finished one. True comes back only for
// a complete move, which lets the callers drop the row. It serves both a deletion and a change
// that sent the old records to history.
bool FrmYgxx::reportHistoryMove(const HistoryMove& move, const QString& department, const QString& number)
{
    using Status = HistoryMove::Status;
    const QString prompt = QStringLiteral("提示");
    // Stays empty for a finished move alone; the unconfirmed case leaves the switch by itself, as
    // it is neither success nor failure.
    QString failure;
    switch (move.status) {
    case Status::Moved: break;
    case Status::SummaryMissing: failure = QStringLiteral("没有找到该员工的简明信息，不能删除！"); break;
    case Status::ReadFailed: failure = kStaffReadRetry; break;
    case Status::SummaryHistoryFailed:
        failure = QStringLiteral("简明信息无法存入简明历史纪录库，员工信息未删除！");
        break;
    case Status::DetailHistoryFailed: failure = QStringLiteral("信息无法存入历史纪录库，员工信息未删除！"); break;
    case Status::SummaryDeleteFailed: failure = kDeleteFailed; break;
    case Status::DetailDeleteFailed: failure = QStringLiteral("简明信息已删除，详细信息删除失败！"); break;
    case Status::Unconfirmed:
        // The next deletion settles it first and finishes what is left.
        PromptWindowApi::PopupMsg(this, QStringLiteral("103"), SaveUnconfirmedText(), QStringLiteral("3"),
                                  kSaveUnconfirmedTitle);
        return false;
    }
    if (!failure.isEmpty()) {
        PromptWindowApi::PopupMsg(this, QStringLiteral("103"), failure, QStringLiteral("3"), prompt);
        return false;
    }
    PromptWindowApi::DispMsg(QStringLiteral("简明信息删除成功！"), kHistoryNoticeSeconds, prompt);
    PromptWindowApi::DispMsg(QStringLiteral("简明信息删除后成功存入简明历史纪录库中！"), kHistoryNoticeSeconds, prompt);
    // The two detail notices are left out when the move did not take a detail record along.
    if (move.detailMoved) {
        PromptWindowApi::DispMsg(QStringLiteral("信息删除成功！"), kHistoryNoticeSeconds, prompt);
        PromptWindowApi::DispMsg(QStringLiteral("信息删除后成功存入历史纪录库中！"), kHistoryNoticeSeconds, prompt);
    }
    m_login.SaveLogRec(QStringLiteral("删除员工信息"), kRemark.arg(department, number));
    return true;
}

// Runs a query window's function with this window locked and marked busy. The query can let events
// run and the window may be gone when it returns. Enabling the window again does not enable
// buttons that were disabled on their own, such as those without the right.
void FrmYgxx::runQuery(void (*query)(QWidget*))
{
    if (m_busy)
        return;
    const QPointer<FrmYgxx> self(this);
    setEnabled(false);
    setBusy(true);
    query(this);
    if (!self)
        return;
    setBusy(false);
    setEnabled(true);
}

void FrmYgxx::Scancmd_Click()
{
    runQuery(&frmManRecord::YgxxQuery);
}

void FrmYgxx::HistCmd_Click()
{
    runQuery(&frmManRecord::YglsxxQuery);
}

// One press leads to a preview if the chooser says that a format is ready; otherwise press() has
// dealt with the click. A grid with titles alone prints nothing.
void FrmYgxx::cmdSinglePrint_Click()
{
    if (YgxxQd->Rows() <= 1)
        return;
    if (m_formats->press())
        PrintCard(PrtOutput::Preview);
}

// A double-click on a format counts as a press of the print button.
void FrmYgxx::DygsQd_DblClick()
{
    cmdSinglePrint_Click();
}

// Prints straight away, without the preview. When no format is chosen, it makes sure that the
// chooser is open and prints nothing.
void FrmYgxx::cmdSinglePrint_DblClick()
{
    if (YgxxQd->Rows() <= 1)
        return;
    if (m_formats->chosen().isEmpty()) {
        if (!m_formats->shown())
            m_formats->press();
        return;
    }
    m_formats->hide();
    PrintCard(PrtOutput::Direct);
}

// Prints one page in the chosen format, to the preview or directly. It returns false when no
// format is chosen, after the chooser has been hidden.
bool FrmYgxx::PrintCard(PrtOutput output, PrtPageSink* sink)
{
    m_formats->hide();
    const QString format = m_formats->chosen();
    if (format.isEmpty())
        return false;
    // The format's title and head only: the list's print names no employee.
    const auto writePage = [](const QString& formatText, int) {
        float y = 0;
        PrintPrtSection(formatText, y, QStringLiteral("标题"));
        PrintPrtSection(formatText, y, QStringLiteral("表头"));
    };
    return PrtSequence(m_api, PrintFormatChooser::Database(), format, 1, writePage, output, QStringLiteral(" "),
                       QStringLiteral(" "), sink);
}

// Takes over double-clicks on the print button and the format box. Returning true keeps the event
// from the widget, so the button doesn't count it as another press. The handler is started by a
// zero timer and runs after the filter has returned.
bool FrmYgxx::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == cmdSinglePrint) {
            ServerSingleShot(0, this, &FrmYgxx::cmdSinglePrint_DblClick);
            return true;
        }
        if (watched == DygsQd) {
            // After the events the double-click left pending.
            ServerSingleShot(0, this, &FrmYgxx::DygsQd_DblClick);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Refuses to close while an editor is in use, as the editor is owned by this window and its entry
// would be lost with it.
void FrmYgxx::closeEvent(QCloseEvent* event)
{
    // Waiting for an editor whose entry is still to be written.
    if (m_editor) {
        event->ignore();
        return;
    }
    // Comes after the editor check, so a refused close leaves the camera connected for the editor
    // still in use.
    Cam().CamDisConnect();
    QWidget::closeEvent(event);
}

}  // namespace hostra

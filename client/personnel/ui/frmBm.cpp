/*
 * Lists the departments in a grid and adds or deletes one through DepartmentRegister. Both changes
 * follow one path: check the name, lock the window, call the register, unlock, tell what became of
 * earlier unconfirmed changes, then report this one. The window may be destroyed while a server
 * call or message box is running, so the methods hold a QPointer to it and test it before they go
 * on. A timer switches the buttons, while the labels and Enter reach the same slots without that
 * switch, so the slots make their own checks.
 */
#include "client/personnel/ui/frmBm.h"

#include "client/common/rules/SettledWrite.h"
#include "client/common/ui/GridFit.h"
#include "client/common/ui/PromptWindowApi.h"
#include "client/common/ui/SaveUnconfirmed.h"
#include "client/common/ui/WindowHelpers.h"
#include "client/core/LoginState.h"
#include "client/core/ProtocolApi.h"
#include "client/personnel/rules/DepartmentRegister.h"
#include "client/personnel/rules/StaffDatabases.h"
#include "client/personnel/rules/StaffDirectory.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/ImageButton.h"
#include "shared/text/TextUtil.h"
#include "shared/ui/MessageSink.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace hostra {

namespace {

constexpr int kCentred = 4;  // centre horizontally and vertically
constexpr int kExplodeSteps = 1000;
const QString kFailed = QStringLiteral("失败");
const QString kNotice = QStringLiteral("提示");

void Tell(QWidget* owner, const QString& text, const QString& title, tavo::ui::MsgIcon icon = tavo::ui::MsgIcon::None)
{
    tavo::ui::Messages().showMessage(text, title, tavo::ui::MsgButtons::Ok, icon, owner);
}

QString Code(int code)
{
    return QLatin1Char(' ') + QString::number(code);
}

}  // namespace

frmBm::frmBm(QWidget* owner) : frmBm(Protocol(), CurrentLogin(), owner) {}

frmBm::frmBm(ProtocolApi& api, LoginState& login, QWidget* owner)
    : QWidget(owner, Qt::Window), m_api(api), m_login(login)
{
    setObjectName(QStringLiteral("frmBm"));
    setWindowTitle(kCaption);

    Frame1 = new QGroupBox(QStringLiteral("所有部门"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setToolTip(QStringLiteral("公司若没分部门，应将公司名称作为部门名称添加到列表框，才可以添加员工信息！"));
    Bmqd = new FlexGrid(Frame1);
    Bmqd->setObjectName(QStringLiteral("Bmqd"));
    Bmqd->setToolTip(QStringLiteral("本公司所有部门列表！"));
    auto* frameLayout = new QVBoxLayout(Frame1);
    frameLayout->addWidget(Bmqd);

    Label1 = new QLabel(QStringLiteral("部门名称"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Bmmc = new QLineEdit(this);
    Bmmc->setObjectName(QStringLiteral("Bmmc"));
    Bmmc->setToolTip(QStringLiteral("部门的全名称，不要有空格等特殊字符。"));
    CmdAddBm = new ImageButton(style()->standardIcon(QStyle::SP_FileDialogNewFolder),
                               QStringLiteral("按照输入的信息增加一个新部门。"), this);
    CmdAddBm->setObjectName(QStringLiteral("CmdAddBm"));
    LbAdd = new QLabel(QStringLiteral("增加部门"), this);
    LbAdd->setObjectName(QStringLiteral("LbAdd"));
    CmdDelBm = new ImageButton(style()->standardIcon(QStyle::SP_TrashIcon),
                               QStringLiteral("删除选定的部门，当然只有该部门没有任何员工信息的情况下才能执行本操作。"),
                               this);
    CmdDelBm->setObjectName(QStringLiteral("CmdDelBm"));
    LbDel = new QLabel(QStringLiteral("删除部门"), this);
    LbDel->setObjectName(QStringLiteral("LbDel"));
    // The labels act whatever the buttons' state.
    LbAdd->installEventFilter(this);
    LbDel->installEventFilter(this);

    auto* entry = new QGridLayout;
    entry->addWidget(Label1, 0, 0);
    entry->addWidget(Bmmc, 0, 1, 1, 3);
    entry->addWidget(CmdAddBm, 1, 0);
    entry->addWidget(LbAdd, 1, 1);
    entry->addWidget(CmdDelBm, 1, 2);
    entry->addWidget(LbDel, 1, 3);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Frame1, 1);
    layout->addLayout(entry);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    connect(Timer1, &QTimer::timeout, this, &frmBm::Timer1_Timer);
    connect(CmdAddBm, &QAbstractButton::clicked, this, &frmBm::CmdAddBm_Click);
    connect(CmdDelBm, &QAbstractButton::clicked, this, &frmBm::CmdDelBm_Click);
    // Enter adds; the key goes on to the box as typed.
    connect(Bmmc, &QLineEdit::returnPressed, this, &frmBm::CmdAddBm_Click);

    resize(360, 420);
    settleKeptAtOpening();
    LoadBmQd();
    Timer1->start(kTimerMs);
    // The first tick comes only after 500 ms, so the buttons get their state here at once.
    Timer1_Timer();
}

void frmBm::settleKeptAtOpening()
{
    // What this workstation's department window left unconfirmed, settled
    // and told before the list shows the departments.
    const QPointer<frmBm> self(this);
    DepartmentRegister departments(m_api);
    const bool settled = departments.settleEarlier();
    if (!self)
        return;
    reportEarlier(departments);
    // Earlier changes that could still not be settled are warned about after the settled ones have
    // been told.
    if (self && !settled)
        Tell(this, SaveUnconfirmedText(), kSaveUnconfirmedTitle, tavo::ui::MsgIcon::Warning);
}

void frmBm::reportEarlier(const DepartmentRegister& departments)
{
    // Logged before the box opens, so the records are written even if the window is gone by the
    // time the box closes; callers test their pointer after this call for that reason.
    for (const QString& name : departments.earlierAdded())
        m_login.SaveLogRec(QStringLiteral("修改创建部门成功"), QStringLiteral("操作部门：") + name);
    for (const QString& name : departments.earlierRemoved())
        m_login.SaveLogRec(QStringLiteral("删除部门"), QStringLiteral("操作部门：") + name);
    TellKeptSavesSettled(departments.earlierSaved(), departments.earlierNotSaved(), this);
}

void frmBm::setBusy(bool busy)
{
    // Flag, grid and cursor change together, so a setBusy(true) needs its setBusy(false) wherever
    // the window still exists.
    m_busy = busy;
    Bmqd->SetBusy(busy);
    if (busy)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

void frmBm::LoadBmQd()
{
    const QPointer<frmBm> self(this);
    setBusy(true);
    // An existing database is no failure; the answer is not looked at.
    m_api.CreateDatabase(StaffDatabases::Summary());
    if (!self)
        return;
    const CheckedList read = StaffDirectory(m_api).departmentsChecked();
    if (!self)
        return;
    const QStringList& departments = read.entries;
    Bmqd->Clear();
    Bmqd->SetCols(2);
    // Row 0 holds the headings, so three departments make four rows, and department r - 1 stands
    // in row r.
    Bmqd->SetRows(1 + int(departments.size()));
    Bmqd->SetColAlignment(0, kCentred);
    Bmqd->SetColAlignment(1, kCentred);
    Bmqd->SetTextMatrix(0, 0, QStringLiteral("序号"));
    Bmqd->SetTextMatrix(0, 1, QStringLiteral("部门名称"));
    for (int r = 1; r <= departments.size(); ++r) {
        Bmqd->SetTextMatrix(r, 0, QString::number(r));
        Bmqd->SetTextMatrix(r, 1, departments.at(r - 1));
    }
    // Busy ends before a failed read is told, so that box does not keep the window busy while it
    // waits for the operator.
    setBusy(false);
    AutoFitGrid(*Bmqd);
    if (!read.answered())
        Tell(this, QStringLiteral("部门清单读取失败，部门没有列出，请重新打开！"), QStringLiteral("错误"),
             tavo::ui::MsgIcon::Critical);
}

void frmBm::Timer1_Timer()
{
    // A one-character name leaves the add button off; row 0 is the heading line, so deleting needs
    // row 1 or later.
    CmdAddBm->setEnabled(Bmmc->text().size() > 1);
    CmdDelBm->setEnabled(Bmqd->Row() >= 1);
}

bool frmBm::acceptName(const QString& name)
{
    if (IsAcceptableDepartmentName(name))
        return true;
    Tell(this, QStringLiteral("部门名称不合法：") + name, kFailed);
    return false;
}

void frmBm::CmdAddBm_Click()
{
    // A close meanwhile waits for the save's end (WindowBusy).
    const WindowBusy busy(this);
    // Button, label and Enter all lead here, so a second call while a server call is running is
    // turned away.
    if (m_busy)
        return;
    // Trimmed before the check, so the name that is judged is also the one that is sent, shown and
    // logged.
    const QString name = tavo::TrimSpaces(Bmmc->text());
    if (!acceptName(name))
        return;
    const QPointer<frmBm> self(this);
    setEnabled(false);
    setBusy(true);
    DepartmentRegister departments(m_api);
    const int code = departments.add(name);
    if (!self)
        return;
    setBusy(false);
    setEnabled(true);
    reportEarlier(departments);
    if (!self)
        return;
    // Asked before the code is looked at: an unconfirmed add is reported neither as done nor as
    // failed, and the typed name and the list stay as they are.
    if (departments.unconfirmed()) {
        Tell(this, SaveUnconfirmedText(), kSaveUnconfirmedTitle, tavo::ui::MsgIcon::Warning);
        return;
    }
    if (code != 0) {
        // Nothing is undone: an item made in one database stays for the
        // operator to see.
        Tell(this, QStringLiteral("不能增加部门：") + name + QStringLiteral("，请检查部门名称是否有重复或错误!代码:") + Code(code),
             kFailed);
        return;
    }
    PromptWindowApi::PromptMsg(this, QStringLiteral("成功增加部门：") + name, 3, QStringLiteral("成功"));
    LoadBmQd();
    if (!self)
        return;
    Bmmc->clear();
    // The name was taken before the server call, as the box is already empty by now.
    m_login.SaveLogRec(QStringLiteral("修改创建部门成功"), QStringLiteral("操作部门：") + name);
}

void frmBm::CmdDelBm_Click()
{
    // A close meanwhile waits for the save's end (WindowBusy).
    const WindowBusy busy(this);
    if (m_busy)
        return;
    const int row = Bmqd->Row();
    // The name to delete comes from the grid, not from the typing box; a row outside the grid
    // gives an empty name instead of a read beyond its rows.
    const QString name = row >= 0 && row < Bmqd->Rows() ? Bmqd->TextMatrix(row, 1) : QString();
    if (!acceptName(name))
        return;
    const QPointer<frmBm> self(this);
    setEnabled(false);
    setBusy(true);
    DepartmentRegister departments(m_api);
    const DepartmentContent content = departments.content(name);
    if (!self)
        return;
    // Only Empty lets the deletion go on. A department with records and one whose records could
    // not be read are both refused, with different messages, after the window has been unlocked.
    if (content != DepartmentContent::Empty) {
        setBusy(false);
        setEnabled(true);
        if (content == DepartmentContent::HoldsRecords)
            Tell(this,
                 QStringLiteral("删除该部门，其下的员工信息也将删除，该部门非空，先删除员工信息，方可进行本操作！"),
                 QStringLiteral("禁止"));
        else
            Tell(this, QStringLiteral("部门员工信息无法读取，不能删除！"), kNotice, tavo::ui::MsgIcon::Warning);
        return;
    }
    const int code = departments.remove(name);
    if (!self)
        return;
    setBusy(false);
    setEnabled(true);
    reportEarlier(departments);
    if (!self)
        return;
    if (departments.unconfirmed()) {
        Tell(this, SaveUnconfirmedText(), kSaveUnconfirmedTitle, tavo::ui::MsgIcon::Warning);
    } else if (code != 0) {
        Tell(this, QStringLiteral("部门名称信息删除失败！代码:") + Code(code), kNotice, tavo::ui::MsgIcon::Warning);
    } else {
        // Back in the box, so that it can be added again at once.
        Bmmc->setText(name);
        m_login.SaveLogRec(QStringLiteral("删除部门"), QStringLiteral("操作部门：") + name);
    }
    // Read again after all three outcomes, the unconfirmed and failed ones included, so the grid
    // is brought up to what the database now holds.
    LoadBmQd();
}

void frmBm::closeEvent(QCloseEvent* event)
{
    Timer1->stop();
    QWidget::closeEvent(event);
}

void frmBm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Qt sends a show event again when a hidden window is shown once more; the flag keeps the
    // opening effect to the first time.
    if (m_shown)
        return;
    m_shown = true;
    ExplodeWindow(this, kExplodeSteps);
}

bool frmBm::eventFilter(QObject* watched, QEvent* event)
{
    // A left release on a label runs the same slot as its button and is consumed here; other
    // events go to the base class.
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == LbAdd) {
            LbAdd_Click();
            return true;
        }
        if (watched == LbDel) {
            LbDel_Click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace hostra

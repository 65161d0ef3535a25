#include "client/personnel/ui/FrmYgxx.h"

#include "client/common/rules/CategoryRules.h"
#include "client/common/ui/GridFit.h"
#include "client/common/ui/GridRows.h"
#include "client/common/ui/GridSort.h"
#include "client/common/ui/ListHelpers.h"
#include "client/common/ui/PromptWindowApi.h"
#include "client/common/ui/QuickEntry.h"
#include "client/core/AppPaths.h"
#include "client/core/LoginSession.h"
#include "client/core/LoginState.h"
#include "client/core/ParameterSet.h"
#include "client/core/ProtocolApi.h"
#include "client/devices/ui/AutoCam.h"
#include "client/devices/ui/PicForm.h"
#include "client/devices/ui/ShowStoredPhoto.h"
#include "client/personnel/rules/StaffDirectory.h"
#include "client/personnel/rules/StaffListLayout.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/ImageButton.h"
#include "shared/text/TextUtil.h"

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
    return IsBarePhotoName(name) && !name.contains(QLatin1Char(':'));
}

}  // namespace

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

    resize(900, 560);
    Form_Load();
}

void FrmYgxx::setBusy(bool busy)
{
    m_busy = busy;
    YgxxQd->SetBusy(busy);
    if (busy)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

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
    const QStringList departments = StaffDirectory(m_api).departments();
    if (!self)
        return;
    ComBm->addItems(departments);
    ComBm->addItem(kAllDepartments);
    ComBm->setCurrentIndex(-1);
    SetComboTag(ComBm, QString());
    // The department order knows every listed department.
    QStringList known;
    for (const QString& entry : m_bmTmp)
        known.append(tavo::TrimSpaces(entry));
    for (const QString& department : departments) {
        const QString name = tavo::TrimSpaces(department);
        if (!known.contains(name)) {
            known.append(name);
            m_bmTmp.append(name);
        }
    }
    setBusy(false);
    SetComboDropHeight(this, ComBm);
    SetComboDropHeight(this, DygsQd);
    Timer1_Timer();
}

void FrmYgxx::LayOutGrid()
{
    const QStringList titles = StaffListTitles(m_btTmp);
    YgxxQd->Clear();
    YgxxQd->SetRows(1);
    YgxxQd->SetCols(int(titles.size()));
    YgxxQd->Matrix().SetRowTexts(0, titles);
    YgxxQd->SetColAlignment(0, kCentred);
    YgxxQd->SetColAlignment(1, kCentred);
    if (m_btTmp.isEmpty()) {
        for (int c = 2; c < YgxxQd->Cols(); ++c)
            YgxxQd->SetColAlignment(c, kLeft);
    }
    AutoFitGrid(*YgxxQd);
}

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
    YgxxQd->Matrix().SetRowTexts(row, StaffListRow(YgxxQd->Matrix().RowTexts(0), row, record));
    AutoFitGrid(*YgxxQd);
}

void FrmYgxx::ComBm_Click()
{
    if (m_busy)
        return;
    const QPointer<FrmYgxx> self(this);
    ComBm->setEnabled(false);
    const QString department = ComBm->currentText();
    if (!department.isEmpty()) {
        setBusy(true);
        YgqdFrm->setTitle(department + kListCaption);
        YgxxQd->SetRows(1);
        TxtBh->clear();
        TxtXm->clear();
        const QStringList departments = listedDepartments();
        // The reads let events run; the sink stops once the grid is gone.
        const QPointer<FlexGrid> grid(YgxxQd);
        const StaffDirectory::RecordSink row = [&self, &grid](const QString&, const QString& record) {
            if (!self || !grid)
                return false;
            self->appendRow(record);
            return true;
        };
        StaffDirectory directory(m_api);
        if (department == kAllDepartments) {
            // Everyone under the home department; no part-timer search.
            for (const QString& each : departments) {
                directory.forEachOwnEmployee(each, row);
                if (!self)
                    return;
            }
        } else {
            directory.forEachOwnEmployee(department, row);
            if (!self)
                return;
            directory.forEachPartTimer(department, departments, row);
            if (!self)
                return;
        }
        setBusy(false);
    }
    SetComboTag(ComBm, department);
    ComBm->setEnabled(true);
}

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
    for (int r = 0; r < rows.size(); ++r)
        cells.SetRowTexts(r + 1, rows.at(r));
}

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
    if (self)
        EnsureRowVisible(*YgxxQd);
}

void FrmYgxx::showPhoto(int row, int col)
{
    const QString name = YgxxQd->TextMatrix(row, col);
    if (name.isEmpty())
        return;
    const QPointer<FrmYgxx> self(this);
    setBusy(true);
    bool shown = false;
    // The name comes from record data: only a file of the photo folder is
    // fetched, and only into the client's work folder.
    const QString local = IsFetchablePhoto(name) ? AppPaths::localFileFor(name) : QString();
    if (!local.isEmpty()) {
        const bool received = m_api.DownloadFile(ParaTexts().Text(QStringLiteral("YgZp")) + name, local) == 0;
        if (received) {
            // The pop-up keeps its own copy of the picture.
            PicForm& popup = PicPopup();
            popup.PicName->clear();
            popup.PicName->setText(local);
            shown = true;
        }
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

void FrmYgxx::CmdAdd_Click()
{
    notYetProvided();
}

void FrmYgxx::CmdModify_Click()
{
    notYetProvided();
}

void FrmYgxx::EditCmd_Click()
{
    notYetProvided();
}

void FrmYgxx::cmdDel_Click()
{
    notYetProvided();
}

void FrmYgxx::Scancmd_Click()
{
    notYetProvided();
}

void FrmYgxx::HistCmd_Click()
{
    notYetProvided();
}

void FrmYgxx::CmdPrint_Click()
{
    notYetProvided();
}

void FrmYgxx::Tj_cmd_Click()
{
    notYetProvided();
}

void FrmYgxx::cmdSinglePrint_Click()
{
    notYetProvided();
}

void FrmYgxx::closeEvent(QCloseEvent* event)
{
    if (m_busy) {
        event->ignore();
        return;
    }
    Cam().CamDisConnect();
    QWidget::closeEvent(event);
}

}  // namespace hostra

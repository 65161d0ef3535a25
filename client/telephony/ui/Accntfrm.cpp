/*
 * Builds the call-accounting window with its six pages, loads the settings and tables into it, and
 * handles the parameter page. The constructor creates the widgets page by page and then runs
 * Form_Load, which reads the settings first, because they name the databases, then the extension
 * and rate tables, and starts the timers last. The grids hold the loaded tables, and
 * m_unreadTables records the ones that failed. Calls that wait for the server or show a message
 * may outlive the window, so they are followed by a test of a QPointer before members are used
 * again.
 */
#include "client/telephony/ui/Accntfrm.h"

#include "client/common/ui/GridFit.h"
#include "client/common/ui/ListHelpers.h"
#include "client/common/ui/RecordGridIo.h"
#include "client/core/ClockService.h"
#include "client/core/EventPump.h"
#include "client/core/ProtocolApi.h"
#include "client/core/ServerTicks.h"
#include "client/telephony/rules/AccntConfig.h"
#include "client/telephony/rules/ConfigLines.h"
#include "client/telephony/rules/ExtensionRules.h"
#include "client/telephony/rules/RateTables.h"
#include "client/telephony/ui/ListSelection.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/ImageButton.h"
#include "client/widgets/TypeOverValue.h"
#include "shared/ui/MessageSink.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace hostra {

namespace {

using tavo::ui::Messages;
using tavo::ui::MsgAnswer;
using tavo::ui::MsgButtons;
using tavo::ui::MsgIcon;

constexpr int kCentred = 4;  // centre horizontally and vertically
constexpr int kLeft = 1;     // left, vertically centred
constexpr int kClockMs = 500;
constexpr int kPricingMs = 5000;
const QString kDateTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// How SetUpGrids prepares one grid: the captions also fix the number of columns, and the two lists
// hold column indexes.
struct GridLayout {
    QStringList captions;
    int fixedCols;  // -1: left as the grid starts
    QList<int> centred;
    QList<int> leftAligned;
};

// Splits at each single blank, so an entry cannot contain one itself; captions with inner blanks
// have to be passed as separate literals.
QStringList Words(const char* text)
{
    return QString::fromUtf8(text).split(QLatin1Char(' '));
}

FlexGrid* Grid(const char* name, QWidget* parent)
{
    auto* grid = new FlexGrid(parent);
    grid->setObjectName(QString::fromLatin1(name));
    return grid;
}

QLineEdit* Field(const char* name, QWidget* parent, const QString& toolTip = {})
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setToolTip(toolTip);
    return box;
}

// The box is editable, so its text may be something that is not in its list.
QComboBox* Combo(const char* name, QWidget* parent, const QString& toolTip = {})
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setEditable(true);
    box->setToolTip(toolTip);
    return box;
}

QCheckBox* CheckBox(const char* name, const QString& caption, QWidget* parent)
{
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

// In MultiSelection mode a click toggles one entry and leaves the others alone, so the selection
// can stand for a row of independent flags.
QListWidget* MultiList(const char* name, const QStringList& entries, QWidget* parent)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setSelectionMode(QAbstractItemView::MultiSelection);
    list->addItems(entries);
    return list;
}

ImageButton* Button(const char* name, QStyle::StandardPixmap icon, const QString& toolTip, QWidget* parent)
{
    auto* button = new ImageButton(parent->style()->standardIcon(icon), toolTip, parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

QGroupBox* Frame(const QString& caption, QWidget* parent)
{
    return new QGroupBox(caption, parent);
}

// The label takes the field's parent, so the field must have been created with its frame or page
// as parent before it comes here.
void AddRow(QGridLayout* layout, int row, const QString& label, QWidget* field)
{
    layout->addWidget(new QLabel(label, field->parentWidget()), row, 0);
    layout->addWidget(field, row, 1);
}

}  // namespace

// Uses the program-wide protocol, clock and settings; the other constructor takes them as
// arguments, so the window can run on substitutes.
Accntfrm::Accntfrm(QWidget* owner) : Accntfrm(Protocol(), Clock(), AccntSettings(), owner) {}

// Qt::Window makes this a window of its own even with an owner, which then still deletes it as its
// child. The pages must be built before Form_Load, since that fills their grids, lists and date
// boxes.
Accntfrm::Accntfrm(ProtocolApi& api, const ClockService& clock, AccntConfig& config, QWidget* owner)
    : QWidget(owner, Qt::Window), m_api(api), m_clock(clock), m_config(config)
{
    setObjectName(QStringLiteral("Accntfrm"));
    setWindowTitle(QStringLiteral("电话计费"));

    m_accntTab = new QTabWidget(this);
    m_accntTab->setObjectName(QStringLiteral("AccntTab"));
    const QStringList pages = Words("立即计费 分机管理 费率设定 话单查询 统计报表 参数设定");
    // Pages are kept in tab order, so the index given to each builder below must match the
    // caption's place in the list above.
    QList<QWidget*> page;
    for (const QString& caption : pages) {
        auto* widget = new QWidget(m_accntTab);
        m_accntTab->addTab(widget, caption);
        page << widget;
    }
    BuildPageLjjf(page[0]);
    BuildPageUsers(page[1]);
    BuildPageFees(page[2]);
    BuildPageQuery(page[3]);
    BuildPageReport(page[4]);
    BuildPageParameters(page[5]);

    m_statusBar1 = new QStatusBar(this);
    m_statusBar1->setObjectName(QStringLiteral("StatusBar1"));
    m_statusBar1->setSizeGripEnabled(false);
    for (int n = 0; n < 4; ++n) {
        m_panels[n] = new QLabel(m_statusBar1);
        m_panels[n]->setObjectName(QStringLiteral("Panel%1").arg(n + 1));
        // The stretch of 1 lets the first panel, which shows the loading progress, take the width
        // the others leave.
        m_statusBar1->addWidget(m_panels[n], n == 0 ? 1 : 0);
    }

    // Both timers are only connected here. Form_Load starts them after the tables have been read,
    // so no tick finds half-built pages or grids still loading.
    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    ConnectServerTick(m_timer1, this, &Accntfrm::Timer1_Timer);
    m_timerTsk = new QTimer(this);
    m_timerTsk->setObjectName(QStringLiteral("TimerTsk"));
    connect(m_timerTsk, &QTimer::timeout, this, &Accntfrm::TimerTsk_Timer);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_accntTab, 1);
    layout->addWidget(m_statusBar1);
    resize(980, 640);

    // This must stay last: it shows the window and works on widgets from all the pages.
    Form_Load();
}

// The immediate-pricing page: a row with the date and switches, the filter frame below it and the
// grid of calls. The frame starts hidden and JfxsCmd_Click shows or hides it; the grid has the
// stretch and takes up the freed height.
void Accntfrm::BuildPageLjjf(QWidget* page)
{
    m_billDate = new QDateEdit(page);
    m_billDate->setObjectName(QStringLiteral("BillDate"));
    m_billDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_billDate->setCalendarPopup(true);
    m_beepOff = CheckBox("BeepOff", QStringLiteral("关蜂鸣器"), page);
    m_jfxsCmd = Button("JfxsCmd", QStyle::SP_FileDialogDetailedView, QStringLiteral("设定高级查询条件"), page);

    // The display filter of the priced calls.
    m_ljjfPar = new QGroupBox(page);
    // The filter fields are children of this frame, so hiding it hides them all together without
    // losing what was typed.
    m_ljjfPar->setObjectName(QStringLiteral("LjjfPar"));
    m_xsFjh = Combo("XsFjh", m_ljjfPar);
    m_xsSyz = Combo("XsSyz", m_ljjfPar);
    m_xsSyr = Combo("XsSyr", m_ljjfPar);
    m_xsHm = Field("XsHm", m_ljjfPar);
    m_xsZx = Field("XsZx", m_ljjfPar);
    m_xsZd = Field("XsZd", m_ljjfPar);
    m_blackDisp = CheckBox("BlackDisp", QStringLiteral("黑账显示"), m_ljjfPar);
    // No operation reads it; the category list is left empty, so every
    // category is shown.
    m_xslbXz = CheckBox("XslbXz", QStringLiteral("显示类别限制"), m_ljjfPar);
    m_xslbQd = MultiList("XslbQd", {}, m_ljjfPar);
    m_xslbQd->setMaximumHeight(90);
    auto* parLayout = new QGridLayout(m_ljjfPar);
    AddRow(parLayout, 0, QStringLiteral("分机号码"), m_xsFjh);
    AddRow(parLayout, 1, QStringLiteral("所有者"), m_xsSyz);
    AddRow(parLayout, 2, QStringLiteral("使用者"), m_xsSyr);
    parLayout->addWidget(new QLabel(QStringLiteral("被叫号码"), m_ljjfPar), 0, 2);
    parLayout->addWidget(m_xsHm, 0, 3);
    parLayout->addWidget(new QLabel(QStringLiteral("最小时长"), m_ljjfPar), 1, 2);
    parLayout->addWidget(m_xsZx, 1, 3);
    parLayout->addWidget(new QLabel(QStringLiteral("最大时长"), m_ljjfPar), 2, 2);
    parLayout->addWidget(m_xsZd, 2, 3);
    parLayout->addWidget(m_blackDisp, 0, 4);
    parLayout->addWidget(m_xslbXz, 1, 4);
    parLayout->addWidget(m_xslbQd, 0, 5, 3, 1);
    m_ljjfPar->hide();
    m_ljjfQd = Grid("LjjfQd", page);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("计费日期："), page));
    top->addWidget(m_billDate);
    top->addWidget(m_beepOff);
    top->addStretch(1);
    top->addWidget(m_jfxsCmd);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(top);
    layout->addWidget(m_ljjfPar);
    layout->addWidget(m_ljjfQd, 1);
    connect(m_jfxsCmd, &QAbstractButton::clicked, this, &Accntfrm::JfxsCmd_Click);
    connect(m_billDate, &QDateEdit::dateChanged, this, &Accntfrm::BillDate_Change);
    WatchOwnerCombo(m_xsSyz);
}

// The extension page: the register grid above, and below it the fields of one extension in three
// frames. The operator's changes to the two flag lists reach SfQd_Click and MfQd_Click, which note
// the selection in a tag.
void Accntfrm::BuildPageUsers(QWidget* page)
{
    m_userList = Grid("UserList", page);

    QGroupBox* basic = Frame(QStringLiteral("基本参数"), page);
    m_fjhm = Field("Fjhm", basic, QStringLiteral("电话分机号码"));
    m_syz = Combo("Syz", basic, QStringLiteral("该部电话的所属部门或单位"));
    m_syr = Combo("Syr", basic, QStringLiteral("该部电话的具体使用人或单位"));
    m_hcqx = Combo("Hcqx", basic);
    m_hcqx->addItems(PermissionEntries());
    // Adding entries to an empty combo box selects the first one; -1 takes that back, so no
    // permission is proposed.
    m_hcqx->setCurrentIndex(-1);
    m_fjnm = Field("Fjnm", basic, QStringLiteral("某些交换机会送出分机的内部电路码"));
    auto* basicLayout = new QGridLayout(basic);
    AddRow(basicLayout, 0, QStringLiteral("分机号："), m_fjhm);
    AddRow(basicLayout, 1, QStringLiteral("所有者："), m_syz);
    AddRow(basicLayout, 2, QStringLiteral("使用者："), m_syr);
    AddRow(basicLayout, 3, QStringLiteral("呼出权限："), m_hcqx);
    AddRow(basicLayout, 4, QStringLiteral("分机内码："), m_fjnm);

    QGroupBox* charges = Frame(QStringLiteral("收费参数"), page);
    m_sfQd = MultiList("SfQd", ChargeFlagEntries(), charges);
    m_mfQd = MultiList("MfQd", ExemptionFlagEntries(), charges);
    // In the order of ExtensionMoneyCols: m_money[0] to [4] belong to columns 6 to 10 and
    // m_money[5] to [7] to columns 12 to 14. A change of order here has to be made there too.
    const char* moneyNames[] = {"Jbyz", "Qtyz", "Sfqj", "Sfbt", "Qtfy", "Yjcz", "Yjye", "Yjxx"};
    const QString moneyTips[] = {
        QStringLiteral("每月都要固定收取的费用"),
        QStringLiteral("每月都要固定收取的另类费用"),
        QStringLiteral("每月都要固定收取的费用标准，即该用户本月合计费用低于此数字则按该数目收取费用"),
        QStringLiteral("每月固定补贴给该用户的费用额，当用户费用大于此数目，则减去该数目；当本月费用小于该数目，则不交费。"),
        QStringLiteral("每月都要固定收取的另类费用"),
        {}, {}, {}};
    QGroupBox* deposits = Frame(QStringLiteral("押金管理"), page);
    // The first five boxes belong to the charges frame and the last three to the deposits frame;
    // AddRow later takes the parent of a deposit label from its box.
    for (int i = 0; i < 8; ++i)
        m_money[i] = Field(moneyNames[i], i < 5 ? charges : deposits, moneyTips[i]);
    auto* chargeLayout = new QGridLayout(charges);
    // Each list spans the five rows of money fields that stand in columns 2 and 3.
    chargeLayout->addWidget(m_sfQd, 0, 0, 5, 1);
    chargeLayout->addWidget(m_mfQd, 0, 1, 5, 1);
    const QStringList chargeLabels = Words("基本月租： 其他月租： 收费起价： 收费补贴： 其他费用：");
    for (int i = 0; i < 5; ++i) {
        chargeLayout->addWidget(new QLabel(chargeLabels[i], charges), i, 2);
        chargeLayout->addWidget(m_money[i], i, 3);
    }

    // The top-up box has no action of its own: deposits change through the fields above.
    m_yjzj = Field("Yjzj", deposits);
    m_yjzjCmd = Button("YjzjCmd", QStyle::SP_ArrowUp, QStringLiteral("输入新的押金额以后，请单击本按钮增加."), deposits);
    auto* depositLayout = new QGridLayout(deposits);
    AddRow(depositLayout, 0, QStringLiteral("押金初值："), m_money[5]);
    AddRow(depositLayout, 1, QStringLiteral("押金余额："), m_money[6]);
    AddRow(depositLayout, 2, QStringLiteral("押金下限："), m_money[7]);
    AddRow(depositLayout, 3, QStringLiteral("押金追加"), m_yjzj);
    depositLayout->addWidget(m_yjzjCmd, 3, 2);

    m_usrAdd = Button("UsrAdd", QStyle::SP_FileDialogNewFolder, QStringLiteral("增加或修改分机"), page);
    m_usrDel = Button("UsrDel", QStyle::SP_TrashIcon, QStringLiteral("删除选定的分机"), page);
    m_usrSearch = Button("UsrSearch", QStyle::SP_FileDialogContentsView, QStringLiteral("组合条件查询分机"), page);
    m_usrPrint = Button("UsrPrint", QStyle::SP_DriveFDIcon, QStringLiteral("分机清单存为文本文件"), page);
    auto* buttons = new QHBoxLayout;
    for (ImageButton* button : {m_usrAdd, m_usrDel, m_usrSearch, m_usrPrint})
        buttons->addWidget(button);
    buttons->addStretch(1);

    auto* fields = new QHBoxLayout;
    fields->addWidget(basic);
    fields->addWidget(charges, 1);
    fields->addWidget(deposits);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(m_userList, 1);
    layout->addLayout(fields);
    layout->addLayout(buttons);

    connect(m_userList, &FlexGrid::Click, this, &Accntfrm::UserList_Click);
    connect(m_userList, &FlexGrid::DblClick, this, &Accntfrm::UserList_DblClick);
    // This signal also fires when code changes the selection, which is why SetListsQuietly raises
    // a flag around its calls.
    connect(m_sfQd, &QListWidget::itemSelectionChanged, this, &Accntfrm::SfQd_Click);
    connect(m_mfQd, &QListWidget::itemSelectionChanged, this, &Accntfrm::MfQd_Click);
    connect(m_usrAdd, &QAbstractButton::clicked, this, &Accntfrm::UsrAdd_Click);
    connect(m_usrDel, &QAbstractButton::clicked, this, &Accntfrm::UsrDel_Click);
    connect(m_usrSearch, &QAbstractButton::clicked, this, &Accntfrm::UsrSearch_Click);
    connect(m_usrPrint, &QAbstractButton::clicked, this, &Accntfrm::UsrPrint_Click);
    // The line edit's loss of focus is caught in eventFilter, which calls Fjhm_LostFocus.
    m_fjhm->installEventFilter(this);
}

// The rate page: the parameter table on the left and the prefix table on the right, both edited in
// the grid itself. Keys and leaving a cell are handled separately for each grid, as the columns
// they accept differ. Edits stay in the grids until they are saved.
void Accntfrm::BuildPageFees(QWidget* page)
{
    m_feePara = Grid("FeePara", page);
    m_feeList = Grid("FeeList", page);
    // FeeAdd has no action: prefix rows are added by typing (Enter past the
    // last row).
    m_feeAdd = Button("FeeAdd", QStyle::SP_FileDialogNewFolder,
                      QStringLiteral("输入新的费率信息以后，请单击本按钮增加;如果费率号头相同,则修改原有定义"), page);
    m_feeDel = Button("FeeDel", QStyle::SP_TrashIcon, QStringLiteral("删除选定的费率定义"), page);
    m_feeModify = Button("FeeModify", QStyle::SP_DialogSaveButton, QStringLiteral("保存费率修改"), page);
    m_feePrint = Button("FeePrint", QStyle::SP_FileDialogContentsView, QStringLiteral("打印费率清单"), page);
    auto* buttons = new QHBoxLayout;
    for (ImageButton* button : {m_feeAdd, m_feeDel, m_feeModify, m_feePrint})
        buttons->addWidget(button);
    buttons->addStretch(1);
    auto* grids = new QHBoxLayout;
    grids->addWidget(m_feePara, 1);
    grids->addWidget(m_feeList, 1);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(grids, 1);
    layout->addLayout(buttons);

    connect(m_feeList, &FlexGrid::KeyPress, this, &Accntfrm::FeeList_KeyPress);
    connect(m_feeList, &FlexGrid::LeaveCell, this, &Accntfrm::FeeList_LeaveCell);
    connect(m_feePara, &FlexGrid::KeyPress, this, &Accntfrm::FeePara_KeyPress);
    connect(m_feePara, &FlexGrid::LeaveCell, this, &Accntfrm::FeePara_LeaveCell);
    // Entering a cell and a change of row or column lead to the same handler, and so does focus
    // through eventFilter. It may therefore run more than once for one move and has to bear that.
    connect(m_feePara, &FlexGrid::EnterCell, this, &Accntfrm::FeePara_EnterCell);
    connect(m_feePara, &FlexGrid::RowColChange, this, &Accntfrm::FeePara_EnterCell);
    connect(m_feeDel, &QAbstractButton::clicked, this, &Accntfrm::FeeDel_Click);
    connect(m_feeModify, &QAbstractButton::clicked, this, &Accntfrm::FeeModify_Click);
    connect(m_feePrint, &QAbstractButton::clicked, this, &Accntfrm::FeePrint_Click);
    m_feePara->installEventFilter(this);
}

// The query page: buttons and a status label on top, the quick query's conditions in a frame that
// starts hidden, and the result grid below. The stop button starts disabled, as no query is
// running yet.
void Accntfrm::BuildPageQuery(QWidget* page)
{
    m_cmdSearch = Button("CmdSearch", QStyle::SP_FileDialogContentsView, QStringLiteral("电话详细话单组合条件查询"), page);
    m_cxCmd1 = Button("CxCmd1", QStyle::SP_FileDialogDetailedView, QStringLiteral("显示或隐藏快速查询条件"), page);
    m_cmdStop = Button("CmdStop", QStyle::SP_BrowserStop, QStringLiteral("停止查询"), page);
    m_cmdStop->setEnabled(false);
    m_lstLb = new QLabel(page);
    m_lstLb->setObjectName(QStringLiteral("LstLb"));

    // The quick query's conditions.
    m_cxPar = new QGroupBox(page);
    m_cxPar->setObjectName(QStringLiteral("CxPar"));
    m_cxfjh = Combo("Cxfjh", m_cxPar);
    m_cxSyz = Combo("CxSyz", m_cxPar);
    m_cxSyr = Combo("CxSyr", m_cxPar);
    m_cxhm = Combo("Cxhm", m_cxPar);
    m_cxzxhf = Field("Cxzxhf", m_cxPar);
    m_cxzdhf = Field("Cxzdhf", m_cxPar);
    m_cxzxsc = Field("Cxzxsc", m_cxPar, QStringLiteral("时:分:秒"));
    m_cxzdsc = Field("Cxzdsc", m_cxPar, QStringLiteral("时:分:秒"));
    // The entries follow the call category codes, 市话 first and 专网 seventh, so their order should
    // stay in step with CallCategoryNames.
    m_cxlb = MultiList("Cxlb",
                       Words("市话显示 特服显示 省内长话显示 国内长话显示 国际长话显示 农话显示 专网显示"), m_cxPar);
    m_cxlb->setMaximumHeight(90);
    m_cxStDate = new QDateTimeEdit(m_cxPar);
    m_cxStDate->setObjectName(QStringLiteral("CxStDate"));
    m_cxStDate->setDisplayFormat(kDateTimeFormat);
    m_cxEndDate = new QDateTimeEdit(m_cxPar);
    m_cxEndDate->setObjectName(QStringLiteral("CxEndDate"));
    m_cxEndDate->setDisplayFormat(kDateTimeFormat);
    m_cxTjCmd = Button("CxTjCmd", QStyle::SP_DialogApplyButton, QStringLiteral("按照当前查询条件立即开始查询。"), m_cxPar);
    auto* parLayout = new QGridLayout(m_cxPar);
    AddRow(parLayout, 0, QStringLiteral("分机号码"), m_cxfjh);
    AddRow(parLayout, 1, QStringLiteral("所 有 者"), m_cxSyz);
    AddRow(parLayout, 2, QStringLiteral("使 用 者"), m_cxSyr);
    AddRow(parLayout, 3, QStringLiteral("被叫号码"), m_cxhm);
    // Row i of the frame gets the i-th pair: the label in column 2 and the box in column 3, beside
    // the combo boxes placed in columns 0 and 1 by AddRow.
    const std::pair<const char*, QLineEdit*> bounds[] = {
        {"最小话费", m_cxzxhf}, {"最大话费", m_cxzdhf}, {"最小时长", m_cxzxsc}, {"最大时长", m_cxzdsc}};
    for (int i = 0; i < 4; ++i) {
        parLayout->addWidget(new QLabel(QString::fromUtf8(bounds[i].first), m_cxPar), i, 2);
        parLayout->addWidget(bounds[i].second, i, 3);
    }
    parLayout->addWidget(m_cxlb, 0, 4, 4, 1);
    parLayout->addWidget(new QLabel(QStringLiteral("从"), m_cxPar), 0, 5);
    parLayout->addWidget(m_cxStDate, 0, 6);
    parLayout->addWidget(new QLabel(QStringLiteral("到"), m_cxPar), 1, 5);
    parLayout->addWidget(m_cxEndDate, 1, 6);
    parLayout->addWidget(m_cxTjCmd, 3, 6);
    m_cxPar->hide();

    m_cxQd = Grid("CxQd", page);
    auto* top = new QHBoxLayout;
    top->addWidget(m_cmdSearch);
    top->addWidget(m_cxCmd1);
    top->addWidget(m_cmdStop);
    top->addWidget(m_lstLb, 1);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(top);
    layout->addWidget(m_cxPar);
    layout->addWidget(m_cxQd, 1);

    connect(m_cmdSearch, &QAbstractButton::clicked, this, &Accntfrm::CmdSearch_Click);
    connect(m_cxTjCmd, &QAbstractButton::clicked, this, &Accntfrm::CxTjCmd_Click);
    connect(m_cmdStop, &QAbstractButton::clicked, this, &Accntfrm::CmdStop_Click);
    connect(m_cxCmd1, &QAbstractButton::clicked, this, &Accntfrm::CxCmd1_Click);
    connect(m_cxQd, &FlexGrid::Click, this, &Accntfrm::CxQd_Click);
    // A click on the stop button gets through while a query waits for the server.
    RegisterStopControl(m_cmdStop);
    WatchOwnerCombo(m_cxSyz);
}

// The report page: the result grid below a row of controls. Clicks in the grid and on the stop
// button are the events connected here.
void Accntfrm::BuildPageReport(QWidget* page)
{
    m_bbQd = Grid("BbQd", page);
    // The report kinds and the make button have no action of their own.
    m_bbZl = Combo("BbZl", page);
    m_makeBb = Button("MakeBb", QStyle::SP_FileDialogListView, QStringLiteral("生成统计报表"), page);
    m_bbStop = Button("BbStop", QStyle::SP_BrowserStop, QStringLiteral("停止统计"), page);
    auto* top = new QHBoxLayout;
    top->addWidget(m_bbZl);
    top->addWidget(m_makeBb);
    top->addWidget(m_bbStop);
    top->addStretch(1);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(top);
    layout->addWidget(m_bbQd, 1);
    connect(m_bbQd, &FlexGrid::Click, this, &Accntfrm::BbQd_Click);
    connect(m_bbStop, &QAbstractButton::clicked, this, &Accntfrm::BbStop_Click);
}

// The parameter page: the data folder above the list of setting lines with its edit box. A line
// travels from the list to the box through moditem_click and back into the list through
// insitem_click.
void Accntfrm::BuildPageParameters(QWidget* page)
{
    m_teldbLj = Field("TeldbLj", page, QStringLiteral("TAVO数据库中存放电话计费信息的数据路径。"));
    // ExtensionDb and RateDb read this box at each call, so it must hold the folder before
    // Form_Load asks for the tables, and a later change redirects the next access.
    m_teldbLj->setText(kDefaultTelephonyFolder);
    TypeOverValue(*m_teldbLj);  // the folder proposed is typed over

    m_configFrm = Frame(QStringLiteral("计费系统参数"), page);
    m_configFrm->setObjectName(QStringLiteral("ConfigFrm"));
    // HALFFEE rules are read by character position; with a fixed-pitch font the same positions
    // line up between the lines of the list and the edit box.
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    m_configList = new QListWidget(m_configFrm);
    m_configList->setObjectName(QStringLiteral("configList"));
    m_configList->setFont(fixed);
    m_configItem = Field("ConfigItem", m_configFrm);
    m_configItem->setFont(fixed);
    m_addItem = Button("AddItem", QStyle::SP_FileDialogNewFolder, QStringLiteral("按照输入的信息增加一个新的参数"), m_configFrm);
    m_delItem = Button("DelItem", QStyle::SP_TrashIcon, QStringLiteral("删除选定的参数"), m_configFrm);
    m_modItem = Button("ModItem", QStyle::SP_FileDialogDetailedView, QStringLiteral("修改指定的参数"), m_configFrm);
    m_savItem = Button("SavItem", QStyle::SP_DialogSaveButton, QStringLiteral("将配置清单存盘"), m_configFrm);
    auto* buttons = new QHBoxLayout;
    for (ImageButton* button : {m_addItem, m_delItem, m_modItem, m_savItem})
        buttons->addWidget(button);
    buttons->addStretch(1);
    auto* frameLayout = new QVBoxLayout(m_configFrm);
    frameLayout->addWidget(m_configList, 1);
    frameLayout->addWidget(m_configItem);
    frameLayout->addLayout(buttons);

    auto* folder = new QHBoxLayout;
    folder->addWidget(new QLabel(QStringLiteral("计费数据路径："), page));
    folder->addWidget(m_teldbLj, 1);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(folder);
    layout->addWidget(m_configFrm, 1);

    // AddItem and SavItem have no action: lines are inserted from code, and
    // the list is never written back to the file.
    connect(m_delItem, &QAbstractButton::clicked, this, &Accntfrm::delitem_click);
    connect(m_modItem, &QAbstractButton::clicked, this, &Accntfrm::moditem_click);
    connect(m_configList, &QListWidget::itemDoubleClicked, this, &Accntfrm::configList_DblClick);
    m_configList->installEventFilter(this);
}

// Panels count from 1 here and from 0 in m_panels; a number outside 1 to 4 gives nullptr, which
// the caller has to test for.
QLabel* Accntfrm::StatusPanel(int n) const
{
    return n >= 1 && n <= 4 ? m_panels[n - 1] : nullptr;
}

// Besides the cursor this sets the busy state: closeEvent refuses to close while the pointer is
// not 0. Whoever sets another value must set 0 again on each way out, or the window cannot be
// closed. A value other than 0 and kWaitPointer counts as busy but shows the normal cursor.
void Accntfrm::SetMousePointer(int pointer)
{
    m_mousePointer = pointer;
    m_busyState = pointer != 0;
    if (pointer == kWaitPointer)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

QString Accntfrm::ExtensionDb() const
{
    return ExtensionDatabase(m_teldbLj->text(), m_config);
}

QString Accntfrm::RateDb() const
{
    return RateDatabase(m_teldbLj->text(), m_config);
}

void Accntfrm::Message(const QString& text, const QString& title)
{
    Messages().showMessage(text, title, MsgButtons::Ok, MsgIcon::None, this);
}

// Names the tables that failed, joined with 、 in the order they were recorded. The message may
// outlast the window, so Form_Load tests its QPointer afterwards.
void Accntfrm::TablesUnread()
{
    Message(m_unreadTables.join(QStringLiteral("、")) + QStringLiteral("读取失败，不能计费和保存，请重新打开本窗口！"),
            QStringLiteral("错误"));
}

// Refuses to close during a running operation, then asks before unsaved rate edits are thrown
// away. One changed grid is enough for the question, and any answer but Yes keeps the window open.
void Accntfrm::closeEvent(QCloseEvent* event)
{
    if (m_mousePointer != 0) {
        event->ignore();
        return;
    }
    // Rate edits live only in the grids until they are saved.
    if (m_feeList->Tag() == kRateModifiedMark || m_feePara->Tag() == kRateModifiedMark) {
        // The window can be destroyed while the question is open; in that case neither its members
        // nor the base class may be touched any more.
        const QPointer<Accntfrm> self(this);
        const MsgAnswer answer = Messages().showMessage(QStringLiteral("费率修改尚未保存，放弃吗？"),
                                                        QStringLiteral("请确认"), MsgButtons::YesNo,
                                                        MsgIcon::Question, this);
        if (!self)
            return;
        if (answer != MsgAnswer::Yes) {
            event->ignore();
            return;
        }
    }
    QWidget::closeEvent(event);
}

// Stands in for focus signals, which these widgets do not offer. The handler runs before the
// widget itself sees the event, and passing the event on at the end lets the widget do its own
// focus work as well.
bool Accntfrm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_fjhm && event->type() == QEvent::FocusOut)
        Fjhm_LostFocus();
    else if (watched == m_configList && event->type() == QEvent::FocusIn)
        configList_GotFocus();
    else if (watched == m_feePara && event->type() == QEvent::FocusIn)
        FeePara_EnterCell();
    else if (event->type() == QEvent::FocusIn && watched == m_cxSyz)
        CxSyz_GotFocus();
    else if (event->type() == QEvent::FocusIn && watched == m_xsSyz)
        XsSyz_GotFocus();
    return QWidget::eventFilter(watched, event);
}

// Gives each grid its columns, captions and alignment and cuts it to the caption row, so data rows
// start at 1. The captions of the extension and rate grids are also the stored tags, so this must
// run before the tables are read.
void Accntfrm::SetUpGrids()
{
    // FeePara fixes its name column, as just its value column is edited, while FeeList fixes none
    // because its prefix column is typed in as well.
    const QList<std::pair<FlexGrid*, GridLayout>> grids = {
        {m_userList, {ExtensionCaptions(), -1, {0, 2}, {}}},
        {m_feePara, {RateParaCaptions(), 1, {0}, {}}},
        {m_feeList, {RateListCaptions(), 0, {}, {0}}},
        {m_bbQd,
         {Words("分机号 所有者 使用者 话机数 月租费 市话话费 特服话费 省内长途 国内长途 国际长途 农话话费 专网话费 "
                "合计金额 市话张数 特服张数 省内张数 国内张数 国际张数 农话张数 专网张数"),
          0, {0}, {}}},
        {m_ljjfQd,
         {Words("分机号 所有者 使用者 被叫号码 话始日期 话始时间 通话时长 通话地区 费率类别 总话费 通话费 手续费 "
                "浮动费 附加费 标志 记录号 话终日期 话终时间 中继号 费用类别"),
          3, {0, 2}, {}}},
        {m_cxQd,
         {Words("分机号 所有者 使用者 被叫号码 话始日期 话始时间 话终时间 通话时长 通话地区 费率类别 总话费 通话费 "
                "手续费 浮动费 过线费 附加费 建设费 地方费 标志 记录号"),
          -1, {0, 2}, {}}},
    };
    for (const auto& [grid, layout] : grids) {
        grid->SetCols(int(layout.captions.size()));
        grid->SetRows(1);
        // -1 skips the call and leaves the grid's own number of fixed columns.
        if (layout.fixedCols >= 0)
            grid->SetFixedCols(layout.fixedCols);
        for (int col : layout.centred)
            grid->SetColAlignment(col, kCentred);
        for (int col : layout.leftAligned)
            grid->SetColAlignment(col, kLeft);
        grid->Matrix().SetRowTexts(0, layout.captions);
        // Fitted after the captions are in place, as they are the only texts in the grid at this
        // point.
        AutoFitGrid(*grid);
    }
}

// Loads in a fixed order: settings, grid columns, extensions, rates, then defaults and timers.
// After each step that waits for the server or shows a message, self is tested, because the window
// may have been destroyed meanwhile and this method must then return at once.
void Accntfrm::Form_Load()
{
    const QPointer<Accntfrm> self(this);
    if (parentWidget())
        setWindowIcon(parentWidget()->windowIcon());  // the menu's, which is the login window's

    m_unpriceable.clear();
    // Must be set before the load below, and the load must come before the reads, since
    // STATIONFILE and FEEFILE from the settings complete the database names.
    m_config.accntCfgPath = AccntCfgFile();
    const std::optional<QStringList> lines = LoadAccntDefaults(m_config);
    // Without a result the list keeps its present lines instead of being emptied.
    if (lines) {
        m_configList->clear();
        m_configList->addItems(*lines);
    }
    SetUpGrids();

    // From here until the pointer is 0 again closeEvent turns the user's attempts to close away,
    // although the window is already shown and reports its progress.
    SetMousePointer(kWaitPointer);
    show();
    m_unreadTables.clear();
    m_panels[0]->setText(QStringLiteral("加载分机号码数据库"));
    const ReadOutcome extensions = FillGridFromList(m_api, ExtensionDb(), kExtensionItem, m_userList, kExtNumberCol);
    if (!self)
        return;
    // Just Failed counts as unread; another outcome, whatever number of rows it brought, does not
    // put the table on the list.
    if (extensions == ReadOutcome::Failed)
        m_unreadTables.append(QStringLiteral("分机号码数据库"));
    // Takes owners and users from the grid just filled, so it cannot run before that read.
    FillOwnerLists();

    m_panels[0]->setText(QStringLiteral("加载费率信息数据库"));
    // Kept in a variable so that both tables come from the same database, even if the folder box
    // is edited between the two reads.
    const QString rates = RateDb();
    const ReadOutcome para = FillGridFromList(m_api, rates, kRateParaItem, m_feePara, 0);
    if (!self)
        return;
    const ReadOutcome list = FillGridFromList(m_api, rates, kRateListItem, m_feeList, 0);
    if (!self)
        return;
    // Both tables live in one database, so a failure of either or both adds its name once.
    if (para == ReadOutcome::Failed || list == ReadOutcome::Failed)
        m_unreadTables.append(QStringLiteral("费率信息数据库"));
    m_panels[0]->setText(QStringLiteral("加载完毕"));
    // Reset before the message below, so the window is no longer busy while the message is open.
    SetMousePointer(0);
    // Calls are never priced, nor the tables saved over, from tables that
    // could not be read.
    if (!m_unreadTables.isEmpty()) {
        TablesUnread();
        if (!self)
            return;
    }

    // The page starts with all eight charges set and no exemption. The tags stay as they are, so
    // the defaults do not look like a choice of the operator's.
    SetListsQuietly(kDefaultChargeFlags, kDefaultExemptionFlags);

    m_timerTsk->setInterval(kClockMs);
    m_timerTsk->start();
    m_timer1->setInterval(kPricingMs);
    m_timer1->start();

    // Read once, so that the billing date and both ends of the query period agree even when
    // midnight passes in between.
    const QDateTime now = m_clock.now();
    // A date other than the one shown emits dateChanged, so BillDate_Change runs from here too.
    m_billDate->setDate(now.date());
    for (QListWidget* list : {m_xslbQd, m_cxlb})
        list->selectAll();
    // The query period runs from the first of the month at midnight to now: on 15 March at 10:20
    // it covers 1 March 00:00 to 15 March 10:20.
    m_cxStDate->setDateTime(QDateTime(QDate(now.date().year(), now.date().month(), 1), QTime(0, 0)));
    m_cxEndDate->setDateTime(now);
    // What an earlier pass left unconfirmed is settled and told where the
    // clerk first sees the priced calls.
    SettleKeptPricing();
    if (!self)
        return;
    SettleKeptRateTables();
}

// Collects the distinct owners and users of the extension grid into the two combo boxes and leaves
// both without a selection.
void Accntfrm::FillOwnerLists()
{
    for (const auto& [combo, col] : {std::pair{m_syz, int(kExtOwnerCol)}, std::pair{m_syr, int(kExtUserCol)}}) {
        QString previous;
        for (int r = 1; r < m_userList->Rows(); ++r) {
            const QString text = m_userList->TextMatrix(r, col);
            // Skips runs of equal texts before the list has to be searched: for A, A, B, A it
            // passes on A, B, A, and the last A is left to AddListUnique. As previous starts
            // empty, empty cells at the top are skipped too.
            if (text != previous)
                AddListUnique(combo, text);
            previous = text;
        }
        combo->setCurrentIndex(-1);
    }
}

void Accntfrm::SetListsQuietly(const QString& charges, const QString& exemptions)
{
    // Setting a selection from code is no click of the operator's: the tags stay.
    m_settingLists = true;
    SetListSelection(charges, m_sfQd);
    SetListSelection(exemptions, m_mfQd);
    m_settingLists = false;
}

void Accntfrm::TimerTsk_Timer()
{
    // The tick comes every 500 ms, so the seconds shown lag by about half a second at most. Index
    // 3 is the fourth panel.
    m_panels[3]->setText(m_clock.now().toString(kDateTimeFormat));
}

void Accntfrm::JfxsCmd_Click()
{
    // isHidden tells whether the frame itself was hidden, whereas isVisible would also be false
    // while its page or window is not showing.
    m_ljjfPar->setVisible(m_ljjfPar->isHidden());
}

// Records the whole selection anew at each change by the operator, not just the entry clicked.
// Changes made through SetListsQuietly pass by without touching the tag.
void Accntfrm::SfQd_Click()
{
    if (!m_settingLists)
        m_sfQdTag = GetListSelection(m_sfQd);
}

void Accntfrm::MfQd_Click()
{
    if (!m_settingLists)
        m_mfQdTag = GetListSelection(m_mfQd);
}

// The parameter page.

void Accntfrm::configList_GotFocus()
{
    if (m_configList->count() > 0 && m_configList->selectedItems().isEmpty())
        m_configList->setCurrentRow(0);
}

// Copies the selected line into the edit box and changes neither the list nor the settings; that
// happens when insitem_click takes the text over. With nothing selected the focus goes to the
// list, where configList_GotFocus picks the first line.
void Accntfrm::moditem_click()
{
    const QList<QListWidgetItem*> selected = m_configList->selectedItems();
    if (selected.isEmpty()) {
        m_configList->setFocus();
        return;
    }
    m_configItem->setText(selected.first()->text());
    m_configItem->setFocus();
}

void Accntfrm::delitem_click()
{
    const QList<QListWidgetItem*> selected = m_configList->selectedItems();
    if (selected.isEmpty())
        return;
    QListWidgetItem* item = selected.first();
    // The text is copied first, because the item is destroyed by the next statement.
    const QString line = item->text();
    // takeItem removes the row but hands the item over to the caller, who must delete it.
    delete m_configList->takeItem(m_configList->row(item));
    // Frees DISCOUNT, HALFFEE and HALFDEF entries; for another key the line leaves the list while
    // the setting keeps its value.
    DeleteConfigLine(m_config, line);
}

// Sends the edit box through InsertConfigLine and mirrors its decision in the list. A changed line
// of an ordinary key replaces the old one, but a changed DISCOUNT, HALFFEE or HALFDEF line is
// added beside it, and the old line stays until it is deleted.
void Accntfrm::insitem_click()
{
    // Gathered row by row, so the index returned for a replacement is also the row in the list.
    QStringList lines;
    for (int i = 0; i < m_configList->count(); ++i)
        lines << m_configList->item(i)->text();
    const ConfigLineInsert insert = InsertConfigLine(m_config, lines, m_configItem->text());
    if (insert.kind == ConfigLineInsert::Kind::Replace)
        m_configList->item(insert.index)->setText(insert.line);
    else if (insert.kind == ConfigLineInsert::Kind::Append)
        m_configList->addItem(insert.line);
    // The box is cleared in each case, even when the line was not taken, and is ready for the next
    // one.
    m_configItem->clear();
    m_configItem->setFocus();
}

}  // namespace hostra

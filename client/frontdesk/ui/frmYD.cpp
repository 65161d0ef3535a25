/*
 * Runs a window of three tabs: a list of reservations, the entry form for one of them, and the
 * rooms marked for that entry. The form is filled by StartEntry or, from a list row and its stored
 * record, by ShowReservation; StoreEntry joins the form's cells with the marked rooms and writes
 * them. Writes whose result is unknown stay in m_unconfirmed and have to be settled before another
 * entry is stored. Server calls and messages can let the window be destroyed meanwhile, so
 * handlers that go on afterwards hold a QPointer to it and stop once it is null.
 */
#include "client/frontdesk/ui/frmYD.h"

#include "client/common/rules/CategoryRules.h"
#include "client/common/rules/CmnGrdRules.h"
#include "client/common/rules/KeptRetry.h"
#include "client/common/rules/KeptSettling.h"
#include "client/common/rules/ReadChecked.h"
#include "client/common/rules/RecordRows.h"
#include "client/common/ui/CmnGrd.h"
#include "client/common/ui/CmnQuery.h"
#include "client/common/ui/GridSearchIo.h"
#include "client/common/ui/GridFit.h"
#include "client/common/ui/GridRows.h"
#include "client/common/ui/GridSort.h"
#include "client/common/ui/GridTextIo.h"
#include "client/common/ui/LoadParaList.h"
#include "client/common/ui/RecordGridIo.h"
#include "client/common/ui/SaveUnconfirmed.h"
#include "client/common/ui/WindowHelpers.h"
#include "client/core/ClockService.h"
#include "client/core/LoginSession.h"
#include "client/core/ProtocolApi.h"
#include "client/frontdesk/rules/ReservationStore.h"
#include "client/frontdesk/rules/RoomAllocation.h"
#include "client/frontdesk/rules/RoomBoardModel.h"
#include "client/frontdesk/rules/RoomListLoader.h"
#include "client/frontdesk/ui/Fjxxfrm.h"
#include "client/frontdesk/ui/RoomGrid.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/ImageButton.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"
#include "shared/ui/MessageSink.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

namespace hostra {

namespace {

using tavo::ui::Messages;
using tavo::ui::MsgButtons;
using tavo::ui::MsgIcon;

constexpr int kCentred = 4;  // centre horizontally and vertically
// Used for showing the pickers, for writing their days into the list cells and for parsing those
// cells back in ShowReservation, so a change here makes days stored in the former format
// unreadable to the pickers.
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");
const QString kMissingTitle = QStringLiteral("缺少参数");
const QString kErrorTitle = QStringLiteral("意外错误");
// A read that got no answer.
const QString kReadFailedTitle = QStringLiteral("错误");
const QString kReservationUnread = QStringLiteral("预订信息读取失败，请重试！");
const QString kListTitle = QStringLiteral("客房预订计划信息清单");
const QString kPayCategory = QStringLiteral("支付方式");
// The background of the boxes an entry cannot do without; StoreEntry holds the checks themselves.
const QColor kRequired(226, 252, 252);

// The room grid's columns.
constexpr int kMarkCol = 0;
constexpr int kRoomCol = 1;
constexpr int kFloorCol = 2;
constexpr int kTypeCol = 3;
constexpr int kBedsCol = 4;
// The order must follow the column constants above, and the number of captions sets the number of
// grid columns in Form_Load.
const QStringList kRoomCaptions = {QStringLiteral("选择"), QStringLiteral("房间号"), QStringLiteral("楼层号"),
                                   QStringLiteral("客房类型"), QStringLiteral("床位数")};

QLineEdit* Field(const char* name, QWidget* parent)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

// Editable, because StartEntry and ShowReservation go through setEditText, which has no effect on
// a combo box that cannot be edited, and because a stored value need not be among the items.
QComboBox* Combo(const char* name, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setEditable(true);
    return box;
}

QDateEdit* DatePicker(const char* name, QWidget* parent)
{
    auto* box = new QDateEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setDisplayFormat(kDateFormat);
    box->setCalendarPopup(true);
    return box;
}

FlexGrid* Grid(const char* name, QWidget* parent)
{
    auto* grid = new FlexGrid(parent);
    grid->setObjectName(QString::fromLatin1(name));
    return grid;
}

QListWidget* FloorTypeList(const char* name, const QString& toolTip, QWidget* parent)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setToolTip(toolTip);
    // In this mode a click toggles the clicked item and leaves the others alone, so ListClick can
    // read from isSelected whether the click chose or released it.
    list->setSelectionMode(QAbstractItemView::MultiSelection);
    return list;
}

ImageButton* Button(const char* name, QStyle::StandardPixmap icon, const QString& toolTip, QWidget* parent)
{
    auto* button = new ImageButton(parent->style()->standardIcon(icon), toolTip, parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

// Changes the look and nothing else. The name and the unit are both coloured although StoreEntry
// is content with one of the two.
void MarkRequired(QWidget* box)
{
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, kRequired);
    box->setPalette(palette);
    box->setAutoFillBackground(true);
}

// A typed value as it may enter a list row.
QString Typed(const QString& text)
{
    return tavo::SanitizeFieldText(text);
}

// A statistics grid: its captions, one row per name and the 合计 row.
void SetUpCountGrid(FlexGrid& grid, const QStringList& captions, const QStringList& names)
{
    // Cutting the grid down to the caption row first lets the rows be built afresh. Two names give
    // four rows: captions in row 0, the names in rows 1 and 2, the total in row 3.
    grid.SetRows(1);
    grid.SetCols(3);
    grid.SetColAlignment(1, kCentred);
    grid.SetColAlignment(2, kCentred);
    grid.Matrix().SetRowTexts(0, captions);
    for (const QString& name : names) {
        grid.SetRows(grid.Rows() + 1);
        grid.SetTextMatrix(grid.Rows() - 1, 0, name);
    }
    grid.SetRows(grid.Rows() + 1);
    grid.SetTextMatrix(grid.Rows() - 1, 0, kAllocationTotal);
    AutoFitGrid(grid);
}

// The names of a statistics grid's rows between the captions and 合计.
QStringList CountNames(const FlexGrid& grid)
{
    QStringList names;
    // Stopping at r + 1 < Rows() leaves out the closing total row: with four rows it reads 1 and
    // 2. A grid that has nothing but captions gives an empty list.
    for (int r = 1; r + 1 < grid.Rows(); ++r)
        names << grid.TextMatrix(r, 0);
    return names;
}

// Counts are matched to rows by position, not by name: counts[0] goes to row 1, counts[1] to row
// 2. They must therefore come in the order CountNames read the rows. Where one side is longer, the
// surplus is left alone.
void WriteCounts(FlexGrid& grid, const QList<AllocationCount>& counts)
{
    for (int i = 0; i < counts.size() && i + 1 < grid.Rows(); ++i) {
        grid.SetTextMatrix(i + 1, 1, counts[i].rooms);
        grid.SetTextMatrix(i + 1, 2, counts[i].beds);
    }
}

}  // namespace

// Delegates with the program-wide procedures, clock and session. The login state is not among the
// parameters: StoreEntry asks CurrentLogin() for it at the time of the store.
frmYD::frmYD(QWidget* owner) : frmYD(Protocol(), Clock(), CurrentSession(), owner) {}

// Creates the widgets page by page, connects them and ends with Form_Load. Qt::Window keeps this a
// window of its own even when an owner is given, in which case the owner also deletes it.
frmYD::frmYD(ProtocolApi& api, const ClockService& clock, const LoginSession& session, QWidget* owner)
    : QWidget(owner, Qt::Window), m_api(api), m_clock(clock), m_session(session)
{
    setObjectName(QStringLiteral("frmYD"));
    setWindowTitle(QStringLiteral("客房预定计划"));

    m_ssTab1 = new QTabWidget(this);
    m_ssTab1->setObjectName(QStringLiteral("SSTab1"));

    // Page 0: the list and the window's commands.
    auto* page0 = new QWidget(m_ssTab1);
    m_ydxxQd = Grid("YdxxQd", page0);
    m_cmdAdd = Button("CmdAdd", QStyle::SP_FileDialogNewFolder,
                      QStringLiteral("增加输入新的预定信息，请单击本按钮增加;如果维修单号相同,则清空缓冲区重新输入."),
                      this);
    m_cmdDel = Button("cmdDel", QStyle::SP_TrashIcon,
                      QStringLiteral("请先从上边列表框中选择某条信息记录！点击本按钮删除."), this);
    m_cmdFile = Button("CmdFile", QStyle::SP_DriveFDIcon, QStringLiteral("按照当前清单生成文本文件供引用。"), this);
    m_cmdPrint = Button("CmdPrint", QStyle::SP_FileDialogDetailedView, QStringLiteral("打印预订记录清单清单！"), this);
    m_cmdRange = Button(
        "CmdRange", QStyle::SP_BrowserReload,
        QStringLiteral("对所有的预订信息进行整理,将完成或失效的预订信息删除,移到历史资料数据库中."), this);
    m_histCmd = Button("HistCmd", QStyle::SP_FileDialogContentsView, QStringLiteral("查询预定历史信息，请单击本按钮！"),
                       this);
    m_cmdModify = Button("CmdModify", QStyle::SP_DialogSaveButton,
                         QStringLiteral("请先从上边列表框中选择记录，单击本按钮后，输入修改信息！修改指定的预订信息，"
                                        "即用输入的信息替换清单中的内容"),
                         this);
    auto* page0Layout = new QVBoxLayout(page0);
    page0Layout->addWidget(m_ydxxQd);
    m_ssTab1->addTab(page0, QStringLiteral("预定信息清单"));

    // Page 1: the entry.
    auto* page1 = new QWidget(m_ssTab1);
    auto* booking = new QGroupBox(QStringLiteral("订房信息"), page1);
    m_yddh = Field("Yddh", booking);
    // Not typed by the user: CmdAdd_Click compares this number with the list to decide between
    // starting an entry and storing one, so it changes through code alone.
    m_yddh->setEnabled(false);
    m_krxm = Field("Krxm", booking);
    m_krdw = Field("Krdw", booking);
    m_dfjs = Field("Dfjs", booking);
    m_ydfj = Field("Ydfj", booking);
    m_txdz = Field("Txdz", booking);
    m_dhhm = Field("Dhhm", booking);
    m_sjhm = Field("Sjhm", booking);
    m_czhm = Field("Czhm", booking);
    m_dzyj = Field("Dzyj", booking);
    m_yjdd = DatePicker("Yjdd", booking);
    m_yjld = DatePicker("Yjld", booking);
    m_cmdSet = Button("CmdSet", QStyle::SP_ArrowForward, QStringLiteral("按照预订房间的数量，进入预分配操作"), booking);
    auto* bookingLayout = new QGridLayout(booking);
    int line = 0;
    // The row counter is captured by reference, so a call places its field on the next row and
    // moves the counter on. Both group boxes share it, which is why it goes back to 0 before the
    // second one is filled.
    const auto add = [&line](QGridLayout* layout, const QString& label, QWidget* box, const QString& unit = {}) {
        layout->addWidget(new QLabel(label), line, 0);
        layout->addWidget(box, line, 1);
        if (!unit.isEmpty())
            layout->addWidget(new QLabel(unit), line, 2);
        ++line;
    };
    add(bookingLayout, QStringLiteral("预订单号"), m_yddh);
    add(bookingLayout, QStringLiteral("客人姓名"), m_krxm);
    add(bookingLayout, QStringLiteral("客人单位"), m_krdw);
    add(bookingLayout, QStringLiteral("订房间数"), m_dfjs, QStringLiteral("间"));
    add(bookingLayout, QStringLiteral("预订房价"), m_ydfj, QStringLiteral("元"));
    add(bookingLayout, QStringLiteral("通讯地址"), m_txdz);
    add(bookingLayout, QStringLiteral("电话号码"), m_dhhm);
    add(bookingLayout, QStringLiteral("手机号码"), m_sjhm);
    add(bookingLayout, QStringLiteral("传真号码"), m_czhm);
    add(bookingLayout, QStringLiteral("电子邮件"), m_dzyj);
    add(bookingLayout, QStringLiteral("预计到达"), m_yjdd);
    add(bookingLayout, QStringLiteral("预计离店"), m_yjld);
    // The counter already stands one past the last field: twelve fields took rows 0 to 11, so the
    // button lands in row 12.
    bookingLayout->addWidget(m_cmdSet, line, 1);

    auto* sales = new QGroupBox(QStringLiteral("销售信息"), page1);
    m_ydr = Field("Ydr", sales);
    m_ydzt = Combo("Ydzt", sales);
    m_ydly = Field("Ydly", sales);
    m_hydw = Combo("Hydw", sales);
    m_fkfs = Combo("Fkfs", sales);
    m_htbh = Field("Htbh", sales);
    m_yjje = Field("Yjje", sales);
    m_xszj = Field("Xszj", sales);
    m_yjsm = Field("Yjsm", sales);
    m_bzxx = new QPlainTextEdit(sales);
    m_bzxx->setObjectName(QStringLiteral("Bzxx"));
    m_jbr = Field("Jbr", sales);
    // This box and the unit below it hold the logged-in user, set in Form_Load. They are written
    // into new entries and handed to JudgeDelete as the person asking, so ShowReservation does not
    // overwrite them with those of the record shown.
    m_jbr->setEnabled(false);
    m_jbdw = Field("Jbdw", sales);
    m_jbdw->setEnabled(false);
    auto* salesLayout = new QGridLayout(sales);
    line = 0;
    add(salesLayout, QStringLiteral("预 定 人"), m_ydr);
    add(salesLayout, QStringLiteral("预定状态"), m_ydzt);
    add(salesLayout, QStringLiteral("预定来源"), m_ydly);
    add(salesLayout, QStringLiteral("合约单位"), m_hydw);
    add(salesLayout, QStringLiteral("付款方式"), m_fkfs);
    add(salesLayout, QStringLiteral("合同编号"), m_htbh);
    add(salesLayout, QStringLiteral("押金金额"), m_yjje);
    add(salesLayout, QStringLiteral("销售中介"), m_xszj);
    add(salesLayout, QStringLiteral("佣金说明"), m_yjsm);
    add(salesLayout, QStringLiteral("备注信息"), m_bzxx);
    add(salesLayout, QStringLiteral("经办人"), m_jbr);
    add(salesLayout, QStringLiteral("经办单位"), m_jbdw);
    // The casts give the braced list one element type; without them line edits and the plain
    // widget pointer type of the loop variable could not be deduced together if another kind of
    // box were added.
    for (QWidget* box : {static_cast<QWidget*>(m_krxm), static_cast<QWidget*>(m_krdw),
                         static_cast<QWidget*>(m_dfjs), static_cast<QWidget*>(m_ydr)})
        MarkRequired(box);
    auto* page1Layout = new QHBoxLayout(page1);
    page1Layout->addWidget(booking);
    page1Layout->addWidget(sales);
    m_ssTab1->addTab(page1, QStringLiteral("预定详细信息"));

    // Page 2: the rooms held for the entry.
    auto* page2 = new QWidget(m_ssTab1);
    m_kfQd = Grid("KfQd", page2);
    m_xslc = FloorTypeList("Xslc", QStringLiteral("选择楼层,指定本预订单规定的可用楼层。"), page2);
    m_xsfx = FloorTypeList("Xsfx", QStringLiteral("选择房型,表示本预订单允许选用的所有房间类型"), page2);
    m_lctjQd = Grid("LctjQd", page2);
    m_fxtjQd = Grid("FxtjQd", page2);
    m_allSelCmd = Button("AllSelCmd", QStyle::SP_DialogYesButton, QStringLiteral("选择所有的楼层和房型"), page2);
    m_allClr = Button("AllClr", QStyle::SP_DialogNoButton, QStringLiteral("清除所有选定的房间"), page2);
    m_jgbCmd = Button("JgbCmd", QStyle::SP_FileDialogListView, QStringLiteral("当前房价表"), page2);
    m_applCmd = Button("ApplCmd", QStyle::SP_DialogApplyButton,
                       QStringLiteral("在当前的空闲房间中按照清单的要求预占房间，即将合适数量的房间状态变为预订。"),
                       page2);
    m_ydfjQdFile = Button("YdfjQdFile", QStyle::SP_DriveFDIcon, QStringLiteral("按照当前清单生成文本文件供引用。"), page2);
    m_ydfjQdPrint = Button("YdfjQdPrint", QStyle::SP_FileDialogDetailedView, QStringLiteral("打印选定的可用房间清单！"),
                           page2);
    auto* choices = new QGridLayout;
    choices->addWidget(new QLabel(QStringLiteral("预订楼层选择"), page2), 0, 0);
    choices->addWidget(new QLabel(QStringLiteral("预订房型选择"), page2), 0, 1);
    choices->addWidget(m_xslc, 1, 0);
    choices->addWidget(m_xsfx, 1, 1);
    choices->addWidget(new QLabel(QStringLiteral("楼层统计数据"), page2), 2, 0);
    choices->addWidget(new QLabel(QStringLiteral("房型统计数据"), page2), 2, 1);
    choices->addWidget(m_lctjQd, 3, 0);
    choices->addWidget(m_fxtjQd, 3, 1);
    auto* page2Buttons = new QHBoxLayout;
    for (ImageButton* button : {m_allSelCmd, m_allClr, m_jgbCmd, m_applCmd, m_ydfjQdFile, m_ydfjQdPrint})
        page2Buttons->addWidget(button);
    choices->addLayout(page2Buttons, 4, 0, 1, 2);
    auto* page2Layout = new QHBoxLayout(page2);
    page2Layout->addWidget(m_kfQd, 1);
    page2Layout->addLayout(choices, 1);
    m_ssTab1->addTab(page2, QStringLiteral("预定分配客房"));

    // These commands sit below the tabs and belong to the window itself, so they can be reached
    // from whichever page is in front; the page 2 buttons belong to their page.
    auto* buttons = new QHBoxLayout;
    for (ImageButton* button : {m_cmdAdd, m_cmdModify, m_cmdDel, m_cmdFile, m_cmdPrint, m_cmdRange, m_histCmd})
        buttons->addWidget(button);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_ssTab1, 1);
    layout->addLayout(buttons);

    connect(m_cmdAdd, &QAbstractButton::clicked, this, &frmYD::CmdAdd_Click);
    connect(m_cmdSet, &QAbstractButton::clicked, this, &frmYD::CmdSet_Click);
    connect(m_cmdDel, &QAbstractButton::clicked, this, &frmYD::cmdDel_Click);
    connect(m_cmdFile, &QAbstractButton::clicked, this, &frmYD::CmdFile_Click);
    connect(m_cmdPrint, &QAbstractButton::clicked, this, &frmYD::CmdPrint_Click);
    connect(m_cmdRange, &QAbstractButton::clicked, this, &frmYD::CmdRange_Click);
    connect(m_histCmd, &QAbstractButton::clicked, this, &frmYD::HistCmd_Click);
    connect(m_cmdModify, &QAbstractButton::clicked, this, &frmYD::CmdModify_Click);
    connect(m_ydxxQd, &FlexGrid::DblClick, this, &frmYD::YdxxQd_DblClick);
    connect(m_kfQd, &FlexGrid::Click, this, &frmYD::KfQd_Click);
    connect(m_kfQd, &FlexGrid::DblClick, this, &frmYD::KfQd_DblClick);
    // itemClicked comes from the user's clicks and not from selections made in code, so SelectAll
    // can set the selection without setting off this handler and then calls ListClick itself.
    connect(m_xslc, &QListWidget::itemClicked, this, &frmYD::Xslc_Click);
    connect(m_xsfx, &QListWidget::itemClicked, this, &frmYD::Xsfx_Click);
    connect(m_allSelCmd, &QAbstractButton::clicked, this, &frmYD::AllSelCmd_Click);
    connect(m_allClr, &QAbstractButton::clicked, this, &frmYD::AllClr_Click);
    connect(m_jgbCmd, &QAbstractButton::clicked, this, &frmYD::JgbCmd_Click);
    connect(m_applCmd, &QAbstractButton::clicked, this, &frmYD::ApplCmd_Click);
    connect(m_ydfjQdFile, &QAbstractButton::clicked, this, &frmYD::YdfjQdFile_Click);
    connect(m_ydfjQdPrint, &QAbstractButton::clicked, this, &frmYD::YdfjQdPrint_Click);

    resize(900, 620);
    // Has to come last, since it fills the widgets made above and calls methods that use them on
    // different pages.
    Form_Load();
}

// The cursor is not counted: one call with false removes it, however many calls with true came
// before.
void frmYD::SetBusy(bool busy)
{
    m_busy = busy;
    if (busy)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

// The box waits for an answer, and the window may be gone when it returns; a caller that still
// needs members afterwards tests its own QPointer first.
void frmYD::Message(const QString& text, const QString& title)
{
    Messages().showMessage(text, title, MsgButtons::Ok, MsgIcon::None, this);
}

// Loads in an order the later steps depend on: floors and room types name the rows of the two
// statistics grids, the rooms come next, and then the rooms can be counted under those names. A
// read that fails is told and loading goes on, so the window opens with what could be read.
void frmYD::Form_Load()
{
    const QPointer<frmYD> self(this);
    m_jbr->setText(m_session.userName);
    m_jbdw->setText(m_session.dept);
    SetBusy(true);

    const QStringList& captions = ReservationCaptions();
    m_ydxxQd->SetRows(1);
    m_ydxxQd->SetCols(int(captions.size()));
    m_ydxxQd->SetColAlignment(0, kCentred);
    m_ydxxQd->SetColAlignment(1, kCentred);
    m_ydxxQd->Matrix().SetRowTexts(0, captions);
    const ReadOutcome listed =
        FillGridFromList(m_api, ReservationDatabase(), kReservationItem, m_ydxxQd, kResNumberCol);
    if (!self)
        return;
    if (listed == ReadOutcome::Failed)
        Messages().showMessage(QStringLiteral("预订信息清单读取失败，预订没有全部列出，请重新打开！"),
                               QStringLiteral("错误"), MsgButtons::Ok, MsgIcon::None, this);
    // The server keeps the newest record first; the list shows number (that
    // is time) order, so entries appended at its end keep the order.
    QList<QStringList> rows;
    // The rows are copied out, sorted as plain lists and written back over the same grid rows. Row
    // 0 holds the captions, so rows[0] returns to grid row 1.
    for (int r = 1; r < m_ydxxQd->Rows(); ++r)
        rows << m_ydxxQd->Matrix().RowTexts(r);
    SortByNumber(rows);
    for (int r = 0; r < rows.size(); ++r)
        m_ydxxQd->Matrix().SetRowTexts(r + 1, rows[r]);
    AutoFitGrid(*m_ydxxQd);

    // Page 2.
    const bool floorsRead = LoadLcQd(m_xslc);
    if (!self)
        return;
    if (!floorsRead) {
        Message(kRoomFloorsUnread, kReadFailedTitle);
        if (!self)
            return;
    }
    QStringList floors;
    // LoadLcQd reports no more than whether the read was answered, so the floor names are taken
    // from the list it filled. The statistics rows thus follow the order of that list.
    for (int i = 0; i < m_xslc->count(); ++i)
        floors << m_xslc->item(i)->text();
    SetUpCountGrid(*m_lctjQd, {QStringLiteral("楼层"), QStringLiteral("房数"), QStringLiteral("床数")}, floors);
    bool typesRead = false;
    const QStringList types = LoadRoomTypeNames(m_api, &typesRead);
    if (!self)
        return;
    // Kept for SetLcFxtjQd: with the type list unread, the types of the rooms would look undefined
    // and be reported one after another.
    m_typesRead = typesRead;
    if (!typesRead) {
        Messages().showMessage(kRoomTypesUnread, QStringLiteral("错误"), MsgButtons::Ok, MsgIcon::None, this);
        if (!self)
            return;
    }
    SetUpCountGrid(*m_fxtjQd, {QStringLiteral("房型"), QStringLiteral("房数"), QStringLiteral("床数")}, types);
    m_xsfx->clear();
    m_xsfx->addItems(types);
    m_kfQd->SetRows(1);
    m_kfQd->SetCols(int(kRoomCaptions.size()));
    m_kfQd->Matrix().SetRowTexts(0, kRoomCaptions);
    const bool roomsRead = LoadkfQd(m_api, *m_kfQd);
    if (!self)
        return;
    // Kept for StoreEntry, which uses it to tell a clerk who marked nothing from a room list that
    // never arrived.
    m_roomsRead = roomsRead;
    if (!roomsRead) {
        Message(kRoomsUnreadReopen, kReadFailedTitle);
        if (!self)
            return;
    }
    // A non-empty cell in the mark column means that the room is held for the entry, so the column
    // is blanked before the first count and no room starts out as chosen.
    for (int r = 1; r < m_kfQd->Rows(); ++r)
        m_kfQd->SetTextMatrix(r, kMarkCol, QString());
    AutoFitGrid(*m_kfQd);
    SetLcFxtjQd();

    load_ParaList(m_api, m_fkfs, CategoryDatabase(), kPayCategory);
    if (!self)
        return;
    // load_ParaList may leave an item chosen; with index -1 the payment method stays blank until
    // someone picks one, and a blank is what gets stored otherwise.
    m_fkfs->setCurrentIndex(-1);
    SetBusy(false);
    // Arrival and departure both start at tomorrow by the given clock, the same default StartEntry
    // sets, so the departure has to be moved by hand for a longer stay.
    const QDate tomorrow = m_clock.today().addDays(1);
    m_yjdd->setDate(tomorrow);
    m_yjld->setDate(tomorrow);
    m_ydzt->clear();
    m_ydzt->addItems({QStringLiteral("计划"), QStringLiteral("取消"), QStringLiteral("实施"), QStringLiteral("延期"),
                      QStringLiteral("完成")});
    m_ydzt->setCurrentIndex(-1);
    // What earlier presses of this workstation left unconfirmed is settled
    // and told as the window opens, the entries found stored listed.
    SettleKeptAtOpening();
}

// Numbers in row order, without the caption row. A row that was blanked instead of removed gives
// an empty string, so callers should not take the length for the number of reservations.
QStringList frmYD::ListNumbers() const
{
    QStringList numbers;
    for (int r = 1; r < m_ydxxQd->Rows(); ++r)
        numbers << m_ydxxQd->TextMatrix(r, kResNumberCol);
    return numbers;
}

// One button with two meanings, told apart by the number in the box. With no number, or one
// already listed, the press starts a new entry; a number not yet listed belongs to an entry in
// progress and the press stores it. So the first press opens the form, the second stores, and the
// third starts afresh because the stored number is listed by then. After a failed store the number
// is still unlisted, so a further press tries again.
void frmYD::CmdAdd_Click()
{
    // A close meanwhile waits for the save's end (WindowBusy).
    const WindowBusy busy(this);
    const QString number = m_yddh->text();
    if (number.isEmpty() || ListNumbers().contains(number)) {
        // Starting an entry writes nothing: what earlier presses left is
        // settled by the press that stores it, which can tell it for this
        // entry.
        StartEntry();
        return;
    }
    if (SettleKeptEntries())
        StoreEntry();
}

// Returns true when the caller may go on to store the entry. It first settles the writes left in
// doubt, then asks if an equal entry was already found stored. A false result means that the
// window is gone, that something is still unconfirmed, or that the user declined a second copy.
bool frmYD::SettleKeptEntries()
{
    const QPointer<frmYD> self(this);
    const QStringList cells = EntryCells();
    const QString rooms = GetReservedRooms();
    if (!m_unconfirmed.isEmpty()) {
        // The entry on page 1 as this press would store it under a number:
        // an earlier press (in a window since closed, or before a restart)
        // that sent it is this entry, stored or not, whatever its number.
        std::function<QString(const QString&)> entryUnder;
        // Without marked rooms StoreEntry will refuse the entry, so there is no record to compare
        // the kept ones with. The lambda refers to the local cells and rooms and is good for the
        // duration of this call.
        if (!rooms.isEmpty())
            entryUnder = [&](const QString& number) { return ReservationRecordUnder(cells, rooms, number); };
        QList<KeptReservation> found;
        const bool settled = SettleKeptReservations(m_api, m_unconfirmed, &found, entryUnder);
        if (!self)
            return false;
        // One not stored that this press stores is not told: this press
        // makes it.
        if (!ShowKeptEntries(found, true))
            return false;
        // Checked after what was found has been shown: some writes may have been settled even when
        // others were not, and those are listed before the press is turned away.
        if (!settled) {
            Message(SaveUnconfirmedText(), kSaveUnconfirmedTitle);
            return false;
        }
    }
    // An entry equal to one found stored and told today asks before it is
    // stored (否, the default, stores nothing); 是 stores it as a
    // reservation of its own, under a number of its own.
    if (rooms.isEmpty())
        return true;
    // The digest is made from the same cells and rooms that StoreEntry is about to write, and
    // compared with the digests remembered in ShowKeptEntries, so both sides must be built by
    // ReservationEqualDigest.
    const QString equal = ReservationEqualDigest(ReservationRecordUnder(cells, rooms, m_yddh->text()));
    QString named;
    // The question callback also notes how the earlier write was named, because the number of that
    // reservation is needed after the answer. If no question is asked, the name stays empty.
    const StoreAgain answer = AskBeforeStoringAgain(ReservationScope(), equal, [&](const ToldWrite& told) {
        named = told.naming;
        return AnotherEntryQuestion(told);
    }, EqualRecordAtPlace(m_api, ReservationEqualDigest), this);
    if (!self)
        return false;
    if (answer != StoreAgain::No)
        return true;
    // Not stored again: the list shows the one that stands, and the next
    // press on it starts a new entry.
    const QString number = named.mid(QStringLiteral("预订计划").size());
    // The number is what remains of the name after the prefix that ShowKeptEntries puts before it,
    // so the two literals must stay equal. Placing a listed number in the box is what makes
    // CmdAdd_Click start a new entry next time.
    if (ListNumbers().contains(number))
        m_yddh->setText(number);
    m_ssTab1->setCurrentIndex(0);
    return false;
}

// Lists the entries found stored and tells the user the outcome of the kept writes. With pressing
// set, an unstored entry that equals the one on the form is passed over in silence; other unstored
// ones are told. Returns false when the window did not survive the telling.
bool frmYD::ShowKeptEntries(const QList<KeptReservation>& found, bool pressing)
{
    const QPointer<frmYD> self(this);
    QList<KeptFound> told;
    for (const KeptReservation& entry : found) {
        const QString what = QStringLiteral("预订计划") + entry.number;
        if (!entry.stored) {
            if (!(pressing && entry.thisEntry))
                told.append({what, false, std::nullopt});
            continue;
        }
        // Stored by an earlier press after all: listed, told, and
        // remembered, so that an entry equal to it asks.
        if (!ListNumbers().contains(entry.number))
            ListStored(entry.number, entry.record);
        // Its place, read by the next press that would store it again.
        KeptWrite kept;
        kept.operatorName = entry.operatorName;
        kept.database = ReservationDatabase();
        kept.item = kReservationItem;
        kept.key = entry.number;
        told.append(KeptFoundOf(kept, what, ReservationScope(), ReservationEqualDigest(entry.record), what));
    }
    // Told in one go after the loop, when the list already shows the stored entries the message
    // speaks of. The call may outlast the window, hence the test that follows.
    TellKeptFound(told, this);
    return !self.isNull();
}

// There is no entry on the form yet, so no comparison is passed on and what was not stored is told
// without exception. Returns false once the window is gone; writes that remain unconfirmed are
// told but do not make it false.
bool frmYD::SettleKeptAtOpening()
{
    if (m_unconfirmed.isEmpty())
        return true;
    const QPointer<frmYD> self(this);
    QList<KeptReservation> found;
    const bool settled = SettleKeptReservations(m_api, m_unconfirmed, &found);
    if (!self || !ShowKeptEntries(found, false))
        return false;
    if (!settled)
        Message(SaveUnconfirmedText(), kSaveUnconfirmedTitle);
    return !self.isNull();
}

void frmYD::ListStored(const QString& number, const QString& record)
{
    // A last row without a number is a blank left by a deletion or a failed store and is filled
    // again. With the caption row alone, the caption counts as filled, so the grid grows from one
    // row to two and the record goes to row 1.
    if (!m_ydxxQd->TextMatrix(m_ydxxQd->Rows() - 1, kResNumberCol).isEmpty())
        m_ydxxQd->SetRows(m_ydxxQd->Rows() + 1);
    m_ydxxQd->Matrix().SetRowTexts(m_ydxxQd->Rows() - 1,
                                   RecordCells(ReservationCaptions(), number, record, kResNumberCol));
    AutoFitGrid(*m_ydxxQd);
}

// Gives the form a new number and blank fields, and leaves the user and unit boxes as they are.
// Nothing reaches the server or the list; the number becomes listed when StoreEntry succeeds.
void frmYD::StartEntry()
{
    m_yddh->setText(NewReservationNumber(m_clock));
    for (QLineEdit* box : {m_krxm, m_krdw, m_txdz, m_dhhm, m_sjhm, m_czhm, m_dzyj, m_dfjs, m_ydfj, m_ydr, m_htbh,
                           m_yjje, m_xszj, m_yjsm, m_ydly})
        box->clear();
    const QDate tomorrow = m_clock.today().addDays(1);
    m_yjdd->setDate(tomorrow);
    m_yjld->setDate(tomorrow);
    for (QComboBox* box : {m_ydzt, m_hydw, m_fkfs}) {
        // The index alone is not relied on, since an editable box can show typed text that belongs
        // to no item; the text is emptied as well.
        box->setCurrentIndex(-1);
        box->setEditText(QString());
    }
    m_bzxx->clear();
    // An empty room list takes away the marks of the entry that was on the form before.
    MarkReservedRooms(QString());
    m_ssTab1->setCurrentIndex(1);
}

// The cells follow the list's columns, and ShowReservation reads them back by the same positions:
// 0 is the number, 8 and 9 the two days, 13 the status, 21 the remark, 22 and 23 the unit and the
// user. Adding or moving a cell means changing the captions and those positions too.
QStringList frmYD::EntryCells() const
{
    // A multi-line remark is kept with the line ends a text box types.
    QString remark = m_bzxx->toPlainText();
    // Existing pairs are first reduced to a single line feed, so the second replacement cannot
    // double the carriage return: both "a\nb" and "a\r\nb" end as "a\r\nb".
    remark.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    const QStringList typed = {m_yddh->text(),
                               m_krxm->text(),
                               m_krdw->text(),
                               m_txdz->text(),
                               m_dhhm->text(),
                               m_sjhm->text(),
                               m_czhm->text(),
                               m_dzyj->text(),
                               m_yjdd->date().toString(kDateFormat),
                               m_yjld->date().toString(kDateFormat),
                               tavo::AsciiNumberText(m_dfjs->text()),
                               tavo::AsciiNumberText(m_ydfj->text()),
                               m_ydr->text(),
                               m_ydzt->currentText(),
                               m_hydw->currentText(),
                               m_htbh->text(),
                               m_fkfs->currentText(),
                               tavo::AsciiNumberText(m_yjje->text()),
                               m_xszj->text(),
                               m_yjsm->text(),
                               m_ydly->text(),
                               remark,
                               m_jbdw->text(),
                               m_jbr->text()};
    QStringList cells;
    for (const QString& text : typed)
        cells << Typed(text);
    return cells;
}

// Checks the entry, puts it in the list, sends it, and takes the row back if the store fails.
// CmdAdd_Click calls it after SettleKeptEntries, so that an earlier attempt at the same entry is
// not stored twice unknowingly.
void frmYD::StoreEntry()
{
    const QPointer<frmYD> self(this);
    const QString rooms = GetReservedRooms();
    // Going to page 2 is the hint that rooms have to be marked; a message appears only if there
    // were no rooms to mark because their list was not read.
    if (rooms.isEmpty()) {
        m_ssTab1->setCurrentIndex(2);
        // No room could be held: the list was never read.
        if (!m_roomsRead)
            Message(kRoomsUnreadReopen, kReadFailedTitle);
        return;
    }
    if (m_krxm->text().isEmpty() && m_krdw->text().isEmpty()) {
        Message(QStringLiteral("预订客人姓名或预定客人单位必须说明至少一项!"), kMissingTitle);
        return;
    }
    if (m_ydr->text().isEmpty()) {
        Message(QStringLiteral("预订人必须说明!"), kMissingTitle);
        return;
    }
    // Written as a negated comparison so that zero, negative values and a not-a-number are refused
    // alike.
    if (!(tavo::Val(tavo::AsciiNumberText(m_dfjs->text())) > 0)) {
        Message(QStringLiteral("订房间数必须大于0!"), kMissingTitle);
        return;
    }

    // Taken before the new row is written. Later the list would contain this entry's own number,
    // and StoreReservation would see it among the numbers already in use.
    const QStringList numbers = ListNumbers();
    // Remembers whether a row was added, because the failure path must undo exactly that: an added
    // row is deleted, a reused blank row is blanked again.
    const bool appended = !m_ydxxQd->TextMatrix(m_ydxxQd->Rows() - 1, kResNumberCol).isEmpty();
    if (appended)
        m_ydxxQd->SetRows(m_ydxxQd->Rows() + 1);
    const int row = m_ydxxQd->Rows() - 1;
    const QStringList cells = EntryCells();
    m_ydxxQd->Matrix().SetRowTexts(row, cells);
    // The pause callback and m_unconfirmed go along with the entry; a write that stays in doubt is
    // kept there, and the next press settles it before storing. The call can outlast the window,
    // so the grid is not touched before the test below.
    const StoreResult stored = StoreReservation(m_api, CurrentLogin(), m_clock, numbers, m_yddh->text(), cells,
                                                rooms, [](int ms) { DelayMs(ms); }, &m_unconfirmed);
    if (!self)
        return;
    if (stored.code != 0) {
        // Nothing stands under the number: the list does not show the entry,
        // and the entry keeps its number so that the next press stores it.
        if (appended)
            DeleteGridRow(*m_ydxxQd, row, -1);
        else
            m_ydxxQd->Matrix().SetRowTexts(row, QStringList(m_ydxxQd->Cols()));
        if (!stored.number.isEmpty())
            m_yddh->setText(stored.number);
        if (stored.unconfirmed)
            Message(SaveUnconfirmedText(), kSaveUnconfirmedTitle);
        else
            Message(QStringLiteral("预订计划保存失败?"), kErrorTitle);
        return;
    }
    // The number it was stored under may differ from the one the form proposed, so both the row
    // and the box take the returned one. As it is now listed, the next press of the add button
    // starts a new entry.
    m_ydxxQd->SetTextMatrix(row, kResNumberCol, stored.number);
    m_yddh->setText(stored.number);
    AutoFitGrid(*m_ydxxQd);
    m_ssTab1->setCurrentIndex(0);
}

void frmYD::YdxxQd_DblClick()
{
    if (m_ydxxQd->Rows() < 2)
        return;
    // The mouse row decides about the caption, while the current row names the reservation to
    // open.
    if (m_ydxxQd->MouseRow() == 0) {
        SortGridByHeader(*m_ydxxQd);
        return;
    }
    ShowReservation(m_ydxxQd->Row());
}

// The fields come from the list row, the rooms from the stored record, which the list does not
// show. The record is read before the form is touched, so an unreadable, missing or empty one
// leaves the form and the page as they were.
void frmYD::ShowReservation(int row)
{
    if (row < 1 || row >= m_ydxxQd->Rows())
        return;
    const QPointer<frmYD> self(this);
    const CheckedRead read =
        ReadChecked(m_api, ReservationDatabase(), kReservationItem, m_ydxxQd->TextMatrix(row, kResNumberCol));
    if (!self)
        return;
    // Judged by the read's outcome, never by the text the record holds; one
    // that could not be read is told, so the fields are not taken for it.
    if (!read.answered()) {
        Message(kReservationUnread, kReadFailedTitle);
        return;
    }
    const QString record = read.found() ? read.value : QString();
    if (record.isEmpty())
        return;
    const auto cell = [this, row](int col) { return m_ydxxQd->TextMatrix(row, col); };
    // Pairs of box and list column, matching the order of EntryCells. Columns 8, 9, 13, 14, 16 and
    // 21 are handled below because they are not line edits; 22 and 23 are left out on purpose of
    // keeping the current user in their boxes.
    const QList<QPair<QLineEdit*, int>> boxes = {{m_yddh, 0},  {m_krxm, 1},  {m_krdw, 2},  {m_txdz, 3},
                                                 {m_dhhm, 4},  {m_sjhm, 5},  {m_czhm, 6},  {m_dzyj, 7},
                                                 {m_dfjs, 10}, {m_ydfj, 11}, {m_ydr, 12},  {m_htbh, 15},
                                                 {m_yjje, 17}, {m_xszj, 18}, {m_yjsm, 19}, {m_ydly, 20}};
    for (const auto& [box, col] : boxes)
        box->setText(cell(col));
    for (const auto& [picker, col] : {QPair<QDateEdit*, int>{m_yjdd, 8}, QPair<QDateEdit*, int>{m_yjld, 9}}) {
        const QDate day = QDate::fromString(cell(col), kDateFormat);
        // A cell that does not parse as a day leaves the picker on the day it showed before.
        if (day.isValid())
            picker->setDate(day);
    }
    m_ydzt->setEditText(cell(13));
    m_hydw->setEditText(cell(14));
    m_fkfs->setEditText(cell(16));
    QString remark = cell(21);
    // Undoes the line ends EntryCells writes, on a copy of the cell, so the list keeps the stored
    // form.
    m_bzxx->setPlainText(remark.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    MarkReservedRooms(tavo::GetTagValue(record, kReservedRoomsTag));
    m_ssTab1->setCurrentIndex(1);
}

void frmYD::cmdDel_Click()
{
    // A close meanwhile waits for the save's end (WindowBusy).
    const WindowBusy busy(this);
    // The copy leaves out the caption row, so a grid row lies one lower here: grid row 3 is
    // rows[2]. A current row of 0 becomes -1 for JudgeDelete.
    QList<QStringList> rows;
    for (int r = 1; r < m_ydxxQd->Rows(); ++r)
        rows << m_ydxxQd->Matrix().RowTexts(r);
    const int row = m_ydxxQd->Row();
    switch (JudgeDelete(rows, row - 1, m_jbr->text(), m_jbdw->text())) {
    case DeleteVerdict::Ignore:
        return;
    case DeleteVerdict::Refuse:
        Message(QStringLiteral("为了防止误操作，系统只允许删除本人添加当天增加的计划信息，而且从后往前删，"
                               "以前的或别人计划请用维修中的取消、中止等方法完成！"),
                QStringLiteral("操作禁止"));
        return;
    case DeleteVerdict::Allow:
        break;
    }
    const QPointer<frmYD> self(this);
    // Settled as every deletion is: a record found gone is deleted, whether
    // this try or its lost first one took it; so the next press finishes
    // one that could not be settled.
    const WriteSettlement deleted =
        DeleteSettled(m_api, ReservationDatabase(), kReservationItem, m_ydxxQd->TextMatrix(row, kResNumberCol));
    if (!self)
        return;
    if (deleted.state == WriteState::Unknown) {
        Message(SaveUnconfirmedText(), kSaveUnconfirmedTitle);
        return;
    }
    // The row leaves the list after the record is known to be deleted; on a failure or an
    // unsettled result it stays, so it can be chosen and deleted again.
    if (!deleted.written()) {
        Message(QStringLiteral("数据删除失败,请再试一次！"), kErrorTitle);
        return;
    }
    // The last remaining row is blanked instead of removed: a QStringList made with Cols() holds
    // that many empty strings. ListStored and StoreEntry recognise such a row by its missing
    // number and fill it again.
    if (row == 1 && m_ydxxQd->Rows() == 2)
        m_ydxxQd->Matrix().SetRowTexts(1, QStringList(m_ydxxQd->Cols()));
    else
        DeleteGridRow(*m_ydxxQd, row, -1);
}

void frmYD::CmdFile_Click()
{
    ExportGridText(*m_ydxxQd, kListTitle);
}

void frmYD::CmdPrint_Click()
{
    CmnGrd::Instance().CmnGrdPrint(*m_ydxxQd, kListTitle);
}

// Moves the reservations that ReservationDue picks by status and arrival into the archive and
// takes their rows off the list. One failure does not stop the run; failures and unconfirmed moves
// are gathered and told at the end.
void frmYD::CmdRange_Click()
{
    // A close meanwhile waits for the save's end (WindowBusy).
    const WindowBusy busy(this);
    const QPointer<frmYD> self(this);
    // Read once, so that a run across midnight judges the rows by the same day.
    const QDate today = m_clock.today();
    QStringList failed;
    bool unconfirmed = false;
    // Runs from the bottom up, because deleting a row shifts those below it: after row 5 is gone,
    // row 3 is still row 3.
    for (int r = m_ydxxQd->Rows() - 1; r >= 1; --r) {
        if (!ReservationDue(m_ydxxQd->TextMatrix(r, kResStatusCol), m_ydxxQd->TextMatrix(r, kResArrivalCol), today))
            continue;
        const QString number = m_ydxxQd->TextMatrix(r, kResNumberCol);
        const int code = ArchiveReservation(m_api, number);
        if (!self)
            return;
        // A move whose deletion could not be settled is not known to have
        // failed: the row stays and the next tidy-up finds it moved.
        if (code == kWriteUnconfirmed) {
            unconfirmed = true;
            continue;
        }
        // Gone from the list already (an earlier tidy-up whose answer was
        // lost moved it): done, the row goes.
        const bool gone = code == -1 && !number.isEmpty() &&
                          !MoveFailed(m_api, ReservationDatabase(), kReservationItem, number, code);
        if (!self)
            return;
        if (code != 0 && !gone) {
            // Put in front because the loop runs backwards: failures in rows 5 and then 2 are told
            // in list order, 2 before 5. A row without a number has nothing to name and is
            // skipped.
            if (!number.isEmpty())
                failed.prepend(number);
            continue;
        }
        // The list may have become shorter while the server was answering; a row that no longer
        // exists needs no removal.
        if (r >= m_ydxxQd->Rows())
            continue;
        if (r == 1 && m_ydxxQd->Rows() == 2)
            m_ydxxQd->Matrix().SetRowTexts(1, QStringList(m_ydxxQd->Cols()));
        else
            DeleteGridRow(*m_ydxxQd, r, -1);
    }
    // What stayed is told, so that the tidy-up is run again.
    if (!failed.isEmpty())
        Message(QStringLiteral("以下预订计划没有整理成功，请再整理一次：") + failed.join(QLatin1Char(',')),
                kErrorTitle);
    if (unconfirmed && self)
        Message(SaveUnconfirmedText(), kSaveUnconfirmedTitle);
}

// Works through two shared windows: CmnQuery takes the conditions and runs the search, CmnGrd
// shows the rows found. The user can close either during the search, so both are checked again
// between archives.
void frmYD::HistCmd_Click()
{
    const QPointer<frmYD> self(this);
    const QStringList& captions = ReservationCaptions();
    QPointer<CmnQuery> query(&CmnQuery::Instance());
    query->DateFrm()->setEnabled(true);
    query->SetDefaultDates();
    query->setWindowTitle(QStringLiteral("请输入预订计划信息历史资料查询组合条件"));
    query->SetFields(QStringList{CmnQuery::kKeyField} + captions, QStringLiteral("预订单号"));
    // The tag carries the conditions back from the dialog. Emptying it first keeps those of an
    // earlier use from being taken for an answer when the dialog is left without one.
    query->SetTag(QString());
    query->ShowModal();
    if (!query || !self)
        return;
    const QString conditions = query->Tag();
    if (conditions.isEmpty())
        return;
    // The dates only choose which monthly archives are searched.
    const QStringList archives = HistoryArchives(query->StDay()->date(), query->EndDay()->date());

    CmnGrd& shown = CmnGrd::Instance();
    shown.setWindowTitle(kListTitle);
    shown.show();
    shown.SetViewOnly(1);
    FlexGrid* grd = shown.Grd();
    // The result grid is shared, so it is cleared and given the reservation columns before the
    // first archive is searched; rows from the archives then gather in it under one caption row.
    grd->Clear();
    grd->SetCols(int(captions.size()));
    grd->SetRows(1);
    grd->Matrix().SetRowTexts(0, captions);

    int aborted = 0;
    for (const QString& archive : archives) {
        if (!query || !CmnGrd::Loaded())
            break;
        query->CmnSearch(archive, kReservationItem, conditions, kResNumberCol, aborted);
        if (aborted != 0)
            break;
    }
    // Closing the result window during the search counts as breaking it off, so a partial find is
    // not presented as the result.
    if (!CmnGrd::Loaded())
        aborted = 1;
    CmnGrd& result = CmnGrd::Instance();
    // It was shown without blocking while the search ran. Qt applies a change of modality to a
    // window when it is next shown, so it is hidden before ShowModal.
    result.hide();
    // A search that could not be read is told already: it found nothing
    // only in the sense that nothing stands to be shown.
    if (aborted == kSearchUnread) {
        CmnGrd::Unload();
        return;
    }
    // One row means the captions alone. A search that was broken off takes the same way out as one
    // that found nothing.
    if (result.Grd()->Rows() <= 1 || aborted != 0) {
        Messages().showMessage(QStringLiteral("没有找到满足条件的信息！"), QStringLiteral("重新查询"), MsgButtons::Ok,
                               MsgIcon::None, self);
        CmnGrd::Unload();
        return;
    }
    result.SetTimer1Tag(kCmdCheck);
    result.ShowModal();
    CmnGrd::Unload();
}

// Page 2: the rooms held for the entry.

bool frmYD::LoadLcQd(QListWidget* list)
{
    // The guard is on the list and not on this window, since the list is the one thing touched
    // after the read. The return value tells whether the floors were read, even when the list is
    // gone.
    const QPointer<QListWidget> kept(list);
    bool answered = false;
    const QStringList floors = LoadRoomFloors(m_api, &answered);
    if (!kept)
        return answered;
    list->clear();
    list->addItems(floors);
    return answered;
}

// Recounts both statistics grids from the marks as they stand now. The names in the grids' first
// columns are passed along, so the counts come back in the order WriteCounts needs. Call it after
// marks change through a click.
void frmYD::SetLcFxtjQd()
{
    QList<AllocationRoom> rooms;
    for (int r = 1; r < m_kfQd->Rows(); ++r)
        rooms.append({!m_kfQd->TextMatrix(r, kMarkCol).isEmpty(), m_kfQd->TextMatrix(r, kRoomCol),
                      m_kfQd->TextMatrix(r, kFloorCol), m_kfQd->TextMatrix(r, kTypeCol),
                      m_kfQd->TextMatrix(r, kBedsCol)});
    const AllocationStatistics stats = ComputeAllocation(rooms, CountNames(*m_lctjQd), CountNames(*m_fxtjQd));
    const QPointer<frmYD> self(this);
    // Goes through an empty list while the room types are unread. Each message can outlast the
    // window, so the guard is tested inside the loop, before the grids are written.
    for (const QString& type : m_typesRead ? stats.undefinedTypes : QStringList()) {
        Messages().showMessage(QStringLiteral("有一种房型没有在房间类型分类中定义！") + type,
                               QStringLiteral("内部设定错误"), MsgButtons::Ok, MsgIcon::None, this);
        if (!self)
            return;
    }
    if (m_lctjQd->Rows() > 1)
        WriteCounts(*m_lctjQd, stats.floors);
    if (m_fxtjQd->Rows() > 1)
        WriteCounts(*m_fxtjQd, stats.types);
    AutoFitGrid(*m_lctjQd);
    AutoFitGrid(*m_fxtjQd);
}

// Lists the marked rooms in the grid's present row order, which a sort by caption changes. Callers
// take an empty result to mean that no room is held.
QString frmYD::GetReservedRooms() const
{
    QStringList rooms;
    for (int r = 1; r < m_kfQd->Rows(); ++r)
        if (!m_kfQd->TextMatrix(r, kMarkCol).isEmpty())
            rooms << m_kfQd->TextMatrix(r, kRoomCol);
    return ReservedRoomList(rooms);
}

// Sets or clears the mark in each room row, so nothing marked for the previous entry survives a
// call.
void frmYD::MarkReservedRooms(const QString& list)
{
    for (int r = 1; r < m_kfQd->Rows(); ++r)
        m_kfQd->SetTextMatrix(r, kMarkCol,
                              ListHoldsRoom(list, m_kfQd->TextMatrix(r, kRoomCol)) ? kRoomMark : QString());
}

// A click toggles the mark when it lands in the mark column of a room row; clicks on captions or
// other columns change nothing, though the counts are still refreshed.
void frmYD::KfQd_Click()
{
    const int row = m_kfQd->MouseRow();
    if (row > 0 && row < m_kfQd->Rows() && m_kfQd->MouseCol() == kMarkCol)
        m_kfQd->SetTextMatrix(row, kMarkCol, m_kfQd->TextMatrix(row, kMarkCol).isEmpty() ? kRoomMark : QString());
    SetLcFxtjQd();
}

void frmYD::KfQd_DblClick()
{
    if (m_kfQd->MouseRow() == 0)
        SortGridByHeader(*m_kfQd);
}

// Acts on the rooms matching this one value and ignores the other list, so the latest click wins:
// choosing a floor marks its rooms, and releasing a room type afterwards clears the rooms of that
// type on that floor too.
void frmYD::MarkBy(int col, const QString& text, bool mark)
{
    for (int r = 1; r < m_kfQd->Rows(); ++r)
        if (m_kfQd->TextMatrix(r, col) == text)
            m_kfQd->SetTextMatrix(r, kMarkCol, mark ? kRoomMark : QString());
}

// Works on the current item, which a click sets by itself and SelectAll has to set beforehand. The
// item's selection after the click decides between marking and clearing.
void frmYD::ListClick(QListWidget* list, int col)
{
    QListWidgetItem* item = list->currentItem();
    if (!item)
        return;
    MarkBy(col, item->text(), item->isSelected());
    SetLcFxtjQd();
}

void frmYD::Xslc_Click()
{
    ListClick(m_xslc, kFloorCol);
}

void frmYD::Xsfx_Click()
{
    ListClick(m_xsfx, kTypeCol);
}

// Plays a click on each floor and then on each room type, so marks and counts go through the same
// path as by hand. Rooms whose floor and type are both missing from the lists keep their marks.
void frmYD::SelectAll(bool select)
{
    const QPointer<frmYD> self(this);
    for (const auto& [list, col] : {QPair<QListWidget*, int>{m_xslc, kFloorCol}, QPair<QListWidget*, int>{m_xsfx, kTypeCol}}) {
        for (int i = 0; i < list->count(); ++i) {
            QListWidgetItem* item = list->item(i);
            // NoUpdate moves the current item without touching the selection, which the next
            // statement then sets to the wanted state instead of toggling it.
            list->setCurrentItem(item, QItemSelectionModel::NoUpdate);
            item->setSelected(select);
            ListClick(list, col);
            // ListClick may report an undefined room type, and the window can be closed and
            // destroyed while that message is up; the lists would be gone with it.
            if (!self)
                return;
        }
    }
    // Handles waiting events under the wait cursor. The window may be destroyed while they run, so
    // the busy state is taken back only if it still exists.
    SetBusy(true);
    m_api.YieldEvents();
    if (self)
        SetBusy(false);
}

void frmYD::AllSelCmd_Click()
{
    SelectAll(true);
}

void frmYD::AllClr_Click()
{
    SelectAll(false);
}

void frmYD::JgbCmd_Click()
{
    Fjxxfrm::ShowFor(this);
}

}  // namespace hostra

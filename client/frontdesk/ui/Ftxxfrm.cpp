/*
 * Builds and runs a room status board: a coloured picture of the rooms, the same rooms as a list,
 * and three tables of counts. The model's rows go into the list grid m_kfztQd, and the picture and
 * the counts are computed from that grid's texts, not from the model. A click on a legend slot
 * writes its status to the picked room and then updates just that room on screen. The window can
 * be destroyed during a server read or a message box, so code that goes on afterwards tests a
 * QPointer to itself before it touches a member.
 */
#include "client/frontdesk/ui/Ftxxfrm.h"

#include "client/common/rules/CategoryRules.h"
#include "client/common/rules/CmnGrdRules.h"
#include "client/common/rules/SettledWrite.h"
#include "client/common/ui/CmnGrd.h"
#include "client/common/ui/GridFit.h"
#include "client/common/ui/GridTextIo.h"
#include "client/core/ClockService.h"
#include "client/core/LoginState.h"
#include "client/core/ProtocolApi.h"
#include "client/frontdesk/rules/BoardSettings.h"
#include "client/frontdesk/rules/BoardStatistics.h"
#include "client/frontdesk/rules/ColourBlockLayout.h"
#include "client/frontdesk/rules/RoomListLoader.h"
#include "client/frontdesk/rules/FolioRegisterApi.h"
#include "client/frontdesk/rules/RoomRecordService.h"
#include "client/frontdesk/rules/RoomStayService.h"
#include "client/frontdesk/ui/KfxxFrm.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/ImageButton.h"
#include "shared/text/TaggedText.h"
#include "shared/ui/MessageSink.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace hostra {

namespace {

using tavo::ui::Messages;
using tavo::ui::MsgButtons;
using tavo::ui::MsgIcon;

constexpr int kCentred = 4;
// One floor column and five more; the click handlers take column 0 as the floor and never as a
// room.
constexpr int kTableCols = 6;
// These widths are in twips, 1440 to the inch: at 96 dpi 15 twips make a pixel, so the 600 of
// kMinRoomColTwips are 40 pixels.
constexpr int kFloorColTwips = 400;
constexpr int kTableMarginTwips = 300;
constexpr int kMinRoomColTwips = 600;

const QString kFontName = QStringLiteral("宋体");

QFont GridFont(double points)
{
    QFont font(kFontName);
    // The size is set as a floating-point value because callers pass halves such as 10.5 and 7.5,
    // which setPointSize could not hold.
    font.setPointSizeF(points);
    return font;
}

QColor FromColourReference(int colour)
{
    // The low byte is red, the next green, the third blue, the reverse of the usual RRGGBB
    // reading: 255 gives pure red and 16711680 (0xFF0000) gives pure blue.
    return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

// A statistics grid: its header, the named rows, then 合计.
void SetUpStatGrid(FlexGrid& grid, const QString& header, const QStringList& names)
{
    grid.SetRows(1);
    grid.SetCols(4);
    grid.Matrix().SetRowTexts(0, {header, QStringLiteral("房数"), QStringLiteral("床数"), QStringLiteral("住客")});
    grid.SetColAlignment(1, kCentred);
    grid.SetColAlignment(2, kCentred);
    // Two rows beyond the names, for the header and the total: three names make five rows, the
    // names in rows 1 to 3 and the total in row 4.
    grid.SetRows(int(names.size()) + 2);
    for (int i = 0; i < names.size(); ++i)
        grid.SetTextMatrix(i + 1, 0, names.at(i));
    grid.SetTextMatrix(grid.Rows() - 1, 0, kTotalCaption);
    AutoFitGrid(grid);
}

// Writes the figures by position: table row i lands in grid row i + 1, and the names in column 0
// are not compared. The table must therefore have been computed from this grid's own RowNames, as
// SetFtLcFxtjQd does. Column 0 is left as SetUpStatGrid wrote it.
void ShowStatTable(FlexGrid& grid, const StatTable& table)
{
    for (int i = 0; i < table.rows.size(); ++i) {
        const QStringList cells = table.rows.at(i).Cells();
        for (int c = 1; c <= 3; ++c)
            grid.SetTextMatrix(i + 1, c, cells.at(c - 1));
    }
    const QStringList total = table.total.Cells();
    for (int c = 1; c <= 3; ++c)
        grid.SetTextMatrix(grid.Rows() - 1, c, total.at(c - 1));
}

// Column 0 of the rows between the header and 合计.
QStringList RowNames(const FlexGrid& grid)
{
    QStringList names;
    // Stopping one short of the last row keeps the total's caption from being taken for a status,
    // floor or type.
    for (int r = 1; r < grid.Rows() - 1; ++r)
        names << grid.TextMatrix(r, 0);
    return names;
}

// The two lists run in parallel, one entry for each item in list order, selected or not, so index
// i means the same item in both.
SelectionList Selection(const QListWidget& list)
{
    SelectionList selection;
    for (int i = 0; i < list.count(); ++i) {
        selection.items << list.item(i)->text();
        selection.selected << list.item(i)->isSelected();
    }
    return selection;
}

void ApplySelection(QListWidget& list, const QList<bool>& selected)
{
    for (int i = 0; i < list.count(); ++i)
        list.item(i)->setSelected(selected.value(i));
}

QListWidget* SelectionBox(const char* name, const QString& tip, QWidget* parent)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    // In this mode a click toggles one item and leaves the others alone, so several floors or
    // types can be chosen without a modifier key.
    list->setSelectionMode(QAbstractItemView::MultiSelection);
    list->setToolTip(tip);
    return list;
}

FlexGrid* Grid(const char* name, double points, QWidget* parent)
{
    auto* grid = new FlexGrid(parent);
    grid->setObjectName(QString::fromLatin1(name));
    grid->setFont(GridFont(points));
    return grid;
}

}  // namespace

Ftxxfrm::Ftxxfrm(QWidget* owner) : Ftxxfrm(Protocol(), CurrentLogin(), owner) {}

// Creates the widgets, wires the signals and then runs Form_Load, so the server reads, and the
// messages about reads that failed, happen before the constructor returns.
Ftxxfrm::Ftxxfrm(ProtocolApi& api, LoginState& login, QWidget* owner)
    : QWidget(owner, Qt::Window), m_api(api), m_login(login), m_model(api)
{
    setObjectName(QStringLiteral("Ftxxfrm"));
    setWindowTitle(QStringLiteral("客房状态信息"));

    auto* legendBox = new QWidget(this);
    auto* legend = new QGridLayout(legendBox);
    auto* label1 = new QLabel(QStringLiteral("显示设定图例"), legendBox);
    label1->setObjectName(QStringLiteral("Label1"));
    legend->addWidget(label1, 0, 0, 1, 3);
    // Every slot gets its widgets here, used or not; Form_Load hides those the legend does not
    // show. The position in m_fttl, m_ftxz and m_ftlb is the slot number, and eventFilter relies
    // on that to turn a clicked label back into its slot.
    for (int k = 0; k < kLegendSlots; ++k) {
        auto* block = new QLabel(legendBox);
        block->setObjectName(QStringLiteral("Fttl"));
        block->setProperty("Index", k);
        block->setFixedSize(24, 16);
        block->setAutoFillBackground(true);
        block->setFrameShape(QFrame::Box);
        block->setToolTip(QStringLiteral("点击色块,可以将选定的房间设为制定的房态."));
        // A QLabel has no clicked signal, so the window watches the label's events and recognises
        // clicks in eventFilter.
        block->installEventFilter(this);
        auto* tick = new QCheckBox(legendBox);
        tick->setObjectName(QStringLiteral("Ftxz"));
        tick->setProperty("Index", k);
        tick->setToolTip(QStringLiteral("选择,表示在图示方式下显示该类房态的房间"));
        auto* caption = new QLabel(legendBox);
        caption->setObjectName(QStringLiteral("Ftlb"));
        caption->setTextFormat(Qt::PlainText);  // a room state from the category list
        caption->setProperty("Index", k);
        caption->setToolTip(QStringLiteral("点击本标签,也可以将选定的房间设为制定的房态."));
        caption->installEventFilter(this);
        legend->addWidget(block, k + 1, 0);
        legend->addWidget(tick, k + 1, 1);
        legend->addWidget(caption, k + 1, 2);
        m_fttl << block;
        m_ftxz << tick;
        m_ftlb << caption;
    }
    m_xslc = SelectionBox("Xslc", QStringLiteral("选择楼层,表示在图示方式下,显示该楼层的房间状态"), this);
    m_xsfx = SelectionBox("Xsfx", QStringLiteral("选择房型,表示在图示方式下,显示该房型的房间状态"), this);

    m_ssTab1 = new QTabWidget(this);
    m_ssTab1->setObjectName(QStringLiteral("SSTab1"));
    m_ssTab1->setFont(GridFont(10.5));
    auto* pictureTab = new QWidget;
    m_kfztTb = Grid("KfztTb", 10.5, pictureTab);
    m_kfztTb->setToolTip(QStringLiteral("用不同的色块显示不同的房态,同时也可以用房型和楼层选择"));
    // The room drawn last stays the current cell: its status colour must show.
    m_kfztTb->SetSelectionKeepsColours(true);
    (new QVBoxLayout(pictureTab))->addWidget(m_kfztTb);
    auto* listTab = new QWidget;
    m_kfztQd = Grid("KfztQd", 9, listTab);
    m_fttjQd = Grid("FttjQd", 9, listTab);
    m_lctjQd = Grid("LctjQd", 9, listTab);
    m_fxtjQd = Grid("FxtjQd", 7.5, listTab);
    auto* listLayout = new QGridLayout(listTab);
    listLayout->addWidget(m_kfztQd, 0, 0, 6, 1);
    listLayout->addWidget(new QLabel(QStringLiteral("房态统计数据"), listTab), 0, 1);
    listLayout->addWidget(m_fttjQd, 1, 1);
    listLayout->addWidget(new QLabel(QStringLiteral("楼层统计数据"), listTab), 2, 1);
    listLayout->addWidget(m_lctjQd, 3, 1);
    listLayout->addWidget(new QLabel(QStringLiteral("房型统计数据"), listTab), 4, 1);
    listLayout->addWidget(m_fxtjQd, 5, 1);
    listLayout->setColumnStretch(0, 3);
    listLayout->setColumnStretch(1, 2);
    m_ssTab1->addTab(pictureTab, QStringLiteral("图示房态"));
    m_ssTab1->addTab(listTab, QStringLiteral("表格房态"));

    m_freshCmd = new ImageButton(style()->standardIcon(QStyle::SP_BrowserReload),
                                 QStringLiteral("根据最新的房态,楼层,房型,刷新显示房态图表."), this);
    m_freshCmd->setObjectName(QStringLiteral("FreshCmd"));
    m_prtCmd = new ImageButton(style()->standardIcon(QStyle::SP_FileDialogDetailedView),
                               QStringLiteral("打印房态清单"), this);
    m_prtCmd->setObjectName(QStringLiteral("PrtCmd"));
    m_saveCmd = new ImageButton(style()->standardIcon(QStyle::SP_DriveFDIcon),
                                QStringLiteral("将清单保存为文本文件，供其它软件引用或导入．"), this);
    m_saveCmd->setObjectName(QStringLiteral("SaveCmd"));

    auto* side = new QVBoxLayout;
    side->addWidget(legendBox);
    side->addWidget(new QLabel(QStringLiteral("显示楼层选择"), this));
    side->addWidget(m_xslc);
    side->addWidget(new QLabel(QStringLiteral("显示房型选择"), this));
    side->addWidget(m_xsfx);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_freshCmd);
    buttons->addWidget(m_prtCmd);
    buttons->addWidget(m_saveCmd);
    side->addLayout(buttons);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(side);
    layout->addWidget(m_ssTab1, 1);

    connect(m_freshCmd, &QAbstractButton::clicked, this, &Ftxxfrm::FreshCmd_Click);
    connect(m_prtCmd, &QAbstractButton::clicked, this, &Ftxxfrm::PrtCmd_Click);
    connect(m_saveCmd, &QAbstractButton::clicked, this, &Ftxxfrm::SaveCmd_Click);
    connect(m_kfztTb, &FlexGrid::Click, this, &Ftxxfrm::KfztTb_Click);
    connect(m_kfztTb, &FlexGrid::DblClick, this, &Ftxxfrm::KfztTb_DblClick);
    connect(m_kfztQd, &FlexGrid::Click, this, &Ftxxfrm::KfztQd_Click);
    connect(m_kfztQd, &FlexGrid::DblClick, this, &Ftxxfrm::KfztQd_DblClick);

    resize(1000, 640);
    Form_Load();
}

// Counts nested calls instead of storing a flag: Form_Load raises the count to 1, the
// FreshCmd_Click inside it to 2 and back to 1, so the wait cursor stays until the outer work ends.
// Each SetBusy(true) needs its SetBusy(false) on every path where the window survives.
void Ftxxfrm::SetBusy(bool busy)
{
    m_busy += busy ? 1 : -1;
    m_busyState = m_busy > 0;
    if (m_busy > 0)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

QColor Ftxxfrm::SlotColour(int k) const
{
    const LegendEntry slot = m_model.legend().value(k);
    // An invalid QColor stands for a slot that is hidden or has no colour of its own; Form_Load
    // tests for it before it changes a palette.
    return slot.shown && slot.hasColour ? FromColourReference(slot.colour) : QColor();
}

// Shows the message and reports whether the window outlived it. On false the caller must return at
// once, as every member is gone by then.
bool Ftxxfrm::TellUnread(const QString& text)
{
    const QPointer<Ftxxfrm> self(this);
    Messages().showMessage(text, QStringLiteral("错误"), MsgButtons::Ok, MsgIcon::None, this);
    return !self.isNull();
}

// Loads in an order the later steps depend on: legend, floors and types fill the boxes, LoadGxsd
// then applies the stored choices to them, and the first refresh draws by those choices. A failed
// read is told and the loading goes on with what there is. The early returns skip SetBusy(false)
// because they are taken only when the window no longer exists.
void Ftxxfrm::Form_Load()
{
    SetBusy(true);
    const QStringList& headers = BoardHeaders();
    m_kfztQd->SetRows(1);
    m_kfztQd->SetCols(kBoardColumns);
    m_kfztQd->Matrix().SetRowTexts(0, headers);
    m_kfztQd->SetFixedCols(2);
    m_kfztQd->SetColAlignment(0, kCentred);
    m_kfztQd->SetColAlignment(1, kCentred);
    AutoFitGrid(*m_kfztQd);

    const QPointer<Ftxxfrm> self(this);
    m_model.Open();
    if (!self)
        return;
    // Holds the names of the shown slots only, so a row of the status table is not a slot number:
    // with slot 2 hidden, slot 3 is the third name and stands in row 3, not row 4.
    QStringList statuses;
    for (int k = 0; k < kLegendSlots; ++k) {
        const LegendEntry slot = m_model.legend().value(k);
        m_fttl[k]->setVisible(slot.shown);
        m_ftxz[k]->setVisible(slot.shown);
        m_ftlb[k]->setVisible(slot.shown);
        if (!slot.shown)
            continue;
        m_ftlb[k]->setText(slot.name);
        if (const QColor colour = SlotColour(k); colour.isValid()) {
            QPalette palette = m_fttl[k]->palette();
            palette.setColor(QPalette::Window, colour);
            m_fttl[k]->setPalette(palette);
        }
        statuses << slot.name;
    }
    // The table is set up before any message about the legend, so it has its header and total row
    // even when no status name was read.
    SetUpStatGrid(*m_fttjQd, QStringLiteral("房态"), statuses);
    if (!m_model.legendRead() && !TellUnread(kLegendUnread))
        return;

    const bool floorsRead = LoadLcQd(m_xslc);
    if (!self)
        return;
    QStringList floors;
    for (int i = 0; i < m_xslc->count(); ++i)
        floors << m_xslc->item(i)->text();
    SetUpStatGrid(*m_lctjQd, QStringLiteral("楼层"), floors);
    if (!floorsRead && !TellUnread(kRoomFloorsUnread))
        return;

    bool typesRead = false;
    const QStringList types = LoadRoomTypeNames(m_api, &typesRead);
    if (!self)
        return;
    // Kept for the statistics, which are told whether the type names were really read or the list
    // is merely empty.
    m_typesRead = typesRead;
    SetUpStatGrid(*m_fxtjQd, QStringLiteral("房型"), types);
    if (!typesRead && !TellUnread(kRoomTypesUnread))
        return;
    m_xsfx->clear();
    m_xsfx->addItems(RowNames(*m_fxtjQd));
    // Every type starts selected; LoadGxsd then overwrites this with the operator's stored
    // choices.
    for (int i = 0; i < m_xsfx->count(); ++i)
        m_xsfx->item(i)->setSelected(true);

    bool statusesRead = false;
    m_checkInStatuses = ParaListEntries(m_api, CategoryDatabase(), kCheckInStatusCategory, &statusesRead);
    if (!self)
        return;
    // A failed read is not told at this point, since only a status change needs the list and
    // ChangeStatus reads it again.
    m_checkInStatusesRead = statusesRead;
    LoadGxsd();
    if (!self)
        return;
    if (!m_settingsRead && !TellUnread(kBoardSettingsUnread))
        return;
    FreshCmd_Click();
    if (!self)
        return;
    SetBusy(false);
}

// Fills the given box with the floors and returns whether the read was answered, which an empty
// box alone could not tell. A null list counts as success. The box is watched separately because
// the caller may pass one this window does not own.
bool Ftxxfrm::LoadLcQd(QListWidget* list)
{
    if (!list)
        return true;
    const QPointer<QListWidget> kept(list);
    bool answered = false;
    const QStringList floors = LoadRoomFloors(m_api, &answered);
    if (!kept)
        return answered;
    list->clear();
    list->addItems(floors);
    return answered;
}

// Copies the model's rows into a grid whose header row is already set. Columns are matched by
// header text, not by position, so a grid with fewer or reordered columns still gets the right
// values, and a column with an unknown header stays blank.
void Ftxxfrm::LoadFtQd(FlexGrid& grid)
{
    const QPointer<Ftxxfrm> self(this);
    const BoardLoad load = m_model.LoadFtQd();
    if (!self)
        return;
    const QStringList& headers = BoardHeaders();
    // Shrinking to the header row first drops the old rows with their texts, so nothing of the
    // previous load shows through in the new ones.
    grid.SetRows(1);
    grid.SetRows(int(load.rows.size()) + 1);
    for (int c = 0; c < grid.Cols(); ++c) {
        const qsizetype from = headers.indexOf(grid.TextMatrix(0, c));
        if (from < 0)
            continue;
        for (int i = 0; i < load.rows.size(); ++i)
            grid.SetTextMatrix(i + 1, c, load.rows.at(i).at(from));
    }
    // What could not be read is told as such, never as a set-up error: a
    // legend that was not read names no default (told when it was read).
    if (!load.roomsRead) {
        if (!TellUnread(kRoomsUnreadRefresh))
            return;
    } else if (load.namesUnread > 0) {
        if (!TellUnread(kGuestNamesUnread))
            return;
    }
    if (load.defaultStatus.isEmpty() && m_model.legendRead())
        Messages().showMessage(RoomBoardModel::kNoDefaultText, RoomBoardModel::kNoDefaultTitle, MsgButtons::Ok,
                               MsgIcon::None, this);
}

void Ftxxfrm::FreshCmd_Click()
{
    // The reads and message boxes below can let another click through; a second reload would
    // rebuild the grids the first is still filling.
    if (m_reloading)
        return;
    m_reloading = true;
    SetBusy(true);
    const QPointer<Ftxxfrm> self(this);
    LoadFtQd(*m_kfztQd);
    if (!self)
        return;
    // Guest names are blanked for rooms with a vacant-like status. This has to come before
    // MakeFtTb, since the picture and the statistics both read these texts.
    for (int r = 1; r < m_kfztQd->Rows(); ++r)
        if (IsVacantLike(m_kfztQd->TextMatrix(r, kBoardStatus)))
            m_kfztQd->SetTextMatrix(r, kBoardGuests, QString());
    AutoFitGrid(*m_kfztQd);
    if (m_kfztQd->Rows() > 1) {
        // The first room becomes the current row, and SelectedRoom reads that row while the list
        // tab is in front: a legend click straight after a refresh applies to this room.
        m_kfztQd->SetRow(1);
        m_kfztQd->SetCol(0);
    }
    MakeFtTb(*m_kfztTb);
    SetBusy(false);
    m_reloading = false;
}

// Redraws the picture from the list grid's texts and the choices ticked now, then recomputes the
// statistics. LayOutColourBlocks decides which rooms appear and where; this method only carries
// out its layout. It must run after the list grid is filled.
void Ftxxfrm::MakeFtTb(FlexGrid& grid)
{
    grid.Clear();
    grid.SetRows(1);
    grid.SetCols(kTableCols);
    grid.SetFixedRows(0);
    grid.SetFixedCols(1);
    // The room columns share what the floor column and the margin leave: a grid 9000 twips wide
    // has 9000 - 400 - 300 = 8300 to divide by kBlockRoomsPerRow. A narrow window gets the minimum
    // width instead.
    const int roomWidth =
        std::max((grid.PixelsToTwips(grid.width()) - kFloorColTwips - kTableMarginTwips) / kBlockRoomsPerRow,
                 kMinRoomColTwips);
    grid.SetColWidth(0, kFloorColTwips);
    for (int c = 0; c < kTableCols; ++c) {
        if (c > 0)
            grid.SetColWidth(c, roomWidth);
        grid.SetColAlignment(c, kCentred);
    }

    QList<QStringList> rows = m_kfztQd->Matrix().Texts();
    // Row 0 holds the column headers, which would otherwise be laid out as a room.
    rows.removeFirst();
    BlockSelections selections{Selection(*m_xslc), Selection(*m_xsfx), m_model.legend(), {}};
    // One entry for each slot, hidden ones included, so that statusTicked and the legend keep the
    // same index.
    for (int k = 0; k < kLegendSlots; ++k)
        selections.statusTicked << m_ftxz[k]->isChecked();
    const BlockLayout layout = LayOutColourBlocks(rows, selections);
    grid.SetRows(layout.rows);
    for (int r = 0; r < layout.rows; ++r)
        grid.SetTextMatrix(r, 0, layout.floorTexts.at(r));
    for (const BlockCell& cell : layout.cells) {
        grid.SetRow(cell.row);
        grid.SetCol(cell.col);
        grid.SetTextMatrix(cell.row, cell.col, cell.text);
        grid.SetCellBackColor(cell.row, cell.col, SlotColour(cell.slot));
    }
    m_api.YieldEvents();
    SetFtLcFxtjQd();
}

// The names are taken back from column 0 of each table, so the results come in the tables' own row
// order and ShowStatTable can write them by position. The list's header row is removed first, as
// in MakeFtTb.
void Ftxxfrm::SetFtLcFxtjQd()
{
    QList<QStringList> rows = m_kfztQd->Matrix().Texts();
    rows.removeFirst();
    const BoardStatistics stats = ComputeBoardStatistics(rows, RowNames(*m_fttjQd), RowNames(*m_lctjQd),
                                                         RowNames(*m_fxtjQd), m_typesRead, m_model.legendRead());
    ShowStatTable(*m_fttjQd, stats.byStatus);
    ShowStatTable(*m_fxtjQd, stats.byType);
    ShowStatTable(*m_lctjQd, stats.byFloor);
    for (const StatMessage& message : stats.messages)
        Messages().showMessage(message.text, message.title, MsgButtons::Ok, MsgIcon::None, this);
    AutoFitGrid(*m_fttjQd);
    AutoFitGrid(*m_lctjQd);
    AutoFitGrid(*m_fxtjQd);
}

void Ftxxfrm::KfztTb_Click()
{
    FlexGrid& grid = *m_kfztTb;
    const int row = grid.MouseRow();
    const int col = grid.MouseCol();
    if (row < 0)
        return;
    grid.SetRow(row);
    // Texts of up to two characters are not taken as a room; such a click, like one in the floor
    // column, goes to column 0 and picks no room.
    if (col >= 1 && col < kTableCols && grid.TextMatrix(row, col).size() > 2) {
        // The room cell is the right end of a two-cell selection.
        grid.SetCol(col - 1);
        // SelectedRoom recognises a pick by ColSel being Col + 1: a click in column 3 gives Col 2
        // and ColSel 3, and the room is read from column 3.
        grid.SetColSel(col);
    } else {
        grid.SetCol(0);
    }
}

void Ftxxfrm::KfztTb_DblClick()
{
    const int row = m_kfztTb->MouseRow();
    const int col = m_kfztTb->MouseCol();
    if (row < 0 || col < 1)
        return;
    // The cell's text starts with the room number, followed by a slash; what comes after the slash
    // is not part of the number.
    OpenGuestList(m_kfztTb->TextMatrix(row, col).section(QLatin1Char('/'), 0, 0));
}

void Ftxxfrm::KfztQd_Click()
{
    const int row = m_kfztQd->MouseRow();
    if (row < 1)
        return;
    m_kfztQd->SetRow(row);
    m_kfztQd->SetCol(0);
    // Marks the whole row, from column 0 to the last; SelectedRoom needs only the row.
    m_kfztQd->SetColSel(m_kfztQd->Cols() - 1);
}

void Ftxxfrm::KfztQd_DblClick()
{
    const int row = m_kfztQd->MouseRow();
    if (row < 1)
        return;
    OpenGuestList(m_kfztQd->TextMatrix(row, kBoardRoom));
}

// One guest list serves all rooms: it is created at the first double click with this window as its
// owner, and later calls change its tag to the new room and bring it forward.
void Ftxxfrm::OpenGuestList(const QString& room)
{
    if (!m_guestList)
        m_guestList = new KfxxFrm(m_api, this);
    m_guestList->SetTag(room);
    m_guestList->show();
    m_guestList->raise();
    m_guestList->activateWindow();
}

void Ftxxfrm::Fttl_Click(int k)
{
    ChangeStatus(k);
}

void Ftxxfrm::Ftlb_Click(int k)
{
    ChangeStatus(k);
}

// The room a legend click applies to, taken from the tab in front; a pick made on the other tab is
// ignored. On the picture it must be a one-row selection exactly two cells wide, as KfztTb_Click
// makes it; anything else gives an empty string and ChangeStatus does nothing.
QString Ftxxfrm::SelectedRoom() const
{
    if (m_ssTab1->currentIndex() == 0) {
        const FlexGrid& grid = *m_kfztTb;
        if (grid.RowSel() != grid.Row() || grid.Row() < 0 || grid.Col() < 0 || grid.ColSel() != grid.Col() + 1)
            return {};
        return grid.TextMatrix(grid.RowSel(), grid.ColSel()).section(QLatin1Char('/'), 0, 0);
    }
    const int row = m_kfztQd->Row();
    return row >= 1 ? m_kfztQd->TextMatrix(row, kBoardRoom) : QString();
}

// Gives the picked room the status of slot k. It first settles an earlier change of the same room
// whose outcome was unknown, then reads the record, has ChangeRoomStatus decide and write, and
// updates the screen only for a write that went through. Each server call is followed by a test
// that the window still exists.
void Ftxxfrm::ChangeStatus(int k)
{
    // A close meanwhile waits for the save's end (WindowBusy).
    const WindowBusy busy(this);
    if (k < 0 || k >= kLegendSlots)
        return;
    const QString room = SelectedRoom();
    if (room.isEmpty())
        return;
    const QPointer<Ftxxfrm> self(this);
    // A change of this room whose answer never came is settled first: found
    // standing, it is shown and logged now, once.
    if (const std::optional<KeptStatusChange> kept = SettleKeptStatusChange(m_api, BoardStatusWrites(), room)) {
        if (!self)
            return;
        // While the earlier write is still undecided no new one is sent, as the two could land in
        // either order.
        if (kept->state == WriteState::Unknown) {
            Messages().showMessage(SaveUnconfirmedText(), kSaveUnconfirmedTitle, MsgButtons::Ok, MsgIcon::None, this);
            return;
        }
        // The colour comes from the kept status's own slot, because that status need not be the
        // one clicked now. If the earlier write turns out not to stand, nothing is shown for it
        // and the new change simply goes ahead.
        if (kept->state == WriteState::Written) {
            ShowStatusChange(room, kept->oldStatus, kept->newStatus,
                             SlotColour(LegendSlotOf(m_model.legend(), kept->newStatus)));
            // Never checked against the stay since it landed: guests who came
            // in get their status back now.
            const GuestsCheck guests = KeepGuestsShown(m_api, m_login, FolioRegister(), room, kept->newStatus,
                                                       m_checkInStatuses, m_checkInStatusesRead);
            if (!self || !ShowGuestsCheck(room, guests))
                return;
        }
    }
    // Read only after the kept change is settled, so the decision below starts from a record that
    // already reflects it.
    const CheckedRead read = ReadKfjbxx(m_api, room);
    if (!self)
        return;
    // A room that is not there is left alone; one that could not be read is
    // told, never taken for one that is not there.
    if (!read.answered()) {
        TellUnread(kRoomRecordUnread);
        return;
    }
    const QString record = read.found() ? read.value : QString();
    if (record.isEmpty())
        return;
    const QString newStatus = m_ftlb[k]->text();
    if (!m_checkInStatusesRead) {
        // Read again: the loading's read may have been lost.
        bool read = false;
        const QStringList statuses = ParaListEntries(m_api, CategoryDatabase(), kCheckInStatusCategory, &read);
        if (!self)
            return;
        m_checkInStatuses = statuses;
        m_checkInStatusesRead = read;
    }
    // Decided on the record read, and again on the record as it stands when
    // another desk changed it meanwhile: the write is a compare-and-set.
    const StatusWrite write = ChangeRoomStatus(m_api, m_login, FolioRegister(), room, record, newStatus,
                                               m_checkInStatuses, m_checkInStatusesRead, &BoardStatusWrites());
    if (!self)
        return;
    // A refusal brings its own text and title; neither grid has been touched yet, so both still
    // show the old status.
    if (write.change.verdict == StatusChange::Verdict::Refused) {
        Messages().showMessage(write.change.message, write.change.title, MsgButtons::Ok, MsgIcon::None, this);
        return;
    }
    if (write.unconfirmed) {
        // The board keeps the status it shows; the next change of the room
        // settles this one first.
        Messages().showMessage(SaveUnconfirmedText(), kSaveUnconfirmedTitle, MsgButtons::Ok, MsgIcon::None, this);
        return;
    }
    if (!write.written)
        return;
    // Logged by the change itself, before what followed it.
    ShowStatus(room, newStatus, SlotColour(k));
    ShowGuestsCheck(room, write.guests);
}

// Shows what the check of the room's guests found and returns true only when the new status may
// stand. Guests found again put their status back on screen; an unread stay is told but the shown
// status is kept; a failed write returns false without a message from here.
bool Ftxxfrm::ShowGuestsCheck(const QString& room, const GuestsCheck& guests)
{
    if (guests.restored) {
        // Guests came in meanwhile: the room shows them again (logged where
        // it was given back), and the change is refused as the board refuses
        // it for a room with guests.
        ShowStatus(room, guests.status, SlotColour(LegendSlotOf(m_model.legend(), guests.status)));
        Messages().showMessage(kGuestsStayMessage, kGuestsStayTitle, MsgButtons::Ok, MsgIcon::None, this);
        return false;
    }
    if (guests.unread) {
        Messages().showMessage(RecountUnreadMessage(room), QStringLiteral("错误"), MsgButtons::Ok, MsgIcon::None, this);
        return false;
    }
    return !guests.failed;
}

// For a change settled from an earlier click, which still has to be logged. A change made just now
// goes through ShowStatus alone, or it would be logged twice.
void Ftxxfrm::ShowStatusChange(const QString& room, const QString& oldStatus, const QString& newStatus,
                               const QColor& colour)
{
    ShowStatus(room, newStatus, colour);
    m_login.SaveLogRec(kStatusChangeLogContent, StatusChangeRemark(room, oldStatus, newStatus));
}

// Updates one room in place: the picture gets a new colour and the list a new status text. The
// statistics and the choice of rooms drawn stay as they were until the next refresh, so a room
// whose new status is unticked remains in the picture. A room missing from either grid is skipped
// there.
void Ftxxfrm::ShowStatus(const QString& room, const QString& status, const QColor& colour)
{
    // The slash belongs to the comparison: without it room 10 would also match the cell of room
    // 101.
    const QString prefix = room + QLatin1Char('/');
    bool recoloured = false;
    for (int r = 0; r < m_kfztTb->Rows() && !recoloured; ++r) {
        for (int c = 0; c < m_kfztTb->Cols() && !recoloured; ++c) {
            if (!m_kfztTb->TextMatrix(r, c).startsWith(prefix))
                continue;
            m_kfztTb->SetRow(r);
            m_kfztTb->SetCol(c);
            m_kfztTb->SetCellBackColor(r, c, colour);
            recoloured = true;
        }
    }
    for (int r = 1; r < m_kfztQd->Rows(); ++r) {
        if (m_kfztQd->TextMatrix(r, kBoardRoom) == room) {
            m_kfztQd->SetTextMatrix(r, kBoardStatus, status);
            break;
        }
    }
}

QString Ftxxfrm::ListTitle() const
{
    return Clock().now().toString(QStringLiteral("yyyy-MM-dd HH:mm")) + QStringLiteral(" 房态清单");
}

void Ftxxfrm::PrtCmd_Click()
{
    // Taken once, so that the log entry and the printout carry the same minute even if the clock
    // moves on between them.
    const QString title = ListTitle();
    m_login.SaveLogRec(QStringLiteral("打印房态清单"), title);
    CmnGrd::Instance().CmnGrdPrint(*m_kfztQd, title);
}

void Ftxxfrm::SaveCmd_Click()
{
    const QString title = ListTitle();
    m_login.SaveLogRec(QStringLiteral("保存房态清单"), title);
    ExportGridText(*m_kfztQd, title);
}

// Applies the operator's stored choices of statuses, floors and types. They are matched by
// position, and the item counts of both boxes are passed along, so the boxes must be filled before
// this runs.
void Ftxxfrm::LoadGxsd()
{
    const QPointer<Ftxxfrm> self(this);
    const BoardSettings settings = LoadBoardSettings(m_api, PersonalSettingsDatabase(m_login.UserName()),
                                                     kLegendSlots, m_xslc->count(), m_xsfx->count());
    if (!self)
        return;
    m_settingsRead = settings.read;
    for (int k = 0; k < kLegendSlots; ++k)
        m_ftxz[k]->setChecked(settings.statuses.value(k));
    ApplySelection(*m_xslc, settings.floors);
    ApplySelection(*m_xsfx, settings.types);
}

void Ftxxfrm::SaveGxsd()
{
    // Choices that were never read stay as they are stored.
    if (!m_settingsRead)
        return;
    BoardSettings settings;
    for (int k = 0; k < kLegendSlots; ++k)
        settings.statuses << m_ftxz[k]->isChecked();
    // Only the flags are stored, without the item names, in the same order ApplySelection reads
    // them back.
    settings.floors = Selection(*m_xslc).selected;
    settings.types = Selection(*m_xsfx).selected;
    SaveBoardSettings(m_api, PersonalSettingsDatabase(m_login.UserName()), settings);
}

// A busy window refuses to close and saves nothing; an accepted close stores the operator's
// choices first, while the widgets that hold them still exist.
void Ftxxfrm::closeEvent(QCloseEvent* event)
{
    if (Busy()) {
        event->ignore();
        return;
    }
    SaveGxsd();
    QWidget::closeEvent(event);
}

bool Ftxxfrm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        auto* label = qobject_cast<QLabel*>(watched);
        // Qt sends the release to the label that was pressed even when the pointer has left it, so
        // the position test lets the operator cancel a click by dragging off the label.
        if (label && mouse->button() == Qt::LeftButton && label->rect().contains(mouse->position().toPoint())) {
            if (const qsizetype k = m_fttl.indexOf(label); k >= 0)
                Fttl_Click(int(k));
            else if (const qsizetype j = m_ftlb.indexOf(label); j >= 0)
                Ftlb_Click(int(j));
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace hostra

/*
 * Shows a table in a window where the user picks and orders columns, sorts rows, reads column
 * figures and may pick a row. The full data sits in m_grd; RebuildView copies the ticked columns,
 * in list order, to m_grdView, which the user works on. A command word in m_timer1Tag, polled by
 * Timer1_Timer, says what to show next, and the picked row's number is left in the tag of
 * m_grdView. m_fillingLists holds rebuilds back while the lists change. RebuildView and
 * CmnGrdPrint let events run midway, so after each pump they check that the window still exists.
 */
#include "client/common/ui/CmnGrd.h"

#include "client/common/rules/CmnGrdRules.h"
#include "client/common/ui/GridFit.h"
#include "client/common/ui/GridRows.h"
#include "client/common/ui/GridSort.h"
#include "client/common/ui/KeptWindows.h"
#include "client/core/EventPump.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/ImageButton.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace hostra {

namespace {

// The QPointer turns null by itself when the window is deleted, through Unload or deleteLater, so
// Instance then builds a new window.
QPointer<CmnGrd>& TheInstance()
{
    static QPointer<CmnGrd> instance;
    return instance;
}

CmnGrd::AttachHook& TheHook()
{
    static CmnGrd::AttachHook hook;
    return hook;
}

// The index is the row in m_statusGrd. GrdView_EnterCell and Timer1_Timer write their figures to
// fixed row numbers, so a new order here must be matched there.
const QString kStatLabels[8] = {
    QStringLiteral("总列数"), QStringLiteral("总行数"), QStringLiteral("最大值"), QStringLiteral("最小值"),
    QStringLiteral("总合计"), QStringLiteral("平均值"), QStringLiteral("均方差"), QStringLiteral("极  差"),
};

QListWidgetItem* NewColumnEntry(const QString& text)
{
    auto* item = new QListWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    // Qt draws a check box only for an entry that has a check state, so one is set even though it
    // starts unticked.
    item->setCheckState(Qt::Unchecked);
    return item;
}

ImageButton* NewButton(QWidget* parent, const char* name, QStyle::StandardPixmap pixmap, const QString& tip)
{
    auto* button = new ImageButton(parent->style()->standardIcon(pixmap), tip, parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

}  // namespace

SelListBox::SelListBox(QWidget* parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Qt's own dragging stays off because CmnGrd moves the entries itself, from MouseDown and
    // MouseUp.
    setDragEnabled(false);
}

void SelListBox::mousePressEvent(QMouseEvent* event)
{
    // The base class goes first, so the current row already reflects the press when
    // SelList_MouseDown reads it.
    QListWidget::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        emit MouseDown();
}

void SelListBox::mouseReleaseEvent(QMouseEvent* event)
{
    QListWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton) {
        const QModelIndex index = indexAt(event->position().toPoint());
        // A release over no entry gives -1, and SelList_MouseUp then goes by the entry already
        // selected.
        emit MouseUp(index.isValid() ? index.row() : -1);
    }
}

CmnGrd& CmnGrd::Instance()
{
    QPointer<CmnGrd>& instance = TheInstance();
    if (!instance) {
        instance = new CmnGrd;
        // Nothing of one operator's use is shown to the next.
        UnloadWhenOperatorLeaves(instance);
    }
    return *instance;
}

bool CmnGrd::Loaded()
{
    return !TheInstance().isNull();
}

void CmnGrd::Unload()
{
    // Deleting null does nothing, so this may be called with no window loaded.
    delete TheInstance().data();
}

void CmnGrd::SetAttachHook(AttachHook hook)
{
    // The constructor runs the hook, so one set now reaches only windows built afterwards.
    TheHook() = std::move(hook);
}

CmnGrd::CmnGrd(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CmnGrd"));
    setWindowTitle(kDefaultCaption);
    setModal(false);

    m_grd = new FlexGrid(this);
    m_grd->setObjectName(QStringLiteral("Grd"));
    m_grd->hide();
    m_grdView = new FlexGrid(this);
    m_grdView->setObjectName(QStringLiteral("GrdView"));

    m_label1 = new QLabel(QStringLiteral("显示字段选择"), this);
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_selList = new SelListBox(this);
    m_selList->setObjectName(QStringLiteral("SelList"));
    m_selList->setToolTip(QStringLiteral("可以用拖动的方式改变字段的次序"));

    m_allSet = NewButton(this, "AllSet", QStyle::SP_DialogYesButton, QString());
    m_allClr = NewButton(this, "AllClr", QStyle::SP_DialogNoButton, QString());
    m_autoSet = NewButton(this, "AutoSet", QStyle::SP_BrowserReload, QString());

    m_label2 = new QLabel(QStringLiteral("当前统计数据"), this);
    m_label2->setObjectName(QStringLiteral("Label2"));
    m_statusGrd = new FlexGrid(this);
    m_statusGrd->setObjectName(QStringLiteral("StatusGrd"));
    m_statusGrd->SetCols(2);
    m_statusGrd->SetRows(8);
    m_statusGrd->SetFixedRows(0);
    m_statusGrd->SetFixedCols(1);

    m_cmdStop = NewButton(this, "CmdStop", QStyle::SP_BrowserStop, QStringLiteral("停止打印"));
    m_cmdStop->hide();
    m_printCmd = NewButton(this, "Print_cmd", QStyle::SP_FileDialogDetailedView, QString());
    m_prtSet = NewButton(this, "PrtSet", QStyle::SP_FileDialogListView, QString());
    m_fileSave = NewButton(this, "FileSave", QStyle::SP_DialogSaveButton, QString());
    m_percentBar = new QProgressBar(this);
    m_percentBar->setObjectName(QStringLiteral("PercentBar"));
    m_percentBar->hide();

    m_prtPar = new QTabWidget(this);
    m_prtPar->setObjectName(QStringLiteral("PrtPar"));
    auto* page = new QWidget(m_prtPar);
    auto* pageLayout = new QGridLayout(page);
    pageLayout->addWidget(new QLabel(QStringLiteral("字段打印对齐方式"), page), 0, 0);
    m_aligList = new QListWidget(page);
    m_aligList->setObjectName(QStringLiteral("AligList"));
    m_aligList->setToolTip(QStringLiteral("设定字段打印的对齐方式，->右对齐、<-左对齐、-居中、<>匀齐。单击轮流切换"));
    pageLayout->addWidget(m_aligList, 1, 0, 4, 1);
    m_bt = new QLineEdit(page);
    m_bt->setObjectName(QStringLiteral("Bt"));
    pageLayout->addWidget(m_bt, 0, 1);
    for (int i = 0; i < 3; ++i) {
        m_font[i] = new QComboBox(page);
        m_font[i]->setObjectName(QStringLiteral("font%1").arg(i + 1));
        pageLayout->addWidget(m_font[i], i + 1, 1);
    }
    m_prtPar->addTab(page, QStringLiteral("打 印 参 数 设 定"));
    m_prtPar->hide();

    auto* side = new QVBoxLayout;
    side->addWidget(m_label1);
    side->addWidget(m_selList, 1);
    auto* ticks = new QHBoxLayout;
    ticks->addWidget(m_allSet);
    ticks->addWidget(m_allClr);
    ticks->addWidget(m_autoSet);
    side->addLayout(ticks);
    side->addWidget(m_label2);
    side->addWidget(m_statusGrd);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_printCmd);
    buttons->addWidget(m_prtSet);
    buttons->addWidget(m_fileSave);
    buttons->addWidget(m_cmdStop);
    buttons->addWidget(m_percentBar, 1);
    side->addLayout(buttons);
    auto* grids = new QVBoxLayout;
    grids->addWidget(m_grd, 1);
    grids->addWidget(m_grdView, 1);
    grids->addWidget(m_prtPar);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(grids, 1);
    layout->addLayout(side);
    resize(900, 600);

    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    // Half a second between looks at the command word, until a word brings its own interval.
    m_timer1->setInterval(500);
    connect(m_timer1, &QTimer::timeout, this, &CmnGrd::Timer1_Timer);
    m_timer1->start();

    // itemChanged fires for ticks set by code as well as by the user. Bulk changes therefore set
    // m_fillingLists and rebuild once at their end.
    connect(m_selList, &QListWidget::itemChanged, this, [this] {
        if (!m_fillingLists)
            RebuildView();
    });
    connect(m_selList, &SelListBox::MouseDown, this, &CmnGrd::SelList_MouseDown);
    connect(m_selList, &SelListBox::MouseUp, this, &CmnGrd::SelList_MouseUp);
    connect(m_aligList, &QListWidget::itemClicked, this, &CmnGrd::AligList_Click);
    connect(m_allSet, &QAbstractButton::clicked, this, &CmnGrd::AllSet_Click);
    connect(m_allClr, &QAbstractButton::clicked, this, &CmnGrd::AllClr_Click);
    connect(m_autoSet, &QAbstractButton::clicked, this, &CmnGrd::AutoSet_Click);
    connect(m_cmdStop, &QAbstractButton::clicked, this, &CmnGrd::CmdStop_Click);
    connect(m_grdView, &FlexGrid::Click, this, &CmnGrd::GrdView_Click);
    connect(m_grdView, &FlexGrid::DblClick, this, &CmnGrd::GrdView_DblClick);
    connect(m_grdView, &FlexGrid::EnterCell, this, &CmnGrd::GrdView_EnterCell);
    connect(m_statusGrd, &FlexGrid::Click, this, &CmnGrd::StatusGrd_Click);

    // The stop button stays usable while a search waits for the server.
    RegisterStopControl(m_cmdStop);

    // Last in the constructor, so the hook finds the widgets built and the signals connected.
    if (TheHook())
        TheHook()(*this);
}

CmnGrd::~CmnGrd()
{
    // The button still exists here: child widgets are deleted later, by the base class's
    // destructor.
    UnregisterStopControl(m_cmdStop);
}

QComboBox* CmnGrd::Font(int n) const
{
    // Counted from 1, like the object names font1 to font3; a number outside that range gives
    // null.
    return n >= 1 && n <= 3 ? m_font[n - 1] : nullptr;
}

void CmnGrd::SetBusy(bool busy)
{
    // closeEvent refuses to close while this flag is set, so whoever sets it must clear it again.
    m_busy = busy;
    if (busy)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

void CmnGrd::ShowModal()
{
    // Modality takes effect only when the window is shown.
    if (isVisible())
        hide();
    // A window just hidden after a modeless showing may still be on its way
    // through the window manager (being framed, mapped or withdrawn): mapped
    // again at once, it can stay off the screen while it holds the input.
    // A new native window starts clean.
    if (testAttribute(Qt::WA_WState_Created))
        destroy();
    // Blocks in an event loop of its own until the window is hidden, by a row picked with a
    // double-click or by a close. Timer1_Timer keeps running inside that loop.
    exec();
}

void CmnGrd::ShowView()
{
    m_grd->hide();
    m_grdView->show();
}

// kCmdFresh and kCmdShow rebuild the view with the ticks as they are; kCmdCheck first fills the
// column lists again from m_grd. These words are cleared once handled, so they act once. kCmdWait
// stays in the tag, so every tick brings the column and row counts up to date until the word
// changes.
void CmnGrd::Timer1_Timer()
{
    // A copy, because the tag may be cleared before CommandInterval is asked about the word.
    const QString word = m_timer1Tag;
    if (word == kCmdFresh || word == kCmdShow) {
        ShowView();
        RebuildView();
        m_timer1Tag.clear();
    } else if (word == kCmdCheck) {
        ShowView();
        LoadFldList();
        m_timer1Tag.clear();
    } else if (word == kCmdWait) {
        m_grd->show();
        m_grdView->hide();
        m_statusGrd->SetTextMatrix(0, 1, QString::number(m_grd->Cols()));
        m_statusGrd->SetTextMatrix(1, 1, QString::number(m_grd->Rows()));
    }
    // A result of 0 leaves the timer at its present pace.
    if (const int interval = CommandInterval(word))
        m_timer1->setInterval(interval);
    // The heading row is fixed only when there is a row below it, the same rule RebuildView
    // follows.
    if (m_grdView->Rows() >= 2)
        m_grdView->SetFixedRows(1);
}

// Runs at each show and each activation, but fills the lists only while the column list is empty.
// closeEvent empties it, so the next showing starts from what m_grd then holds.
void CmnGrd::Form_Activate()
{
    if (m_selList->count() > 0)
        return;
    m_fillingLists = true;
    for (int c = 0; c < m_grd->Cols(); ++c) {
        const QString caption = m_grd->TextMatrix(0, c);
        QListWidgetItem* entry = NewColumnEntry(caption);
        m_selList->addItem(entry);
        m_aligList->addItem(caption);
        entry->setCheckState(Qt::Checked);
    }
    for (int r = 0; r < 8; ++r)
        m_statusGrd->SetTextMatrix(r, 0, kStatLabels[r]);
    m_statusGrd->SetColWidth(0, 650);
    // Takes the width the label column leaves: a grid 3000 twips wide gives 2330, and one narrower
    // than 670 gives 0 instead of a negative width.
    m_statusGrd->SetColWidth(1, std::max(0, m_statusGrd->PixelsToTwips(m_statusGrd->width()) - 670));
    static const QString kDefaultFonts[3] = {QStringLiteral("黑体"), QStringLiteral("宋体"), QStringLiteral("黑体")};
    for (int i = 0; i < 3; ++i) {
        if (m_font[i]->count() == 0)
            m_font[i]->addItem(kDefaultFonts[i]);
    }
    m_bt->setText(windowTitle());
    m_fillingLists = false;
    RebuildView();
}

// Copies each ticked column whole, heading included. With columns A, B and C in m_grd and B
// unticked, A goes to view column 0 and C to column 1. Entries are matched to columns by caption,
// and one without a match is skipped. With nothing ticked the view keeps one cleared column.
void CmnGrd::RebuildView()
{
    if (m_fillingLists)
        return;
    // A rebuild asked for while one runs (a tick during its event pump) starts
    // the running one over instead of nesting inside it.
    if (m_rebuilding) {
        m_rebuildAgain = true;
        return;
    }
    const QPointer<CmnGrd> self(this);
    m_rebuilding = true;
    do {
        m_rebuildAgain = false;
        FlexGrid& view = *m_grdView;
        view.SetRows(m_grd->Rows());
        view.SetFixedRows(m_grd->Rows() == 1 ? 0 : 1);
        view.SetCols(1);
        view.SetFixedCols(m_grd->Cols() == 1 ? 0 : 1);
        view.SetBusy(true);
        view.Clear();
        int n = 0;
        // The count is read again at every turn because the list can change while events run. A
        // request to start over ends this pass before the next column.
        for (int i = 0; i < m_selList->count() && !m_rebuildAgain; ++i) {
            const QListWidgetItem* entry = m_selList->item(i);
            if (entry->checkState() != Qt::Checked)
                continue;
            const int col = FindGridCol(*m_grd, entry->text());
            if (col >= 0) {
                ++n;
                view.SetCols(n);
                for (int r = 0; r < m_grd->Rows(); ++r)
                    view.SetTextMatrix(r, n - 1, m_grd->TextMatrix(r, col));
            }
            YieldEvents();
            // Once the window is deleted neither view nor m_rebuilding may be touched, so this
            // leaves without the tidying below.
            if (!self)
                return;
        }
        view.SetBusy(false);
        AutoFitGrid(view);
    } while (m_rebuildAgain);
    m_rebuilding = false;
}

// Lists every column but ticks just those with a text in some row below the heading, so a column
// blank throughout starts out of the view.
void CmnGrd::LoadFldList()
{
    m_fillingLists = true;
    m_selList->clear();
    m_aligList->clear();
    for (int c = 0; c < m_grd->Cols(); ++c) {
        const QString caption = m_grd->TextMatrix(0, c);
        QListWidgetItem* entry = NewColumnEntry(caption);
        m_selList->addItem(entry);
        m_aligList->addItem(caption);
        for (int r = 1; r < m_grd->Rows(); ++r) {
            if (!m_grd->TextMatrix(r, c).isEmpty()) {
                entry->setCheckState(Qt::Checked);
                break;
            }
        }
    }
    m_fillingLists = false;
    RebuildView();
}

void CmnGrd::SetTicks(Qt::CheckState state)
{
    // Without the flag, each entry whose tick changes would start a rebuild of its own.
    m_fillingLists = true;
    for (int i = 0; i < m_selList->count(); ++i)
        m_selList->item(i)->setCheckState(state);
    m_fillingLists = false;
    RebuildView();
}

void CmnGrd::AllSet_Click()
{
    SetTicks(Qt::Checked);
}

void CmnGrd::AllClr_Click()
{
    SetTicks(Qt::Unchecked);
}

void CmnGrd::CmdStop_Click()
{
    // Timer1_Timer has no branch for this word, so it stays in the tag until another word or a
    // close replaces it.
    m_timer1Tag = kCmdAbort;
    m_cmdStop->hide();
}

void CmnGrd::SelList_MouseDown()
{
    // Noted before the rebuild below lets events run, since SelList_MouseUp needs it to know which
    // entry was pressed.
    if (m_selList->currentRow() >= 0 && m_selList->currentItem()->isSelected())
        m_dragIndex = m_selList->currentRow();
    m_selList->setCursor(Qt::SizeVerCursor);
    RebuildView();
}

// Moves the pressed entry to the row it is released on. In A, B, C, D, dragging B (1) to D (3)
// takes B out, leaving A, C, D, and inserts it at 3: A, C, D, B. Dragging D to B gives A, D, B, C.
void CmnGrd::SelList_MouseUp(int rowUnderMouse)
{
    m_selList->unsetCursor();
    // The selection follows the pressed mouse; the entry released on is the
    // one selected now.
    if (rowUnderMouse >= 0 && rowUnderMouse != m_selList->currentRow())
        m_selList->setCurrentRow(rowUnderMouse);
    const int target = m_selList->currentRow();
    // A release on the pressed entry is a plain click and moves nothing. The last test covers a
    // list that has become shorter since the press.
    if (m_dragIndex < 0 || target < 0 || target == m_dragIndex || m_dragIndex >= m_selList->count())
        return;
    m_fillingLists = true;
    // takeItem hands ownership to the caller, so the old entry is deleted here once its text and
    // tick are copied.
    QListWidgetItem* dragged = m_selList->takeItem(m_dragIndex);
    const QString text = dragged->text();
    const Qt::CheckState tick = dragged->checkState();
    delete dragged;
    QListWidgetItem* inserted = NewColumnEntry(text);
    m_selList->insertItem(target, inserted);
    m_selList->setCurrentRow(target);
    m_dragIndex = -1;
    inserted->setCheckState(tick);
    m_fillingLists = false;
    RebuildView();
}

// The alignment is held in the entry's own text, which is rewritten here. m_selList keeps the
// plain caption, by which RebuildView finds the column.
void CmnGrd::AligList_Click()
{
    QListWidgetItem* entry = m_aligList->currentItem();
    if (entry)
        entry->setText(NextAlignmentEntry(entry->text()));
}

// The heading row sorts; any other row is selected from column 0 to the last. Only the view is
// sorted, so the next RebuildView brings back the row order of m_grd.
void CmnGrd::GrdView_Click()
{
    FlexGrid& view = *m_grdView;
    const int row = view.MouseRow();
    if (row < 0)
        return;
    if (row != 0) {
        view.SetRow(row);
        view.SetRowSel(row);
        view.SetCol(0);
        view.SetColSel(view.Cols() - 1);
    } else {
        SortGridByHeader(view);
    }
}

void CmnGrd::GrdView_DblClick()
{
    if (m_viewOnly != 0)
        return;
    // The tag keeps the picked row after the window is hidden; hiding also ends a modal show. The
    // number is a row of the view as sorted, not of m_grd.
    m_grdView->SetTag(QString::number(m_grdView->Row()));
    hide();
}

// Goes by the cell under the mouse, not the current cell, and works the figures out again only
// when that cell differs from the last one. The old figures are blanked first, so a column with no
// rows to count shows none.
void CmnGrd::GrdView_EnterCell()
{
    const int col = m_grdView->MouseCol();
    const int row = m_grdView->MouseRow();
    if (m_hasLastStat && col == m_lastStatCol && row == m_lastStatRow)
        return;
    m_hasLastStat = true;
    m_lastStatCol = col;
    m_lastStatRow = row;
    for (int r = 0; r < 8; ++r)
        m_statusGrd->SetTextMatrix(r, 1, QString());
    const ColumnStatistics s = ComputeColumnStatistics(m_grdView->Matrix().Texts(), col);
    if (s.rows <= 0)
        return;
    m_statusGrd->SetTextMatrix(0, 1, QString::number(s.cols));
    m_statusGrd->SetTextMatrix(1, 1, QString::number(s.rows));
    m_statusGrd->SetTextMatrix(2, 1, s.largest);
    m_statusGrd->SetTextMatrix(3, 1, s.smallest);
    m_statusGrd->SetTextMatrix(4, 1, PlainNumber(s.sum));
    m_statusGrd->SetTextMatrix(5, 1, s.average);
}

void CmnGrd::StatusGrd_Click()
{
    const int row = m_statusGrd->MouseRow();
    // The tool tip gives the figure in full even where the column is too narrow for it.
    if (row >= 0)
        m_statusGrd->setToolTip(m_statusGrd->TextMatrix(row, 1));
}

namespace {

// A total row worked out on the grid's texts: only the last row changes (or
// is added).
void PutTotalRow(FlexGrid& grid, const QList<QStringList>& rows)
{
    if (rows.isEmpty())
        return;
    // The grid grows first so that the row written below exists: 6 rows of texts for a grid of 5
    // add the row with index 5.
    if (rows.size() > grid.Rows())
        grid.SetRows(int(rows.size()));
    grid.Matrix().SetRowTexts(int(rows.size()) - 1, rows.last());
}

}  // namespace

void CmnGrd::SetTotal(FlexGrid& grid, const QString& captions, const QString& pattern)
{
    QList<QStringList> rows = grid.Matrix().Texts();
    // The namespace is needed: inside the class the plain name finds this member, not the function
    // that works on texts.
    hostra::SetTotal(rows, captions, pattern);
    PutTotalRow(grid, rows);
}

void CmnGrd::CntTotal(FlexGrid& grid, int first, int last, const QString& pattern)
{
    QList<QStringList> rows = grid.Matrix().Texts();
    hostra::CntTotal(rows, first, last, pattern);
    PutTotalRow(grid, rows);
}

// Copies the source, or the rows of its selected block, to m_grd and shows them modally, returning
// after the window is hidden. A source with nothing but its heading row is not shown.
void CmnGrd::CmnGrdPrint(const FlexGrid& source, const QString& title)
{
    if (source.Rows() == 1)
        return;
    // Either the source grid or this window can be deleted while events run, so both are checked
    // after each pump.
    const QPointer<const FlexGrid> grid(&source);
    const QPointer<CmnGrd> self(this);
    setWindowTitle(title);
    m_grd->Clear();
    m_grd->SetCols(source.Cols());
    m_grd->SetRows(1);
    // Showing runs Form_Activate before the captions are copied; the kCmdCheck set further down
    // makes the timer fill the lists again from the finished copy.
    show();
    // Makes GrdView_DblClick ignore double-clicks, so no row can be picked here.
    m_viewOnly = 1;
    SetBusy(true);
    for (int c = 0; c < source.Cols(); ++c)
        m_grd->SetTextMatrix(0, c, source.TextMatrix(0, c));
    // A block is a selection of more than one cell that does not touch the heading row; it limits
    // the rows, never the columns. With Row 5 and RowSel 3, first is 3 and last is 5, m_grd gets 5
    // - 3 + 2 = 4 rows, and source row 3 lands in row 1. A single selected cell means all rows.
    const bool block = source.Row() > 0 && source.RowSel() > 0 && source.Col() >= 0 && source.ColSel() >= 0 &&
                       (source.RowSel() != source.Row() || source.ColSel() != source.Col());
    const int first = block ? std::min(source.Row(), source.RowSel()) : 1;
    const int last = block ? std::max(source.Row(), source.RowSel()) : source.Rows() - 1;
    m_grd->SetRows(last - first + 2);
    // Read once, so the loop condition does not touch the source after it is gone.
    const int cols = source.Cols();
    for (int c = 0; c < cols; ++c) {
        for (int r = first; r <= last; ++r)
            m_grd->SetTextMatrix(r - first + 1, c, grid->TextMatrix(r, c));
        YieldEvents();
        if (!self)
            return;
        if (!grid)
            break;  // the caller's grid is gone: show what was copied
    }
    // Hidden rather than closed, because closeEvent refuses while the window is busy.
    hide();
    m_timer1Tag = kCmdCheck;
    SetBusy(false);
    ShowModal();
    // self is null when the window was deleted during the modal show. Only the shared instance is
    // dropped, and by deleteLater, because this method is still running on it.
    if (self && TheInstance() == self)
        self->deleteLater();
}

void CmnGrd::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    Form_Activate();
}

bool CmnGrd::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        Form_Activate();
    return QDialog::event(event);
}

void CmnGrd::closeEvent(QCloseEvent* event)
{
    if (m_busy) {
        event->ignore();
        return;
    }
    m_fillingLists = true;
    // The empty list is what makes Form_Activate fill everything again at the next show.
    m_selList->clear();
    m_fillingLists = false;
    m_prtPar->hide();
    m_percentBar->hide();
    // During a wait the close is refused for now: the word turns to kCmdAbort and m_closeAsked
    // records that a close was wanted.
    if (m_timer1Tag == kCmdWait) {
        m_timer1Tag = kCmdAbort;
        m_closeAsked = true;
        m_grdView->SetTag(QString());
        event->ignore();
        return;
    }
    m_timer1Tag.clear();
    // An empty tag means no row was picked, unlike the row number GrdView_DblClick leaves.
    m_grdView->SetTag(QString());
    // The base class is named because CmnGrd::reject calls close, which would lead back here.
    QDialog::reject();  // hides, ending a modal show
    event->accept();
}

void CmnGrd::reject()
{
    // Escape goes through the close rules like the title bar's close.
    close();
}

}  // namespace hostra

/*
 * Loads an address list from a text file into a grid, where the user titles the columns, edits
 * cells by key and selects the rows that templates are filled from. The settings decide at
 * construction which optional boxes exist; pointers to absent ones stay null, and code using them
 * tests for that or is connected only when they exist. Loading writes a row count to a label that
 * the selection count shares. Key, mouse and focus events that the child widgets do not signal are
 * caught in the event filter, which sets the mouse flag read by the selection handler. The current
 * cell and selection live in the grid.
 */
#include "client/messaging/ui/SourceList.h"

#include "client/common/ui/GridFit.h"
#include "client/common/ui/GridRows.h"
#include "client/common/ui/GridSort.h"
#include "client/common/ui/GridTextIo.h"
#include "client/common/ui/ListHelpers.h"
#include "client/core/AppPaths.h"
#include "client/messaging/rules/CellEditKey.h"
#include "client/messaging/rules/ListFileRules.h"
#include "client/messaging/rules/TemplateBraces.h"
#include "client/messaging/ui/ListFileReader.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/TypeOverValue.h"
#include "shared/ui/MessageSink.h"

#include <QClipboard>
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>

namespace hostra {

namespace {

const QString kPlainFileFilter = QStringLiteral("(文本文档) (*.txt);;(所有文件) (*.*)");

bool IsEnter(const QKeyEvent* key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

}  // namespace

SourceListSettings SourceListSettings::ForSms()
{
    return {.delimitedFiles = true, .titleBox = true, .lengthCounter = true, .selectionCount = true};
}

// With every setting off, SepFlg, Bt and TxtLen are never built, and their accessors return
// nullptr.
SourceListSettings SourceListSettings::ForEmail()
{
    return {};
}

SourceList::SourceList(const SourceListSettings& settings, QWidget* parent) : QWidget(parent), m_settings(settings)
{
    auto* fileLabel = new QLabel(QStringLiteral("源文本文件："), this);
    m_txtFile = new QLineEdit(this);
    m_txtFile->setObjectName(QStringLiteral("TxtFile"));
    m_locateFile = new QPushButton(QStringLiteral("..."), this);
    m_locateFile->setObjectName(QStringLiteral("LocateFile"));
    m_txtLine = new QLabel(this);
    m_txtLine->setObjectName(QStringLiteral("TxtLine"));
    m_txtLine->setMinimumWidth(60);

    auto* top = new QGridLayout;
    top->addWidget(fileLabel, 0, 0);
    top->addWidget(m_txtFile, 0, 1);
    top->addWidget(m_locateFile, 0, 2);
    top->addWidget(new QLabel(QStringLiteral("行数："), this), 0, 3);
    top->addWidget(m_txtLine, 0, 4);
    if (m_settings.delimitedFiles) {
        m_sepFlg = new QComboBox(this);
        m_sepFlg->setObjectName(QStringLiteral("SepFlg"));
        m_sepFlg->setEditable(true);
        m_sepFlg->setInsertPolicy(QComboBox::NoInsert);
        m_sepFlg->setToolTip(QStringLiteral("请选择导入文件中采用的分隔符，也可以输入分割字符或字符串"));
        m_sepFlg->addItems(ListSeparatorNames());
        // Adding items to an empty combo box makes the first one current. That choice is dropped
        // here so that the proposed separator is the single space set next.
        m_sepFlg->setCurrentIndex(-1);
        m_sepFlg->setEditText(QStringLiteral(" "));
        TypeOverValue(*m_sepFlg);  // the separator proposed is typed over
        top->addWidget(new QLabel(QStringLiteral("分隔符："), this), 1, 0);
        top->addWidget(m_sepFlg, 1, 1);
    }
    if (m_settings.titleBox) {
        m_bt = new QComboBox(this);
        m_bt->setObjectName(QStringLiteral("Bt"));
        m_bt->setEditable(true);
        m_bt->setInsertPolicy(QComboBox::NoInsert);
        m_bt->addItems({QStringLiteral("手机号码"), QStringLiteral("称谓"), QStringLiteral("联系人"),
                        QStringLiteral("单位名称"), QStringLiteral("短信内容")});
        m_bt->setCurrentIndex(-1);
        m_bt->installEventFilter(this);
        // activated is sent for a choice by the user, not for setCurrentIndex, so filling the box
        // above writes no title into the grid.
        connect(m_bt, &QComboBox::activated, this, &SourceList::Bt_Click);
        top->addWidget(new QLabel(QStringLiteral("标题设定："), this), 1, 2);
        top->addWidget(m_bt, 1, 3);
    }
    if (m_settings.lengthCounter) {
        m_txtLen = new QLabel(this);
        m_txtLen->setObjectName(QStringLiteral("TxtLen"));
        top->addWidget(new QLabel(QStringLiteral("长度："), this), 1, 4);
        top->addWidget(m_txtLen, 1, 5);
    }

    m_srcList = new FlexGrid(this);
    m_srcList->setObjectName(QStringLiteral("SrcList"));
    // The grid starts with its title row alone, so an empty list has Rows() == 1 and the number of
    // addressees is Rows() - 1.
    m_srcList->SetFixedCols(0);
    m_srcList->SetCols(1);
    m_srcList->SetRows(1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(top);
    layout->addWidget(m_srcList, 1);

    m_txtFile->installEventFilter(this);
    // Focus events reach the grid itself, but mouse presses in an item view go to its viewport, so
    // both need the filter.
    m_srcList->installEventFilter(this);
    m_srcList->viewport()->installEventFilter(this);
    connect(m_locateFile, &QPushButton::clicked, this, &SourceList::LocateFile_Click);
    connect(m_srcList, &FlexGrid::Click, this, &SourceList::SrcList_Click);
    connect(m_srcList, &FlexGrid::KeyPress, this, &SourceList::SrcList_KeyPress);
    connect(m_srcList, &FlexGrid::LeaveCell, this, &SourceList::FitColumns);
    if (m_settings.selectionCount) {
        // Counts before the flag drops, so a click that leaves the selection unchanged is shown
        // too.
        connect(m_srcList, &FlexGrid::MouseUp, this, [this] {
            SelectionCount();
            m_mouseDown = false;
        });
        // TxtLine also shows the number of rows loaded, so a selection change is counted only
        // while the mouse button is held; changes made by keys or by code leave the label alone.
        // The connection belongs to the present selection model: giving the grid another model
        // would replace it and end the live count.
        connect(m_srcList->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
            if (m_mouseDown)
                SelectionCount();
        });
    }
}

QString SourceList::Expand(const QString& tmpl, int row) const
{
    // The template is const, so ExpandTemplate gets a copy and the caller can use the same
    // template for row after row.
    QString text = tmpl;
    return ExpandTemplate(text, *m_srcList, row);
}

// A selection made upwards has its end above the current row: Row 7 and RowSel 3 give 3 here and 7
// from LastTargetRow. Nothing is clamped, so title row 0 or a negative row reaches the caller.
int SourceList::FirstTargetRow() const
{
    return std::min(m_srcList->Row(), m_srcList->RowSel());
}

int SourceList::LastTargetRow() const
{
    return std::max(m_srcList->Row(), m_srcList->RowSel());
}

void SourceList::FitColumns()
{
    AutoFitGrid(*m_srcList);
}

// Read from Bt at each call, so titles the box has gained since construction count too; without
// the box the list is empty.
QStringList SourceList::StandardTitles() const
{
    QStringList titles;
    if (m_bt)
        for (int i = 0; i < m_bt->count(); ++i)
            titles.append(m_bt->itemText(i));
    return titles;
}

void SourceList::LoadTxtFile()
{
    const QString path = m_txtFile->text();
    if (path.isEmpty())
        return;  // the list stays as it was
    LoadTextGrid(path, *m_srcList);
    // Row 0 holds the titles: 101 grid rows are shown as 100.
    m_txtLine->setText(QString::number(m_srcList->Rows() - 1));
    FitColumns();
}

void SourceList::ClearList()
{
    m_txtFile->clear();
    m_srcList->SetRows(1);
}

void SourceList::LocateFile_Click()
{
    using tavo::ui::Messages;
    // Must return before the delimited path below, which uses m_sepFlg without a test and has it
    // only when delimitedFiles is set.
    if (!m_settings.delimitedFiles) {
        const QString name = Messages().openFileName(QString(), AppPaths::exportDir(), kPlainFileFilter, this);
        if (name.isEmpty())
            return;
        m_txtFile->setText(name);
        LoadTxtFile();
        return;
    }
    const QString chosen = ChooseListFile(this);
    if (chosen.isEmpty())
        return;
    m_txtFile->setText(chosen);
    const QString path = m_txtFile->text();
    if (path.isEmpty())
        return;
    // currentText gives a typed separator as well as a chosen one. The reader reports its row
    // count through the callback, which writes it to TxtLine.
    ReadListFile(path, m_sepFlg->currentText(), *m_srcList, SmsListFileSettings(StandardTitles()),
                 [this](int rows) { m_txtLine->setText(QString::number(rows)); }, this);
}

void SourceList::SrcList_Click()
{
    FlexGrid& grid = *m_srcList;
    if (grid.MouseRow() != 0)
        return;
    const int col = grid.MouseCol();
    SortGridByHeader(grid);
    if (!m_txtLen)
        return;
    // Values of 3, 11 and 7 characters show 11, and a list with titles only shows 0. size() counts
    // UTF-16 units, so a character outside the basic plane counts as two.
    int longest = 0;
    for (int r = 1; r < grid.Rows(); ++r)
        longest = std::max(longest, int(grid.TextMatrix(r, col).size()));
    m_txtLen->setText(QString::number(longest));
}

void SourceList::SrcList_KeyPress(int key)
{
    FlexGrid& grid = *m_srcList;
    int row = grid.Row(), col = grid.Col();
    // Keys edit addressee rows only; a cursor on title row 0 or outside the grid changes nothing.
    if (row < 1 || row >= grid.Rows() || col < 0 || col >= grid.Cols())
        return;
    ApplyCellKey(grid, row, col, key);
    if (key == kKeyTab || key == kKeyEnter) {
        FitColumns();
        // With 4 columns, Tab in column 3 of row 2 gives column 4, which wraps to column 1 of row
        // 3. In the last row the row stays the same, and a grid of one column stays in column 0.
        if (++col > grid.Cols() - 1) {
            col = std::min(1, grid.Cols() - 1);
            row = std::min(row + 1, grid.Rows() - 1);
        }
    }
    // A row without a first value is edited in its first column first: the
    // cursor goes to the top of an unbroken run of such rows.
    for (int r = row; r >= 1 && grid.TextMatrix(r, 0).isEmpty(); --r) {
        // With first values missing in rows 4 to 6, a cursor in row 6 ends in row 4, column 0.
        // This runs after every key, once the key has been applied to the cell it was typed in.
        row = r;
        col = 0;
    }
    grid.SetRow(row);
    grid.SetCol(col);
    FitColumns();
}

void SourceList::SelectionCount()
{
    int row = m_srcList->Row(), sel = m_srcList->RowSel();
    if (row < 0 && sel < 0) {
        m_txtLine->clear();
        return;
    }
    // A missing end takes the other's row: -1 and 4 become 4 and 4, shown as 1. With both ends
    // present the order does not matter, so 6 and 2 give 5.
    if (row < 0)
        row = sel;
    if (sel < 0)
        sel = row;
    m_txtLine->setText(QLatin1Char(' ') + QString::number(std::abs(sel - row) + 1));
}

// Titles the column of the current cell, whatever row the cursor is in.
void SourceList::Bt_Click()
{
    const QString title = m_bt->currentText();
    const int col = m_srcList->Col();
    if (title.isEmpty() || col < 0 || col >= m_srcList->Cols())
        return;
    m_srcList->SetTextMatrix(0, col, title);
}

// Returning true ends the event here, so Enter and Esc do not travel on to a parent, where a
// dialog would take them as its default button or as closing.
bool SourceList::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (watched == m_txtFile) {
            if (IsEnter(key)) {
                LoadTxtFile();
                return true;
            }
            if (key->key() == Qt::Key_Escape) {
                ClearList();
                return true;
            }
        } else if (m_bt && watched == m_bt) {
            if (IsEnter(key)) {
                // Enter passes the typed title to the box's own choices without writing it to the
                // grid; picking an entry does that, through Bt_Click.
                AddListUnique(m_bt, m_bt->currentText());
                return true;
            }
            if (key->key() == Qt::Key_Escape) {
                const int col = m_srcList->Col();
                if (col >= 0 && col < m_srcList->Cols())
                    m_srcList->SetTextMatrix(0, col, QString());
                return true;
            }
        }
    } else if (event->type() == QEvent::MouseButtonPress && watched == m_srcList->viewport()) {
        m_mouseDown = true;
    } else if (event->type() == QEvent::FocusOut && watched == m_srcList) {
        // Not consumed: the grid still gets the event and handles the loss of focus itself.
        FitColumns();
    }
    return QWidget::eventFilter(watched, event);
}

// row and col must lie inside the grid, as SrcList_KeyPress makes sure before it calls; they are
// not checked again.
void ApplyCellKey(FlexGrid& grid, int row, int col, int key)
{
    const QString cell = grid.TextMatrix(row, col);
    QClipboard* clipboard = QGuiApplication::clipboard();
    // The clipboard is read only for a paste, since its text may have to be fetched from another
    // application.
    const QString text = EditedCellText(cell, key, key == kKeyCtrlV ? clipboard->text() : QString());
    if (key == kKeyCtrlC) {
        clipboard->clear();
        clipboard->setText(cell);
    }
    if (text != cell)
        grid.SetTextMatrix(row, col, text);
}

// Either widget may be null. One check drives both, so the button and the label cannot disagree
// about an open brace.
void ApplyTemplateBraces(const QString& text, QWidget* button, QLabel* length)
{
    const TemplateBraces braces = CheckTemplateBraces(text);
    if (button)
        button->setEnabled(!braces.open);
    if (length)
        length->setText(braces.open ? QStringLiteral("{}") : QString::number(braces.literalLength));
}

}  // namespace hostra

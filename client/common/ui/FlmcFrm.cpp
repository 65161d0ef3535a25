/*
 * Shows one category at a time in a grid, lets its entries be edited, and writes the category back
 * whole. Picking a name reads and parses the stored text into rows, with the position in column 0
 * and the category's fields after it. Edits touch only the grid until CmdSave_Click builds the
 * content from it. The grid's tag is the edit mark: typing, adding and deleting set it, and a
 * confirmed write clears it. Timer1_Timer turns the mark into button states, enabling either the
 * save or the category list. m_loaded names the category in the grid, and m_editable tells whether
 * it may be changed.
 */
#include "client/common/ui/FlmcFrm.h"

#include "client/common/rules/CategoryRules.h"
#include "client/common/rules/ReadChecked.h"
#include "client/common/ui/CmnGrd.h"
#include "client/common/ui/GridFit.h"
#include "client/common/ui/GridRows.h"
#include "client/common/ui/GridTextIo.h"
#include "client/common/ui/KeptWindows.h"
#include "client/common/ui/ListHelpers.h"
#include "client/common/ui/SaveUnconfirmed.h"
#include "client/common/ui/WindowBusy.h"
#include "client/core/ProtocolApi.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/PictureButtonRow.h"
#include "shared/text/TextUtil.h"
#include "shared/ui/MessageSink.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace hostra {

namespace {

// The window deletes itself on closing; the pointer then becomes null, and the next Instance call
// builds and loads a new one.
QPointer<FlmcFrm> g_instance;

constexpr int kAlignCentre = 4;  // centre horizontally and vertically
constexpr int kTimerMs = 500;
// Upper bound of the loop in Form_Load, which otherwise ends at the first empty name.
constexpr int kMaxCategories = 1000;

// These categories can be looked at but not changed: FlmcQd_Click disables the grid and the add
// and delete commands for them.
const QStringList kProtectedCategories = {QStringLiteral("房态"), QStringLiteral("信用保证种类")};

QString Position(int row)
{
    // Two is the least width, not a limit: 7 becomes "07" and 100 stays "100".
    return QStringLiteral("%1").arg(row, 2, 10, QLatin1Char('0'));
}

}  // namespace

FlmcFrm& FlmcFrm::Instance(QWidget* owner)
{
    if (!g_instance) {
        // The owner matters only to the call that creates the window; later calls get the existing
        // one with its first owner.
        g_instance = new FlmcFrm(owner);
        // Closing discards the window and any unsaved edit.
        g_instance->setAttribute(Qt::WA_DeleteOnClose);
        UnloadWhenOperatorLeaves(g_instance);
    }
    return *g_instance;
}

bool FlmcFrm::Loaded()
{
    return !g_instance.isNull();
}

void FlmcFrm::Open(QWidget* owner)
{
    // Creating the window also reads the category names from the server, before there is a window
    // that could show a wait cursor of its own.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FlmcFrm& window = Instance(owner);
    QApplication::restoreOverrideCursor();
    window.show();
    window.raise();
    window.activateWindow();
}

FlmcFrm::FlmcFrm(QWidget* owner) : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("FlmcFrm"));
    setWindowTitle(QStringLiteral("分类定义信息管理"));

    m_label1 = new QLabel(QStringLiteral("分类"), this);
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_flmcQd = new QComboBox(this);
    m_flmcQd->setObjectName(QStringLiteral("FlmcQd"));
    m_flmcQd->setToolTip(QStringLiteral("通过选择分类名称列出需要编辑修改的清单"));

    m_frame2 = new QGroupBox(this);
    m_frame2->setObjectName(QStringLiteral("Frame2"));
    m_flxxQd = new FlexGrid(m_frame2);
    m_flxxQd->setObjectName(QStringLiteral("FlxxQd"));
    m_flxxQd->setToolTip(QStringLiteral("请选择要操作的记录进行相应的操作！"));
    auto* frameLayout = new QVBoxLayout(m_frame2);
    frameLayout->addWidget(m_flxxQd);

    auto* buttons = new PictureButtonRow;
    // add creates the buttons and captions and fills these member pointers, so it has to run
    // before the connects below use them.
    buttons->add(this, {
                           {m_cmdAdd, m_lbAdd, "CmdAdd", QStyle::SP_FileDialogNewFolder,
                            QStringLiteral("在清单的末尾增加一个空纪录，供修改。"), QStringLiteral("增加定义"), "LbAdd"},
                           {m_cmdDel, m_lbDel, "cmdDel", QStyle::SP_TrashIcon, QStringLiteral("删除指定的行"),
                            QStringLiteral("删除信息"), "LbDel"},
                           {m_cmdSave, m_lbModify, "CmdSave", QStyle::SP_DialogSaveButton,
                            QStringLiteral("开始修改指定的行"), QStringLiteral("更改设定"), "LbModify"},
                           {m_cmdPrint, m_lbPrint, "CmdPrint", QStyle::SP_FileDialogDetailedView,
                            QStringLiteral("将清单打印输出"), QStringLiteral("打印输出"), "LbPrint"},
                           {m_cmdFile, m_lbSave, "CmdFile", QStyle::SP_DriveFDIcon,
                            QStringLiteral("将清单保存为文本文件，供其它软件引用或导入．"), QStringLiteral("清单文件"),
                            "LbSave"},
                       });

    auto* top = new QHBoxLayout;
    top->addWidget(m_label1);
    top->addWidget(m_flmcQd, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_frame2, 1);
    layout->addLayout(buttons);

    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));

    // activated reports only a choice by the user, not the filling of the list in Form_Load. It
    // also fires when the same entry is chosen again, which is how a category that failed to load
    // can be retried.
    connect(m_flmcQd, &QComboBox::activated, this, &FlmcFrm::FlmcQd_Click);
    connect(m_cmdAdd, &QAbstractButton::clicked, this, &FlmcFrm::CmdAdd_Click);
    connect(m_cmdDel, &QAbstractButton::clicked, this, &FlmcFrm::cmdDel_Click);
    connect(m_cmdSave, &QAbstractButton::clicked, this, &FlmcFrm::CmdSave_Click);
    connect(m_cmdPrint, &QAbstractButton::clicked, this, &FlmcFrm::CmdPrint_Click);
    connect(m_cmdFile, &QAbstractButton::clicked, this, &FlmcFrm::CmdFile_Click);
    connect(m_timer1, &QTimer::timeout, this, &FlmcFrm::Timer1_Timer);
    connect(m_flxxQd, &FlexGrid::KeyPress, this, &FlmcFrm::FlxxQd_KeyPress);
    connect(m_flxxQd, &FlexGrid::EnterCell, this, &FlmcFrm::CursorOutOfColumn0);
    connect(m_flxxQd, &FlexGrid::RowColChange, this, &FlmcFrm::CursorOutOfColumn0);
    connect(m_flxxQd, &FlexGrid::LeaveCell, this, [this] {
        // Trimming is tidying, not an edit: the mark stays as it is.
        const int r = m_flxxQd->Row(), c = m_flxxQd->Col();
        // The grid shrinks and grows while a category loads, so the cell is checked against its
        // present size before it is read.
        if (r < 0 || r >= m_flxxQd->Rows() || c < 0 || c >= m_flxxQd->Cols())
            return;
        const QString text = m_flxxQd->TextMatrix(r, c);
        const QString trimmed = tavo::TrimSpaces(text);
        if (trimmed != text)
            m_flxxQd->SetTextMatrix(r, c, trimmed);
        FitColumns();
    });
    m_flxxQd->installEventFilter(this);

    // Comes last because loading needs the widgets, the connections and the timer to exist.
    Form_Load();
}

void FlmcFrm::Form_Load()
{
    setCursor(Qt::WaitCursor);
    const QString database = CategoryDatabase();
    ProtocolApi& api = Protocol();
    m_flmcQd->clear();
    bool listed = true;
    // Items are numbered from 1, and an empty name means either the end of the list or a failed
    // read. LastRead tells which, so it must be asked before any other read.
    for (int n = 1; n <= kMaxCategories; ++n) {
        const QString name = api.GetItemName(database, n);
        if (name.isEmpty()) {
            listed = Answered(api.LastRead());
            break;
        }
        // The note item is stored among the categories but is not offered for editing.
        if (name != kCategoryNoteItem)
            m_flmcQd->addItem(name);
    }
    // Filling the list selects its first entry. With none selected, the box does not name a
    // category that the grid has not loaded.
    m_flmcQd->setCurrentIndex(-1);
    unsetCursor();
    // An unread list is no hotel without categories.
    if (!listed)
        tavo::ui::Messages().showMessage(QStringLiteral("分类名称清单读取失败，请重新打开！"), QStringLiteral("错误"),
                                         tavo::ui::MsgButtons::Ok, tavo::ui::MsgIcon::None, this);
    // Row 0 must exist before StandardColumns writes the captions into it.
    m_flxxQd->SetRows(1);
    StandardColumns();
    m_flxxQd->SetColAlignment(0, kAlignCentre);
    FitColumns();
    m_timer1->start(kTimerMs);
    SetComboDropHeight(this, m_flmcQd);
}

void FlmcFrm::StandardColumns()
{
    // Used where no category supplies field names: at the start, after a failed read and for a
    // category without fields.
    m_flxxQd->SetCols(3);
    m_flxxQd->SetTextMatrix(0, 0, QStringLiteral("编号"));
    m_flxxQd->SetTextMatrix(0, 1, QStringLiteral("内容"));
    m_flxxQd->SetTextMatrix(0, 2, QStringLiteral("快捷键"));
}

void FlmcFrm::FitColumns()
{
    AutoFitGrid(*m_flxxQd);
}

void FlmcFrm::CursorOutOfColumn0()
{
    // Column 0 holds the position, which is not for editing. The test of Cols matters while a
    // category loads, when the grid has that one column for a time. If moving the cursor raises
    // the signal again, the second run finds column 1 and does nothing.
    if (m_flxxQd->Col() == 0 && m_flxxQd->Cols() > 1)
        m_flxxQd->SetCol(1);
}

bool FlmcFrm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_flxxQd && event->type() == QEvent::FocusIn)
        CursorOutOfColumn0();
    return QWidget::eventFilter(watched, event);
}

void FlmcFrm::FlmcQd_Click()
{
    const QString database = CategoryDatabase();
    const QString name = m_flmcQd->currentText();
    if (name.isEmpty())
        return;
    // Choosing the category that is already loaded only fits the columns, so the rows are not read
    // again.
    if (name != m_loaded) {
        setCursor(Qt::WaitCursor);
        FlexGrid& grid = *m_flxxQd;
        // The old rows go before the read, so nothing of the previous category can remain under
        // the new name.
        grid.SetRows(1);
        grid.SetCols(1);
        grid.SetTextMatrix(0, 0, QStringLiteral("编号"));
        ProtocolApi& api = Protocol();
        const CheckedRead read = ReadChecked(api, database, QString(), name);
        // An unanswered read is kept apart from an empty value: an empty category may be edited,
        // an unread one may not.
        if (!read.answered()) {
            // The grid shows no category it could not read, and a save has
            // nothing to write over the stored one; a click reads it again.
            StandardColumns();
            m_editable = false;
            m_cmdAdd->setEnabled(false);
            m_cmdDel->setEnabled(false);
            m_loaded.clear();
            unsetCursor();
            FitColumns();
            tavo::ui::Messages().showMessage(QStringLiteral("分类") + name + QStringLiteral("读取失败，请重新选择！"),
                                             QStringLiteral("错误"), tavo::ui::MsgButtons::Ok,
                                             tavo::ui::MsgIcon::None, this);
            return;
        }
        const CategoryTable table = ParseCategory(read.value);
        // Field c sits in column c + 1 behind the position, so a category with two fields gets
        // three columns.
        grid.SetCols(1 + int(table.fields.size()));
        for (int c = 0; c < table.fields.size(); ++c)
            grid.SetTextMatrix(0, c + 1, table.fields.at(c));
        for (int i = 0; i < table.rows.size(); ++i) {
            // The count before growing is the new row's index, so entry i of the table lands in
            // row i + 1 and the first one is numbered "01".
            const int row = grid.Rows();
            grid.SetRows(row + 1);
            grid.SetTextMatrix(row, 0, Position(row));
            // Relies on ParseCategory giving every row at least as many cells as there are fields,
            // since at() needs a valid index.
            for (int c = 0; c < table.fields.size(); ++c)
                grid.SetTextMatrix(row, c + 1, table.rows.at(i).at(c));
            // A long category is fitted and YieldEvents called after every hundredth row, so 250
            // entries do this twice.
            if ((i + 1) % 100 == 0) {
                FitColumns();
                api.YieldEvents();
            }
        }
        // A category without fields would leave only the position column, and CmdAdd_Click needs a
        // second one to work on.
        if (grid.Cols() == 1)
            StandardColumns();
        grid.SetColAlignment(0, kAlignCentre);
        const bool protectedCategory = kProtectedCategories.contains(name);
        // There are two grades of read-only. A category that is too large keeps its grid enabled
        // for scrolling and reading, with edits stopped by m_editable; a protected one has the
        // grid disabled as well.
        m_editable = !protectedCategory && !table.tooLarge;
        m_cmdAdd->setEnabled(m_editable);
        m_cmdDel->setEnabled(m_editable);
        grid.setEnabled(!protectedCategory);
        if (grid.Rows() > 1) {
            grid.SetRow(1);
            grid.SetCol(1);
        }
        unsetCursor();
        if (table.tooLarge)
            tavo::ui::Messages().showMessage(QStringLiteral("分类定义超出编辑范围，只能查看"), QStringLiteral("注意"),
                                             tavo::ui::MsgButtons::Ok, tavo::ui::MsgIcon::None, this);
    }
    FitColumns();
    // Set only after loading, because saving, printing and exporting take the category's name from
    // here and not from the list.
    m_loaded = name;
}

void FlmcFrm::FlxxQd_KeyPress(int key)
{
    FlexGrid& grid = *m_flxxQd;
    if (!m_editable || !grid.isEnabled())
        return;
    int r = grid.Row(), c = grid.Col();
    // Captions and the position column are never typed into.
    if (r < 1 || r >= grid.Rows() || c < 1 || c >= grid.Cols())
        return;
    const QString cell = grid.TextMatrix(r, c);
    // The rules for a key depend on the column. The result is the cell's whole new text, not just
    // the character to append.
    const CellKeyResult result = ApplyCategoryKey(c, cell, key);
    if (!result.accepted)
        return;
    // A key can be accepted without changing the text, as when Enter only moves on; that must not
    // mark the category as edited.
    if (result.text != cell) {
        grid.SetTextMatrix(r, c, result.text);
        grid.SetTag(kModified);
    }
    if (key == 13) {
        // Enter moves right and wraps to the first field of the next row: in a grid of three
        // columns it goes from row 2, column 2 to row 3, column 1. On the last row it returns to
        // column 1 of the same row.
        if (++c > grid.Cols() - 1) {
            c = 1;
            r = std::min(r + 1, grid.Rows() - 1);
        }
        grid.SetRow(r);
        grid.SetCol(c);
        grid.setFocus();
    }
    // Moves the cursor up over rows without a position and stops at the uppermost of them. With
    // the cursor in row 4, rows 3 and 4 unnumbered and row 2 numbered, it ends in row 3.
    for (int row = grid.Row(); row >= 1; --row) {
        if (!grid.TextMatrix(row, 0).isEmpty())
            break;
        grid.SetRow(row);
        grid.SetCol(1);
    }
    FitColumns();
}

void FlmcFrm::CmdAdd_Click()
{
    FlexGrid& grid = *m_flxxQd;
    if (!m_editable || grid.Cols() < 2)
        return;
    const int n = grid.Rows();
    // A last row with empty content is used again, so repeated clicks do not pile up blank rows.
    // In a grid with only captions the last row is the caption row, whose text is not empty, so
    // row 1 is created.
    if (!grid.TextMatrix(n - 1, 1).isEmpty()) {
        grid.SetRows(n + 1);
        grid.SetTextMatrix(n, 0, Position(n));
    }
    grid.SetRow(grid.Rows() - 1);
    grid.SetCol(1);
    CursorOutOfColumn0();
    // Set even when a blank row was used again, so the save becomes available after any add.
    grid.SetTag(kModified);
}

void FlmcFrm::cmdDel_Click()
{
    FlexGrid& grid = *m_flxxQd;
    // Row 0 holds the captions and cannot be deleted.
    if (!m_editable || grid.Row() == 0)
        return;
    // Two rows are the captions and one entry, and that last entry may be changed but not removed.
    if (grid.Rows() == 2) {
        tavo::ui::Messages().showMessage(QStringLiteral("分类信息属于系统重要信息,不能全部删除!最后一行只能修改"),
                                         QStringLiteral("非法操作"), tavo::ui::MsgButtons::Ok,
                                         tavo::ui::MsgIcon::None, this);
        return;
    }
    DeleteGridRow(grid, grid.Row(), 0);
    FitColumns();
    grid.SetTag(kModified);
}

void FlmcFrm::CmdSave_Click()
{
    // A close meanwhile waits for the save's end (WindowBusy).
    const WindowBusy busy(this);
    using namespace tavo::ui;
    FlexGrid& grid = *m_flxxQd;
    // The grid holds the loaded category; the list cannot change while the
    // mark is set.
    const QString name = m_loaded;
    // Without an edit mark, a loaded name and the right to edit there is nothing to write. A
    // failed read clears the name, so its empty grid cannot replace the stored category.
    if (grid.Tag().isEmpty() || name.isEmpty() || !m_editable)
        return;
    // The whole grid is handed over, captions and positions included, and the kept and dropped
    // rows are counted there.
    const CategoryContent built = BuildCategoryContent(grid.Matrix().Texts());
    if (!built.valid) {
        Messages().showMessage(QStringLiteral("记录修改失败"), QStringLiteral("数据库错误"), MsgButtons::Ok,
                               MsgIcon::None, this);
        return;
    }
    // Asks only when rows that would be lost hold text; blank ones are dropped silently. With 5
    // kept and 2 dropped, the question says that the 2 entries after number 5 will be deleted. Any
    // answer but yes leaves the grid and its mark as they are.
    if (built.droppedHasText &&
        Messages().showMessage(QStringLiteral("第%1条以后的%2条定义将被删除，继续吗？").arg(built.kept).arg(built.dropped),
                               QStringLiteral("注意"), MsgButtons::YesNo, MsgIcon::Question, this) != MsgAnswer::Yes)
        return;

    setCursor(Qt::WaitCursor);
    const QString database = CategoryDatabase();
    ProtocolApi& api = Protocol();
    // The whole category in one write, settled as every write is.
    WriteState state = WriteSettled(api, database, QString(), name, built.content).state;
    if (built.content.isEmpty() && state == WriteState::Written) {
        // The empty value removed the category: it is made again, empty.
        // A creation whose answer was lost is found by reading it.
        if (api.CreateItem(database, name, QString()) != 0) {
            const CheckedList items = ItemNamesChecked(api, database);
            state = !items.answered()           ? WriteState::Unknown
                    : items.entries.contains(name) ? WriteState::Written
                                                   : WriteState::NotWritten;
        }
    }
    unsetCursor();
    if (state == WriteState::Written) {
        // With the mark gone, the next run of Timer1_Timer disables the save and frees the
        // category list.
        grid.SetTag(QString());
        Messages().showMessage(QStringLiteral("分类名称修改成功"), QStringLiteral("操作正常"), MsgButtons::Ok,
                               MsgIcon::None, this);
    } else if (state == WriteState::Unknown) {
        // The mark stays: saving again writes the same category whole.
        TellSaveUnconfirmed(this);
    } else {
        // The mark is kept here too, so the edits stay in the grid and can be saved again.
        Messages().showMessage(QStringLiteral("记录修改失败"), QStringLiteral("数据库错误"), MsgButtons::Ok,
                               MsgIcon::None, this);
    }
    // Reached after a written, an unknown and a failed save alike, so the log entry records the
    // attempt and not its success. The early returns above log nothing.
    CurrentLogin().SaveLogRec(QStringLiteral("修改分类名称定义"), name);
}

void FlmcFrm::CmdPrint_Click()
{
    const QString title = QStringLiteral("分类名称：") + m_loaded;
    CurrentLogin().SaveLogRec(QStringLiteral("执行分类名称打印功能"), title);
    // Prints the grid as it stands, including edits that are not saved yet.
    CmnGrd::Instance().CmnGrdPrint(*m_flxxQd, title);
}

void FlmcFrm::CmdFile_Click()
{
    // The category name comes from the server: the proposal keeps it inside
    // the export folder.
    ExportGridText(*m_flxxQd, m_loaded, QStringLiteral("本查询结果的存放文件名："));
}

void FlmcFrm::Timer1_Timer()
{
    // Rows() counts the captions, so a grid with nothing but captions can already be printed or
    // exported.
    const bool rows = m_flxxQd->Rows() >= 1;
    m_cmdFile->setEnabled(rows);
    m_cmdPrint->setEnabled(rows);
    // Edits only set the tag, so the save button and the category list follow it with a delay of
    // up to half a second.
    const bool modified = !m_flxxQd->Tag().isEmpty();
    m_cmdSave->setEnabled(modified);
    m_flmcQd->setEnabled(!modified);
}

}  // namespace hostra

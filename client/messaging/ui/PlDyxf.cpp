/*
 * Fills a grid with an address list and prints a label for each chosen row. The titles in grid row
 * 0, set by the file read or by Bt_Click, go with the row's texts to LabelRowCells, which yields
 * the format cells to fill. Printing takes two steps: while the format chooser is hidden a print
 * command only shows it, and the next one runs CheckedFormat and then PrintLabel. Server reads and
 * previews let events run in which the window can be deleted, so their callers hold a QPointer and
 * test it before they touch a member again.
 */
#include "client/messaging/ui/PlDyxf.h"

#include "client/common/ui/ListHelpers.h"
#include "client/common/ui/PhraseComboController.h"
#include "client/core/EventPump.h"
#include "client/core/LoginState.h"
#include "client/core/ProtocolApi.h"
#include "client/messaging/rules/LabelRules.h"
#include "client/messaging/rules/ListFileRules.h"
#include "client/messaging/ui/ListFileReader.h"
#include "client/print/PrtFormat.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/ImageButton.h"
#include "client/widgets/TypeOverValue.h"
#include "shared/ui/MessageSink.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace hostra {

namespace {

using tavo::ui::Messages;
using tavo::ui::MsgButtons;
using tavo::ui::MsgIcon;

// PrintLabel hands these names to the printing calls along with the format text, so they have to
// agree with the section names in the stored formats.
const QString kTitleSection = QStringLiteral("标题");
const QString kHeadSection = QStringLiteral("表头");
const QString kBodySection = QStringLiteral("表芯");

// Qt reports the main Enter key and the one on the number pad as two different keys; both have to
// count.
bool IsEnter(const QKeyEvent* key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

QComboBox* PhraseBox(const QString& name, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setEditable(true);
    return box;
}

}  // namespace

PlDyxf::PlDyxf(QWidget* owner) : PlDyxf(Protocol(), CurrentLogin(), owner) {}

// Both references are kept, so the api and the login must outlive the window.
PlDyxf::PlDyxf(ProtocolApi& api, LoginState& login, QWidget* owner)
    : QWidget(owner, Qt::Window), m_api(api), m_login(login)
{
    setObjectName(kTarget);
    setWindowTitle(kCaption);

    m_ybsjQd = new FlexGrid(this);
    m_ybsjQd->setObjectName(QStringLiteral("YbsjQd"));
    // Title row only. These are the three columns a read with numbered rows starts from; the third
    // stays untitled until a file or Bt_Click names it.
    m_ybsjQd->SetRows(1);
    m_ybsjQd->SetCols(3);
    m_ybsjQd->SetTextMatrix(0, 0, QStringLiteral("行号"));
    m_ybsjQd->SetTextMatrix(0, 1, QStringLiteral("标记"));

    m_openCmd = new QPushButton(QStringLiteral("打开文件"), this);
    m_openCmd->setObjectName(QStringLiteral("OpenCmd"));
    m_sfile = new QLineEdit(this);
    m_sfile->setObjectName(QStringLiteral("Sfile"));
    m_sepFlg = new QComboBox(this);
    m_sepFlg->setObjectName(QStringLiteral("SepFlg"));
    m_sepFlg->setEditable(true);
    TypeOverValue(*m_sepFlg);  // the separator proposed is typed over
    m_sepFlg->setInsertPolicy(QComboBox::NoInsert);
    m_sepFlg->setToolTip(QStringLiteral("请选择导入文件中采用的分隔符，也可以输入分割字符或字符串"));
    m_sepFlg->addItems(ListSeparatorNames());
    // addItems selects the first entry of an empty box, so that selection is taken back first. The
    // blank must follow it: setting the index to -1 clears the edit field.
    m_sepFlg->setCurrentIndex(-1);
    m_sepFlg->setEditText(QStringLiteral(" "));
    m_sline = new QLineEdit(this);
    m_sline->setObjectName(QStringLiteral("Sline"));
    m_bt = new QComboBox(this);
    m_bt->setObjectName(QStringLiteral("Bt"));
    m_bline = new QLineEdit(this);
    m_bline->setObjectName(QStringLiteral("Bline"));
    m_eline = new QLineEdit(this);
    m_eline->setObjectName(QStringLiteral("Eline"));
    m_sgline1 = PhraseBox(QStringLiteral("Sgline1"), this);
    m_sgLine2 = PhraseBox(QStringLiteral("SgLine2"), this);
    m_sgLine3 = PhraseBox(QStringLiteral("SgLine3"), this);
    m_default = PhraseBox(QStringLiteral("Default"), this);

    m_dygsXz = new QGroupBox(QStringLiteral("打印格式选择："), this);
    m_dygsXz->setObjectName(QStringLiteral("DygsXz"));
    m_dygsQd = new QComboBox(m_dygsXz);
    m_dygsQd->setObjectName(QStringLiteral("DygsQd"));
    auto* chooser = new QVBoxLayout(m_dygsXz);
    chooser->addWidget(m_dygsQd);

    m_pldyCmd = new ImageButton(style()->standardIcon(QStyle::SP_FileDialogListView), QStringLiteral("批量打印"), this);
    m_pldyCmd->setObjectName(QStringLiteral("Pldy_cmd"));
    m_cmdSinglePrint = new ImageButton(style()->standardIcon(QStyle::SP_FileIcon),
                                       QStringLiteral("打印可供签字的原始单据，作为非电子版的凭据物证。"), this);
    m_cmdSinglePrint->setObjectName(QStringLiteral("cmdSinglePrint"));
    m_cmdStop = new ImageButton(style()->standardIcon(QStyle::SP_BrowserStop), QStringLiteral("停止打印"), this);
    m_cmdStop->setObjectName(QStringLiteral("CmdStop"));
    // The enabled state doubles as the batch's "go on" mark, so it is off whenever no batch runs.
    m_cmdStop->setEnabled(false);
    // A click on it gets through while a batch waits for the server.
    RegisterStopControl(m_cmdStop);

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("导入名录"), this), 0, 0);
    fields->addWidget(m_sfile, 0, 1, 1, 3);
    fields->addWidget(m_openCmd, 0, 4);
    fields->addWidget(new QLabel(QStringLiteral("分隔符"), this), 1, 0);
    fields->addWidget(m_sepFlg, 1, 1);
    fields->addWidget(new QLabel(QStringLiteral("文件起始行"), this), 1, 2);
    fields->addWidget(m_sline, 1, 3);
    fields->addWidget(new QLabel(QStringLiteral("标题设定"), this), 2, 0);
    fields->addWidget(m_bt, 2, 1);
    fields->addWidget(new QLabel(QStringLiteral("列默认值设定"), this), 2, 2);
    fields->addWidget(m_default, 2, 3);
    fields->addWidget(new QLabel(QStringLiteral("落款行1："), this), 3, 0);
    fields->addWidget(m_sgline1, 3, 1, 1, 3);
    fields->addWidget(new QLabel(QStringLiteral("落款行2："), this), 4, 0);
    fields->addWidget(m_sgLine2, 4, 1, 1, 3);
    fields->addWidget(new QLabel(QStringLiteral("落款行3："), this), 5, 0);
    fields->addWidget(m_sgLine3, 5, 1, 1, 3);
    fields->addWidget(new QLabel(QStringLiteral("打印范围："), this), 6, 0);
    fields->addWidget(m_bline, 6, 1);
    fields->addWidget(m_eline, 6, 3);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_dygsXz, 1);
    for (ImageButton* b : {m_pldyCmd, m_cmdSinglePrint, m_cmdStop})
        buttons->addWidget(b);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_ybsjQd, 1);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    resize(720, 560);

    // Without an explicit hide Qt would show both widgets together with the window, and the first
    // print command would take the chooser as already open.
    HideFormatChooser();

    connect(m_openCmd, &QPushButton::clicked, this, &PlDyxf::OpenCmd_Click);
    connect(m_pldyCmd, &QAbstractButton::clicked, this, &PlDyxf::Pldy_cmd_Click);
    connect(m_cmdSinglePrint, &QAbstractButton::clicked, this, &PlDyxf::cmdSinglePrint_Click);
    connect(m_cmdStop, &QAbstractButton::clicked, this, &PlDyxf::CmdStop_Click);
    // activated comes only from the operator's choice, so resetting the index in Form_Load writes
    // no title. It also comes when the same entry is picked again, which lets one title be put on
    // another column.
    connect(m_bt, &QComboBox::activated, this, &PlDyxf::Bt_Click);
    m_bt->installEventFilter(this);
    m_dygsQd->installEventFilter(this);

    Form_Load();
}

void PlDyxf::Form_Load()
{
    // Tested after each Load: the boxes of the next pass and the members used below go with the
    // window.
    const QPointer<PlDyxf> self(this);
    const QString phrases = LabelPhraseDatabase(m_login.UserName());
    for (const auto& [box, list] : {std::pair{m_sgline1, kClosingList1}, std::pair{m_sgLine2, kClosingList2},
                                    std::pair{m_sgLine3, kClosingList3}, std::pair{m_default, kDefaultValueList}}) {
        auto* controller = new PhraseComboController(box, m_api, list, phrases);
        controller->Load();
        if (!self)
            return;
    }
    m_bt->clear();
    m_bt->addItems(LabelTitles());
    m_bt->setCurrentIndex(-1);
    SetComboDropHeight(this, m_bt);
    SetComboDropHeight(this, m_dygsQd);
}

PhraseComboController* PlDyxf::Phrases(QComboBox* box) const
{
    if (box != m_sgline1 && box != m_sgLine2 && box != m_sgLine3 && box != m_default)
        return nullptr;
    // Looks only at the box's direct children, where the controller from Form_Load is expected; a
    // box that has none yet also gives nullptr.
    return box->findChild<PhraseComboController*>(QString(), Qt::FindDirectChildrenOnly);
}

void PlDyxf::OpenCmd_Click()
{
    if (m_busy)
        return;
    // Emptied before the dialog opens, so the field names a file only after a successful read. A
    // cancelled dialog leaves it empty, though the grid still holds its earlier rows.
    m_sfile->clear();
    const QString path = ChooseListFile(this);
    if (path.isEmpty())
        return;
    const ListFileSettings settings = LabelListFileSettings(ListStartLine(m_sline->text()), LabelTitles());
    if (ReadListFile(path, m_sepFlg->currentText(), *m_ybsjQd, settings, {}, this))
        m_sfile->setText(path);
}

void PlDyxf::HideFormatChooser()
{
    m_dygsQd->hide();
    m_dygsXz->hide();
}

void PlDyxf::AskFormat()
{
    // The names are read once and then kept for the life of the window; an empty list is asked for
    // again at the next print command.
    if (m_dygsQd->count() == 0) {
        const QPointer<PlDyxf> self(this);
        bool answered = true;
        const QStringList names = GetPrtFormatNames(m_api, LabelFormatDatabase(), &answered);
        if (!self)
            return;
        if (!answered) {
            // No format is offered from a list that could not be read; the
            // next print reads it again.
            Messages().showMessage(QStringLiteral("打印格式清单读取失败，请重试！"), QStringLiteral("错误"),
                                   MsgButtons::Ok, MsgIcon::None, this);
            return;
        }
        m_dygsQd->addItems(names);
        if (m_dygsQd->count() > 0)
            m_dygsQd->setCurrentIndex(0);
    }
    // HideFormatChooser hides frame and box separately, so both have to be shown again. With the
    // focus in the box, eventFilter gets Enter to print and Escape to put the chooser away.
    m_dygsXz->show();
    m_dygsQd->show();
    m_dygsQd->setFocus();
}

// Hides the chooser first, whatever the outcome, so the next print command starts with AskFormat
// again. The hidden box keeps its text, which is why the name can still be read here and in
// PrintLabel. The callers use the result only as a yes or no; an empty one can also mean that the
// window is gone.
QString PlDyxf::CheckedFormat()
{
    HideFormatChooser();
    const QPointer<PlDyxf> self(this);
    const QString format = ReadPrtFormat(m_api, LabelFormatDatabase(), m_dygsQd->currentText());
    if (!self || format.isEmpty())
        return QString();
    const QString problem = LabelTitleProblem(RowTexts(0));
    if (!problem.isEmpty()) {
        Messages().showMessage(problem, QApplication::applicationName(), MsgButtons::Ok, MsgIcon::None, this);
        return QString();
    }
    return format;
}

QStringList PlDyxf::RowTexts(int row) const
{
    QStringList texts;
    for (int c = 0; c < m_ybsjQd->Cols(); ++c)
        texts.append(m_ybsjQd->TextMatrix(row, c));
    return texts;
}

bool PlDyxf::PrintLabel(int row)
{
    // Taken before the job starts: the job's reads let events run.
    const QList<LabelCell> cells = LabelRowCells(RowTexts(0), RowTexts(row));
    // Copied before the job like the cells, so typing during the job cannot change the label. The
    // list must hold at least kClosingLines entries, because the page writer indexes it by line:
    // entry 0 goes to cell kFirstClosingCell, entry 2 to kFirstClosingCell + 2.
    const QStringList closing = {m_sgline1->currentText(), m_sgLine2->currentText(), m_sgLine3->currentText()};
    // Captures the local lists by reference, so it may be called only until PrintLabel returns. y
    // and height start at 0 for each page and are handed on from call to call, which makes the
    // order of title, head and body matter.
    const auto writePage = [&](const QString& format, int) {
        float y = 0;
        PrintPrtSection(format, y, kTitleSection);
        PrintPrtSection(format, y, kHeadSection);
        float height = 0;
        for (const LabelCell& cell : cells)
            PrintPrtCell(cell.cell, cell.text, format, y, height, kBodySection);
        // An empty closing line prints the cell's designed text.
        for (int line = 0; line < kClosingLines; ++line)
            PrintPrtCell(kFirstClosingCell + line, closing.at(line), format, y, height, kBodySection);
    };
    return PrtSequence(m_api, LabelFormatDatabase(), m_dygsQd->currentText(), 1, writePage, PrtOutput::Preview);
}

// Acts in two steps. With the chooser hidden, or open without a format name, it only calls
// AskFormat; with a name chosen it checks format and range and prints. The single print differs
// for an empty name: it closes the chooser.
void PlDyxf::Pldy_cmd_Click()
{
    if (m_busy)
        return;
    if (m_dygsQd->isHidden() || m_dygsQd->currentText().isEmpty()) {
        AskFormat();
        return;
    }
    const QPointer<PlDyxf> self(this);
    if (CheckedFormat().isEmpty() || !self)
        return;
    // The highest printable row is Rows() - 1, since row 0 holds the titles: a grid of 13 rows
    // allows rows up to 12.
    const auto range = LabelPrintRange(m_bline->text(), m_eline->text(), m_ybsjQd->Rows() - 1);
    if (!range) {
        Messages().showMessage(QStringLiteral("打印起始行或者打印终止行号错误!"), QStringLiteral("请检查"),
                               MsgButtons::OkCancel, MsgIcon::None, this);
        return;
    }
    const auto [first, last] = *range;

    // Set only after every check has passed, so the early returns above have nothing to undo.
    m_busy = true;
    setCursor(Qt::WaitCursor);
    m_pldyCmd->setEnabled(false);
    m_cmdStop->setEnabled(true);
    // Both bounds are included. With rows 5 to 9 and a stop during row 6, label 6 is finished and
    // row 7 is not started. The window is tested before the stop button, which would be gone with
    // it.
    for (int row = first; row <= last; ++row) {
        const bool printed = PrintLabel(row);
        if (!self)
            return;  // closed with its owner while the preview was open
        // A format removed meanwhile would only repeat its message.
        if (!printed || !m_cmdStop->isEnabled())
            break;
    }
    unsetCursor();
    m_pldyCmd->setEnabled(true);
    m_cmdStop->setEnabled(false);
    m_busy = false;
    m_login.SaveLogRec(kLabelBatchLog, LabelBatchRemark(last - first + 1, m_sfile->text()));
}

void PlDyxf::cmdSinglePrint_Click()
{
    if (m_busy || m_ybsjQd->Rows() < 2)
        return;
    // Taken before the format is read, as events run during that read and the operator may move to
    // another row.
    const int row = m_ybsjQd->Row();
    if (m_dygsQd->isHidden()) {
        AskFormat();
        return;
    }
    if (m_dygsQd->currentText().isEmpty()) {
        HideFormatChooser();
        return;
    }
    const QPointer<PlDyxf> self(this);
    if (CheckedFormat().isEmpty() || !self)
        return;
    PrintLabel(row);
}

// Disabling the button is the whole stop signal; the batch loop looks at it after each label.
void PlDyxf::CmdStop_Click()
{
    m_cmdStop->setEnabled(false);
}

// Puts the chosen title over the current column, replacing the one from the file. An empty title
// is ignored here; clearing is done with Escape in eventFilter.
void PlDyxf::Bt_Click()
{
    const QString title = m_bt->currentText();
    const int col = m_ybsjQd->Col();
    if (title.isEmpty() || col < 0 || col >= m_ybsjQd->Cols())
        return;
    m_ybsjQd->SetTextMatrix(0, col, title);
}

// Lets the pending events run before printing; the window may be deleted by one of them, hence the
// test.
void PlDyxf::DygsQd_DblClick()
{
    const QPointer<PlDyxf> self(this);
    PumpEvents();
    if (self)
        cmdSinglePrint_Click();
}

bool PlDyxf::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Escape clears the current column's title and goes no further, even when no column is
        // current.
        if (watched == m_bt && key->key() == Qt::Key_Escape) {
            const int col = m_ybsjQd->Col();
            if (col >= 0 && col < m_ybsjQd->Cols())
                m_ybsjQd->SetTextMatrix(0, col, QString());
            return true;
        }
        if (watched == m_dygsQd) {
            if (IsEnter(key)) {
                cmdSinglePrint_Click();
                return true;
            }
            if (key->key() == Qt::Key_Escape) {
                HideFormatChooser();
                return true;
            }
        }
    } else if (event->type() == QEvent::MouseButtonDblClick && watched == m_dygsQd) {
        // The window may no longer exist when this returns, so no member is used afterwards; the
        // same holds for Enter above.
        DygsQd_DblClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace hostra

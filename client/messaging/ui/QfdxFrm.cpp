/*
 * Turns an address list and a template into a list of SMS messages and writes that list to a text
 * file. The source list on page 0 can first be sorted and freed of repeated numbers; MakeSms_Click
 * then expands the text for each target row into the list on page 2, and FileSave_Click checks the
 * lengths and writes it. The template history is read when the window is built and written back
 * when it closes or is destroyed. The long loops let events run and give up at once when the
 * window has been deleted meanwhile.
 */
#include "client/messaging/ui/QfdxFrm.h"

#include "client/common/rules/GbkTextFile.h"
#include "client/common/ui/GridFit.h"
#include "client/common/ui/GridRows.h"
#include "client/common/ui/GridSort.h"
#include "client/common/ui/ListHelpers.h"
#include "client/common/ui/PromptWindowApi.h"
#include "client/core/AppPaths.h"
#include "client/core/EventPump.h"
#include "client/messaging/rules/CellEditKey.h"
#include "client/messaging/rules/SmsRules.h"
#include "client/messaging/ui/SourceList.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/TypeOverValue.h"
#include "shared/text/TextUtil.h"
#include "shared/ui/MessageSink.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace hostra {

namespace {

using tavo::ui::Messages;
using tavo::ui::MsgAnswer;
using tavo::ui::MsgButtons;
using tavo::ui::MsgIcon;

const QString kNumberTitle = QStringLiteral("手机号码");
const QString kTextTitle = QStringLiteral("短信内容");
const QString kDefaultSmsFile = QStringLiteral("Send.Cmd");
const QString kSmsFileFilter = QStringLiteral("(文本文档) (*.txt);;(所有文件) (*.*)");
constexpr int kMinTemplateLength = 4;
// Has to follow the order of the addTab calls in the constructor.
constexpr int kResultPage = 2;
// Compared with the grid's row count, title row included, so the first refresh comes after 99
// messages and the next after 199.
constexpr int kProgressRows = 100;

// A name without a folder is proposed in the export folder, where the
// operator keeps files; a chosen path is used as chosen.
QString ProposedSmsPath(const QString& name)
{
    const QString base = name.isEmpty() ? kDefaultSmsFile : name;
    // A relative path with folders also lands under the export folder: "a/b.txt" becomes a/b.txt
    // inside it.
    if (QDir::isAbsolutePath(base))
        return base;
    return QDir(AppPaths::exportDir()).filePath(base);
}

// Appends the lines at the end of the file (GBK, CR LF after each).
bool AppendGbkLines(const QString& path, const QStringList& lines)
{
    QFile file(path);
    // Append creates a missing file. The file is opened without the Text flag, because the lines
    // already carry their CR LF and Windows would otherwise turn it into CR CR LF.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const QByteArray bytes = EncodeGbkLines(lines);
    // QFile buffers its writes, so a full disk may show only at the flush; without it the error
    // would be lost when the file closes. After a failure some of the lines may already be in the
    // file.
    return file.write(bytes) == bytes.size() && file.flush();
}

}  // namespace

QString QfdxFrm::HistoryPath()
{
    return QDir(AppPaths::workDir()).filePath(QStringLiteral("smshist.log"));
}

QfdxFrm::QfdxFrm(QWidget* owner) : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("QfdxFrm"));
    setWindowTitle(QStringLiteral("群发短信"));

    m_ssTab1 = new QTabWidget(this);
    m_ssTab1->setObjectName(QStringLiteral("SSTab1"));

    // Page 0: the addressees.
    auto* page0 = new QWidget(m_ssTab1);
    m_source = new SourceList(SourceListSettings::ForSms(), page0);
    m_sortCmd = new QPushButton(QStringLiteral("号码排序"), page0);
    m_sortCmd->setObjectName(QStringLiteral("SortCmd"));
    m_sortCmd->setToolTip(QStringLiteral("按手机号码排序并删除相同号码"));
    auto* buttons0 = new QHBoxLayout;
    buttons0->addStretch(1);
    buttons0->addWidget(m_sortCmd);
    auto* layout0 = new QVBoxLayout(page0);
    layout0->addWidget(m_source, 1);
    layout0->addLayout(buttons0);
    m_ssTab1->addTab(page0, QStringLiteral("目标号码信息"));

    // Page 1: the template.
    auto* page1 = new QWidget(m_ssTab1);
    m_smsFmt = new QPlainTextEdit(page1);
    m_smsFmt->setObjectName(QStringLiteral("SmsFmt"));
    m_smsMsgLen = new QLabel(page1);
    m_smsMsgLen->setObjectName(QStringLiteral("SmsMsgLen"));
    m_smsHist = new QListWidget(page1);
    m_smsHist->setObjectName(QStringLiteral("SmsHist"));
    m_makeSms = new QPushButton(QStringLiteral("生成短信"), page1);
    m_makeSms->setObjectName(QStringLiteral("MakeSms"));
    m_makeSms->setToolTip(QStringLiteral("生成可供发送的短信息清单"));
    auto* layout1 = new QGridLayout(page1);
    layout1->addWidget(new QLabel(QStringLiteral("短信模板："), page1), 0, 0);
    layout1->addWidget(m_smsFmt, 1, 0, 1, 3);
    layout1->addWidget(new QLabel(QStringLiteral("固定文字长度："), page1), 2, 0);
    layout1->addWidget(m_smsMsgLen, 2, 1);
    layout1->addWidget(m_makeSms, 2, 2);
    layout1->addWidget(new QLabel(QStringLiteral("历史模板："), page1), 3, 0);
    layout1->addWidget(m_smsHist, 4, 0, 1, 3);
    m_ssTab1->addTab(page1, QStringLiteral("短信息内容"));

    // Page 2: the SMS list and its file.
    auto* page2 = new QWidget(m_ssTab1);
    m_smsList = new FlexGrid(page2);
    m_smsList->setObjectName(QStringLiteral("SmsList"));
    m_smsList->SetFixedCols(0);
    m_smsList->SetCols(2);
    m_smsList->SetRows(1);
    m_smsList->SetTextMatrix(0, 0, QStringLiteral("手机"));
    m_smsList->SetTextMatrix(0, 1, kTextTitle);
    m_smsFile = new QLineEdit(kDefaultSmsFile, page2);
    m_smsFile->setObjectName(QStringLiteral("SmsFile"));
    TypeOverValue(*m_smsFile);  // the file proposed is typed over
    m_smsFile->setToolTip(QStringLiteral("通常可以指向网络接口文件."));
    m_smsNum = new QLabel(page2);
    m_smsNum->setObjectName(QStringLiteral("SmsNum"));
    m_smsMaxLen = new QLabel(page2);
    m_smsMaxLen->setObjectName(QStringLiteral("SmsMaxLen"));
    m_fileSave = new QPushButton(QStringLiteral("生成文件"), page2);
    m_fileSave->setObjectName(QStringLiteral("FileSave"));
    m_clearCmd = new QPushButton(QStringLiteral("删除选定"), page2);
    m_clearCmd->setObjectName(QStringLiteral("Clear_cmd"));
    auto* row2 = new QHBoxLayout;
    row2->addWidget(new QLabel(QStringLiteral("短信文件："), page2));
    row2->addWidget(m_smsFile, 1);
    row2->addWidget(new QLabel(QStringLiteral("条数："), page2));
    row2->addWidget(m_smsNum);
    row2->addWidget(new QLabel(QStringLiteral("最长："), page2));
    row2->addWidget(m_smsMaxLen);
    row2->addWidget(m_fileSave);
    row2->addWidget(m_clearCmd);
    auto* layout2 = new QVBoxLayout(page2);
    layout2->addWidget(m_smsList, 1);
    layout2->addLayout(row2);
    m_ssTab1->addTab(page2, QStringLiteral("发送结果清单"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_ssTab1);
    resize(760, 520);

    connect(m_sortCmd, &QPushButton::clicked, this, &QfdxFrm::SortCmd_Click);
    connect(m_makeSms, &QPushButton::clicked, this, &QfdxFrm::MakeSms_Click);
    connect(m_fileSave, &QPushButton::clicked, this, &QfdxFrm::FileSave_Click);
    connect(m_clearCmd, &QPushButton::clicked, this, &QfdxFrm::Clear_cmd_Click);
    connect(m_smsHist, &QListWidget::itemClicked, this, &QfdxFrm::SmsHist_Click);
    connect(m_smsList, &FlexGrid::Click, this, &QfdxFrm::SmsList_Click);
    connect(m_smsList, &FlexGrid::KeyPress, this, &QfdxFrm::SmsList_KeyPress);
    connect(m_smsFmt, &QPlainTextEdit::textChanged, this, &QfdxFrm::SmsFmt_Change);
    m_smsFmt->installEventFilter(this);

    // The text in braces is left for Expand, which MakeSms_Click calls for each row.
    m_smsFmt->setPlainText(QStringLiteral("{称谓}{联系人}：您好！"));
    SmsFmt_Change();
    LoadHistory();
}

// The list widget is still there at this point, as the children are deleted later by the base
// class. A failed write is not reported here, unlike in closeEvent.
QfdxFrm::~QfdxFrm()
{
    // Closed with its owner, without a close of its own: keep the history.
    if (!m_historySaved)
        SaveHistory();
}

FlexGrid* QfdxFrm::SrcList() const
{
    return m_source->SrcList();
}

// Entries are trimmed and blank lines dropped.
void QfdxFrm::LoadHistory()
{
    const std::optional<QStringList> lines = ReadGbkLines(HistoryPath());
    if (!lines)
        return;  // no history yet
    for (const QString& line : *lines) {
        const QString entry = tavo::TrimSpaces(line);
        if (!entry.isEmpty())
            m_smsHist->addItem(entry);
    }
}

// Writes the history back, one entry after another in list order. The flag is set before the
// outcome is known: after a failed write in closeEvent the destructor does not try a second time.
bool QfdxFrm::SaveHistory()
{
    m_historySaved = true;
    // An empty list never overwrites the file, so a history that could not be read at the start is
    // not wiped.
    if (m_smsHist->count() == 0)
        return true;  // the file stays as it was
    QStringList lines;
    for (int i = 0; i < m_smsHist->count(); ++i) {
        const QString entry = m_smsHist->item(i)->text();
        if (!entry.isEmpty())
            lines.append(entry);
    }
    return WriteGbkLines(HistoryPath(), lines);
}

// A failed save is told to the operator but does not keep the window open.
void QfdxFrm::closeEvent(QCloseEvent* event)
{
    if (!SaveHistory())
        Messages().showMessage(QStringLiteral("不能生成文件:") + HistoryPath(), QStringLiteral("结果没有产生"),
                               MsgButtons::Ok, MsgIcon::None, this);
    QWidget::closeEvent(event);
}

// Only observes the template box: every event goes on to the base class, so the editor still
// handles the key itself.
bool QfdxFrm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_smsFmt) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // The template as it stood before the line break goes to the
            // history; the key itself still takes effect.
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
                AddListUnique(m_smsHist, m_smsFmt->toPlainText());
        } else if (event->type() == QEvent::FocusIn) {
            SmsFmt_Change();
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Runs at each change of the text and whenever the box gets the focus; the button and the length
// label are handed over to be set from the current text.
void QfdxFrm::SmsFmt_Change()
{
    ApplyTemplateBraces(m_smsFmt->toPlainText(), m_makeSms, m_smsMsgLen);
}

void QfdxFrm::SmsHist_Click()
{
    const QListWidgetItem* item = m_smsHist->currentItem();
    if (m_smsHist->count() == 0 || !item || item->text().isEmpty())
        return;
    // Replaces the whole template; the textChanged signal then runs SmsFmt_Change.
    m_smsFmt->setPlainText(item->text());
}

void QfdxFrm::ShowSmsNum()
{
    m_smsNum->setText(QString::number(m_smsList->Rows() - 1));
}

void QfdxFrm::FitSmsList()
{
    AutoFitGrid(*m_smsList);
}

// Entry 0 belongs to grid row 1, so row r is found at r - 1; FileSave_Click relies on this.
QStringList QfdxFrm::MessageTexts() const
{
    QStringList texts;
    for (int r = 1; r < m_smsList->Rows(); ++r)
        texts.append(m_smsList->TextMatrix(r, 1));
    return texts;
}

// Builds the SMS list anew from the target rows. The old list is dropped only after all checks
// have passed, so a refused run leaves it as it was.
void QfdxFrm::MakeSms_Click()
{
    FlexGrid& src = *SrcList();
    if (src.Rows() < 2)
        return;
    // The field holds the number of target rows; SortCmd_Click writes it with a leading blank, for
    // example " 30".
    if (tavo::Val(m_source->TxtLine()->text()) <= 0) {
        Messages().showMessage(QStringLiteral("请先选择一批目标行,再点击本按钮"), QStringLiteral("操作错误"),
                               MsgButtons::Ok, MsgIcon::None, this);
        return;
    }
    const QString smsFmt = m_smsFmt->toPlainText();
    // Applies even when the source list has a text column of its own and the template would not be
    // used.
    if (smsFmt.size() < kMinTemplateLength)
        return;
    const int numberCol = FindGridCol(src, kNumberTitle);
    if (numberCol < 0) {
        Messages().showMessage(QStringLiteral("群发短信息,必须在原始文件中含有'手机号码'字段!"),
                               QStringLiteral("请重新操作"), MsgButtons::OkCancel, MsgIcon::None, this);
        return;
    }
    // A text column in the source list takes precedence over the template. Its cells pass through
    // Expand as well, so they may hold placeholders too.
    const int textCol = FindGridCol(src, kTextTitle);
    m_smsList->SetRows(1);

    QPointer<QfdxFrm> alive(this);
    // Row 0 is the title row and the targets may reach past the end of the list: targets 0 to 50
    // in a grid of 31 rows become rows 1 to 30. When last falls below first, the loop does not run
    // and the result list stays empty.
    const int first = std::max(m_source->FirstTargetRow(), 1);
    const int last = std::min(m_source->LastTargetRow(), src.Rows() - 1);
    QString previous;
    for (int r = first; r <= last; ++r) {
        const QString cell = src.TextMatrix(r, numberCol);
        // Compares the raw cells of neighbouring rows only: the cells A, A, B, A give three
        // messages, not two, unless SortCmd_Click has run before. As previous starts empty, blank
        // cells at the top are skipped as well.
        if (cell == previous)
            continue;  // the same number in consecutive rows gives one message
        previous = cell;
        const QString text = m_source->Expand(textCol >= 0 ? src.TextMatrix(r, textCol) : smsFmt, r);
        // A cell that yields no number adds no message, but it still becomes the value the next
        // row is compared with.
        if (const std::optional<QString> number = SmsNumber(cell)) {
            const int row = m_smsList->Rows();
            m_smsList->SetRows(row + 1);
            m_smsList->SetTextMatrix(row, 0, *number);
            m_smsList->SetTextMatrix(row, 1, text);
            if (m_smsList->Rows() % kProgressRows == 0) {
                m_ssTab1->setCurrentIndex(kResultPage);
                FitSmsList();
                YieldEvents();
                // The grids belong to the window, so nothing may be touched once it is gone.
                if (!alive)
                    return;
            }
        }
        ShowSmsNum();
    }
    ShowSmsNum();
    FitSmsList();
}

// Sorts the source list by number and then deletes repeated numbers. Sorting comes first because
// it brings equal numbers together, and the loop compares only neighbours.
void QfdxFrm::SortCmd_Click()
{
    FlexGrid& src = *SrcList();
    const int col = FindGridCol(src, kNumberTitle);
    if (col < 0)
        return;
    QPointer<QfdxFrm> alive(this);
    if (src.Rows() > 1) {
        // Sort is given neither column nor rows, so the key column and the range, all rows below
        // the titles, are set beforehand.
        src.SetCol(col);
        src.SetRow(1);
        src.SetRowSel(src.Rows() - 1);
        src.Sort(1);
    }
    YieldEvents();
    if (!alive)
        return;
    int removed = 0;
    // Row 1 is compared with the title row, so a header line left in the
    // list goes when it names the column as its title does.
    for (int r = src.Rows() - 1; r >= 1; --r) {
        // Going upwards, a deletion does not move the rows still to be compared. If rows 7, 8 and
        // 9 are equal, 9 and then 8 are deleted and 7 stays, so removed grows by 2. Rows with a
        // blank number count as equal too, and one of them is kept.
        if (src.TextMatrix(r, col) == src.TextMatrix(r - 1, col)) {
            DeleteGridRow(src, r, -1);
            ++removed;
        }
        YieldEvents();
        if (!alive)
            return;
    }
    PromptWindowApi::DispMsg(QStringLiteral("完成排序，共删除：") + QLatin1Char(' ') + QString::number(removed) +
                                 QStringLiteral("个相同号码！"),
                             0, QStringLiteral("结果提示"));
    // MakeSms_Click reads this field; an emptied list gives 0, which it refuses.
    m_source->TxtLine()->setText(QLatin1Char(' ') + QString::number(src.Rows() - 1));
    AutoFitGrid(src);
    // The selection made for the sort may reach beyond the shortened list, so it is set again to
    // the rows that remain.
    if (src.Rows() > 1) {
        src.SetRow(1);
        src.SetRowSel(src.Rows() - 1);
    }
}

void QfdxFrm::FileSave_Click()
{
    const int count = m_smsList->Rows() - 1;
    if (count < 1)
        return;
    // Has to be built before the field is cleared, because it is made from the field's text. After
    // a cancelled dialog the field stays empty, and the next call proposes the default name.
    const QString proposed = ProposedSmsPath(m_smsFile->text());
    m_smsFile->clear();
    const QString name = Messages().saveFileName(QString(), proposed, kSmsFileFilter, this);
    m_smsFile->setText(name);
    if (name.isEmpty())
        return;

    const QStringList texts = MessageTexts();
    const int longest = LongestSmsLength(texts);
    m_smsMaxLen->setText(QString::number(longest));
    // Checked before anything is written, so one message that is too long keeps the whole list
    // from the file. The longest length is shown in either case.
    if (longest > kMaxSmsLength) {
        Messages().showMessage(QStringLiteral("短信息的长度有的超过70个字符!请先删除或调整"),
                               QStringLiteral("不能执行"), MsgButtons::OkCancel, MsgIcon::None, this);
        return;
    }
    // Stays false for a new file. For an existing one only Yes replaces it; any other answer
    // appends.
    bool append = false;
    if (QFileInfo::exists(name)) {
        append = Messages().showMessage(QStringLiteral("文件已经存在，覆盖吗？否则采用追加方式。"),
                                        QStringLiteral("请确认"), MsgButtons::YesNo, MsgIcon::None,
                                        this) != MsgAnswer::Yes;
    }
    QStringList lines;
    for (int r = 1; r <= count; ++r)
        lines.append(SmsFileLine(m_smsList->TextMatrix(r, 0), texts.at(r - 1)));
    // Replacing keeps the old file until the new one is complete.
    const bool written = append ? AppendGbkLines(name, lines) : WriteGbkLines(name, lines);
    if (!written) {
        Messages().showMessage(QStringLiteral("不能生成文件:") + name, QStringLiteral("结果没有产生"),
                               MsgButtons::Ok, MsgIcon::None, this);
        return;
    }
    Messages().showMessage(QStringLiteral("生成:") + name + QStringLiteral(",共:") + QString::number(count) +
                               QStringLiteral("条短信息!"),
                           QStringLiteral("完成"), MsgButtons::OkCancel, MsgIcon::None, this);
}

// Deletes the selected rows of the SMS list. A selection that reaches into the title row deletes
// nothing.
void QfdxFrm::Clear_cmd_Click()
{
    FlexGrid& list = *m_smsList;
    if (list.Row() < 1)
        return;
    // Row and RowSel may come in either order: 9 and 4 give rows 4 to 9. They are deleted from the
    // bottom up, so the rows still to go keep their numbers.
    const int lower = std::min(list.Row(), list.RowSel());
    const int higher = std::min(std::max(list.Row(), list.RowSel()), list.Rows() - 1);
    if (lower > 0) {
        for (int r = higher; r >= lower; --r)
            DeleteGridRow(list, r, -1);
    }
    ShowSmsNum();
}

// A click on the title row sorts the list; clicks on other rows do nothing here. For the text
// column it also refreshes the longest length, which otherwise is set only in FileSave_Click.
void QfdxFrm::SmsList_Click()
{
    if (m_smsList->MouseRow() != 0)
        return;
    const int col = m_smsList->MouseCol();
    SortGridByHeader(*m_smsList);
    if (col == 1)
        m_smsMaxLen->setText(QString::number(LongestSmsLength(MessageTexts())));
}

void QfdxFrm::SmsList_KeyPress(int key)
{
    FlexGrid& list = *m_smsList;
    int row = list.Row(), col = list.Col();
    // Leaves the title row out, so typing cannot change a column title.
    if (row < 1 || row >= list.Rows() || col < 0 || col >= list.Cols())
        return;
    ApplyCellKey(list, row, col, key);
    // Tab and Enter go on to the text of the next row; in the last row the cursor stays in that
    // row.
    if (key == kKeyTab || key == kKeyEnter) {
        row = std::min(row + 1, list.Rows() - 1);
        col = 1;
    }
    // A message without a number is completed from the top of its run.
    for (int r = row; r >= 1 && list.TextMatrix(r, 0).isEmpty(); --r) {
        // If rows 5 to 7 have no number, a key in row 7 ends with the cursor in row 5: the loop
        // stops at row 4, which has one, or at the title row. This follows every accepted key, not
        // just Tab and Enter.
        row = r;
        col = 1;
    }
    list.SetRow(row);
    list.SetCol(col);
}

}  // namespace hostra

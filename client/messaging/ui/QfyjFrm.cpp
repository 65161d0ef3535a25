/*
 * Builds the three pages and carries a mailing from the source list to the transport.
 * MakeEmail_Click fixes the address column and fills EmailList; SendEmail_Click walks its pending
 * rows in batches, finds each address's source row again through ResolveRow, expands the texts
 * from it and writes the result into the row. The status column is the record of progress: the
 * pending count, the next send and the saved task read it through IsPending. Events are handled
 * while building and sending, so the window can be deleted inside these loops, and a QPointer
 * taken beforehand tells them to leave.
 */
#include "client/messaging/ui/QfyjFrm.h"

#include "client/common/ui/GridFit.h"
#include "client/common/ui/GridRows.h"
#include "client/common/ui/GridSort.h"
#include "client/core/AppPaths.h"
#include "client/core/ClientConfig.h"
#include "client/core/ClockService.h"
#include "client/core/EventPump.h"
#include "client/messaging/rules/MailAddress.h"
#include "client/messaging/rules/MailTaskFile.h"
#include "client/messaging/rules/MailTransport.h"
#include "client/messaging/ui/SourceList.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/TypeOverValue.h"
#include "shared/text/TextUtil.h"
#include "shared/ui/MessageSink.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace hostra {

namespace {

using tavo::ui::Messages;
using tavo::ui::MsgButtons;
using tavo::ui::MsgIcon;

// Serves twice: as the title of EmailList's first column and as the column title MakeEmail_Click
// looks for in the source list.
const QString kMailTitle = QStringLiteral("邮箱");
const QString kErrorTitle = QStringLiteral("发送错误");
const QString kAnyFileFilter = QStringLiteral("(所有文件) (*.*)");
const QString kTaskFileFilter = QStringLiteral("(邮件任务) (*.emt);;(所有文件) (*.*)");
// The tab index of the task page; it has to follow the order of the addTab calls in the
// constructor.
constexpr int kTaskPage = 2;
// Compared with the grid's row count, header included, so the first refresh comes at 99 addresses.
constexpr int kProgressRows = 100;
constexpr int kMaxBatch = 15;
constexpr int kColMail = 0;
constexpr int kColStatus = 1;
constexpr int kColTime = 2;

bool IsEnterKey(int key)
{
    // Qt reports the main Enter key as Key_Return and the keypad's as Key_Enter.
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// A name without a folder lies in the export folder, where the operator keeps
// files; a full path is used as given.
QString TaskFilePath(const QString& name)
{
    if (QDir::isAbsolutePath(name))
        return name;
    // Any relative name ends up here, also one with a subfolder: "a/b.emt" becomes a/b.emt below
    // the export folder.
    return QDir(AppPaths::exportDir()).filePath(name);
}

}  // namespace

// These texts are shown to the operator and are also the state that IsPending tests, so changing
// one changes both the display and the logic.
const QString QfyjFrm::kSent = QStringLiteral("发送");
const QString QfyjFrm::kFailed = QStringLiteral("发送失败");
const QString QfyjFrm::kLost = QStringLiteral("原信息丢失");
const QString QfyjFrm::kInvalid = kInvalidAddress;

// Qt::Window keeps this a window of its own even when an owner is given; the owner then only
// governs its lifetime and stacking.
QfyjFrm::QfyjFrm(QWidget* owner) : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("QfyjFrm"));
    setWindowTitle(QStringLiteral("群发电子邮件"));

    m_ssTab1 = new QTabWidget(this);
    m_ssTab1->setObjectName(QStringLiteral("SSTab1"));

    // Page 0: the addressees.
    auto* page0 = new QWidget(m_ssTab1);
    m_source = new SourceList(SourceListSettings::ForEmail(), page0);
    m_makeEmail = new QPushButton(QStringLiteral("生成邮件地址"), page0);
    m_makeEmail->setObjectName(QStringLiteral("MakeEmail"));
    auto* buttons0 = new QHBoxLayout;
    buttons0->addStretch(1);
    buttons0->addWidget(m_makeEmail);
    auto* layout0 = new QVBoxLayout(page0);
    layout0->addWidget(m_source, 1);
    layout0->addLayout(buttons0);
    m_ssTab1->addTab(page0, QStringLiteral("目标信箱信息"));

    // Page 1: subject, body and attachments.
    auto* page1 = new QWidget(m_ssTab1);
    m_emailZt = new QLineEdit(page1);
    m_emailZt->setObjectName(QStringLiteral("EmailZt"));
    m_emailZw = new QPlainTextEdit(page1);
    m_emailZw->setObjectName(QStringLiteral("EmailZw"));
    m_emailFj = new QComboBox(page1);
    m_emailFj->setObjectName(QStringLiteral("EmailFj"));
    m_emailFj->setEditable(true);
    // The combo must not insert typed text by itself on Enter: EmailFj_KeyDown adds an entry only
    // after checking that it is an existing file not yet listed.
    m_emailFj->setInsertPolicy(QComboBox::NoInsert);
    m_findAtt = new QPushButton(QStringLiteral("..."), page1);
    m_findAtt->setObjectName(QStringLiteral("FindAtt"));
    auto* layout1 = new QGridLayout(page1);
    layout1->addWidget(new QLabel(QStringLiteral("邮件主题："), page1), 0, 0);
    layout1->addWidget(m_emailZt, 0, 1, 1, 2);
    layout1->addWidget(new QLabel(QStringLiteral("邮件正文："), page1), 1, 0);
    layout1->addWidget(m_emailZw, 2, 0, 1, 3);
    layout1->addWidget(new QLabel(QStringLiteral("附件清单："), page1), 3, 0);
    layout1->addWidget(m_emailFj, 3, 1);
    layout1->addWidget(m_findAtt, 3, 2);
    m_ssTab1->addTab(page1, QStringLiteral("电子邮件内容"));

    // Page 2: the address list, the send and the task file.
    auto* page2 = new QWidget(m_ssTab1);
    m_emailList = new FlexGrid(page2);
    m_emailList->setObjectName(QStringLiteral("EmailList"));
    m_emailList->SetFixedCols(0);
    m_emailList->SetCols(3);
    // Row 0 is the header, so addresses start at row 1 and their number is Rows() - 1.
    m_emailList->SetRows(1);
    m_emailList->SetTextMatrix(0, kColMail, kMailTitle);
    m_emailList->SetTextMatrix(0, kColStatus, QStringLiteral("状态"));
    m_emailList->SetTextMatrix(0, kColTime, QStringLiteral("发送时间"));
    m_emailNum = new QLabel(page2);
    m_emailNum->setObjectName(QStringLiteral("EmailNum"));
    m_batchSend = new QCheckBox(QStringLiteral("每次连接批量发送"), page2);
    m_batchSend->setObjectName(QStringLiteral("BatchSend"));
    m_batchSend->setChecked(true);
    m_batchNum = new QLineEdit(QStringLiteral("5"), page2);
    m_batchNum->setObjectName(QStringLiteral("BatchNum"));
    // The batch size and the subject proposed are typed over.
    TypeOverValue(*m_batchNum);
    TypeOverValue(*m_emailZt);
    m_currSendFlg = new QCheckBox(QStringLiteral("从当前邮件开始发送"), page2);
    m_currSendFlg->setObjectName(QStringLiteral("CurrSendFlg"));
    m_autoReceive = new QCheckBox(QStringLiteral("自动收取回信、退信"), page2);
    m_autoReceive->setObjectName(QStringLiteral("AutoReceive"));
    // Neither the relay nor the outbox fetches mail.
    m_autoReceive->setEnabled(false);
    m_autoReceive->setToolTip(QStringLiteral("当前发信方式不收取回信"));
    m_batchSave = new QCheckBox(QStringLiteral("每批自动保存任务"), page2);
    m_batchSave->setObjectName(QStringLiteral("BatchSave"));
    m_batchSave->setToolTip(
        QStringLiteral("每发出一封邮件，则删除相应的地址，减少重复发送、记录断点的麻烦操作。"));
    m_sendEmail = new QPushButton(QStringLiteral("发送邮件"), page2);
    m_sendEmail->setObjectName(QStringLiteral("SendEmail"));
    m_sendStop = new QPushButton(QStringLiteral("停止发送"), page2);
    m_sendStop->setObjectName(QStringLiteral("SendStop"));
    // The enabled state of this button doubles as the running flag of a send: SendEmail_Click
    // enables it at the start and stops when it finds it disabled.
    m_sendStop->setEnabled(false);
    m_clearCmd = new QPushButton(QStringLiteral("删除选定"), page2);
    m_clearCmd->setObjectName(QStringLiteral("Clear_cmd"));
    m_emailFile = new QLineEdit(page2);
    m_emailFile->setObjectName(QStringLiteral("EmailFile"));
    m_emailFile->setToolTip(QStringLiteral("曾将保存或将要保存的邮件档案文件名"));
    m_fileSave = new QPushButton(QStringLiteral("保存任务"), page2);
    m_fileSave->setObjectName(QStringLiteral("FileSave"));
    m_fileLoad = new QPushButton(QStringLiteral("..."), page2);
    m_fileLoad->setObjectName(QStringLiteral("FileLoad"));

    auto* options = new QGridLayout;
    options->addWidget(m_batchSend, 0, 0);
    options->addWidget(m_batchNum, 0, 1);
    options->addWidget(m_currSendFlg, 1, 0);
    options->addWidget(m_autoReceive, 2, 0);
    options->addWidget(m_batchSave, 3, 0);
    options->addWidget(new QLabel(QStringLiteral("邮件数："), page2), 4, 0);
    options->addWidget(m_emailNum, 4, 1);
    options->addWidget(m_sendEmail, 5, 0);
    options->addWidget(m_sendStop, 5, 1);
    options->addWidget(m_clearCmd, 6, 0);
    options->setRowStretch(7, 1);
    auto* top2 = new QHBoxLayout;
    top2->addWidget(m_emailList, 1);
    top2->addLayout(options);
    auto* file2 = new QHBoxLayout;
    file2->addWidget(new QLabel(QStringLiteral("邮件任务档案文件："), page2));
    file2->addWidget(m_emailFile, 1);
    file2->addWidget(m_fileLoad);
    file2->addWidget(m_fileSave);
    auto* layout2 = new QVBoxLayout(page2);
    layout2->addLayout(top2, 1);
    layout2->addLayout(file2);
    m_ssTab1->addTab(page2, QStringLiteral("邮件任务信息"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_ssTab1);
    resize(760, 520);

    // The stop button stays usable while a send waits for the mail server.
    RegisterStopControl(m_sendStop);

    connect(m_makeEmail, &QPushButton::clicked, this, &QfyjFrm::MakeEmail_Click);
    connect(m_sendEmail, &QPushButton::clicked, this, &QfyjFrm::SendEmail_Click);
    connect(m_sendStop, &QPushButton::clicked, this, &QfyjFrm::SendStop_Click);
    connect(m_clearCmd, &QPushButton::clicked, this, &QfyjFrm::Clear_cmd_Click);
    connect(m_findAtt, &QPushButton::clicked, this, &QfyjFrm::FindAtt_Click);
    connect(m_fileSave, &QPushButton::clicked, this, &QfyjFrm::FileSave_Click);
    connect(m_fileLoad, &QPushButton::clicked, this, &QfyjFrm::FileLoad_Click);
    connect(m_emailList, &FlexGrid::Click, this, &QfyjFrm::EmailList_Click);
    connect(m_emailZt, &QLineEdit::textChanged, this, &QfyjFrm::EmailZt_Change);
    // The subject is watched for FocusIn only; its keys pass through the filter unchanged.
    m_emailZt->installEventFilter(this);
    // Keys reach the focused combo box, which hands them to its line edit
    // without passing that edit's filters: the combo is where to watch.
    m_emailFj->installEventFilter(this);
    m_emailFile->installEventFilter(this);

    m_emailZt->setText(QStringLiteral("{联系人}：您好！"));
    m_emailZw->setPlainText(QStringLiteral("尊敬的{联系人}：\n\n您好！"));
    EmailZt_Change();
    ShowMethod();
}

FlexGrid* QfyjFrm::SrcList() const
{
    return m_source->SrcList();
}

void QfyjFrm::ShowMethod()
{
    // The configuration is read afresh, and the transport made here lives only long enough to give
    // its description. SendEmail_Click sets the tooltip again from the transport it really uses,
    // as the settings may have changed since the window opened.
    const ClientConfig config = ClientConfig::ReadInUse();
    m_sendEmail->setToolTip(MakeMailTransport(config.mail)->description());
}

bool QfyjFrm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const bool handled = IsEnterKey(key) || key == Qt::Key_Escape;
        if (watched == m_emailFj) {
            if (handled) {
                // Returning true consumes the key, so the widget does not act on Enter or Escape a
                // second time. Every other key falls through to the base class.
                EmailFj_KeyDown(key);
                return true;
            }
        } else if (watched == m_emailFile) {
            if (handled) {
                EmailFile_KeyDown(key);
                return true;
            }
        }
    } else if (event->type() == QEvent::FocusIn && watched == m_emailZt) {
        EmailZt_Change();
    }
    return QWidget::eventFilter(watched, event);
}

void QfyjFrm::EmailZt_Change()
{
    // Works from the subject alone; the body is not looked at. It runs on each edit of the subject
    // and again when the subject gets the focus.
    ApplyTemplateBraces(m_emailZt->text(), m_makeEmail, nullptr);
}

void QfyjFrm::MakeEmail_Click()
{
    FlexGrid& src = *SrcList();
    // A single row is just the header, so there is nothing to collect.
    if (src.Rows() < 2)
        return;
    const int col = FindGridCol(src, kMailTitle);
    if (col < 0) {
        Messages().showMessage(QStringLiteral("群发邮件,必须在原始文件中含有'邮箱'字段!"),
                               QStringLiteral("请重新操作"), MsgButtons::OkCancel, MsgIcon::None, this);
        return;
    }
    // Set only after the column was found, so a failed attempt leaves the previous column and
    // address list as they were. ResolveRow uses this index later to find the addressees again.
    m_mailCol = col;
    // Drops the old addresses together with their statuses, keeping the header.
    m_emailList->SetRows(1);

    QPointer<QfyjFrm> alive(this);
    for (int r = 1; r < src.Rows(); ++r) {
        // One cell can yield several addresses; each gets a row of its own, and all of them later
        // resolve against the same source column.
        for (const QString& address : EmailCellAddresses(src.TextMatrix(r, col))) {
            const int row = m_emailList->Rows();
            m_emailList->SetRows(row + 1);
            m_emailList->SetTextMatrix(row, kColMail, address);
            if (m_emailList->Rows() % kProgressRows == 0) {
                m_ssTab1->setCurrentIndex(kTaskPage);
                AutoFitGrid(*m_emailList);
                // Lets the window repaint during a long build. The operator may also close it
                // here, and then neither the grids nor the labels may be touched again.
                YieldEvents();
                if (!alive)
                    return;
            }
        }
        m_emailNum->setText(QString::number(m_emailList->Rows() - 1));
    }
    m_emailNum->setText(QString::number(m_emailList->Rows() - 1));
    AutoFitGrid(*m_emailList);
}

bool QfyjFrm::IsPending(int row) const
{
    const QString status = m_emailList->TextMatrix(row, kColStatus);
    // A failed row stays pending and is offered to the next send. Sent, lost and invalid rows are
    // settled until MakeEmail_Click rebuilds the list.
    return status.isEmpty() || status == kFailed;
}

int QfyjFrm::PendingCount() const
{
    int count = 0;
    for (int r = 1; r < m_emailList->Rows(); ++r)
        count += IsPending(r) ? 1 : 0;
    return count;
}

void QfyjFrm::ShowPendingCount()
{
    // Counts only the rows still to be sent, whereas MakeEmail_Click shows all rows it has just
    // built. With 10 rows, of which 7 are sent and 1 is invalid, this shows 2.
    m_emailNum->setText(QString::number(PendingCount()));
}

int QfyjFrm::ResolveRow(int row)
{
    // The answer is kept for the whole send, -1 included, so an address is checked and searched
    // once however often its row is asked for.
    if (m_sources.contains(row))
        return m_sources.value(row);
    const QString address = m_emailList->TextMatrix(row, kColMail);
    int source = -1;
    if (!IsPlainAddress(address)) {
        m_emailList->SetTextMatrix(row, kColStatus, kInvalid);
    } else {
        // The address row holds no link to its origin, so the source row is found again by the
        // address itself. That keeps working after EmailList was sorted or rows were deleted from
        // it.
        const FlexGrid& src = *SrcList();
        QStringList cells;
        // The column index dates from the last build; the source list may have fewer columns by
        // now, and then there are no cells to search.
        if (m_mailCol < src.Cols()) {
            for (int r = 1; r < src.Rows(); ++r)
                cells.append(src.TextMatrix(r, m_mailCol));
        }
        // The cells were gathered from row 1 on, so index 0 means source row 1; hence the + 1
        // below.
        const int found = FindEmailSource(cells, address);
        if (found < 0)
            m_emailList->SetTextMatrix(row, kColStatus, kLost);
        else
            source = found + 1;
    }
    m_sources.insert(row, source);
    return source;
}

void QfyjFrm::SendEmail_Click()
{
    // Without a build in this window there is no address column to resolve against, and a list
    // with only its header has nothing to send.
    if (m_mailCol < 0 || m_emailList->Rows() < 2)
        return;
    m_sendStop->setEnabled(true);
    // Keeps a second send from starting while events are handled during this one.
    m_sendEmail->setEnabled(false);
    // Both collections are keyed by row number, which sorting and deleting between sends would
    // make stale.
    m_sources.clear();
    m_tried.clear();

    const ClientConfig config = ClientConfig::ReadInUse();
    const std::unique_ptr<MailTransport> transport = MakeMailTransport(config.mail);
    m_sendEmail->setToolTip(transport->description());

    // Without BatchSend each mail gets a session of its own. Otherwise the number is rounded and
    // limited to 1 to 15: 0 gives 1, 2.5 gives 3 and 40 gives 15.
    int batch = 1;
    if (m_batchSend->isChecked())
        batch = std::clamp(int(std::lround(tavo::Val(tavo::AsciiNumberText(m_batchNum->text())))), 1, kMaxBatch);
    int first = 1;
    // Row 0 is the header and cannot be a start. Pending rows above the current one are left for a
    // later send.
    if (m_currSendFlg->isChecked() && m_emailList->Row() > 0)
        first = m_emailList->Row();

    // A row can be sent when it is still to be sent, was not tried in this
    // send, and has a source row.
    const auto sendable = [this](int row) {
        // The order matters: ResolveRow writes a status into rows it cannot resolve, so it may
        // only see rows that are pending. Asking it first could overwrite "发送" with "原信息丢失".
        return IsPending(row) && !m_tried.contains(row) && ResolveRow(row) > 0;
    };

    QPointer<QfyjFrm> alive(this);
    int written = 0;
    while (first < m_emailList->Rows()) {
        // The transport may handle events while it waits, so the window can be gone when a call
        // returns; the same test follows send and signOff.
        const MailResult on = transport->signOn();
        if (!alive)
            return;
        if (!on.ok) {
            // Nothing of this batch was sent: its rows stay unmarked.
            Messages().showMessage(on.error, kErrorTitle, MsgButtons::Ok, MsgIcon::None, this);
            break;
        }
        for (int slot = 0; slot < batch; ++slot) {
            int row = first + slot;
            if (row >= m_emailList->Rows())
                break;
            // Skipped rows move first along with row, so they use up no slot. With first 1, a
            // batch of 5 and row 3 already sent, slot 2 raises first to 2 and takes row 4, slots 3
            // and 4 take rows 5 and 6, and first += batch then gives 7, the next row not yet
            // looked at.
            while (row < m_emailList->Rows() && !sendable(row)) {
                ++first;
                ++row;
            }
            if (row >= m_emailList->Rows())
                break;

            // The selection follows the send. It also moves the current row, which is where the
            // next send begins when CurrSendFlg is checked.
            m_emailList->SetRow(row);
            m_emailList->SetCol(0);
            m_emailList->SetRowSel(row);
            m_emailList->SetColSel(m_emailList->Cols() - 1);
            // Sure to be a source row of 1 or more, since the sendable test has just stored it.
            const int source = m_sources.value(row);
            MailMessage message;
            message.from = config.mail.sender;
            message.fromName = config.mail.senderName;
            message.to = m_emailList->TextMatrix(row, kColMail);
            // Subject, body and attachments are read from the controls for each mail, so an edit
            // made during a send reaches the mails after it. The sender comes from the
            // configuration read at the start.
            message.subject = m_source->Expand(m_emailZt->text(), source);
            message.body = m_source->Expand(m_emailZw->toPlainText(), source);
            // Only listed entries are attached; a name still standing in the edit field without
            // having been added is not.
            for (int i = 0; i < m_emailFj->count(); ++i)
                message.attachments.append(m_emailFj->itemText(i));
            m_tried.insert(row);

            const MailResult sent = transport->send(message);
            if (!alive)
                return;
            if (sent.ok) {
                ++written;
                m_emailList->SetTextMatrix(row, kColStatus, kSent);
                m_emailList->SetTextMatrix(row, kColTime, Clock().now().toString(QStringLiteral("HH:mm:ss")));
            } else {
                m_emailList->SetTextMatrix(row, kColStatus, kFailed);
                m_emailList->SetTextMatrix(row, kColTime, QString());
                // A refused message does not end the batch: after this notice the loop goes on
                // with the next row.
                Messages().showMessage(sent.error, kErrorTitle, MsgButtons::Ok, MsgIcon::None, this);
                if (!alive)
                    return;
            }
        }
        transport->signOff();
        if (!alive)
            return;
        // Gives a click on the stop button the chance to be handled before the flag is tested
        // below. The test stands between batches, so a batch already begun is finished first.
        PumpEvents();
        if (!alive)
            return;
        first += batch;
        // BatchSave is read here and nothing follows from it.
        if (!m_sendStop->isEnabled())
            break;
    }
    m_sendStop->setEnabled(false);
    m_sendEmail->setEnabled(true);
    m_sources.clear();
    m_tried.clear();
    ShowPendingCount();
    AutoFitGrid(*m_emailList);
    // Without a relay the mails only lie in the outbox: 发送 says they left
    // this client, and the operator must know where they wait.
    if (written > 0 && config.mail.server.isEmpty())
        Messages().showMessage(QStringLiteral("邮件已保存到发件箱：") + QDir::toNativeSeparators(OutboxFolder(config.mail)),
                               QStringLiteral("提示"), MsgButtons::Ok, MsgIcon::Information, this);
}

void QfyjFrm::SendStop_Click()
{
    // Disabling the button is the stop request itself; SendEmail_Click reads it after the current
    // batch and then restores the buttons.
    m_sendStop->setEnabled(false);
}

void QfyjFrm::Clear_cmd_Click()
{
    FlexGrid& list = *m_emailList;
    if (list.Row() < 1)
        return;
    // The selection may have been drawn upwards, so Row can be the larger end. Row 7 with RowSel 4
    // deletes rows 7, 6, 5 and 4. A selection that reaches the header has lower 0 and deletes
    // nothing.
    const int lower = std::min(list.Row(), list.RowSel());
    const int higher = std::min(std::max(list.Row(), list.RowSel()), list.Rows() - 1);
    if (lower > 0) {
        // Runs from the bottom up, because deleting a row shifts those below it and would spoil
        // the numbers still to come.
        for (int r = higher; r >= lower; --r)
            DeleteGridRow(list, r, -1);
    }
    ShowPendingCount();
}

void QfyjFrm::EmailList_Click()
{
    // Only a click on the header sorts; other clicks just select.
    if (m_emailList->MouseRow() != 0)
        return;
    SortGridByHeader(*m_emailList);
}

void QfyjFrm::FindAtt_Click()
{
    const QString name = Messages().openFileName(QString(), AppPaths::exportDir(), kAnyFileFilter, this);
    if (name.isEmpty() || !QFileInfo(name).isFile())
        return;
    // The name stays in the edit field after it is listed, so Escape there removes the file again
    // at once.
    m_emailFj->setEditText(name);
    m_emailFj->addItem(name);
}

void QfyjFrm::EmailFj_KeyDown(int key)
{
    const QString text = m_emailFj->currentText();
    if (IsEnterKey(key)) {
        if (!text.isEmpty() && m_emailFj->findText(text, Qt::MatchExactly) < 0 && QFileInfo(text).isFile()) {
            m_emailFj->addItem(text);
            // Cleared after the insertion, since the first entry of an empty combo becomes current
            // and puts its text into the edit field.
            m_emailFj->setEditText(QString());
        }
    } else if (key == Qt::Key_Escape) {
        const int index = m_emailFj->findText(text, Qt::MatchExactly);
        if (!text.isEmpty() && index >= 0) {
            m_emailFj->removeItem(index);
            // Removing the current entry can bring another entry's text into the edit field, so
            // the field is emptied afterwards.
            m_emailFj->setEditText(QString());
        }
    }
}

bool QfyjFrm::CheckTaskName(const QString& name)
{
    switch (CheckMailTaskName(name)) {
    case MailTaskName::TooShort:
        // Refused without a message, unlike a wrong extension, which is explained to the operator.
        return false;
    case MailTaskName::WrongExtension:
        Messages().showMessage(QStringLiteral("邮件任务文件名，必须以EMT作为扩展名！"), QStringLiteral("注意"),
                               MsgButtons::OkCancel, MsgIcon::None, this);
        return false;
    case MailTaskName::Valid:
        break;
    }
    return true;
}

void QfyjFrm::FileSave_Click()
{
    const QString name = tavo::TrimSpaces(m_emailFile->text());
    if (!CheckTaskName(name))
        return;
    // The check above sees the name as typed; the folder is added only for the writing.
    SaveMailTask(TaskFilePath(name));
}

void QfyjFrm::SaveMailTask(const QString& fileName)
{
    MailTask task;
    task.sourceFile = m_source->TxtFile()->text();
    task.subject = m_emailZt->text();
    // The file's line breaks are CR LF, the editor's are LF.
    task.body = m_emailZw->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    for (int i = 0; i < m_emailFj->count(); ++i)
        task.attachments.append(m_emailFj->itemText(i));
    for (int r = 1; r < m_emailList->Rows(); ++r) {
        // Only pending addresses are written, so the task holds what remains to be done. A failed
        // address is stored without its status.
        if (IsPending(r))
            task.addresses.append(m_emailList->TextMatrix(r, kColMail));
    }
    if (!SaveMailTaskFile(fileName, task))
        Messages().showMessage(QStringLiteral("不能生成文件:") + fileName, QStringLiteral("结果没有产生"),
                               MsgButtons::Ok, MsgIcon::None, this);
}

void QfyjFrm::FileLoad_Click()
{
    const QString name = Messages().openFileName(QString(), AppPaths::exportDir(), kTaskFileFilter, this);
    if (name.isEmpty())
        return;
    m_emailFile->setText(name);
    EmailFile_KeyDown(Qt::Key_Return);
}

void QfyjFrm::EmailFile_KeyDown(int key)
{
    // Enter runs the check just for its message; the text stays as typed whatever the answer.
    if (IsEnterKey(key))
        CheckTaskName(tavo::TrimSpaces(m_emailFile->text()));
    else if (key == Qt::Key_Escape)
        m_emailFile->clear();
}

}  // namespace hostra

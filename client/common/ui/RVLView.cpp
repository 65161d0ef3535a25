/*
 * Lets the operator choose a folder and a database, loads it into a tree and shows the field
 * clicked. DBpath_Click fills the name list, FmtFile_Click builds m_path and loads the tree, and
 * RVLTrVw_Click reads fields through that same path. m_loading and the tree's busy state tie these
 * together: while either is set, clicks on the tree and close requests are turned away. Calls that
 * can outlast the window are followed by a QPointer test before members are used again.
 */
#include "client/common/ui/RVLView.h"

#include "client/common/rules/CellText.h"
#include "client/common/rules/ReadChecked.h"
#include "client/common/ui/ListHelpers.h"
#include "client/core/ProtocolApi.h"
#include "client/core/ReplyFrame.h"
#include "client/widgets/TypeOverValue.h"
#include "shared/auth/OperatorRecord.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"
#include "shared/tree/DatabaseTree.h"
#include "shared/ui/MessageSink.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace hostra {

namespace {

// Upper limit on the names requested for one folder, so the loop in DBpath_Click ends even if no
// empty name arrives.
constexpr int kMaxDatabases = 1000;
const QString kDatabasePattern = QStringLiteral("*.rvl");

// The configured database folders after the operator's own, in list order.
const char* const kFolderParameters[] = {"FtczLj", "KfxxLj", "XtsjLj", "SysLog", "DygsLj", "KzxxLj", "YgxxPath"};
// The server's working folder itself, last in the list.
const QString kWorkingFolder = QStringLiteral(".");

bool IsEnterKey(const QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

}  // namespace

QString BrowsedDatabasePath(const QString& folder, const QString& name)
{
    QString path = tavo::TrimBlanks(folder);
    // All trailing separators go, of either kind: "data\\/" with "a.rvl" gives "data\a.rvl". A
    // folder made only of separators becomes empty and is then treated as the working folder.
    while (path.endsWith(QLatin1Char('\\')) || path.endsWith(QLatin1Char('/')))
        path.chop(1);
    if (path.isEmpty() || path == kWorkingFolder)
        return name;
    return path + QLatin1Char('\\') + name;
}

QString ShownFieldValue(const QString& name, const QString& value)
{
    // One asterisk stands for a password of any length, so its length is not shown; an empty
    // password stays empty and can be told apart from a set one.
    if (name == tavo::auth::OperatorRecord::kPassword)
        return value.isEmpty() ? QString() : QStringLiteral("*");
    return value;
}

RVLView::RVLView(tavo::TreeStore& store, QWidget* owner) : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("RVLView"));
    setWindowTitle(QStringLiteral("数据库浏览"));
    // An accepted close deletes the window, so pointers to it must not be kept past that; the
    // slots below guard themselves with QPointer for this reason.
    setAttribute(Qt::WA_DeleteOnClose);
    if (owner)
        setWindowIcon(owner->windowIcon());

    auto* frame = new QGroupBox(this);
    frame->setObjectName(QStringLiteral("Frame1"));
    m_dbPath = new QComboBox(frame);
    m_dbPath->setObjectName(QStringLiteral("DBpath"));
    m_dbPath->setEditable(true);
    // Text confirmed with Enter is used as typed but not added to the list, which keeps the
    // configured folders as they are.
    m_dbPath->setInsertPolicy(QComboBox::NoInsert);
    TypeOverValue(*m_dbPath);  // the folder proposed is typed over
    m_fmtFile = new QComboBox(frame);
    m_fmtFile->setObjectName(QStringLiteral("FmtFile"));
    m_fmtFile->setEditable(true);
    m_fmtFile->setInsertPolicy(QComboBox::NoInsert);
    m_fldName = new QLineEdit(frame);
    m_fldName->setObjectName(QStringLiteral("FldName"));
    m_fldValue = new QLineEdit(frame);
    m_fldValue->setObjectName(QStringLiteral("FldValue"));
    m_tree = new tavo::DatabaseTree(store, this);
    m_tree->setObjectName(QStringLiteral("RVLTrVw"));

    auto* grid = new QGridLayout(frame);
    const std::pair<const char*, QWidget*> rows[4] = {
        {"数据路径", m_dbPath}, {"数据库名称", m_fmtFile}, {"参数名称", m_fldName}, {"参数内容", m_fldValue}};
    for (int i = 0; i < 4; ++i) {
        auto* label = new QLabel(QString::fromUtf8(rows[i].first), frame);
        label->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        grid->addWidget(label, i, 0);
        grid->addWidget(rows[i].second, i, 1);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addWidget(m_tree, 1);

    // The operator's own folder comes first and is also the proposal. The index is set to -1 so
    // that the proposal stands as edit text with no list entry selected.
    m_dbPath->addItem(CurrentLogin().UserName());
    for (const char* name : kFolderParameters)
        m_dbPath->addItem(ParaTexts().Text(QString::fromLatin1(name)));
    m_dbPath->addItem(kWorkingFolder);
    m_dbPath->setCurrentIndex(-1);
    m_dbPath->setEditText(CurrentLogin().UserName());
    SetComboDropHeight(this, m_dbPath);
    SetComboDropHeight(this, m_fmtFile);

    // activated comes from a choice by the operator, not from filling the lists in code, and also
    // when the current entry is chosen again, which allows a reload.
    connect(m_dbPath, &QComboBox::activated, this, &RVLView::DBpath_Click);
    connect(m_fmtFile, &QComboBox::activated, this, &RVLView::FmtFile_Click);
    connect(m_tree, &QTreeWidget::itemClicked, this, &RVLView::RVLTrVw_Click);
    m_dbPath->installEventFilter(this);
    m_fmtFile->installEventFilter(this);
}

RVLView::~RVLView() = default;

void RVLView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (QWidget* owner = parentWidget())
        owner->hide();
}

void RVLView::DBpath_Click()
{
    // Names of the previous folder are removed before the first request, so a folder without
    // databases leaves the list empty.
    m_fmtFile->clear();
    const QString folder = m_dbPath->currentText();
    ProtocolApi& api = Protocol();
    const QPointer<RVLView> self(this);
    for (int n = 1; n <= kMaxDatabases; ++n) {
        const QString name = api.GetDatabaseName(folder, kDatabasePattern, n);
        // The window may be gone when the request returns; the local pointer is tested before
        // m_fmtFile is touched.
        if (!self)
            return;
        if (name.isEmpty())
            break;
        m_fmtFile->addItem(name);
    }
}

void RVLView::FmtFile_Click()
{
    const QString name = TrimBlanks(m_fmtFile->currentText());
    // A second request during a load is dropped, not queued, because the tree and m_path are in
    // use by the first.
    if (name.isEmpty() || m_loading)
        return;
    const QPointer<RVLView> self(this);
    m_loading = true;
    setCursor(Qt::WaitCursor);
    m_fmtFile->setEnabled(false);
    // The path is fixed before loading and kept, since later clicks in the tree must read from the
    // loaded database even if the boxes have been edited meanwhile.
    m_path = BrowsedDatabasePath(m_dbPath->currentText(), name);
    m_tree->setTag(QString());
    tavo::LoadItemsAndRecords(*m_tree, m_path, 1);
    if (!self)
        return;
    // An empty tree is an empty file, a refusal or a read without an answer;
    // a refusal is told with the server's own reason, judged by the reply's
    // frame. A tree that misses what a read could not bring says so.
    const auto unread = [this] {
        tavo::ui::Messages().showMessage(m_path + QStringLiteral("：数据库读取失败，请重新选择！"),
                                         QStringLiteral("错误"), tavo::ui::MsgButtons::Ok, tavo::ui::MsgIcon::None,
                                         this);
    };
    if (m_tree->topLevelItemCount() > 0) {
        // Some nodes arrived, but a read failed on the way: the partial tree stays on screen and
        // the operator is told.
        if (m_tree->readFailed())
            unread();
        if (!self)
            return;
    } else {
        ProtocolApi& api = Protocol();
        // When the check finds the database, described keeps its initial Found, so a message
        // follows only if the tree reported a failed read; a database that is merely empty passes
        // silently.
        const bool there = CheckChecked(api, m_path, 0).found();
        QString reply;
        ReadOutcome described = ReadOutcome::Found;
        if (self && !there) {
            reply = api.ReadRecord(m_path, QString(), QStringLiteral("库说明"));
            // LastRead() describes the latest read, so it is taken directly after ReadRecord,
            // before another call can replace it.
            described = api.LastRead();
        }
        if (!self)
            return;
        // A failure reply made by the client means there is no server reason to show, so the
        // general read error is used. Other outcomes except Found show the reason from the reply,
        // or the raw reply if it has none.
        if ((described == ReadOutcome::Failed && IsClientFailureReply(reply)) ||
            (described == ReadOutcome::Found && m_tree->readFailed())) {
            unread();
        } else if (described != ReadOutcome::Found) {
            const QString reason = VerdictOf(reply).message;
            tavo::ui::Messages().showMessage(m_path + QStringLiteral("：") + (reason.isEmpty() ? reply : reason),
                                             windowTitle(), tavo::ui::MsgButtons::Ok, tavo::ui::MsgIcon::Warning,
                                             this);
        }
        if (!self)
            return;
    }
    // Released only after the messages above: a message box takes activation from this window, and
    // with m_loading still set Form_Deactivate does not close the browser behind it.
    m_fmtFile->setEnabled(true);
    unsetCursor();
    m_loading = false;
}

void RVLView::RVLTrVw_Click()
{
    if (m_loading || m_tree->busy())
        return;
    QString name;
    QString value;
    try {
        // If reading the node throws, both boxes and the tooltip keep their previous contents.
        tavo::ReadSelectedNode(*m_tree, m_path, name, value);
    } catch (...) {
        return;
    }
    // Without a field name there is nothing to show, so the last field shown stays.
    if (name.isEmpty())
        return;
    const QString shown = ShownFieldValue(name, value);
    m_fldName->setText(name);
    m_fldValue->setText(shown);
    // The tooltip uses the masked text as well; using value here would reveal a password.
    m_tree->setToolTip(name + QStringLiteral(" = ") + shown);
}

void RVLView::Form_Deactivate()
{
    if (!m_loading && !m_tree->busy())
        close();
}

bool RVLView::event(QEvent* event)
{
    // The visibility test keeps a deactivation that arrives once the window is hidden, as
    // closeEvent does, from asking for another close. The base class handles the event first, and
    // its result is returned.
    if (event->type() == QEvent::WindowDeactivate && isVisible()) {
        const bool handled = QWidget::event(event);
        Form_Deactivate();
        return handled;
    }
    return QWidget::event(event);
}

bool RVLView::eventFilter(QObject* watched, QEvent* event)
{
    // Enter acts like choosing from the list, so typed text works too. Returning true consumes the
    // key, so the combo box does not handle it a second time.
    if (IsEnterKey(event)) {
        if (watched == m_dbPath) {
            DBpath_Click();
            return true;
        }
        if (watched == m_fmtFile) {
            FmtFile_Click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void RVLView::closeEvent(QCloseEvent* event)
{
    // A load lets events run, close requests among them: the tree and its
    // store are in use until it returns.
    if (m_loading || m_tree->busy()) {
        // The refused request is not remembered; the window stays open after the load until it is
        // closed again or loses activation.
        event->ignore();
        return;
    }
    // Reverses showEvent: the browser disappears before its owner returns, and the owner is shown
    // while this window still exists to name it.
    hide();
    if (QWidget* owner = parentWidget())
        owner->show();
    event->accept();
}

}  // namespace hostra

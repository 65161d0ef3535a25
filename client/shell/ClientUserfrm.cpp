/*
 * Edits the operators of the user database in a tree. A double click copies a record from the tree
 * into the boxes; adding, modifying and deleting change the tree and its marks, and CmdFile_Click
 * sends those changes to the server. m_shownRights keeps the rights of the record last shown,
 * since the post list covers only part of them. Server calls, messages and modal windows can let
 * the window be destroyed, so a QPointer is tested after many of them before a member is touched.
 */
#include "client/shell/ClientUserfrm.h"

#include "client/common/rules/CategoryRules.h"
#include "client/common/rules/CmnGrdRules.h"
#include "client/common/ui/CmnGrd.h"
#include "client/common/ui/CmnQuery.h"
#include "client/common/ui/LoadParaList.h"
#include "client/core/ProtocolApi.h"
#include "client/core/ServerTicks.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/CaptionLabel.h"
#include "client/widgets/ImageButton.h"
#include "client/core/EventPump.h"
#include "client/common/ui/GridSearchIo.h"
#include "client/common/ui/ProtocolTreeStore.h"
#include "client/common/ui/SaveUnconfirmed.h"
#include "client/core/RightsList.h"
#include "client/widgets/TypeOverValue.h"
#include "shared/auth/OperatorRecord.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"
#include "shared/tree/DatabaseTree.h"
#include "shared/ui/MessageSink.h"
#include "shared/ui/qt/EditorKeys.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace hostra {

using tavo::ui::Messages;
using tavo::ui::MsgAnswer;
using tavo::ui::MsgButtons;
using tavo::ui::MsgIcon;

namespace {

const QString kPrompt = QStringLiteral("提示");
const QString kSaveFailedText = QStringLiteral("以下用户未能保存，请再保存一次：");
const QString kNoItemText = QStringLiteral("无法在用户库中建立“操作员定义”，用户未增加！");

QString UserIdOf(const QString& recordKey)
{
    // Gives the text after the first blank, so "ITEM A01" yields "A01". Without a blank indexOf
    // gives -1 and the whole key comes back, which is why the callers test for the blank first.
    return recordKey.mid(recordKey.indexOf(QLatin1Char(' ')) + 1);
}

}  // namespace

Userfrm::Userfrm(ProtocolTreeStore& store, QWidget* owner) : QWidget(owner, Qt::Window), m_store(store)
{
    setObjectName(QStringLiteral("Userfrm"));
    setWindowTitle(kCaption);
    // An accepted close deletes the window. A close during a load is ignored instead, and
    // Form_Load deletes the window itself.
    setAttribute(Qt::WA_DeleteOnClose);
    buildWindow();
}

void Userfrm::buildWindow()
{
    RVLTrVw = new tavo::DatabaseTree(m_store, this);
    RVLTrVw->setObjectName(QStringLiteral("RVLTrVw"));
    RVLTrVw->setHeaderHidden(true);
    // The tree, UserID and UserIP share one key handler, reached through eventFilter.
    RVLTrVw->installEventFilter(this);
    connect(RVLTrVw, &QTreeWidget::itemClicked, this, [this] { RVLTrVw_Click(); });
    connect(RVLTrVw, &QTreeWidget::itemDoubleClicked, this, [this] { RVLTrVw_DblClick(); });

    auto lineEdit = [this](const QString& name) {
        auto* box = new QLineEdit(this);
        box->setObjectName(name);
        return box;
    };
    UserID = lineEdit(QStringLiteral("UserID"));
    UserID->installEventFilter(this);
    UserPass = lineEdit(QStringLiteral("UserPass"));
    UserPass->setEchoMode(QLineEdit::Password);
    UserName = lineEdit(QStringLiteral("UserName"));
    UserDept = new QComboBox(this);
    UserDept->setObjectName(QStringLiteral("UserDept"));
    UserDept->setEditable(true);
    TypeOverValue(*UserDept);  // the department the category proposes is typed over
    UserIP = lineEdit(QStringLiteral("UserIP"));
    UserIP->installEventFilter(this);
    PrivList = new QListWidget(this);
    PrivList->setObjectName(QStringLiteral("PrivList"));
    PrivList->setSelectionMode(QAbstractItemView::MultiSelection);
    // This signal also comes when code selects rows, so setSelectionFromRights has to silence
    // PrivList_Click while it works.
    connect(PrivList, &QListWidget::itemSelectionChanged, this, [this] { PrivList_Click(); });

    auto* fields = new QGridLayout;
    const std::pair<QString, QWidget*> rows[] = {{QStringLiteral("用户名"), UserID},
                                                 {QStringLiteral("密码"), UserPass},
                                                 {QStringLiteral("姓名"), UserName},
                                                 {QStringLiteral("部门"), UserDept},
                                                 {QStringLiteral("用户IP"), UserIP},
                                                 {QStringLiteral("用户岗位"), PrivList}};
    int row = 0;
    for (const auto& [label, control] : rows) {
        fields->addWidget(new QLabel(label, this), row, 0, Qt::AlignTop);
        // The row is raised only in the second call, so a label and its control share a row:
        // UserID sits in row 0 and PrivList in row 5.
        fields->addWidget(control, row++, 1);
    }

    auto* buttons = new QHBoxLayout;
    // The picture and label pointers are taken by reference because this lambda creates the
    // widgets and stores them in the window's members.
    auto button = [this, buttons](ImageButton*& picture, CaptionLabel*& label, const QString& name,
                                  const QString& labelName, QStyle::StandardPixmap pixmap, const QString& caption,
                                  const QString& tip, void (Userfrm::*handler)()) {
        picture = new ImageButton(style()->standardIcon(pixmap), tip, this);
        picture->setObjectName(name);
        label = new CaptionLabel(caption, picture, this);
        label->setObjectName(labelName);
        label->setToolTip(tip);
        connect(picture, &QAbstractButton::clicked, this, handler);
        auto* column = new QVBoxLayout;
        column->addWidget(picture, 0, Qt::AlignHCenter);
        column->addWidget(label, 0, Qt::AlignHCenter);
        buttons->addLayout(column);
    };
    button(CmdAdd, LbAdd, QStringLiteral("CmdAdd"), QStringLiteral("LbAdd"), QStyle::SP_FileDialogNewFolder,
           QStringLiteral("增加用户"),
           QStringLiteral("按照输入的信息增加一个新用户。也必须在点击某个用户后，处于用户级才可以操作。"),
           &Userfrm::CmdAdd_Click);
    button(cmdDel, LbDel, QStringLiteral("cmdDel"), QStringLiteral("LbDel"), QStyle::SP_TrashIcon,
           QStringLiteral("删除用户"), QStringLiteral("删除选定的用户，点击用户名才能进行本操作。"),
           &Userfrm::cmdDel_Click);
    button(CmdModify, LbModify, QStringLiteral("CmdModify"), QStringLiteral("LbModify"),
           QStyle::SP_FileDialogContentsView, QStringLiteral("更改设定"),
           QStringLiteral("修改指定的用户信息，即用输入的信息替换清单中的内容"), &Userfrm::CmdModify_Click);
    button(CmdFile, LbSave, QStringLiteral("CmdFile"), QStringLiteral("LbSave"), QStyle::SP_DialogSaveButton,
           QStringLiteral("保存清单"), QStringLiteral("将清单保存"), &Userfrm::CmdFile_Click);
    button(CmdPrint, LbPrint, QStringLiteral("CmdPrint"), QStringLiteral("LbPrint"),
           QStyle::SP_FileDialogDetailedView, QStringLiteral("打印清单"), QStringLiteral("打印用户清单"),
           &Userfrm::CmdPrint_Click);
    // Nothing is there to save yet; adding, modifying or deleting an operator enables the button.
    CmdFile->setEnabled(false);

    auto* right = new QVBoxLayout;
    right->addLayout(fields);
    right->addLayout(buttons);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(RVLTrVw, 1);
    layout->addLayout(right);
    resize(720, 520);
}

void Userfrm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Shown from the menu: load once the show has finished.
    if (!m_loadStarted)
        ServerSingleShot(0, this, [this] {
            // Form_Load may have been called directly between the show and this shot, so the flag
            // is tested again.
            if (!m_loadStarted)
                Form_Load();
        });
}

void Userfrm::Form_Load()
{
    if (m_loadStarted)
        return;
    // This is set before show() below, because showEvent would otherwise schedule a second load.
    m_loadStarted = true;
    const QPointer<Userfrm> self(this);
    if (QWidget* owner = parentWidget())
        setWindowIcon(owner->windowIcon());
    show();
    m_busy = true;
    setCursor(Qt::WaitCursor);
    m_database = m_store.UserDatabase();
    // The window can be gone after asking the server for the name, so even m_busy must not be
    // touched before this test.
    if (!self)
        return;
    m_busy = false;  // the load itself is stopped through the tree's "Abort"
    if (!m_database.isEmpty())
        tavo::LoadDatabaseTree(*RVLTrVw, m_database, 1);
    if (!self)
        return;
    // closeEvent sets this tag when the window is closed while the tree is busy. The load has
    // returned by now, so the tree is no longer in use and can be deleted.
    if (RVLTrVw->tag() == tavo::kAbortTag) {
        // Closed during the load: the window was hidden; a fresh one loads next time.
        deleteLater();
        return;
    }
    // Operators it could not read are not shown as absent, nor editable; a
    // server always names its user database, so no name is no answer.
    if (m_database.isEmpty() || RVLTrVw->readFailed()) {
        // After this message the form still fills its lists and restores the pointer; only the
        // loss of the window ends the load here.
        tell(QStringLiteral("用户信息读取失败，请重新打开！"), QStringLiteral("错误"));
        if (!self)
            return;
    }
    m_busy = true;
    PrivList->clear();
    // The order of these entries matters: setSelectionFromRights and selection() match posts to
    // rows by position alone.
    PrivList->addItems(PrivListEntries());
    load_ParaList(UserDept, CategoryDatabase(), QStringLiteral("经办单位"));
    if (!self)
        return;
    UserDept->setMaxVisibleItems(20);
    m_busy = false;
    unsetCursor();
}

void Userfrm::closeEvent(QCloseEvent* event)
{
    if (RVLTrVw->busy()) {
        // The loader is still working on the tree, so the window may only be hidden. The tag asks
        // the load to stop, and ignoring the event keeps WA_DeleteOnClose from deleting the tree
        // under it.
        RVLTrVw->setTag(tavo::kAbortTag);
        event->ignore();
        hideToMenu();
        return;
    }
    event->accept();
    hideToMenu();
}

void Userfrm::hideToMenu()
{
    hide();
    if (QWidget* menu = parentWidget())
        menu->show();
}

bool Userfrm::eventFilter(QObject* watched, QEvent* event)
{
    // The type is tested first because the cast to QKeyEvent is valid only for key events. A key
    // that OperatorEditorKey handles goes no further.
    if (event->type() == QEvent::KeyPress &&
        tavo::ui::OperatorEditorKey({RVLTrVw, UserID, UserIP}, watched, static_cast<const QKeyEvent*>(event),
                                    [this] { RVLTrVw_DblClick(); }))
        return true;
    return QWidget::eventFilter(watched, event);
}

void Userfrm::tell(const QString& text, const QString& title)
{
    // A caller that gives no title gets the application's name.
    Messages().showMessage(text, title.isEmpty() ? QApplication::applicationName() : title, MsgButtons::Ok,
                           MsgIcon::None, this);
}

tavo::auth::OperatorRecord Userfrm::boxFields(const QString& rights) const
{
    using tavo::auth::OperatorRecord;
    // The password goes in exactly as typed, so it would differ from what the operator entered if
    // it were altered here; both callers run passwordAcceptable first. Name, department and IP are
    // plain text boxes and pass through SanitizeFieldText. The rights come from the caller, since
    // adding and modifying derive them differently.
    return {{OperatorRecord::kName, tavo::SanitizeFieldText(UserName->text())},
            {OperatorRecord::kDept, tavo::SanitizeFieldText(UserDept->currentText())},
            {OperatorRecord::kPassword, UserPass->text()},
            {OperatorRecord::kRights, rights},
            {OperatorRecord::kIp, tavo::SanitizeFieldText(UserIP->text())}};
}

bool Userfrm::passwordAcceptable()
{
    const QString password = UserPass->text();
    // A refused password is explained here, so the callers simply return.
    if (tavo::auth::IsAcceptablePassword(password))
        return true;
    tell(tavo::auth::kBadPasswordText);
    return false;
}

void Userfrm::RVLTrVw_Click()
{
    tavo::EnableTreeMenus(this, *RVLTrVw);
    const tavo::TreeNode* selected = RVLTrVw->selectedNode();
    // Only a node without children shows a value. The tip reads "name = value", with the value
    // passed through DisplayFieldValue under the field's name.
    if (selected && selected->childCount() == 0)
        RVLTrVw->setToolTip(selected->nodeText() + QStringLiteral(" = ") +
                            tavo::DisplayFieldValue(selected->nodeText(), selected->tag()));
}

void Userfrm::RVLTrVw_DblClick()
{
    const tavo::TreeNode* selected = RVLTrVw->selectedNode();
    if (!selected)
        return;
    const QString recordKey = tavo::RecordKeyOf(selected->key());
    // An operator's key is the item, a blank and the ID, as CmdAdd_Click builds it. A key without
    // a blank, such as the item's own node, names no operator.
    if (!recordKey.contains(QLatin1Char(' ')))
        return;
    UserID->setText(UserIdOf(recordKey));
    // The record is put together from the tree and not fetched again, so changes that are not
    // saved yet are shown too.
    const QString record = tavo::BuildRecordText(*RVLTrVw, recordKey);
    using tavo::auth::OperatorRecord;
    UserName->setText(OperatorRecord::fieldValue(record, OperatorRecord::kName));
    UserDept->setEditText(OperatorRecord::fieldValue(record, OperatorRecord::kDept));
    TakeAsRecordField(*UserDept);
    UserPass->setText(OperatorRecord::fieldValue(record, OperatorRecord::kPassword));
    // These rights are kept as the base for RightsFromSelection, which carries over those that no
    // row of the list stands for.
    m_shownRights = OperatorRecord::fieldValue(record, OperatorRecord::kRights);
    m_rights = m_shownRights;
    setSelectionFromRights(m_shownRights);
    UserIP->setText(OperatorRecord::fieldValue(record, OperatorRecord::kIp));
}

void Userfrm::setSelectionFromRights(const QString& rights)
{
    const QList<bool> selected = SelectionFromRights(rights);
    // Each setSelected that changes a row raises the selection signal. Without the flag
    // PrivList_Click would work out m_rights from a half-set list; with three rows changing, three
    // signals are ignored and one call follows.
    m_settingSelection = true;
    // Row i takes entry i; the loop stops at the shorter of the two lists.
    for (int i = 0; i < PrivList->count() && i < selected.size(); ++i)
        PrivList->item(i)->setSelected(selected.at(i));
    m_settingSelection = false;
    // The flag has to be cleared before this call, or PrivList_Click would return at once and
    // m_rights would miss the new selection.
    PrivList_Click();
}

QList<bool> Userfrm::selection() const
{
    QList<bool> selected;
    for (int i = 0; i < PrivList->count(); ++i)
        selected.append(PrivList->item(i)->isSelected());
    return selected;
}

void Userfrm::PrivList_Click()
{
    if (m_settingSelection)
        return;
    m_rights = RightsFromSelection(selection(), m_shownRights);
}

void Userfrm::CmdAdd_Click()
{
    // Trimming and upper case make " a01 " and "A01" the same ID, so both lead to the same record
    // key in the duplicate test below.
    const QString id = tavo::TrimBlanks(UserID->text()).toUpper();
    if (id.isEmpty())
        return;
    UserID->setText(id);
    // The ID becomes part of the node key, where a blank separates it from the item, so it has to
    // pass as a tag name.
    if (!tavo::IsValidTagName(id)) {
        tell(tavo::auth::kBadUserIdText);
        return;
    }
    // The length is counted untrimmed; one character is refused and two are enough. The department
    // follows the same rule.
    if (UserName->text().size() < 2) {
        tell(QStringLiteral("请输入用户姓名"));
        return;
    }
    if (UserDept->currentText().size() < 2) {
        tell(QStringLiteral("请输入用户部门"));
        return;
    }
    const QString recordKey = kOperatorItem + QLatin1Char(' ') + id;
    // The tree is asked and not the server, so an operator added but not yet saved counts as
    // existing.
    if (tavo::NodeExists(*RVLTrVw, recordKey)) {
        tell(QStringLiteral("用户已经存在！"));
        return;
    }
    if (!passwordAcceptable())
        return;
    // This step can write to the server, so it comes after every check of the input: a refused
    // entry leaves no new item behind.
    if (!RVLTrVw->node(kOperatorItem)) {
        // A user database without the item: make it on the server, so the
        // save has somewhere to write the new operator.
        const QPointer<Userfrm> self(this);
        // The count is compared after the call to tell two failures apart. If it was 2 and is now
        // 3, the result is unconfirmed and the item may exist; if it is still 2, the item was not
        // made.
        const int unconfirmed = m_store.unconfirmed();
        const int created = m_store.CreateItem(m_database, kOperatorItem);
        if (!self)
            return;
        if (created != 0 && m_store.unconfirmed() != unconfirmed) {
            // Made or not, the next add finds it listed or makes it.
            TellSaveUnconfirmed(this);
            return;
        }
        // The item's node is added to the tree only after the server has made the item, so the
        // tree does not show a parent the save could not write under.
        if (created != 0 || !RVLTrVw->addNode(QString(), kOperatorItem, kOperatorItem)) {
            tell(kNoItemText);
            return;
        }
    }
    if (!RVLTrVw->addNode(kOperatorItem, recordKey, id))
        return;
    // A new operator gets the rights the list shows, none the last shown operator held elsewhere.
    tavo::ParseRecordNodes(*RVLTrVw, recordKey, boxFields(RightsFromSelection(selection(), QString())).text(), 10);
    // The mark records the operator as new for the later save; until then the record exists only
    // in this tree.
    tavo::MarkRecordNode(*RVLTrVw, tavo::kAddMark, recordKey);
    CmdFile->setEnabled(true);
    // The entry is written when the tree changes, not when the save succeeds. Modifying and
    // deleting log in the same way.
    CurrentLogin().SaveLogRec(QStringLiteral("增加用户"), QStringLiteral("用户信息：") + recordKey);
}

void Userfrm::CmdModify_Click()
{
    const tavo::TreeNode* selected = RVLTrVw->selectedNode();
    if (!selected) {
        tell(QStringLiteral("请先选择要修改内容的用户"));
        return;
    }
    const QString recordKey = tavo::RecordKeyOf(selected->key());
    if (!recordKey.contains(QLatin1Char(' ')))
        return;
    // The ID is part of the key, so it cannot change in place. The test also stops a mix-up: with
    // operator B selected while the boxes still show A, the IDs differ and A's values are not
    // written into B.
    if (UserID->text() != UserIdOf(recordKey)) {
        tell(QStringLiteral("如果要修改用户名，请删除重建！"));
        return;
    }
    // A record that could not be read in full must not be rebuilt from what the tree holds.
    if (!tavo::IsRecordEditable(*RVLTrVw, recordKey)) {
        tell(tavo::kRecordNotEditableText);
        return;
    }
    if (!passwordAcceptable())
        return;
    // The rights granted elsewhere are those of the record changed, whichever operator was shown last.
    const QString record = tavo::BuildRecordText(*RVLTrVw, recordKey);
    using tavo::auth::OperatorRecord;
    // The base is the rights in the selected record and not m_shownRights, so rights without a row
    // in the list stay with their own operator.
    const QString rights =
        RightsFromSelection(selection(), OperatorRecord::fieldValue(record, OperatorRecord::kRights));
    // The box fields are merged into the record's present text instead of replacing it as a whole.
    const QString merged = boxFields(rights).mergedInto(record);
    tavo::ParseRecordNodes(*RVLTrVw, recordKey, merged, 10);
    tavo::MarkRecordNode(*RVLTrVw, tavo::kModifyMark, recordKey);
    tell(QStringLiteral("用户信息已经修改！退出前请注意执行保存操作！"), kPrompt);
    CmdFile->setEnabled(true);
    CurrentLogin().SaveLogRec(QStringLiteral("修改用户信息"), QStringLiteral("用户信息：") + recordKey);
}

void Userfrm::cmdDel_Click()
{
    const tavo::TreeNode* selected = RVLTrVw->selectedNode();
    // Exactly one blank marks an operator's own node, such as "ITEM A01". The item's node has none
    // and is refused, as is a deeper key with more, so a single field cannot be deleted here.
    if (!selected || selected->key().count(QLatin1Char(' ')) != 1)
        return;
    // The key is copied because the deletion removes the node that selected points to, and the log
    // entry needs the key afterwards.
    const QString key = selected->key();
    if (Messages().showMessage(QStringLiteral("这是一个含有许多信息的记录，真的要删除吗？"), QStringLiteral("注  意"),
                               MsgButtons::YesNo, MsgIcon::Question, this) != MsgAnswer::Yes)
        return;
    // A result other than 0 means nothing to save or log.
    if (tavo::DeleteSelectedNode(*RVLTrVw) != 0)
        return;
    CmdFile->setEnabled(true);
    CurrentLogin().SaveLogRec(QStringLiteral("删除用户"), QStringLiteral("用户信息：") + key);
}

void Userfrm::CmdFile_Click()
{
    // A close meanwhile waits for the save's end (WindowBusy).
    const WindowBusy busy(this);
    const QPointer<Userfrm> self(this);
    // Disabled before the save starts, so a second click cannot begin another one while events
    // run. A failure enables it again; after a success the next change does.
    CmdFile->setEnabled(false);
    m_busy = true;
    QStringList failed;
    // Compared after the save: a changed count means some writes were not confirmed, which gets
    // its own message instead of the list of failed records.
    const int unconfirmed = m_store.unconfirmed();
    const int failures = tavo::SaveTreeChanges(*RVLTrVw, m_database, &failed);
    if (!self)
        return;
    m_busy = false;
    if (failures == 0) {
        tell(QStringLiteral("用户信息清单已经保存成功！"), kPrompt);
        return;
    }
    // The marks stay: saving again writes the same records whole.
    if (m_store.unconfirmed() != unconfirmed)
        TellSaveUnconfirmed(this);
    else
        tell(kSaveFailedText + failed.join(QStringLiteral("、")));
    CmdFile->setEnabled(true);
}

void Userfrm::CmdPrint_Click()
{
    const QPointer<Userfrm> self(this);
    CmnQuery& query = CmnQuery::Instance();
    query.DateFrm()->setEnabled(false);
    query.SetDefaultDates();
    query.setWindowIcon(windowIcon());
    query.setWindowTitle(QStringLiteral("请输入用户信息查询组合条件"));
    // The password is no field to query nor a column to list.
    query.SetFields({CmnQuery::kKeyField, QStringLiteral("姓名"), QStringLiteral("部门"), QStringLiteral("IP地址"),
                     QStringLiteral("岗位码")});
    query.ShowModal();
    // The query window can be closed for good while it is modal. Loaded() is asked first and the
    // instance fetched anew, since the reference above may no longer be valid.
    if (!self || !CmnQuery::Loaded())
        return;
    const QString conditions = CmnQuery::Instance().Tag();
    // Without conditions there is nothing to search for, and the result window is not opened.
    if (conditions.isEmpty())
        return;

    m_busy = true;
    CmnGrd& grd = CmnGrd::Instance();
    grd.show();
    FlexGrid* grid = grd.Grd();
    grid->Clear();
    // There are four columns for five query fields: the key can be asked for but is not listed.
    grid->SetCols(4);
    grid->SetRows(1);
    const QStringList captions = {QStringLiteral("姓名"), QStringLiteral("部门"), QStringLiteral("IP地址"),
                                  QStringLiteral("岗位码")};
    for (int col = 0; col < captions.size(); ++col)
        grid->SetTextMatrix(0, col, captions.at(col));
    int aborted = 0;
    CmnQuery::Instance().CmnSearch(m_database, kOperatorItem, conditions, -1, aborted);
    // Waiting events run here, so a close of this window or of the result window takes effect
    // before the two tests that follow.
    YieldEvents();
    if (!self)
        return;
    m_busy = false;
    // The result window may have been closed during the search; grd and grid are then no longer
    // usable, so the instance is fetched again below.
    if (!CmnGrd::Loaded())
        return;
    CmnGrd& shown = CmnGrd::Instance();
    // It was open without blocking while the search ran. Qt applies a change to modal only to a
    // hidden window, so it is hidden before ShowModal.
    shown.hide();
    if (aborted == kSearchUnread)
        return;  // told by the search
    // Row 0 holds the captions, so one row means no match. A search that was broken off gets the
    // same message, even if it had found some rows.
    if (shown.Grd()->Rows() <= 1 || aborted != 0) {
        tell(QStringLiteral("没有找到满足条件的信息！"), QStringLiteral("重新查询"));
        return;
    }
    shown.SetTimer1Tag(kCmdCheck);
    shown.ShowModal();
    CmnGrd::Unload();
}

}  // namespace hostra

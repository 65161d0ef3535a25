/*
 * Edits the operators of the user database through a tree and seven text boxes. Form_Load fills
 * the tree from the database, and a double click copies one operator's record from the tree into
 * the boxes. Adding, changing and deleting alter the tree alone and enable the save button;
 * Save_cmd_Click then hands the tree to SaveTreeChanges. UserID holds the part of the record key
 * after the blank, while the other six boxes are matched by position with kUserFieldNames.
 */
#include "server/ui/Userfrm.h"

#include "server/store/RecordStore.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"
#include "shared/text/TimeStamp.h"
#include "shared/tree/DatabaseTree.h"
#include "shared/ui/MessageSink.h"
#include "shared/ui/qt/EditorKeys.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavo {

using ui::Messages;
using ui::MsgAnswer;
using ui::MsgButtons;
using ui::MsgIcon;

namespace {

// Returns the widget under its own type, so that creating, naming and assigning it fit in one
// expression.
template <typename W>
W* Named(W* widget, const QString& name)
{
    widget->setObjectName(name);
    return widget;
}

}  // namespace

Userfrm::Userfrm(RecordStore& store, QWidget* owner)
    : QWidget(owner, Qt::Window), m_store(store), m_bindings(store)
{
    buildWindow();
}

Userfrm::~Userfrm()
{
    // The tree goes first, quietly, while the window and the bindings it
    // reads through still exist.
    RVLTrVw->disconnect(this);
    // Left to ~QWidget, this child would be deleted only after the member m_bindings was already
    // destroyed.
    delete RVLTrVw;
}

Userfrm* Userfrm::Open(RecordStore& store, QWidget* owner)
{
    if (owner) {
        // Only direct children count, so an editor that belongs to a nested widget is not taken
        // for this owner's. Without an owner there is nothing to search and each call makes a new
        // window.
        if (auto* open = owner->findChild<Userfrm*>(QString(), Qt::FindDirectChildrenOnly)) {
            open->show();
            open->raise();
            open->activateWindow();
            return open;
        }
    }
    auto* window = new Userfrm(store, owner);
    // A close that closeEvent ignores does not delete the window, so closing it during a load
    // leaves the object alive.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->Form_Load();
    return window;
}

void Userfrm::buildWindow()
{
    setObjectName(QStringLiteral("Userfrm"));
    setWindowTitle(kCaption);

    RVLTrVw = Named(new DatabaseTree(m_bindings), QStringLiteral("RVLTrVw"));
    RVLTrVw->setMinimumSize(260, 320);

    UserID = Named(new QLineEdit, QStringLiteral("UserID"));
    UserPass = Named(new QLineEdit, QStringLiteral("UserPass"));
    UserPass->setEchoMode(QLineEdit::Password);
    UserPass->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));  // "*"
    UserName = Named(new QLineEdit, QStringLiteral("UserName"));
    UserPriv = Named(new QLineEdit, QStringLiteral("UserPriv"));
    UserIP = Named(new QLineEdit, QStringLiteral("UserIP"));
    UserMAC = Named(new QLineEdit, QStringLiteral("UserMAC"));
    UserTC = Named(new QLineEdit, QStringLiteral("UserTC"));

    auto* boxes = new QFormLayout;
    boxes->addRow(protocol::arg::kUserName, UserID);  // the name the login sends it under
    boxes->addRow(QStringLiteral("用户密码"), UserPass);
    boxes->addRow(QStringLiteral("用户姓名"), UserName);
    boxes->addRow(QStringLiteral("用户权限"), UserPriv);
    boxes->addRow(QStringLiteral("用户IP"), UserIP);
    boxes->addRow(QStringLiteral("用户MAC"), UserMAC);
    boxes->addRow(QStringLiteral("限制时段"), UserTC);

    Add_record = Named(new QPushButton(QStringLiteral("增加用户")), QStringLiteral("Add_record"));
    Del_record = Named(new QPushButton(QStringLiteral("删除用户")), QStringLiteral("Del_record"));
    Modify_field = Named(new QPushButton(QStringLiteral("修改内容")), QStringLiteral("Modify_field"));
    Save_cmd = Named(new QPushButton(QStringLiteral("保存")), QStringLiteral("Save_cmd"));
    // Stays off until an edit has changed the tree.
    Save_cmd->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {Add_record, Del_record, Modify_field, Save_cmd})
        buttons->addWidget(b);

    auto* right = new QVBoxLayout;
    right->addLayout(boxes);
    right->addStretch();
    right->addLayout(buttons);
    // Installed on this window, the layout also makes the window the parent of the widgets in the
    // nested layouts, which were created without one.
    auto* columns = new QHBoxLayout(this);
    columns->addWidget(RVLTrVw, 1);
    columns->addLayout(right, 1);

    // Both signals are needed: itemClicked also comes for the item that is already current, and
    // currentItemChanged also comes when the keyboard moves the selection.
    connect(RVLTrVw, &QTreeWidget::itemClicked, this, [this] { RVLTrVw_Click(); });
    connect(RVLTrVw, &QTreeWidget::currentItemChanged, this, [this] { RVLTrVw_Click(); });
    connect(RVLTrVw, &QTreeWidget::itemDoubleClicked, this, [this] { RVLTrVw_DblClick(); });
    connect(Add_record, &QPushButton::clicked, this, &Userfrm::Add_record_Click);
    connect(Del_record, &QPushButton::clicked, this, &Userfrm::Del_record_Click);
    connect(Modify_field, &QPushButton::clicked, this, &Userfrm::Modify_field_Click);
    connect(Save_cmd, &QPushButton::clicked, this, &Userfrm::Save_cmd_Click);

    RVLTrVw->installEventFilter(this);
    UserID->installEventFilter(this);
    UserIP->installEventFilter(this);
}

void Userfrm::Form_Load()
{
    // The name is taken once and Save_cmd_Click uses the same copy, so a later change of the
    // setting cannot send this tree into another database.
    m_database = m_store.settings().userDatabase();
    // A failure here leaves the tree showing whatever can be read.
    if (!m_store.DatabaseExists(m_database))
        m_store.CheckDatabasePath(TrimSpaces(m_database), DefaultUserDatabaseText(TimeStampNow()).chopped(2));
    // Shown before the tree is filled; closeEvent deals with a close that arrives while the tree
    // is still busy.
    show();
    LoadDatabaseTree(*RVLTrVw, m_database, 1);
}

void Userfrm::closeEvent(QCloseEvent* event)
{
    // Still filling the tree: ask the load to stop and stay open.
    if (RVLTrVw->busy()) {
        // The tag is the stop request to the running load. The close itself is not remembered
        // here, so the user has to close the window again afterwards.
        RVLTrVw->setTag(kAbortTag);
        event->ignore();
        return;
    }
    event->accept();
}

bool Userfrm::eventFilter(QObject* watched, QEvent* event)
{
    // The type test must come first, since the cast to QKeyEvent is valid only for key events. A
    // key that the editor handled is swallowed by returning true.
    if (event->type() == QEvent::KeyPress &&
        ui::OperatorEditorKey({RVLTrVw, UserID, UserIP}, watched, static_cast<const QKeyEvent*>(event),
                              [this] { RVLTrVw_DblClick(); }))
        return true;
    return QWidget::eventFilter(watched, event);
}

void Userfrm::showMessage(const QString& text)
{
    Messages().showMessage(text, QCoreApplication::applicationName(), MsgButtons::Ok, MsgIcon::Warning, this);
}

// The order of the boxes must follow kUserFieldNames, or values land under the wrong field names;
// RVLTrVw_DblClick relies on the same order. The password skips sanitizing because the login
// digest is computed from its exact characters.
auth::OperatorRecord Userfrm::boxFields() const
{
    const QLineEdit* boxes[] = {UserName, UserPass, UserPriv, UserIP, UserMAC, UserTC};
    auth::OperatorRecord fields;
    for (int i = 0; i < 6; ++i) {
        const QString text = boxes[i]->text();
        fields.set(kUserFieldNames[i], boxes[i] == UserPass ? text : SanitizeFieldText(text));
    }
    return fields;
}

void Userfrm::RVLTrVw_Click()
{
    EnableTreeMenus(this, *RVLTrVw);
    // Only a node without children is shown as "name = value" in the tool tip.
    const TreeNode* selected = RVLTrVw->selectedNode();
    if (selected && selected->childCount() == 0)
        RVLTrVw->setToolTip(selected->nodeText() + QStringLiteral(" = ") +
                            DisplayFieldValue(selected->nodeText(), selected->tag()));
}

// Works from any node inside a record, because RecordKeyOf leads back to the record's key. For
// "操作员定义 USER" the blank is at index 5 and the ID is "USER"; a key without a blank names no
// operator, and the boxes stay as they are.
void Userfrm::RVLTrVw_DblClick()
{
    const TreeNode* selected = RVLTrVw->selectedNode();
    if (!selected)
        return;
    const QString recordKey = RecordKeyOf(selected->key());
    const qsizetype blank = recordKey.indexOf(QLatin1Char(' '));
    if (blank < 0)
        return;
    UserID->setText(recordKey.mid(blank + 1));
    // Rebuilt from the tree, not read from the file, so the boxes also show changes that are not
    // saved yet.
    const QString record = BuildRecordText(*RVLTrVw, recordKey);
    QLineEdit* boxes[] = {UserName, UserPass, UserPriv, UserIP, UserMAC, UserTC};
    for (int i = 0; i < 6; ++i)
        boxes[i]->setText(auth::OperatorRecord::fieldValue(record, kUserFieldNames[i]));
}

// Every check on the input runs before addNode, so a refused entry leaves the tree untouched.
void Userfrm::Add_record_Click()
{
    // Upper case makes "user" and "USER" the same key, so the check for an existing user catches
    // both.
    const QString id = TrimBlanks(UserID->text()).toUpper();
    if (id.isEmpty())
        return;
    // The box gets the tidied ID because Modify_field_Click compares it exactly with the one in
    // the key.
    UserID->setText(id);
    // The ID serves as an element name in the database, like <USER> in the default text.
    if (!IsValidTagName(id)) {
        showMessage(auth::kBadUserIdText);
        return;
    }
    if (UserName->text().size() < 2) {
        showMessage(QStringLiteral("请输入用户姓名"));
        return;
    }
    const QString recordKey = auth::OperatorRecord::kItem + QLatin1Char(' ') + id;
    // Looks in the tree, so a user added but not yet saved also counts as existing.
    if (NodeExists(*RVLTrVw, recordKey)) {
        showMessage(QStringLiteral("用户已经存在！"));
        return;
    }
    if (!auth::IsAcceptablePassword(UserPass->text())) {
        showMessage(auth::kBadPasswordText);
        return;
    }
    // Without the item 操作员定义 in the tree the user has nowhere to go.
    if (!RVLTrVw->addNode(auth::OperatorRecord::kItem, recordKey, id))
        return;
    ParseRecordNodes(*RVLTrVw, recordKey, boxFields().text(), 10);
    MarkRecordNode(*RVLTrVw, kAddMark, recordKey);
    Save_cmd->setEnabled(true);
}

void Userfrm::Modify_field_Click()
{
    const TreeNode* selected = RVLTrVw->selectedNode();
    if (!selected) {
        showMessage(QStringLiteral("请先选择要修改内容的用户"));
        return;
    }
    const QString recordKey = RecordKeyOf(selected->key());
    const qsizetype blank = recordKey.indexOf(QLatin1Char(' '));
    if (blank < 0)
        return;
    // A single click selects another operator without refilling the boxes. Without this
    // comparison, loading USER, clicking a second operator and pressing the button would write
    // USER's fields into that second record.
    if (UserID->text() != recordKey.mid(blank + 1)) {
        showMessage(QStringLiteral("如果要修改用户名，请删除重建！"));
        return;
    }
    if (!IsRecordEditable(*RVLTrVw, recordKey)) {
        showMessage(kRecordNotEditableText);
        return;
    }
    if (!auth::IsAcceptablePassword(UserPass->text())) {
        showMessage(auth::kBadPasswordText);
        return;
    }
    // Starts from the record as it stands in the tree, so earlier unsaved changes are kept.
    const QString merged = boxFields().mergedInto(BuildRecordText(*RVLTrVw, recordKey));
    ParseRecordNodes(*RVLTrVw, recordKey, merged, 10);
    MarkRecordNode(*RVLTrVw, kModifyMark, recordKey);
    Save_cmd->setEnabled(true);
}

void Userfrm::Del_record_Click()
{
    const TreeNode* selected = RVLTrVw->selectedNode();
    // An operator's key is the item, one blank and the ID; a key with no blank or with several is
    // not a record and is ignored.
    if (!selected || selected->key().count(QLatin1Char(' ')) != 1)
        return;
    if (Messages().showMessage(QStringLiteral("这是一个含有许多信息的记录，真的要删除吗？"), QStringLiteral("注  意"),
                               MsgButtons::YesNo, MsgIcon::Question, this) != MsgAnswer::Yes)
        return;
    // 0 means the node was deleted; only then is there something to save.
    if (DeleteSelectedNode(*RVLTrVw) == 0)
        Save_cmd->setEnabled(true);
}

void Userfrm::Save_cmd_Click()
{
    // Switched off before saving starts and left off when everything was stored. If records
    // failed, it comes back on so that the user can try again.
    Save_cmd->setEnabled(false);
    QStringList failed;
    if (SaveTreeChanges(*RVLTrVw, m_database, &failed) == 0)
        return;
    showMessage(kSaveFailedText + failed.join(QStringLiteral("、")));
    Save_cmd->setEnabled(true);
}

}  // namespace tavo

/*
 * Loads a print-format database into a tree, lets the operator change field values there and
 * writes the changes back. The constructor fills the name list; picking a name loads its tree,
 * opening a tree node copies the field into the two boxes, and the modify button puts the typed
 * value into the tree only. The save button then writes the tree to the path it was loaded from.
 * That button's enabled state doubles as the mark for unsaved changes, and m_loading keeps load,
 * save and close from running into each other.
 */
#include "client/print/PrtForm.h"

#include "client/common/rules/CellText.h"
#include "client/common/ui/ListHelpers.h"
#include "client/common/ui/SaveUnconfirmed.h"
#include "client/common/ui/WindowBusy.h"
#include "client/core/ProtocolApi.h"
#include "client/common/ui/RVLView.h"
#include "shared/text/TextUtil.h"
#include "shared/tree/DatabaseTree.h"
#include "shared/ui/MessageSink.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace hostra {

namespace {

// Bounds the name query in the constructor, so that a source that never returns an empty name
// cannot keep the window from opening.
constexpr int kMaxDatabases = 1000;

bool IsEnter(const QKeyEvent* key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

void Tell(const QString& text, QWidget* parent)
{
    tavo::ui::Messages().showMessage(text, QApplication::applicationName(), tavo::ui::MsgButtons::Ok,
                                     tavo::ui::MsgIcon::None, parent);
}

}  // namespace

PrtForm::PrtForm(tavo::TreeStore& store, QWidget* owner) : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("PrtForm"));
    setWindowTitle(QStringLiteral("打印格式设定"));
    // An accepted close deletes the window, so callers must not use their pointer to it
    // afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    if (owner)
        setWindowIcon(owner->windowIcon());

    auto* frame = new QGroupBox(this);
    frame->setObjectName(QStringLiteral("Frame1"));
    m_fmtFile = new QComboBox(frame);
    m_fmtFile->setObjectName(QStringLiteral("FmtFile"));
    m_fmtFile->setEditable(true);
    m_fmtFile->setInsertPolicy(QComboBox::NoInsert);
    m_fmtFile->setToolTip(QStringLiteral("系统中打印格式文件清单"));
    m_fldName = new QLineEdit(frame);
    m_fldName->setObjectName(QStringLiteral("FldName"));
    m_fldValue = new QLineEdit(frame);
    m_fldValue->setObjectName(QStringLiteral("FldValue"));
    m_modifyField = new QPushButton(QStringLiteral("修改内容"), frame);
    m_modifyField->setObjectName(QStringLiteral("Modify_field"));
    m_modifyField->setToolTip(QStringLiteral("用当前参数框中的内容替换当前选中的参数"));
    m_saveCmd = new QPushButton(QStringLiteral("保存"), frame);
    m_saveCmd->setObjectName(QStringLiteral("Save_cmd"));
    m_saveCmd->setToolTip(QStringLiteral("保存所有修改"));
    m_saveCmd->setEnabled(false);
    m_tree = new tavo::DatabaseTree(store, this);
    m_tree->setObjectName(QStringLiteral("RVLTrVw"));

    auto* grid = new QGridLayout(frame);
    const std::pair<const char*, QWidget*> rows[3] = {
        {"格式文件名称", m_fmtFile}, {"参数名称", m_fldName}, {"参数内容", m_fldValue}};
    for (int i = 0; i < 3; ++i) {
        auto* label = new QLabel(QString::fromUtf8(rows[i].first), frame);
        label->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        grid->addWidget(label, i, 0);
        grid->addWidget(rows[i].second, i, 1);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_modifyField);
    buttons->addWidget(m_saveCmd);
    grid->addLayout(buttons, 3, 0, 1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addWidget(m_tree, 1);

    m_folder = ParaTexts().Text(QStringLiteral("DygsLj"));
    try {
        ProtocolApi& api = Protocol();
        for (int n = 1; n <= kMaxDatabases; ++n) {
            const QString name = api.GetDatabaseName(m_folder, QStringLiteral("*.rvl"), n);
            if (name.isEmpty())
                break;
            m_fmtFile->addItem(name);
        }
    } catch (...) {
        // A list that cannot be read stays as far as it came.
    }
    // Adding to an empty combo box selects its first entry; -1 undoes that, so no format looks
    // chosen before one is loaded.
    m_fmtFile->setCurrentIndex(-1);
    SetComboDropHeight(this, m_fmtFile);

    connect(m_fmtFile, &QComboBox::activated, this, &PrtForm::FmtFile_Click);
    connect(m_tree, &QTreeWidget::itemClicked, this, &PrtForm::RVLTrVw_Click);
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, &PrtForm::RVLTrVw_Open);
    connect(m_modifyField, &QPushButton::clicked, this, &PrtForm::Modify_field_Click);
    connect(m_saveCmd, &QPushButton::clicked, this, &PrtForm::Save_cmd_Click);
    m_fmtFile->installEventFilter(this);
    m_tree->installEventFilter(this);
}

PrtForm::~PrtForm() = default;

void PrtForm::FmtFile_Click()
{
    const QString name = TrimBlanks(m_fmtFile->currentText());
    if (name.isEmpty() || m_loading)
        return;
    // The load may outlast the window, for instance when its owner is destroyed meanwhile, so no
    // member is touched after it until this guard has been checked.
    const QPointer<PrtForm> self(this);
    m_loading = true;
    m_fmtFile->setEnabled(false);
    m_path = m_folder + name;
    m_tree->setTag(QString());  // a stop asked of an earlier load is spent
    tavo::LoadDatabaseTree(*m_tree, m_path, 1);
    if (!self)
        return;
    m_fmtFile->setEnabled(true);
    m_loading = false;
    // What it could not read is neither shown as absent nor editable.
    if (m_tree->readFailed())
        tavo::ui::Messages().showMessage(m_path + QStringLiteral("：打印格式读取失败，请重新选择！"),
                                         QStringLiteral("错误"), tavo::ui::MsgButtons::Ok, tavo::ui::MsgIcon::None,
                                         this);
}

void PrtForm::RVLTrVw_Click()
{
    tavo::EnableTreeMenus(this, *m_tree);
    const tavo::TreeNode* node = m_tree->selectedNode();
    // Only a leaf gets a tooltip, and its value passes through ShownFieldValue, so a password
    // appears there masked.
    if (node && node->childCount() == 0)
        m_tree->setToolTip(node->nodeText() + QStringLiteral(" = ") + ShownFieldValue(node->nodeText(), node->tag()));
}

void PrtForm::RVLTrVw_Open()
{
    QString name;
    QString value;
    if (tavo::GetSelectedNode(*m_tree, name, value) == 0)
        return;
    m_fldName->setText(name);
    m_fldValue->setText(ShownFieldValue(name, value));
}

void PrtForm::Modify_field_Click()
{
    QString name;
    QString value;
    const int kind = tavo::GetSelectedNode(*m_tree, name, value);
    if (kind == 0)
        return;
    // The boxes are filled on opening, not on selecting, so they can belong to another node. With
    // field A opened and B selected afterwards, the name A differs from B and the value of B stays
    // untouched.
    if (m_fldName->text() != name) {
        Tell(kNameMismatchText, this);
        return;
    }
    // Compared before SanitizeFieldText runs. Where shown text and stored value are equal the test
    // fails and even an unchanged value goes on to ModifyNodeValue; only a mask that differs from
    // the stored value returns early.
    const QString typed = m_fldValue->text();
    // A password's box shows a mask; the mask left as it is changes nothing.
    if (typed == ShownFieldValue(name, value) && typed != value)
        return;
    // Results other than 0 and -4 are passed over silently and leave the save button as it was.
    const int result = tavo::ModifyNodeValue(*m_tree, tavo::SanitizeFieldText(typed));
    if (result == -4)
        Tell(tavo::kRecordNotEditableText, this);
    else if (result == 0)
        m_saveCmd->setEnabled(true);
}

void PrtForm::Save_cmd_Click()
{
    // A close meanwhile waits for the save's end (WindowBusy).
    const WindowBusy busy(this);
    if (TrimBlanks(m_fmtFile->currentText()).isEmpty() || m_path.isEmpty() || m_loading || m_tree->busy())
        return;
    const QPointer<PrtForm> self(this);
    m_saveCmd->setEnabled(false);
    // The database the tree was loaded from, whatever FmtFile shows by now.
    const int unconfirmed = m_tree->store().unconfirmed();
    const int failures = tavo::SaveTreeChanges(*m_tree, m_path);
    if (!self)
        return;
    if (failures > 0) {
        // The marks stay: saving again writes the same records whole.
        m_saveCmd->setEnabled(true);
        // A counter that moved during this save means some write got no confirmation, which is
        // told differently from a plain failure.
        if (m_tree->store().unconfirmed() != unconfirmed)
            TellSaveUnconfirmed(this);
        else
            Tell(kSaveFailedText, this);
    }
}

void PrtForm::Form_Deactivate()
{
    // Unsaved changes keep the editor open; the operator decides on a close.
    if (m_saveCmd->isEnabled())
        return;
    close();
}

bool PrtForm::event(QEvent* event)
{
    if (event->type() == QEvent::WindowDeactivate && isVisible()) {
        // The base class handles the event first and its result is kept, because the close may
        // schedule the window's deletion. The isVisible test keeps a deactivation of an already
        // hidden window from closing it again.
        const bool handled = QWidget::event(event);
        Form_Deactivate();
        return handled;
    }
    return QWidget::event(event);
}

bool PrtForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (watched == m_tree) {
            if (IsEnter(key))
                RVLTrVw_Open();
            return true;  // every other key in the tree is swallowed
        }
        // The text is taken as typed, so a name missing from the list can be loaded too. The Enter
        // ends here; passed on, the combo box could act on it as well and start a second load.
        if (watched == m_fmtFile && IsEnter(key)) {
            FmtFile_Click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PrtForm::closeEvent(QCloseEvent* event)
{
    if (m_loading || m_tree->busy()) {
        // The tag asks a running load to stop. The close itself is refused, since accepting it
        // would delete the tree while the load is still working on it.
        m_tree->setTag(tavo::kAbortTag);
        event->ignore();
        return;
    }
    if (m_saveCmd->isEnabled() &&
        tavo::ui::Messages().showMessage(kDiscardText, QApplication::applicationName(), tavo::ui::MsgButtons::YesNo,
                                         tavo::ui::MsgIcon::Question, this) != tavo::ui::MsgAnswer::Yes) {
        event->ignore();
        return;
    }
    event->accept();
}

}  // namespace hostra

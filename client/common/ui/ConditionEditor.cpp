/*
 * Builds the condition box of the query windows and turns its four boxes into rows of a list.
 * AddCondition tests the boxes, offers the standard form of a date or time, and lets
 * CheckConditionRow decide on the finished row. The grid is the only store of the conditions: row
 * 0 holds the captions, so whatever reads the list must allow for that row. eventFilter steers the
 * keyboard through the boxes and can start an add itself. BuildConditionCommands makes the buttons
 * apart from the box and ties no add, clear or search action to them.
 */
#include "client/common/ui/ConditionEditor.h"

#include "client/common/rules/CmnQueryRules.h"
#include "client/common/rules/QueryCondition.h"
#include "client/common/ui/GridFit.h"
#include "client/common/ui/ListHelpers.h"
#include "client/common/ui/PromptWindowApi.h"
#include "client/widgets/FlexGrid.h"
#include "shared/ui/MessageSink.h"

#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QStyle>

namespace hostra {

namespace {

const QString kNotice = QStringLiteral("注意");

QComboBox* NewCombo(QWidget* parent, const char* name, bool editable)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    combo->setEditable(editable);
    // By default an editable combo box puts typed text into its list on Enter. Here AddCondition
    // adds the target itself, after a possible change to the standard form.
    if (editable)
        combo->setInsertPolicy(QComboBox::NoInsert);
    return combo;
}

bool IsEnter(const QKeyEvent* key)
{
    // Qt reports the main key as Key_Return and the one on the keypad as Key_Enter.
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

}  // namespace

ConditionEditor::ConditionEditor(const Options& options, QWidget* parent)
    : QGroupBox(options.title, parent), m_options(options)
{
    setObjectName(QStringLiteral("Zhcxtj"));
    m_rlt = NewCombo(this, "Rlt", false);
    m_rlt->addItems({QStringLiteral("并且"), QStringLiteral("或者")});
    m_rlt->setCurrentIndex(0);
    m_fld = NewCombo(this, "Fld", false);
    m_cnd = NewCombo(this, "Cnd", false);
    for (const QueryOperatorEntry& entry : QueryOperatorEntries())
        m_cnd->addItem(entry.word);
    // Adding entries to an empty combo box selects the first one. Without this reset an operator
    // would seem chosen before anyone picked it.
    m_cnd->setCurrentIndex(-1);
    m_vl = NewCombo(this, "Vl", true);
    m_condGrd = new FlexGrid(this);
    m_condGrd->setObjectName(QStringLiteral("CondGrd"));
    if (!options.listToolTip.isEmpty())
        m_condGrd->setToolTip(options.listToolTip);
    auto* layout = new QGridLayout(this);
    layout->addWidget(m_rlt, 0, 0);
    layout->addWidget(m_fld, 0, 1);
    layout->addWidget(m_cnd, 0, 2);
    layout->addWidget(m_vl, 0, 3);
    layout->addWidget(m_condGrd, 1, 0, 1, 4);

    m_condGrd->SetCols(4);
    m_condGrd->SetRows(1);
    m_condGrd->SetFixedRows(options.captionRowFixed ? 1 : 0);
    m_condGrd->SetFixedCols(0);
    const QString heads[4] = {QStringLiteral("关系"), QStringLiteral("对象"), QStringLiteral("条件"), QStringLiteral("目标")};
    for (int c = 0; c < 4; ++c)
        m_condGrd->SetTextMatrix(0, c, heads[c]);
    if (options.tallDropDowns) {
        for (QComboBox* list : {m_fld, m_cnd, m_vl})
            SetComboDropHeight(parent, list);
    }
    // The filter sees a key before the box does, so a key it uses up cannot change the box's
    // choice.
    for (QComboBox* box : {m_rlt, m_fld, m_cnd, m_vl})
        box->installEventFilter(this);
}

QList<QStringList> ConditionEditor::Rows() const
{
    return m_condGrd->Matrix().Texts();
}

bool ConditionEditor::HasConditions() const
{
    // The captions count as one row, so a list without conditions has Rows() == 1.
    return m_condGrd->Rows() > 1;
}

bool ConditionEditor::CanAdd() const
{
    return ConditionComplete(m_fld->currentText(), m_cnd->currentText(), m_vl->currentText());
}

void ConditionEditor::AddCondition()
{
    // A field and an operator are required; the target may be empty only when the operator needs
    // none.
    if (m_cnd->currentText().isEmpty() || m_fld->currentText().isEmpty() ||
        (m_vl->currentText().isEmpty() && OperatorNeedsTarget(m_cnd->currentText())))
        return;
    QWidget* owner = window();
    const QString typed = m_vl->currentText();
    // The question comes up only when a standard form exists and differs from the typed text.
    // Cancel keeps the text as typed, and the add goes on with it.
    if (const std::optional<QString> standard = NormaliseDateTime(typed); standard && *standard != typed) {
        const tavo::ui::MsgAnswer answer = tavo::ui::Messages().showMessage(
            QStringLiteral("您输入的可能是不标准的日期/时间参数，需要规范为标准形式吗？"),
            QStringLiteral("自动日期时间格式调整"), tavo::ui::MsgButtons::OkCancel, tavo::ui::MsgIcon::Question, owner);
        if (answer == tavo::ui::MsgAnswer::Ok)
            m_vl->setEditText(*standard);
    }
    // The box is read again because the answer may have replaced its text.
    const QString target = m_vl->currentText();
    // A new target joins Vl's list for later picking, even if the row is refused below. The whole
    // text is compared with its case, so "ab" and "AB" become two entries.
    if (!target.isEmpty() && m_vl->findText(target, Qt::MatchFixedString | Qt::MatchCaseSensitive) < 0) {
        m_vl->addItem(target);
        m_vl->setEditText(target);
    }
    const QStringList cells = {m_rlt->currentText(), m_fld->currentText(), m_cnd->currentText(), target};
    switch (CheckConditionRow(Rows(), cells)) {
    case ConditionRowCheck::TooMany:
        PromptWindowApi::PopupMsg(owner, QStringLiteral("103"), QStringLiteral("最多100个条件！"),
                                  m_options.alertSeconds, kNotice);
        break;
    case ConditionRowCheck::Duplicate:
        PromptWindowApi::PopupMsg(owner, QStringLiteral("103"), QStringLiteral("完全重复的条件！"),
                                  m_options.alertSeconds, kNotice);
        break;
    case ConditionRowCheck::Accepted: {
        // Rows() counts the captions, so the old count is the new row's index: with two conditions
        // it is 3, the grid grows to 4 rows, and the condition goes into row 3.
        const int row = m_condGrd->Rows();
        m_condGrd->SetRows(row + 1);
        if (!m_options.captionRowFixed)
            m_condGrd->SetFixedRows(1);
        m_condGrd->Matrix().SetRowTexts(row, cells);
        // The relation returns to its first entry, while the other boxes become empty, so the next
        // condition must be picked afresh.
        m_rlt->setCurrentIndex(0);
        m_fld->setCurrentIndex(-1);
        m_cnd->setCurrentIndex(-1);
        m_vl->setCurrentIndex(-1);
        m_vl->clearEditText();
        break;
    }
    }
    AutoFitGrid(*m_condGrd);
}

bool ConditionEditor::eventFilter(QObject* watched, QEvent* event)
{
    auto* box = qobject_cast<QComboBox*>(watched);
    if (event->type() != QEvent::KeyPress || !box)
        return QGroupBox::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // Tab and Backtab pass through; otherwise the keyboard could not leave a box in the usual way.
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
        return false;
    if (box == m_vl) {
        if (!IsEnter(key))
            return false;
        // Adding from an empty target serves operators that need none. For the others AddCondition
        // returns without a change.
        if (!m_vl->currentText().isEmpty())
            focusNextChild();
        else if (m_options.enterInEmptyTargetAdds)
            AddCondition();
        else
            m_vl->showPopup();
        return true;
    }
    if (IsEnter(key)) {
        if (box->currentText().isEmpty())
            box->showPopup();
        else
            focusNextChild();
    }
    // Rlt, Fld and Cnd lose every other key press here, arrow keys and letters included.
    return true;
}

ConditionCommands BuildConditionCommands(QWidget* owner, bool captionsClickButtons)
{
    const QString addTip = QStringLiteral("将选泽搭配好的组合条件添加到条件清单中。双击条件清单就会删除指定的条件。");
    const QString clearTip = QStringLiteral("清空条件清单中的所有条件。");
    const QString searchTip = QStringLiteral("按照快速查询条件或组合查询条件开始执行查询。");
    ConditionCommands commands;
    // The row is created without a parent, so the caller has to place it in its own layout. The
    // button and caption pointers are still null until add fills them, so commands can be returned
    // only after that call.
    commands.layout = new PictureButtonRow;
    commands.layout->add(owner,
                         {
                             {commands.add, commands.addLb, "Add_cmd", QStyle::SP_FileDialogNewFolder, addTip,
                              QStringLiteral("增加条件"), "Add_lb"},
                             {commands.clear, commands.clearLb, "Clear_cmd", QStyle::SP_DialogResetButton, clearTip,
                              QStringLiteral("清空条件"), "Clear_lb"},
                             {commands.search, commands.searchLb, "Search_cmd", QStyle::SP_FileDialogContentsView,
                              searchTip, QStringLiteral("开始查询"), "Search_lb"},
                         },
                         true, captionsClickButtons);
    return commands;
}

}  // namespace hostra

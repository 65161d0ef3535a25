/*
 * Turns a changed status or department into a prefilled work-history entry once the operator
 * agrees. The box's tag supplies the old value and its text the new one; statusChosen and
 * departmentLeft compare the two, ask, and pass the boxes to prefill, which fills the entry fields
 * and runs the add. The focus handlers stand apart from this and only fill fields that are empty.
 */
#include "client/personnel/ui/StatusTransferRules.h"

#include "client/common/ui/QuickEntry.h"
#include "client/core/ClockService.h"
#include "client/core/LoginState.h"
#include "client/core/ParameterSet.h"
#include "client/personnel/ui/SubTableRowEditor.h"
#include "shared/ui/MessageSink.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPointer>
#include <QTabWidget>

namespace hostra {

namespace {

using tavo::ui::Messages;
using tavo::ui::MsgAnswer;
using tavo::ui::MsgButtons;
using tavo::ui::MsgIcon;

const QString kConfirmTitle = QStringLiteral("请确认");

// Leading and trailing spaces cut (other blanks stay).
QString CutSpaces(const QString& text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && text.at(from) == QLatin1Char(' '))
        ++from;
    while (to > from && text.at(to - 1) == QLatin1Char(' '))
        --to;
    return text.mid(from, to - from);
}

}  // namespace

// The controls are kept as plain pointers and used without null tests, so they must be set and
// must outlive this object. Only addHistory may be left empty.
StatusTransferRules::StatusTransferRules(StatusTransferControls controls) : m_c(std::move(controls)) {}

bool StatusTransferRules::ask(const QString& question) const
{
    return Messages().showMessage(question, kConfirmTitle, MsgButtons::YesNo, MsgIcon::None, m_c.owner) ==
           MsgAnswer::Yes;
}

// Any box that is not one of the two part-time departments is paired with the main post.
QComboBox* StatusTransferRules::postOf(QComboBox* department) const
{
    if (department == m_c.partDepartment1)
        return m_c.partPost1;
    if (department == m_c.partDepartment2)
        return m_c.partPost2;
    return m_c.post;
}

// The first status is remembered and offered as an entry; later ones are compared with it. With A
// remembered, choosing B asks, and going back to A asks nothing. A No leaves the chosen status in
// the box, whereas departmentLeft puts the old department back.
void StatusTransferRules::statusChosen()
{
    const QString chosen = m_c.status->currentText();
    const QString remembered = ComboTag(m_c.status);
    const QString name = m_c.name->text();
    if (remembered.isEmpty()) {
        // Remembered before the question, whatever the answer.
        SetComboTag(m_c.status, chosen);
        if (ask(QStringLiteral("是否要记录员工：%1 进入任职状态 %2?").arg(name, chosen)))
            prefill(m_c.department, m_c.post, QStringLiteral("工作状态进入 ") + chosen);
    } else if (remembered != chosen) {
        if (ask(QStringLiteral("是否要记录员工：%1 任职状态从 %2 变化到 %3?").arg(name, remembered, chosen)))
            prefill(m_c.department, m_c.post, QStringLiteral("工作状态从 %1 变化到 %2").arg(remembered, chosen));
    }
}

void StatusTransferRules::departmentLeft(QComboBox* box)
{
    const QString remembered = ComboTag(box);
    if (m_c.name->text().isEmpty() || m_c.number->text().isEmpty() || box->currentText() == remembered)
        return;
    const QString shown = CutSpaces(box->currentText());
    if (shown != box->currentText())
        SubTableRowEditor::SetFieldText(box, shown);
    // The first department is only remembered: with no earlier value there is no move to record.
    if (remembered.isEmpty()) {
        SetComboTag(box, shown);
        return;
    }
    const bool partTime = box != m_c.department;
    const QString name = m_c.name->text();
    const QString question = partTime
                                 ? QStringLiteral("是否调整员工的兼职岗位：%1 从 %2 改为 %3?").arg(name, remembered, shown)
                                 : QStringLiteral("是否要将员工：%1 从 %2 调往 %3?").arg(name, remembered, shown);
    // The question lets events run, and the box may be deleted before the answer arrives.
    const QPointer<QComboBox> alive(box);
    const MsgAnswer answer = Messages().askYesNoOrClose(question, kConfirmTitle, MsgIcon::None, m_c.owner);
    if (!alive)
        return;
    if (answer == MsgAnswer::Closed) {
        // Back to the box as chosen, undecided: leaving it asks again.
        box->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Yes keeps the new text in the box beside the old tag, and prefill needs both. No restores
    // the remembered text, so leaving the box again asks nothing.
    if (answer == MsgAnswer::Yes)
        prefill(box, postOf(box), partTime ? QStringLiteral("兼职岗位调整") : QStringLiteral("工作内部调动"));
    else
        SubTableRowEditor::SetFieldText(box, remembered);
}

// Values before the change come from the tags, values after it from the boxes: tag A with text B
// gives A as the old department and B as the new one. After a status change the department and
// post are usually the same on both sides. The add comes last because it works on the fields
// filled here.
void StatusTransferRules::prefill(QComboBox* department, QComboBox* post, const QString& remark)
{
    m_c.startDate->setDate(Clock().today());
    m_c.unit->setText(ParaTexts().Text(QStringLiteral("Yhdwmc")));
    m_c.fromDepartment->setText(ComboTag(department));
    m_c.remark->setText(remark);
    m_c.witness->setText(CurrentLogin().UserName());
    m_c.fromPost->setCurrentText(ComboTag(post));
    // A new post calls for pre-job training again.
    if (m_c.training->count() > 0)
        m_c.training->setCurrentIndex(0);
    m_c.toDepartment->setText(department->currentText());
    m_c.toPost->setText(post->currentText());
    m_c.tabs->setCurrentWidget(m_c.historyPage);
    if (m_c.addHistory)
        m_c.addHistory();
}

void StatusTransferRules::statusFocused()
{
    if (m_c.status->currentText().isEmpty())
        m_c.status->setCurrentText(kDefaultStatus);
}

void StatusTransferRules::toDepartmentFocused()
{
    if (m_c.toDepartment->text().isEmpty())
        m_c.toDepartment->setText(m_c.department->currentText());
}

void StatusTransferRules::toPostFocused()
{
    if (m_c.toPost->text().isEmpty())
        m_c.toPost->setText(m_c.post->currentText());
}

}  // namespace hostra

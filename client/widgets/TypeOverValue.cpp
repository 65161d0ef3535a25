#include "client/widgets/TypeOverValue.h"

#include "client/core/EventPump.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPointer>

namespace hostra {

namespace {

// Watches the box (the widget that takes the focus: the line edit, or the
// combo box around it) and the line edit that holds its text.
class TypeOver : public QObject {
    Q_OBJECT
public:
    TypeOver(QWidget& box, QLineEdit& edit) : QObject(&box), m_edit(&edit)
    {
        box.installEventFilter(this);
        // The clerk's own change comes with textEdited, just before
        // textChanged; any other change is the program's.
        connect(&edit, &QLineEdit::textEdited, this, [this] {
            m_edited = true;
            ++m_edits;
        });
        connect(&edit, &QLineEdit::textChanged, this, [this] {
            if (m_edited)
                m_edited = false;
            else
                select();
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            select();
        } else if (event->type() == QEvent::FocusIn) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason)
                select();
        }
        return QObject::eventFilter(watched, event);
    }

public:
    static TypeOver* Of(const QWidget* box)
    {
        return box ? box->findChild<TypeOver*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    }
    // How many changes the clerk has typed into the box.
    int edits() const { return m_edits; }

    void select()
    {
        if (m_edit && !m_edit->text().isEmpty())
            m_edit->selectAll();
    }

private:
    QPointer<QLineEdit> m_edit;
    bool m_edited = false;
    int m_edits = 0;
};

}  // namespace

void TypeOverValue(QLineEdit& box)
{
    new TypeOver(box, box);
}

void TypeOverValue(QComboBox& box)
{
    if (QLineEdit* edit = box.lineEdit())
        new TypeOver(box, *edit);
}

TypeOverAfter::TypeOverAfter(QLineEdit& box) : m_box(&box), m_edit(&box)
{
    if (const TypeOver* typeOver = TypeOver::Of(&box))
        m_edits = typeOver->edits();
}

TypeOverAfter::TypeOverAfter(QComboBox& box) : m_box(&box), m_edit(box.lineEdit())
{
    if (const TypeOver* typeOver = TypeOver::Of(&box))
        m_edits = typeOver->edits();
}

TypeOverAfter::~TypeOverAfter()
{
    if (!m_box || !m_edit || m_edit->text().isEmpty())
        return;
    // The clerk's keys, typed meanwhile or still held from the wait, stay
    // as typed: none is wiped by a selection.
    if (TypingHeldFor(m_box))
        return;
    if (const TypeOver* typeOver = TypeOver::Of(m_box); typeOver && typeOver->edits() != m_edits)
        return;
    m_edit->selectAll();
}

}  // namespace hostra

#include "TypeOverValue.moc"

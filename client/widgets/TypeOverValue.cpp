#include "client/widgets/TypeOverValue.h"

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
public:
    TypeOver(QWidget& box, QLineEdit& edit) : QObject(&box), m_edit(&edit)
    {
        box.installEventFilter(this);
        // The clerk's own change comes with textEdited, just before
        // textChanged; any other change is the program's.
        connect(&edit, &QLineEdit::textEdited, this, [this] { m_edited = true; });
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

private:
    void select()
    {
        if (m_edit && !m_edit->text().isEmpty())
            m_edit->selectAll();
    }

    QPointer<QLineEdit> m_edit;
    bool m_edited = false;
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

}  // namespace hostra

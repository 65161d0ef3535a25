#include "client/widgets/TypeOverValue.h"

#include "client/core/EventPump.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>

namespace hostra {

namespace {

// Watches the box (the widget that takes the focus: the line edit, or the
// combo box around it) and the line edit that holds its text (which a click
// reaches).
class TypeOver : public QObject {
    Q_OBJECT
public:
    TypeOver(QWidget& box, QLineEdit& edit) : QObject(&box), m_box(&box), m_edit(&edit)
    {
        box.installEventFilter(this);
        if (&edit != &box)
            edit.installEventFilter(this);
        // The clerk's own change comes with textEdited, just before
        // textChanged; any other change is the program's.
        connect(&edit, &QLineEdit::textEdited, this, [this] {
            m_edited = true;
            m_programValue = false;
            ++m_edits;
        });
        connect(&edit, &QLineEdit::textChanged, this, [this] {
            if (m_edited) {
                m_edited = false;
            } else {
                m_programValue = true;
                select();
            }
        });
    }

    static TypeOver* Of(const QWidget* box)
    {
        return box ? box->findChild<TypeOver*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    }
    // How many changes the clerk has typed into the box.
    int edits() const { return m_edits; }
    // Whether the value shown is the program's from now on (kept, proposed
    // or a loaded number) or a record's field.
    void takeAsProgramValue(bool program) { m_programValue = program; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_box && event->type() == QEvent::Show) {
            select();
        } else if (watched == m_box && event->type() == QEvent::FocusIn) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason)
                select();
            // The press that gave the focus comes next: it would put the
            // cursor where it was clicked and drop the selection.
            m_clickEntering = reason == Qt::MouseFocusReason;
            if (m_clickEntering)
                selectProgramValue();
        } else if (watched == m_box && event->type() == QEvent::FocusOut) {
            m_clickEntering = false;
        } else if (m_clickEntering && isLeftButton(event)) {
            // A click on a combo box's arrow opens its list as ever.
            if (watched != m_edit) {
                m_clickEntering = false;
                return QObject::eventFilter(watched, event);
            }
            // The click that entered the box, up to its release: the
            // program's value stays selected whole (a value the program puts
            // in meanwhile is selected as it comes).
            if (event->type() == QEvent::MouseButtonRelease)
                m_clickEntering = false;
            if (!showsProgramValue())
                return QObject::eventFilter(watched, event);
            selectProgramValue();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void select()
    {
        if (m_edit && !m_edit->text().isEmpty())
            m_edit->selectAll();
    }
    bool showsProgramValue() const { return m_programValue && m_edit && !m_edit->text().isEmpty(); }
    void selectProgramValue()
    {
        if (showsProgramValue())
            m_edit->selectAll();
    }
    static bool isLeftButton(const QEvent* event)
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            return static_cast<const QMouseEvent*>(event)->button() == Qt::LeftButton;
        case QEvent::MouseMove:
            return static_cast<const QMouseEvent*>(event)->buttons() & Qt::LeftButton;
        default:
            return false;
        }
    }

    QPointer<QWidget> m_box;
    QPointer<QLineEdit> m_edit;
    bool m_edited = false;
    // The value shown is the program's: put in, kept or loaded, not edited
    // by the clerk since.
    bool m_programValue = true;
    // A click is entering the box (its press and release still to come).
    bool m_clickEntering = false;
    int m_edits = 0;
};

}  // namespace

void TypeOverValue(QLineEdit& box)
{
    if (!TypeOver::Of(&box))
        new TypeOver(box, box);
}

void TypeOverValue(QComboBox& box)
{
    if (QLineEdit* edit = box.lineEdit(); edit && !TypeOver::Of(&box))
        new TypeOver(box, *edit);
}

bool TypesOver(const QWidget& box)
{
    return TypeOver::Of(&box) != nullptr;
}

void TakeAsProposal(QWidget& box)
{
    if (TypeOver* typeOver = TypeOver::Of(&box))
        typeOver->takeAsProgramValue(true);
}

void TakeAsRecordField(QWidget& box)
{
    if (TypeOver* typeOver = TypeOver::Of(&box))
        typeOver->takeAsProgramValue(false);
}

void TakeAs(const QList<QWidget*>& boxes, bool proposals)
{
    for (QWidget* box : boxes) {
        if (proposals)
            TakeAsProposal(*box);
        else
            TakeAsRecordField(*box);
    }
}

FollowingCopy::FollowingCopy(QLineEdit& copy, QLineEdit& source) : QObject(&copy), m_copy(&copy), m_source(&source)
{
    connect(&source, &QLineEdit::textChanged, this, [this] {
        if (m_following)
            follow();
    });
    // The clerk's own 工号, or a value the program put in for another reason.
    connect(&copy, &QLineEdit::textChanged, this, [this] {
        if (!m_copying)
            m_following = false;
    });
}

void FollowingCopy::copy()
{
    m_following = true;
    follow();
}

void FollowingCopy::stop()
{
    m_following = false;
}

void FollowingCopy::follow()
{
    if (!m_copy || !m_source)
        return;
    m_copying = true;
    m_copy->setText(m_source->text());
    m_copying = false;
}

TypeOverAfter::TypeOverAfter(QLineEdit& box) : TypeOverAfter(box, &box) {}

TypeOverAfter::TypeOverAfter(QComboBox& box) : TypeOverAfter(box, box.lineEdit()) {}

TypeOverAfter::TypeOverAfter(QWidget& box, QLineEdit* edit) : m_box(&box), m_edit(edit)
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
    TypeOver* typeOver = TypeOver::Of(m_box);
    if (typeOver && typeOver->edits() != m_edits)
        return;
    // The number names the record loaded: the program's, typed over
    // however the clerk comes back to it.
    if (typeOver)
        typeOver->takeAsProgramValue(true);
    m_edit->selectAll();
}

}  // namespace hostra

#include "TypeOverValue.moc"

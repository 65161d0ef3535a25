/*
 * Passes a left release inside the caption on to its button as a click.
 */
#include "client/widgets/CaptionLabel.h"

#include <QMouseEvent>

namespace hostra {

CaptionLabel::CaptionLabel(QWidget* parent) : QLabel(parent)
{
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
}

CaptionLabel::CaptionLabel(const QString& text, QAbstractButton* button, QWidget* parent) : CaptionLabel(parent)
{
    setText(text);
    m_button = button;
}

void CaptionLabel::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    // A press dragged off the caption does nothing; a destroyed button leaves m_button null.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_button &&
        m_button->isEnabled())
        m_button->click();
}

}  // namespace hostra

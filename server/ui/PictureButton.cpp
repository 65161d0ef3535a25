/*
 * Shows one of three pixmaps according to the mouse and repaints when the choice changes. Each
 * mouse handler first settles the picture through showHover, clearHover or setShowing and then
 * hands the event to QAbstractButton, which does the clicking. m_tag guards the hover, so repeated
 * moves over the button cost nothing.
 */
#include "server/ui/PictureButton.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>

namespace tavo {

PictureButton::PictureButton(QWidget* parent) : QAbstractButton(parent)
{
    // Moves must arrive with no button held: a release clears m_tag while the mouse is still over
    // the button, and the next move brings the hover picture back.
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

void PictureButton::setPictures(const QPixmap& normal, const QPixmap& hover, const QPixmap& pressed)
{
    m_normal = normal;
    m_hover = hover.isNull() ? normal : hover;
    m_pressed = pressed.isNull() ? normal : pressed;
    // The size hint follows the normal picture, so the layout has to ask for it again.
    updateGeometry();
    update();
}

QSize PictureButton::sizeHint() const
{
    // A 48 by 48 pixel picture with a device pixel ratio of 2 asks for 24 by 24.
    return m_normal.isNull() ? QSize(24, 24) : m_normal.deviceIndependentSize().toSize();
}

void PictureButton::setShowing(Showing showing)
{
    if (m_showing == showing)
        return;
    m_showing = showing;
    update();
}

void PictureButton::showHover()
{
    if (!m_tag.isEmpty() || !isEnabled())
        return;
    m_tag = QStringLiteral("1");
    setShowing(Showing::Hover);
}

void PictureButton::clearHover()
{
    if (m_tag.isEmpty())
        return;
    m_tag.clear();
    // A pressed picture stays until the release.
    if (m_showing == Showing::Hover)
        setShowing(Showing::Normal);
}

void PictureButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPixmap& picture = m_showing == Showing::Hover     ? m_hover
                             : m_showing == Showing::Pressed ? m_pressed
                                                             : m_normal;
    if (!isEnabled()) {
        painter.setOpacity(0.4);
    }
    painter.drawPixmap(rect(), picture);
}

void PictureButton::enterEvent(QEnterEvent* event)
{
    showHover();
    QAbstractButton::enterEvent(event);
}

void PictureButton::leaveEvent(QEvent* event)
{
    clearHover();
    QAbstractButton::leaveEvent(event);
}

void PictureButton::mouseMoveEvent(QMouseEvent* event)
{
    showHover();
    QAbstractButton::mouseMoveEvent(event);
}

void PictureButton::mousePressEvent(QMouseEvent* event)
{
    setShowing(Showing::Pressed);
    QAbstractButton::mousePressEvent(event);
}

void PictureButton::mouseReleaseEvent(QMouseEvent* event)
{
    // Cleared before the click runs: the click may hide the window.
    m_tag.clear();
    setShowing(Showing::Normal);
    QAbstractButton::mouseReleaseEvent(event);
}

}  // namespace tavo

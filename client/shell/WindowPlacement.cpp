#include "client/shell/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace hostra {

namespace {

// The outer rectangle: with its frame once shown; before that the size it
// will have, since a window is sized to its contents when first shown.
QRect OuterRect(QWidget* window)
{
    if (!window->isVisible() && !window->testAttribute(Qt::WA_Resized))
        window->adjustSize();
    return window->frameGeometry();
}

void MoveOuterTo(QWidget* window, const QRect& outer)
{
    // A window's position is that of its frame.
    if (outer.topLeft() != window->frameGeometry().topLeft())
        window->move(outer.topLeft());
}

}  // namespace

QRect FitInside(const QRect& frame, const QRect& area)
{
    QRect fitted = frame;
    if (fitted.right() > area.right())
        fitted.moveRight(area.right());
    if (fitted.bottom() > area.bottom())
        fitted.moveBottom(area.bottom());
    if (fitted.left() < area.left())
        fitted.moveLeft(area.left());
    if (fitted.top() < area.top())
        fitted.moveTop(area.top());
    return fitted;
}

QRect AvailableArea(const QWidget* window)
{
    const QScreen* screen = window ? window->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

void KeepOnScreen(QWidget* window)
{
    const QRect area = AvailableArea(window);
    if (!window || area.isEmpty())
        return;
    MoveOuterTo(window, FitInside(OuterRect(window), area));
}

void CentreOnOwner(QWidget* window, const QWidget* owner)
{
    if (!window)
        return;
    const QWidget* over = owner ? owner->window() : nullptr;
    if (!over || !over->isVisible()) {
        CentreOnScreen(window);
        return;
    }
    QRect outer = OuterRect(window);
    outer.moveCenter(over->frameGeometry().center());
    MoveOuterTo(window, outer);
    KeepOnScreen(window);
}

void CentreOnScreen(QWidget* window)
{
    const QRect area = AvailableArea(window);
    if (!window || area.isEmpty())
        return;
    QRect outer = OuterRect(window);
    outer.moveCenter(area.center());
    MoveOuterTo(window, FitInside(outer, area));
}

}  // namespace hostra

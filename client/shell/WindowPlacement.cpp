#include "client/shell/WindowPlacement.h"

#include "client/core/LoginState.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace hostra {

namespace {

// Kept on the window itself, so a window recreated at its next load starts
// afresh while one that is only hidden keeps them.
constexpr char kPlaced[] = "hostraPlaced";
// The frame position asked for while the window manager has not yet framed
// the window: once it has, the real frame is fitted there.
constexpr char kPending[] = "hostraPendingFrameAt";
constexpr char kHiddenAt[] = "hostraHiddenFrameAt";
// Set on a window shown on top of the others without the keyboard: it keeps
// the stays-on-top hint until it is hidden.
constexpr char kOnTopWhileShown[] = "hostraOnTopWhileShown";
constexpr char kMenuName[] = "mainfrm";

// The frame that the window manager gave the last window it decorated, for
// the windows it has not decorated yet.
QMargins& KnownFrame()
{
    static QMargins frame;
    return frame;
}

QMargins OwnFrame(const QWidget* window)
{
    // The native window's own answer first: the widget keeps the frame it
    // last learnt, which may predate the window manager's framing.
    if (const QWindow* native = window->windowHandle()) {
        const QMargins margins = native->frameMargins();
        if (!margins.isNull())
            return margins;
    }
    const QRect f = window->frameGeometry();
    const QRect g = window->geometry();
    return QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom());
}

bool Decorated(const QWidget* window)
{
    return !OwnFrame(window).isNull();
}

// The window's frame as the window manager has it.
QRect RealFrame(const QWidget* window)
{
    return window->geometry().marginsAdded(OwnFrame(window));
}

// The windows the rule is for: those the window manager frames. Frameless
// notices and the background place themselves.
bool Framed(const QWidget* window)
{
    if (!window || !window->isWindow() || window->windowFlags().testFlag(Qt::FramelessWindowHint))
        return false;
    const Qt::WindowType type = window->windowType();
    return type == Qt::Window || type == Qt::Dialog || type == Qt::Tool;
}

// The size the window shows with: a window not yet shown is sized to its
// contents when first shown.
QSize ClientSize(QWidget* window)
{
    if (!window->isVisible() && !window->testAttribute(Qt::WA_Resized))
        window->adjustSize();
    return window->size();
}

QRect OuterRect(QWidget* window)
{
    const QMargins frame = FrameMargins(window);
    return QRect(window->frameGeometry().topLeft(), ClientSize(window).grownBy(frame));
}

// Moves the window's frame there; a window not yet framed keeps the place
// asked for until its frame is known.
void MoveFrameTo(QWidget* window, const QPoint& at)
{
    if (window->property(kPending).isValid())
        window->setProperty(kPending, at);
    // A window's position is that of its frame.
    if (at != window->frameGeometry().topLeft() || !window->testAttribute(Qt::WA_Moved))
        window->move(at);
}

const QWidget* OwnerWindow(const QWidget* window)
{
    const QWidget* owner = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    // A message box given no owner belongs to the window the operator works in.
    if (!owner && window->windowType() == Qt::Dialog)
        owner = QApplication::activeWindow();
    // The frameless background covers the screen: no window goes beside it.
    if (owner == window || (owner && (!owner->isVisible() || !Framed(owner))))
        return nullptr;
    return owner;
}

// Fits a window whose frame the window manager has just made known.
void FitPending(QWidget* window, bool painted)
{
    if (!window->isVisible() || !window->property(kPending).isValid() || !Decorated(window))
        return;
    KnownFrame() = OwnFrame(window);
    const QPoint asked = window->property(kPending).toPoint();
    // Fitted again at each move until its first paint: by then the window
    // manager has framed and placed it for good (its frame may become known
    // before its last placement).
    if (painted)
        window->setProperty(kPending, QVariant());
    const QRect frame = RealFrame(window);
    const QRect fitted = FitInside(QRect(asked, frame.size()), AvailableArea(window));
    // A move names the frame as the widget knows it, which may lag behind.
    if (fitted.topLeft() != frame.topLeft())
        window->move(fitted.topLeft() + (window->frameGeometry().topLeft() - frame.topLeft()));
}

// A shown window whose frame has come to lie off its screen's available area
// (the window grew after it was placed, or the window manager made its frame
// known only after it was first painted) is moved back in, its size kept.
void KeepFrameInside(QWidget* window)
{
    if (!window->isVisible() || !window->property(kPlaced).toBool() || window->property(kPending).isValid() ||
        !Decorated(window))
        return;
    const QRect frame = RealFrame(window);
    const QRect fitted = FitInside(frame, AvailableArea(window));
    if (fitted.topLeft() != frame.topLeft())
        window->move(fitted.topLeft() + (window->frameGeometry().topLeft() - frame.topLeft()));
}

// Looked at again once the window manager is done with a window just shown.
void KeepFrameInsideOnceSettled(QWidget* window)
{
    const QPointer<QWidget> shown(window);
    for (const int ms : {300, 1500}) {
        QTimer::singleShot(ms, window, [shown] {
            if (shown)
                KeepFrameInside(shown);
        });
    }
}

// A window hidden keeps its place; one shown on top only while shown drops
// the hint once it is hidden (changing it hides the window, so not in the
// middle of the hide).
void Hidden(QWidget* window)
{
    window->setProperty(kHiddenAt, window->frameGeometry().topLeft());
    if (!window->property(kOnTopWhileShown).toBool())
        return;
    const QPointer<QWidget> hidden(window);
    QTimer::singleShot(0, window, [hidden] {
        if (hidden && !hidden->isVisible())
            EndOnTop(hidden);
    });
}

// Gives the keyboard back to the window in use when a window shown without
// it is activated all the same (by a window manager or platform that does
// not honour that), as it does right away; an activation after that is the
// operator's own.
class KeyboardReturn : public QObject {
public:
    KeyboardReturn(QWidget* shown, QWidget* inUse) : QObject(shown), m_inUse(inUse)
    {
        shown->installEventFilter(this);
        QTimer::singleShot(kWatchMs, this, &QObject::deleteLater);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::WindowActivate) {
            if (m_inUse && m_inUse->isVisible())
                m_inUse->activateWindow();
            deleteLater();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static constexpr int kWatchMs = 500;
    QPointer<QWidget> m_inUse;
};

class WindowPlacer : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        // A window's first paint follows the window manager's framing, which
        // may come without a move or resize of the window itself.
        if ((type == QEvent::Show || type == QEvent::Hide || type == QEvent::Move || type == QEvent::Resize ||
             type == QEvent::Paint) &&
            watched->isWidgetType()) {
            auto* window = static_cast<QWidget*>(watched);
            if (Framed(window)) {
                if (type == QEvent::Show) {
                    PlaceWindow(window);
                    KeepFrameInsideOnceSettled(window);
                } else if (type == QEvent::Hide) {
                    Hidden(window);
                } else {
                    FitPending(window, type == QEvent::Paint);
                    if (type == QEvent::Resize)
                        KeepFrameInside(window);
                }
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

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

QMargins FrameMargins(const QWidget* window)
{
    if (window && Decorated(window))
        return OwnFrame(window);
    if (!window || !Framed(window))
        return {};
    for (const QWidget* other : QApplication::topLevelWidgets()) {
        if (other != window && other->isVisible() && Framed(other) && Decorated(other)) {
            KnownFrame() = OwnFrame(other);
            break;
        }
    }
    return KnownFrame();
}

QRect PlacedFrame(Placement placement, const QRect& ownPlace, const QSize& outerSize, const QRect& owner,
                  const QRect& area)
{
    QRect frame(ownPlace.topLeft(), outerSize);
    if (placement == Placement::BesideOwner && !owner.isEmpty()) {
        // The owner stays in sight: the free strip on its right, else the one
        // on its left, whichever is wide enough, top level with the owner.
        const QRect right(QPoint(owner.right() + 1, area.top()), area.bottomRight());
        const QRect left(area.topLeft(), QPoint(owner.left() - 1, area.bottom()));
        if (frame.width() <= right.width()) {
            frame.moveTopLeft(QPoint(right.left(), owner.top()));
            return FitInside(frame, right);
        }
        if (frame.width() <= left.width()) {
            frame.moveTopRight(QPoint(left.right(), owner.top()));
            return FitInside(frame, left);
        }
        // Too wide for either: from the screen's left edge.
        frame.moveTopLeft(QPoint(area.left(), owner.top()));
        return FitInside(frame, area);
    }
    if (placement != Placement::OwnPlace) {
        if (owner.isEmpty())
            frame.moveCenter(area.center());
        else
            frame.moveCenter(owner.center());
    }
    return FitInside(frame, area);
}

void PlaceWindow(QWidget* window)
{
    if (!Framed(window))
        return;
    const QRect area = AvailableArea(window);
    if (area.isEmpty())
        return;
    QRect outer = OuterRect(window);
    if (window->property(kPlaced).toBool()) {
        // Shown again: where it was when hidden.
        const QVariant hiddenAt = window->property(kHiddenAt);
        if (hiddenAt.isValid())
            outer.moveTopLeft(hiddenAt.toPoint());
        const QPoint at = FitInside(outer, area).topLeft();
        if (!Decorated(window))
            window->setProperty(kPending, at);
        MoveFrameTo(window, at);
        return;
    }
    const QWidget* owner = OwnerWindow(window);
    Placement placement = Placement::BesideOwner;
    if (window->windowType() == Qt::Dialog)
        placement = Placement::OverOwner;
    else if (window->testAttribute(Qt::WA_Moved))
        placement = Placement::OwnPlace;
    // A window of no window leaves the main menu in sight all the same.
    if (!owner && placement == Placement::BesideOwner)
        owner = ShownMainMenu(window);
    const QRect ownerFrame = owner ? owner->frameGeometry() : QRect();
    const QRect frame = PlacedFrame(placement, outer, outer.size(), ownerFrame, area);
    window->setProperty(kPlaced, true);
    if (!Decorated(window))
        window->setProperty(kPending, frame.topLeft());
    MoveFrameTo(window, frame.topLeft());
}

void InstallWindowPlacement(QApplication& app)
{
    app.installEventFilter(new WindowPlacer(&app));
}

void KeepOnScreen(QWidget* window)
{
    const QRect area = AvailableArea(window);
    if (!window || area.isEmpty())
        return;
    MoveFrameTo(window, FitInside(OuterRect(window), area).topLeft());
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
    const QRect outer = OuterRect(window);
    MoveFrameTo(window,
                PlacedFrame(Placement::OverOwner, outer, outer.size(), over->frameGeometry(), AvailableArea(window))
                    .topLeft());
}

void CentreOnScreen(QWidget* window)
{
    const QRect area = AvailableArea(window);
    if (!window || area.isEmpty())
        return;
    const QRect outer = OuterRect(window);
    MoveFrameTo(window, PlacedFrame(Placement::OverOwner, outer, outer.size(), QRect(), area).topLeft());
}

void ShowUnder(QWidget* window, QWidget* above)
{
    if (!window || !above || window == above)
        return;
    EndOnTop(window);
    if (!window->isVisible()) {
        const QPointer<QWidget> inUse = QApplication::activeWindow();
        window->setAttribute(Qt::WA_ShowWithoutActivating);
        window->show();
        if (inUse && inUse != window)
            new KeyboardReturn(window, inUse);
    }
    above->raise();
    // A box of the window above (a lost login told over the login) stays in
    // front of it.
    QWidget* box = QApplication::activeModalWidget();
    if (box && box != above && box != window && box->isVisible())
        box->raise();
}

const QWidget* ShownMainMenu(const QWidget* window)
{
    for (const QWidget* w : QApplication::topLevelWidgets()) {
        if (w != window && w->objectName() == QLatin1String(kMenuName) && w->isVisible() && Framed(w))
            return w;
    }
    return nullptr;
}

namespace {

void ShowOnTop(QWidget* window, const QPoint* frameAt, ShownFor shownFor)
{
    // In use already: nothing to bring up. Nothing of an operator's comes up
    // at a desk he left.
    if (window->isActiveWindow() || (shownFor == ShownFor::Operator && !OperatorAtDesk()))
        return;
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    if (window->isVisible() && window->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        return;
    // A window manager stacks a window it does not focus below the focused
    // one and may take a raise for an activation (activating the window in
    // use again would bring that one back over it): the window stays on top
    // while shown instead. Setting the hint hides a shown window; it comes
    // back where it was, or where it was asked to come up.
    const QPointer<QWidget> inUse = QApplication::activeWindow();
    window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    window->setProperty(kOnTopWhileShown, true);
    if (frameAt) {
        window->setProperty(kPlaced, true);
        window->setProperty(kHiddenAt, *frameAt);
    }
    PlaceWindow(window);
    window->show();
    if (inUse && inUse != window)
        new KeyboardReturn(window, inUse);
}

}  // namespace

void EndOnTop(QWidget* window)
{
    if (!window || !window->property(kOnTopWhileShown).toBool())
        return;
    window->setProperty(kOnTopWhileShown, QVariant());
    const bool shown = window->isVisible();
    // Setting the hint hides a shown window: it comes back where it was.
    window->setWindowFlag(Qt::WindowStaysOnTopHint, false);
    if (shown)
        window->show();
}

void ShowWithoutActivating(QWidget* window, ShownFor shownFor)
{
    ShowOnTop(window, nullptr, shownFor);
}

void ShowWithoutActivating(QWidget* window, const QPoint& frameAt, ShownFor shownFor)
{
    ShowOnTop(window, &frameAt, shownFor);
}

}  // namespace hostra

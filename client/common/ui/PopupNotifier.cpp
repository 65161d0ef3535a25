/*
 * Shows short-lived tip windows, an alert in the lower right corner of the screen and a balloon
 * beside its owner, and holds the notifier the program uses. Both kinds are built by NewTip,
 * filled, sized, placed on the owner's screen and handed to Replace, which shows them and starts
 * their timer. Each kind has its own slot, so a new alert closes the previous alert but leaves a
 * balloon standing.
 */
#include "client/common/ui/PopupNotifier.h"

#include <QApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace hostra {

namespace {

PopupNotifier*& Installed()
{
    static PopupNotifier* notifier = nullptr;
    return notifier;
}

// A frameless tip window that neither takes the focus nor the activation, so
// that it never hides the message window through its deactivation rule.
QFrame* NewTip(const QString& objectName)
{
    auto* tip = new QFrame(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    tip->setObjectName(objectName);
    // The tip has no parent to free it: closing deletes it, which also empties the QPointer slot
    // that holds it.
    tip->setAttribute(Qt::WA_DeleteOnClose);
    tip->setAttribute(Qt::WA_ShowWithoutActivating);
    tip->setFrameShape(QFrame::Box);
    tip->setAutoFillBackground(true);
    return tip;
}

QLabel* IconLabel(QStyle::StandardPixmap which)
{
    auto* label = new QLabel;
    label->setPixmap(QApplication::style()->standardIcon(which).pixmap(32, 32));
    label->setAlignment(Qt::AlignTop);
    return label;
}

// Notices carry data (record values, server replies): shown as they are,
// never as rich text.
QLabel* PlainLabel(const QString& text)
{
    auto* label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

QScreen* ScreenOf(QWidget* owner)
{
    // Without an owner the primary screen serves; the result can still be null, so callers test
    // it.
    QScreen* screen = owner ? owner->screen() : nullptr;
    return screen ? screen : QGuiApplication::primaryScreen();
}

int ShownMs(double ms)
{
    // Written as a negation so that NaN takes the default too, along with zero and negative times.
    if (!(ms > 0))
        return LocalPopupNotifier::DefaultMs;
    // Capped before the cast, since converting a double beyond the int range is undefined.
    return static_cast<int>(std::min(std::round(ms), double(std::numeric_limits<int>::max())));
}

void Replace(QPointer<QWidget>& slot, QWidget* tip, int ms)
{
    if (slot)
        slot->close();
    slot = tip;
    tip->show();
    // The tip is the timer's context: if it is deleted early the timer lapses with it, so an old
    // timer cannot close a newer tip.
    QTimer::singleShot(ms, tip, &QWidget::close);
}

}  // namespace

PopupNotifier& Notifier()
{
    static LocalPopupNotifier local;
    // Looked up on each call, so installing null brings the local notifier back.
    PopupNotifier* installed = Installed();
    return installed ? *installed : local;
}

PopupNotifier* SetNotifier(PopupNotifier* notifier)
{
    // Hands back the previous notifier so that the caller can restore it; neither is deleted here.
    return std::exchange(Installed(), notifier);
}

void LocalPopupNotifier::DisplayAlert(QWidget* owner, const QString& text, int milliseconds, int style)
{
    QFrame* tip = NewTip(QStringLiteral("PopupAlert"));
    auto* row = new QHBoxLayout(tip);
    row->setContentsMargins(12, 12, 12, 12);
    if (style == WarningStyle)
        row->addWidget(IconLabel(QStyle::SP_MessageBoxWarning));
    QLabel* label = PlainLabel(text);
    label->setObjectName(QStringLiteral("AlertText"));
    row->addWidget(label);
    // The size must be settled before the position is worked out from it.
    tip->adjustSize();

    if (QScreen* screen = ScreenOf(owner)) {
        const QRect area = screen->availableGeometry();
        const int margin = 16;
        // On an area from 0,0 to 1919,1039 a tip of 300 by 80 lands at 1603,943.
        tip->move(area.right() - tip->width() - margin, area.bottom() - tip->height() - margin);
    }
    Replace(m_alert, tip, ShownMs(milliseconds));
}

// The unnamed parameters have no effect here, and the result is always empty.
QString LocalPopupNotifier::PopUpBalloon(const QString& message, const QString& title, int icon, bool, double seconds,
                                         int fontSize, const QString& fontName, bool, int, int, bool, const QString&,
                                         bool, const QString&, bool, const QString&, QWidget* owner, bool, int,
                                         const QString&)
{
    QFrame* tip = NewTip(QStringLiteral("PopupBalloon"));
    QFont font(fontName);
    // Qt accepts only point sizes above zero; otherwise the font keeps its default size.
    if (fontSize > 0)
        font.setPointSize(fontSize);
    tip->setFont(font);

    auto* column = new QVBoxLayout(tip);
    column->setContentsMargins(10, 8, 10, 8);
    auto* head = new QHBoxLayout;
    if (icon == 64)
        head->addWidget(IconLabel(QStyle::SP_MessageBoxInformation));
    QLabel* titleLabel = PlainLabel(title);
    QFont bold = font;
    bold.setBold(true);
    titleLabel->setFont(bold);
    head->addWidget(titleLabel, 1);
    column->addLayout(head);
    QLabel* text = PlainLabel(message);
    text->setObjectName(QStringLiteral("BalloonText"));
    column->addWidget(text);
    tip->adjustSize();

    // Beside the owner's right edge, kept on the owner's screen.
    if (QScreen* screen = ScreenOf(owner)) {
        const QRect area = screen->availableGeometry();
        QPoint at = owner ? owner->mapToGlobal(QPoint(owner->width() + 8, 0)) : area.center();
        // With an area from 0 to 1919 and a tip 300 wide, x 1800 becomes 1619. The inner max keeps
        // the upper bound from falling below the lower, which std::clamp forbids; a tip wider than
        // the screen starts at its left edge.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - tip->width())));
        at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - tip->height())));
        tip->move(at);
    }
    Replace(m_balloon, tip, ShownMs(seconds * 1000.0));
    return QString();
}

}  // namespace hostra

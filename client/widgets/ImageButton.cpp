#include "client/widgets/ImageButton.h"

#include "client/widgets/CaptionLabel.h"

#include <QEvent>

namespace hostra {

QString WithoutAccessMarks(const QString& caption)
{
    QString shown;
    shown.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&') && i + 1 < caption.size())
            ++i;
        else if (caption[i] == QLatin1Char('&'))
            continue;
        shown += caption[i];
    }
    return shown;
}

ImageButton::ImageButton(QWidget* parent) : QToolButton(parent)
{
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setAutoRaise(true);
}

ImageButton::ImageButton(const QIcon& icon, const QString& toolTip, QWidget* parent) : ImageButton(parent)
{
    setIcon(icon);
    setToolTip(toolTip);
}

bool ImageButton::event(QEvent* event)
{
    // Before the button first shows (its caption is in place by then), and
    // whenever a window sets a new tooltip.
    if (event->type() == QEvent::Polish || event->type() == QEvent::ToolTipChange)
        fitToolTip();
    return QToolButton::event(event);
}

void ImageButton::fitToolTip()
{
    // A tooltip of its own stays as written; a caption shows as displayed.
    QString tip = toolTip();
    if (!tip.isEmpty() && tip != text() && !tip.contains(QLatin1String("[&")))
        return;
    if (tip.isEmpty())
        tip = text();
    if (tip.isEmpty() && parentWidget()) {
        for (const CaptionLabel* caption : parentWidget()->findChildren<CaptionLabel*>(Qt::FindDirectChildrenOnly)) {
            if (caption->Button() == this) {
                tip = caption->text();
                break;
            }
        }
    }
    tip = WithoutAccessMarks(tip);
    if (tip != toolTip())
        setToolTip(tip);
}

}  // namespace hostra

#include "client/widgets/ImageButton.h"

namespace hostra {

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

}  // namespace hostra

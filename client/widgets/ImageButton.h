// The image buttons of the client's windows: a flat tool button showing an
// icon, with its tooltip. The caption below one is a CaptionLabel.
#pragma once

#include <QIcon>
#include <QToolButton>

namespace hostra {

class ImageButton : public QToolButton {
    Q_OBJECT
public:
    explicit ImageButton(QWidget* parent = nullptr);
    ImageButton(const QIcon& icon, const QString& toolTip, QWidget* parent = nullptr);
};

}  // namespace hostra

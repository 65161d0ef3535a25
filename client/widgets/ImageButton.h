// The image buttons of the client's windows: a flat tool button showing an
// icon, with its tooltip. The caption below one is a CaptionLabel.
//
// A picture says little to a new clerk: a button given no tooltip shows its
// caption as one (its own text, else the CaptionLabel that clicks it), and a
// tooltip never shows accelerator marks ("[&P].打印" reads "[P].打印").
#pragma once

#include <QIcon>
#include <QToolButton>

namespace hostra {

// The text as a caption displays it: "&&" is an ampersand, any other "&"
// only marks the access key.
QString WithoutAccessMarks(const QString& caption);

class ImageButton : public QToolButton {
    Q_OBJECT
public:
    explicit ImageButton(QWidget* parent = nullptr);
    ImageButton(const QIcon& icon, const QString& toolTip, QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;

private:
    void fitToolTip();
};

}  // namespace hostra

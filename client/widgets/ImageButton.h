// The image buttons of the client's windows and the caption label that sits
// below each of them. Clicking the label runs the button's action, but only
// while the button is enabled, so a disabled button cannot be bypassed
// through its caption.
#pragma once

#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QToolButton>

namespace hostra {

// A tool button showing an icon, with its tooltip.
class ImageButton : public QToolButton {
    Q_OBJECT
public:
    explicit ImageButton(QWidget* parent = nullptr);
    ImageButton(const QIcon& icon, const QString& toolTip, QWidget* parent = nullptr);
};

// The caption below an image button; a left click on it clicks the button
// when the button is enabled, and does nothing otherwise.
class CaptionLabel : public QLabel {
    Q_OBJECT
public:
    explicit CaptionLabel(QWidget* parent = nullptr);
    CaptionLabel(const QString& text, QAbstractButton* button, QWidget* parent = nullptr);

    QAbstractButton* Button() const { return m_button; }
    void SetButton(QAbstractButton* button) { m_button = button; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPointer<QAbstractButton> m_button;
};

}  // namespace hostra

// The caption that sits below an image button. Clicking the caption runs the
// button's action, but only while the button is enabled, so a disabled
// button cannot be bypassed through its caption.
#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>

namespace hostra {

// A left click on it clicks the button when the button is enabled, and does
// nothing otherwise (nor without a button).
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

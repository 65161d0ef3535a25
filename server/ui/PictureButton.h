// A button drawn from pictures: its normal picture, a hover picture while the
// mouse is over it and a pressed picture while a button is held on it. The tag
// is "1" while the hover picture shows and empty otherwise; releasing the
// mouse button clears both (and clicks, as any button does).
#pragma once

#include <QAbstractButton>
#include <QPixmap>

namespace tavo {

class PictureButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit PictureButton(QWidget* parent = nullptr);

    // A missing hover or pressed picture shows the normal one.
    void setPictures(const QPixmap& normal, const QPixmap& hover = {}, const QPixmap& pressed = {});

    QString tag() const { return m_tag; }
    // Which picture shows now.
    enum class Showing { Normal, Hover, Pressed };
    Showing showing() const { return m_showing; }

    // Drops the hover picture (the mouse has left for the window around it).
    void clearHover();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void showHover();
    void setShowing(Showing showing);

    QPixmap m_normal;
    QPixmap m_hover;
    QPixmap m_pressed;
    Showing m_showing = Showing::Normal;
    QString m_tag;
};

}  // namespace tavo

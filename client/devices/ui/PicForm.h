// The picture pop-up: a caller writes a picture file's full name into
// PicName and the window shows the picture at its natural size at the
// bottom-left corner of the screen (a picture higher than the screen pushes
// its top above the screen's edge; nothing is shrunk). It hides itself when
// another window is activated, or at the tick at which it has been visible
// for more than 30 seconds; either empties PicName.
//
// The window keeps its own copy of the picture: callers may delete the file
// right after writing its name, and may set the caption afterwards.
#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QTimer;

namespace hostra {

class PicForm : public QWidget {
    Q_OBJECT
public:
    // Visible this many ticks at most; the next tick hides it.
    static constexpr int kVisibleSeconds = 30;
    static constexpr int kTickMs = 1000;

    explicit PicForm(QWidget* parent = nullptr);

    QLineEdit* PicName = nullptr;
    QLabel* ImgZp = nullptr;
    QTimer* Timer1 = nullptr;

    int visibleSeconds() const { return m_visibleSeconds; }
    // What the window adds around the picture, in pixels.
    int marginX() const { return m_marginX; }
    int marginY() const { return m_marginY; }

public slots:
    void Timer1_Timer();

protected:
    bool event(QEvent* event) override;

private slots:
    void PicName_Change();

private:
    int m_marginX = 0;
    int m_marginY = 0;
    int m_visibleSeconds = 0;
};

// The program's picture pop-up, made on first use, unless one was set.
PicForm& PicPopup();
// Installs a pop-up (not owned); nullptr restores the program's.
void SetPicPopup(PicForm* form);

}  // namespace hostra

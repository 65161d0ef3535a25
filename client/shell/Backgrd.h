// The background picture shown over the whole screen while the client starts;
// it hides itself at the first tick of its 10-second timer.
#pragma once

#include <QTimer>
#include <QWidget>

class QLabel;

namespace hostra {

class Backgrd : public QWidget {
    Q_OBJECT
public:
    explicit Backgrd(QWidget* parent = nullptr);

    void Timer1_Timer();
    QTimer& timer1() { return m_timer1; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* m_image1;
    QTimer m_timer1;
};

}  // namespace hostra

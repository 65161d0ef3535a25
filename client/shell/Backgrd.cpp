/*
 * Spreads a label over the whole screen whenever the window is shown and starts a timer whose
 * first tick hides the window again.
 */
#include "client/shell/Backgrd.h"

#include <QLabel>
#include <QScreen>

namespace hostra {

Backgrd::Backgrd(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("backgrd"));
    m_image1 = new QLabel(this);
    m_image1->setObjectName(QStringLiteral("Image1"));
    m_image1->setAlignment(Qt::AlignCenter);
    m_image1->setText(QStringLiteral("Hostra"));
    m_image1->setStyleSheet(QStringLiteral("QLabel { background: #1e3a5f; color: #c8d8f0; font-size: 48pt; }"));
    m_timer1.setObjectName(QStringLiteral("Timer1"));
    m_timer1.setInterval(10000);
    connect(&m_timer1, &QTimer::timeout, this, &Backgrd::Timer1_Timer);
}

void Backgrd::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (const QScreen* screen = this->screen()) {
        setGeometry(screen->geometry());
        m_image1->setGeometry(0, 0, width(), height());
    }
    // Starting a running timer restarts it, so a repeated show gets the full interval.
    m_timer1.start();
}

void Backgrd::Timer1_Timer()
{
    // QTimer repeats by default; stopping it leaves a single tick per show.
    m_timer1.stop();
    hide();
}

}  // namespace hostra

#include "client/devices/ui/PicForm.h"

#include "client/common/ui/KeptWindows.h"

#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTimer>

namespace hostra {

namespace {

PicForm* g_installed = nullptr;

// The picture's place inside the window, and its size before any picture.
constexpr int kInset = 4;
constexpr int kInitialSide = 120;

}  // namespace

PicForm::PicForm(QWidget* parent) : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("PicForm"));
    PicName = new QLineEdit(this);
    PicName->setObjectName(QStringLiteral("PicName"));
    PicName->hide();  // written by callers only
    ImgZp = new QLabel(this);
    ImgZp->setObjectName(QStringLiteral("ImgZp"));
    ImgZp->setScaledContents(false);
    ImgZp->setGeometry(kInset, kInset, kInitialSide, kInitialSide);

    // What the window adds around the picture, taken once as the window loads.
    resize(kInitialSide + 2 * kInset, kInitialSide + 2 * kInset);
    m_marginX = width() - ImgZp->width();
    m_marginY = height() - ImgZp->height();

    connect(PicName, &QLineEdit::textChanged, this, &PicForm::PicName_Change);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(kTickMs);
    connect(Timer1, &QTimer::timeout, this, &PicForm::Timer1_Timer);
    Timer1->start();
}

void PicForm::PicName_Change()
{
    setWindowTitle(QString());
    const QString name = PicName->text();
    if (name.isEmpty() || !QFileInfo(name).isFile())
        return;
    setWindowTitle(name);
    // A file that is not a picture leaves the old one; the window still shows.
    QPixmap picture;
    if (picture.load(name)) {
        ImgZp->setPixmap(picture);
        ImgZp->resize(picture.size());
    }
    resize(ImgZp->width() + m_marginX, ImgZp->height() + m_marginY);
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        move(area.left() + m_marginX, area.top() + area.height() - height() - m_marginY - m_marginX);
    }
    show();
    raise();
    activateWindow();
}

void PicForm::Timer1_Timer()
{
    if (isVisible())
        ++m_visibleSeconds;
    else
        m_visibleSeconds = 0;
    if (m_visibleSeconds > kVisibleSeconds) {
        hide();
        PicName->clear();
    }
}

bool PicForm::event(QEvent* event)
{
    if (event->type() == QEvent::WindowDeactivate) {
        hide();
        PicName->clear();
    }
    return QWidget::event(event);
}

PicForm& PicPopup()
{
    if (g_installed)
        return *g_installed;
    // Made once; unloaded when the operator leaves, with the picture it kept.
    static QPointer<PicForm> program;
    if (!program) {
        program = new PicForm;
        UnloadWhenOperatorLeaves(program);
    }
    return *program;
}

void SetPicPopup(PicForm* form)
{
    g_installed = form;
}

}  // namespace hostra

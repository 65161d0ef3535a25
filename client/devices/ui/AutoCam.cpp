/*
 * Wraps a capture backend in a frameless window that stays on top and turns requests for a photo
 * into image files. CamConnect attaches a driver and shows the window; the capture methods first
 * check that state through ready(), then have the backend write a file, and CamDisConnect ends the
 * session. Apart from CamPic, which is given its file name, they name the photo from the client's
 * clock and return that name rather than the path. The event handlers share m_clicked with
 * TakePhoto, which waits on it.
 */
#include "client/devices/ui/AutoCam.h"

#include "client/core/AppPaths.h"
#include "client/core/ClockService.h"
#include "client/core/EventPump.h"
#include "client/devices/rules/PhotoName.h"
#include "client/devices/ui/LoadPicture.h"
#include "client/devices/ui/QtCaptureBackend.h"
#include "client/widgets/FlexGrid.h"
#include "shared/ui/MessageSink.h"

#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>

namespace hostra {

namespace {

AutoCam* g_installed = nullptr;

// The video's size when the window is made, and its place inside the window.
constexpr int kVideoWidth = 320;
constexpr int kVideoHeight = 240;
constexpr int kVideoInset = 4;
// The gap between the format button and the video's right edge, in twips.
constexpr int kButtonGapTwips = 50;

const QString kHint = QStringLiteral("提示");

}  // namespace

AutoCam::AutoCam(std::unique_ptr<CaptureBackend> backend, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_backend(std::move(backend))
{
    setObjectName(QStringLiteral("AutoCam"));
    m_video = m_backend->videoWidget();
    // Reparenting hands the widget to the window, which deletes it along with its other children.
    m_video->setParent(this);
    m_video->setObjectName(QStringLiteral("Capture1"));
    m_video->setToolTip(QStringLiteral("拍摄方式下，点击本窗口边沿，开始获得照片"));
    m_video->setGeometry(kVideoInset, kVideoInset, kVideoWidth, kVideoHeight);
    // Clicks and size changes of the video go to the child widget, so the window learns of them
    // only through this filter.
    m_video->installEventFilter(this);

    m_dynamic = new QCheckBox(QStringLiteral("实时动态"), this);
    m_dynamic->setObjectName(QStringLiteral("Dynamic"));
    m_dynamic->setChecked(true);
    m_dynamic->setToolTip(QStringLiteral("选择表示动态显示，当然会占用一定的系统运算处理能力"));
    m_dynamic->adjustSize();
    m_dynamic->move(kVideoInset * 2, kVideoInset * 2);
    m_picSupp = new QPushButton(QStringLiteral("分辨力"), this);
    m_picSupp->setObjectName(QStringLiteral("PicSupp"));
    m_picSupp->adjustSize();
    connect(m_dynamic, &QCheckBox::toggled, this, &AutoCam::Dynamic_Click);
    connect(m_picSupp, &QPushButton::clicked, this, &AutoCam::PicSupp_Click);

    // What the window adds around the video, taken once as the window loads.
    resize(kVideoWidth + 2 * kVideoInset, kVideoHeight + 2 * kVideoInset);
    // Both margins come to 8 here (328 - 320 and 248 - 240). They must be set before the first
    // layoutAroundVideo(), which sizes and places the window from them.
    m_marginX = width() - m_video->width();
    m_marginY = height() - m_video->height();
    m_backend->setPreview(m_dynamic->isChecked());
    layoutAroundVideo();
}

AutoCam::~AutoCam()
{
    // The video widget is the window's child now; the backend must not outlive
    // what it draws into.
    if (m_backend && m_backend->connectedIndex() >= 0)
        m_backend->disconnectDriver();
}

QString AutoCam::PhotoFolder()
{
    return AppPaths::runTempDir();
}

QString AutoCam::PhotoPath(const QString& name)
{
    return QDir(PhotoFolder()).filePath(name);
}

bool AutoCam::ready(bool needDriver) const
{
    // A connected driver is not enough: the window must be showing as well. TakePic passes false
    // and so leaves out the driver count.
    return isVisible() && m_backend->connectedIndex() >= 0 && (!needDriver || m_backend->driverCount() >= 1);
}

bool AutoCam::CamConnect(QWidget* caller, int device, bool preview)
{
    const int count = m_backend->driverCount();
    if (device < 1 || device > count)
        device = 1;
    if (caller)
        caller->setCursor(Qt::WaitCursor);
    if (m_backend->connectedIndex() < 0) {
        // Callers count devices from 1 and the backend from 0, so device 3 is index 2. With no
        // drivers the loop below has nothing to try, and this one attempt decides.
        bool failed = !m_backend->connectDriver(device - 1);
        if (failed) {
            // The device asked for is not there: the first driver that works.
            for (int i = 0; i < count; ++i) {
                failed = !m_backend->connectDriver(i);
                if (!failed) {
                    m_backend->setPreview(preview);
                    break;
                }
            }
        }
        if (!failed) {
            // Placed before it is shown, so the window appears in its corner at once.
            layoutAroundVideo();
            show();
        }
    }
    // Reached on success and failure alike, so the caller never keeps the wait cursor.
    if (caller)
        caller->unsetCursor();
    return ready(true);
}

void AutoCam::CamDisConnect()
{
    if (isVisible() && m_backend->driverCount() >= 0 && m_backend->connectedIndex() >= 0) {
        m_backend->disconnectDriver();
        hide();
    }
}

bool AutoCam::capture(const QString& path, QString* error)
{
    return m_backend->captureToFile(path, error);
}

// Both controls lie on top of the video, so SetPhoto, GetPhoto, CamPic and TakePhoto take them
// away before the capture and bring them back afterwards.
void AutoCam::showControls(bool show)
{
    m_dynamic->setVisible(show);
    m_picSupp->setVisible(show);
}

QString AutoCam::SetPhoto(QLabel* image, int left, int top, int maxWidth, int maxHeight)
{
    if (!ready(true))
        return kNoPhoto;
    const QString name = ClockPhotoName(Clock());
    const QString path = PhotoPath(name);
    showControls(false);
    QString error;
    capture(path, &error);  // the name is the answer even when the capture failed
    showControls(true);
    // Shows whatever the file at that path holds; the label is updated from disk, not from the
    // backend.
    hostra::load_picture(image, path, left, top, maxWidth, maxHeight);
    return name;
}

QString AutoCam::GetPhoto()
{
    if (!ready(true))
        return kNoPhoto;
    const QString name = ClockPhotoName(Clock());
    showControls(false);
    QString error;
    capture(PhotoPath(name), &error);
    showControls(true);
    return name;
}

QString AutoCam::TakePic(QLabel* image)
{
    if (!ready(false))
        return kNoPhoto;
    const QString name = ClockPhotoName(Clock());
    const QString path = PhotoPath(name);
    QString error;
    QPixmap picture;
    bool done = capture(path, &error);
    // A capture counts as done only once its file can be read back as a picture; otherwise it
    // takes the same failure path as a refused capture, with its own error text.
    if (done && !picture.load(path)) {
        error = QStringLiteral("照片文件无法读取");
        done = false;
    }
    if (!done) {
        tavo::ui::Messages().showMessage(QStringLiteral("Err00:CapturePRO控件没有安装！") + error,
                                         QStringLiteral("错误提示"), tavo::ui::MsgButtons::Ok,
                                         tavo::ui::MsgIcon::None, this);
        return QString();
    }
    // The label is optional: with a null image the photo is still written and its name returned.
    if (image)
        image->setPixmap(picture);
    return name;
}

void AutoCam::load_picture(QLabel* image, const QString& fileName, int left, int top, int maxWidth, int maxHeight)
{
    // The hostra:: qualifier selects the free function; without it this member would call itself
    // without end.
    hostra::load_picture(image, fileName, left, top, maxWidth, maxHeight);
}

void AutoCam::CamPic(const QString& fileName)
{
    if (!ready(true))
        return;
    showControls(false);
    QString error;
    if (!capture(PhotoPath(fileName), &error)) {
        // The two controls stay hidden until a later capture shows them.
        tavo::ui::Messages().showMessage(QStringLiteral("Err01:CapturePRO控件没有安装！"), kHint,
                                         tavo::ui::MsgButtons::Ok, tavo::ui::MsgIcon::None, this);
        return;
    }
    showControls(true);
}

QString AutoCam::TakePhoto()
{
    if (!ready(true))
        return kNoPhoto;
    // Input reaches only this window meanwhile: a click on it (or on the
    // video) ends the wait; the wait runs on a monotonic clock.
    m_clicked = false;
    RegisterStopControl(this);
    // The wait's result is not looked at: a click, a loss of focus and a timeout all go on to the
    // capture.
    WaitUntil([this] { return m_clicked; }, m_waitMs);
    UnregisterStopControl(this);
    // Taken after the wait, so the name carries the moment of the shot and not that of the call.
    const QString name = ClockPhotoName(Clock());
    showControls(false);
    QString error;
    if (!capture(PhotoPath(name), &error)) {
        tavo::ui::Messages().showMessage(QStringLiteral("Err03:CapturePRO控件没有安装！"), kHint,
                                         tavo::ui::MsgButtons::Ok, tavo::ui::MsgIcon::None, this);
        return QString();
    }
    showControls(true);
    return name;
}

void AutoCam::Dynamic_Click()
{
    m_backend->setPreview(m_dynamic->isChecked());
}

void AutoCam::PicSupp_Click()
{
    m_backend->formatDialog(this);
}

bool AutoCam::eventFilter(QObject* watched, QEvent* event)
{
    // The filter only watches: the event goes on to the base class and the video still handles it.
    // The Resize branch changes the window's size, not the video's, so it does not set itself off
    // again.
    if (watched == m_video) {
        if (event->type() == QEvent::MouseButtonPress)
            m_clicked = true;
        else if (event->type() == QEvent::Resize)
            layoutAroundVideo();
    }
    return QWidget::eventFilter(watched, event);
}

void AutoCam::mousePressEvent(QMouseEvent* event)
{
    m_clicked = true;
    QWidget::mousePressEvent(event);
}

void AutoCam::changeEvent(QEvent* event)
{
    // Switching to another window counts as a click, which ends a running TakePhoto wait. The
    // visibility test keeps a hidden window from setting the flag here.
    if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow())
        m_clicked = true;
    QWidget::changeEvent(event);
}

void AutoCam::focusOutEvent(QFocusEvent* event)
{
    m_clicked = true;
    QWidget::focusOutEvent(event);
}

void AutoCam::layoutAroundVideo()
{
    // A 320 x 240 video with margins of 8 gives a 328 x 248 window.
    resize(m_video->width() + m_marginX, m_video->height() + m_marginY);
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        // On an available area 1040 pixels high that starts at 0,0, a 248-pixel window lands at x
        // = 8, y = 1040 - 248 - 8 - 8 = 776, leaving 16 pixels below it.
        move(area.left() + m_marginX, area.top() + area.height() - height() - m_marginY - m_marginX);
    }
    // A twip is 1/1440 inch, so 50 of them are about 3 pixels at 96 dpi. The button is aligned by
    // its right edge and must be moved again whenever the video's width changes.
    const int gap = FlexGrid::TwipsToPixels(kButtonGapTwips, logicalDpiX());
    m_picSupp->move(m_video->x() + m_video->width() - gap - m_picSupp->width(), kVideoInset * 2);
}

AutoCam& Cam()
{
    // Checked first, so the program's own window and its Qt backend are not created while another
    // one is installed.
    if (g_installed)
        return *g_installed;
    // Only the pointer is static, so no destructor runs at program exit, when the QApplication may
    // already be gone.
    static AutoCam* program = new AutoCam(std::make_unique<QtCaptureBackend>());  // lives as long as the program
    return *program;
}

void SetCam(AutoCam* cam)
{
    // Only the address is kept: call SetCam(nullptr) before destroying an installed window, or
    // Cam() would return a dangling reference.
    g_installed = cam;
}

}  // namespace hostra

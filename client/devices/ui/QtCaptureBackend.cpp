/*
 * Runs one camera at a time in a capture session that lives as long as the object, while the
 * camera is made on connecting and destroyed on disconnecting. Qt opens cameras and saves stills
 * asynchronously; WaitUntil turns both into calls that return a result within a time limit. The
 * preview choice outlives a camera and is applied at the next connection. The video widget is made
 * on request and attached by connectDriver() or setPreview(), so ask for it before calling them.
 */
#include "client/devices/ui/QtCaptureBackend.h"

#include "client/core/EventPump.h"

#include <QCamera>
#include <QCameraDevice>
#include <QCameraFormat>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QImageCapture>
#include <QListWidget>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVBoxLayout>
#include <QVideoWidget>

namespace hostra {

namespace {

// The rate is rounded to a whole number: 29.97 shows as 30.
QString FormatText(const QCameraFormat& format)
{
    return QStringLiteral("%1 × %2, %3 帧/秒")
        .arg(format.resolution().width())
        .arg(format.resolution().height())
        .arg(format.maxFrameRate(), 0, 'f', 0);
}

}  // namespace

QtCaptureBackend::QtCaptureBackend()
    : m_session(std::make_unique<QMediaCaptureSession>()), m_imageCapture(std::make_unique<QImageCapture>())
{
    m_imageCapture->setFileFormat(QImageCapture::JPEG);
    m_session->setImageCapture(m_imageCapture.get());
}

QtCaptureBackend::~QtCaptureBackend()
{
    // The camera goes first, then the still capture leaves the session, because members are
    // destroyed in reverse order and the capture dies before the session.
    disconnectDriver();
    m_session->setImageCapture(nullptr);
    if (m_video && !m_video->parent())
        delete m_video.data();  // never taken by a camera window
}

int QtCaptureBackend::driverCount() const
{
    return int(QMediaDevices::videoInputs().size());
}

int QtCaptureBackend::connectedIndex() const
{
    // A camera that stopped by itself counts as not connected, even though m_index still holds its
    // number.
    return m_camera && m_camera->isActive() ? m_index : -1;
}

bool QtCaptureBackend::connectDriver(int index)
{
    // The index is a place in the list as it is now. A bad one returns before the present camera
    // is touched; a good one drops that camera even if the new one then fails to open.
    const QList<QCameraDevice> devices = QMediaDevices::videoInputs();
    if (index < 0 || index >= devices.size())
        return false;
    disconnectDriver();
    m_camera = std::make_unique<QCamera>(devices[index]);
    m_session->setCamera(m_camera.get());
    // Null without preview or before videoWidget() was called; the camera then runs without a
    // picture.
    m_session->setVideoOutput(m_preview ? m_video.data() : nullptr);
    m_camera->start();
    // The device opens asynchronously; timers and sockets run meanwhile.
    WaitUntil([this] { return m_camera->isActive() || m_camera->error() != QCamera::NoError; }, kConnectWaitMs);
    if (!m_camera->isActive()) {
        disconnectDriver();
        return false;
    }
    m_index = index;
    return true;
}

void QtCaptureBackend::setPreview(bool on)
{
    // Kept without a camera as well, for the next connectDriver().
    m_preview = on;
    if (m_camera)
        m_session->setVideoOutput(on ? m_video.data() : nullptr);
}

void QtCaptureBackend::disconnectDriver()
{
    // Without a camera only the index is reset, so callers need no check. The session lets go of
    // the camera before it is destroyed.
    if (m_camera) {
        m_camera->stop();
        m_session->setCamera(nullptr);
        m_session->setVideoOutput(nullptr);
        m_camera.reset();
    }
    m_index = -1;
}

bool QtCaptureBackend::captureToFile(const QString& path, QString* error)
{
    const auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    // Tests for an active camera, not merely an existing one.
    if (connectedIndex() < 0)
        return fail(QStringLiteral("摄像头没有连接"));
    if (!WaitUntil([this] { return m_imageCapture->isReadyForCapture(); }, kCaptureWaitMs))
        return fail(QStringLiteral("摄像头没有就绪"));

    // The capture writes asynchronously; its outcome is waited for (input
    // kept out), at most kCaptureWaitMs.
    int wanted = -1;
    bool finished = false;
    bool saved = false;
    QString savedAs, message;
    const auto onSaved = QObject::connect(m_imageCapture.get(), &QImageCapture::imageSaved,
                                          [&](int id, const QString& fileName) {
                                              // A late report of an earlier capture that timed out
                                              // carries another id and is ignored.
                                              if (id == wanted) {
                                                  finished = saved = true;
                                                  savedAs = fileName;
                                              }
                                          });
    const auto onError = QObject::connect(m_imageCapture.get(), &QImageCapture::errorOccurred,
                                          [&](int id, QImageCapture::Error, const QString& text) {
                                              // An error with id -1 belongs to no particular
                                              // capture and ends the wait too.
                                              if (id == wanted || id == -1) {
                                                  finished = true;
                                                  message = text;
                                              }
                                          });
    // With the old file gone, the existence test at the end can only find the new photo.
    QFile::remove(path);
    wanted = m_imageCapture->captureToFile(path);
    // A negative id means nothing was started, so there is no report to wait for.
    if (wanted < 0)
        finished = true;
    WaitUntil([&] { return finished; }, kCaptureWaitMs);
    // The handlers refer to local variables and must not outlive this call.
    QObject::disconnect(onSaved);
    QObject::disconnect(onError);
    // The signal's text comes first, then the capture's own error if it finished, and the timeout
    // text only when no report came.
    if (!saved)
        return fail(message.isEmpty() ? (finished ? m_imageCapture->errorString() : QStringLiteral("拍照超时"))
                                      : message);
    // The backend may add its own extension; the caller's name is the photo's.
    if (savedAs != path && !savedAs.isEmpty() && QFile::exists(savedAs)) {
        // QFile::rename does not overwrite, so the target has to be free.
        QFile::remove(path);
        if (!QFile::rename(savedAs, path))
            return fail(QStringLiteral("照片文件无法改名"));
    }
    return QFile::exists(path) ? true : fail(QStringLiteral("照片文件没有写出"));
}

void QtCaptureBackend::formatDialog(QWidget* parent)
{
    if (!m_camera)
        return;
    const QList<QCameraFormat> formats = m_camera->cameraDevice().videoFormats();
    if (formats.isEmpty())
        return;
    // Not modal: the live video and the rest of the client go on meanwhile.
    auto* dialog = new QDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("VideoFormat"));
    dialog->setWindowTitle(QStringLiteral("分辨力"));
    auto* list = new QListWidget(dialog);
    for (const QCameraFormat& format : formats) {
        list->addItem(FormatText(format));
        // If no format equals the current one, no row is preselected, and OK then changes nothing.
        if (format == m_camera->cameraFormat())
            list->setCurrentRow(list->count() - 1);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(list);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // Runs after formatDialog() has returned, so the formats are captured by value, and the camera
    // is tested again as it may have been disconnected meanwhile.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, [this, dialog, list, formats] {
        const int row = list->currentRow();
        if (m_camera && row >= 0 && row < formats.size())
            m_camera->setCameraFormat(formats[row]);
        dialog->accept();
    });
    dialog->show();
}

QWidget* QtCaptureBackend::videoWidget()
{
    // The QPointer turns null when a window destroys the widget it took; the next call makes a new
    // one without a parent.
    if (!m_video)
        m_video = new QVideoWidget;
    return m_video.data();
}

}  // namespace hostra

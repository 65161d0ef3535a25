// The camera through Qt Multimedia: the video inputs of QMediaDevices, one
// QCamera at a time in a QMediaCaptureSession, a QVideoWidget for the live
// video and QImageCapture for stills.
#pragma once

#include "client/devices/ui/CaptureBackend.h"

#include <QPointer>
#include <memory>

class QCamera;
class QImageCapture;
class QMediaCaptureSession;
class QVideoWidget;

namespace hostra {

class QtCaptureBackend final : public CaptureBackend {
public:
    // The longest a connection or a capture may take.
    static constexpr int kConnectWaitMs = 5000;
    static constexpr int kCaptureWaitMs = 5000;

    QtCaptureBackend();
    ~QtCaptureBackend() override;

    int driverCount() const override;
    int connectedIndex() const override;
    bool connectDriver(int index) override;
    void setPreview(bool on) override;
    bool preview() const override { return m_preview; }
    void disconnectDriver() override;
    bool captureToFile(const QString& path, QString* error) override;
    void formatDialog(QWidget* parent) override;
    QWidget* videoWidget() override;

private:
    std::unique_ptr<QMediaCaptureSession> m_session;
    std::unique_ptr<QImageCapture> m_imageCapture;
    std::unique_ptr<QCamera> m_camera;
    QPointer<QVideoWidget> m_video;
    int m_index = -1;
    bool m_preview = true;
};

}  // namespace hostra

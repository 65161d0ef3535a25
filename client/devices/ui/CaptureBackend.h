// The video-capture device behind the camera window: what AutoCam needs of
// it and nothing more. QtCaptureBackend drives Qt Multimedia; tests use
// FakeCaptureBackend (tests/support).
#pragma once

#include <QString>

class QWidget;

namespace hostra {

class CaptureBackend {
public:
    virtual ~CaptureBackend() = default;

    // Capture drivers installed; 0 or less means none.
    virtual int driverCount() const = 0;
    // Index of the connected driver, negative when none is connected.
    virtual int connectedIndex() const = 0;
    // Connects the driver of that 0-based index; false when it fails.
    virtual bool connectDriver(int index) = 0;
    // Moving video on or off; kept across connections.
    virtual void setPreview(bool on) = 0;
    virtual bool preview() const = 0;
    // Releases the connected driver.
    virtual void disconnectDriver() = 0;
    // Grabs the current frame and writes it as a JPEG file before it returns;
    // false with a description when it fails.
    virtual bool captureToFile(const QString& path, QString* error) = 0;
    // Lets the operator choose the video format; does nothing without a device.
    virtual void formatDialog(QWidget* parent) = 0;
    // The live video, owned by the backend until the camera window takes it
    // as its child.
    virtual QWidget* videoWidget() = 0;
};

}  // namespace hostra

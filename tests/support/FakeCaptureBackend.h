// A capture device for tests: N drivers, a connection that can be told to
// fail, and stills written as real JPEG files with the client clock's time
// printed on them, optionally padded or cut to a given sequence of file sizes
// (one size per capture, the last one repeating).
#pragma once

#include "client/devices/ui/CaptureBackend.h"

#include <QList>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>

class QLabel;

namespace hostra {

class FakeCaptureBackend final : public CaptureBackend {
public:
    explicit FakeCaptureBackend(int drivers = 1);
    ~FakeCaptureBackend() override;

    // What the test sets.
    int drivers = 1;
    QSet<int> failingConnects;     // driver indexes whose connect fails
    int failingCaptures = 0;       // the next captures that fail
    QString captureError = QStringLiteral("设备没有响应");
    QList<qint64> fileSizes;       // sizes of the files written, in turn
    QSize pictureSize{160, 120};

    // What the test reads.
    QList<int> connectCalls;       // driver indexes asked for, in order
    QStringList captures;          // paths captured into (also failed ones)
    int formatDialogs = 0;
    int disconnects = 0;

    int driverCount() const override { return drivers; }
    int connectedIndex() const override { return m_connected; }
    bool connectDriver(int index) override;
    void setPreview(bool on) override { m_preview = on; }
    bool preview() const override { return m_preview; }
    void disconnectDriver() override;
    bool captureToFile(const QString& path, QString* error) override;
    void formatDialog(QWidget* parent) override;
    QWidget* videoWidget() override;

private:
    QLabel* m_video = nullptr;
    int m_connected = -1;
    bool m_preview = true;
    int m_written = 0;
};

}  // namespace hostra

// The multimedia device behind the media player: what MCIPlayer needs of it
// and nothing more. QtMediaBackend plays through Qt Multimedia; tests use
// FakeMediaBackend (tests/support).
#pragma once

#include <QObject>
#include <QString>

class QWidget;

namespace hostra {

inline const QString kMediaStop = QStringLiteral("Stop");
inline const QString kMediaClose = QStringLiteral("Close");
inline const QString kMediaOpen = QStringLiteral("Open");
inline const QString kMediaPlay = QStringLiteral("Play");

class MediaBackend : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // "Sequencer", "WaveAudio" or "AVIVideo": the device the next "Open" opens.
    virtual void setDeviceType(const QString& type) = 0;
    // The file the next "Open" opens: a path, or ":/…" for a resource.
    virtual void setFileName(const QString& fileName) = 0;
    // "Stop", "Close", "Open" or "Play"; false with a description when it
    // fails. "Stop" and "Close" pass quietly when no device is open.
    virtual bool command(const QString& command, QString* error) = 0;

signals:
    // Playback has come to its end.
    void completed();
    // The device failed after a command had returned (a file it cannot play).
    void failed(const QString& error);
};

}  // namespace hostra

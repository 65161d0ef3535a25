// The media player's device through Qt Multimedia: a QMediaPlayer with a
// QAudioOutput, and a QVideoWidget of its own for AVIVideo. Completion is the
// player's EndOfMedia; resources are played through setSourceDevice. There
// is no MIDI synthesizer: opening the Sequencer fails, and so does opening
// WaveAudio on a machine without an audio output.
#pragma once

#include "client/devices/ui/MediaBackend.h"

#include <QMediaPlayer>
#include <QPointer>
#include <memory>

class QAudioOutput;
class QFile;
class QVideoWidget;

namespace hostra {

class QtMediaBackend final : public MediaBackend {
    Q_OBJECT
public:
    explicit QtMediaBackend(QObject* parent = nullptr);
    ~QtMediaBackend() override;

    void setDeviceType(const QString& type) override { m_type = type; }
    void setFileName(const QString& fileName) override { m_fileName = fileName; }
    bool command(const QString& command, QString* error) override;

    // Asks Qt Multimedia for its FFmpeg backend unless the environment chose
    // one; takes effect when it is called before Qt Multimedia is first used.
    static void PreferFfmpeg();

private:
    void close();

    QString m_type;
    QString m_fileName;
    std::unique_ptr<QMediaPlayer> m_player;
    std::unique_ptr<QAudioOutput> m_audio;
    std::unique_ptr<QFile> m_resource;
    QPointer<QVideoWidget> m_video;
    // Counts the files opened, so that a late report of an earlier file is
    // not taken for the current one.
    quint64 m_opened = 0;
    bool m_open = false;
};

}  // namespace hostra

/*
 * Carries out stop, close, open and play commands on a player that exists only from open to close.
 * The device type and file name must be set before open, which reads them. A command refused at
 * once returns false with a text; the end of playback and later errors arrive as completed() and
 * failed(). Both signals pass a filter made of the open flag and the number of the opened file.
 */
#include "client/devices/ui/QtMediaBackend.h"

#include "client/devices/rules/MediaFormat.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QFile>
#include <QMediaDevices>
#include <QUrl>
#include <QVideoWidget>

namespace hostra {

void QtMediaBackend::PreferFfmpeg()
{
    // A variable that is set but empty counts as not chosen.
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
}

QtMediaBackend::QtMediaBackend(QObject* parent) : MediaBackend(parent)
{
    PreferFfmpeg();
}

QtMediaBackend::~QtMediaBackend()
{
    close();
    delete m_video;
}

void QtMediaBackend::close()
{
    if (m_player) {
        // Disconnected first, so that stopping reports nothing. The player then lets go of its
        // source and is destroyed before the audio output and the file it uses. The video widget
        // is only hidden, for the next video.
        m_player->disconnect(this);
        m_player->stop();
        m_player->setSource(QUrl());
    }
    m_player.reset();
    m_audio.reset();
    m_resource.reset();
    if (m_video)
        m_video->hide();
    m_open = false;
}

bool QtMediaBackend::command(const QString& command, QString* error)
{
    const auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    // The source stays loaded, so play may follow without another open.
    if (command == kMediaStop) {
        if (m_player)
            m_player->stop();
        return true;
    }
    if (command == kMediaClose) {
        close();
        return true;
    }
    if (command == kMediaOpen) {
        // The earlier file is closed even if this open then fails.
        close();
        if (m_type == kSequencer)
            return fail(QStringLiteral("不支持的媒体格式"));
        if (m_type != kWaveAudio && m_type != kAviVideo)
            return fail(QStringLiteral("不支持的媒体设备"));
        // Without an output device there is nothing to play a sound on (and
        // the FFmpeg backend of Qt 6.4 crashes writing to the missing sink);
        // a video then plays without its sound.
        const bool audible = !QMediaDevices::defaultAudioOutput().isNull();
        if (!audible && m_type == kWaveAudio)
            return fail(QStringLiteral("没有可用的音频设备"));
        m_player = std::make_unique<QMediaPlayer>();
        if (audible) {
            m_audio = std::make_unique<QAudioOutput>();
            m_player->setAudioOutput(m_audio.get());
        }
        if (m_type == kAviVideo) {
            if (!m_video) {
                m_video = new QVideoWidget;
                m_video->setWindowTitle(m_fileName);
            }
            m_player->setVideoOutput(m_video.data());
        }
        // Reports arrive as queued events, never inside a command, and only
        // for the file opened last.
        const quint64 opened = ++m_opened;
        connect(
            m_player.get(), &QMediaPlayer::mediaStatusChanged, this,
            [this, opened](QMediaPlayer::MediaStatus status) {
                if (opened == m_opened && m_open && status == QMediaPlayer::EndOfMedia) {
                    if (m_video)
                        m_video->hide();
                    emit completed();
                }
            },
            Qt::QueuedConnection);
        connect(
            m_player.get(), &QMediaPlayer::errorOccurred, this,
            [this, opened](QMediaPlayer::Error, const QString& text) {
                if (opened == m_opened && m_open)
                    emit failed(text);
            },
            Qt::QueuedConnection);
        if (m_fileName.startsWith(QStringLiteral(":/"))) {
            // A member, as the player reads from it during playback.
            m_resource = std::make_unique<QFile>(m_fileName);
            if (!m_resource->open(QIODevice::ReadOnly)) {
                // Copied before close() destroys the file object.
                const QString text = m_resource->errorString();
                close();
                return fail(text);
            }
            m_player->setSourceDevice(m_resource.get(), QUrl(m_fileName.mid(2)));
        } else {
            m_player->setSource(QUrl::fromLocalFile(m_fileName));
        }
        // True here doesn't mean the file can be played: a missing local file is reported later
        // through failed().
        m_open = true;
        return true;
    }
    if (command == kMediaPlay) {
        if (!m_open || !m_player)
            return fail(QStringLiteral("设备没有打开"));
        // The widget may remain from an earlier video while a sound is open, hence the type test.
        if (m_video && m_type == kAviVideo)
            m_video->show();
        m_player->play();
        return true;
    }
    return fail(QStringLiteral("未知的命令"));
}

}  // namespace hostra

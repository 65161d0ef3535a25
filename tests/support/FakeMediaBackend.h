// A media device for tests: records the device types, file names and
// commands it is given, fails the commands the test names, and lets the test
// fire completion and late errors.
#pragma once

#include "client/devices/ui/MediaBackend.h"

#include <QSet>
#include <QStringList>

namespace hostra {

class FakeMediaBackend final : public MediaBackend {
    Q_OBJECT
public:
    // What the test sets: commands that fail ("Open", "Play").
    QSet<QString> failingCommands;

    // What the test reads.
    QStringList commands;   // every command, in order
    QStringList deviceTypes;
    QStringList fileNames;
    QString openDeviceType;  // of the device open now, "" when none
    QString openFileName;
    bool playing = false;

    void setDeviceType(const QString& type) override;
    void setFileName(const QString& fileName) override;
    bool command(const QString& command, QString* error) override;

    // Playback ends / the device fails, as the real device reports it.
    void fireCompletion() { emit completed(); }
    void fireError(const QString& text = QStringLiteral("无法播放")) { emit failed(text); }

    // The commands since the last call, and forgets them.
    QStringList takeCommands();

private:
    QString m_type;
    QString m_fileName;
};

}  // namespace hostra

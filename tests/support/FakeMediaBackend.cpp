/*
 * Logs each call first, then acts out a small device: open takes the type and file name set last,
 * play needs an open device, and stop keeps it open while close forgets it.
 */
#include "tests/support/FakeMediaBackend.h"

namespace hostra {

void FakeMediaBackend::setDeviceType(const QString& type)
{
    m_type = type;
    deviceTypes.append(type);
}

void FakeMediaBackend::setFileName(const QString& fileName)
{
    m_fileName = fileName;
    fileNames.append(fileName);
}

bool FakeMediaBackend::command(const QString& command, QString* error)
{
    commands.append(command);
    // The command is already logged here, and a failing one leaves the open device and playing as
    // they were.
    if (failingCommands.contains(command)) {
        if (error)
            *error = QStringLiteral("设备错误");
        return false;
    }
    if (command == kMediaStop) {
        playing = false;
    } else if (command == kMediaClose) {
        playing = false;
        openDeviceType.clear();
        openFileName.clear();
    } else if (command == kMediaOpen) {
        openDeviceType = m_type;
        openFileName = m_fileName;
    } else if (command == kMediaPlay) {
        if (openDeviceType.isEmpty()) {
            if (error)
                *error = QStringLiteral("设备没有打开");
            return false;
        }
        playing = true;
    }
    return true;
}

QStringList FakeMediaBackend::takeCommands()
{
    QStringList taken = commands;
    commands.clear();
    return taken;
}

}  // namespace hostra

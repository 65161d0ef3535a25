/*
 * Compares only the last three characters and does not ask for a dot, so "a.wav" and "xwav" both
 * give WaveAudio.
 */
#include "client/devices/rules/MediaFormat.h"

namespace hostra {

QString MediaDeviceType(const QString& fileName)
{
    const QString ending = fileName.right(3).toUpper();
    if (ending == QStringLiteral("MID"))
        return kSequencer;
    if (ending == QStringLiteral("WAV"))
        return kWaveAudio;
    if (ending == QStringLiteral("AVI"))
        return kAviVideo;
    return {};
}

}  // namespace hostra

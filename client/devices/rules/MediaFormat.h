// Which multimedia device plays a file: chosen by the last three characters
// of its name, in capitals.
#pragma once

#include <QString>

namespace hostra {

inline const QString kSequencer = QStringLiteral("Sequencer");
inline const QString kWaveAudio = QStringLiteral("WaveAudio");
inline const QString kAviVideo = QStringLiteral("AVIVideo");

// "MID" Sequencer, "WAV" WaveAudio, "AVI" AVIVideo; "" for any other ending
// (the file is not played).
QString MediaDeviceType(const QString& fileName);

}  // namespace hostra

// The media device chosen by a file's ending.
#include "client/devices/rules/MediaFormat.h"

#include <gtest/gtest.h>

using namespace hostra;

// Checks that the ending decides the device whatever its case, and that other endings give an
// empty type.
TEST(MediaFormat, TheEndingInCapitalsChoosesTheDevice)
{
    // No dot is needed, as "wav" shows; "x.midi" isn't taken for "mid".
    const std::pair<const char*, QString> cases[] = {
        {"wave\\闹铃.wav", kWaveAudio}, {"tune.Mid", kSequencer}, {"clip.AVI", kAviVideo},
        {"SONG.MID", kSequencer},       {"talk.wma", QString()},  {"music.mp3", QString()},
        {"wav", kWaveAudio},            {"x.midi", QString()},    {"", QString()},
    };
    for (const auto& [name, type] : cases)
        EXPECT_EQ(MediaDeviceType(QString::fromUtf8(name)), type) << name;
}

// The call accounting's beep for tests: counts the beeps.
#pragma once

#include "client/telephony/rules/Beeper.h"

namespace hostra {

class RecordingBeeper final : public Beeper {
public:
    int beeps = 0;
    void Beep() override { ++beeps; }
};

}  // namespace hostra

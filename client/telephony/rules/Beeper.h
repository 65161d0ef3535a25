// The beep that signals a priced call. The window beeps through this seam, so
// tests count the beeps instead of hearing them.
#pragma once

namespace hostra {

class Beeper {
public:
    virtual ~Beeper() = default;
    virtual void Beep() = 0;
};

}  // namespace hostra

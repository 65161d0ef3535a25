/*
 * Chooses the clock behind Clock(): the installed one, or else a ServerOffsetClock that is built
 * on first use and keeps its offset.
 */
#include "client/core/ClockService.h"

namespace hostra {

namespace {
ClockService*& Installed()
{
    static ClockService* clock = nullptr;
    return clock;
}
}  // namespace

ServerOffsetClock& ProgramClock()
{
    static ServerOffsetClock clock;
    return clock;
}

ClockService& Clock()
{
    ClockService* c = Installed();
    return c ? *c : ProgramClock();
}

void SetClock(ClockService* clock)
{
    Installed() = clock;
}

}  // namespace hostra

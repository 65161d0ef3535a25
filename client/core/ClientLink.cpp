#include "client/core/ClientLink.h"

#include "client/core/EventPump.h"

namespace hostra {

ClientLink::ClientLink(const Timing& timing) : transport(timing), exchange(transport), api(exchange, timing)
{
    SetYieldInterval(timing.yieldIntervalMs);
}

ClientLink& Link()
{
    // Lives until the program ends, like the connection it stands for.
    static ClientLink* link = new ClientLink;
    return *link;
}

}  // namespace hostra

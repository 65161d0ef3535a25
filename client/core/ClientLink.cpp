#include "client/core/ClientLink.h"

#include "client/core/EventPump.h"
#include "client/core/Wck_comm.h"

namespace hostra {

ClientLink::ClientLink(const Timing& timing) : transport(timing), exchange(transport), api(exchange, timing)
{
    SetYieldInterval(timing.yieldIntervalMs);
    // The operator sees a reconnection happen.
    QObject::connect(&exchange, &CommandExchange::reconnecting, &exchange, [this] { window().show(); });
}

ClientLink::~ClientLink()
{
    delete m_window.data();
}

Wck_comm& ClientLink::window()
{
    if (!m_window)
        m_window = new Wck_comm(transport);
    return *m_window;
}

ClientLink& Link()
{
    // Lives until the program ends, like the connection it stands for.
    static ClientLink* link = new ClientLink;
    return *link;
}

}  // namespace hostra

// The client's one connection to the server, created on first use and kept
// for the whole run: the transport, the command exchange, the protocol
// procedures and, when first asked for, the transport window.
#pragma once

#include "client/core/CommandExchange.h"
#include "client/core/ServApi.h"
#include "client/core/Transport.h"

#include <QPointer>

namespace hostra {

class Wck_comm;

class ClientLink {
public:
    explicit ClientLink(const Timing& timing = {});
    ~ClientLink();
    ClientLink(const ClientLink&) = delete;
    ClientLink& operator=(const ClientLink&) = delete;

    Transport transport;
    CommandExchange exchange;
    ServApi api;

    // The transport window (created on first use).
    Wck_comm& window();

private:
    QPointer<Wck_comm> m_window;
};

// The program's connection.
ClientLink& Link();
// Shorthand for the program's protocol procedures.
inline ServApi& Serv() { return Link().api; }

}  // namespace hostra

// The client's one connection to the server, created on first use and kept
// for the whole run: the transport, the command exchange and the protocol
// procedures.
#pragma once

#include "client/core/CommandExchange.h"
#include "client/core/ServApi.h"
#include "client/core/Transport.h"

namespace hostra {

class ClientLink {
public:
    explicit ClientLink(const Timing& timing = {});
    ClientLink(const ClientLink&) = delete;
    ClientLink& operator=(const ClientLink&) = delete;

    Transport transport;
    CommandExchange exchange;
    ServApi api;
};

// The program's connection.
ClientLink& Link();
// Shorthand for the program's protocol procedures.
inline ServApi& Serv() { return Link().api; }

}  // namespace hostra

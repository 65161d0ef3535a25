#include "client/core/ProtocolApi.h"

#include "client/core/ClientLink.h"

namespace hostra {

namespace {
ProtocolApi* g_protocol = nullptr;
}

ProtocolApi& Protocol()
{
    return g_protocol ? *g_protocol : Serv();
}

void SetProtocol(ProtocolApi* api)
{
    g_protocol = api;
}

}  // namespace hostra

#include "client/frontdesk/rules/FolioRegisterApi.h"

namespace hostra {

namespace {

FolioRegisterApi* g_bound = nullptr;

}  // namespace

FolioRegisterApi& FolioRegister()
{
    static NoFolioRegister standIn;
    return g_bound ? *g_bound : standIn;
}

void SetFolioRegister(FolioRegisterApi* folios)
{
    g_bound = folios;
}

}  // namespace hostra

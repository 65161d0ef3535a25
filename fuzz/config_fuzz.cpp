// The configuration readers on any bytes: the client's Hotel.Cfg text and the
// server's TAVO.CFG text, each key on its own.
#include "client/core/ClientConfig.h"
#include "fuzz/FuzzText.h"
#include "server/core/ServerConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const QByteArray bytes = tavo::fuzz::RestBytes(in);

    const hostra::ClientConfig client = hostra::ClientConfig::Parse(tavo::DecodeGbk(bytes));
    FUZZ_CHECK(client.port >= 1 && client.port <= 65535);

    tavo::ServerConfig server;
    const tavo::ConfigLoadResult result = server.loadText(tavo::ServerConfig::ConfigTextOf(bytes));
    FUZZ_CHECK(result.fileRead);
    const int port = server.portNumber();
    FUZZ_CHECK(port >= -1 && port <= 65535);
    FUZZ_CHECK(server.startlisten >= 0 && server.startlisten <= 2);
    (void)server.timeoutSeconds();
    return 0;
}

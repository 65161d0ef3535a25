// The configuration readers: the client's Hotel.Cfg text and the server's
// TAVO.CFG file, each key on its own, on any bytes.
#include "client/core/ClientConfig.h"
#include "fuzz/FuzzText.h"
#include "server/core/ServerConfig.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    FuzzedDataProvider in(data, size);
    const QByteArray bytes = tavo::fuzz::RestBytes(in);

    const hostra::ClientConfig client = hostra::ClientConfig::Parse(tavo::DecodeGbk(bytes));
    if (client.port < 1 || client.port > 65535)
        std::abort();

    const QString path = dir.filePath(QStringLiteral("TAVO.CFG"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    file.write(bytes);
    file.close();
    tavo::ServerConfig server;
    server.cfgfile = path;
    (void)server.load();
    const int port = server.portNumber();
    if (port < -1 || port > 65535)
        std::abort();
    (void)server.timeoutSeconds();
    return 0;
}

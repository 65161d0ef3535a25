// The client's configuration file Hotel.Cfg (tagged text in GBK, only read):
// the server's address and port, the debug switch and the product identifier
// mixed into the login digest.
#pragma once

#include <QString>

namespace hostra {

struct ClientConfig {
    static constexpr int kDefaultPort = 6801;

    QString address = QStringLiteral("127.0.0.1");  // IP地址
    int port = kDefaultPort;                         // 端口地址
    bool debug = false;                              // 调试方式: show the transport window
    QString productId;                               // 特许标识 (never logged or shown)

    ClientConfig();

    // The file's lines joined without line breaks; a missing or unreadable
    // file leaves every default.
    static ClientConfig Read(const QString& path);
    // The rules over the joined text:
    //  - IP地址 is used only when longer than 7 characters;
    //  - 端口地址 only when at least 3 characters long, its numeric value
    //    rounded, and only for a port from 1 to 65535;
    //  - 调试方式 with a numeric value other than 0 turns debug mode on;
    //  - 特许标识 when not empty.
    static ClientConfig Parse(const QString& text);
};

}  // namespace hostra

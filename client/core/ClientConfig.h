// The client's configuration file Hotel.Cfg (tagged text in GBK, only read):
// the server's address and port, the debug switch and the product identifier
// mixed into the login digest, and how mass e-mail leaves the client.
#pragma once

#include <QString>

namespace hostra {

// The element <邮件发送>: an SMTP relay, or without 服务器 an outbox folder.
// The file holds no password: 密码文件 names a file that holds only the
// password, read at each sign-on.
struct MailSettings {
    static constexpr int kDefaultSmtpPort = 25;

    QString server;        // 服务器: host name or address; empty: the outbox
    int port = kDefaultSmtpPort;  // 端口
    bool startTls = false; // STARTTLS (1/0)
    QString user;          // 用户: empty sends without AUTH
    QString passwordFile;  // 密码文件: a relative name lies beside Hotel.Cfg
    QString sender;        // 发件人: the only source of From and MAIL FROM
    QString senderName;    // 发件人名称
    QString caFile;        // 证书: a CA file; empty: the system's store
    QString outbox;        // 发件箱: the outbox folder; empty: the default

    bool usesRelay() const { return !server.isEmpty(); }
};

struct ClientConfig {
    static constexpr int kDefaultPort = 6801;

    QString address = QStringLiteral("127.0.0.1");  // IP地址
    int port = kDefaultPort;                         // 端口地址
    bool debug = false;                              // 调试方式: show the transport window
    QString productId;                               // 特许标识 (never logged or shown)
    MailSettings mail;                               // 邮件发送

    ClientConfig();

    // The file's lines joined without line breaks; a missing or unreadable
    // file leaves every default.
    static ClientConfig Read(const QString& path);
    // The rules over the joined text:
    //  - IP地址 is used only when longer than 7 characters;
    //  - 端口地址 only when at least 3 characters long, its numeric value
    //    rounded, and only for a port from 1 to 65535;
    //  - 调试方式 with a numeric value other than 0 turns debug mode on;
    //  - 特许标识 when not empty;
    //  - the elements of 邮件发送, trimmed; 端口 only from 1 to 65535,
    //    STARTTLS on with a numeric value other than 0.
    static ClientConfig Parse(const QString& text);
    // The file the program read at start-up (AppPaths::configFileInUse()).
    static ClientConfig ReadInUse();
};

}  // namespace hostra

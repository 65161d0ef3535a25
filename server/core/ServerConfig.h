// The server's settings and their file "TAVO.CFG" (tagged text, GBK, one
// element per line). Values are kept as the text the operator typed; numbers
// are read from them where they are used.
#pragma once

#include "server/store/StoreSettings.h"

#include <QString>
#include <QStringList>

namespace tavo {

struct ConfigLoadResult {
    bool fileRead = false;  // false: missing or unreadable, every default applies
    QStringList badKeys;    // keys whose value was refused; each keeps its default
};

// The fields carry the names of the control panel's fields that show them.
class ServerConfig : public StoreSettings {
public:
    static inline const QString kDefaultFileName = QStringLiteral("TAVO.CFG");

    ServerConfig();

    QString cfgfile;           // the configuration file; empty = load and save do nothing
    QString localport;         // 端口: the service port
    QString User_Define_file;  // 用户库: the database holding the operators
    bool MakeBAK = false;      // 生成BAK: keep the previous file as .BAK on every rewrite
    QString TimeOutCnt;        // 超时时限: idle seconds before a logged-in channel is cut; 0 = never
    QString Margin_step;       // 缩进: indentation step of written tag lines
    int startlisten = 0;       // 自动运行: listen at start-up (0 off, 1 on, 2 greyed)
    QString ProdID;            // 特许标识: mixed into every login digest
    bool startLog = false;     // 启动纪录: trace every channel from the start (never saved)

    // What the record store reads at each call.
    bool makeBak() const override { return MakeBAK; }
    QString indentStep() const override { return Margin_step; }
    QString userDatabase() const override { return User_Define_file; }

    // Reads the file into the settings, each key on its own.
    ConfigLoadResult load();
    // The same over the file's text as ReadConfigText gives it.
    ConfigLoadResult loadText(const QString& text);
    // Writes the settings back into the file, keeping every other element.
    bool save() const;

    int portNumber() const;       // -1 when the text is no port number
    int timeoutSeconds() const;

    // The file's text as the server reads it: every line followed by CR LF.
    static bool ReadConfigText(const QString& fileName, QString& text);
    // The same text of the file's bytes.
    static QString ConfigTextOf(const QByteArray& bytes);
};

}  // namespace tavo

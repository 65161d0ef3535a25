// tavo_make_demo HOME: prepares a demo working folder for a first run.
//  - HOME/server: when it holds no user database yet (the file 用户库 names,
//    read from HOME/server/TAVO.CFG when there is one), the store creates it,
//    private to its owner, with the operator USER: name "user", no password,
//    and every right the account editor offers, so a first login reaches
//    every window (and is asked to set a password).
//  - HOME/server/TAVO.CFG: when missing, asks the server to listen at start-up,
//    so that the client started next can connect.
//  - HOME/client/Hotel.Cfg: when missing, points the client at this machine.
//  - HOME/server: the category database and a print-format database, each
//    when missing (server/tools/DemoData.h).
// Whatever exists already is left as it is. Exit code 0 on success.
#include "server/core/DatabaseCommands.h"
#include "server/core/LoginCommand.h"
#include "server/core/ServerConfig.h"
#include "server/store/RecordStore.h"
#include "server/tools/DemoData.h"
#include "shared/auth/RightsList.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"
#include "shared/text/TimeStamp.h"
#include "shared/text/WireCodec.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTextStream>

namespace {

using namespace tavo;


// The rights string the account editor writes with every entry selected.
QString AllRights()
{
    QString rights;
    for (const QString& caption : PrivListEntries())
        rights += caption + QStringLiteral("\r\n");
    return rights;
}

bool MakeUserDatabase(const QString& serverDir, const ServerConfig& config, QTextStream& out)
{
    RecordStore store(serverDir, config);
    const QString database = TrimSpaces(config.User_Define_file);
    if (store.DatabaseExists(database)) {
        out << "kept " << database << '\n';
        return true;
    }
    const QString description = MakeDatabaseDescription(QStringLiteral("自动创建"), TimeStampNow());
    if (store.CheckDatabasePath(database, description + QStringLiteral("\r\n") + OpenTag(kOperatorItem) +
                                              QStringLiteral("\r\n") + CloseTag(kOperatorItem))
        != StoreError::None) {
        out << "cannot create " << database << '\n';
        return false;
    }
    const QString record = QStringLiteral("<姓名>user</姓名>\r\n<岗位码>") + AllRights() + QStringLiteral("</岗位码>");
    const RecordWrite write = store.SetRecordInFile(database, kOperatorItem, QStringLiteral("USER"), record);
    if (!write.ok() || write.outcome != RecordOutcome::Created) {
        out << "cannot write the operator USER into " << database << '\n';
        return false;
    }
    out << "created " << database << " with the operator USER (no password)\n";
    return true;
}

bool WriteNewFile(const QString& name, const QString& text, QTextStream& out)
{
    if (QFile::exists(name)) {
        out << "kept " << name << '\n';
        return true;
    }
    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly) || file.write(EncodeWireText(text)) < 0 || !file.commit()) {
        out << "cannot write " << name << '\n';
        return false;
    }
    out << "created " << name << '\n';
    return true;
}

bool MakeClientConfig(const QString& clientDir, int port, QTextStream& out)
{
    return WriteNewFile(QDir(clientDir).filePath(QStringLiteral("Hotel.Cfg")),
                        QStringLiteral("<IP地址>127.0.0.1</IP地址>\r\n<端口地址>") + QString::number(port) +
                            QStringLiteral("</端口地址>\r\n") +
                            // No relay: mass e-mail goes to the outbox folder under this sender.
                            QStringLiteral("<邮件发送><发件人>front@hotel.test</发件人></邮件发送>\r\n"),
                        out);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        out << "usage: tavo_make_demo HOME\n";
        return 2;
    }
    const QDir home(args.at(1));
    const QString serverDir = home.filePath(QStringLiteral("server"));
    const QString clientDir = home.filePath(QStringLiteral("client"));
    if (!QDir().mkpath(serverDir) || !QDir().mkpath(clientDir)) {
        out << "cannot make the folders under " << home.path() << '\n';
        return 1;
    }

    // The server's own settings, where the demo folder has them already.
    ServerConfig config;
    const QString cfg = QDir(serverDir).filePath(ServerConfig::kDefaultFileName);
    bool ok = WriteNewFile(cfg, QStringLiteral("<自动运行>1</自动运行>\r\n"), out);
    config.cfgfile = cfg;
    config.load();
    ok = MakeUserDatabase(serverDir, config, out) && ok;
    ok = demo::MakeDemoData(serverDir, out) && ok;
    const int port = config.portNumber() > 0 ? config.portNumber() : 6801;
    ok = MakeClientConfig(clientDir, port, out) && ok;
    return ok ? 0 : 1;
}

// callfeed: stores call records in a day database of a running server, as the
// outside call collector would, so that the call accounting has calls to
// price (the collector itself is no part of this system).
//
//   callfeed --user NAME [--config FILE] [--host ADDRESS] [--port N]
//            [--password-env VAR] [--folder FOLDER] [--day yyyy-MM-dd]
//            (--csv FILE | --builtin)
//
// The server is the one the client's configuration file names (IP地址 and
// 端口地址 of the Hotel.Cfg given with --config, else the file the client
// itself would read); --host and --port override it.
// The operator's password is read from the environment variable VAR
// (TAVO_PASSWORD unless named), never from the command line, and is never
// printed. --csv reads a UTF-8 CSV file whose first line names the columns
// (分机号, 被叫号码, 话始日期, 话始时间, 话终日期, 话终时间, 通话时长, 中继号,
// 费用类别, 所有者, 使用者); --builtin writes five sample calls that show the
// pricing's cases. The calls go into item 电话详细话单 of FOLDER (default
// "Bill\") followed by "yy\MM\yyMMdd.rvl" of the day (default: the server's
// date). Exit status 0 when every call was written.
#include "client/core/AppPaths.h"
#include "client/core/ClientConfig.h"
#include "client/core/ClientLink.h"
#include "client/core/Login.h"
#include "client/telephony/rules/CallPricing.h"
#include "client/telephony/rules/CollectorFeed.h"
#include "client/telephony/rules/ExtensionRules.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>

using namespace hostra;

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Stores call records for the call accounting, as the call collector would."));
    parser.addHelpOption();
    const QCommandLineOption config(QStringLiteral("config"),
                                    QStringLiteral("The client's configuration file (Hotel.Cfg) naming the server."),
                                    QStringLiteral("file"));
    const QCommandLineOption host(QStringLiteral("host"), QStringLiteral("Server address (instead of the file's)."),
                                  QStringLiteral("address"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Server port (instead of the file's)."),
                                  QStringLiteral("n"));
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("Operator to log in as."), QStringLiteral("name"));
    const QCommandLineOption passwordEnv(QStringLiteral("password-env"),
                                         QStringLiteral("Environment variable holding the operator's password."),
                                         QStringLiteral("var"), QStringLiteral("TAVO_PASSWORD"));
    const QCommandLineOption folder(QStringLiteral("folder"), QStringLiteral("Call-accounting folder on the server."),
                                    QStringLiteral("folder"), kDefaultTelephonyFolder);
    const QCommandLineOption day(QStringLiteral("day"), QStringLiteral("Day database to write into (yyyy-MM-dd)."),
                                 QStringLiteral("date"));
    const QCommandLineOption csv(QStringLiteral("csv"), QStringLiteral("CSV file of calls (UTF-8)."), QStringLiteral("file"));
    const QCommandLineOption builtin(QStringLiteral("builtin"), QStringLiteral("Write the five sample calls."));
    parser.addOptions({config, host, port, user, passwordEnv, folder, day, csv, builtin});
    parser.process(app);

    if (!parser.isSet(user) || parser.isSet(csv) == parser.isSet(builtin)) {
        err << "callfeed: --user and one of --csv or --builtin are required (see --help)\n";
        return 2;
    }
    // The server the client would reach, unless the command line names another.
    const QString configFile = parser.isSet(config) ? parser.value(config) : AppPaths::configPath();
    if (parser.isSet(config) && !QFileInfo(configFile).isFile()) {
        err << "callfeed: cannot read " << configFile << '\n';
        return 2;
    }
    const ClientConfig settings = ClientConfig::Read(configFile);
    const QString address = parser.isSet(host) ? parser.value(host) : settings.address;
    bool portOk = true;
    const int portNumber = parser.isSet(port) ? parser.value(port).toInt(&portOk) : settings.port;
    if (!portOk || portNumber <= 0 || portNumber > 65535) {
        err << "callfeed: the port must be a number from 1 to 65535\n";
        return 2;
    }
    QDate callDay;
    if (parser.isSet(day)) {
        callDay = QDate::fromString(parser.value(day), QStringLiteral("yyyy-MM-dd"));
        if (!callDay.isValid()) {
            err << "callfeed: --day takes a date yyyy-MM-dd\n";
            return 2;
        }
    }

    QList<CollectorCall> calls;
    if (parser.isSet(csv)) {
        QFile file(parser.value(csv));
        if (!file.open(QIODevice::ReadOnly)) {
            err << "callfeed: cannot read " << parser.value(csv) << '\n';
            return 2;
        }
        const CollectorCsv read = ReadCollectorCsv(QString::fromUtf8(file.readAll()));
        if (!read.errors.isEmpty()) {
            for (const QString& error : read.errors)
                err << "callfeed: " << error << '\n';
            return 2;
        }
        calls = read.calls;
    }

    const QString password = qEnvironmentVariable(parser.value(passwordEnv).toLocal8Bit().constData());
    ClientLink link;
    if (link.exchange.ConnectServer(address, portNumber) != 0) {
        err << "callfeed: no connection to " << address << ':' << portNumber << '\n';
        return 1;
    }
    if (Login(link.exchange, parser.value(user), password) != 0) {
        err << "callfeed: the server refused the login of " << parser.value(user) << '\n';
        return 1;
    }
    if (!callDay.isValid()) {
        callDay = QDate::fromString(link.api.GetServerDate(), QStringLiteral("yyyy-MM-dd"));
        if (!callDay.isValid())
            callDay = QDate::currentDate();
    }
    if (parser.isSet(builtin))
        calls = BuiltInCalls(callDay);

    MemoryLoginState login;
    login.setUserName(parser.value(user));
    const QString database = CallDayDatabase(parser.value(folder), callDay);
    const FeedResult result = FeedCalls(link.api, login, database, calls);
    out << "callfeed: " << result.keys.size() << " calls written into " << database;
    if (!result.keys.isEmpty())
        out << " (keys " << result.keys.first() << " to " << result.keys.last() << ')';
    out << '\n';
    for (const MemoryLoginState::LogRecord& record : login.log())
        err << "callfeed: " << record.content << ": " << record.remark << '\n';
    if (!result.unconfirmed.isEmpty())
        err << "callfeed: the server did not answer for the calls under keys " << result.unconfirmed.join(", ")
            << ": they may stand; look them up before feeding them again\n";
    if (result.failed > 0) {
        err << "callfeed: " << result.failed << " calls could not be written\n";
        return 1;
    }
    return 0;
}

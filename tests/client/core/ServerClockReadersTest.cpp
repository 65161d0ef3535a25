// Every reader of the server's clock in the client, listed: the time and the
// date are read together only through ReadServerMoment (ServerClock.h), a
// reading of the date alone stays one reading, and a file that reads the
// server's time or date in any other way, or a reader this list does not
// know, fails the test until it is put on the seam and listed here.
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

#include "tests/support/SourceScan.h"

namespace {

// The names through which code reads the server's clock: the protocol's
// procedures and command words, and the seam with its wrappers.
const QStringList& ClockNames()
{
    static const QStringList names{
        QStringLiteral("GetServerTime"),    QStringLiteral("GetServerDate"),   QStringLiteral("kReadTime"),
        QStringLiteral("kReadDate"),        QStringLiteral("ReadServerMoment"), QStringLiteral("TakeServerClock"),
        QStringLiteral("ReadServerStamp"),
    };
    return names;
}

using tavo::test::CodeOnly;

// The clock names a source's code uses, each once, in ClockNames' order.
QStringList NamesUsed(const QString& source)
{
    const QString code = CodeOnly(source);
    QStringList used;
    for (const QString& name : ClockNames()) {
        const QRegularExpression word(QStringLiteral("\\b%1\\b").arg(name));
        if (word.match(code).hasMatch())
            used.append(name);
    }
    return used;
}

// Every file of the client that reads the server's clock, with the names
// it may use and why.
struct Reader {
    const char* path;
    QStringList names;
    const char* what;
};

const QList<Reader>& KnownReaders()
{
    const QString time = QStringLiteral("GetServerTime");
    const QString date = QStringLiteral("GetServerDate");
    const QString moment = QStringLiteral("ReadServerMoment");
    static const QList<Reader> readers{
        // The protocol's procedures themselves.
        {"client/core/ProtocolApi.h", {date, time}, "the procedures declared"},
        {"client/core/ServApi.h", {date, time}, "the procedures declared"},
        {"client/core/ServApi.cpp", {date, time, QStringLiteral("kReadTime"), QStringLiteral("kReadDate")},
         "the procedures: one request each"},
        {"client/core/ForwardingApi.h", {date, time}, "the procedures handed on"},
        // The seam: the only place both are read.
        {"client/core/ServerClock.h", {moment, QStringLiteral("TakeServerClock")}, "the seam declared"},
        {"client/core/ServerClock.cpp", {time, date, moment, QStringLiteral("TakeServerClock")},
         "the seam: time and date of one moment"},
        // The readers of a moment.
        {"client/shell/Loginfrm.cpp", {QStringLiteral("TakeServerClock")}, "the login sets the client's clock"},
        {"client/attendance/ui/FrmKq.cpp", {moment}, "the clock terminal's sync"},
        {"client/attendance/rules/MatchKqsd.cpp", {moment}, "a clock event's punch"},
        {"client/devices/rules/SnapshotStore.h", {QStringLiteral("ReadServerStamp")}, "the snapshot stamp declared"},
        {"client/devices/rules/SnapshotStore.cpp", {moment, QStringLiteral("ReadServerStamp")},
         "a front-hall snapshot's stamp"},
        {"client/devices/ui/PicCap.cpp", {QStringLiteral("ReadServerStamp")}, "the surveillance post's capture"},
        {"client/devices/ui/PicView.cpp", {moment}, "the snapshot browser's live list"},
        // The date alone: one reading, no time beside it.
        {"client/core/SaveLogRec.cpp", {date}, "the operation log's day database"},
        {"client/tools/callfeed.cpp", {date}, "the call feed's day when none is given"},
        // The time asked only to keep the connection alive: its answer is
        // never read.
        {"client/core/CommandExchange.cpp", {QStringLiteral("kReadTime")}, "the keep-alive"},
    };
    return readers;
}

// What the scan of the client finds that the list does not hold, and what
// the list holds that the client no longer has, as "path: names".
QStringList Differences(const QMap<QString, QStringList>& found)
{
    QStringList differences;
    QMap<QString, QStringList> known;
    for (const Reader& reader : KnownReaders()) {
        QStringList names;
        for (const QString& name : ClockNames())
            if (reader.names.contains(name))
                names.append(name);
        known.insert(QString::fromLatin1(reader.path), names);
    }
    for (auto it = found.cbegin(); it != found.cend(); ++it) {
        if (!known.contains(it.key()))
            differences << QStringLiteral("an unknown reader: %1: %2").arg(it.key(), it.value().join(QLatin1Char(' ')));
        else if (known.value(it.key()) != it.value())
            differences << QStringLiteral("%1 reads through %2, listed as %3")
                               .arg(it.key(), it.value().join(QLatin1Char(' ')),
                                    known.value(it.key()).join(QLatin1Char(' ')));
    }
    for (auto it = known.cbegin(); it != known.cend(); ++it)
        if (!found.contains(it.key()))
            differences << QStringLiteral("listed but reads nothing: %1").arg(it.key());
    return differences;
}

QMap<QString, QStringList> ScanClient(int& files)
{
    QMap<QString, QStringList> found;
    const QMap<QString, QString> sources = tavo::test::SourceFiles(QStringLiteral(TAVO_SOURCE_DIR));
    files = int(sources.size());
    for (auto it = sources.cbegin(); it != sources.cend(); ++it) {
        const QStringList used = NamesUsed(it.value());
        if (!used.isEmpty())
            found.insert(it.key(), used);
    }
    return found;
}

}  // namespace

TEST(ServerClockReaders, EveryReaderOfTheServersClockInTheClientIsKnown)
{
    int files = 0;
    const QMap<QString, QStringList> found = ScanClient(files);
    EXPECT_GT(files, 500);
    const QStringList differences = Differences(found);
    EXPECT_TRUE(differences.isEmpty()) << differences.join(QLatin1Char('\n')).toStdString();
}

// The scan sees a time and a date read apart in a new place, and a listed
// moment reader that reads the time beside the seam; comments and texts
// naming the procedures are not code.
TEST(ServerClockReaders, TheScanFindsAReaderPlantedBesideTheSeam)
{
    const QString apart = QStringLiteral("    const QString t = api.GetServerTime();\n"
                                         "    const QString d = m_api.GetServerDate();\n");
    EXPECT_EQ(NamesUsed(apart), (QStringList{QStringLiteral("GetServerTime"), QStringLiteral("GetServerDate")}));
    EXPECT_EQ(NamesUsed(QStringLiteral("// reads GetServerTime, then GetServerDate\n"
                                       "/* GetServerDate */ Log(\"GetServerTime\");\n")),
              QStringList{});
    EXPECT_EQ(NamesUsed(QStringLiteral("auto x = MyGetServerTimeCache();")), QStringList{});

    QMap<QString, QStringList> found;
    int files = 0;
    found = ScanClient(files);
    found.insert(QStringLiteral("client/frontdesk/rules/NewReader.cpp"), NamesUsed(apart));
    found[QStringLiteral("client/devices/ui/PicView.cpp")].prepend(QStringLiteral("GetServerTime"));
    const QStringList differences = Differences(found);
    EXPECT_EQ(differences,
              (QStringList{QStringLiteral("client/devices/ui/PicView.cpp reads through GetServerTime ReadServerMoment, "
                                          "listed as ReadServerMoment"),
                           QStringLiteral("an unknown reader: client/frontdesk/rules/NewReader.cpp: GetServerTime "
                                          "GetServerDate")}));
}

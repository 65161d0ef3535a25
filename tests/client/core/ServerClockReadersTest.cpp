// Every reader of the server's clock in the client, listed: the time and the
// date are read together only through ReadServerMoment (ServerClock.h), a
// reading of the date alone stays one reading, and a file that reads the
// server's time or date in any other way, or a reader this list does not
// know, fails the test until it is put on the seam and listed here. Every
// place that sets the desk's clock is listed the same way, with how it reads
// what it sets.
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
        // The date alone: one reading, no time beside it (the operation log
        // reads a moment only to set the desk's clock).
        {"client/core/SaveLogRec.cpp", {date, moment},
         "the operation log's day database; a moment when the server's date differs from the desk's"},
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

// The names through which code sets the desk's clock: the clock's own
// setters (called on a clock) and the seam's.
const QStringList& SetterNames()
{
    static const QStringList names{
        QStringLiteral("setTime"),     QStringLiteral("setDate"),          QStringLiteral("setServerTime"),
        QStringLiteral("resetOffset"), QStringLiteral("set"),              QStringLiteral("advanceMs"),
        QStringLiteral("SetClockFromMoment"), QStringLiteral("TakeServerClock"),
    };
    return names;
}

// The setters a source's code calls, each once, in SetterNames' order. The
// clock's setters count on a clock: a name of one (Clock(), m_clock, …) or a
// name declared or bound as one; a date box's setDate is none.
QStringList SettersUsed(const QString& source)
{
    const QString code = CodeOnly(source);
    QStringList receivers{QStringLiteral("\\w*[Cc]lock\\w*(?:\\s*\\(\\s*\\))?")};
    const QRegularExpression declared(
        QStringLiteral("\\b(?:ClockService|ServerOffsetClock|FixedClock)\\b[\\s&*]+(\\w+)"));
    const QRegularExpression bound(QStringLiteral("\\b(\\w+)\\s*=\\s*(?:\\w+::)*(?:Program)?Clock\\s*\\(\\s*\\)"));
    for (const QRegularExpression& binding : {declared, bound}) {
        for (auto it = binding.globalMatch(code); it.hasNext();)
            receivers.append(QRegularExpression::escape(it.next().captured(1)));
    }
    const QRegularExpression onAClock(
        QStringLiteral("(?<!\\w)(?:%1)\\s*(?:\\.|->)\\s*(\\w+)\\s*\\(").arg(receivers.join(QLatin1Char('|'))));
    QSet<QString> calls;
    for (auto it = onAClock.globalMatch(code); it.hasNext();)
        calls.insert(it.next().captured(1));
    // Names only the clock and the seam have count wherever they stand.
    for (const QString& own : {QStringLiteral("setServerTime"), QStringLiteral("resetOffset"),
                               QStringLiteral("SetClockFromMoment"), QStringLiteral("TakeServerClock")}) {
        if (QRegularExpression(QStringLiteral("\\b%1\\s*\\(").arg(own)).match(code).hasMatch())
            calls.insert(own);
    }
    QStringList used;
    for (const QString& name : SetterNames())
        if (calls.contains(name))
            used.append(name);
    return used;
}

// How a setter reads what it sets.
enum class Sets {
    Itself,       // the clock or the seam, declared
    Moment,       // time and date of one moment; a time alone only on the desk's side of midnight
    WholeMoment,  // time and date of one moment, or nothing
};

struct Setter {
    const char* path;
    QStringList names;
    Sets reads;
    const char* what;
};

const QList<Setter>& KnownSetters()
{
    const QString fromMoment = QStringLiteral("SetClockFromMoment");
    const QString take = QStringLiteral("TakeServerClock");
    static const QList<Setter> setters{
        {"client/core/ClockService.h", {QStringLiteral("setServerTime"), QStringLiteral("resetOffset")}, Sets::Itself,
         "the clock itself"},
        {"client/core/ServerClock.h", {fromMoment, take}, Sets::Itself, "the seam declared"},
        {"client/core/ServerClock.cpp", {QStringLiteral("setTime"), QStringLiteral("setDate"), fromMoment, take},
         Sets::Moment, "the seam: the clock's setters called only here"},
        {"client/shell/Loginfrm.cpp", {take}, Sets::Moment, "the login"},
        {"client/attendance/ui/FrmKq.cpp", {fromMoment}, Sets::Moment, "the clock terminal's sync"},
        {"client/core/SaveLogRec.cpp", {fromMoment}, Sets::WholeMoment,
         "the operation log, when the server's date differs from the desk's"},
    };
    return setters;
}

// What the scan finds that the list does not hold, what the list holds that
// the client no longer has, and a listed setter that does not read as listed
// (readers: the clock names each file uses).
QStringList SetterDifferences(const QMap<QString, QStringList>& found, const QMap<QString, QStringList>& readers)
{
    QStringList differences;
    QMap<QString, const Setter*> known;
    for (const Setter& setter : KnownSetters())
        known.insert(QString::fromLatin1(setter.path), &setter);
    for (auto it = found.cbegin(); it != found.cend(); ++it) {
        const Setter* setter = known.value(it.key());
        if (!setter) {
            differences << QStringLiteral("an unknown setter of the clock: %1: %2")
                               .arg(it.key(), it.value().join(QLatin1Char(' ')));
            continue;
        }
        QStringList names;
        for (const QString& name : SetterNames())
            if (setter->names.contains(name))
                names.append(name);
        if (names != it.value())
            differences << QStringLiteral("%1 sets the clock through %2, listed as %3")
                               .arg(it.key(), it.value().join(QLatin1Char(' ')), names.join(QLatin1Char(' ')));
        const QStringList reads = readers.value(it.key());
        const bool moment = reads.contains(QStringLiteral("ReadServerMoment"));
        const bool take = reads.contains(QStringLiteral("TakeServerClock"));
        if (setter->reads == Sets::Moment && !moment && !take)
            differences << QStringLiteral("%1 sets the clock but reads no moment").arg(it.key());
        if (setter->reads == Sets::WholeMoment && (!moment || take))
            differences << QStringLiteral("%1 sets the clock from a whole moment only, but reads through %2")
                               .arg(it.key(), reads.join(QLatin1Char(' ')));
    }
    for (auto it = known.cbegin(); it != known.cend(); ++it)
        if (!found.contains(it.key()))
            differences << QStringLiteral("listed but sets nothing: %1").arg(it.key());
    return differences;
}

QMap<QString, QStringList> ScanSetters()
{
    QMap<QString, QStringList> found;
    const QMap<QString, QString> sources = tavo::test::SourceFiles(QStringLiteral(TAVO_SOURCE_DIR));
    for (auto it = sources.cbegin(); it != sources.cend(); ++it) {
        const QStringList used = SettersUsed(it.value());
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

TEST(ServerClockReaders, EveryPlaceThatSetsTheDesksClockIsKnownWithHowItReads)
{
    int files = 0;
    const QMap<QString, QStringList> readers = ScanClient(files);
    const QMap<QString, QStringList> setters = ScanSetters();
    EXPECT_GE(setters.size(), 4);
    const QStringList differences = SetterDifferences(setters, readers);
    EXPECT_TRUE(differences.isEmpty()) << differences.join(QLatin1Char('\n')).toStdString();
}

// The scan sees the clock set through any name bound to it, not a date box
// set; and the list fails on a setter it does not know, on a listed one that
// sets the clock beside the seam, and on one that reads the date alone.
TEST(ServerClockReaders, TheScanFindsASetterPlantedBesideTheSeam)
{
    EXPECT_EQ(SettersUsed(QStringLiteral("Clock().setDate(QDate::fromString(api.GetServerDate()));\n")),
              QStringList{QStringLiteral("setDate")});
    EXPECT_EQ(SettersUsed(QStringLiteral("ClockService& desk = Clock();\n desk.setTime(t);\n")),
              QStringList{QStringLiteral("setTime")});
    EXPECT_EQ(SettersUsed(QStringLiteral("auto& c = ProgramClock();\n c.setServerTime(at);\n")),
              QStringList{QStringLiteral("setServerTime")});
    EXPECT_EQ(SettersUsed(QStringLiteral("m_clock->setDate(d);\n")), QStringList{QStringLiteral("setDate")});
    EXPECT_EQ(SettersUsed(QStringLiteral("m_mbrq->setDate(m_clock.today());\n picker->setTime(t);\n"
                                         "// Clock().setDate(d);\n")),
              QStringList{});

    int files = 0;
    QMap<QString, QStringList> readers = ScanClient(files);
    QMap<QString, QStringList> setters = ScanSetters();
    setters.insert(QStringLiteral("client/frontdesk/ui/NewSetter.cpp"), QStringList{QStringLiteral("setDate")});
    setters[QStringLiteral("client/attendance/ui/FrmKq.cpp")].prepend(QStringLiteral("setTime"));
    readers[QStringLiteral("client/core/SaveLogRec.cpp")] = QStringList{QStringLiteral("GetServerDate")};
    const QStringList differences = SetterDifferences(setters, readers);
    EXPECT_EQ(differences,
              (QStringList{QStringLiteral("client/attendance/ui/FrmKq.cpp sets the clock through setTime "
                                          "SetClockFromMoment, listed as SetClockFromMoment"),
                           QStringLiteral("client/core/SaveLogRec.cpp sets the clock from a whole moment only, but "
                                          "reads through GetServerDate"),
                           QStringLiteral("an unknown setter of the clock: client/frontdesk/ui/NewSetter.cpp: setDate")}));
}

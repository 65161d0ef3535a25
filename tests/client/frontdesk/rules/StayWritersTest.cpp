// Every writer of a room's stay in the client, listed. A writer reads the
// stay it is about to write through RoomStayService's one seam (ReadStay,
// ReadStayToWrite, ReadStaysToWrite), which makes the stay's database and
// item first and tells a database still missing after that as a failed
// read, never as an empty stay; or it writes only over a stay it found,
// making nothing. Only
// the seam makes a stay's item. A file that writes a stay and is not listed
// here, or a listed one whose stay names changed, fails the test until it
// is judged and listed.
#include <QMap>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include "tests/support/SourceScan.h"

#include <algorithm>

namespace {

// The service's stay writes and its seam, then its looks, then the stay's
// database name.
const QStringList kServiceWrites{QStringLiteral("ChangeStay"), QStringLiteral("SaveRmRec")};
const QStringList kSeam{QStringLiteral("ReadStay"), QStringLiteral("GetRmRec"), QStringLiteral("ReadStayToWrite"),
                        QStringLiteral("ReadStaysToWrite")};
const QStringList kLooks{QStringLiteral("ReadStayOfFolios"), QStringLiteral("ReadStaysOfFolios")};
const QString kStayDatabase = QStringLiteral("RoomStayDatabase");
// The procedures that write a record, an item or a database: beside the
// stay's database name, a write of a stay.
const QStringList kWrites{QStringLiteral("WriteGuarded"),  QStringLiteral("WriteSettled"),
                          QStringLiteral("WriteRecord"),   QStringLiteral("ReplaceRecordIf"),
                          QStringLiteral("ReplaceRecord"), QStringLiteral("CreateRecord"),
                          QStringLiteral("DeleteRecord"),  QStringLiteral("DeleteItem"),
                          QStringLiteral("CreateDatabase"), QStringLiteral("CreateItem")};

using tavo::test::CodeOnly;

bool Names(const QString& code, const QString& name)
{
    return QRegularExpression(QStringLiteral("\\b%1\\b").arg(name)).match(code).hasMatch();
}

// What a file's code does with stays.
struct StayUse {
    QStringList names;  // the stay names it uses (and the writes beside the stay's database), in vocabulary order
    bool writes = false;  // writes a stay
    bool makes = false;   // makes a stay's item (建项目 of 客人入住信息)
    bool flagged() const
    {
        return writes || makes ||
               std::any_of(kSeam.cbegin(), kSeam.cend(), [this](const QString& n) { return names.contains(n); });
    }
};

StayUse UseOf(const QString& source)
{
    const QString code = CodeOnly(source);
    StayUse use;
    for (const QString& name : kServiceWrites + kSeam + kLooks + QStringList{kStayDatabase})
        if (Names(code, name))
            use.names.append(name);
    const bool stayDatabase = use.names.contains(kStayDatabase);
    for (const QString& name : kWrites) {
        if (stayDatabase && Names(code, name)) {
            use.names.append(name);
            use.writes = true;
        }
    }
    for (const QString& name : kServiceWrites)
        use.writes = use.writes || use.names.contains(name);
    // The stay's item is made under its own constant; the database by its name.
    use.makes = QRegularExpression(QStringLiteral("\\bCreateItem\\s*\\([^;]*\\bkRoomStayItem\\b")).match(code).hasMatch() ||
                QRegularExpression(QStringLiteral("\\bCreateDatabase\\s*\\(\\s*RoomStayDatabase\\b")).match(code).hasMatch();
    return use;
}

// How a listed file reads the stays it writes.
enum class Reads {
    Seam,         // the seam itself: the one maker of a stay's item
    ThroughSeam,  // writes stays it reads through the seam: a database still missing stops it
    FoundOnly,    // writes only over a stay it read and found; makes nothing
    SeamOnly,     // reads through the seam for a writer that follows; writes no stay itself
    NoStay,       // names the stay's database beside writes of other records only
};

struct Writer {
    const char* path;
    QStringList names;
    Reads reads;
    const char* what;
};

const QList<Writer>& KnownWriters()
{
    const QString change = QStringLiteral("ChangeStay");
    const QString read = QStringLiteral("ReadStay");
    const QString toWrite = QStringLiteral("ReadStayToWrite");
    const QString staysToWrite = QStringLiteral("ReadStaysToWrite");
    const QString look = QStringLiteral("ReadStayOfFolios");
    const QString looks = QStringLiteral("ReadStaysOfFolios");
    const QString guarded = QStringLiteral("WriteGuarded");
    static const QList<Writer> writers{
        {"client/frontdesk/rules/RoomStayService.h",
         {change, QStringLiteral("SaveRmRec"), read, QStringLiteral("GetRmRec"), toWrite, staysToWrite, look, looks},
         Reads::Seam, "the seam and the stay writes declared"},
        {"client/frontdesk/rules/RoomStayService.cpp",
         {change, QStringLiteral("SaveRmRec"), read, QStringLiteral("GetRmRec"), toWrite, staysToWrite, look, looks,
          kStayDatabase, guarded, QStringLiteral("WriteSettled"), QStringLiteral("CreateDatabase"),
          QStringLiteral("CreateItem")},
         Reads::Seam, "the stay's item made and read; the stay writes; a phantom taken out of a stay found"},
        {"client/frontdesk/rules/CheckInCommit.cpp", {change, read, toWrite, look, looks}, Reads::ThroughSeam,
         "the check-in: its guests into their beds; a kept check-in settled (a room not begun judged by a look)"},
        {"client/frontdesk/rules/RoomChangeCommit.cpp", {change, read, staysToWrite, looks, kStayDatabase, guarded},
         Reads::ThroughSeam,
         "the room change: the guests into the new room's stay, read through the seam; out of the stays they leave, "
         "and taken back, only where a stay found holds them"},
        {"client/folios/rules/CheckoutCommit.cpp", {change, toWrite, staysToWrite}, Reads::ThroughSeam,
         "the check-out: the folio's guests out of their rooms' stays"},
        {"client/folios/rules/NightAudit.cpp",
         {look, looks, kStayDatabase, guarded, QStringLiteral("CreateDatabase"), QStringLiteral("CreateItem")},
         Reads::FoundOnly,
         "the night audit: 结算日期 written into a stay it read and found (its makings are of the audit's marker)"},
        {"client/frontdesk/ui/KrhfFrm.cpp", {read}, Reads::SeamOnly,
         "the room change window: the old room's stay for the re-confirmation"},
        {"client/folios/rules/CheckoutListing.cpp", {read, looks}, Reads::SeamOnly,
         "the check-out's listing, read before the check-out writes"},
        {"client/frontdesk/rules/RoomRecordService.cpp",
         {kStayDatabase, guarded, QStringLiteral("WriteSettled"), QStringLiteral("CreateDatabase"),
          QStringLiteral("CreateItem")},
         Reads::NoStay, "the stay's database named; the room records written and made"},
    };
    return writers;
}

// What the scan finds that the list does not hold, what the list holds that
// the scan no longer finds, and a listed writer that goes against its kind.
QStringList Differences(const QMap<QString, StayUse>& found)
{
    QStringList differences;
    QMap<QString, const Writer*> known;
    for (const Writer& writer : KnownWriters())
        known.insert(QString::fromLatin1(writer.path), &writer);
    for (auto it = found.cbegin(); it != found.cend(); ++it) {
        const StayUse& use = it.value();
        const Writer* writer = known.value(it.key());
        if (!writer) {
            differences << QStringLiteral("an unknown writer of a stay: %1: %2")
                               .arg(it.key(), use.names.join(QLatin1Char(' ')));
            continue;
        }
        QStringList listed;
        for (const QString& name : kServiceWrites + kSeam + kLooks + QStringList{kStayDatabase} + kWrites)
            if (writer->names.contains(name))
                listed.append(name);
        if (listed != use.names)
            differences << QStringLiteral("%1 uses %2, listed as %3")
                               .arg(it.key(), use.names.join(QLatin1Char(' ')), listed.join(QLatin1Char(' ')));
        const bool seam =
            std::any_of(kSeam.cbegin(), kSeam.cend(), [&use](const QString& n) { return use.names.contains(n); });
        if (use.makes && writer->reads != Reads::Seam)
            differences << QStringLiteral("%1 makes a stay's item beside the seam").arg(it.key());
        if (writer->reads == Reads::ThroughSeam && !seam)
            differences << QStringLiteral("%1 writes stays it does not read through the seam").arg(it.key());
        if (writer->reads == Reads::FoundOnly && seam)
            differences << QStringLiteral("%1 is listed as writing only stays it found, yet makes one").arg(it.key());
    }
    for (auto it = known.cbegin(); it != known.cend(); ++it)
        if (!found.contains(it.key()))
            differences << QStringLiteral("listed but writes no stay: %1").arg(it.key());
    return differences;
}

QMap<QString, StayUse> ScanClient(int& files)
{
    QMap<QString, StayUse> found;
    const QMap<QString, QString> sources = tavo::test::SourceFiles(QStringLiteral(TAVO_SOURCE_DIR));
    files = int(sources.size());
    for (auto it = sources.cbegin(); it != sources.cend(); ++it) {
        const StayUse use = UseOf(it.value());
        if (use.flagged())
            found.insert(it.key(), use);
    }
    return found;
}

}  // namespace

TEST(StayWriters, EveryWriterOfARoomsStayInTheClientIsKnown)
{
    int files = 0;
    const QMap<QString, StayUse> found = ScanClient(files);
    EXPECT_GT(files, 500);
    const QStringList differences = Differences(found);
    EXPECT_TRUE(differences.isEmpty()) << differences.join(QLatin1Char('\n')).toStdString();
}

// The scan sees a stay written in a new place, through the service or by
// its database's name, a stay's item made beside the seam, and a listed
// writer that no longer reads through the seam; comments and texts naming
// them are not code.
TEST(StayWriters, TheScanFindsAWriterPlantedBesideTheSeam)
{
    const StayUse plain = UseOf(QStringLiteral("    const CheckedRead s = ReadChecked(api, RoomStayDatabase(room), {}, k);\n"
                                               "    WriteGuarded(api, login, RoomStayDatabase(room), {}, k, s.value, f);\n"));
    EXPECT_TRUE(plain.writes);
    EXPECT_FALSE(plain.makes);
    EXPECT_EQ(plain.names, (QStringList{QStringLiteral("RoomStayDatabase"), QStringLiteral("WriteGuarded")}));
    const StayUse made = UseOf(QStringLiteral("    api.CreateDatabase(RoomStayDatabase(room));\n"
                                              "    api.CreateItem(db, kRoomStayItem, QString());\n"));
    EXPECT_TRUE(made.makes);
    EXPECT_TRUE(UseOf(QStringLiteral("stays.ChangeStay(room, read, change);")).writes);
    const StayUse told = UseOf(QStringLiteral("// ChangeStay, then WriteGuarded on RoomStayDatabase\n"
                                              "/* CreateItem(db, kRoomStayItem) */ Log(\"SaveRmRec\");\n"
                                              "auto x = MyChangeStayCache(); ReadStayOfFoliosLater();\n"));
    EXPECT_FALSE(told.flagged());
    EXPECT_TRUE(told.names.isEmpty());
    // A look alone decides nothing to write: not a writer.
    EXPECT_FALSE(UseOf(QStringLiteral("stays.ReadStaysOfFolios(rooms, folios);")).flagged());

    int files = 0;
    QMap<QString, StayUse> found = ScanClient(files);
    found.insert(QStringLiteral("client/frontdesk/rules/NewWriter.cpp"), plain);
    // The room change reading its new room with a plain read: no seam left.
    StayUse& change = found[QStringLiteral("client/frontdesk/rules/RoomChangeCommit.cpp")];
    change.names.removeAll(QStringLiteral("ReadStay"));
    change.names.removeAll(QStringLiteral("ReadStaysToWrite"));
    // The night audit making a stay's item.
    found[QStringLiteral("client/folios/rules/NightAudit.cpp")].makes = true;
    const QStringList differences = Differences(found);
    EXPECT_EQ(differences,
              (QStringList{
                  QStringLiteral("client/folios/rules/NightAudit.cpp makes a stay's item beside the seam"),
                  QStringLiteral("an unknown writer of a stay: client/frontdesk/rules/NewWriter.cpp: RoomStayDatabase "
                                 "WriteGuarded"),
                  QStringLiteral("client/frontdesk/rules/RoomChangeCommit.cpp uses ChangeStay ReadStaysOfFolios "
                                 "RoomStayDatabase WriteGuarded, listed as ChangeStay ReadStay ReadStaysToWrite "
                                 "ReadStaysOfFolios RoomStayDatabase WriteGuarded"),
                  QStringLiteral("client/frontdesk/rules/RoomChangeCommit.cpp writes stays it does not read through "
                                 "the seam"),
              }));
}

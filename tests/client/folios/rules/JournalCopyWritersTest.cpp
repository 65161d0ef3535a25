// Every place of the client that writes a copy of a folio's entry into a
// day's journal, listed. A copy is looked for and written only under its
// folio's claim (ChargeLedger: the backlog walk holds one folio's claim at a
// time, CopyIfMissing the posting's settled path, a walk inside an operation
// holding the claim uses that claim), so that two desks never each find it
// missing and each write it. A file that names the journal's database beside
// a write, or that calls the copy's writers, and is not listed here (or a
// listed one whose use changed) fails the test until it is judged and
// listed.
#include <QMap>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "tests/support/SourceScan.h"

#include <algorithm>

namespace {

using tavo::test::CodeOnly;

// The journal copy's writers and the journal's database name.
const QStringList kNames{QStringLiteral("CopyIfMissing"), QStringLiteral("WriteKeptCopies"),
                         QStringLiteral("writeKeptCopies"), QStringLiteral("writeJournal"),
                         QStringLiteral("ChargeJournalDb")};
// The procedures that write a record: beside the journal's database name, a
// write of a journal (the file is then marked "writes").
const QStringList kWrites{QStringLiteral("WriteGuarded"),    QStringLiteral("WriteSettled"),
                          QStringLiteral("WriteRecord"),     QStringLiteral("ReplaceRecordIf"),
                          QStringLiteral("ReplaceRecord"),   QStringLiteral("CreateRecord"),
                          QStringLiteral("DeleteRecord"),    QStringLiteral("DeleteSettled")};
const QString kWritesMark = QStringLiteral("writes");

QStringList UseOf(const QString& source)
{
    const QString code = CodeOnly(source);
    const auto names = [&code](const QString& name) {
        return QRegularExpression(QStringLiteral("\\b%1\\b").arg(name)).match(code).hasMatch();
    };
    QStringList used;
    for (const QString& name : kNames)
        if (names(name))
            used.append(name);
    if (used.contains(QStringLiteral("ChargeJournalDb")) &&
        std::any_of(kWrites.cbegin(), kWrites.cend(), names))
        used.append(kWritesMark);
    return used;
}

struct Place {
    const char* path;
    QStringList use;
    const char* why;
};

const QList<Place>& KnownPlaces()
{
    const QString copy = QStringLiteral("CopyIfMissing");
    const QString kept = QStringLiteral("WriteKeptCopies");
    const QString walk = QStringLiteral("writeKeptCopies");
    const QString own = QStringLiteral("writeJournal");
    const QString db = QStringLiteral("ChargeJournalDb");
    static const QList<Place> places{
        {"client/folios/rules/ChargeLedger.h", {copy, kept, walk, own}, "the writers declared"},
        {"client/folios/rules/ChargeLedger.cpp", {copy, kept, walk, own, db, kWritesMark},
         "the one writer: the walk and the settled path look and write under the folio's claim (holdFolio); "
         "the posting's own copy is written once by the posting that made the entry, and one it could not "
         "write is kept for the walk"},
        {"client/folios/rules/CheckoutCommit.cpp", {copy, db, kWritesMark},
         "completes the check-out's copies through CopyIfMissing under the claim it holds; its own write is "
         "no journal's (the database name only counts copies and names a kept entry's journal)"},
        {"client/folios/rules/NightAudit.cpp", {kept}, "the walk at the audit, inside the claim it holds"},
        {"client/folios/rules/CheckoutConfirm.cpp", {kept}, "the walk after a check-out, one claim at a time"},
        {"client/folios/rules/FolioPaths.h", {db}, "the name declared"},
        {"client/folios/rules/FolioPaths.cpp", {db}, "the name made"},
        {"client/partners/rules/SignedBills.cpp", {db}, "reads the signed bills' journal"},
        {"client/reports/rules/IncomeStatistics.cpp", {db}, "reads the journals"},
        {"client/reports/rules/DayLists.cpp", {db}, "reads the journals"},
    };
    return places;
}

// What the scan finds that the list does not hold, and what the list holds
// that the client no longer has.
QStringList Differences(const QMap<QString, QStringList>& found)
{
    QMap<QString, QStringList> known;
    for (const Place& place : KnownPlaces())
        known.insert(QString::fromLatin1(place.path), place.use);
    QStringList differences;
    for (auto it = found.cbegin(); it != found.cend(); ++it) {
        if (!known.contains(it.key()))
            differences << QStringLiteral("an unknown place: %1: %2").arg(it.key(), it.value().join(QLatin1Char(' ')));
        else if (known.value(it.key()) != it.value())
            differences << QStringLiteral("%1 uses %2, listed as %3")
                               .arg(it.key(), it.value().join(QLatin1Char(' ')),
                                    known.value(it.key()).join(QLatin1Char(' ')));
    }
    for (auto it = known.cbegin(); it != known.cend(); ++it)
        if (!found.contains(it.key()))
            differences << QStringLiteral("listed but unused: %1").arg(it.key());
    return differences;
}

QMap<QString, QStringList> Scan(int& files)
{
    QMap<QString, QStringList> found;
    const QMap<QString, QString> sources = tavo::test::SourceFiles(QStringLiteral(TAVO_SOURCE_DIR));
    files = int(sources.size());
    for (auto it = sources.cbegin(); it != sources.cend(); ++it)
        if (const QStringList used = UseOf(it.value()); !used.isEmpty())
            found.insert(it.key(), used);
    return found;
}

}  // namespace

TEST(JournalCopyWriters, EveryPlaceThatWritesAJournalCopyIsKnown)
{
    int files = 0;
    const QMap<QString, QStringList> found = Scan(files);
    EXPECT_GT(files, 500);
    const QStringList differences = Differences(found);
    EXPECT_TRUE(differences.isEmpty()) << differences.join(QLatin1Char('\n')).toStdString();
}

// The scan fails on a new writer it does not know, and on a listed reader
// that starts writing a journal.
TEST(JournalCopyWriters, ANewWriterOrAReaderThatWritesIsCaught)
{
    int files = 0;
    QMap<QString, QStringList> found = Scan(files);
    found.insert(QStringLiteral("client/folios/rules/NewPosting.cpp"),
                 UseOf(QStringLiteral("void F(ProtocolApi& api) { api.WriteRecord(ChargeJournalDb(i, d), i, k, v); }")));
    found[QStringLiteral("client/reports/rules/DayLists.cpp")].append(kWritesMark);
    EXPECT_EQ(Differences(found).join(QLatin1Char('\n')).toStdString(),
              (QStringList{QStringLiteral("an unknown place: client/folios/rules/NewPosting.cpp: ChargeJournalDb writes"),
                           QStringLiteral("client/reports/rules/DayLists.cpp uses ChargeJournalDb writes, listed as "
                                          "ChargeJournalDb")})
                  .join(QLatin1Char('\n'))
                  .toStdString());
}

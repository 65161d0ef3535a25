// Every place of the client that names an element of a stored text by a
// number it computes (a row's place in a grid, an entry's position, a bed),
// listed with why a write there never lands on another record than the one
// the clerk sees. An element named by its place in a list that is stored
// whole is renamed by each store; where one window revises such an element
// by that name while another stores the list whole, the element is written
// only while it holds the row's record (ElementHolds) and the list is stored
// only over the list the window knows (StoreListOver, PlacedList.h). A place
// this list does not know, or one that lost its check, fails the test until
// it is judged and listed here.
#include <QMap>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "tests/support/SourceScan.h"

namespace {

enum class Named {
    PlaceRevised,  // a place in a list stored whole, revised by element elsewhere: checked
    Identified,    // a slot found by what it holds (the guest), never by a grid row
    WholeOnly,     // a place in a list only ever stored or read whole
    NotStored,     // a text that is never written to the server
};

struct Place {
    const char* path;
    const char* function;
    int sites;  // the namings in it
    Named named;
    // The names the function must use: the check that keeps a write there
    // on the record the clerk sees (the absence list's are in its own test
    // below: they lie in the functions that revise and store it).
    QStringList check;
    const char* why;
};

const QList<Place>& KnownPlaces()
{
    using N = Named;
    static const QList<Place> places{
        {"client/attendance/rules/AbsenceList.cpp", "AbsenceListText", 1, N::PlaceRevised, {},
         "the day's absences, named 1, 2, … by grid row at each whole store (an add, a delete, the generation); "
         "a click revises one by that name: the element is written only while it holds the row's 编号, "
         "班次名称 and class (ElementHolds through AbsenceIdentity), and an add's or a delete's store is made "
         "only over the list the window last loaded or stored (StoreListOver with m_absencesKnown); the "
         "generation alone replaces the day's list whatever stands"},
        {"client/attendance/rules/DayStatistics.cpp", "GridItemText", 1, N::WholeOnly, {},
         "the day statistics, stored whole by 保存 and read whole by the period statistics; no element is "
         "written alone"},
        {"client/common/rules/CategoryRules.cpp", "BuildCategoryContent", 1, N::WholeOnly, {},
         "a category's entries, stored whole by the category window and only read elsewhere"},
        {"client/common/rules/RecordRows.cpp", "SaveRecordRows", 1, N::WholeOnly, {},
         "a grid stored whole; named by row only without a key column, which no caller uses to revise an "
         "element"},
        {"client/common/rules/RecordRows.cpp", "SaveListRecord", 1, N::WholeOnly, {},
         "a list widget's lines stored whole and read whole"},
        {"client/partners/ui/RecentAccessList.cpp", "RecentAccessList::WriteBack", 1, N::WholeOnly, {},
         "a recently opened list, stored whole by its own window and read whole"},
        {"client/frontdesk/rules/BoardSettings.cpp", "BuildSettingFlags", 1, N::WholeOnly, {},
         "the board's shown statuses, floors and types, one flag per position, each record stored whole by the "
         "board's settings"},
        {"client/personnel/rules/EmployeeSubTable.cpp", "EmployeeSubTable::toText", 1, N::WholeOnly, {},
         "an employee's sub-table rows, written only with the employee's record whole (its editors read and "
         "write the record, never one row)"},
        {"client/common/rules/QueryCondition.cpp", "AddSQL", 1, N::NotStored, {},
         "the condition rows of a search request"},
        {"client/personnel/ui/ShiftRows.cpp", "ShiftRows::copy", 1, N::NotStored, {},
         "the shift rows copied for a paste, kept in memory"},
        {"client/folios/rules/NightAudit.cpp", "NightAudit::followMoved", 1, N::Identified,
         {QStringLiteral("sameGuest")},
         "a moved guest's slot of the room stay, found by the guest in the stay as it stands (a compare-and-set "
         "of the whole stay)"},
        {"client/folios/rules/CheckoutCommit.cpp", "CheckoutCommit::releaseGuests", 2, N::Identified,
         {QStringLiteral("SameGuest"), QStringLiteral("OfFolio")},
         "a departing guest's slot, or the folio's guests' slots, found by the guest or the folio in the stay as "
         "it stands (a compare-and-set of the whole stay)"},
        {"client/frontdesk/rules/RoomChangeCommit.cpp", "PrepareRoomChange", 1, N::Identified,
         {QStringLiteral("kBedTag")},
         "a room without a stay shown with one block per bed, each block holding its bed number"},
        {"client/frontdesk/rules/RoomChangeCommit.cpp", "RoomChangeCommit::commit", 1, N::Identified,
         {QStringLiteral("IsBlank"), QStringLiteral("heldBy")},
         "a moving guest put into the bed he held or a blank bed of the new room's stay as it stands, found by "
         "what the bed holds (a compare-and-set of the whole stay)"},
        {"client/frontdesk/rules/CheckInRules.cpp", "CleanSharedRooms", 1, N::Identified,
         {QStringLiteral("IsComplete")}, "a shared room's unfinished bed blocks emptied, found by what they hold"},
    };
    return places;
}

// The functions that revise or store a list revised by place, by the place
// that names its elements, and the names of the seam each must use.
struct SeamCheck {
    const char* path;
    const char* function;
    QStringList uses;
};

const QMap<QString, QList<SeamCheck>>& SeamChecks()
{
    static const QMap<QString, QList<SeamCheck>> checks{
        {QStringLiteral("client/attendance/rules/AbsenceList.cpp: AbsenceListText"),
         {{"client/attendance/rules/AbsenceList.cpp", "SaveAbsenceRevision",
           {QStringLiteral("ElementHolds"), QStringLiteral("AbsenceIdentity")}},
          {"client/attendance/rules/AbsenceList.cpp", "StoreAbsenceList", {QStringLiteral("StoreListOver")}},
          {"client/attendance/ui/frmCheck.cpp", "frmCheck::SaveQqList",
           {QStringLiteral("m_absencesKnown"), QStringLiteral("absencesChanged")}},
          {"client/attendance/ui/frmCheck.cpp", "frmCheck::SaveQqXd",
           {QStringLiteral("m_absencesKnown"), QStringLiteral("absencesChanged")}},
          {"client/attendance/ui/frmCheck.cpp", "frmCheck::loadAbsences", {QStringLiteral("listAbsences")}},
          {"client/attendance/ui/frmCheck.cpp", "frmCheck::listAbsences", {QStringLiteral("m_absencesKnown")}}}},
    };
    return checks;
}

using tavo::test::CodeOnly;

// An element named by a number computed here: set or appended into a text
// under a name made by QString::number or a naming function (…Name, …Slot,
// …Tag, Position, Label, …), or a record key made of a row's number.
const QRegularExpression& NamingPattern()
{
    static const QRegularExpression pattern(QStringLiteral(
        "(?:SetTagValue|AppendElement)\\s*\\(\\s*[\\w.>\\-]+\\s*,\\s*"
        "(?:QString::number|\\w*(?:Name|Label|Position|Slot|Tag|Digits|Number))\\s*\\(|"
        "\\bkey\\s*=\\s*[^;]*\\bQString::number\\s*\\(\\s*(?:i|r|n|row)\\b"));
    return pattern;
}

struct Function {
    int sites = 0;
    QString body;
};

// Every function of one source, by name, with its code and its namings.
QMap<QString, Function> FunctionsIn(const QString& source)
{
    QMap<QString, Function> functions;
    const QMap<QString, QString> bodies = tavo::test::FunctionsOf(source);
    for (auto f = bodies.cbegin(); f != bodies.cend(); ++f) {
        Function& function = functions[f.key()];
        function.body = f.value();
        QRegularExpressionMatchIterator it = NamingPattern().globalMatch(function.body);
        while (it.hasNext()) {
            it.next();
            ++function.sites;
        }
    }
    return functions;
}

QString Key(const QString& path, const QString& function)
{
    return path + QStringLiteral(": ") + function;
}

bool Uses(const QString& body, const QString& name)
{
    return QRegularExpression(QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(name))).match(body).hasMatch();
}

TEST(PlacedListsTest, EveryElementNamedByANumberIsListedWithWhatKeepsItsWriteOnTheClerksRecord)
{
    QMap<QString, Function> functions;
    const QMap<QString, QString> sources = tavo::test::SourceFiles(QStringLiteral(TAVO_SOURCE_DIR));
    ASSERT_GT(sources.size(), 500) << "the client's sources were not found under " << TAVO_SOURCE_DIR;
    for (auto it = sources.cbegin(); it != sources.cend(); ++it) {
        const QMap<QString, Function> in = FunctionsIn(it.value());
        for (auto f = in.cbegin(); f != in.cend(); ++f)
            functions.insert(Key(it.key(), f.key()), f.value());
    }

    QStringList differences;
    QMap<QString, Place> known;
    for (const Place& place : KnownPlaces())
        known.insert(Key(QString::fromLatin1(place.path), QString::fromLatin1(place.function)), place);
    for (auto f = functions.cbegin(); f != functions.cend(); ++f) {
        if (f.value().sites == 0)
            continue;
        if (!known.contains(f.key())) {
            differences << QStringLiteral("an element named by a number, not listed: %1 (%2 sites)")
                               .arg(f.key())
                               .arg(f.value().sites);
            continue;
        }
        const Place& place = known.value(f.key());
        if (f.value().sites != place.sites)
            differences << QStringLiteral("%1 names at %2 sites, listed with %3")
                               .arg(f.key())
                               .arg(f.value().sites)
                               .arg(place.sites);
    }
    for (const Place& place : KnownPlaces()) {
        const QString key = Key(QString::fromLatin1(place.path), QString::fromLatin1(place.function));
        if (!functions.contains(key) || functions.value(key).sites == 0) {
            differences << QStringLiteral("listed, but names no element there any more: %1").arg(key);
            continue;
        }
        for (const QString& name : place.check)
            if (!Uses(functions.value(key).body, name))
                differences << QStringLiteral("%1 no longer uses %2").arg(key, name);
        // A slot is found by what it holds; a list revised by place has its
        // revisions and stores checked through the seam.
        if (place.named == Named::Identified && place.check.isEmpty())
            differences << QStringLiteral("%1 is listed as identified by nothing").arg(key);
        if (place.named == Named::PlaceRevised && !SeamChecks().contains(key))
            differences << QStringLiteral("%1 is revised by place with no check of its revisions and stores").arg(key);
    }
    EXPECT_TRUE(differences.isEmpty()) << differences.join(QLatin1Char('\n')).toStdString();
}

// The lists a window revises by place while another stores them whole: each
// revision and each whole store goes through the seam; of the day's
// absences, only the generation replaces the list whatever stands.
TEST(PlacedListsTest, TheRevisionsAndStoresOfAListRevisedByPlaceCarryTheirChecks)
{
    const QMap<QString, QString> sources = tavo::test::SourceFiles(QStringLiteral(TAVO_SOURCE_DIR));
    const auto body = [&](const char* path, const char* function) {
        return FunctionsIn(sources.value(QString::fromLatin1(path))).value(QString::fromLatin1(function)).body;
    };
    for (const QList<SeamCheck>& checks : SeamChecks()) {
        for (const SeamCheck& check : checks) {
            const QString code = body(check.path, check.function);
            ASSERT_FALSE(code.isEmpty()) << check.path << ": " << check.function;
            for (const QString& name : check.uses)
                EXPECT_TRUE(Uses(code, name))
                    << check.path << ": " << check.function << " does not use " << name.toStdString();
        }
    }
    // Only the generation replaces the day's list whatever stands (a kept
    // store made again is made as it was kept).
    const QString window = CodeOnly(sources.value(QStringLiteral("client/attendance/ui/frmCheck.cpp")));
    const QRegularExpression wholeDay(QStringLiteral("SaveQqList\\s*\\([^;]*AbsenceListChange::Generation"));
    int replacing = 0;
    for (QRegularExpressionMatchIterator it = wholeDay.globalMatch(window); it.hasNext(); it.next())
        ++replacing;
    EXPECT_EQ(replacing, 1);
    EXPECT_TRUE(wholeDay.match(body("client/attendance/ui/frmCheck.cpp", "frmCheck::MakeQq_Click")).hasMatch());
}

}  // namespace

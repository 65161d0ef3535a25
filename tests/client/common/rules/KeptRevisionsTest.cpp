// Every place of the client that keeps a write it could not confirm, listed
// with how the keeper judges it when it is settled (SettledWrite.h): a
// revision of named fields of a record other desks change too is judged by
// the columns it revised (KeptWrite::elements), so that another desk's change
// of another field since leaves it standing; everything else is judged by the
// whole record (a card saved whole, a record or number made new, a removal,
// an item stored whole, a step held in full), and the listing says why. A
// place this list does not know, or one that judges otherwise than listed,
// fails the test until it is judged and listed here.
//
// (An entry kept again as it was found, keepAgain, keeps how it was judged:
// it builds nothing.)
#include <QMap>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "tests/support/SourceScan.h"

namespace {

// Scans the client's sources as text for code that keeps an unconfirmed write and compares what it
// finds with a list made by hand. PlacesIn reduces a source to its code and gathers the matches by
// enclosing function; path and function together make the key that both sides share. The first
// test compares in both directions: places not listed, site counts that differ, column names that
// do not fit the listed judgement, and rows with nothing behind them. The second runs the same
// scan over a small sample whose result is known.
enum class Judged {
    Columns,  // by the columns it revised
    Whole,    // by the whole record
    Caller,   // keeps the write its caller made (listed with the caller)
    NotKept,  // builds no kept write (a name alike)
};

// The names through which a kept write names the columns it revised.
const QStringList& ColumnNames()
{
    // A helper that names revised columns under a new name has to be added here, or a place using
    // it is reported as naming none. The last entry is the KeptWrite field itself, which code
    // filling an entry by hand assigns directly.
    static const QStringList names{QStringLiteral("RevisedElements"), QStringLiteral("RevisedClockTags"),
                                   QStringLiteral("RevisedAbsenceTags"), QStringLiteral("elements")};
    return names;
}

// One row of the list. Path and function form its key, so a pair may stand here once: a second row
// for it would replace the first in the test's map. Overloads in one file share a row, and their
// sites add up.
struct Place {
    // Has to be spelled as the scan's own key for the source, relative to the source root and with
    // forward slashes.
    const char* path;
    // With its class, as FunctionOpened gives it, or "?" for a match that lies before the first
    // function of the source, such as a member declared in a header.
    const char* function;
    // A KeptWrite built by hand is not counted, so a function that does nothing else is listed
    // with 0 and still has to be found.
    int sites;  // the keeping calls in it
    Judged judged;
    // For the reader alone: no check looks at it, so it has to be kept true by hand when the place
    // changes.
    const char* why;
};

// A function that gains or loses a keeping call needs its count changed here, a renamed or moved
// one needs its key changed, and one that stops keeping needs its row taken out. Until then the
// test reports the difference.
const QList<Place>& KnownPlaces()
{
    using J = Judged;
    static const QList<Place> places{
        // ---- attendance ----
        {"client/attendance/rules/ClockRevision.cpp", "SaveClockRevision", 1, J::Columns,
         "a clock record's mark, status, shift, direction or note revised by a click, or relabelled by the absence "
         "generation: judged by the columns it revised (the click's, or the cells the generation changed), its "
         "stamps aside"},
        {"client/attendance/rules/AbsenceList.cpp", "SaveAbsenceRevision", 1, J::Columns,
         "an absence's class, amount or note revised by a click: judged by the click's column, its stamps aside; "
         "another desk revises the absence's other fields in its own window"},
        {"client/attendance/rules/AbsenceList.cpp", "StoreAbsenceList", 1, J::Whole,
         "the day's absence list stored whole as one item (an add, a delete, a generation)"},
        {"client/attendance/ui/frmCheck.h", "?", 0, J::NotKept,
         "the window's copy of the day's list store it kept while its grid shows that store's rows: the keeper "
         "holds the entry; the copy only lets this window judge the store once another window settled it"},
        {"client/attendance/ui/frmCheck.cpp", "frmCheck::settleShownStoreElsewhere", 0, J::NotKept,
         "the window's copy of its kept list store judged from what stands, once another window of the "
         "workstation settled the keeper's entry; nothing is kept"},
        {"client/attendance/rules/DayStatistics.cpp", "StoreDayStatistics", 1, J::Whole,
         "the day's statistics stored whole as items"},
        {"client/attendance/rules/ClockRegistration.cpp", "ClockRegistration::SaveRec", 1, J::Whole,
         "a clock event claimed under a new key: a record made, not revised"},
        // ---- shared rules ----
        {"client/common/rules/RecordRows.cpp", "SaveRecordRow", 1, J::Columns,
         "a grid row written into the record that stood revises the row's columns (an extension, a register's "
         "entry): judged by those it changed; a record made from the row alone is judged whole"},
        {"client/common/rules/RecordRows.cpp", "ReviseRecordColumns", 1, J::Columns,
         "the columns a click revised (a register's settling, a timed task's completion) made on the record as it "
         "stands: judged by those it changed, or by those of its judging columns it changed (a timed task's "
         "completion by its 任务状态 and 目标日期, whatever 处理结果 another desk writes beside it)"},
        {"client/common/rules/RecordRows.cpp", "SaveRecordRows", 2, J::Whole,
         "an item replaced whole by a grid's rows (the call rate tables)"},
        {"client/common/rules/RecordRows.cpp", "SaveListRecord", 1, J::Whole, "a list item replaced whole"},
        {"client/common/rules/RecordRows.cpp", "SettledCode", 1, J::Caller, "the three above"},
        {"client/common/rules/SettledWrite.cpp", "SettledRecordWriter", 1, J::Columns,
         "a core save made on the record it read (the password change sets 密码 on the operator's record, which "
         "the user editor changes too): judged by what it changed"},
        {"client/common/rules/RecordNumbering.cpp", "ClaimFrom", 1, J::Whole,
         "a numbered record claimed over the absent record"},
        {"client/common/rules/WriteKeeper.cpp", "FromJson", 0, J::NotKept, "the keeper's file read, as it was kept"},
        // ---- front desk ----
        {"client/frontdesk/rules/RoomStatusRules.cpp", "ChangeRoomStatus", 1, J::Columns,
         "a room's status set on the board (its guest count put right beside it): judged by those, whatever "
         "else of the room record another desk changes"},
        {"client/frontdesk/rules/CheckInCommit.cpp", "CheckInCommit::saveArrivals", 1, J::Whole,
         "a guest's arrival claimed under a new key"},
        {"client/frontdesk/rules/CheckInKept.cpp", "KeepCheckInRoom", 0, J::Whole,
         "a check-in's room still to come, held in full: a step to make, not a revision"},
        {"client/frontdesk/rules/RoomChangeKept.cpp", "KeepRoomChange", 0, J::Whole,
         "a room change's steps still to come, held in full"},
        {"client/frontdesk/rules/RoomStayService.cpp", "RoomStayService::SaveArrival", 1, J::Whole,
         "an arrival claimed under a new key"},
        {"client/frontdesk/rules/ReservationStore.cpp", "StoreReservation", 1, J::Whole,
         "a reservation claimed under a new number"},
        {"client/frontdesk/ui/RoomSet.cpp", "RoomSet::CmdAdd_Click", 1, J::Whole, "a room record made new"},
        {"client/frontdesk/ui/RoomSet.cpp", "RoomSet::cmdDel_Click", 1, J::Whole, "a room record removed"},
        {"client/frontdesk/ui/frmYD.cpp", "frmYD::ShowKeptEntries", 0, J::NotKept,
         "names a reservation found standing for its told write; nothing is kept"},
        // ---- folios ----
        {"client/folios/rules/ChargeLedger.cpp", "KeptCopy", 0, J::Whole,
         "a journal copy still to write, held in full: a record made new"},
        {"client/folios/rules/ChargeLedger.cpp", "ChargeLedger::saveBills", 1, J::Whole,
         "a posting claimed under a new number"},
        {"client/folios/rules/ChargeLedger.cpp", "ChargeLedger::writeFolioCopies", 1, J::Whole,
         "a journal copy's earlier claim of its number"},
        {"client/folios/rules/ChargeLedger.cpp", "ChargeLedger::UnconfirmedAsAWhole", 1, J::Whole,
         "a posting claimed under a new number"},
        {"client/folios/rules/CheckoutCommit.cpp", "CheckoutCommit::run", 1, J::Whole,
         "the folio's register record removed at its closing"},
        {"client/folios/rules/FolioRegister.cpp", "FolioRegister::Jzhjc", 1, J::Whole,
         "the folio's register record removed at its closing"},
        {"client/folios/rules/NightAudit.cpp", "NightAudit::finishMarker", 1, J::Whole,
         "the night audit's marker, the audit's own record written whole over its own value"},
        // ---- registers ----
        {"client/registers/rules/ShopUnit.cpp", "SetPmjbxx", 1, J::Columns,
         "a shop unit's fields changed over the unit as stored (its status, set elsewhere, stays): judged by "
         "those changed; a unit added is judged whole"},
        {"client/registers/ui/ShopSet.cpp", "ShopSet::cmdDel_Click", 1, J::Whole, "a shop unit removed"},
        // ---- partners ----
        {"client/partners/rules/GroupCustomer.cpp", "AddNumbered", 1, J::Whole,
         "a customer claimed under a new number"},
        {"client/partners/rules/GroupCustomer.cpp", "ModifyCustomer", 1, J::Whole,
         "the customer card saved whole: every field written from the card, and no other window writes the "
         "record, so another desk's change of it is another save of the card"},
        {"client/partners/rules/SupplyInfo.cpp", "AddNumbered", 1, J::Whole,
         "a supply record claimed under a new number"},
        {"client/partners/rules/SupplyInfo.cpp", "ModifyNumbered", 2, J::Whole,
         "a supply record claimed under another number, or the supply card saved whole (every field written "
         "from the card, and no other window writes the record)"},
        {"client/partners/rules/Supplier.cpp", "KeepClaim", 3, J::Whole,
         "a supplier claimed under a new number, and the records made after it, held in full"},
        {"client/partners/rules/Supplier.cpp", "CompleteEarlier", 1, J::Whole, "a supplier's earlier claim"},
        // ---- personnel ----
        {"client/personnel/rules/StaffRegister.cpp", "StaffRegister::writeBoth", 3, J::Whole,
         "the employee card saved whole: the detail record written from the card, its summary made from it"},
        {"client/personnel/rules/StaffRegister.cpp", "StaffRegister::finishEarlier", 1, J::Whole,
         "an employee's summary made whole from his detail record"},
        {"client/personnel/rules/StaffRegister.cpp", "StaffRegister::finishSave", 1, J::Whole,
         "an employee's records left at his old place removed"},
        {"client/personnel/rules/StaffRegister.cpp", "StaffRegister::keepOldPlace", 1, J::Whole,
         "an employee's old place to remove"},
        {"client/personnel/rules/StaffRegister.cpp", "StaffRegister::moveToHistory", 1, J::Whole,
         "an employee's history copy made new"},
        {"client/personnel/rules/DepartmentRegister.cpp", "DepartmentRegister::changeItem", 1, J::Whole,
         "a department's item made or removed"},
        // ---- office ----
        {"client/office/rules/PlanRegister.cpp", "PlanRegister::Write", 1, J::Columns,
         "a work plan's state, progress and acceptance changed over the task as stored: judged by the fields "
         "changed"},
        {"client/office/rules/PlanRegister.cpp", "PlanRegister::Issue", 1, J::Whole,
         "a work plan issued under a new number"},
        {"client/office/rules/PlanRegister.cpp", "PlanRegister::Delete", 1, J::Whole, "a work plan removed"},
        {"client/office/rules/PlanRegister.cpp", "PlanRegister::Archive", 1, J::Whole,
         "a work plan removed once its history copy stands"},
        {"client/office/rules/TaskRegister.cpp", "TaskRegister::Add", 1, J::Whole,
         "a timed task claimed under a new key (its completion is SaveRecordRow's)"},
        // ---- telephony ----
        {"client/telephony/rules/CallPricing.cpp", "RunPricingPass", 1, J::Columns,
         "a call priced: the pricing fields set on the call as the collector stored it, judged by those"},
        {"client/telephony/rules/CallQuery.cpp", "RunCallQuery", 1, J::NotKept, "a query's filter named keep"},
    };
    return places;
}

using tavo::test::CodeOnly;
using tavo::test::FunctionOpened;

// A keeping call (UnconfirmedWrites::keep, keepLater, the rows' SettledCode)
// or a KeptWrite built by hand.
const QRegularExpression& KeepingPattern()
{
    // Three forms. The first needs an object before keep or keepLater and a bracket right after,
    // so keepAgain does not match. The second needs return, a comma or an opening bracket before
    // SettledCode, which leaves out its declaration, where a type stands before the name. The
    // third needs a variable name followed by a semicolon, brace or equals sign, so a reference
    // parameter or a function returning a KeptWrite does not match.
    static const QRegularExpression pattern(
        QStringLiteral("(?:\\.|->)\\s*keep(?:Later)?\\s*\\(|(?:return|,|\\()\\s*SettledCode\\s*\\(|"
                       "\\bKeptWrite\\s+[A-Za-z_]\\w*\\s*[;{=]"));
    return pattern;
}

// What the scan gathers for one function name in one source. Matches under the same name are
// merged, so overloads add to the same counts and statements.
struct Found {
    // Keeping calls, counted the same way as Place::sites; a KeptWrite built by hand sets the flag
    // below instead.
    int sites = 0;
    bool hand = false;        // a KeptWrite built by hand
    QStringList statements;   // each keeping statement, to its ";"
    // Reaches to the line that opens the next function, so it can also take in what stands between
    // the two.
    QString body;             // the function's code
};

// Every keeping place of one source, by the function it lies in.
QMap<QString, Found> PlacesIn(const QString& source)
{
    // Names in comments and string literals must not count as keeping places. All offsets below
    // are positions in this reduced text, not in the source.
    const QString code = CodeOnly(source);
    const QStringList lines = code.split(QLatin1Char('\n'));
    // Each function's extent: from the line opening it to the next one.
    QList<std::pair<qsizetype, QString>> heads;
    qsizetype offset = 0;
    for (const QString& line : lines) {
        if (const QString name = FunctionOpened(line); !name.isEmpty())
            heads.append({offset, name});
        // The 1 stands for the line feed that split took away. Without it the heads would drift
        // from the match positions by one character a line: after a first line of 10 characters
        // the second starts at 11.
        offset += line.size() + 1;
    }
    QMap<QString, Found> found;
    QRegularExpressionMatchIterator it = KeepingPattern().globalMatch(code);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        qsizetype start = 0;
        // These defaults hold for a match before the first function: it is filed under "?", with
        // the whole source as its body.
        qsizetype end = code.size();
        QString function = QStringLiteral("?");
        // The heads are in source order, so the last one at or before the match is its function.
        // With heads at 100 and 400, a match at 250 takes the first, with the extent 100 to 400,
        // and the loop stops at the second.
        for (int h = 0; h < heads.size(); ++h) {
            if (heads.at(h).first > m.capturedStart())
                break;
            start = heads.at(h).first;
            function = heads.at(h).second;
            end = h + 1 < heads.size() ? heads.at(h + 1).first : code.size();
        }
        // Creates the entry on the first match, so a function that only builds an entry by hand is
        // found as well, with 0 sites.
        Found& place = found[function];
        // The other two forms begin with a dot, an arrow, return, a comma or a bracket, so the
        // first word is enough to tell them apart.
        const bool hand = m.captured().startsWith(QStringLiteral("KeptWrite"));
        place.hand = place.hand || hand;
        if (!hand)
            ++place.sites;
        // The statement runs to its semicolon and not to the line end, because the column names
        // often stand on a later line of the call. A match with no semicolon after it runs to the
        // end of the source.
        const qsizetype semicolon = code.indexOf(QLatin1Char(';'), m.capturedStart());
        place.statements.append(code.mid(m.capturedStart(), (semicolon < 0 ? code.size() : semicolon) - m.capturedStart()));
        // Set again at each match; matches in one function give the same text, while overloads
        // leave the body of the last one matched.
        place.body = code.mid(start, end - start);
    }
    return found;
}

// One name is enough. The word boundaries keep a longer identifier that merely contains a listed
// name from counting.
bool NamesColumns(const QString& code)
{
    for (const QString& name : ColumnNames())
        if (QRegularExpression(QStringLiteral("\\b%1\\b").arg(name)).match(code).hasMatch())
            return true;
    return false;
}

// The function name alone would not do: AddNumbered stands in both GroupCustomer.cpp and
// SupplyInfo.cpp. Scan and list both build their keys here, so the two stay comparable.
QString Key(const QString& path, const QString& function)
{
    return path + QStringLiteral(": ") + function;
}

TEST(KeptRevisionsTest, EveryPlaceThatKeepsAWriteIsListedWithHowItIsJudged)
{
    QMap<QString, Found> found;
    const QMap<QString, QString> sources = tavo::test::SourceFiles(QStringLiteral(TAVO_SOURCE_DIR));
    const int files = int(sources.size());
    for (auto it = sources.cbegin(); it != sources.cend(); ++it) {
        const QMap<QString, Found> places = PlacesIn(it.value());
        for (auto p = places.cbegin(); p != places.cend(); ++p)
            found.insert(Key(it.key(), p.key()), p.value());
    }
    // With a wrong source directory every row would be reported as keeping nothing; stopping here
    // names the real cause instead.
    ASSERT_GT(files, 500) << "the client's sources were not found under " << TAVO_SOURCE_DIR;

    // Collected rather than asserted one by one, so that a single run names all the places to be
    // judged.
    QStringList differences;
    QMap<QString, Place> known;
    for (const Place& place : KnownPlaces())
        known.insert(Key(QString::fromLatin1(place.path), QString::fromLatin1(place.function)), place);
    for (auto f = found.cbegin(); f != found.cend(); ++f) {
        // Without a row there is no count or judgement to compare, so the remaining checks are
        // skipped for this place.
        if (!known.contains(f.key())) {
            differences << QStringLiteral("a place that keeps a write, not listed: %1 (%2 sites)")
                               .arg(f.key())
                               .arg(f.value().sites);
            continue;
        }
        const Place& place = known.value(f.key());
        // A call added to a listed function shows up here even if it is judged like the others.
        // The judgement is still checked afterwards, so one place can give several differences.
        if (f.value().sites != place.sites)
            differences << QStringLiteral("%1 keeps at %2 sites, listed with %3")
                               .arg(f.key())
                               .arg(f.value().sites)
                               .arg(place.sites);
        // A revision names the columns it revised in the write it keeps; a
        // write judged whole names none, nor does a function that builds one
        // by hand.
        switch (place.judged) {
        // The names have to stand in the keeping statement itself; elsewhere in the function they
        // do not count. This holds for each statement, so one call without them is reported even
        // when its neighbour has them. An entry declared by hand in such a function is reported
        // too, unless its declaration names them.
        case Judged::Columns:
            for (const QString& statement : f.value().statements)
                if (!NamesColumns(statement))
                    differences << QStringLiteral("%1 is listed as judged by its columns, but keeps: %2")
                                       .arg(f.key(), statement.simplified());
            break;
        case Judged::Whole:
            for (const QString& statement : f.value().statements)
                if (NamesColumns(statement))
                    differences << QStringLiteral("%1 is listed as judged whole, but keeps: %2")
                                       .arg(f.key(), statement.simplified());
            // The statement of a hand-built entry ends at its declaration, while its fields are
            // filled in later ones. An assignment to its elements would be missed there, so the
            // whole body is searched, but only when an entry is built by hand.
            if (f.value().hand && NamesColumns(f.value().body))
                differences << QStringLiteral("%1 is listed as judged whole, but names columns").arg(f.key());
            break;
        // For these, being listed and the site count are all that is checked: the columns, if any,
        // are named where the caller builds the write.
        case Judged::Caller:
        case Judged::NotKept:
            break;
        }
    }
    // The other direction catches rows left behind. A renamed function gives two differences, its
    // new name as not listed and its old one here.
    for (auto k = known.cbegin(); k != known.cend(); ++k)
        if (!found.contains(k.key()))
            differences << QStringLiteral("listed but keeps nothing: %1").arg(k.key());
    EXPECT_TRUE(differences.isEmpty()) << differences.join(QLatin1Char('\n')).toStdString();
}

// The scan finds what it looks for: a keeping call, a write kept through
// the rows, a KeptWrite built by hand, each under its function; a
// declaration or a comment naming them is none.
TEST(KeptRevisionsTest, TheScanFindsEachKeepingPlaceUnderItsFunction)
{
    // The keep call spans two lines with RevisedElements on the second, so the scan has to join
    // them to see the columns. The comment, the declaration and the string literal each hold a
    // keeping name that must not be counted.
    const QString source = QStringLiteral(
        "// pending->keep({a}) in a comment\n"
        "int SettledCode(const WriteSettlement& s, UnconfirmedWrites* u, const Write& w);\n"
        "RevisionWrite Reviser::save(const QStringList& row)\n"
        "{\n"
        "    const QString text = \"m_pending.keep(x)\";\n"
        "    if (pending)\n"
        "        pending->keep({db, item, key, value, before,\n"
        "                       RevisedElements(before, value)});\n"
        "    return SettledCode(settled, pending, {db, item, key, value, before});\n"
        "}\n"
        "\n"
        "bool KeepStep(const Step& step)\n"
        "{\n"
        "    KeptWrite entry;\n"
        "    entry.sent = ValueDigest(step.value);\n"
        "    return keeper.put(entry);\n"
        "}\n");
    const QMap<QString, Found> places = PlacesIn(source);
    // QMap sorts its keys, so KeepStep comes first although it stands second in the sample. The
    // comment and the declaration lie before the first function, so counting either would add a
    // "?" key here.
    ASSERT_EQ(places.keys(), (QStringList{QStringLiteral("KeepStep"), QStringLiteral("Reviser::save")}));
    const Found& save = places.value(QStringLiteral("Reviser::save"));
    // The keep call and the returned SettledCode; a match inside the string literal would make it
    // 3.
    EXPECT_EQ(save.sites, 2);
    ASSERT_EQ(save.statements.size(), 2);
    // Statements keep their source order: the keep call names its columns, the SettledCode call
    // after it does not.
    EXPECT_TRUE(NamesColumns(save.statements.at(0)));
    EXPECT_FALSE(NamesColumns(save.statements.at(1)));
    const Found& step = places.value(QStringLiteral("KeepStep"));
    // The entry built by hand sets the flag without adding a site, which is why such functions are
    // listed with 0.
    EXPECT_EQ(step.sites, 0);
    EXPECT_TRUE(step.hand);
    // This is the check the main test applies to a hand-built entry listed as judged whole:
    // setting sent names no columns, so KeepStep would pass.
    EXPECT_FALSE(NamesColumns(step.body));
}

}  // namespace

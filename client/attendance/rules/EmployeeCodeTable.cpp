/*
 * Answers who a swiped code belongs to from a table held in memory, so the server is asked only
 * when the table is built. Build replaces the entries with the records of each department's item
 * and notes whether everything could be read; Find then walks them in build order. The ScanByCode
 * overloads tie the two together: they build an empty table before the lookup, and build an
 * incomplete one again when a code finds nobody. ScanIDByCode supplies the staff directory's
 * departments and the summary database.
 */
#include "client/attendance/rules/EmployeeCodeTable.h"

#include "client/attendance/rules/WholeItemRecords.h"
#include "client/common/rules/DecimalDigits.h"
#include "client/core/ProtocolApi.h"
#include "client/personnel/rules/EmployeeSummaryRecord.h"
#include "client/personnel/rules/StaffDatabases.h"
#include "client/personnel/rules/StaffDirectory.h"

namespace hostra {

namespace {

// Accepts only the characters '0' to '9', so a sign, a space or a digit of another script makes
// the text no number. Empty text is refused too, which keeps an employee without a number out of
// the numeric comparison.
bool AllDigits(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

}  // namespace

bool SameEmployeeNumber(const QString& code, const QString& number)
{
    if (code == number)
        return true;
    // Both sides must be digits before zeros are dropped: "007" and "7" match, while "A07" and
    // "A7" differ.
    return AllDigits(code) && AllDigits(number) && WithoutLeadingZeros(code) == WithoutLeadingZeros(number);
}

bool EmployeeCodeTable::Build(ProtocolApi& api, const QStringList& departments, const QString& database)
{
    CheckedList read;
    read.outcome = ReadOutcome::Found;
    read.entries = departments;
    return Build(api, read, database);
}

bool EmployeeCodeTable::Build(ProtocolApi& api, const CheckedList& departments, const QString& database)
{
    m_entries.clear();
    // An unread department list marks the table incomplete even if every item read below succeeds.
    m_complete = departments.answered();
    for (const QString& department : departments.entries) {
        const CheckedRead read = ReadChecked(api, database, QString(), department);
        // One failed read keeps the flag false for the rest of the build; later successes cannot
        // restore it.
        m_complete = m_complete && read.answered();
        const QString item = read.value;
        int taken = 0;
        // Walked whatever its size: a large department is longer than a
        // lookup of tagged text takes.
        for (const ItemRecord& element : WholeItemRecords(item)) {
            if (taken == kPerDepartment)
                break;
            // Tested only when another record is waiting, so a table of exactly 1000 with nothing
            // left over still returns false.
            if (m_entries.size() == kCapacity)
                return true;
            const EmployeeSummaryRecord record = EmployeeSummaryRecord::Parse(element.value);
            EmployeeCode entry;
            entry.department = record.field(QStringLiteral("所在部门"));
            if (entry.department.isEmpty())
                entry.department = department;
            entry.name = record.field(QStringLiteral("姓名"));
            entry.number = record.field(QStringLiteral("编号"));
            entry.card = record.field(QStringLiteral("识别卡号"));
            entry.jobTitle = record.field(QStringLiteral("职务"));
            m_entries.append(entry);
            ++taken;
        }
    }
    return false;
}

EmployeeMatch EmployeeCodeTable::Find(const QString& code) const
{
    EmployeeMatch match;
    // Without this, empty code would equal the empty number of an entry that has none.
    if (code.isEmpty())
        return match;
    for (const EmployeeCode& entry : m_entries) {
        if (entry.department.isEmpty())
            break;
        // Card and number are tested entry by entry, so an earlier entry matching by number wins
        // over a later one matching by card.
        const bool byCard = !entry.card.isEmpty() && code == entry.card;
        if (!byCard && !SameEmployeeNumber(code, entry.number))
            continue;
        match.department = entry.department;
        match.name = entry.name;
        match.number = entry.number;
        match.jobTitle = entry.jobTitle;
        if (byCard && entry.card != entry.number)
            match.mode = kModeCardCode;
        break;
    }
    return match;
}

EmployeeMatch ScanByCode(ProtocolApi& api, EmployeeCodeTable& table, const QString& code,
                         const QStringList& departments, const QString& database, bool* overflowed)
{
    return ScanByCode(
        api, table, code,
        [&departments] {
            CheckedList list;
            list.outcome = ReadOutcome::Found;
            list.entries = departments;
            return list;
        },
        database, overflowed);
}

EmployeeMatch ScanByCode(ProtocolApi& api, EmployeeCodeTable& table, const QString& code,
                         const std::function<CheckedList()>& departments, const QString& database, bool* overflowed)
{
    bool full = false;
    bool built = false;
    const auto build = [&] {
        // Keeps an overflow reported by an earlier build of the same scan.
        full = table.Build(api, departments(), database) || full;
        built = true;
    };
    if (!table.isFilled())
        build();
    EmployeeMatch match = table.Find(code);
    // A table short of what could not be read is read again before a code
    // is taken for nobody's.
    if (!match.found() && !table.complete() && !built) {
        build();
        match = table.Find(code);
    }
    match.unread = !match.found() && !table.complete();
    if (overflowed)
        *overflowed = full;
    return match;
}

EmployeeMatch ScanIDByCode(ProtocolApi& api, EmployeeCodeTable& table, const QString& code, bool* overflowed)
{
    return ScanByCode(
        api, table, code, [&api] { return StaffDirectory(api).departmentsChecked(); }, StaffDatabases::Summary(),
        overflowed);
}

}  // namespace hostra

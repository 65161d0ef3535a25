#include "client/personnel/rules/DepartmentRegister.h"

#include "client/common/rules/ReadChecked.h"
#include "client/personnel/rules/EmployeeRecord.h"
#include "client/personnel/rules/EmployeeSubTable.h"
#include "client/personnel/rules/EmployeeSummaryRecord.h"
#include "client/personnel/rules/StaffDatabases.h"
#include "shared/text/TextUtil.h"
#include "shared/text/WireCodec.h"

#include <QSet>

#include <optional>

namespace hostra {

namespace {

const QSet<QString>& ReservedNames()
{
    static const QSet<QString> names = [] {
        QSet<QString> set{kStaffNoteItem, QStringLiteral("删除资料"), QStringLiteral("纸张")};
        for (const QString& tag : EmployeeRecord::ScalarTags())
            set.insert(tag);
        for (const QString& tag : EmployeeSummaryRecord::Tags())
            set.insert(tag);
        for (const EmployeeTableSpec& spec : EmployeeTableSpecs()) {
            set.insert(spec.tag);
            for (const QString& column : spec.columns)
                set.insert(column);
        }
        return set;
    }();
    return names;
}

bool AllDigits(const QString& name)
{
    for (const QChar c : name) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// Whether the database lists the item; nothing when the list cannot be read
// (a database lists 库说明 first, so an empty list tells nothing either).
std::optional<bool> Lists(ProtocolApi& api, const QString& database, const QString& name)
{
    const CheckedList items = ItemNamesChecked(api, database);
    if (items.outcome != ReadOutcome::Found || items.entries.isEmpty())
        return std::nullopt;
    return items.entries.contains(name);
}

// One item created or deleted, 0 or 1. An answer that is not success still
// counts when the lists before and after show the change happened: the
// answer was lost after the server made it, and the operator's retry would
// otherwise be refused for good. A change the list before rules out (an
// item that exists already, one that is not there) keeps its failure.
int ChangeItem(ProtocolApi& api, const QString& database, const QString& name, bool create)
{
    const std::optional<bool> before = Lists(api, database, name);
    const int code = create ? api.CreateItem(database, name, QString()) : api.DeleteItem(database, name);
    if (code == 0)
        return 0;
    if (before == create)
        return 1;
    return Lists(api, database, name) == create ? 0 : 1;
}

}  // namespace

DepartmentRegister::DepartmentRegister(ProtocolApi& api) : m_api(api) {}

int DepartmentRegister::add(const QString& name)
{
    const QString detail = StaffDatabases::Detail();
    m_api.CreateDatabase(detail);
    const int first = ChangeItem(m_api, detail, name, true);
    m_api.YieldEvents();
    const QString summary = StaffDatabases::Summary();
    m_api.CreateDatabase(summary);
    const int second = ChangeItem(m_api, summary, name, true);
    m_api.YieldEvents();
    return 2 * first + second;
}

DepartmentContent DepartmentRegister::itemContent(const QString& database, const QString& name)
{
    // The item read whole: an empty item reads as not found.
    const CheckedRead read = ReadChecked(m_api, database, QString(), name);
    switch (read.outcome) {
    case ReadOutcome::Missing:
        return DepartmentContent::Empty;
    case ReadOutcome::Failed:
        return DepartmentContent::Unreadable;
    case ReadOutcome::Found:
        break;
    }
    return tavo::TrimBlanks(read.value).isEmpty() ? DepartmentContent::Empty : DepartmentContent::HoldsRecords;
}

DepartmentContent DepartmentRegister::content(const QString& name)
{
    bool unreadable = false;
    for (const QString& database : {StaffDatabases::Summary(), StaffDatabases::Detail()}) {
        const DepartmentContent found = itemContent(database, name);
        if (found == DepartmentContent::HoldsRecords)
            return found;
        unreadable = unreadable || found == DepartmentContent::Unreadable;
    }
    return unreadable ? DepartmentContent::Unreadable : DepartmentContent::Empty;
}

int DepartmentRegister::remove(const QString& name)
{
    const int first = ChangeItem(m_api, StaffDatabases::Summary(), name, false);
    m_api.YieldEvents();
    const int second = ChangeItem(m_api, StaffDatabases::Detail(), name, false);
    m_api.YieldEvents();
    return 2 * first + second;
}

bool IsAcceptableDepartmentName(const QString& name)
{
    if (name.isEmpty())
        return true;
    if (!tavo::IsValidTagName(name) || AllDigits(name) || ReservedNames().contains(name))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('\\') || c == QLatin1Char(':') || c == QLatin1Char('"') || c.category() == QChar::Other_Control)
            return false;
    }
    return tavo::DecodeGbk(tavo::EncodeWireText(name)) == name;
}

}  // namespace hostra

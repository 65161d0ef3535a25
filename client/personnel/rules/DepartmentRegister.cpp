#include "client/personnel/rules/DepartmentRegister.h"

#include "client/common/rules/ReadChecked.h"
#include "client/personnel/rules/EmployeeRecord.h"
#include "client/personnel/rules/EmployeeSubTable.h"
#include "client/personnel/rules/EmployeeSummaryRecord.h"
#include "client/personnel/rules/StaffDatabases.h"
#include "shared/text/TextUtil.h"
#include "shared/text/WireCodec.h"

#include <QSet>

namespace hostra {

namespace {

int Failed(int result)
{
    return result == 0 ? 0 : 1;
}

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

}  // namespace

DepartmentRegister::DepartmentRegister(ProtocolApi& api) : m_api(api) {}

int DepartmentRegister::add(const QString& name)
{
    const QString detail = StaffDatabases::Detail();
    m_api.CreateDatabase(detail);
    const int first = Failed(m_api.CreateItem(detail, name, QString()));
    m_api.YieldEvents();
    const QString summary = StaffDatabases::Summary();
    m_api.CreateDatabase(summary);
    const int second = Failed(m_api.CreateItem(summary, name, QString()));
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
    const int first = Failed(m_api.DeleteItem(StaffDatabases::Summary(), name));
    m_api.YieldEvents();
    const int second = Failed(m_api.DeleteItem(StaffDatabases::Detail(), name));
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

#include "client/attendance/rules/EmployeeCodeTable.h"

#include "client/common/rules/DecimalDigits.h"
#include "client/core/ProtocolApi.h"
#include "client/personnel/rules/EmployeeSummaryRecord.h"
#include "client/personnel/rules/StaffDatabases.h"
#include "client/personnel/rules/StaffDirectory.h"
#include "client/personnel/rules/TopLevelElements.h"
#include "shared/protocol/ProtocolWords.h"

namespace hostra {

namespace {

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
    return AllDigits(code) && AllDigits(number) && WithoutLeadingZeros(code) == WithoutLeadingZeros(number);
}

bool EmployeeCodeTable::Build(ProtocolApi& api, const QStringList& departments, const QString& database)
{
    m_entries.clear();
    for (const QString& department : departments) {
        QString item = api.ReadRecord(database, QString(), department);
        if (item.contains(tavo::protocol::kErrorMark))
            item.clear();
        int taken = 0;
        for (const TaggedElement& element : TopLevelElements(item)) {
            if (taken == kPerDepartment)
                break;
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
    if (code.isEmpty())
        return match;
    for (const EmployeeCode& entry : m_entries) {
        if (entry.department.isEmpty())
            break;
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
    bool full = false;
    if (!table.isFilled())
        full = table.Build(api, departments, database);
    if (overflowed)
        *overflowed = full;
    return table.Find(code);
}

EmployeeMatch ScanIDByCode(ProtocolApi& api, EmployeeCodeTable& table, const QString& code, bool* overflowed)
{
    const QStringList departments = table.isFilled() ? QStringList() : StaffDirectory(api).departments();
    return ScanByCode(api, table, code, departments, StaffDatabases::Summary(), overflowed);
}

}  // namespace hostra

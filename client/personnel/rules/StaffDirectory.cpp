#include "client/personnel/rules/StaffDirectory.h"

#include "client/common/rules/QueryCondition.h"
#include "client/personnel/rules/StaffDatabases.h"
#include "client/personnel/rules/TopLevelElements.h"

namespace hostra {

namespace {

const QString kName = QStringLiteral("姓名");

QStringList Row(const char16_t* field, const QString& department)
{
    return {tavo::kRelationOr, QString::fromUtf16(field), QStringLiteral("等于"), department};
}

// A condition list as the query windows hold it: the captions, then the rows.
QString Conditions(const QList<QStringList>& rows)
{
    namespace cond = tavo::protocol::cond;
    QList<QStringList> list{{cond::kRelation, cond::kField, cond::kOperator, cond::kTarget}};
    list += rows;
    return WriteConditionRows(list, QString());
}

int ItemBound()
{
    return Parameters().MaxItemCount;
}

int RecordBound()
{
    return Parameters().MaxRecordCount;
}

}  // namespace

StaffDirectory::StaffDirectory(ProtocolApi& api) : m_api(api) {}

QStringList StaffDirectory::departments()
{
    const QString database = StaffDatabases::Summary();
    QStringList names;
    for (int n = 1; n <= ItemBound(); ++n) {
        const QString name = m_api.GetItemName(database, n);
        if (name.isEmpty())
            break;
        if (name != kStaffNoteItem)
            names.append(name);
    }
    return names;
}

QString StaffDirectory::PartTimerCondition(const QString& department)
{
    return Conditions({Row(u"兼职部门1", department), Row(u"兼职部门2", department)});
}

QString StaffDirectory::StaffCondition(const QString& department)
{
    return Conditions({Row(u"兼职部门1", department), Row(u"兼职部门2", department), Row(u"所在部门", department)});
}

bool StaffDirectory::forEachHit(const QString& item, const QString& condition, const RecordSink& sink)
{
    const QString database = StaffDatabases::Summary();
    for (int n = 1; n <= RecordBound(); ++n) {
        const QString key = m_api.QueryRecords(database, item, condition, n);
        if (key.isEmpty())
            break;
        if (!sink(key, m_api.ReadRecordBuffered(database, item, key)))
            return false;
    }
    return true;
}

QStringList StaffDirectory::staffNames(const QString& department, const QStringList& departmentItems)
{
    QStringList names;
    if (department.isEmpty())
        return names;
    const QString condition = StaffCondition(department);
    for (const QString& item : departmentItems) {
        forEachHit(item, condition, [&names](const QString&, const QString& record) {
            const QString name = TopLevelValue(record, kName);
            if (!name.isEmpty() && !names.contains(name))
                names.append(name);
            return true;
        });
    }
    return names;
}

void StaffDirectory::forEachOwnEmployee(const QString& department, const RecordSink& sink)
{
    const QString summary = StaffDatabases::Summary();
    const QString detail = StaffDatabases::Detail();
    for (int n = 1; n <= RecordBound(); ++n) {
        const QString key = m_api.GetRecordName(summary, department, n);
        if (key.isEmpty())
            break;
        if (!sink(key, m_api.ReadRecordBuffered(detail, department, key)))
            return;
    }
}

void StaffDirectory::forEachPartTimer(const QString& department, const QStringList& departmentItems,
                                      const RecordSink& sink)
{
    const QString condition = PartTimerCondition(department);
    for (const QString& item : departmentItems) {
        if (item == department)
            continue;
        if (!forEachHit(item, condition, sink))
            return;
    }
}

}  // namespace hostra

/*
 * Lists departments and walks their staff, handing each record to a caller's sink. Every walk ends
 * in walk(), which reads one record per key; the keys come from a field search, from the summary's
 * record list or from the moves kept on this workstation. Searches read the summary database,
 * while a department's own staff and its unfinished moves are read from the detail database. A
 * walk that ends early may already have handed over rows, so callers must look at the StaffWalk
 * returned.
 */
#include "client/personnel/rules/StaffDirectory.h"

#include "client/common/rules/QueryCondition.h"
#include "client/common/rules/WriteKeeper.h"
#include "client/personnel/rules/StaffDatabases.h"
#include "client/personnel/rules/StaffRegister.h"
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

CheckedList StaffDepartmentsOf(ProtocolApi& api, const QString& database, int maxItems)
{
    CheckedList list = ItemNamesChecked(api, database);
    QStringList names;
    // The bound counts positions, not departments: with maxItems 3 and 库说明 in second place, two
    // departments come out.
    for (qsizetype n = 0; n < list.entries.size() && n < maxItems; ++n) {
        if (list.entries.at(n) != kStaffNoteItem)
            names.append(list.entries.at(n));
    }
    // Replaces the names alone; the outcome of the read stays in the list, so a caller can still
    // tell a failed read from an empty database.
    list.entries = names;
    return list;
}

StaffDirectory::StaffDirectory(ProtocolApi& api) : m_api(api) {}

QStringList StaffDirectory::departments()
{
    return departmentsChecked().entries;
}

CheckedList StaffDirectory::departmentsChecked()
{
    return StaffDepartmentsOf(m_api, StaffDatabases::Summary(), ItemBound());
}

QString StaffDirectory::PartTimerCondition(const QString& department)
{
    // The rows are joined by "or", so one matching field is enough. 所在部门 is left out here, since
    // it would also bring in full members of the department.
    return Conditions({Row(u"兼职部门1", department), Row(u"兼职部门2", department)});
}

QString StaffDirectory::StaffCondition(const QString& department)
{
    return Conditions({Row(u"兼职部门1", department), Row(u"兼职部门2", department), Row(u"所在部门", department)});
}

StaffWalk StaffDirectory::forEachHit(const QString& item, const QString& condition, const RecordSink& sink)
{
    const QString database = StaffDatabases::Summary();
    const CheckedList hits = QueryChecked(m_api, database, item, condition);
    // An unanswered search must not pass for one without hits, or the caller would show a short
    // list as complete.
    if (!hits.answered())
        return StaffWalk::Unreadable;
    return walk(database, item, hits.entries, sink);
}

StaffWalk StaffDirectory::walk(const QString& database, const QString& item, const QStringList& keys,
                               const RecordSink& sink)
{
    // The bound applies to one list of keys; a caller that walks several items gets up to that
    // many records from each.
    for (qsizetype n = 0; n < keys.size() && n < RecordBound(); ++n) {
        const QString& key = keys.at(n);
        const CheckedRead read = ReadBufferedChecked(m_api, database, item, key);
        if (!read.answered())
            return StaffWalk::Unreadable;
        // An answered but empty record still reaches the sink, which decides what a missing record
        // means.
        if (!sink(key, read.value))
            return StaffWalk::Stopped;
    }
    return StaffWalk::Done;
}

QStringList StaffDirectory::staffNames(const QString& department, const QStringList& departmentItems)
{
    QStringList names;
    if (department.isEmpty())
        return names;
    const QString condition = StaffCondition(department);
    // Only fills a box: a search that cannot be read adds no name.
    for (const QString& item : departmentItems) {
        // The sink keeps going after each record, and the walk's result is dropped. Two employees
        // with the same 姓名 give one entry, as does one employee found in several items.
        forEachHit(item, condition, [&names](const QString&, const QString& record) {
            const QString name = TopLevelValue(record, kName);
            if (!name.isEmpty() && !names.contains(name))
                names.append(name);
            return true;
        });
    }
    return names;
}

StaffWalk StaffDirectory::forEachOwnEmployee(const QString& department, const RecordSink& sink)
{
    // The keys come from the summary and the records from the detail, so an employee whose summary
    // is gone is not met here; forEachUnfinishedMove finds those.
    const CheckedList keys = RecordNamesChecked(m_api, StaffDatabases::Summary(), department);
    if (!keys.answered())
        return StaffWalk::Unreadable;
    return walk(StaffDatabases::Detail(), department, keys.entries, sink);
}

StaffWalk StaffDirectory::forEachUnfinishedMove(const QString& department, const QStringList& listed,
                                                const RecordSink& sink)
{
    const QStringList numbers = KeptMoveNumbers(department, listed);
    // A detail already gone leaves nothing to finish here.
    return walk(StaffDatabases::Detail(), department, numbers, [&sink](const QString& key, const QString& record) {
        // An empty record returns true without calling the sink, so the walk goes on to the next
        // number.
        return record.isEmpty() || sink(key, record);
    });
}

StaffWalk StaffDirectory::forEachPartTimer(const QString& department, const QStringList& departmentItems,
                                           const RecordSink& sink)
{
    const QString condition = PartTimerCondition(department);
    for (const QString& item : departmentItems) {
        // Staff of the department's own item come through forEachOwnEmployee; searching it here
        // would list someone twice who also holds a part-time post there.
        if (item == department)
            continue;
        const StaffWalk end = forEachHit(item, condition, sink);
        if (end != StaffWalk::Done)
            return end;
    }
    return StaffWalk::Done;
}

}  // namespace hostra

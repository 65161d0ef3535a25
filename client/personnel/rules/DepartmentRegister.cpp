#include "client/personnel/rules/DepartmentRegister.h"

#include "client/common/rules/ReadChecked.h"
#include "client/core/EventPump.h"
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

// Whether the database lists the item, asked while the list gets no answer
// within the time a write's settling read is given (SettledWrite.h).
std::optional<bool> ListsSettling(ProtocolApi& api, const QString& database, const QString& name)
{
    const SettleTiming& timing = WriteSettleTiming();
    for (int read = 0; read < std::max(1, timing.reads); ++read) {
        if (read > 0 && timing.pauseMs > 0)
            WaitUntil([] { return false; }, timing.pauseMs);
        if (const std::optional<bool> listed = Lists(api, database, name))
            return listed;
    }
    return std::nullopt;
}

QString MadeKey(const QString& database, const QString& name, bool create)
{
    return database.toUpper() + QLatin1Char('|') + name + QLatin1Char('|') + (create ? u'+' : u'-');
}

}  // namespace

WriteScope DepartmentScope()
{
    return {QStringLiteral("department"), QString()};
}

DepartmentRegister::DepartmentRegister(ProtocolApi& api) : m_api(api), m_pending(DepartmentScope()) {}

bool DepartmentRegister::settlePending(const QString& name, bool create)
{
    m_earlierSaved.clear();
    m_earlierNotSaved.clear();
    m_earlierAdded.clear();
    m_earlierRemoved.clear();
    m_ownKept = false;
    bool settled = true;
    const QString detail = StaffDatabases::Detail();
    const QString summary = StaffDatabases::Summary();
    for (const UnconfirmedWrites::Entry& e : m_pending.entries()) {
        const std::optional<bool> listed = ListsSettling(m_api, e.database, e.item);
        if (!listed) {
            settled = false;
            continue;
        }
        const bool creation = e.operation != KeptOperation::Delete;
        const bool made = *listed == creation;
        m_pending.drop(e.database, e.item, e.key);
        const QString what = (creation ? QStringLiteral("部门") : QStringLiteral("删除部门")) + e.item;
        if (e.item == name && creation == create) {
            // The same change as this click's: not sent again (a department
            // is held once), or sent now; found made, it is told.
            m_ownKept = true;
            if (made) {
                m_made.insert(MadeKey(e.database, e.item, creation));
                m_earlierSaved.append(what);
            }
            continue;
        }
        // Another department's: finished and told. Its first step made
        // (an add's detail item, a removal's summary item), the second is
        // made now.
        bool done = made;
        const QString first = creation ? detail : summary;
        if (made && e.database.compare(first, Qt::CaseInsensitive) == 0) {
            const QString second = creation ? summary : detail;
            if (creation)
                m_api.CreateDatabase(second);
            done = changeItem(second, e.item, creation) == 0;
            if (m_unconfirmed) {
                settled = false;
                continue;
            }
        }
        (done ? m_earlierSaved : m_earlierNotSaved).append(what);
        if (done)
            (creation ? m_earlierAdded : m_earlierRemoved).append(e.item);
    }
    return settled;
}

// An answer that is not success still counts when the lists before and
// after show the change happened: the answer was lost after the server
// made it, and the operator's retry would otherwise be refused for good. A
// change the list before rules out (an item that exists already, one that
// is not there) keeps its failure; a change an earlier click made is this
// window's own.
int DepartmentRegister::changeItem(const QString& database, const QString& name, bool create)
{
    if (m_made.contains(MadeKey(database, name, create)))
        return 0;
    const std::optional<bool> before = Lists(m_api, database, name);
    // Already as the change leaves it, after an earlier click of the same
    // change kept a step: that click's, the change is no failure.
    if (m_ownKept && before == create)
        return 0;
    const int code = create ? m_api.CreateItem(database, name, QString()) : m_api.DeleteItem(database, name);
    if (code == 0)
        return 0;
    if (before == create)
        return 1;
    const std::optional<bool> after = ListsSettling(m_api, database, name);
    if (!after) {
        m_pending.keep({database, name, QString(), QString(), std::nullopt},
                       create ? KeptOperation::Write : KeptOperation::Delete);
        m_unconfirmed = true;
        return 1;
    }
    return *after == create ? 0 : 1;
}

bool DepartmentRegister::settleEarlier()
{
    m_unconfirmed = false;
    // No department of this click: every change kept is another's.
    if (!settlePending(QString(), true))
        m_unconfirmed = true;
    return !m_unconfirmed;
}

int DepartmentRegister::add(const QString& name)
{
    m_unconfirmed = false;
    if (!settlePending(name, true)) {
        m_unconfirmed = true;
        return 3;
    }
    const QString detail = StaffDatabases::Detail();
    m_api.CreateDatabase(detail);
    const int first = changeItem(detail, name, true);
    m_api.YieldEvents();
    // Not known whether it was made: the rest waits for the next click,
    // which settles it first.
    if (m_unconfirmed)
        return 3;
    const QString summary = StaffDatabases::Summary();
    m_api.CreateDatabase(summary);
    const int second = changeItem(summary, name, true);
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
    m_unconfirmed = false;
    if (!settlePending(name, false)) {
        m_unconfirmed = true;
        return 3;
    }
    const int first = changeItem(StaffDatabases::Summary(), name, false);
    m_api.YieldEvents();
    if (m_unconfirmed)
        return 3;
    const int second = changeItem(StaffDatabases::Detail(), name, false);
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

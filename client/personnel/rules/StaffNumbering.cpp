/*
 * Finds which department holds an employee number, works out the largest number in use and
 * proposes the next one for the number and name boxes. The plain lookup queries the server
 * department by department; the Checked lookup and both maximum methods read each summary item
 * whole through ReadEachDepartment and work on that text. Numbers are handled as digit strings
 * throughout, so their length is not bound by an integer type. With the Checked methods, a result
 * counts only when ok comes back true.
 */
#include "client/personnel/rules/StaffNumbering.h"

#include "client/common/rules/DecimalDigits.h"
#include "client/common/rules/ReadChecked.h"
#include "client/personnel/rules/StaffDatabases.h"
#include "client/personnel/rules/StaffDirectory.h"
#include "client/personnel/rules/StaffPhotoName.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/query/QueryConditions.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"

namespace hostra {

namespace {

namespace cond = tavo::protocol::cond;

const QString kCrLf = QStringLiteral("\r\n");
const QString kNumberField = QStringLiteral("编号");
constexpr int kMinDigits = 3;
constexpr int kMaxPadding = 8;

QString Line(const QString& tag, const QString& value)
{
    return tavo::OpenTag(tag) + value + tavo::CloseTag(tag) + kCrLf;
}

// A condition list of a single row, "00", on 编号. Its relation is filled in although there is no
// second row to join.
QString Condition(const QString& op, const QString& target)
{
    const QString& whole = tavo::protocol::arg::kConditions;
    const QString row = QStringLiteral("00");
    QString text = tavo::OpenTag(whole) + kCrLf + tavo::OpenTag(row) + kCrLf;
    text += Line(cond::kRelation, tavo::kRelationOr);
    text += Line(cond::kField, kNumberField);
    text += Line(cond::kOperator, op);
    text += Line(cond::kTarget, target);
    text += tavo::CloseTag(row) + kCrLf + tavo::CloseTag(whole) + kCrLf;
    return text;
}

// Pads but never cuts: digits already as wide as asked come back unchanged.
QString Padded(const QString& digits, qsizetype width)
{
    return digits.size() >= width ? digits : QString(width - digits.size(), QLatin1Char('0')) + digits;
}

}  // namespace

StaffNumbering::StaffNumbering(ProtocolApi& api) : m_api(api) {}

QStringList StaffNumbering::departments()
{
    return StaffDirectory(m_api).departments();
}

QString StaffNumbering::BhGetBm(const QString& number)
{
    if (!IsEmployeeNumber(number))
        return QString();
    const QString database = StaffDatabases::Summary();
    const QString condition = NumberLookupCondition(number);
    // Asks for one hit per department and stops at the first department that has one, so a number
    // held twice belongs to the earlier department in the server's order.
    for (const QString& department : departments()) {
        if (!m_api.QueryRecords(database, department, condition, 1).isEmpty())
            return department;
    }
    return QString();
}

namespace {

// Each department's summary item read whole, in the server's order of
// departments ("" for an empty item); nothing and ok false when the list of
// departments or an item cannot be read.
QList<QPair<QString, QString>> ReadEachDepartment(ProtocolApi& api, bool& ok)
{
    // Set before the first read, so each early return reports failure; it turns true once every
    // item has been read.
    ok = false;
    const QString database = StaffDatabases::Summary();
    // A staff database always lists 库说明: an empty list (of a database
    // that is not there) reads nothing either.
    const CheckedList names = ItemNamesChecked(api, database);
    if (names.outcome != ReadOutcome::Found || names.entries.isEmpty())
        return {};
    // MaxItemCount is not applied here, unlike in departments(): a department left out could hold
    // the largest number.
    QStringList departments;
    for (const QString& name : names.entries) {
        if (name != kStaffNoteItem)
            departments.append(name);
    }
    QList<QPair<QString, QString>> items;
    for (const QString& department : std::as_const(departments)) {
        const CheckedRead item = ReadChecked(api, database, QString(), department);
        // One failed item discards the whole result, since a maximum over the rest could propose a
        // number already in use. Any other outcome that is not Found counts as an empty
        // department.
        if (item.outcome == ReadOutcome::Failed)
            return {};
        items.append({department, item.outcome == ReadOutcome::Found ? item.value : QString()});
    }
    ok = true;
    return items;
}

// The key of the item's record whose 编号 is the largest number, compared
// on its digits (a double would take 2^53 and 2^53 + 1 for equal); the first
// of equals. "" when no record holds a number.
QString LargestNumberIn(const QString& item)
{
    QString found, best;
    for (const auto& [key, value] : RecordsOf(item)) {
        const QString number = tavo::GetTagValue(value, kNumberField);
        // Both the 编号 and the record's key must be numbers; a record failing either is passed
        // over, because the comparison runs on the 编号 while the key is what is returned.
        if (!IsEmployeeNumber(number) || !IsEmployeeNumber(key))
            continue;
        if (found.isEmpty() || CompareDigits(number, best) > 0) {
            found = key;
            best = number;
        }
    }
    return found;
}

QString LargestNumber(const QList<QPair<QString, QString>>& items)
{
    QString maximum;
    for (const auto& [department, item] : items) {
        const QString found = LargestNumberIn(item);
        // An equal value keeps the first department's.
        if (!found.isEmpty() && (maximum.isEmpty() || CompareDigits(found, maximum) > 0))
            maximum = found;
    }
    // Leading zeros go first, then the width is brought back to three: "0057" gives "057", "12345"
    // stays, and no number at all gives "000".
    return Padded(WithoutLeadingZeros(maximum), kMinDigits);
}

}  // namespace

QString StaffNumbering::GetMaxBh()
{
    bool ok = true;
    return LargestNumber(ReadEachDepartment(m_api, ok));
}

QString StaffNumbering::GetMaxBhChecked(bool& ok)
{
    // When the read fails this still returns "000", the same text as for a database without
    // numbers; ok alone tells them apart.
    return LargestNumber(ReadEachDepartment(m_api, ok));
}

QString StaffNumbering::BhGetBmChecked(const QString& number, bool& ok)
{
    // A text that is no employee number is a definite "not found", so ok stays true without any
    // read. Otherwise ReadEachDepartment sets it, and "" with ok false means unknown, not free.
    ok = true;
    if (!IsEmployeeNumber(number))
        return QString();
    const QString condition = NumberLookupCondition(number);
    for (const auto& [department, item] : ReadEachDepartment(m_api, ok)) {
        if (!item.isEmpty() && !m_api.FindRecordsInText(item, condition, 1).isEmpty())
            return department;
    }
    return QString();
}

QString StaffNumbering::ProposeNumber(const QString& maximum)
{
    // Anything that is not a number counts as "000", which makes the first proposal "001".
    const QString digits = IsEmployeeNumber(maximum) ? maximum : QStringLiteral("000");
    // Keeps the maximum's width, up to eight digits: "099" gives "100" and "999" grows to "1000".
    // The cap limits the zeros put in front, not the number itself.
    const qsizetype width = std::min<qsizetype>(digits.size(), kMaxPadding);
    return Padded(WithoutLeadingZeros(IncrementedDigits(digits)), width);
}

QString StaffNumbering::NumberLookupCondition(const QString& number)
{
    return Condition(QStringLiteral("等于"), number);
}

NumberProposal StaffNumbering::enterNumberBox(const QString& number, const QString& workNumber)
{
    NumberProposal p = enterNameBox(number);
    // Copied only along with a fresh proposal and into an empty box, so a work number already
    // typed is kept.
    p.copyToWorkNumber = p.setNumber && workNumber.isEmpty();
    return p;
}

NumberProposal StaffNumbering::enterNameBox(const QString& number)
{
    NumberProposal p;
    // A number already in the box is left alone, and the departments are not read for it.
    if (!number.isEmpty())
        return p;
    p.setNumber = true;
    p.number = ProposeNumber(GetMaxBh());
    return p;
}

StoredEmployee StaffNumbering::leaveNumberBox(const QString& number, const QString& cardTag)
{
    StoredEmployee stored;
    // The summary tells which department holds the number; the full record is then read from the
    // detail database under the same department and number.
    const QString department = BhGetBm(number);
    if (department.isEmpty())
        return stored;
    const CheckedRead read = ReadChecked(m_api, StaffDatabases::Detail(), department, number);
    // Nothing is loaded when the detail is missing or empty, or when it equals cardTag: the text
    // the caller passed in is then already the stored record.
    if (read.outcome != ReadOutcome::Found || read.value.isEmpty() || read.value == cardTag)
        return stored;
    stored.load = true;
    stored.department = department;
    stored.record = read.value;
    return stored;
}

}  // namespace hostra

#include "client/attendance/rules/AbsenceList.h"

#include "client/attendance/rules/AttendanceDayDb.h"
#include "client/attendance/rules/WholeItemRecords.h"
#include "client/attendance/rules/WholeItemStore.h"
#include "client/common/rules/CmnGrdRules.h"
#include "client/common/rules/GuardedWrite.h"
#include "client/common/rules/KeptRetry.h"
#include "client/common/rules/ReadChecked.h"
#include "client/core/LoginState.h"
#include "client/core/ProtocolApi.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"

#include <algorithm>

namespace hostra {

const QStringList& LeaveClasses()
{
    static const QStringList classes = {
        QStringLiteral("迟到"), QStringLiteral("早退"), QStringLiteral("病假"), QStringLiteral("事假"),
        QStringLiteral("旷工"), QStringLiteral("换休"), QStringLiteral("公务"), QStringLiteral("特许"),
        QStringLiteral("出差"), QStringLiteral("施工"), QStringLiteral("特班"), QStringLiteral("培训"),
        QStringLiteral("其他")};
    return classes;
}

bool CountsMinutes(const QString& leaveClass)
{
    return leaveClass == kLateClass || leaveClass == kEarlyClass;
}

const QStringList& AbsenceGridHeaders()
{
    static const QStringList headers = {QStringLiteral("序号"),     QStringLiteral("编号"),     QStringLiteral("姓名"),
                                        QStringLiteral("班次名称"), QStringLiteral("缺勤类别"), QStringLiteral("缺勤折算"),
                                        QStringLiteral("缺勤说明"), QStringLiteral("修订人"),   QStringLiteral("修订日期")};
    return headers;
}

QStringList AbsenceRecord::cells(const QString& seq) const
{
    return {seq, number, name, shift, leaveClass, amount, note, reviser, date};
}

AbsenceRecord AbsenceRecord::fromCells(const QStringList& cells)
{
    using namespace absence_col;
    return {cells.value(kNumber), cells.value(kName),    cells.value(kShift), cells.value(kClass),
            cells.value(kAmount), cells.value(kNote),    cells.value(kReviser), cells.value(kDate)};
}

QString NormaliseAbsenceAmount(const QString& typed, const QString& leaveClass)
{
    return FormatNumber(tavo::Val(tavo::AsciiNumberText(typed)), CountsMinutes(leaveClass) ? QStringLiteral("#0") : QStringLiteral("#0.0"));
}

bool IsEmptyRow(const QStringList& row)
{
    for (const QString& cell : row) {
        if (!cell.isEmpty())
            return false;
    }
    return true;
}

QString AbsenceListText(const QList<QStringList>& rows)
{
    const QStringList& headers = AbsenceGridHeaders();
    QString list;
    for (int i = 0; i < rows.size(); ++i) {
        QString row;
        for (int c = 1; c < headers.size(); ++c) {
            const QString cell = tavo::SanitizeFieldText(rows.at(i).value(c));
            if (!cell.isEmpty())
                row = tavo::ClientTag::SetTagValue(row, headers.at(c), cell);
        }
        if (!row.isEmpty())
            list = tavo::ClientTag::SetTagValue(list, QString::number(i + 1), row);
    }
    return list;
}

QString AbsenceListDatabase(const QString& day)
{
    if (day.size() != 10)
        return {};
    return AttendanceDayDb(AttendanceDate(day));
}

QString AbsenceAddedSubject(const QString& element)
{
    return element.isEmpty() ? QString() : QStringLiteral("added ") + element;
}

QString AbsenceAddedElement(const QString& subject)
{
    const QString prefix = QStringLiteral("added ");
    return subject.startsWith(prefix) ? subject.mid(prefix.size()) : QString();
}

AbsenceStore StoreAbsenceList(ProtocolApi& api, const QString& day, const QList<QStringList>& rows,
                              UnconfirmedWrites* pending, int added, const std::optional<QString>& known)
{
    const QString database = AbsenceListDatabase(day);
    if (database.isEmpty())
        return AbsenceStore::NotAddressed;
    const QString list = AbsenceListText(rows);
    WriteState state = WriteState::NotWritten;
    if (known) {
        const ListStore stored = StoreListOver(api, CurrentLogin(), database, kAbsenceItem, *known, list);
        if (stored.outcome == GuardedOutcome::Refused)
            return AbsenceStore::Changed;
        state = stored.outcome == GuardedOutcome::Written ? WriteState::Written
                : stored.unknown                          ? WriteState::Unknown
                                                          : WriteState::NotWritten;
    } else {
        state = StoreWholeItem(api, database, kAbsenceItem, list);
    }
    switch (state) {
    case WriteState::Written:
        return AbsenceStore::Stored;
    case WriteState::Unknown:
        if (pending) {
            // The element of the added row, as AbsenceListText names it.
            const bool adds = added >= 0 && added < rows.size() && !IsEmptyRow(rows.at(added));
            pending->keep({database, QString(), kAbsenceItem, list, std::nullopt}, std::nullopt,
                          adds ? AbsenceAddedSubject(QString::number(added + 1)) : QString());
        }
        return AbsenceStore::Unconfirmed;
    case WriteState::NotWritten:
    case WriteState::Conflict:
        break;
    }
    return AbsenceStore::Failed;
}

namespace {

// The columns a revision of an absence writes, in their order.
constexpr int kRevisableAbsenceCols[] = {absence_col::kClass, absence_col::kAmount, absence_col::kNote,
                                         absence_col::kReviser, absence_col::kDate};

QList<int> RevisableOf(const QList<int>& revised)
{
    QList<int> cols;
    for (const int c : kRevisableAbsenceCols) {
        if (revised.contains(c))
            cols.append(c);
    }
    return cols;
}

}  // namespace

void ShowAbsenceRevision(QStringList& row, const QString& element)
{
    for (const int c : kRevisableAbsenceCols) {
        if (c < row.size())
            row[c] = tavo::GetTagValue(element, AbsenceGridHeaders().at(c));
    }
}

QList<int> ClickRevisedAbsenceColumns(int col)
{
    using namespace absence_col;
    if (col == kClass || col == kAmount || col == kNote)
        return {col, kReviser, kDate};
    return {};
}

QStringList RevisedAbsenceTags(const QList<int>& revised)
{
    using namespace absence_col;
    QStringList tags;
    for (const int c : RevisableOf(revised)) {
        if (c != kReviser && c != kDate)
            tags.append(AbsenceGridHeaders().at(c));
    }
    return tags;
}

ElementIdentity AbsenceIdentity(const QStringList& row, const QList<int>& revised)
{
    using namespace absence_col;
    const QStringList& headers = AbsenceGridHeaders();
    ElementIdentity identity{{headers.at(kNumber), row.value(kNumber)}, {headers.at(kShift), row.value(kShift)}};
    if (!revised.contains(kClass))
        identity.append({headers.at(kClass), row.value(kClass)});
    return identity;
}

AbsenceRevisionWrite SaveAbsenceRevision(ProtocolApi& api, const QString& day, const QString& element,
                                         const QStringList& row, const QList<int>& revised,
                                         UnconfirmedWrites* pending, QString* stands)
{
    const QString database = AbsenceListDatabase(day);
    if (database.isEmpty() || element.isEmpty() || RevisableOf(revised).isEmpty())
        return AbsenceRevisionWrite::NotAddressed;
    const CheckedRead read = ReadChecked(api, database, kAbsenceItem, element);
    if (!read.found() || read.value.isEmpty())
        return AbsenceRevisionWrite::Unreadable;
    const ElementIdentity identity = AbsenceIdentity(row, revised);
    bool moved = false;
    // Made on whatever stands: an element removed meanwhile by a whole-list
    // store elsewhere is not brought back. The last value sent and the
    // element it was made on are what a write whose answer never came is
    // kept with.
    QString sent;
    QString sentOn;
    const RecordChange revise = [&](const QString& current) -> std::optional<QString> {
        // Another absence under the name: the list was stored anew elsewhere.
        moved = !tavo::TrimBlanks(current).isEmpty() && !ElementHolds(current, identity);
        if (moved)
            return std::nullopt;
        const QString value = RevisedAbsenceRecord(current, row, revised);
        if (value.isEmpty())
            return std::nullopt;
        sent = value;
        sentOn = current;
        return value;
    };
    const GuardedWrite written = WriteGuarded(api, CurrentLogin(), database, kAbsenceItem, element, read.value, revise);
    switch (written.outcome) {
    case GuardedOutcome::Written:
        if (stands)
            *stands = written.value;
        return AbsenceRevisionWrite::Written;
    case GuardedOutcome::Refused:
        return moved ? AbsenceRevisionWrite::Moved : AbsenceRevisionWrite::Unreadable;
    case GuardedOutcome::Failed:
        break;
    }
    if (!written.unknown)
        return AbsenceRevisionWrite::Failed;
    // Judged by the revised columns alone: another desk may change another
    // field of the absence before it is settled.
    if (pending)
        pending->keep({database, kAbsenceItem, element, sent, sentOn, RevisedAbsenceTags(revised)});
    return AbsenceRevisionWrite::Unconfirmed;
}

AbsenceCellRevision ReviseAbsenceCell(QStringList& row, int col, const AbsenceInputs& inputs)
{
    using namespace absence_col;
    AbsenceCellRevision result;
    if (row.size() < kCount)
        return result;
    const auto stamp = [&] {
        row[kReviser] = tavo::SanitizeFieldText(inputs.reviser);
        row[kDate] = inputs.date;
        result.kind = AbsenceCellRevision::Kind::Revised;
    };
    const auto takeInput = [&](const QString& typed, const QString& missing) {
        const QString text = tavo::SanitizeFieldText(typed);
        if (text == row[col])
            return;
        if (text.isEmpty()) {
            result.kind = AbsenceCellRevision::Kind::Prompt;
            result.prompt = missing;
            return;
        }
        row[col] = text;
        stamp();
    };
    switch (col) {
    case kClass:
        takeInput(inputs.leaveClass, QStringLiteral("请先选择一种缺勤类别，再执行点击修改状态功能"));
        break;
    case kAmount:
        result.normalised = NormaliseAbsenceAmount(inputs.amount, row[kClass]);
        if (result.normalised != row[kAmount]) {
            row[kAmount] = result.normalised;
            stamp();
        }
        break;
    case kNote:
        takeInput(inputs.note,
                  QStringLiteral("请先输入缺勤修订说明信息，再执行点击修改说明功能，将输入的说明信息填入记录单元中"));
        break;
    default:
        break;
    }
    return result;
}

bool BuildManualAbsence(const ManualAbsence& who, const AbsenceInputs& inputs, QStringList& row)
{
    const QString leaveClass = tavo::SanitizeFieldText(inputs.leaveClass);
    const QString note = tavo::SanitizeFieldText(inputs.note);
    for (const QString* text : {&who.number, &who.name, &leaveClass, &inputs.amount, &note, &who.shift}) {
        if (text->isEmpty())
            return false;
    }
    if (who.numberPos != who.namePos)
        return false;
    AbsenceRecord record;
    record.number = tavo::SanitizeFieldText(who.number);
    record.name = tavo::SanitizeFieldText(who.name);
    record.shift = tavo::SanitizeFieldText(who.shift);
    record.leaveClass = leaveClass;
    record.amount = NormaliseAbsenceAmount(inputs.amount, leaveClass);
    record.note = note;
    record.reviser = tavo::SanitizeFieldText(inputs.reviser);
    record.date = inputs.date;
    row = record.cells(QString());
    return true;
}

QString RevisedAbsenceRecord(const QString& current, const QStringList& row, const QList<int>& revised)
{
    if (tavo::TrimBlanks(current).isEmpty())
        return QString();
    const QStringList& headers = AbsenceGridHeaders();
    QString value = current;
    for (const int c : RevisableOf(revised))
        value = tavo::ClientTag::SetTagValue(value, headers.at(c), tavo::SanitizeFieldText(row.value(c)));
    return value;
}

QString AbsenceRowEqual(const QString& database, const QString& element, const QStringList& row)
{
    using namespace absence_col;
    QStringList parts{database.toUpper(), element};
    for (const int c : {kNumber, kShift, kClass, kAmount, kNote, kReviser, kDate})
        parts.append(tavo::SanitizeFieldText(row.value(c)));
    return EqualDigest(QStringLiteral("attendance absence"), parts);
}

StandingCheck AbsenceRevisionStands(ProtocolApi& api)
{
    return RecordAtPlaceHolds(api, [](const QString& element, const ToldWrite& told) {
        return AbsenceRowEqual(told.database, told.key, AbsenceRowOf(element)) == told.equal;
    });
}

StandingCheck AbsenceEntryStands(ProtocolApi& api)
{
    // The told add's place is the day's list, stored whole.
    return RecordAtPlaceHolds(api, [](const QString& list, const ToldWrite& told) {
        const QList<ItemRecord> absences = WholeItemRecords(list);
        return std::any_of(absences.cbegin(), absences.cend(), [&told](const ItemRecord& absence) {
            return AbsenceEntryEqual(told.database, AbsenceRowOf(absence.value)) == told.equal;
        });
    });
}

QString AbsenceEntryEqual(const QString& database, const QStringList& row)
{
    using namespace absence_col;
    return EqualDigest(QStringLiteral("attendance absence added"),
                       {database.toUpper(), row.value(kNumber), row.value(kShift), row.value(kClass), row.value(kAmount)});
}

QString AbsenceNaming(const QStringList& row)
{
    using namespace absence_col;
    return QStringLiteral("员工") + row.value(kNumber) + QStringLiteral("的缺勤（") + row.value(kShift) +
           QStringLiteral("）");
}

QString AbsenceToldName(const QStringList& row)
{
    using namespace absence_col;
    if (row.value(kName).isEmpty())
        return QString();
    return row.value(kName) + QStringLiteral("的缺勤（") + row.value(kShift) + QStringLiteral("）");
}

QStringList AbsenceRowOf(const QString& element)
{
    const QStringList& headers = AbsenceGridHeaders();
    QStringList row(headers.size());
    for (int c = absence_col::kNumber; c < headers.size(); ++c)
        row[c] = tavo::GetTagValue(element, headers.at(c));
    return row;
}

}  // namespace hostra

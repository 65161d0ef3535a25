/*
 * Converts absence rows to the day's tagged list text and back, and carries two kinds of write:
 * the whole list, and a revision of one element in it. A listing keeps, beside the cells, the
 * element name a row was read under; a revision is addressed by that name, not by the 序号 on show.
 * Both writes tell a failure from an answer that never came, and the latter can be kept with a
 * subject text by which it is recognised later. The digest functions near the end find a told
 * write again in what now stands.
 */
#include "client/attendance/rules/AbsenceList.h"

#include "client/attendance/rules/AttendanceDayDb.h"
#include "client/attendance/rules/PeriodStatistics.h"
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
#include <cstdlib>
#include <functional>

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

// Amounts of these two classes are minutes and take the whole-number pattern in
// NormaliseAbsenceAmount; the other classes take one decimal.
bool CountsMinutes(const QString& leaveClass)
{
    return leaveClass == kLateClass || leaveClass == kEarlyClass;
}

// A caption's place is its column number: the absence_col constants index this list. The captions
// are also the tag names in the stored text, so renaming one would leave that cell of stored lists
// unread.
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

// The class decides the pattern: 1 becomes 1.0 for 事假 and stays 1 for 迟到. ReviseAbsenceCell
// compares the result with the cell, so the same number typed another way counts as no change.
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

namespace {

// An element missing from the text appended to it, after a line break when
// the text holds one already: as SetTagValue appends a missing element,
// without searching the text for it.
void AppendElement(QString& text, const QString& name, const QString& value)
{
    if (!text.isEmpty())
        text += QStringLiteral("\r\n");
    text += tavo::OpenTag(name) + value + tavo::CloseTag(name);
}

// A row's element: its non-empty cells of columns 1 to 8, tagged by their
// captions, made safe for a record.
QString RowElement(const QStringList& row)
{
    const QStringList& headers = AbsenceGridHeaders();
    QString element;
    for (int c = 1; c < headers.size(); ++c) {
        const QString cell = tavo::SanitizeFieldText(row.value(c));
        if (!cell.isEmpty())
            AppendElement(element, headers.at(c), cell);
    }
    return element;
}

}  // namespace

QString AbsenceListText(const QList<QStringList>& rows)
{
    // Every element and tag is missing where it is set: appended in one pass
    // (set one by one, each would search the list built so far).
    QString list;
    // The name is the row's place in the grid, counted with the empty rows: filled, empty, filled
    // gives elements 1 and 3. ListAfterStore names its rows by the same places.
    for (int i = 0; i < rows.size(); ++i) {
        const QString row = RowElement(rows.at(i));
        if (!row.isEmpty())
            AppendElement(list, QString::number(i + 1), row);
    }
    return list;
}

// Rebuilds the list with the grid's column order and cleaning but the stored keys, so two texts
// that differ merely in the order of a record's tags give the same result. Tags outside the grid's
// columns drop out.
QString AbsenceListCanonical(const QString& list)
{
    QString canonical;
    for (const ItemRecord& record : WholeItemRecords(list))
        AppendElement(canonical, record.key, RowElement(AbsenceRowOf(record.value)));
    return canonical;
}

QString AbsenceListDatabase(const QString& day)
{
    // Just the length of yyyy-MM-dd is checked. The empty name makes both writing functions stop
    // before anything is sent.
    if (day.size() != 10)
        return {};
    return AttendanceDayDb(AttendanceDate(day));
}

namespace {

const QString kAddedSubject = QStringLiteral("added ");
const QString kDeletedSubject = QStringLiteral("deleted");
const QString kGeneratedSubject = QStringLiteral("generated");

}  // namespace

QString AbsenceListSubject(AbsenceListChange change, const QString& added)
{
    switch (change) {
    case AbsenceListChange::Add:
        return kAddedSubject + added;
    case AbsenceListChange::Delete:
        return kDeletedSubject;
    case AbsenceListChange::Generation:
        break;
    }
    return kGeneratedSubject;
}

// Undoes AbsenceListSubject: "added 1024" gives Add with 1024. A subject that is neither an add
// nor a generation counts as a deletion.
KeptAbsenceListStore KeptAbsenceListStoreOf(const QString& subject)
{
    if (subject.startsWith(kAddedSubject))
        return {AbsenceListChange::Add, subject.mid(kAddedSubject.size())};
    if (subject == kGeneratedSubject)
        return {AbsenceListChange::Generation, QString()};
    return {AbsenceListChange::Delete, QString()};
}

AbsenceStore StoreAbsenceList(ProtocolApi& api, const QString& day, const AbsenceListStore& store,
                              UnconfirmedWrites* pending)
{
    const QString database = AbsenceListDatabase(day);
    if (database.isEmpty())
        return AbsenceStore::NotAddressed;
    WriteState state = WriteState::NotWritten;
    if (store.over) {
        const ListStore stored = StoreListOver(api, CurrentLogin(), database, kAbsenceItem, *store.over, store.list);
        // A refusal is kept apart from a failure: Changed makes ListAfterStore ask for a new read,
        // while a failure puts the old listing back. Unknown is kept apart too, as it is the state
        // in which the write is handed to pending.
        if (stored.outcome == GuardedOutcome::Refused)
            return AbsenceStore::Changed;
        state = stored.outcome == GuardedOutcome::Written ? WriteState::Written
                : stored.unknown                          ? WriteState::Unknown
                                                          : WriteState::NotWritten;
    } else {
        state = StoreWholeItem(api, database, kAbsenceItem, store.list);
    }
    switch (state) {
    case WriteState::Written:
        return AbsenceStore::Stored;
    case WriteState::Unknown:
        // Kept with the list it was stored over: found neither, another
        // desk changed the list meanwhile.
        if (pending)
            pending->keep({database, QString(), kAbsenceItem, store.list,
                           store.over ? std::optional<QString>(AbsenceListCanonical(*store.over)) : std::nullopt},
                          std::nullopt, AbsenceListSubject(store.change, store.added));
        return AbsenceStore::Unconfirmed;
    case WriteState::NotWritten:
    case WriteState::Conflict:
        break;
    }
    return AbsenceStore::Failed;
}

AbsenceListing ListingOfList(const QString& list)
{
    AbsenceListing listing;
    const QList<ItemRecord> records = RecordsInKeyOrder(list, true);
    listing.reserve(records.size());
    const QStringList& headers = AbsenceGridHeaders();
    for (int i = 0; i < records.size(); ++i) {
        QStringList cells = RowFromRecord(records.at(i).value, headers);
        // The shown number is the place in the listing, while the key stays the element's own:
        // elements 1 and 3 show as 1 and 2, yet a revision of the second must go to element 3.
        cells[absence_col::kSeq] = QString::number(i + 1);
        listing.append({cells, records.at(i).key});
    }
    // An empty list shows as one blank row; its empty element name makes SaveAbsenceRevision
    // return NotAddressed.
    if (listing.isEmpty())
        listing.append({QStringList(absence_col::kCount), QString()});
    return listing;
}

AbsenceListShown ListAfterStore(AbsenceStore outcome, const AbsenceListing& before, const QList<QStringList>& rows,
                                const AbsenceListStore& store, const std::optional<QString>& known)
{
    AbsenceListShown shown;
    switch (outcome) {
    case AbsenceStore::Stored:
        // The elements are named by their place: so are the rows now.
        for (int i = 0; i < rows.size(); ++i) {
            ListedAbsence row{rows.at(i), QString()};
            const bool empty = IsEmptyRow(row.cells);
            if (!empty)
                row.element = QString::number(i + 1);
            // An empty row keeps its place but gets no number. The assignment needs an existing
            // cell, so a row without cells must not be passed in.
            row.cells[absence_col::kSeq] = row.element;
            shown.listing.append(row);
        }
        shown.known = store.list;
        return shown;
    case AbsenceStore::Unconfirmed:
        // The new rows are shown without element names, so SaveAbsenceRevision takes none of them
        // while it is open which list stands.
        for (const QStringList& row : rows)
            shown.listing.append({row, QString()});
        shown.known = known;
        return shown;
    case AbsenceStore::Changed:
        shown.reread = true;
        return shown;
    case AbsenceStore::Failed:
    case AbsenceStore::NotAddressed:
        break;
    }
    shown.listing = before;
    shown.known = known;
    return shown;
}

int RowOfAbsence(const AbsenceListing& listing, const QStringList& cells, int near)
{
    using namespace absence_col;
    // Among several matches the one closest to near wins, and on a tie the upper one: with near 3
    // and matches at 2 and 4, the strict comparison keeps 2.
    const auto nearest = [&](const std::function<bool(const QStringList&)>& same) {
        int found = -1;
        for (int i = 0; i < listing.size(); ++i) {
            if (same(listing.at(i).cells) && (found < 0 || std::abs(i - near) < std::abs(found - near)))
                found = i;
        }
        return found;
    };
    // 序号 is left out of the comparison, as it can change from one store to the next. A row blank
    // apart from it is turned away, or it would match the blank row of an empty list.
    if (IsEmptyRow(cells.mid(kNumber)))
        return -1;
    const int whole = nearest([&](const QStringList& row) { return row.mid(kNumber) == cells.mid(kNumber); });
    if (whole >= 0)
        return whole;
    // No row is the same in full, so one with equal employee, shift and class is taken: its amount
    // or note may have been revised meanwhile.
    return nearest([&](const QStringList& row) {
        return row.value(kNumber) == cells.value(kNumber) && row.value(kShift) == cells.value(kShift) &&
               row.value(kClass) == cells.value(kClass);
    });
}

namespace {

// The columns a revision of an absence writes, in their order.
constexpr int kRevisableAbsenceCols[] = {absence_col::kClass, absence_col::kAmount, absence_col::kNote,
                                         absence_col::kReviser, absence_col::kDate};

// Filters, orders and removes repeats: date, class, class and 序号 come out as class, date. An empty
// result makes SaveAbsenceRevision return NotAddressed.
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

// Reviser and date are left out: a later revision at another desk replaces them even when it
// leaves this one's column alone, so they cannot show whether this write arrived.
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

// Amount and note are not part of it, since another desk may revise them while the absence stays
// the same. The class is, so the row must be the one listed before the edit.
ElementIdentity AbsenceIdentity(const QStringList& row)
{
    using namespace absence_col;
    const QStringList& headers = AbsenceGridHeaders();
    return {{headers.at(kNumber), row.value(kNumber)},
            {headers.at(kShift), row.value(kShift)},
            {headers.at(kClass), row.value(kClass)}};
}

namespace {

// A kept revision's subject: "revised", then 编号, 班次名称 and the digests
// of the class as listed and as written, apart.
const QString kRevisedSubject = QStringLiteral("revised");
// A control character, so blanks or punctuation in a shift name do not split the subject;
// KeptRevisionHolds expects exactly five parts.
const QChar kSubjectApart(0x1F);

QString ClassDigest(const QString& leaveClass)
{
    return SubjectDigest({QStringLiteral("absence class"), tavo::TrimBlanks(leaveClass)});
}

}  // namespace

// Both classes go in because it is unknown whether the write arrived: the element may carry the
// one or the other.
QString AbsenceRevisionSubject(const QStringList& listed, const QStringList& row)
{
    using namespace absence_col;
    return QStringList{kRevisedSubject, listed.value(kNumber), listed.value(kShift), ClassDigest(listed.value(kClass)),
                       ClassDigest(row.value(kClass))}
        .join(kSubjectApart);
}

// Gives nullopt for a subject of another kind, false when the element is another absence, and true
// when it can be this one. After a revision from 病假 to 事假 an element with either class holds; one
// with 旷工 does not.
std::optional<bool> KeptRevisionHolds(const QString& subject, const QString& element)
{
    using namespace absence_col;
    const QStringList parts = subject.split(kSubjectApart);
    if (parts.size() != 5 || parts.at(0) != kRevisedSubject)
        return std::nullopt;
    const QStringList& headers = AbsenceGridHeaders();
    if (!ElementHolds(element, {{headers.at(kNumber), parts.at(1)}, {headers.at(kShift), parts.at(2)}}))
        return false;
    const QString leaveClass = ClassDigest(tavo::GetTagValue(element, headers.at(kClass)));
    return leaveClass == parts.at(3) || leaveClass == parts.at(4);
}

// Reads the element afresh and puts the revised cells into what stands, not into the listed row.
// The listed row must be the one before the edit, since its class identifies the absence; row
// carries the new values.
AbsenceRevisionWrite SaveAbsenceRevision(ProtocolApi& api, const QString& day, const QString& element,
                                         const QStringList& listed, const QStringList& row,
                                         const QList<int>& revised, UnconfirmedWrites* pending, QString* stands)
{
    const QString database = AbsenceListDatabase(day);
    if (database.isEmpty() || element.isEmpty() || RevisableOf(revised).isEmpty())
        return AbsenceRevisionWrite::NotAddressed;
    const CheckedRead read = ReadChecked(api, database, kAbsenceItem, element);
    if (!read.found() || read.value.isEmpty())
        return AbsenceRevisionWrite::Unreadable;
    // The absence as the row listed it, whichever column is revised: the
    // same employee and shift may hold another absence of another class.
    const ElementIdentity identity = AbsenceIdentity(listed);
    // Set anew whenever revise runs, so after a refusal it tells about the last text looked at and
    // splits the result into Moved and Unreadable.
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
        // The written text can hold fields changed by other desks, so the caller gets it to show
        // instead of relying on its own row.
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
        pending->keep({database, kAbsenceItem, element, sent, sentOn, RevisedAbsenceTags(revised)}, std::nullopt,
                      AbsenceRevisionSubject(listed, row));
    return AbsenceRevisionWrite::Unconfirmed;
}

AbsenceCellRevision ReviseAbsenceCell(QStringList& row, int col, const AbsenceInputs& inputs)
{
    using namespace absence_col;
    AbsenceCellRevision result;
    if (row.size() < kCount)
        return result;
    // Runs on a real change alone, so clicking a cell with the text it already holds leaves
    // reviser and date as they were.
    const auto stamp = [&] {
        row[kReviser] = tavo::SanitizeFieldText(inputs.reviser);
        row[kDate] = inputs.date;
        result.kind = AbsenceCellRevision::Kind::Revised;
    };
    const auto takeInput = [&](const QString& typed, const QString& missing) {
        const QString text = tavo::SanitizeFieldText(typed);
        // Compared before the check for empty text: an empty input over an empty cell asks for
        // nothing, while over a filled one it prompts and leaves the cell alone.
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
        // The row's own class sets the pattern, not the class chosen in the inputs. The normalised
        // text is reported even when the cell already holds it.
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
    // Number and name must come from the same position, or the row could join one employee's
    // number to another's name. On a refusal the caller's row is left untouched.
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

// Empty text means there is no absence to revise, and SaveAbsenceRevision then declines to write.
// Otherwise the tags are set one after another in the standing text, so its other fields survive.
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

// The database name is taken without regard to case and the cells are cleaned, so a grid row and
// the same row read back give one digest. The order of the columns counts: changing it would make
// digests told earlier match no more.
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
        // An add is sought by content, since its place may have shifted with later stores. An
        // empty list gives false.
        const QList<ItemRecord> absences = WholeItemRecords(list);
        return std::any_of(absences.cbegin(), absences.cend(), [&told](const ItemRecord& absence) {
            return AbsenceEntryEqual(told.database, AbsenceRowOf(absence.value)) == told.equal;
        });
    });
}

// Note, reviser and date are left out, so an added absence is still found after its note was
// revised, while a changed class or amount makes it another. The cells go in as given: unlike
// AbsenceRowEqual, nothing is cleaned here.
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
    // The row has its full width from the start, so callers can index it; 序号 stays empty, as the
    // element's text is not asked for it.
    QStringList row(headers.size());
    for (int c = absence_col::kNumber; c < headers.size(); ++c)
        row[c] = tavo::GetTagValue(element, headers.at(c));
    return row;
}

}  // namespace hostra

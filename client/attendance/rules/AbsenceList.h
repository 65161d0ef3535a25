// The day's absence list: item 缺勤记录 of the attendance day database, one
// AbsenceRecord per absence of one employee in one shift, keyed "1", "2", …
// by the row's position when the whole list was last stored. The revision
// window shows it as a grid of nine columns (序号, then the eight tags).
//
// The whole list is stored in one write of the whole item, which the server
// swaps atomically: a failed store leaves the stored list as it was.
#pragma once

#include "client/common/rules/KeptRetry.h"
#include "client/common/rules/PlacedList.h"
#include "client/common/rules/SettledWrite.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace hostra {

class ProtocolApi;

// The 13 absence classes (缺勤类别), in the order the pickers offer them.
const QStringList& LeaveClasses();
inline const QString kLateClass = QStringLiteral("迟到");
inline const QString kEarlyClass = QStringLiteral("早退");

// Whether the class counts its amount in whole minutes (迟到, 早退) rather
// than in days with one decimal.
bool CountsMinutes(const QString& leaveClass);

// 序号, 编号, 姓名, 班次名称, 缺勤类别, 缺勤折算, 缺勤说明, 修订人, 修订日期.
const QStringList& AbsenceGridHeaders();
namespace absence_col {
inline constexpr int kSeq = 0;
inline constexpr int kNumber = 1;
inline constexpr int kName = 2;
inline constexpr int kShift = 3;
inline constexpr int kClass = 4;
inline constexpr int kAmount = 5;
inline constexpr int kNote = 6;
inline constexpr int kReviser = 7;
inline constexpr int kDate = 8;
inline constexpr int kCount = 9;
}  // namespace absence_col

// One absence: the element's tags, in their stored order.
struct AbsenceRecord {
    QString number;      // 编号
    QString name;        // 姓名
    QString shift;       // 班次名称
    QString leaveClass;  // 缺勤类别
    QString amount;      // 缺勤折算: minutes for 迟到 and 早退, days otherwise
    QString note;        // 缺勤说明
    QString reviser;     // 修订人
    QString date;        // 修订日期 "yyyy-MM-dd"

    // The grid row: 序号 first, then the tags.
    QStringList cells(const QString& seq) const;
    static AbsenceRecord fromCells(const QStringList& cells);
    bool operator==(const AbsenceRecord&) const = default;
};

// The amount as the class counts it: the number the text begins with (0 when
// none), "#0" for 迟到 and 早退, "#0.0" for every other class, halves away
// from zero.
QString NormaliseAbsenceAmount(const QString& typed, const QString& leaveClass);

// The item's text for the grid's data rows (nine cells each): the element of
// row i is named i and holds the row's non-empty cells of columns 1 to 8,
// tagged by their captions and made safe for a record; an all-empty row
// gives no element. Laid out as appending each missing element with
// SetTagValue lays it out, built in one pass.
QString AbsenceListText(const QList<QStringList>& rows);

// The list as its elements make it: each element under its own name, in
// the text's order, its tags of the grid's columns laid out as
// AbsenceListText lays them out. Two texts of one list give the same text,
// whatever their layout (a desk's own revision spliced in, the server's).
QString AbsenceListCanonical(const QString& list);

// The day database of the list: "" unless day is a ten-character date.
QString AbsenceListDatabase(const QString& day);

enum class AbsenceStore {
    Stored,
    NotAddressed,  // the day is not a ten-character date: nothing sent
    Failed,        // refused twice: the stored list is as it was
    Unconfirmed,   // not known whether it stands: kept (pending), the next store settles it first
    Changed,       // another desk changed the list since it was known: nothing stored
};

// What the clerk is told when his revision or store finds another desk's
// change of the day's list: nothing of his was written.
inline const QString kAbsenceChangedText = QStringLiteral("缺勤记录已被其他工作站修改，请刷新后重试");

// The click that stores the day's list whole.
enum class AbsenceListChange { Add, Delete, Generation };

// A store of the day's list: its text (AbsenceListText, built once), the
// click that made it and, for an add, the element its absence is stored as.
struct AbsenceListStore {
    QString list;
    AbsenceListChange change = AbsenceListChange::Generation;
    QString added;
    // The list it is stored over: an add's or a delete's, the list the
    // window last loaded or stored (its own revisions included), stored
    // only while the item still holds it (a compare-and-set, PlacedList.h),
    // Changed otherwise. None: the generation replaces the day's list whole.
    std::optional<QString> over;
};

// SaveQqList's store: makes sure the item exists, then writes the whole item
// in one write (once more when known not written; WholeItemStore.h). An
// empty list replaces the item by an empty one. A store that cannot be
// settled is kept in pending, when given, with what it stood over (its
// AbsenceListCanonical) and the click that made it (AbsenceListSubject), so
// that its settling knows it.
AbsenceStore StoreAbsenceList(ProtocolApi& api, const QString& day, const AbsenceListStore& store,
                              UnconfirmedWrites* pending = nullptr);

// A kept store of the day's list as its subject names it: the click that
// made it and, for an add, the element its absence is stored as. An entry of
// an older program names an add alone ("added N"); one that names nothing
// (its delete or generation) reads as a delete.
struct KeptAbsenceListStore {
    AbsenceListChange change = AbsenceListChange::Delete;
    QString added;
};
QString AbsenceListSubject(AbsenceListChange change, const QString& added);
KeptAbsenceListStore KeptAbsenceListStoreOf(const QString& subject);

// One row of the day's list as the window lists it: its nine cells and the
// element that holds it ("" for the placeholder of a day without absences,
// and for the rows of a store not known to stand).
struct ListedAbsence {
    QStringList cells;
    QString element;
};
using AbsenceListing = QList<ListedAbsence>;

// The list as a load lists it: every element in key order, 序号 1, 2, …,
// each row named by its element; one empty row for a list without any.
AbsenceListing ListingOfList(const QString& list);

// What the grid lists after a store of the day's list, and the list the
// window's next store is made over: the one rule for every store's outcome.
//  - stored: the rows stored, each named by its place (序号 too);
//  - not known: the rows as the click made them (the change shown as made),
//    named by nothing until the store is settled; the list known stays;
//  - failed or not addressed: the rows listed before the click, as they
//    were; the list known stays;
//  - refused over another desk's change: the list is read again (`reread`).
struct AbsenceListShown {
    AbsenceListing listing;
    std::optional<QString> known;
    bool reread = false;
};
AbsenceListShown ListAfterStore(AbsenceStore outcome, const AbsenceListing& before,
                                const QList<QStringList>& rows, const AbsenceListStore& store,
                                const std::optional<QString>& known);

// The row the current row is kept on after the list is listed anew: the
// same absence (every cell but 序号 equal), else the same employee, shift
// and class, nearest to the row it stood at; -1 when the listing no longer
// holds it.
int RowOfAbsence(const AbsenceListing& listing, const QStringList& cells, int near);

enum class AbsenceRevisionWrite {
    Written,
    NotAddressed,  // no day, no element name or no revised column: nothing sent
    Unreadable,    // the element cannot be read (or went meanwhile): nothing written
    Moved,         // the element holds another absence (the list was stored anew elsewhere): nothing written
    Failed,        // both writes were refused
    Unconfirmed,   // not known whether it stands: kept (pending)
};

// The columns a click on `col` revises: that column (缺勤类别, 缺勤折算 or
// 缺勤说明) and the stamps (修订人, 修订日期); none for any other column.
QList<int> ClickRevisedAbsenceColumns(int col);

// The identity of an absence as a row lists it: 编号, 班次名称 and 缺勤类别
// (one employee and shift may hold two absences of different classes).
ElementIdentity AbsenceIdentity(const QStringList& row);

// SaveQqXd's write: reads the element, sets the tags of the revised columns
// (of 缺勤类别, 缺勤折算, 缺勤说明, 修订人 and 修订日期) from the row (an empty
// cell removes its tag), keeps every other tag as it stands (编号, 姓名 and
// 班次名称 always) and writes it back under its name by a compare-and-set
// over the value read (GuardedWrite.h): another desk's change in between is
// kept and the revision made on it, and an element gone before the write
// lands is not made again. The row's other cells may be out of date and are
// never written back over what stands; a revised amount or note another desk
// changed meanwhile takes the row's value. The element as it stands after a
// written revision is put in `stands`, when given. The element is named by
// a place in the list, which another desk's whole store gives to another
// absence: it is written only while it holds the absence `listed` (the row
// as it was listed before the click changed it: AbsenceIdentity, whichever
// column the click revises), Moved otherwise. A write that cannot be
// settled is kept in pending, when given, judged by the revised columns
// alone, the stamps aside (RevisedAbsenceTags): another desk changing
// another field of the absence meanwhile leaves it standing. It is kept with
// the absence it revised (AbsenceRevisionSubject), so that its settling
// knows whether the element still holds it.
AbsenceRevisionWrite SaveAbsenceRevision(ProtocolApi& api, const QString& day, const QString& element,
                                         const QStringList& listed, const QStringList& row,
                                         const QList<int>& revised, UnconfirmedWrites* pending = nullptr,
                                         QString* stands = nullptr);
// A kept revision's subject: the absence's 编号 and 班次名称 and digests of
// its class as listed and as written (identifiers and digests only).
QString AbsenceRevisionSubject(const QStringList& listed, const QStringList& row);
// Whether the element holds the absence a kept revision's subject names
// (its 编号, 班次名称, and its class as listed or as written); std::nullopt
// for a subject that names none (kept by an older program).
std::optional<bool> KeptRevisionHolds(const QString& subject, const QString& element);
// The tags a revision of those columns is judged by, the stamps aside; none
// (the whole element) when it revises only those.
QStringList RevisedAbsenceTags(const QList<int>& revised);

// What the window gives a click revision and an add: its inputs as typed
// (made safe here), the reviser and today's date.
struct AbsenceInputs {
    QString leaveClass;  // Qqlb
    QString amount;      // Qqzs
    QString note;        // Qqsm
    QString reviser;
    QString date;
};

struct AbsenceCellRevision {
    enum class Kind { None, Revised, Prompt };
    Kind kind = Kind::None;
    QString prompt;      // title "操作无效"
    QString normalised;  // the amount put back into Qqzs (column 5 only)
};

// ModQqCell on one data row (nine cells): 缺勤类别 takes the class, 缺勤折算 the
// amount normalised by the row's class, 缺勤说明 the note; a change stamps
// 修订人 and 修订日期. Other columns change nothing.
AbsenceCellRevision ReviseAbsenceCell(QStringList& row, int col, const AbsenceInputs& inputs);

// AddQq's row (序号 left empty), or nothing when a text is missing or the
// number and the name were picked at different positions. The amount is
// normalised by the class.
struct ManualAbsence {
    QString number;  // YgBh
    QString name;    // YgXm
    QString shift;   // Qqbc
    int numberPos = -1;
    int namePos = -1;
};
bool BuildManualAbsence(const ManualAbsence& who, const AbsenceInputs& inputs, QStringList& row);

// Whether every cell of the row is empty (the day's placeholder row).
bool IsEmptyRow(const QStringList& row);

// The record a revision of the row's revised columns makes of the element
// standing (their tags set from the row, every other tag as it stands); ""
// for an element that is not there.
QString RevisedAbsenceRecord(const QString& current, const QStringList& row, const QList<int>& revised);

// The equal digests (KeptRetry.h) of the absence list's saves, as a clerk
// judges two of them the same:
//  - a revision of a row: any revision of the element of that day that holds
//    the same employee and shift while it holds the revision the told one
//    wrote (class, amount, note, reviser and date): the click judges the row
//    as listed, a told revision the element as found and as read again;
//  - an absence added: one of the same employee, shift, class and amount on
//    the same day, its note, reviser and date aside.
QString AbsenceRowEqual(const QString& database, const QString& element, const QStringList& row);
QString AbsenceEntryEqual(const QString& database, const QStringList& row);
// Whether a told save still stands at the click, read again: the element
// still holds the revision told; the day's list still holds an absence equal
// to the one added (not deleted since, here or at another desk).
StandingCheck AbsenceRevisionStands(ProtocolApi& api);
StandingCheck AbsenceEntryStands(ProtocolApi& api);
// An absence as the keeper's file names it (the employee's number, never his
// name): "员工0001的缺勤（早班）"; and as the clerk knows it:
// "张三的缺勤（早班）" ("" for a row without a name).
QString AbsenceNaming(const QStringList& row);
QString AbsenceToldName(const QStringList& row);
// The data row of an element of the list's text (序号 empty).
QStringList AbsenceRowOf(const QString& element);
// The row as the absence stands: its revisable cells (class, amount, note,
// reviser, date) from the element.
void ShowAbsenceRevision(QStringList& row, const QString& element);

}  // namespace hostra

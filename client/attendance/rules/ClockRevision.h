// Revising one day's clock records in place: the revision window's clock
// grid (18 columns: 序号, 标记, 编号 … 修订日期, 记录号), what a click on a
// cell does to its row, and the write-back of the revised tags into the
// record. A revision never deletes a record: a record marked "删除" stays,
// carrying 标记.
#pragma once

#include "client/common/rules/KeptRetry.h"
#include "client/common/rules/SettledWrite.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace hostra {

class ProtocolApi;

inline const QString kMarkDeleted = QStringLiteral("删除");
inline const QString kRevisionFailedText = QStringLiteral("记录修改失败!");

// The clock grid's captions, and the columns a click revises.
const QStringList& RevisionGridHeaders();
namespace revision_col {
inline constexpr int kMark = 1;
inline constexpr int kNumber = 2;
inline constexpr int kName = 3;
inline constexpr int kTime = 5;
inline constexpr int kStatus = 6;
inline constexpr int kShiftName = 7;
inline constexpr int kDirection = 9;
inline constexpr int kPhoto = 11;
inline constexpr int kNote = 13;
inline constexpr int kReviser = 15;
inline constexpr int kRevisionDate = 16;
inline constexpr int kKey = 17;
}  // namespace revision_col

// The seven revision tags, in order: 标记, 状态, 班次名称, 考勤功能, 考勤说明,
// 修订人, 修订日期. A revision writes those of the columns it revised.
const QStringList& ClockRevisionTags();

// The day database of a record key (yyMMddHHmmss): KqxxPath, yyMM, "\",
// yyMMdd, ".rvl"; "" unless the key has twelve characters.
QString ClockRecordDatabase(const QString& key);

// What the window gives a click revision: its input controls (typed texts
// are sanitised here), the reviser's name and today's date.
struct RevisionInputs {
    QString status;  // Kqzt
    QString shift;   // Kqbc
    QString note;    // Kqsm
    QString reviser;
    QString date;    // "yyyy-MM-dd"
};

struct CellRevision {
    enum class Kind {
        None,     // nothing changes
        Revised,  // the row changed and is stamped: write it back
        Prompt,   // an input is missing: say so, nothing changes
        Photo,    // the click shows the row's photo
    };
    Kind kind = Kind::None;
    QString prompt;      // the text of a Prompt (title "操作无效")
    bool refit = false;  // the columns are fitted again
};

// The click on a cell of a data row (row holds the 18 cells): 标记 toggles
// "删除"; 状态 and 考勤说明 take their input only while 状态 is not "正常"; 班次名称
// takes its input; 考勤功能 toggles 上班 / 下班; a revision stamps 修订人 and
// 修订日期; every other column shows the photo.
CellRevision ReviseClockCell(QStringList& row, int col, const RevisionInputs& inputs);

enum class RevisionWrite {
    Written,
    NotAddressed,  // the key is not twelve characters long, or no revision column is named
    Missing,       // the record cannot be read (deleted meanwhile): nothing written
    Failed,        // both writes were refused
    Unconfirmed,   // not known whether it stands: kept (pending)
};

// The columns a click on `col` revises: that column and the stamps (修订人,
// 修订日期). A click on any other column revises nothing.
QList<int> ClickRevisedColumns(int col);

// SaveKqXd: reads the record of the row's key, sets the tags of the revised
// columns (of the seven revision columns) from the row's cells (an empty
// cell removes its tag), leaves every other element as it stands and writes
// it back by a compare-and-set over the record read (GuardedWrite.h): a
// clock event another desk changed in between keeps that change and takes
// the revision on it, and one that disappears before the write lands is not
// created again. Only the revised columns come from the row: the row's other
// cells may be out of date (another desk revised them since the grid was
// filled), and are never written back over what stands. A revised column
// another desk changed meanwhile takes the row's value. The record as it
// stands after a written revision is put in `stands`, when given. A write
// that cannot be settled is kept in pending, when given, judged by the
// revised columns alone, its stamps aside (RevisedClockTags): another desk
// changing another field of the record meanwhile leaves it standing.
RevisionWrite SaveClockRevision(ProtocolApi& api, const QStringList& row, const QList<int>& revised,
                                UnconfirmedWrites* pending = nullptr, QString* stands = nullptr);
// The tags a revision of those columns is judged by: the revision tags of
// the columns, the stamps aside; none (the whole record) when it revises
// only those.
QStringList RevisedClockTags(const QList<int>& revised);
// The record a revision of the row's revised columns makes of the record
// standing: their tags set from the row's cells, every other element as it
// stands; "" for a record that is not there.
QString RevisedClockRecord(const QString& current, const QStringList& row, const QList<int>& revised);

// The scope of what the attendance check window could not settle (its clock
// revisions, absence lists and day statistics): the window settles them as
// it opens and before each click writes. Its revisions found standing are
// remembered there as told (KeptRetry.h).
WriteScope AttendanceCheckScope();

// A revision of a clock record as a clerk judges two of them the same (the
// equal digest, KeptRetry.h): a revision, a toggle included, of the record
// under that key while it holds the revision the told one wrote (its seven
// revision tags). A click judges the row it revises as listed, which a
// settling has made show what stands; a told revision is judged by its
// record as found; whether it still stands at the click is read by the
// columns it revised (ClockRevisionStands).
QString ClockRowEqual(const QStringList& row);
QString ClockRecordEqual(const QString& key, const QString& record);
// Whether a told revision still stands at the click: its record, read again,
// still holds what the told revision wrote in the columns it revised (not
// deleted, those columns not revised since here or at another desk; another
// column changed elsewhere leaves it standing: RowHoldsRevision).
StandingCheck ClockRevisionStands(ProtocolApi& api);
// The record as the keeper's file names it, with nothing personal in it:
// "考勤（03-09 12:05:00）" (the click names the employee, ClockRowToldName).
QString ClockRowNaming(const QString& key);
// A clock record as the clerk knows it, in what a settling tells: the
// employee's name and the record's day and time, "张三的考勤（03-09 12:05:00）".
QString ClockRowToldName(const QStringList& row);
// The same, of the record as it stands ("" when it names nobody).
QString ClockRecordToldName(const QString& key, const QString& record);
// The row as the record stands: its seven revision cells from the record.
void ShowClockRevision(QStringList& row, const QString& record);

}  // namespace hostra

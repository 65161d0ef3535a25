/*
 * Applies a clerk's clicks on the attendance revision grid to a row in memory and writes them back
 * to the stored clock record. ReviseClockCell changes the cell and stamps the row,
 * ClickRevisedColumns says which columns that click touched, and SaveClockRevision carries just
 * those columns into the record as it currently stands. The row's key cell leads to the day
 * database and the record in it. The remaining functions reduce a row or record to a digest for
 * comparison, or word it for messages.
 */
#include "client/attendance/rules/ClockRevision.h"

#include "client/attendance/rules/AttendanceDayDb.h"
#include "client/common/rules/GuardedWrite.h"
#include "client/common/rules/KeptRetry.h"
#include "client/common/rules/ReadChecked.h"
#include "client/core/LoginState.h"
#include "client/core/ParameterSet.h"
#include "client/core/ProtocolApi.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"

namespace hostra {

namespace {

const QString kNormal = QStringLiteral("正常");
const QString kClockIn = QStringLiteral("上班");
const QString kClockOut = QStringLiteral("下班");

}  // namespace

const QStringList& RevisionGridHeaders()
{
    // The position of each heading is its column index, and its text is also the record tag that
    // ClockRevisionTags and ClockRecordToldName look up. Rewording a heading therefore changes
    // which tag is read and written.
    static const QStringList headers = {
        QStringLiteral("序号"),     QStringLiteral("标记"),     QStringLiteral("编号"),     QStringLiteral("姓名"),
        QStringLiteral("所在部门"), QStringLiteral("实到时间"), QStringLiteral("状态"),     QStringLiteral("班次名称"),
        QStringLiteral("考勤方式"), QStringLiteral("考勤功能"), QStringLiteral("模式"),     QStringLiteral("照片"),
        QStringLiteral("日期"),     QStringLiteral("考勤说明"), QStringLiteral("操作员"),   QStringLiteral("修订人"),
        QStringLiteral("修订日期"), QStringLiteral("记录号")};
    return headers;
}

const QStringList& ClockRevisionTags()
{
    using namespace revision_col;
    // The order must match kRevisionCols entry by entry, since ShowClockRevision and RevisedTagsOf
    // pair the two lists by index.
    static const QStringList tags = [] {
        QStringList t;
        for (const int col : {kMark, kStatus, kShiftName, kDirection, kNote, kReviser, kRevisionDate})
            t.append(RevisionGridHeaders().at(col));
        return t;
    }();
    return tags;
}

QString ClockRecordDatabase(const QString& key)
{
    // The key holds two digits each of year, month, day, hour, minute and second. "260309120500"
    // gives the KqxxPath text followed by "2603\260309.rvl". Another length yields an empty path,
    // which SaveClockRevision answers with NotAddressed.
    if (key.size() != 12)
        return {};
    return ParaTexts().Text(QStringLiteral("KqxxPath")) + key.left(4) + QLatin1Char('\\') + key.left(6) +
           QStringLiteral(".rvl");
}

CellRevision ReviseClockCell(QStringList& row, int col, const RevisionInputs& inputs)
{
    using namespace revision_col;
    CellRevision result;
    // A full-width row is required because stamp writes the reviser and date cells whichever
    // column was clicked. Otherwise the row stays as it was and the default result goes back.
    if (row.size() < RevisionGridHeaders().size() || col < 0 || col >= row.size())
        return result;
    const auto stamp = [&](bool refit) {
        row[kReviser] = tavo::SanitizeFieldText(inputs.reviser);
        row[kRevisionDate] = inputs.date;
        result.kind = CellRevision::Kind::Revised;
        result.refit = refit;
    };
    // The sanitized text is compared before it is tested for emptiness, so empty input on an
    // already empty cell neither prompts nor stamps. Empty input on a filled cell prompts and
    // keeps the old value.
    const auto takeInput = [&](const QString& typed, const QString& missing, bool refit) {
        const QString text = tavo::SanitizeFieldText(typed);
        if (text == row[col])
            return;
        if (text.isEmpty()) {
            result.kind = CellRevision::Kind::Prompt;
            result.prompt = missing;
            return;
        }
        row[col] = text;
        stamp(refit);
    };
    switch (col) {
    case kMark:
        // A toggle: a cell with any mark is cleared, an empty one gets kMarkDeleted. The record
        // itself is not removed.
        row[col] = row[col].isEmpty() ? kMarkDeleted : QString();
        stamp(true);
        break;
    case kStatus:
        // A row whose status is 正常 ignores the click without a prompt or a stamp; the note column
        // follows the same rule.
        if (row[kStatus] != kNormal)
            takeInput(inputs.status, QStringLiteral("请先选择一种状态，再执行点击修改状态功能"), true);
        break;
    case kShiftName:
        takeInput(inputs.shift, QStringLiteral("请先选择一种班次，再执行点击修改考勤班次"), true);
        break;
    case kDirection:
        // Whatever is not 上班, an empty cell included, becomes 上班.
        row[col] = row[col] == kClockIn ? kClockOut : kClockIn;
        stamp(false);
        break;
    case kNote:
        if (row[kStatus] != kNormal)
            takeInput(inputs.note,
                      QStringLiteral("请先输入考勤说明信息，再执行点击修改说明功能，将输入的说明信息填入记录单元中"),
                      false);
        break;
    // These two cells change only through stamp, so a click on them does nothing.
    case kReviser:
    case kRevisionDate:
        break;
    default:
        result.kind = CellRevision::Kind::Photo;
        break;
    }
    return result;
}

namespace {

const int kRevisionCols[] = {revision_col::kMark,      revision_col::kStatus,  revision_col::kShiftName,
                             revision_col::kDirection, revision_col::kNote,    revision_col::kReviser,
                             revision_col::kRevisionDate};

}  // namespace

void ShowClockRevision(QStringList& row, const QString& record)
{
    const QStringList& tags = ClockRevisionTags();
    for (int i = 0; i < tags.size(); ++i) {
        if (kRevisionCols[i] < row.size())
            row[kRevisionCols[i]] = tavo::GetTagValue(record, tags.at(i));
    }
}

WriteScope AttendanceCheckScope()
{
    return {QStringLiteral("attendance check"), QString()};
}

// Digest of the key and the seven revision columns; a change in another cell, such as the photo,
// leaves it the same. value() supplies an empty string for a cell a short row lacks.
QString ClockRowEqual(const QStringList& row)
{
    QStringList parts{row.value(revision_col::kKey)};
    for (const int col : kRevisionCols)
        parts.append(row.value(col));
    return EqualDigest(QStringLiteral("attendance clock record"), parts);
}

// The record is first laid out as a row so that both digests are built from the same parts in the
// same order. A blank record gives an empty string instead of a digest of empty cells.
QString ClockRecordEqual(const QString& key, const QString& record)
{
    if (tavo::TrimBlanks(record).isEmpty())
        return QString();
    QStringList row(RevisionGridHeaders().size());
    row[revision_col::kKey] = key;
    ShowClockRevision(row, record);
    return ClockRowEqual(row);
}

StandingCheck ClockRevisionStands(ProtocolApi& api)
{
    // Judged by the columns the told revision wrote, as a register's row:
    // another desk's change of another column (a 标记) leaves it standing,
    // and the click that would undo it asks first.
    return RowHoldsRevision(api);
}

namespace {

// "03-09 12:05:00" of a record key; the key itself when it is no moment.
QString KeyMoment(const QString& key)
{
    if (key.size() != 12)
        return key;
    return key.mid(2, 2) + QLatin1Char('-') + key.mid(4, 2) + QLatin1Char(' ') + key.mid(6, 2) + QLatin1Char(':') +
           key.mid(8, 2) + QLatin1Char(':') + key.mid(10, 2);
}

}  // namespace

QString ClockRowNaming(const QString& key)
{
    return QStringLiteral("考勤（") + KeyMoment(key) + QStringLiteral("）");
}

// The row's own time text is preferred; when it is empty the time comes from the key, so
// "260309120500" reads 03-09 12:05:00. Without a name or a 12-character key, the raw key is shown.
QString ClockRowToldName(const QStringList& row)
{
    const QString key = row.value(revision_col::kKey);
    const QString name = row.value(revision_col::kName);
    const QString time = row.value(revision_col::kTime);
    if (key.size() != 12 || name.isEmpty())
        return QStringLiteral("考勤记录") + key;
    return name + QStringLiteral("的考勤（") + key.mid(2, 2) + QLatin1Char('-') + key.mid(4, 2) + QLatin1Char(' ') +
           (time.isEmpty() ? key.mid(6, 2) + QLatin1Char(':') + key.mid(8, 2) + QLatin1Char(':') + key.mid(10, 2) : time) +
           QStringLiteral("）");
}

// Empty when the record carries no name, where ClockRowToldName would fall back to the key.
QString ClockRecordToldName(const QString& key, const QString& record)
{
    const QString name = tavo::GetTagValue(record, RevisionGridHeaders().at(revision_col::kName));
    if (name.isEmpty())
        return QString();
    QStringList row(RevisionGridHeaders().size());
    row[revision_col::kKey] = key;
    row[revision_col::kName] = name;
    row[revision_col::kTime] = tavo::GetTagValue(record, RevisionGridHeaders().at(revision_col::kTime));
    return ClockRowToldName(row);
}

// Must name the same columns that ReviseClockCell stamps. Other columns give an empty list, which
// SaveClockRevision does not write.
QList<int> ClickRevisedColumns(int col)
{
    using namespace revision_col;
    for (const int revisable : {kMark, kStatus, kShiftName, kDirection, kNote}) {
        if (col == revisable)
            return {col, kReviser, kRevisionDate};
    }
    return {};
}

namespace {

// The revision tags of the revised columns, in the order a revision writes
// them; the row's cell of each.
QList<std::pair<QString, int>> RevisedTagsOf(const QList<int>& revised)
{
    // The result follows the tag order, not the caller's order; columns that are not revisable
    // drop out and repeated ones count once.
    QList<std::pair<QString, int>> tags;
    const QStringList& names = ClockRevisionTags();
    for (int i = 0; i < names.size(); ++i) {
        if (revised.contains(kRevisionCols[i]))
            tags.append({names.at(i), kRevisionCols[i]});
    }
    return tags;
}

}  // namespace

// Starts from the current record and replaces only the revised tags, so changes made elsewhere to
// other tags survive. A blank record gives an empty string, which the save takes as a refusal.
QString RevisedClockRecord(const QString& current, const QStringList& row, const QList<int>& revised)
{
    if (tavo::TrimBlanks(current).isEmpty())
        return QString();
    QString record = current;
    for (const auto& [tag, col] : RevisedTagsOf(revised))
        record = tavo::ClientTag::SetTagValue(record, tag, row.value(col));
    return record;
}

// Reviser and date are left out because a revision of any column rewrites them, so they cannot
// show whether this one still stands.
QStringList RevisedClockTags(const QList<int>& revised)
{
    using namespace revision_col;
    QStringList tags;
    for (const auto& [tag, col] : RevisedTagsOf(revised)) {
        if (col != kReviser && col != kRevisionDate)
            tags.append(tag);
    }
    return tags;
}

RevisionWrite SaveClockRevision(ProtocolApi& api, const QStringList& row, const QList<int>& revised,
                                UnconfirmedWrites* pending, QString* stands)
{
    using namespace revision_col;
    const QString key = row.value(kKey);
    const QString database = ClockRecordDatabase(key);
    if (database.isEmpty() || RevisedTagsOf(revised).isEmpty())
        return RevisionWrite::NotAddressed;
    const CheckedRead read = ReadChecked(api, database, kClockItem, key);
    if (!read.found() || read.value.isEmpty())
        return RevisionWrite::Missing;
    // Made on whatever stands: a record deleted meanwhile is not brought
    // back. The last value sent and the record it was made on are what a
    // write whose answer never came is kept with.
    QString sent;
    QString sentOn;
    // Works on the value it is handed, not on the one read earlier, and captures sent and sentOn
    // by reference so they match the last attempt once WriteGuarded returns.
    const RecordChange revise = [&](const QString& current) -> std::optional<QString> {
        const QString record = RevisedClockRecord(current, row, revised);
        if (record.isEmpty())
            return std::nullopt;
        sent = record;
        sentOn = current;
        return record;
    };
    const GuardedWrite written = WriteGuarded(api, CurrentLogin(), database, kClockItem, key, read.value, revise);
    switch (written.outcome) {
    // stands is filled only here; on the other outcomes the caller's string is left alone.
    case GuardedOutcome::Written:
        if (stands)
            *stands = written.value;
        return RevisionWrite::Written;
    case GuardedOutcome::Refused:
        return RevisionWrite::Missing;
    case GuardedOutcome::Failed:
        break;
    }
    // A failure with a known outcome ends as Failed. An unknown one is Unconfirmed, and without a
    // pending keeper it is reported but not kept for settling.
    if (!written.unknown)
        return RevisionWrite::Failed;
    // Judged by the revised columns alone: another desk may change another
    // field of the clock record before it is settled.
    if (pending)
        pending->keep({database, kClockItem, key, sent, sentOn, RevisedClockTags(revised)});
    return RevisionWrite::Unconfirmed;
}

}  // namespace hostra

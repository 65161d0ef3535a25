/*
 * Turns stored day statistics into period totals per employee. The table cells themselves are the
 * accumulators: each addition parses the cell's text, adds the day's value and writes it back
 * formatted. A run clears both tables first, then maps employee numbers to row positions, since
 * clearing removes total rows and shifts the positions. Each day is then read as a pair of record
 * lists and added to the attendance and shift tables, and a last pass gives the attendance figures
 * their display format. Failed reads travel as an empty optional, so they stay distinct from days
 * without records.
 */
#include "client/attendance/rules/PeriodStatistics.h"

#include "client/attendance/rules/DayStatistics.h"
#include "client/common/rules/CmnGrdRules.h"
#include "client/common/rules/ReadChecked.h"
#include "client/core/ProtocolApi.h"
#include "client/personnel/rules/StaffDatabases.h"
#include "client/personnel/rules/StaffDirectory.h"
#include "client/personnel/rules/TopLevelElements.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"

namespace hostra {

namespace {

// One decimal is kept while summing, because a cell's text is all that carries over from one day
// to the next.
const QString kTenths = QStringLiteral("#0.0");
const QString kWhole = QStringLiteral("#0");

// The last figure column: the table ends with 所在部门 and 职务.
int LastFigureCol(const TextTable& table)
{
    // With the 21 attendance captions this gives 18, the column of 工作时间. Captions added after the
    // figures would move this bound, so the two closing columns must stay last.
    return int(table.header.size()) - 3;
}

int RowOf(const EmployeeRows& rows, const QString& number)
{
    // -1 marks a number without a row; both summing methods test for it and skip the record.
    return rows.value(number, -1);
}

// Pads a short row with empty cells up to col, because indexing a list beyond its size is not
// allowed.
void SetCell(QStringList& row, int col, const QString& text)
{
    while (row.size() <= col)
        row.append(QString());
    row[col] = text;
}

}  // namespace

const QStringList& PeriodStatsHeaders()
{
    static const QStringList headers = {
        QStringLiteral("序号"),     QStringLiteral("编号"),     QStringLiteral("姓名"),     QStringLiteral("出勤次数"),
        QStringLiteral("加班次数"), QStringLiteral("加班小时"), QStringLiteral("迟到次数"), QStringLiteral("迟到分钟"),
        QStringLiteral("早退次数"), QStringLiteral("早退分钟"), QStringLiteral("事假次数"), QStringLiteral("事假天数"),
        QStringLiteral("病假次数"), QStringLiteral("病假天数"), QStringLiteral("缺勤次数"), QStringLiteral("缺勤天数"),
        QStringLiteral("脱岗统计"), QStringLiteral("在岗时间"), QStringLiteral("工作时间"), QStringLiteral("所在部门"),
        QStringLiteral("职务")};
    return headers;
}

QStringList PeriodShiftHeaders(int groups)
{
    QStringList headers = {QStringLiteral("序号"), QStringLiteral("编号"), QStringLiteral("姓名")};
    for (int g = 1; g <= groups; ++g) {
        // SumDayBc relies on this order: it steps four columns per group and finds count, hours
        // and time on duty at offsets 1, 2 and 3 from the name.
        for (const QString& part : {QStringLiteral("名称"), QStringLiteral("次数"), QStringLiteral("时间"), QStringLiteral("在岗")})
            headers.append(part + QString::number(g));
    }
    return headers;
}

QStringList StaffDepartments(ProtocolApi& api, int maxItems)
{
    return StaffDepartments(api, StaffDatabases::Summary(), maxItems);
}

QStringList StaffDepartments(ProtocolApi& api, const QString& database, int maxItems)
{
    return StaffDepartmentsOf(api, database, maxItems).entries;
}

std::optional<QStringList> DepartmentRecords(ProtocolApi& api, const QString& department, int maxRecords)
{
    const QString database = StaffDatabases::Summary();
    const CheckedList keys = RecordNamesChecked(api, database, department);
    // A failure gives no list at all, here and for each record below, so a caller cannot take a
    // partly read department for a complete one.
    if (!keys.answered())
        return std::nullopt;
    QStringList records;
    for (qsizetype n = 0; n < keys.entries.size() && n < maxRecords; ++n) {
        const CheckedRead record = ReadBufferedChecked(api, database, department, keys.entries.at(n));
        if (!record.answered())
            return std::nullopt;
        records.append(record.value);
    }
    return records;
}

QStringList RowFromRecord(const QString& record, const QStringList& header)
{
    QStringList row(header.size());
    // Starts at 1 because 序号 is not taken from the record. Captions the record has no tag for are
    // looked up all the same, figure columns included.
    for (int c = 1; c < header.size(); ++c)
        row[c] = TopLevelValue(record, header.at(c));
    return row;
}

std::optional<QStringList> ReadDayStatsRecords(ProtocolApi& api, const QString& day, const QString& item)
{
    QStringList records;
    const QString database = AttendanceStatsDayDb(day);
    // An empty list, not nullopt: a day without a database name counts as read and holding
    // nothing.
    if (database.isEmpty())
        return records;
    // There is no upper bound; the first empty value ends the walk. With keys 1 and 2 filled and 3
    // missing, two records are returned and key 4 is not asked for.
    for (int k = 1;; ++k) {
        const CheckedRead read = ReadBufferedChecked(api, database, item, QString::number(k));
        if (!read.answered())
            return std::nullopt;
        if (read.value.isEmpty())
            break;
        records.append(read.value);
    }
    return records;
}

DayStatsRead ReadDayStats(ProtocolApi& api, const QString& day)
{
    DayStatsRead read;
    std::optional<QStringList> stats = ReadDayStatsRecords(api, day, kDayStatsItem);
    std::optional<QStringList> shifts;
    // After a failed first read the second is not sent; shifts then stays without a value and the
    // test below reports the day as unread.
    if (stats)
        shifts = ReadDayStatsRecords(api, day, kDayShiftStatsItem);
    if (!stats || !shifts) {
        read.kind = DayStatsRead::Kind::Unread;
        return read;
    }
    read.stats = std::move(*stats);
    read.shifts = std::move(*shifts);
    // True when exactly one of the lists is empty. Both empty is a valid day without records.
    if (read.stats.isEmpty() != read.shifts.isEmpty()) {
        // One item written, the other refused (the save goes on past a
        // failed write): half a day would sum as a day without attendance.
        read.kind = DayStatsRead::Kind::HalfSaved;
        // Emptied so that a caller summing the lists without looking at kind still adds nothing
        // for this day.
        read.stats.clear();
        read.shifts.clear();
    } else {
        read.kind = read.stats.isEmpty() ? DayStatsRead::Kind::Nothing : DayStatsRead::Kind::Whole;
    }
    return read;
}

EmployeeRows RowsByNumber(const TextTable& table)
{
    EmployeeRows rows;
    rows.reserve(table.rows.size());
    for (int r = 0; r < table.rows.size(); ++r) {
        // A number on several rows keeps its first.
        const QString number = table.rows.at(r).value(1);
        // The test is needed because insert would replace the position already held, leaving the
        // last row instead of the first.
        if (!rows.contains(number))
            rows.insert(number, r);
    }
    return rows;
}

void SumDayTj(TextTable& table, const EmployeeRows& rows, const QStringList& records)
{
    const int last = LastFigureCol(table);
    for (const QString& record : records) {
        const int r = RowOf(rows, tavo::GetTagValue(record, QStringLiteral("编号")));
        // The upper bound guards against a map built before rows were removed from the table.
        if (r < 0 || r >= table.rows.size())
            continue;
        QStringList& row = table.rows[r];
        for (int c = kFirstFigureCol; c <= last; ++c) {
            const QString& caption = table.header.at(c);
            const QString value = tavo::GetTagValue(record, caption);
            double add = tavo::Val(value);
            // A value of "90" has no point and becomes 90 / 60 = 1.5 hours, while "1.5" is added
            // unchanged. The unit is decided per value, so both forms can occur within one period.
            if (caption.contains(QStringLiteral("脱岗"))) {
                // Stored as hours with a decimal point; older days as minutes.
                if (value.isEmpty())
                    continue;
                if (!value.contains(QLatin1Char('.')))
                    add /= 60;
            }
            // The previous total is parsed back from the cell: "7.5" plus a day's 8 is stored as
            // "15.5". Whole counts carry a decimal here too, until FinishPeriodStats formats them.
            SetCell(row, c, FormatNumber(tavo::Val(row.value(c)) + add, kTenths));
        }
    }
}

// Groups are assigned per row, in the order in which the row meets new shift names, so the same
// group number can stand for different shifts in different rows.
void SumDayBc(TextTable& table, const EmployeeRows& rows, const QStringList& records)
{
    for (const QString& record : records) {
        const int r = RowOf(rows, tavo::GetTagValue(record, QStringLiteral("编号")));
        if (r < 0 || r >= table.rows.size())
            continue;
        for (int n = 1; n <= kShiftKinds; ++n) {
            const QString suffix = QString::number(n);
            const QString name = tavo::GetTagValue(record, QStringLiteral("名称") + suffix);
            if (name.isEmpty())
                break;
            const int cols = int(table.header.size());
            int c = kFirstFigureCol;
            while (c < cols) {
                // value() gives an empty text beyond the end of a short row, so missing cells
                // count as a free group.
                const QString held = table.rows.at(r).value(c);
                if (held.isEmpty() || held == name)
                    break;
                c += 4;
            }
            // No group of this row is free or holds the name. The check uses the width before
            // growth: at 99 columns (24 groups) one more group is still added, giving 103, and
            // after that new names are skipped while names already held go on being summed.
            if (c >= cols) {
                if (cols >= kShiftGrowthLimit)
                    continue;
                // From 7 columns, (7 - 3) / 4 + 1 = 2 groups, so the header becomes 11 columns
                // wide.
                table.header = PeriodShiftHeaders((cols - kFirstFigureCol) / 4 + 1);
                // Every row is widened, not just this one, so that rows and header keep the same
                // width.
                for (QStringList& row : table.rows) {
                    while (row.size() < table.header.size())
                        row.append(QString());
                }
                // The first column of the group just added: 11 - 4 = 7.
                c = int(table.header.size()) - 4;
            }
            QStringList& row = table.rows[r];
            SetCell(row, c, tavo::SanitizeFieldText(name));
            // Adds the record's value for this shift number to the cell. The suffix belongs to the
            // record, the column to the table: 次数2 of a record may well go into the first group.
            const auto add = [&](int col, const QString& word, const QString& format) {
                SetCell(row, col,
                        FormatNumber(tavo::Val(row.value(col)) + tavo::Val(tavo::GetTagValue(record, word + suffix)),
                                     format));
            };
            add(c + 1, QStringLiteral("次数"), kWhole);
            add(c + 2, QStringLiteral("时间"), kTenths);
            add(c + 3, QStringLiteral("在岗"), kTenths);
        }
    }
}

void ClearPeriodStats(TextTable& stats, TextTable& shifts)
{
    // Removing rows shifts those below, so a map from RowsByNumber must be built after this call.
    stats.rows.removeIf([](const QStringList& row) { return row.value(0) == kTotalCaption; });
    const int last = LastFigureCol(stats);
    for (QStringList& row : stats.rows) {
        for (int c = kFirstFigureCol; c <= last && c < row.size(); ++c)
            row[c].clear();
    }
    shifts.header = PeriodShiftHeaders(1);
    for (QStringList& row : shifts.rows) {
        // Keeps 序号, 编号 and 姓名 and drops every group, then pads to the 7 columns of the one-group
        // header.
        row = row.mid(0, kFirstFigureCol);
        while (row.size() < shifts.header.size())
            row.append(QString());
    }
}

void FinishPeriodStats(TextTable& stats, bool stopped)
{
    const int last = LastFigureCol(stats);
    for (QStringList& row : stats.rows) {
        for (int c = kFirstFigureCol; c <= last; ++c) {
            const QString caption = stats.header.at(c);
            const double x = tavo::Val(row.value(c));
            // Zero totals show as blank cells. Of the others, 出勤次数 "22.0" becomes "22", 加班小时 "3.5"
            // keeps its decimal, and the two time columns are not rewritten.
            if (x <= 0)
                SetCell(row, c, QString());
            else if (caption != QStringLiteral("在岗时间") && caption != QStringLiteral("工作时间"))
                SetCell(row, c, FormatNumber(x, caption == QStringLiteral("加班小时") || caption.endsWith(QStringLiteral("天数")) ||
                                                        caption == QStringLiteral("脱岗统计")
                                                    ? kTenths
                                                    : kWhole));
            // Tested after the cell is written, so a stopped run leaves the remaining figures in
            // their summing format, zeros included.
            if (stopped)
                return;
        }
    }
}

QList<int> ColumnsNamedIn(const QStringList& header, const QString& columns)
{
    QList<int> found;
    for (int c = 1; c < header.size(); ++c) {
        // The empty test is needed because every string contains the empty string, which would
        // select columns without a caption.
        if (!header.at(c).isEmpty() && columns.contains(header.at(c)))
            found.append(c);
    }
    return found;
}

}  // namespace hostra

/*
 * Sums daily occupancy figures over a period, keeping a table of texts and, beside it, the same
 * figures as numbers. The first day's records become rows as they are, while later days look up
 * their group's row by name, add to the numbers and rewrite the cells. Days must therefore be
 * passed in order, one call each. The two lists run in step: index r of one belongs to index r of
 * the other, with index 0 for the captions.
 */
#include "client/reports/rules/OccupancyPeriod.h"

#include "client/common/rules/CmnGrdRules.h"
#include "client/reports/rules/OccupancyDay.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"

namespace hostra::reports {

namespace {

// Entry i of a sums array belongs to column kFirstSum + i, so the order is rooms, beds, sold
// rooms, sold beds.
constexpr int kFirstSum = kOccRooms;
constexpr int kSumCount = 4;
const QString kWhole = QStringLiteral("#0");
const QString kOneDecimal = QStringLiteral("#0.0");

// Room counts of shared rooms come in halves: a group's room sums keep their
// tenth, so the group rows add up to the 合计 row shown below them.
QString RoomSum(double sum)
{
    // The tenth is judged after rounding: 12.5 stays "12.5", while 11.96 becomes "12.0" and is
    // shown as "12".
    const QString tenths = FormatNumber(sum, kOneDecimal);
    return tenths.endsWith(QLatin1String(".0")) ? FormatNumber(sum, kWhole) : tenths;
}

}  // namespace

OccupancyPeriod::OccupancyPeriod(const QStringList& captions, const QString& groupTag)
    : m_captions(captions), m_groupTag(groupTag), m_rows{captions}, m_sums(1)
{
}

void OccupancyPeriod::AddDay(const QList<KeyedRecord>& records)
{
    // The flag falls on the first call even when that day has no records; the next day then goes
    // through the group lookup and opens its rows there.
    if (m_firstDay) {
        m_firstDay = false;
        addFirstDay(records);
    } else {
        addLaterDay(records);
    }
}

void OccupancyPeriod::addFirstDay(const QList<KeyedRecord>& records)
{
    int taken = 0;
    for (const KeyedRecord& record : records) {
        // Empty records count towards the limit too, as the count comes before the test.
        if (++taken > kMaxFillRecords)
            break;
        if (record.value.isEmpty())
            continue;
        const QStringList cells = RecordCells(m_captions, record.key, record.value, kOccSerial);
        std::array<double, kSumCount> sums{};
        for (int i = 0; i < kSumCount; ++i)
            sums[i] = tavo::Val(cells.value(kFirstSum + i));
        // Row and sums are appended as a pair, here and for a group first met later; one without
        // the other would shift the figures of later groups.
        m_rows.append(cells);
        m_sums.append(sums);
    }
}

void OccupancyPeriod::addLaterDay(const QList<KeyedRecord>& records)
{
    const qsizetype count = qMin<qsizetype>(records.size(), kMaxLaterDayRecords);
    for (qsizetype n = 0; n < count; ++n) {
        const QString& value = records.at(n).value;
        const QString group = tavo::GetTagValue(value, m_groupTag);
        if (group.isEmpty())
            continue;
        qsizetype r = 1;
        while (r < m_rows.size() && m_rows.at(r).value(kOccGroup) != group)
            ++r;
        if (r == m_rows.size()) {
            QStringList added(m_captions.size());
            // The new row is as long as the caption list, which may be too short to hold a number
            // and a group.
            if (added.size() > kOccGroup) {
                added[kOccSerial] = QString::number(r);
                added[kOccGroup] = group;
            }
            m_rows.append(added);
            m_sums.append(std::array<double, kSumCount>{});
        }
        QStringList& row = m_rows[r];
        std::array<double, kSumCount>& sums = m_sums[r];
        for (int i = 0; i < kSumCount; ++i) {
            const int col = kFirstSum + i;
            if (col >= m_captions.size())
                break;
            // The column's caption doubles as the tag of its figure in the stored record, trimmed
            // because a caption may carry blanks.
            sums[i] += tavo::Val(tavo::GetTagValue(value, m_captions.at(col).trimmed()));
            // The text is made from the full sum each time, so rounding does not build up: 0.5 and
            // 0.5 are shown as "0.5" and then "1".
            row[col] = col == kOccRooms || col == kOccSoldRooms ? RoomSum(sums[i]) : FormatNumber(sums[i], kWhole);
        }
        SetOccupancyRates(row, sums[0], sums[1], sums[2], sums[3]);
    }
}

ReportRows OccupancyPeriod::Rows() const
{
    // Works on a copy, so the total row does not enter m_rows and further days can still be added
    // afterwards.
    ReportRows rows = m_rows;
    std::array<double, kSumCount> total{};
    for (qsizetype r = 1; r < m_sums.size(); ++r)
        for (int i = 0; i < kSumCount; ++i)
            total[i] += m_sums.at(r)[i];
    QStringList row(m_captions.size());
    // kOccSoldBeds is the highest column written directly here; with fewer captions the appended
    // row stays empty.
    if (row.size() > kOccSoldBeds) {
        row[kOccSerial] = kTotalCaption;
        row[kOccRooms] = FormatNumber(total[0], kOneDecimal);
        row[kOccBeds] = FormatNumber(total[1], kWhole);
        row[kOccSoldRooms] = FormatNumber(total[2], kOneDecimal);
        row[kOccSoldBeds] = FormatNumber(total[3], kWhole);
        SetOccupancyRates(row, total[0], total[1], total[2], total[3]);
    }
    rows.append(row);
    return rows;
}

}  // namespace hostra::reports

/*
 * Answers call queries in two stages: a condition text narrows the names a search finds, then a
 * filter judges each record read. RunCallQuery walks the days and their names, reads each record
 * through the given api and hands the kept ones to the run's callbacks. For the quick query, the
 * condition carries the extension, owner, user, fee and duration boxes, while QuickQueryKeeps
 * tests the called-number prefix, the category and the exact start on the record itself.
 */
#include "client/telephony/rules/CallQuery.h"

#include "client/common/rules/QueryCondition.h"
#include "client/common/rules/ReadChecked.h"
#include "client/telephony/rules/CallPricing.h"
#include "client/telephony/rules/CallTimes.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"

namespace hostra {

namespace {

using tavo::GetTagValue;

const QString kCalledTag = QStringLiteral("被叫号码");
const QString kCategoryTag = QStringLiteral("费率类别");
const QString kStartDateTag = QStringLiteral("话始日期");
const QString kStartTimeTag = QStringLiteral("话始时间");

}  // namespace

int RunCallQuery(ProtocolApi& api, const CallQueryRun& run, QStringList* unread, QStringList* cut)
{
    int listed = 0;
    // An invalid first or last day, or a last day before the first, runs no round, and the result
    // is 0.
    for (QDate day = run.firstDay; day.isValid() && day <= run.lastDay; day = day.addDays(1)) {
        const QString database = CallDayDatabase(run.folder, day);
        bool dayRead = true;
        for (int n = 1; n <= kMaxCallsPerDay + 1; ++n) {
            const QString name = run.nameAt(database, n);
            if (name.isEmpty()) {
                // LastRead must be asked before any other read replaces its outcome. An empty name
                // ends this day only; the next one is still searched.
                if (!Answered(api.LastRead()))
                    dayRead = false;
                break;
            }
            // A name past the day's first (from the list the search holds,
            // no request) tells that the day held more: none of it is read.
            if (n > kMaxCallsPerDay) {
                if (cut)
                    cut->append(day.toString(QStringLiteral("yyyy-MM-dd")));
                break;
            }
            // Judged by the reply's frame: a call's values may hold any text.
            const CheckedRead read = ReadChecked(api, database, kCallItem, name);
            // A failed read marks the day, but its remaining names are still read.
            if (!read.answered())
                dayRead = false;
            const QString& record = read.value;
            if (!record.isEmpty() && (!run.keep || run.keep(record, day))) {
                ++listed;
                if (run.row)
                    run.row(record);
            }
            // Returning here bypasses the note at the end of the day, so a failed read is noted
            // first. Days not reached are not reported as unread.
            if (run.stopped && run.stopped()) {
                if (!dayRead && unread)
                    unread->append(day.toString(QStringLiteral("yyyy-MM-dd")));
                return listed;
            }
        }
        if (!dayRead && unread)
            unread->append(day.toString(QStringLiteral("yyyy-MM-dd")));
    }
    return listed;
}

std::optional<QString> DurationBound(const QString& typed)
{
    // Two parts suffice, so "1:5" becomes "01:05:00"; a bare "5" or "24:00" gives nothing.
    const std::optional<ClockParts> parts = ReadCallClock(typed, 23);
    if (!parts)
        return std::nullopt;
    return QTime((*parts)[0], (*parts)[1], (*parts)[2]).toString(QStringLiteral("HH:mm:ss"));
}

std::optional<QString> QuickQueryConditions(const QuickQueryPanel& panel)
{
    const QString relation = QStringLiteral("并且");
    QString rows;
    int counter = 0;
    const auto add = [&](const QString& box, const QString& field, const QString& op) {
        if (!box.isEmpty())
            rows = AddSQL(rows, counter, relation, field, op, box);
    };
    add(panel.extension, QStringLiteral("分机号"), QStringLiteral("包含"));
    add(panel.owner, QStringLiteral("所有者"), QStringLiteral("包含"));
    add(panel.user, QStringLiteral("使用者"), QStringLiteral("包含"));
    // The server reads a fee bound as a number: typed digits go in ASCII.
    add(tavo::AsciiNumberText(panel.minFee), QStringLiteral("总话费"), QStringLiteral("数值不小于"));
    add(tavo::AsciiNumberText(panel.maxFee), QStringLiteral("总话费"), QStringLiteral("数值不大于"));
    for (const auto& [box, op] : {std::pair{panel.minDuration, QStringLiteral("不小于")},
                                  std::pair{panel.maxDuration, QStringLiteral("不大于")}}) {
        if (box.isEmpty())
            continue;
        // One unreadable duration gives up the whole condition; dropping just that bound would
        // widen the result unnoticed.
        const std::optional<QString> bound = DurationBound(box);
        if (!bound)
            return std::nullopt;
        add(*bound, QStringLiteral("通话时长"), op);
    }
    if (counter == 0)
        rows = AddSQL(rows, counter, relation, kCalledTag, QStringLiteral("非空"), QString());
    return tavo::OpenTag(kConditionTag) + QStringLiteral("\r\n") + rows + QStringLiteral("\r\n") +
           tavo::CloseTag(kConditionTag) + QStringLiteral("\r\n");
}

QString QuickQueryCategories(const QStringList& selectedEntries)
{
    QString categories;
    // The comma keeps a match from spanning two entries: ",市话,国内" does not contain "话国".
    for (const QString& entry : selectedEntries)
        categories += QLatin1Char(',') + entry.left(2);
    return categories;
}

bool QuickQueryKeeps(const QString& record, const QDate& day, const QuickQueryFilter& filter)
{
    if (!filter.prefix.isEmpty() && !GetTagValue(record, kCalledTag).startsWith(filter.prefix))
        return false;
    // Every text contains the empty one, so a record without a category passes whatever is
    // selected; with nothing selected, only such records pass.
    if (!filter.categories.contains(GetTagValue(record, kCategoryTag).left(2)))
        return false;
    const QString startTime = GetTagValue(record, kStartTimeTag);
    const std::optional<QDate> startDate = ReadCallDate(GetTagValue(record, kStartDateTag));
    const std::optional<ClockParts> clock = ReadCallClock(startTime, 23);
    // Both bounds are inclusive. With from at 00:00:00 on the 2nd, a call begun at 23:59:30 on the
    // 1st is dropped even though the 2nd's database holds it.
    if (startDate && clock) {
        const QDateTime start(*startDate, QTime((*clock)[0], (*clock)[1], (*clock)[2]));
        return start >= filter.from && start <= filter.to;
    }
    const QString format = QStringLiteral("HH:mm:ss");
    // Text order equals time order for zero-padded times. Days between the first and the last pass
    // untested; an empty start time sorts before any other and so fails on the first day.
    if (day == filter.from.date() && startTime < filter.from.time().toString(format))
        return false;
    if (day == filter.to.date() && startTime > filter.to.time().toString(format))
        return false;
    return true;
}

}  // namespace hostra

/*
 * Turns raw call records from the collector into priced ones and writes them back to the day's
 * database. RunPricingPass drives the work: it settles writes left open by earlier passes,
 * searches for calls whose mark is empty, has FillCallRecord price each one it can read, and
 * stores the result against the text it read. FillCallRecord validates with CheckCollectorValues,
 * completes the times, owner and area, and then calls ComputeCallFees, which needs the start and
 * duration already filled in. Calls that cannot be priced stay as stored and are remembered in
 * UnpriceableCalls, so later searches pass over them. The remaining functions name the day's
 * database, judge whether its file has been quiet long enough and filter calls for display.
 */
#include "client/telephony/rules/CallPricing.h"

#include "client/common/rules/ReadChecked.h"
#include "client/core/ClockService.h"
#include "client/telephony/rules/CallFees.h"
#include "client/telephony/rules/CallTimes.h"
#include "client/telephony/rules/ExtensionRules.h"
#include "client/telephony/rules/RateTables.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/Money.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"
#include "shared/ui/MessageSink.h"

#include <QDateTime>

namespace hostra {

namespace {

using tavo::GetTagValue;
using tavo::ClientTag::SetTagValue;

// Element names inside the stored call records. They are also shown to the user:
// CheckCollectorValues builds its date and time reasons from them, and UnpricedCondition searches
// on the mark's name.
const QString kExtensionTag = QStringLiteral("分机号");
const QString kCalledTag = QStringLiteral("被叫号码");
const QString kStartDateTag = QStringLiteral("话始日期");
const QString kStartTimeTag = QStringLiteral("话始时间");
const QString kEndDateTag = QStringLiteral("话终日期");
const QString kEndTimeTag = QStringLiteral("话终时间");
const QString kDurationTag = QStringLiteral("通话时长");
const QString kOwnerTag = QStringLiteral("所有者");
const QString kUserTag = QStringLiteral("使用者");
const QString kAreaTag = QStringLiteral("通话地区");
const QString kCategoryTag = QStringLiteral("费率类别");
const QString kTotalTag = QStringLiteral("总话费");
const QString kMarkTag = QStringLiteral("标志");

constexpr int kSecondsPerDay = 24 * 60 * 60;

// Accepts ASCII digits, "*" and "#". An empty text passes, so an empty extension or called number
// does not by itself make a call unpriceable.
bool IsDialledNumber(const QString& text)
{
    for (const QChar ch : text) {
        if (!(ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) && ch != QLatin1Char('*') && ch != QLatin1Char('#'))
            return false;
    }
    return true;
}

// Unlike IsDialledNumber this refuses an empty text, so an empty duration is unreadable rather
// than zero seconds.
bool IsDigits(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (const QChar ch : text) {
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return false;
    }
    return true;
}

// The duration in seconds: a number of seconds, or "H:mm:ss"; below a day.
std::optional<int> DurationSeconds(const QString& text)
{
    if (!text.contains(QLatin1Char(':'))) {
        const QString digits = tavo::TrimSpaces(text);
        // Five digits are enough for the largest accepted value, 86399, and keep toInt from
        // overflowing. "86400" passes this test but is refused by the day limit below.
        if (!IsDigits(digits) || digits.size() > 5)
            return std::nullopt;
        const int seconds = digits.toInt();
        if (seconds >= kSecondsPerDay)
            return std::nullopt;
        return seconds;
    }
    const std::optional<ClockParts> parts = ReadCallClock(text, 23);
    if (!parts)
        return std::nullopt;
    // "1:02:03" gives (1 * 60 + 2) * 60 + 3 = 3723 seconds.
    return ((*parts)[0] * 60 + (*parts)[1]) * 60 + (*parts)[2];
}

// Gives std::nullopt when either half is unreadable. FillCallRecord dereferences the result
// directly, which holds because CheckCollectorValues has already read the same pair of elements.
std::optional<QDateTime> ReadMoment(const QString& date, const QString& time)
{
    const std::optional<QDate> day = ReadCallDate(date);
    const std::optional<ClockParts> clock = ReadCallClock(time, 23);
    if (!day || !clock)
        return std::nullopt;
    // Call times are wall-clock texts: no daylight-saving gap may shift them.
    return QDateTime(*day, QTime((*clock)[0], (*clock)[1], (*clock)[2]), Qt::UTC);
}

// Expects 0 to 86399 seconds, the range DurationSeconds returns; QTime wraps at midnight, so a
// longer duration would lose its whole days. 75 becomes "00:01:15".
QString ClockText(int seconds)
{
    return QTime(0, 0).addSecs(seconds).toString(QStringLiteral("HH:mm:ss"));
}

}  // namespace

// The folder must already end in a backslash, since nothing is put between it and the year. For 5
// March 2024 the result is the folder followed by "24\03\240305.rvl".
QString CallDayDatabase(const QString& folder, const QDate& day)
{
    return folder + day.toString(QStringLiteral("yy")) + QLatin1Char('\\') + day.toString(QStringLiteral("MM")) +
           QLatin1Char('\\') + day.toString(QStringLiteral("yyMMdd")) + QStringLiteral(".rvl");
}

// Builds, once, a condition block with a single entry: the mark element is empty. FillCallRecord
// sets that mark on a priced call, so the field named here and the one written there must stay the
// same.
const QString& UnpricedCondition()
{
    namespace cond = tavo::protocol::cond;
    static const QString text = [] {
        const QString crlf = QStringLiteral("\r\n");
        const auto element = [&](const QString& tag, const QString& value) {
            return tavo::OpenTag(tag) + value + tavo::CloseTag(tag) + crlf;
        };
        const QString& conditions = tavo::protocol::arg::kConditions;
        return tavo::OpenTag(conditions) + crlf + QStringLiteral("<00>") + crlf +
               element(cond::kRelation, QStringLiteral("或者")) + element(cond::kField, kMarkTag) +
               element(cond::kOperator, QStringLiteral("为空")) + QStringLiteral("</00>") + crlf +
               tavo::CloseTag(conditions) + crlf;
    }();
    return text;
}

// Returns the reason for the first value that fails, or std::nullopt when all are readable.
// FillCallRecord relies on this check for its unchecked dereferences, so the choice between start
// and end here must use the same test as there: whether the start time is empty.
std::optional<QString> CheckCollectorValues(const QString& record)
{
    if (!IsDialledNumber(GetTagValue(record, kExtensionTag)))
        return QStringLiteral("分机号码不可识别");
    if (!IsDialledNumber(GetTagValue(record, kCalledTag)))
        return QStringLiteral("被叫号码不可识别");
    if (!DurationSeconds(GetTagValue(record, kDurationTag)))
        return QStringLiteral("通话时长不可识别");
    // The start is read when it is there; else the end, from which it is derived.
    const bool fromEnd = GetTagValue(record, kStartTimeTag).isEmpty();
    const QString& dateTag = fromEnd ? kEndDateTag : kStartDateTag;
    const QString& timeTag = fromEnd ? kEndTimeTag : kStartTimeTag;
    if (!ReadCallDate(GetTagValue(record, dateTag)))
        return dateTag + QStringLiteral("不可识别");
    if (!ReadCallClock(GetTagValue(record, timeTag), 23))
        return timeTag + QStringLiteral("不可识别");
    return std::nullopt;
}

// Works on a copy and assigns it to the record at the very end, so a returned reason means the
// caller's record is unchanged. The steps depend on their order: ComputeCallFees reads the start
// and the duration as clock texts, which the earlier steps put in place.
std::optional<QString> FillCallRecord(QString& record, const PricingTables& tables, const AccntConfig& config,
                                      const ClockService& clock)
{
    if (std::optional<QString> reason = CheckCollectorValues(record))
        return reason;
    QString filled = record;

    // The extension's owner and user; an unknown extension keeps the collector's.
    const QString extension = GetTagValue(filled, kExtensionTag);
    // Row 0 is passed over. The number must match exactly, and the first matching row wins.
    for (int i = 1; i < tables.userList.size(); ++i) {
        const QStringList& row = tables.userList.at(i);
        if (row.value(kExtNumberCol) == extension) {
            filled = SetTagValue(filled, kOwnerTag, row.value(kExtOwnerCol));
            filled = SetTagValue(filled, kUserTag, row.value(kExtUserCol));
            break;
        }
    }

    // A duration in seconds is rewritten as a time.
    const QString durationText = GetTagValue(filled, kDurationTag);
    const int seconds = *DurationSeconds(durationText);
    // ComputeCallFees reads this element as a clock text, so a plain "75" has to become "00:01:15"
    // before the fees are computed.
    if (!durationText.contains(QLatin1Char(':')))
        filled = SetTagValue(filled, kDurationTag, ClockText(seconds));

    // Start and end: the one missing is derived from the other and the duration.
    if (GetTagValue(filled, kStartTimeTag).isEmpty()) {
        const QDateTime end = *ReadMoment(GetTagValue(filled, kEndDateTag), GetTagValue(filled, kEndTimeTag));
        // The date is rewritten together with the time because the call may cross midnight: an end
        // of 00:00:30 on 5 March and 75 seconds give a start of 23:59:15 on 4 March.
        const QDateTime start = end.addSecs(-seconds);
        filled = SetTagValue(filled, kStartDateTag, start.date().toString(QStringLiteral("yyyy-MM-dd")));
        filled = SetTagValue(filled, kStartTimeTag, start.time().toString(QStringLiteral("HH:mm:ss")));
    } else {
        const QDateTime start = *ReadMoment(GetTagValue(filled, kStartDateTag), GetTagValue(filled, kStartTimeTag));
        // The end is recomputed even if the collector sent one, so start, duration and end agree
        // in the stored record.
        const QDateTime end = start.addSecs(seconds);
        filled = SetTagValue(filled, kEndDateTag, end.date().toString(QStringLiteral("yyyy-MM-dd")));
        filled = SetTagValue(filled, kEndTimeTag, end.time().toString(QStringLiteral("HH:mm:ss")));
    }

    // Area and category from the longest prefix; the first of equal ones.
    const QString called = GetTagValue(filled, kCalledTag);
    int best = 0;
    int rateRow = 0;
    for (int i = 1; i < tables.feeList.size(); ++i) {
        const QString prefix = tables.feeList.at(i).value(kPrefixCol);
        // The strict comparison keeps the earlier row among equally long prefixes. With prefixes
        // "0", "010" and "0" in rows 1 to 3, a number starting with "010" selects row 2.
        if (!prefix.isEmpty() && prefix.size() > best && called.startsWith(prefix)) {
            best = int(prefix.size());
            rateRow = i;
        }
    }
    if (rateRow > 0) {
        filled = SetTagValue(filled, kAreaTag, tables.feeList.at(rateRow).value(kAreaCol));
        filled = SetTagValue(filled, kCategoryTag, tables.feeList.at(rateRow).value(kCategoryCol));
    } else {
        // No prefix matched, so the call gets the local area and category. The row stays 0, which
        // makes ComputeCallFees take the unit rate from the parameter table instead of a prefix
        // row.
        filled = SetTagValue(filled, kAreaTag, QStringLiteral("本市"));
        filled = SetTagValue(filled, kCategoryTag, QStringLiteral("市话类别"));
    }

    if (!ComputeCallFees(filled, tables.feeList, tables.feePara, rateRow, config, clock))
        return QStringLiteral("计费参数表不全或有误");

    // The total is the sum of the parts as written, so the stored total and
    // its parts always agree to the cent.
    QList<tavo::Money> parts;
    // ComputeCallFees adds the amounts before they are cut to cents, so its total can differ from
    // the visible parts: three parts of 0.004 are each written as 0.00, yet their total is written
    // as 0.01. Summing the written texts gives 0.00.
    for (const QString& tag : CallFeeTags()) {
        if (tag == kTotalTag)
            continue;
        bool ok = true;
        parts.append(tavo::Money::Read(GetTagValue(filled, tag), &ok));
        if (!ok)
            return QStringLiteral("话费超出范围");
    }
    const std::optional<tavo::Money> total = tavo::Money::Sum(parts);
    if (!total)
        return QStringLiteral("话费超出范围");
    filled = SetTagValue(filled, kTotalTag, total->toString());
    filled = SetTagValue(filled, kMarkTag, kPricedMark);
    // The caller's record changes here for the first time, after the last step that can fail.
    record = filled;
    return std::nullopt;
}

// The database name is upper-cased here and in add, so differently cased spellings of one path
// share a set; the key is compared exactly. constFind leaves the map untouched when the database
// is unknown.
bool UnpriceableCalls::contains(const QString& database, const QString& key) const
{
    const auto found = m_keys.constFind(database.toUpper());
    return found != m_keys.constEnd() && found->contains(key);
}

void UnpriceableCalls::add(const QString& database, const QString& key)
{
    m_keys[database.toUpper()].insert(key);
}

// Counts the remembered calls across all databases, not the databases.
int UnpriceableCalls::size() const
{
    int n = 0;
    for (const QSet<QString>& keys : m_keys)
        n += int(keys.size());
    return n;
}

WriteScope CallPricingScope()
{
    return {QStringLiteral("call pricing"), QString()};
}

WriteScope RateTablesScope()
{
    return {QStringLiteral("rate tables"), QString()};
}

// First settles the writes kept in pending, then searches and prices call by call until the search
// gives no name, the pass is full, a write fails or the window is gone. When hooks.alive reports
// false the pass returns Abandoned without calling further hooks. A null pending skips the first
// phase, and an unconfirmed write is then reported but not kept.
PricingPassResult RunPricingPass(ProtocolApi& api, const QString& database, UnpriceableCalls& skipped,
                                 const PricingPassHooks& hooks, const AccntConfig& config, const ClockService& clock,
                                 UnconfirmedWrites* pending)
{
    using End = PricingPassResult::End;
    const auto gone = [&hooks] { return hooks.alive && !hooks.alive(); };
    const auto unconfirmed = [] {
        tavo::ui::Messages().showMessage(SaveUnconfirmedText(), kSaveUnconfirmedTitle, tavo::ui::MsgButtons::Ok,
                                         tavo::ui::MsgIcon::Warning);
    };
    PricingPassResult result;
    // A priced call an earlier pass could not settle (in this window,
    // another or before a restart) is read first: found written, it is
    // shown as priced and told; nothing is written while one is still
    // unknown. One not written stays unpriced and is priced again by this
    // pass, which finds it by the search.
    if (pending) {
        // Iterates over its own copy of the entries, because settling can shorten the pending list
        // during the loop.
        const QList<UnconfirmedWrites::Entry> kept = pending->entries();
        QStringList found;
        for (const UnconfirmedWrites::Entry& entry : kept) {
            const std::optional<WriteSettlement> settled = pending->settle(api, entry.database, entry.item, entry.key);
            if (gone()) {
                result.end = End::Abandoned;
                return result;
            }
            if (settled && settled->written()) {
                // Calls found written count towards the priced total and so towards kCallsPerPass,
                // although that limit is tested only after a new write below.
                ++result.priced;
                found.append(QStringLiteral("话单") + entry.key);
                if (hooks.priced)
                    hooks.priced(settled->current);
                if (gone()) {
                    result.end = End::Abandoned;
                    return result;
                }
            }
        }
        if (!found.isEmpty()) {
            tavo::ui::Messages().showMessage(KeptSaveFoundText(found.join(QStringLiteral("、"))), QStringLiteral("提示"),
                                             tavo::ui::MsgButtons::Ok, tavo::ui::MsgIcon::Information);
            if (gone()) {
                result.end = End::Abandoned;
                return result;
            }
        }
        // Ends the pass before any search while a write is still open; otherwise a call whose
        // outcome is unknown could be priced and written a second time.
        if (!pending->isEmpty()) {
            unconfirmed();
            result.end = End::WriteFailed;
            return result;
        }
    }
    for (int n = 1;; ++n) {
        const QString name = api.QueryRecords(database, kCallItem, UnpricedCondition(), n);
        if (gone()) {
            result.end = End::Abandoned;
            return result;
        }
        if (name.isEmpty()) {
            // An empty name can mean that no call is left or that the search got no answer. The
            // missed flag keeps the second case from passing for a finished day.
            if (!api.QueryAnswered())
                result.missed = true;
            return result;
        }
        if (skipped.contains(database, name))
            continue;
        // Judged by the reply's frame: a call's values may hold any text.
        const CheckedRead read = ReadChecked(api, database, kCallItem, name);
        if (gone()) {
            result.end = End::Abandoned;
            return result;
        }
        // A record that cannot be read now is tried again by a later pass.
        if (!read.found() || read.value.isEmpty()) {
            result.missed = true;
            continue;
        }
        QString priced = read.value;
        // The tables are fetched anew for each call, so a change applies from the next call on.
        // Without the hook they are empty, row 0 lies outside the fee list, and ComputeCallFees
        // refuses the call.
        const PricingTables tables = hooks.tables ? hooks.tables() : PricingTables{};
        if (const std::optional<QString> reason = FillCallRecord(priced, tables, config, clock)) {
            // Left as the collector stored it: nothing is written back.
            skipped.add(database, name);
            if (hooks.unpriceable)
                hooks.unpriceable(name, *reason);
            continue;
        }
        // Written over the call as read, settled as every write is: a call
        // another desk changed meanwhile is left to it.
        const WriteSettlement written = WriteSettled(api, database, kCallItem, name, priced, read.value);
        if (gone()) {
            result.end = End::Abandoned;
            return result;
        }
        // The call is neither counted, remembered as unpriceable nor flagged as missed; the pass
        // simply moves on.
        if (written.state == WriteState::Conflict)
            continue;
        if (written.state == WriteState::Unknown) {
            // Keeps both the priced text and the text it was based on, so the settling step of a
            // later pass can find out what became of this write.
            if (pending)
                pending->keep({database, kCallItem, name, priced, read.value, RevisedElements(read.value, priced)});
            unconfirmed();
            result.end = End::WriteFailed;
            return result;
        }
        // A write known to have failed stops the whole pass instead of moving on to the next call.
        if (!written.written()) {
            tavo::ui::Messages().showMessage(QStringLiteral("数据不能保存，请重新链接数据库服务器!"),
                                             QStringLiteral("意外错误"));
            result.end = End::WriteFailed;
            return result;
        }
        ++result.priced;
        if (hooks.priced)
            hooks.priced(priced);
        if (gone()) {
            result.end = End::Abandoned;
            return result;
        }
        // Limits the work of one pass. Full tells the caller that the pass stopped at the limit
        // and calls may still be waiting.
        if (result.priced >= kCallsPerPass) {
            result.end = End::Full;
            return result;
        }
    }
}

// True when at least kDaySettledSeconds lie between the file's time and the given time of day.
// Both are times without a date, so the difference is taken around midnight. An unreadable time on
// either side counts as not settled.
bool DayFileSettled(const QString& fileTime, const QTime& timeOfDay)
{
    const QTime file = QTime::fromString(fileTime, QStringLiteral("HH:mm:ss"));
    if (fileTime.size() != 8 || !file.isValid() || !timeOfDay.isValid())
        return false;
    // The remainder of a negative number is negative in C++, hence the added day and second
    // remainder. File 23:59:00 and now 00:04:00 give 240 - 86340 = -86100, which becomes 300
    // seconds.
    const int quiet = ((timeOfDay.msecsSinceStartOfDay() / 1000 - file.msecsSinceStartOfDay() / 1000) % kSecondsPerDay +
                       kSecondsPerDay) %
                      kSecondsPerDay;
    return quiet >= kDaySettledSeconds;
}

// Every criterion that is set must hold; an empty one is passed over. Extension, owner and user
// match anywhere in the text, the called number only from its start.
bool MatchDisplayFilter(const QString& record, const CallDisplayFilter& filter)
{
    const auto has = [](const QString& text) { return !text.isEmpty(); };
    if (has(filter.extension) && !GetTagValue(record, kExtensionTag).contains(filter.extension))
        return false;
    if (has(filter.owner) && !GetTagValue(record, kOwnerTag).contains(filter.owner))
        return false;
    if (has(filter.user) && !GetTagValue(record, kUserTag).contains(filter.user))
        return false;
    if (has(filter.number) && !GetTagValue(record, kCalledTag).startsWith(filter.number))
        return false;
    // As laid out: Val of a "HH:mm:ss" duration is its hours.
    const double duration = tavo::Val(GetTagValue(record, kDurationTag));
    // Both limits are compared with whole hours and are inclusive: a call of "01:30:00" counts as
    // 1, so a minimum of 1 or a maximum of 1 keeps it and a minimum of 2 hides it.
    if (has(filter.minDuration) && tavo::Val(tavo::AsciiNumberText(filter.minDuration)) > duration)
        return false;
    if (has(filter.maxDuration) && tavo::Val(tavo::AsciiNumberText(filter.maxDuration)) < duration)
        return false;
    // The first two characters, such as "市话" of "市话类别", are looked for in the filter's entries,
    // and the first entry containing them decides. A category found in no entry stays visible,
    // while an empty one is contained in any text and so follows the first entry.
    const QString category = GetTagValue(record, kCategoryTag).left(2);
    for (int i = 0; i < filter.categoryEntries.size(); ++i) {
        if (filter.categoryEntries.at(i).contains(category)) {
            if (!filter.categorySelected.value(i))
                return false;
            break;
        }
    }
    if (!filter.showWithoutOwner && GetTagValue(record, kOwnerTag).isEmpty())
        return false;
    return true;
}

}  // namespace hostra

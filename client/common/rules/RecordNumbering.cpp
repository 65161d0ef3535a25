#include "client/common/rules/RecordNumbering.h"

#include "client/common/rules/DecimalDigits.h"
#include "client/common/rules/GuardedWrite.h"
#include "client/common/rules/QueryCondition.h"
#include "client/common/rules/ReadChecked.h"
#include "client/common/rules/SettledWrite.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TextUtil.h"
#include "shared/ui/MessageSink.h"

#include <cmath>

namespace hostra {

namespace {

constexpr int kClaimAttempts = 20;
// Whole numbers a double holds exactly.
constexpr double kExactLimit = 9007199254740992.0;  // 2^53

bool IsAsciiDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// A whole number known exactly, plus one.
QString FollowExact(double whole)
{
    if (!(std::fabs(whole) <= kExactLimit - 1))
        return QString();
    return QString::number(qint64(whole) + 1);
}

// The next number, or "" for a key that cannot be followed.
QString NextAfter(const QString& key)
{
    // Blanks are no part of a number, as Val reads one.
    QString s;
    for (const QChar c : key) {
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            s.append(c);
    }
    // &H and &O numbers are at most 32 bits: Val reads them exactly.
    if (s.startsWith(QLatin1Char('&')))
        return FollowExact(tavo::Val(s));
    qsizetype i = 0;
    bool negative = false;
    if (i < s.size() && (s.at(i) == QLatin1Char('+') || s.at(i) == QLatin1Char('-')))
        negative = s.at(i++) == QLatin1Char('-');
    QString whole;
    while (i < s.size() && IsAsciiDigit(s.at(i)))
        whole.append(s.at(i++));
    QString fraction;
    if (i < s.size() && s.at(i) == QLatin1Char('.')) {
        ++i;
        while (i < s.size() && IsAsciiDigit(s.at(i)))
            fraction.append(s.at(i++));
    }
    if (whole.isEmpty() && fraction.isEmpty())
        return QStringLiteral("1");
    // An exponent that has digits scales the number: only a value a double
    // holds exactly can be followed.
    if (i < s.size() && (s.at(i).toUpper() == QLatin1Char('E') || s.at(i).toUpper() == QLatin1Char('D'))) {
        qsizetype j = i + 1;
        if (j < s.size() && (s.at(j) == QLatin1Char('+') || s.at(j) == QLatin1Char('-')))
            ++j;
        if (j < s.size() && IsAsciiDigit(s.at(j))) {
            while (j < s.size() && IsAsciiDigit(s.at(j)))
                ++j;
            QString number = s.mid(0, j);
            number[i] = QLatin1Char('e');
            bool ok = false;
            const double value = number.toDouble(&ok);
            return ok ? FollowExact(std::nearbyint(value)) : QString();
        }
    }
    // Rounded to a whole number, halves to the even one.
    QString magnitude = WithoutLeadingZeros(whole);
    if (!fraction.isEmpty()) {
        const QChar first = fraction.at(0);
        const bool pastHalf = !WithoutLeadingZeros(fraction.mid(1)).isEmpty();
        const bool odd = !magnitude.isEmpty() && (magnitude.back().unicode() - '0') % 2 == 1;
        if (first > QLatin1Char('5') || (first == QLatin1Char('5') && (pastHalf || odd)))
            magnitude = IncrementedDigits(magnitude);
    }
    if (negative && !magnitude.isEmpty()) {
        const QString less = WithoutLeadingZeros(DecrementedDigits(magnitude));
        return less.isEmpty() ? QStringLiteral("0") : QLatin1Char('-') + less;
    }
    return IncrementedDigits(magnitude);
}

}  // namespace

std::optional<QString> NextRecordNoAfter(const QString& key)
{
    const QString next = NextAfter(key);
    if (next.isEmpty())
        return std::nullopt;
    return next;
}

QString GetNextRecordNo(ProtocolApi& api, const QString& database, const QString& item, KnownStore* known,
                        bool* answered)
{
    if (answered)
        *answered = true;
    if (known && known->takeCreatedItem(database, item))
        return QStringLiteral("1");
    const bool knownDatabase = known && known->hasDatabase(database);
    if (!knownDatabase && api.CreateDatabase(database) == 0) {
        if (api.CreateItem(database, item, QString()) == 0 && known)
            known->noteItem(database, item);
        else if (known)
            known->noteDatabase(database);
        return QStringLiteral("1");
    }
    // The search is asked once more when it gets no answer, as every read
    // a save depends on is.
    QString name;
    for (int search = 0; search < 2; ++search) {
        name = knownDatabase ? api.QueryKnownRecords(database, item, NextRecordNoCondition(), 1)
                             : api.QueryRecords(database, item, NextRecordNoCondition(), 1);
        if (Answered(api.LastRead()))
            break;
    }
    if (!Answered(api.LastRead())) {
        // A guess could land on a number in use or skip the largest: none.
        if (answered)
            *answered = false;
        return QString();
    }
    if (name.isEmpty())
        return QStringLiteral("1");
    return NextAfter(name);
}

QString GetNextRecordNo(const QString& database, const QString& item)
{
    return GetNextRecordNo(Protocol(), database, item);
}

std::optional<NumberClaim> SettleKeptClaim(ProtocolApi& api, const QString& database, const QString& item,
                                           UnconfirmedWrites* pending, KnownStore* known,
                                           const KeptClaimIsThisSave& isThisSave,
                                           std::optional<NumberClaim::Found>* earlierRecord,
                                           std::optional<KeptWrite>* notWritten)
{
    if (earlierRecord)
        earlierRecord->reset();
    if (notWritten)
        notWritten->reset();
    if (!pending)
        return std::nullopt;
    const QList<UnconfirmedWrites::Entry> kept = pending->entries();
    for (const UnconfirmedWrites::Entry& entry : kept) {
        if ((!database.isEmpty() && entry.database != database) || entry.item != item)
            continue;
        // Only a record made over an absent one is a claim of a number: a
        // kept change of a record that stood is never taken for a new one.
        if (entry.operation == KeptOperation::Delete || entry.before != kDigestAbsent)
            continue;
        const std::optional<WriteSettlement> settled = pending->settle(api, entry.database, item, entry.key);
        if (!settled)
            continue;
        if (settled->state == WriteState::Unknown)
            return NumberClaim{ClaimResult::Unknown, entry.key, true};
        if (settled->written()) {
            if (known)
                known->noteItem(entry.database, item);
            if (!isThisSave || isThisSave(settled->current))
                return NumberClaim{ClaimResult::Claimed, entry.key, true, settled->current};
            // Another record an earlier click made: it stays, and this save
            // claims a number of its own.
            if (earlierRecord)
                *earlierRecord = NumberClaim::Found{entry.key, settled->current};
            return std::nullopt;
        }
        // Not written (or the number went to another desk): claimed afresh.
        if (notWritten)
            *notWritten = entry;
        return std::nullopt;
    }
    return std::nullopt;
}

ClaimResult ClaimRecordKey(ProtocolApi& api, LoginState& login, const QString& database, const QString& item,
                           const QString& key, const QString& value, KnownStore* known, bool ownEarlier)
{
    // The key is claimed by a compare-and-set over an absent record: a key
    // another terminal holds is never written over, not even when an answer
    // is lost. A write sent and known not to have landed gets a second try.
    const auto claimed = [&] {
        // A write that went through: the database and the item are there.
        if (known)
            known->noteItem(database, item);
        return ClaimResult::Claimed;
    };
    for (int send = 0; send < 2; ++send) {
        const CompareWrite write = api.ReplaceRecordIf(database, item, key, value, QString());
        switch (write.outcome) {
        case CompareOutcome::Written:
            return claimed();
        case CompareOutcome::Changed:
            if (known)
                known->noteItem(database, item);
            // Our own earlier click, whose answer was lost, holds it; or
            // another terminal, whose entry stays.
            return ownEarlier && SameRecordValue(write.current, value) ? ClaimResult::Claimed : ClaimResult::Taken;
        case CompareOutcome::NotCompared:
            ReportServerCannotCompare(login, database, key);
            return ClaimResult::Failed;
        case CompareOutcome::NoDatabase:
            // Refused for sure: the database and its item are made first.
            api.CreateDatabase(database);
            api.CreateItem(database, item, QString());
            continue;
        case CompareOutcome::Failed:
            break;
        }
        // Refused or its answer lost: the key as it stands tells what happened.
        const WriteSettlement settled = SettleByReading(api, database, item, key, value, QString());
        switch (settled.state) {
        case WriteState::Written:
            return claimed();
        case WriteState::Conflict:
            return ClaimResult::Taken;
        case WriteState::Unknown:
            return ClaimResult::Unknown;
        case WriteState::NotWritten:
            if (settled.noDatabase) {
                api.CreateDatabase(database);
                api.CreateItem(database, item, QString());
            }
            continue;
        }
    }
    return ClaimResult::Failed;
}

ClaimResult ClaimFreeRecordKey(ProtocolApi& api, LoginState& login, const QString& database, const QString& item,
                               const QString& key, const QString& value)
{
    switch (ReadChecked(api, database, item, key).outcome) {
    case ReadOutcome::Missing:
        return ClaimRecordKey(api, login, database, item, key, value);
    case ReadOutcome::Found:
        return ClaimResult::Taken;
    case ReadOutcome::Failed:
        break;
    }
    return ClaimResult::Failed;
}

namespace {

NumberClaim ClaimFrom(ProtocolApi& api, LoginState& login, const QString& database, const QString& item,
                      const QString& next, const std::function<QString(const QString& key)>& valueOf,
                      KnownStore* known, UnconfirmedWrites* pending);

}  // namespace

NumberClaim ClaimNextRecordNo(ProtocolApi& api, LoginState& login, const QString& database, const QString& item,
                              const std::function<QString(const QString& key)>& valueOf, KnownStore* known,
                              UnconfirmedWrites* pending, const KeptClaimIsThisSave& isThisSave)
{
    std::optional<NumberClaim::Found> other;
    if (const std::optional<NumberClaim> earlier =
            SettleKeptClaim(api, database, item, pending, known, isThisSave, &other))
        return *earlier;
    bool answered = true;
    const QString next = GetNextRecordNo(api, database, item, known, &answered);
    NumberClaim claim;
    if (answered)
        claim = ClaimFrom(api, login, database, item, next, valueOf, known, pending);
    claim.earlierRecord = other;
    return claim;
}

NumberClaim ClaimRecordNoFrom(ProtocolApi& api, LoginState& login, const QString& database, const QString& item,
                              const QString& next, const std::function<QString(const QString& key)>& valueOf,
                              KnownStore* known, UnconfirmedWrites* pending, const KeptClaimIsThisSave& isThisSave)
{
    std::optional<NumberClaim::Found> other;
    if (const std::optional<NumberClaim> earlier =
            SettleKeptClaim(api, database, item, pending, known, isThisSave, &other))
        return *earlier;
    NumberClaim claim = ClaimFrom(api, login, database, item, next, valueOf, known, pending);
    claim.earlierRecord = other;
    return claim;
}

namespace {

NumberClaim ClaimFrom(ProtocolApi& api, LoginState& login, const QString& database, const QString& item,
                      const QString& next, const std::function<QString(const QString& key)>& valueOf,
                      KnownStore* known, UnconfirmedWrites* pending)
{
    QString key = next;
    if (key.isEmpty()) {
        // No number follows the largest key exactly: a guess could land on
        // an entry of its own, so nothing is stored.
        tavo::ui::Messages().showMessage(
            QStringLiteral("%1中最大的记录号无法顺延出下一个编号，记录未能保存").arg(item), QStringLiteral("数据库错误"));
        return {};
    }
    for (int attempt = 0; attempt < kClaimAttempts; ++attempt, key = NextAfter(key)) {
        const QString value = valueOf(key);
        switch (ClaimRecordKey(api, login, database, item, key, value, known)) {
        case ClaimResult::Claimed: return {ClaimResult::Claimed, key, false, value};
        case ClaimResult::Taken: continue;
        case ClaimResult::Failed: return {};
        case ClaimResult::Unknown:
            if (pending)
                pending->keep({database, item, key, value, QString()}, KeptOperation::Claim);
            return {ClaimResult::Unknown, key};
        }
    }
    return {};
}

}  // namespace

NumberClaim ClaimNextRecordNo(ProtocolApi& api, LoginState& login, const QString& database, const QString& item,
                              const QString& value, UnconfirmedWrites* pending)
{
    return ClaimNextRecordNo(
        api, login, database, item, [&value](const QString&) { return value; }, nullptr, pending);
}

}  // namespace hostra

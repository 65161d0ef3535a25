#include "client/common/rules/GuardedWrite.h"

#include "client/common/rules/ReadChecked.h"
#include "client/common/rules/RecordRows.h"
#include "shared/text/TextUtil.h"
#include "shared/ui/MessageSink.h"

namespace hostra {

namespace {

// Rounds of write and compare before giving up: each takes another desk's
// change that landed in between.
constexpr int kRounds = 4;

}  // namespace

bool SameRecordValue(const QString& a, const QString& b)
{
    return tavo::TrimBlanks(tavo::PrepareRecordValue(a)) == tavo::TrimBlanks(tavo::PrepareRecordValue(b));
}

void ReportUnrestored(LoginState& login, const QString& database, const QString& item, const QString& key,
                      const QString& previous)
{
    tavo::ui::Messages().showMessage(QStringLiteral("记录%1原有的内容无法恢复，已记入操作记录").arg(key),
                                     QStringLiteral("数据库错误"));
    login.SaveLogRec(QStringLiteral("恢复被替换的记录失败"),
                     database + QLatin1Char('|') + item + QLatin1Char('|') + key + QLatin1Char('|') + previous);
}

GuardedWrite WriteGuarded(ProtocolApi& api, LoginState& login, const QString& database, const QString& item,
                          const QString& key, const QString& read, const RecordChange& change)
{
    // base: the value the change is made on; standing: what the record
    // holds as far as this desk knows.
    QString base = read;
    QString standing = read;
    int refused = 0;
    // Another desk's value this desk wrote over goes back; false when it
    // could not (said and logged).
    const auto restoreBase = [&] {
        if (SameRecordValue(base, standing) || WriteTwice(api, database, item, key, base) == 0)
            return true;
        ReportUnrestored(login, database, item, key, base);
        return false;
    };
    for (int round = 0; round < kRounds; ++round) {
        const std::optional<QString> value = change(base);
        if (!value) {
            // This desk's own value stands over the other desk's: theirs goes back.
            if (!restoreBase())
                return {GuardedOutcome::Failed, {}};
            return {GuardedOutcome::Refused, base};
        }
        if (SameRecordValue(*value, standing))
            return {GuardedOutcome::Written, standing};
        const ReplaceOutcome write = api.ReplaceRecord(database, item, key, *value);
        if (write.code != 0) {
            // Refused, or its answer lost after the store changed: the
            // record as it stands tells which.
            const CheckedRead fresh = ReadChecked(api, database, item, key);
            if (fresh.outcome == ReadOutcome::Failed)
                return {GuardedOutcome::Failed, {}};
            const QString now = fresh.outcome == ReadOutcome::Found ? fresh.value : QString();
            if (SameRecordValue(now, *value))
                return {GuardedOutcome::Written, *value};
            // Another change landed meanwhile: the change is made on it.
            if (!SameRecordValue(now, standing)) {
                base = now;
                standing = now;
            }
            // A write is tried twice, as every write of a record is.
            if (++refused == 2) {
                restoreBase();
                return {GuardedOutcome::Failed, {}};
            }
            continue;
        }
        if (SameRecordValue(write.previous, standing))
            return {GuardedOutcome::Written, *value};
        // Another desk wrote between this desk's read and its write.
        base = write.previous;
        standing = *value;
    }
    // Still changing under this desk: what was found goes back.
    restoreBase();
    return {GuardedOutcome::Failed, {}};
}

}  // namespace hostra

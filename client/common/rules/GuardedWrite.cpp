#include "client/common/rules/GuardedWrite.h"

#include "client/common/rules/ReadChecked.h"
#include "client/common/rules/SettledWrite.h"
#include "shared/ui/MessageSink.h"

namespace hostra {

namespace {

// Rounds of compare before giving up: each takes another desk's change that
// landed in between.
constexpr int kRounds = 6;

}  // namespace

void ReportServerCannotCompare(LoginState& login, const QString& database, const QString& key)
{
    tavo::ui::Messages().showMessage(kServerCannotCompare, QStringLiteral("数据库错误"));
    login.SaveLogRec(kServerCannotCompare, database + QLatin1Char('|') + key);
}

GuardedWrite WriteGuarded(ProtocolApi& api, LoginState& login, const QString& database, const QString& item,
                          const QString& key, const QString& read, const RecordChange& change)
{
    QString base = read;  // the value the change is made on
    int failures = 0;
    for (int round = 0; round < kRounds; ++round) {
        const std::optional<QString> value = change(base);
        if (!value)
            return {GuardedOutcome::Refused, base};
        const CompareWrite write = api.ReplaceRecordIf(database, item, key, *value, base);
        switch (write.outcome) {
        case CompareOutcome::Written:
            return {GuardedOutcome::Written, *value};
        case CompareOutcome::Changed:
            // Another desk wrote meanwhile: the change is made on its value.
            base = write.current;
            continue;
        case CompareOutcome::NotCompared:
            ReportServerCannotCompare(login, database, key);
            return {GuardedOutcome::Failed, {}};
        case CompareOutcome::NoDatabase:
            // Nothing to remove from a database that is not there; anything
            // else cannot be written into it.
            if (value->isEmpty() && SameRecordValue(base, QString()))
                return {GuardedOutcome::Written, QString()};
            return {GuardedOutcome::Failed, {}};
        case CompareOutcome::Failed:
            break;
        }
        // Refused, or its answer lost: the record as it stands tells whether
        // the write landed (SettledWrite.h). Only `base` can have been
        // replaced by it.
        const WriteSettlement settled = SettleByReading(api, database, item, key, *value, base);
        switch (settled.state) {
        case WriteState::Written:
            return {GuardedOutcome::Written, *value};
        case WriteState::Unknown:
            return {GuardedOutcome::Failed, {}, true};
        case WriteState::Conflict:
            // Another desk wrote meanwhile: the change is made on its value.
            base = settled.current;
            continue;
        case WriteState::NotWritten:
            // A write known not to have landed is tried twice, as every write.
            if (++failures == 2)
                return {GuardedOutcome::Failed, {}};
            continue;
        }
    }
    return {GuardedOutcome::Failed, {}};
}

}  // namespace hostra

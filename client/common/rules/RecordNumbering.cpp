#include "client/common/rules/RecordNumbering.h"

#include "client/common/rules/QueryCondition.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TextUtil.h"
#include "shared/ui/MessageSink.h"

#include <cmath>

namespace hostra {

namespace {

constexpr int kClaimAttempts = 20;

}  // namespace

QString GetNextRecordNo(ProtocolApi& api, const QString& database, const QString& item)
{
    if (api.CreateDatabase(database) == 0) {
        api.CreateItem(database, item, QString());
        return QStringLiteral("1");
    }
    const QString name = api.QueryRecords(database, item, NextRecordNoCondition(), 1);
    if (name.isEmpty() || name.contains(tavo::protocol::kErrorMark))
        return QStringLiteral("1");
    // Halves go to the even number, as the keys were always read.
    const double largest = std::nearbyint(tavo::Val(name));
    return QString::number(qint64(largest) + 1);
}

QString GetNextRecordNo(const QString& database, const QString& item)
{
    return GetNextRecordNo(Protocol(), database, item);
}

ClaimResult ClaimRecordKey(ProtocolApi& api, LoginState& login, const QString& database, const QString& item,
                           const QString& key, const QString& value)
{
    ReplaceOutcome outcome = api.ReplaceRecord(database, item, key, value);
    bool retried = false;
    if (outcome.code != 0) {
        // The answer may be lost after the store changed, or the database or
        // item may be missing: create both and send the same write once more.
        api.CreateDatabase(database);
        api.CreateItem(database, item, QString());
        outcome = api.ReplaceRecord(database, item, key, value);
        if (outcome.code != 0)
            return ClaimResult::Failed;
        retried = true;
    }
    if (outcome.previous.isEmpty())
        return ClaimResult::Claimed;
    if (retried && tavo::PrepareRecordValue(outcome.previous) == tavo::PrepareRecordValue(value))
        return ClaimResult::Claimed;
    // Another terminal took this key first: give its entry back.
    if (api.WriteRecord(database, item, key, outcome.previous) == 0 ||
        api.WriteRecord(database, item, key, outcome.previous) == 0)
        return ClaimResult::Taken;
    // The displaced entry could not be restored; the value now stands under
    // the key, so that is the key claimed.
    tavo::ui::Messages().showMessage(QStringLiteral("记录%1原有的内容无法恢复，已记入操作记录").arg(key),
                                     QStringLiteral("数据库错误"));
    login.SaveLogRec(QStringLiteral("恢复被替换的记录失败"),
                     database + QLatin1Char('|') + item + QLatin1Char('|') + key + QLatin1Char('|') + outcome.previous);
    return ClaimResult::Claimed;
}

QString ClaimNextRecordNo(ProtocolApi& api, LoginState& login, const QString& database, const QString& item,
                          const std::function<QString(const QString& key)>& valueOf)
{
    qint64 number = GetNextRecordNo(api, database, item).toLongLong();
    for (int attempt = 0; attempt < kClaimAttempts; ++attempt, ++number) {
        const QString key = QString::number(number);
        switch (ClaimRecordKey(api, login, database, item, key, valueOf(key))) {
        case ClaimResult::Claimed: return key;
        case ClaimResult::Taken: continue;
        case ClaimResult::Failed: return QString();
        }
    }
    return QString();
}

QString ClaimNextRecordNo(ProtocolApi& api, LoginState& login, const QString& database, const QString& item,
                          const QString& value)
{
    return ClaimNextRecordNo(api, login, database, item, [&value](const QString&) { return value; });
}

QString ClaimNextRecordNo(const QString& database, const QString& item, const QString& value)
{
    return ClaimNextRecordNo(Protocol(), CurrentLogin(), database, item, value);
}

}  // namespace hostra

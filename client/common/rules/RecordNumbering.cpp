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

QString ClaimNextRecordNo(ProtocolApi& api, LoginState& login, const QString& database, const QString& item,
                          const QString& value)
{
    qint64 number = GetNextRecordNo(api, database, item).toLongLong();
    for (int attempt = 0; attempt < kClaimAttempts; ++attempt, ++number) {
        const QString key = QString::number(number);
        const ReplaceOutcome outcome = api.ReplaceRecord(database, item, key, value);
        if (outcome.code != 0)
            return QString();
        if (outcome.previous.isEmpty())
            return key;
        // Another terminal took this number first: give its entry back.
        if (api.WriteRecord(database, item, key, outcome.previous) == 0 ||
            api.WriteRecord(database, item, key, outcome.previous) == 0)
            continue;
        // The displaced entry could not be restored; the value now stands
        // under the key, so that is the number claimed.
        tavo::ui::Messages().showMessage(
            QStringLiteral("记录%1原有的内容无法恢复，已记入操作记录").arg(key), QStringLiteral("数据库错误"));
        login.SaveLogRec(QStringLiteral("恢复被替换的记录失败"),
                         database + QLatin1Char('|') + item + QLatin1Char('|') + key + QLatin1Char('|') +
                             outcome.previous);
        return key;
    }
    return QString();
}

QString ClaimNextRecordNo(const QString& database, const QString& item, const QString& value)
{
    return ClaimNextRecordNo(Protocol(), CurrentLogin(), database, item, value);
}

}  // namespace hostra

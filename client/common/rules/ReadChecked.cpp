#include "client/common/rules/ReadChecked.h"

#include "shared/protocol/ProtocolWords.h"
#include "shared/text/ElementWalker.h"
#include "shared/text/TaggedText.h"

namespace hostra {

namespace {

const QString kNoDatabase = QStringLiteral("数据库不存在");

QString ErrorMessage(const QString& reply)
{
    return tavo::GetTagValue(reply, tavo::protocol::kError).trimmed();
}

}  // namespace

bool IsNotFoundReply(const QString& reply)
{
    const QString message = ErrorMessage(reply);
    return message == QStringLiteral("没有找到记录或记录空") || message == kNoDatabase;
}

CheckedRead ReadChecked(ProtocolApi& api, const QString& database, const QString& item, const QString& key)
{
    const QString answer = api.ReadRecord(database, item, key);
    if (answer.contains(tavo::protocol::kErrorMark)) {
        const bool noDatabase = ErrorMessage(answer) == kNoDatabase;
        return {IsNotFoundReply(answer) ? ReadOutcome::Missing : ReadOutcome::Failed, {}, noDatabase};
    }
    // A reply too long for the tag lookup comes back whole, its value still
    // inside the element: a large item read whole is not an empty one.
    if (answer.size() >= tavo::kMaxLookupLength)
        return {ReadOutcome::Found, tavo::GetTagValueUnlimited(answer, key)};
    // ReadRecord hands back the whole reply when the record's element is
    // empty: that is an empty record, not its value.
    if (!answer.isEmpty() && answer.contains(tavo::OpenTag(key)) && tavo::GetTagValue(answer, key).isEmpty())
        return {ReadOutcome::Found, {}};
    return {ReadOutcome::Found, answer};
}

QList<QPair<QString, QString>> RecordsOf(const QString& itemText)
{
    QList<QPair<QString, QString>> records;
    tavo::ElementWalk walk;
    walk.trimNames = true;
    walk.passUnclosed = true;
    tavo::ForEachElement(
        QStringView(itemText), {},
        [&](const tavo::Element& e) {
            if (e.closed() && !e.name.isEmpty())
                records.append({e.name.toString(), itemText.mid(e.valueStart, e.valueEnd - e.valueStart)});
            return true;
        },
        walk);
    return records;
}

bool DeleteChecked(ProtocolApi& api, const QString& database, const QString& item, const QString& key, int attempts)
{
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (api.DeleteRecord(database, item, key) == 0 ||
            ReadChecked(api, database, item, key).outcome == ReadOutcome::Missing)
            return true;
    }
    return false;
}

}  // namespace hostra

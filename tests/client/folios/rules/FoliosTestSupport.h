// What the folios' tests share: guest blocks that pass the registration's
// completeness check, a refusal as the server words it, a store's record
// read back without its surrounding line breaks, a folio's entries of one
// kind as stored, and a write whose answer never came.
#pragma once

#include "client/common/rules/ReadChecked.h"
#include "client/core/CommandExchange.h"
#include "client/core/ProtocolApi.h"
#include "client/folios/rules/ChargeKind.h"
#include "client/folios/rules/FolioPaths.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"
#include "tests/support/FakeRvlStore.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>

namespace hostra::test {

inline const QString kRefused =
    tavo::OpenTag(tavo::protocol::kError) + QStringLiteral("记录保存错误！") + tavo::CloseTag(tavo::protocol::kError);

// A complete guest block of the folio; paying when paying is "1".
inline QString Guest(const QString& name, const QString& folio, const QString& bed, const QString& paying = QString())
{
    QString block = QStringLiteral("<客人姓名>%1</客人姓名><证件种类>护照</证件种类><证件号码>G%2</证件号码>"
                                   "<结账号>%3</结账号><床位>%4</床位><房态>住房</房态><确认房价>188</确认房价>")
                        .arg(name, bed, folio, bed);
    if (!paying.isEmpty())
        block += QStringLiteral("<付费客人>%1</付费客人>").arg(paying);
    return block;
}

inline QString Stored(const FakeRvlStore& store, const QString& db, const QString& item, const QString& key)
{
    return tavo::TrimBlanks(store.record(db, item, key).value_or(QString()));
}

// The `tag` value of each of the folio's entries of the kind as stored, by
// 序号 (the server lists the newest first).
inline QStringList StoredEntries(ProtocolApi& api, const QString& folio, folios::ChargeKind kind, const QString& tag)
{
    const CheckedRead read = ReadChecked(api, folios::FolioChargeDb(folio), QString(), folios::ChargeItemName(kind));
    QMap<int, QString> byNumber;
    for (int n = 1;; ++n) {
        const QString key = tavo::ClientTag::GetTagNameAt(read.value, n);
        if (key.isEmpty())
            break;
        byNumber.insert(key.toInt(), tavo::GetTagValue(tavo::GetTagValue(read.value, key), tag));
    }
    return byNumber.values();
}

// The keys of the item, in the store's order.
inline QStringList ItemKeys(FakeRvlStore& store, const QString& db, const QString& item)
{
    QStringList keys;
    for (int n = 1;; ++n) {
        const QString key = store.GetRecordName(db, item, n);
        if (key.isEmpty())
            return keys;
        keys.append(key);
    }
}

// Two faults at one write, as a network cut makes them: the next record
// write (修改记录, 替换记录, 删除记录) into a database whose name holds
// `database` (and whose value holds `valueHolds`, when given) is served and
// its answer lost (`served`), or refused before it reaches the store; then
// the next `readsRefused` reads of that database get no answer either (the
// reads that would settle it). Installs itself as the store's interceptor.
class LostWrite {
public:
    LostWrite(FakeRvlStore& store, QString database, bool served, int readsRefused, QString valueHolds = {})
        : m_state(std::make_shared<State>(State{std::move(database), std::move(valueHolds), served, readsRefused}))
    {
        namespace cmd = tavo::protocol::cmd;
        namespace arg = tavo::protocol::arg;
        FakeRvlStore* const target = &store;
        const std::shared_ptr<State> state = m_state;
        store.interceptor = [target, state](const FakeRvlStore::Request& r) -> std::optional<QString> {
            if (state->serving)
                return std::nullopt;
            const QString db = r.arg(arg::kDatabase);
            const bool write = r.command == cmd::kSetRecord || r.command == cmd::kReplaceRecord ||
                               r.command == cmd::kDeleteRecord;
            if (!state->fired && write && db.contains(state->database) &&
                (state->valueHolds.isEmpty() || r.arg(arg::kValue).contains(state->valueHolds))) {
                state->fired = true;
                state->writeDb = db;
                if (state->served) {
                    state->serving = true;
                    const QString item = r.arg(arg::kItem), key = r.arg(arg::kKey), value = r.arg(arg::kValue);
                    bool compared = false;
                    for (const auto& [tag, text] : r.args)
                        compared = compared || tag == arg::kExpectedValue;
                    if (r.command == cmd::kSetRecord)
                        target->WriteRecord(db, item, key, value);
                    else if (r.command == cmd::kDeleteRecord)
                        target->DeleteRecord(db, item, key);
                    else if (compared)
                        target->ReplaceRecordIf(db, item, key, value, r.arg(arg::kExpectedValue));
                    else
                        target->ReplaceRecord(db, item, key, value);
                    state->serving = false;
                    return kTimeoutReply;
                }
                return kNoConnectionReply;
            }
            if (state->fired && state->readsLeft > 0 && r.command == cmd::kReadRecord && db == state->writeDb) {
                --state->readsLeft;
                return kNoConnectionReply;
            }
            return std::nullopt;
        };
    }
    bool fired() const { return m_state->fired; }
    // Every settling read refused has been sent.
    bool spent() const { return m_state->fired && m_state->readsLeft == 0; }

private:
    struct State {
        QString database, valueHolds;
        bool served = true;
        int readsLeft = 0;
        bool fired = false;
        bool serving = false;
        QString writeDb;
    };
    std::shared_ptr<State> m_state;
};

}  // namespace hostra::test

// What the folios' tests share: guest blocks that pass the registration's
// completeness check, a refusal as the server words it, a store's record
// read back without its surrounding line breaks, and a folio's entries of
// one kind as stored.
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

}  // namespace hostra::test

#include "client/partners/rules/KeptAdd.h"

#include "client/common/rules/KeptRetry.h"
#include "client/common/rules/WriteKeeper.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"

#include <QHash>

namespace hostra::partners {

namespace {

// The name of a kept claim's record where the keeper holds it: a later
// write of the claim that names it (a supplier's record).
QString KeptName(const UnconfirmedWrites& pending, const AddKind& kind, const KeptWrite& claim)
{
    for (const KeptWrite& later : pending.laterWrites(claim.database, claim.item, claim.key)) {
        if (later.value && !tavo::GetTagValue(*later.value, kind.nameTag).isEmpty())
            return *later.value;
    }
    return QString();
}

// A claim kept over an absent record that this add is not the retry of.
bool AnotherRecordsClaim(const KeptWrite& kept, const QString& mineDigest)
{
    return kept.before == kDigestAbsent && !IsRetryOf(kept, mineDigest);
}

}  // namespace

QString AddRecordName(const AddKind& kind, const QString& key, const QString& value)
{
    QString text = kind.label + QLatin1Char(' ') + key;
    const QString name = tavo::TrimBlanks(tavo::GetTagValue(value, kind.nameTag));
    if (!name.isEmpty())
        text += QLatin1Char(' ') + name;
    return text;
}

QString AddRetryDigest(const AddKind& kind, const QString& record)
{
    return RetryDigest(record, kind.aside);
}

std::optional<NumberClaim> SettleKeptAdd(ProtocolApi& api, const QString& database, const QString& item,
                                         UnconfirmedWrites* pending, const AddKind& kind,
                                         const std::function<QString()>& mine, std::optional<EarlierAdd>& earlier)
{
    earlier.reset();
    if (!pending)
        return std::nullopt;
    // The keeper's claims of the item, with their names, taken before a
    // settling drops them.
    QList<KeptWrite> claims;
    QHash<QString, QString> names;
    for (const KeptWrite& kept : pending->entries()) {
        if (kept.item == item && (database.isEmpty() || kept.database == database) &&
            kept.operation != KeptOperation::Delete && kept.before == kDigestAbsent) {
            claims.append(kept);
            names.insert(kept.key, KeptName(*pending, kind, kept));
        }
    }
    if (claims.isEmpty())
        return std::nullopt;
    const QString digest = AddRetryDigest(kind, mine());
    // The claim found standing holds what it sent: it is told from the
    // others by that.
    const auto claimOf = [&claims](const QString& stored) -> const KeptWrite* {
        const QString sent = ValueDigest(stored);
        for (const KeptWrite& kept : claims) {
            if (kept.sent == sent)
                return &kept;
        }
        return nullptr;
    };
    std::optional<NumberClaim::Found> standing;
    std::optional<KeptWrite> notWritten;
    std::optional<NumberClaim> claim = SettleKeptClaim(
        api, database, item, pending, nullptr,
        [&](const QString& stored) {
            const KeptWrite* kept = claimOf(stored);
            return kept && IsRetryOf(*kept, digest);
        },
        &standing, &notWritten);
    if (standing) {
        const KeptWrite* kept = claimOf(standing->record);
        earlier = EarlierAdd{standing->key, standing->record, AddRecordName(kind, standing->key, standing->record),
                             true, kept ? kept->retryDigest : QString()};
    } else if (notWritten && AnotherRecordsClaim(*notWritten, digest)) {
        earlier = EarlierAdd{notWritten->key, QString(),
                             AddRecordName(kind, notWritten->key, names.value(notWritten->key)), false,
                             notWritten->retryDigest};
    }
    return claim;
}

std::optional<KeptKey> SettleKeptKey(ProtocolApi& api, const QString& database, const QString& item,
                                     const QString& key, UnconfirmedWrites* pending, const AddKind& kind,
                                     const QString& mine, std::optional<EarlierAdd>& earlier)
{
    earlier.reset();
    if (!pending)
        return std::nullopt;
    const std::optional<KeptWrite> kept = pending->find(database, item, key);
    if (!kept)
        return std::nullopt;
    const QString name = KeptName(*pending, kind, *kept);
    const std::optional<WriteSettlement> settled = pending->settle(api, database, item, key);
    if (!settled)
        return std::nullopt;
    const QString digest = AddRetryDigest(kind, mine);
    KeptKey result{settled->state, false};
    if (settled->written()) {
        result.mine = IsRetryOf(*kept, digest);
        if (!result.mine)
            earlier = EarlierAdd{key, settled->current, AddRecordName(kind, key, settled->current), true,
                                 kept->retryDigest};
    } else if (settled->state != WriteState::Unknown) {
        result.mine = !AnotherRecordsClaim(*kept, digest);
        if (!result.mine)
            earlier = EarlierAdd{key, QString(), AddRecordName(kind, key, name), false, kept->retryDigest};
    }
    return result;
}

}  // namespace hostra::partners

/*
 * Settles what an earlier add left in the keeper before a new add writes, and words the result for
 * the clerk. SettleKeptAdd works over the claims of an item, SettleKeptKey over one key; both note
 * the record's name from the keeper first, then settle, then compare retry digests and report
 * through earlier. The remaining functions make the digests and texts by which a told write is
 * recognised later, so the add and its settling must use the same AddKind.
 */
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
        // Returns the whole record text, not the bare name; AddRecordName takes the tag out of it.
        // A later write without a value or without the name tag is passed over, and the first one
        // that names the record wins.
        if (later.value && !tavo::GetTagValue(*later.value, kind.nameTag).isEmpty())
            return *later.value;
    }
    return QString();
}

// A claim kept over an absent record that this add is not the retry of.
bool AnotherRecordsClaim(const KeptWrite& kept, const QString& mineDigest)
{
    // A write kept over an existing record fails the first test, so it never counts as another
    // record's, whatever its digest.
    return kept.before == kDigestAbsent && !IsRetryOf(kept, mineDigest);
}

}  // namespace

QString AddRecordName(const AddKind& kind, const QString& key, const QString& value)
{
    QString text = kind.label + QLatin1Char(' ') + key;
    // Trimmed before the test, so a name of blanks only adds nothing: key 000012 under 供应商 then
    // reads "供应商 000012" with no trailing space.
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
    // Cleared before the first return, so a value left from a previous call is never taken for a
    // finding of this one.
    earlier.reset();
    if (!pending)
        return std::nullopt;
    // The keeper's claims of the item, with their names, taken before a
    // settling drops them.
    QList<KeptWrite> claims;
    QHash<QString, QString> names;
    for (const KeptWrite& kept : pending->entries()) {
        // An empty database matches the claims of the item in every database. Deletes and writes
        // over an existing record are left out, because only a claim made over an absent record is
        // an add.
        if (kept.item == item && (database.isEmpty() || kept.database == database) &&
            kept.operation != KeptOperation::Delete && kept.before == kDigestAbsent) {
            claims.append(kept);
            names.insert(kept.key, KeptName(*pending, kind, kept));
        }
    }
    if (claims.isEmpty())
        return std::nullopt;
    // Built only after the early returns, so mine() costs nothing when no claim is kept.
    const QString digest = AddRetryDigest(kind, mine());
    // The claim found standing holds what it sent: it is told from the
    // others by that.
    const auto claimOf = [&claims](const QString& stored) -> const KeptWrite* {
        // The keeper holds digests of what was sent, so the record read is digested the same way
        // before comparing. With no match the told add carries an empty retry digest.
        const QString sent = ValueDigest(stored);
        for (const KeptWrite& kept : claims) {
            if (kept.sent == sent)
                return &kept;
        }
        return nullptr;
    };
    std::optional<NumberClaim::Found> standing;
    std::optional<KeptWrite> notWritten;
    // A claim found standing is never this add's: it is told, and this add
    // makes a record of its own (after the clerk's answer, when it is equal).
    std::optional<NumberClaim> claim = SettleKeptClaim(
        api, database, item, pending, nullptr, [](const QString&) { return false; }, &standing, &notWritten);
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
    // Read before settle, which may drop the later writes the name comes from.
    const QString name = KeptName(*pending, kind, *kept);
    const std::optional<WriteSettlement> settled = pending->settle(api, database, item, key);
    if (!settled)
        return std::nullopt;
    const QString digest = AddRetryDigest(kind, mine);
    // The flag stays false for a written or an unknown state; only the branch for a write known
    // not to stand can set it.
    KeptKey result{settled->state, false};
    if (settled->written()) {
        earlier = EarlierAdd{key, settled->current, AddRecordName(kind, key, settled->current), true,
                             kept->retryDigest};
    } else if (settled->state != WriteState::Unknown) {
        // Either the add is this one's to make again or it is told in earlier, never both.
        result.mine = !AnotherRecordsClaim(*kept, digest);
        if (!result.mine)
            earlier = EarlierAdd{key, QString(), AddRecordName(kind, key, name), false, kept->retryDigest};
    }
    return result;
}

QString AddEqual(const AddKind& kind, const QString& addRetryDigest)
{
    return EqualDigest(QStringLiteral("partner add"), {kind.label, addRetryDigest});
}

QString ChangeEqual(const AddKind& kind, const QString& key)
{
    return EqualDigest(QStringLiteral("partner change"), {kind.label, key});
}

StandingCheck AddStands(ProtocolApi& api, const AddKind& kind,
                        const std::function<QString(const QString& key)>& databaseOf)
{
    // The record read is reduced to the same digest as the told add, so a changed date or operator
    // set aside by the kind still counts as equal. The lambda holds kind by reference: the AddKind
    // must outlive the returned check, as the static one in SupplierAddKind does.
    StandingCheck equal =
        EqualRecordAtPlace(api, [&kind](const QString& value) { return AddEqual(kind, AddRetryDigest(kind, value)); });
    if (!databaseOf)
        return equal;
    return [equal = std::move(equal), databaseOf](const ToldWrite& told) {
        ToldWrite record = told;
        // Only a told write that has a database is redirected; an empty one is passed on as it is.
        if (!told.database.isEmpty())
            record.database = databaseOf(told.key);
        return equal(record);
    };
}

std::optional<KeptFound> CardKeptFound(const AddKind& kind, const WriteScope& scope, const KeptWrite& entry,
                                       const WriteSettlement& settled, bool redone, const QString& keptValue)
{
    const QString naming = kind.label + QLatin1Char(' ') + entry.key;
    if (!settled.written()) {
        if (redone)
            return std::nullopt;
        return KeptFound{AddRecordName(kind, entry.key, keptValue), false, std::nullopt};
    }
    const QString what = AddRecordName(kind, entry.key, settled.current);
    // A claim is matched by its record's content, any other write by its number alone, so two
    // different changes of 000012 count as equal.
    if (entry.operation == KeptOperation::Claim)
        return KeptFoundOf(entry, what, scope, AddEqual(kind, entry.retryDigest), naming);
    return KeptFoundOf(entry, what, scope, ChangeEqual(kind, entry.key), naming + QStringLiteral("的修改"));
}

QHash<QString, QString> KeptClaimValues(const UnconfirmedWrites& pending, const AddKind& kind)
{
    QHash<QString, QString> values;
    // Claims whose record has no name are left out, so a lookup by their key gives an empty string
    // and the clerk sees label and number only.
    for (const KeptWrite& kept : pending.entries())
        if (kept.operation == KeptOperation::Claim)
            if (const QString value = KeptName(pending, kind, kept); !value.isEmpty())
                values.insert(kept.key, value);
    return values;
}

}  // namespace hostra::partners

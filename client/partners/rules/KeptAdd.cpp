#include "client/partners/rules/KeptAdd.h"

#include "client/common/rules/WriteKeeper.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"

#include <QHash>

namespace hostra::partners {

namespace {

// The value with the tags the save fills itself taken out.
QString Aside(const AddKind& kind, const QString& value)
{
    QString text = value;
    for (const QString& tag : kind.aside)
        text = tavo::ClientTag::SetTagValue(text, tag, QString());
    return tavo::TrimBlanks(text);
}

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

// A claim kept over an absent record, whose subject names another record
// than `mine` (a claim kept without a subject tells nothing).
bool AnotherRecordsClaim(const AddKind& kind, const KeptWrite& kept, const QString& mine)
{
    return kept.before == kDigestAbsent && !kept.subject.isEmpty() && kept.subject != AddSubject(kind, mine);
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

bool SameAdd(const AddKind& kind, const QString& a, const QString& b)
{
    return Aside(kind, a) == Aside(kind, b);
}

QString AddSubject(const AddKind& kind, const QString& value)
{
    return SubjectDigest({Aside(kind, value)});
}

std::optional<NumberClaim> SettleKeptAdd(ProtocolApi& api, const QString& database, const QString& item,
                                         UnconfirmedWrites* pending, const AddKind& kind,
                                         const std::function<QString()>& mine, std::optional<EarlierAdd>& earlier)
{
    earlier.reset();
    if (!pending)
        return std::nullopt;
    // The keeper's names of its claims, taken before a settling drops them.
    QHash<QString, QString> names;
    for (const KeptWrite& kept : pending->entries()) {
        if (kept.item == item && (database.isEmpty() || kept.database == database))
            names.insert(kept.key, KeptName(*pending, kind, kept));
    }
    if (names.isEmpty())
        return std::nullopt;
    const QString value = mine();
    std::optional<NumberClaim::Found> standing;
    std::optional<KeptWrite> notWritten;
    std::optional<NumberClaim> claim = SettleKeptClaim(
        api, database, item, pending, nullptr, [&](const QString& stored) { return SameAdd(kind, stored, value); },
        &standing, &notWritten);
    if (standing)
        earlier = EarlierAdd{standing->key, standing->record, AddRecordName(kind, standing->key, standing->record), true};
    else if (notWritten && AnotherRecordsClaim(kind, *notWritten, value))
        earlier = EarlierAdd{notWritten->key, QString(),
                             AddRecordName(kind, notWritten->key, names.value(notWritten->key)), false};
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
    KeptKey result{settled->state, false};
    if (settled->written()) {
        result.mine = SameAdd(kind, settled->current, mine);
        if (!result.mine)
            earlier = EarlierAdd{key, settled->current, AddRecordName(kind, key, settled->current), true};
    } else if (settled->state != WriteState::Unknown) {
        result.mine = !AnotherRecordsClaim(kind, *kept, mine);
        if (!result.mine)
            earlier = EarlierAdd{key, QString(), AddRecordName(kind, key, name), false};
    }
    return result;
}

}  // namespace hostra::partners

/*
 * Numbers supply entries by the minute they are made and keeps them in monthly databases whose
 * names follow from the number's first four digits. Adding claims the first free minute; modifying
 * either claims a changed number or overwrites the record under the same one. Both look first at
 * what an earlier save left unsettled in the caller's pending writes, and put back there a write
 * whose outcome is unknown. The public calls wrap internal ones that do the work, so that news of
 * an earlier add reaches the caller on each return path.
 */
#include "client/partners/rules/SupplyInfo.h"

#include "client/common/rules/ReadChecked.h"
#include "client/common/rules/RecordNumbering.h"
#include "client/core/ParameterSet.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"

namespace hostra::partners {

namespace {

// Minutes tried after the first: each one taken means another entry was
// saved in that minute.
constexpr int kAddAttempts = 30;

// Nothing is put between this text and the year folder appended to it, so any separator has to be
// part of the parameter.
QString Folder()
{
    return ParaTexts().Text(QStringLiteral("GyxxDbLj"));
}

}  // namespace

const QStringList& SupplyInfoTags()
{
    static const QStringList tags = {
        QStringLiteral("供应信息编号"), QStringLiteral("名称"), QStringLiteral("联系人"),   QStringLiteral("电话"),
        QStringLiteral("传真"),         QStringLiteral("地址"), QStringLiteral("邮编"),     QStringLiteral("邮箱"),
        QStringLiteral("建立日期"),     QStringLiteral("操作员"), QStringLiteral("供应信息")};
    return tags;
}

// 5 March 2024 gives the folder followed by 24\2403.rvl. SupplyInfoDatabase ends the same month's
// name in .RVL, so the two strings do not compare equal.
QString GetSupplyInfoDbName(const QDate& day)
{
    return Folder() + day.toString(QStringLiteral("yy")) + QLatin1Char('\\') + day.toString(QStringLiteral("yyMM")) +
           QStringLiteral(".rvl");
}

// Checks digits, not the calendar: a number with month 13 passes here and is turned down only
// where AddNumbered parses it as a time.
bool IsSupplyInfoNumber(const QString& number)
{
    if (number.size() != kSupplyInfoNumberLength)
        return false;
    for (const QChar c : number) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// The empty result doubles as the number check: ModifyNumbered relies on it to reject a bad number
// before anything is read or written.
QString SupplyInfoDatabase(const QString& number)
{
    if (!IsSupplyInfoNumber(number))
        return {};
    return Folder() + number.left(2) + QLatin1Char('\\') + number.left(4) + QStringLiteral(".RVL");
}

// The minute is the finest unit, so two entries made within one minute get the same number;
// AddNumbered resolves that by moving on to later minutes.
QString SupplyInfoNumber(const QDateTime& at)
{
    return at.toString(QStringLiteral("yyMMddHHmm"));
}

QStringList SupplyInfoQueryDatabases(const QDate& first, const QDate& last)
{
    QStringList databases;
    QString previous;
    // Steps by day, so a range may start and end anywhere in a month: 30 January to 2 February
    // gives two names. Days run in order, so comparing with the previous name is enough to avoid
    // duplicates. An invalid or reversed range gives an empty list.
    for (QDate day = first; first.isValid() && last.isValid() && day <= last; day = day.addDays(1)) {
        const QString name = GetSupplyInfoDbName(day);
        if (name != previous)
            databases.append(name);
        previous = name;
    }
    return databases;
}

QString BuildSupplyInfoRecord(const QString& stored, const SupplyInfoFields& fields)
{
    // The stored value as read (callers pass "" for a record not there): its
    // text, verdict marks included, is data.
    QString text = stored;
    // A tag missing from fields reads as empty and replaces what stored held, so a caller must
    // pass each value it wants kept.
    for (const QString& tag : SupplyInfoTags()) {
        QString value = fields.value(tag);
        if (tag == kSupplyInfoDateTag) {
            // 2024-3-5 is stored as 2024-03-05; text that is not a date stays as typed.
            const QDate date = QDate::fromString(value.trimmed(), QStringLiteral("yyyy-M-d"));
            if (date.isValid())
                value = date.toString(QStringLiteral("yyyy-MM-dd"));
        }
        text = tavo::ClientTag::SetTagValue(text, tag, tavo::SanitizeFieldText(value));
    }
    return text;
}

WriteScope SupplyInfoCardScope()
{
    return {QStringLiteral("supply information"), QString()};
}

// The three listed tags are set aside when two adds are compared. The number changes with the
// minute, so an entry tried at 14:30 and repeated at 14:31 would otherwise look like a different
// one.
const AddKind& SupplyInfoAddKind()
{
    static const AddKind kind{QStringLiteral("供应信息"), QStringLiteral("名称"),
                              {kSupplyInfoNumberTag, kSupplyInfoDateTag, kSupplyInfoOperatorTag}};
    return kind;
}

namespace {

SupplyInfoSave AddNumbered(ProtocolApi& api, LoginState& login, const QString& number,
                           const std::function<QString(const QString& key)>& valueOf, UnconfirmedWrites* pending,
                           std::optional<EarlierAdd>& earlier)
{
    // An earlier save whose answer was lost is settled before any number is
    // claimed (its month may be another): still unknown, nothing is claimed.
    if (const std::optional<NumberClaim> kept = SettleKeptAdd(api, QString(), kSupplyInfoItem, pending,
                                                              SupplyInfoAddKind(), [&] { return valueOf(number); }, earlier))
        return {SupplyInfoSave::Outcome::Unconfirmed, kept->key};
    // The century is put in front because Qt reads a two-digit year as 19xx. Parsing also rejects
    // digits that form no real time.
    const QDateTime first = QDateTime::fromString(QStringLiteral("20") + number, QStringLiteral("yyyyMMddHHmm"));
    if (!IsSupplyInfoNumber(number) || !first.isValid())
        return {SupplyInfoSave::Outcome::BadNumber, {}};
    // The bound is inclusive, so up to 31 minutes are tried. The time is advanced, not the digits:
    // one minute after 2401312359 is 2402010000, which is why database and value are worked out
    // again for each key.
    for (int minute = 0; minute <= kAddAttempts; ++minute) {
        const QString key = SupplyInfoNumber(first.addSecs(60 * minute));
        const QString value = valueOf(key);
        // The minute may hold an entry equal to this one (stored again in
        // the same minute, after the clerk's 是): only a free one is claimed.
        switch (ClaimFreeRecordKey(api, login, SupplyInfoDatabase(key), kSupplyInfoItem, key, value)) {
        case ClaimResult::Claimed: return {SupplyInfoSave::Outcome::Saved, key};
        case ClaimResult::Taken: continue;
        // Trying the next minute here could store the entry twice, since this claim may have gone
        // through. It is kept with its digest so that the next add settles it first.
        case ClaimResult::Unknown:
            if (pending)
                pending->keep({SupplyInfoDatabase(key), kSupplyInfoItem, key, value, QString()},
                              KeptOperation::Claim, QString(), AddRetryDigest(SupplyInfoAddKind(), value));
            return {SupplyInfoSave::Outcome::Unconfirmed, key};
        case ClaimResult::Failed: return {};
        }
    }
    // Every minute tried was taken; the caller gets the same default result as for a failed claim.
    return {};
}

// Declared ahead because ModifySupplyInfo calls it before its definition; the two signatures must
// be changed together.
SupplyInfoSave ModifyNumbered(ProtocolApi& api, LoginState& login, const QString& openedKey, const QString& key,
                              const std::function<QString(const QString& stored)>& build,
                              UnconfirmedWrites* pending, std::optional<EarlierAdd>& earlier);

}  // namespace

SupplyInfoSave AddSupplyInfo(ProtocolApi& api, LoginState& login, const QString& number,
                             const std::function<QString(const QString& key)>& valueOf, UnconfirmedWrites* pending)
{
    std::optional<EarlierAdd> earlier;
    SupplyInfoSave saved = AddNumbered(api, login, number, valueOf, pending, earlier);
    saved.earlier = earlier;
    return saved;
}

SupplyInfoSave ModifySupplyInfo(ProtocolApi& api, LoginState& login, const QString& openedKey, const QString& key,
                                const std::function<QString(const QString& stored)>& build,
                                UnconfirmedWrites* pending)
{
    std::optional<EarlierAdd> earlier;
    SupplyInfoSave saved = ModifyNumbered(api, login, openedKey, key, build, pending, earlier);
    saved.earlier = earlier;
    return saved;
}

namespace {

// An unchanged number is overwritten in place. A changed one is claimed as a further entry, built
// from an empty text, and the record under openedKey is left as it is.
SupplyInfoSave ModifyNumbered(ProtocolApi& api, LoginState& login, const QString& openedKey, const QString& key,
                              const std::function<QString(const QString& stored)>& build,
                              UnconfirmedWrites* pending, std::optional<EarlierAdd>& earlier)
{
    const QString database = SupplyInfoDatabase(key);
    if (database.isEmpty())
        return {SupplyInfoSave::Outcome::BadNumber, {}};
    if (key != openedKey) {
        // Another number: stored there only while nothing is. A claim of
        // it whose answer was lost is read first: found stored, it holds
        // the number (told in `earlier`).
        const QString value = build(QString());
        // With no kept claim, or one in neither of the two states below, control falls through to
        // a fresh claim.
        if (const std::optional<KeptKey> kept = SettleKeptKey(api, database, kSupplyInfoItem, key, pending,
                                                              SupplyInfoAddKind(), value, earlier)) {
            if (kept->state == WriteState::Unknown)
                return {SupplyInfoSave::Outcome::Unconfirmed, key};
            if (kept->state == WriteState::Written)
                return {SupplyInfoSave::Outcome::NumberInUse, key};
        }
        switch (ClaimFreeRecordKey(api, login, database, kSupplyInfoItem, key, value)) {
        case ClaimResult::Claimed: return {SupplyInfoSave::Outcome::Saved, key};
        case ClaimResult::Taken: return {SupplyInfoSave::Outcome::NumberInUse, key};
        case ClaimResult::Unknown:
            if (pending)
                pending->keep({database, kSupplyInfoItem, key, value, QString()}, KeptOperation::Claim,
                              QString(), AddRetryDigest(SupplyInfoAddKind(), value));
            return {SupplyInfoSave::Outcome::Unconfirmed, key};
        case ClaimResult::Failed: return {};
        }
        return {};
    }
    // A save of this number whose outcome is not known is read first; the
    // save then writes over what stands.
    if (pending && pending->find(database, kSupplyInfoItem, key) &&
        pending->settle(api, database, kSupplyInfoItem, key)->state == WriteState::Unknown)
        return {SupplyInfoSave::Outcome::Unconfirmed, key};
    const CheckedRead stored = ReadChecked(api, database, kSupplyInfoItem, key);
    // A failed read must not pass for a missing record: building on an empty text would then
    // overwrite the stored one and lose the tags the card does not set.
    if (stored.outcome == ReadOutcome::Failed)
        return {};
    const QString before = stored.outcome == ReadOutcome::Found ? stored.value : QString();
    const QString value = build(before);
    WriteSettlement settled = WriteSettled(api, database, kSupplyInfoItem, key, value, before);
    // The results of the two create calls are not looked at; the single repeated write decides the
    // outcome.
    if (settled.noDatabase) {
        // A new month: the database and the item are made, then written.
        api.CreateDatabase(database);
        api.CreateItem(database, kSupplyInfoItem, QString());
        settled = WriteSettled(api, database, kSupplyInfoItem, key, value, before);
    }
    if (settled.written())
        return {SupplyInfoSave::Outcome::Saved, key};
    // Kept as a plain write together with the text it was to replace, not as a claim, because the
    // key may already have held a record. The next save of this number settles it before reading.
    if (settled.state == WriteState::Unknown) {
        if (pending)
            pending->keep({database, kSupplyInfoItem, key, value, before});
        return {SupplyInfoSave::Outcome::Unconfirmed, key};
    }
    return {};
}

}  // namespace

}  // namespace hostra::partners

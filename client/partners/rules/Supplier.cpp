#include "client/partners/rules/Supplier.h"

#include "client/common/rules/ReadChecked.h"
#include "client/common/rules/RecordNumbering.h"
#include "client/core/LoginState.h"
#include "client/core/ParameterSet.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"

#include <QDate>

namespace hostra::partners {

namespace {

// Numberings per add: each number found taken means another terminal has
// just claimed it.
constexpr int kAddAttempts = 5;

QString Folder()
{
    return ParaTexts().Text(QStringLiteral("GysDbLj"));
}

bool IsBlock(const QString& tag)
{
    return tag == kSupplierCreditTag || tag == kSupplierProductTag;
}

// A typed text goes in harmless; the blocks are tagged texts the dialogs
// built from harmless values.
QString FieldValue(const SupplierFields& fields, const QString& tag)
{
    const QString value = fields.value(tag);
    return IsBlock(tag) ? value : tavo::SanitizeFieldText(value);
}

// A write settled as every write is (SettledWrite.h); one refused for want
// of its database is sent once more after creating the database and the
// item, as on a new installation. `before` is the record as read, when it
// was.
WriteState WriteMaking(ProtocolApi& api, const QString& database, const QString& item, const QString& key,
                       const QString& value, const std::optional<QString>& before)
{
    const WriteSettlement settled = WriteSettled(api, database, item, key, value, before);
    if (!settled.noDatabase)
        return settled.state;
    api.CreateDatabase(database);
    api.CreateItem(database, item, QString());
    return WriteSettled(api, database, item, key, value, before).state;
}

// The save's outcome from its writes: failed when one is known not written
// (another desk's record found is never written over), unconfirmed when one
// could not be settled.
SupplierSave::Outcome OutcomeOf(std::initializer_list<WriteState> writes)
{
    bool unknown = false;
    for (const WriteState state : writes) {
        if (state == WriteState::NotWritten || state == WriteState::Conflict)
            return SupplierSave::Outcome::Failed;
        unknown = unknown || state == WriteState::Unknown;
    }
    return unknown ? SupplierSave::Outcome::Unconfirmed : SupplierSave::Outcome::Saved;
}

SupplierFields WithNumber(const SupplierFields& fields, const QString& key)
{
    SupplierFields numbered = fields;
    numbered.insert(kSupplierNumberTag, key);
    return numbered;
}

// The supplier record and the funds record of a number whose index entry is
// ours; the stored supplier record, when there is one, keeps its other tags.
SupplierSave WriteSupplierAndFunds(ProtocolApi& api, const QString& key, const SupplierFields& fields)
{
    const QString database = SupplierDatabase(key);
    const CheckedRead stored = ReadChecked(api, database, kSupplierItem, key);
    if (stored.outcome == ReadOutcome::Failed)
        return {SupplierSave::Outcome::Failed, key};
    const WriteState supplier =
        WriteMaking(api, database, kSupplierItem, key, BuildSupplierRecord(stored.value, fields), stored.value);
    const WriteState funds =
        WriteMaking(api, SupplierFundsDatabase(), kSupplierFundsItem, key, BuildSupplierFundsRecord(fields),
                    std::nullopt);
    return {OutcomeOf({supplier, funds}), key};
}

// The supplier record a card's fields make, number aside: what a kept add
// and the clerk's retry of it are compared by (its retry digest).
QString SupplierRetryDigest(const SupplierFields& fields)
{
    return AddRetryDigest(SupplierAddKind(), BuildSupplierRecord(QString(), fields));
}

// An index claim whose answer was lost, or whose records could not all be
// written, kept with the writes that were to follow it (the supplier's
// record and funds, in full) and the retry digest of the whole supplier.
// `entry` is the index entry the claim wrote (what a settling read finds
// when it stands).
void KeepClaim(UnconfirmedWrites* pending, const QString& index, const QString& key, const QString& entry,
               const SupplierFields& numbered)
{
    if (!pending)
        return;
    pending->keep({index, kSupplierItem, key, entry, QString()}, KeptOperation::Claim, QString(),
                  SupplierRetryDigest(numbered));
    pending->keepLater({SupplierDatabase(key), kSupplierItem, key, BuildSupplierRecord(QString(), numbered), QString()},
                       index, kSupplierItem, key);
    pending->keepLater({SupplierFundsDatabase(), kSupplierFundsItem, key, BuildSupplierFundsRecord(numbered),
                        std::nullopt},
                       index, kSupplierItem, key);
}

// The records of a number whose index entry this save holds (`entry`, as it
// stands): written, and what was kept for them dropped; when they cannot all
// be written, the claim is kept with them, so that the next save (after a
// restart too) finds the supplier half made and completes it under this
// number.
SupplierSave FinishClaim(ProtocolApi& api, UnconfirmedWrites* pending, const QString& index, const QString& key,
                         const QString& entry, const SupplierFields& numbered)
{
    SupplierSave saved = WriteSupplierAndFunds(api, key, numbered);
    if (pending) {
        if (saved.outcome == SupplierSave::Outcome::Saved)
            pending->dropLater(index, kSupplierItem, key);
        else
            KeepClaim(pending, index, key, entry, numbered);
    }
    return saved;
}

// A kept write dropped unwritten because it names no place its add writes
// (the file may have been written by another account): the operation log
// keeps where it would have gone, as harmless text.
void LogDroppedKeptWrite(LoginState& login, const KeptWrite& dropped)
{
    login.SaveLogRec(kDroppedLaterWriteLog,
                     tavo::SanitizeFieldText(QStringList{dropped.database, dropped.item, dropped.key}.join(u',')));
}

// Whether a later write the keeper holds for the supplier numbered `key`
// writes one of that supplier's own records (its record, its funds): the
// file may have been written by another account, and an entry naming any
// other place is never written.
bool OwnLaterWrite(const KeptWrite& later, const QString& key)
{
    if (later.key != key || !later.value)
        return false;
    return (later.item == kSupplierItem && later.database == SupplierDatabase(key)) ||
           (later.item == kSupplierFundsItem && later.database == SupplierFundsDatabase());
}

// The records an earlier add of another supplier still had to write after
// its index claim (found standing with the digest kept), made from the
// keeper: each one written unless a record stands there already (its own,
// or a change made on it since, which is never written over). Written when
// every one stands; the claim is kept again otherwise, its records with it.
// A later write naming another place is dropped and logged, never written.
WriteState CompleteEarlier(ProtocolApi& api, LoginState& login, UnconfirmedWrites& pending, const QString& index,
                           const EarlierAdd& earlier)
{
    const auto keepAgain = [&] {
        pending.keep({index, kSupplierItem, earlier.key, earlier.stored, QString()}, KeptOperation::Claim, QString(),
                     earlier.retryDigest);
    };
    QList<KeptWrite> own;
    bool foreign = false;
    for (const KeptWrite& later : pending.laterWrites(index, kSupplierItem, earlier.key)) {
        if (OwnLaterWrite(later, earlier.key)) {
            own.append(later);
        } else {
            foreign = true;
            LogDroppedKeptWrite(login, later);
        }
    }
    if (foreign) {
        pending.dropLater(index, kSupplierItem, earlier.key);
        for (const KeptWrite& later : own)
            pending.keepAgain(later);
    }
    bool unknown = false;
    for (const KeptWrite& later : own) {
        const CheckedRead stored = ReadChecked(api, later.database, later.item, later.key);
        WriteState state = WriteState::Written;
        if (stored.outcome == ReadOutcome::Failed)
            state = WriteState::Unknown;
        else if (!stored.found())
            state = WriteMaking(api, later.database, later.item, later.key, *later.value, QString());
        if (state == WriteState::Unknown) {
            unknown = true;
        } else if (state != WriteState::Written) {
            keepAgain();
            return state;
        }
    }
    if (unknown) {
        keepAgain();
        return WriteState::Unknown;
    }
    pending.dropLater(index, kSupplierItem, earlier.key);
    return WriteState::Written;
}

// The index entry of a supplier stored without one, from its own record, so
// the numbering moves past it.
QString RepairedIndexRecord(const QString& key, const QString& supplier)
{
    SupplierFields known;
    known.insert(kSupplierNameTag, tavo::GetTagValue(supplier, kSupplierNameTag));
    known.insert(kSupplierCodeTag, tavo::GetTagValue(supplier, kSupplierCodeTag));
    if (known.value(kSupplierNameTag).isEmpty())
        known.insert(kSupplierNameTag, key);
    return BuildSupplierIndexRecord(QString(), known);
}

}  // namespace

NumberRange SupplierNumberRange()
{
    return {QString(), 6, 20000, false};
}

bool IsSupplierNumber(const QString& number)
{
    if (number.size() != 6)
        return false;
    for (const QChar c : number) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

QString SupplierDatabase(const QString& number)
{
    return Folder() + QStringLiteral("Gys") + number.left(3) + QStringLiteral(".RVL");
}

QString SupplierDatabaseAt(int n)
{
    return Folder() + QStringLiteral("Gys%1.RVL").arg(n, 3, 10, QLatin1Char('0'));
}

QString SupplierIndexDatabase()
{
    return Folder() + QStringLiteral("Gys.RVL");
}

QString SupplierFundsDatabase()
{
    return Folder() + QStringLiteral("gyszj.rvl");
}

QString SupplierFundsReadDatabase()
{
    return Folder() + QStringLiteral("GysZj.RVL");
}

FreeNumber LastGysNum(ProtocolApi& api)
{
    return FirstFreeNumber(api, SupplierIndexDatabase(), kSupplierItem, SupplierNumberRange());
}

const QStringList& SupplierTags()
{
    static const QStringList tags = {
        QStringLiteral("编号"),     QStringLiteral("简码"),     QStringLiteral("名称"),       QStringLiteral("到站"),
        QStringLiteral("类别"),     QStringLiteral("地区"),     QStringLiteral("联系人"),     QStringLiteral("行业"),
        QStringLiteral("电话"),     QStringLiteral("传真"),     QStringLiteral("地址"),       QStringLiteral("邮编"),
        QStringLiteral("邮箱"),     QStringLiteral("法人"),     QStringLiteral("纳税号"),     QStringLiteral("开户"),
        QStringLiteral("银行账号"), QStringLiteral("银行地址"), QStringLiteral("银行邮编"),   QStringLiteral("网址"),
        QStringLiteral("手机"),     QStringLiteral("发票地址"), QStringLiteral("注册地"),     QStringLiteral("注册资金"),
        QStringLiteral("建立日期"), QStringLiteral("操作员"),   QStringLiteral("供应商资信"), QStringLiteral("供应信息")};
    return tags;
}

QString BuildSupplierRecord(const QString& stored, const SupplierFields& fields)
{
    QString text = stored;
    for (const QString& tag : SupplierTags()) {
        QString value = FieldValue(fields, tag);
        if (tag == kSupplierDateTag) {
            const QDate date = QDate::fromString(value.trimmed(), QStringLiteral("yyyy-M-d"));
            if (date.isValid())
                value = date.toString(QStringLiteral("yyyy-MM-dd"));
        }
        text = tavo::ClientTag::SetTagValue(text, tag, value);
    }
    return text;
}

QString BuildSupplierIndexRecord(const QString& stored, const SupplierFields& fields)
{
    QString text = stored;
    text = tavo::ClientTag::SetTagValue(text, kSupplierNameTag, FieldValue(fields, kSupplierNameTag));
    return tavo::ClientTag::SetTagValue(text, kSupplierCodeTag, FieldValue(fields, kSupplierCodeTag));
}

QString BuildSupplierFundsRecord(const SupplierFields& fields)
{
    QString text;
    for (const QString& tag : {kSupplierNameTag, kSupplierCreditTag, kSupplierProductTag})
        text = tavo::ClientTag::SetTagValue(text, tag, FieldValue(fields, tag));
    return text;
}

WriteScope SupplierCardScope()
{
    return {QStringLiteral("supplier"), QString()};
}

const AddKind& SupplierAddKind()
{
    // 简码 aside too: the card proposes it from the name, and a supplier
    // differing only in it is the same supplier, as a customer is.
    static const AddKind kind{QStringLiteral("供应商"), kSupplierNameTag,
                              {kSupplierNumberTag, kSupplierCodeTag, kSupplierDateTag, QStringLiteral("操作员")}};
    return kind;
}

namespace {

SupplierSave ModifyNumbered(ProtocolApi& api, LoginState& login, const SupplierFields& fields, const QString& key,
                            const QString& opened, UnconfirmedWrites* pending, std::optional<EarlierAdd>& earlier);

SupplierSave AddNumbered(ProtocolApi& api, LoginState& login, const SupplierFields& fields, const QString& claimed,
                         UnconfirmedWrites* pending, std::optional<EarlierAdd>& earlier)
{
    if (IsSupplierNumber(claimed))
        return ModifyNumbered(api, login, fields, claimed, claimed, pending, earlier);
    const QString index = SupplierIndexDatabase();
    // An index claim whose answer was lost (or whose records were not all
    // written) is settled before any number is claimed: still unknown,
    // nothing is claimed. Found stored, it is an earlier supplier (whatever
    // it holds: the card asked the clerk before an equal one): made whole
    // from the keeper before this one claims a number of its own.
    if (SettleKeptAdd(api, index, kSupplierItem, pending, SupplierAddKind(),
                      [&] { return BuildSupplierRecord(QString(), fields); }, earlier))
        return {SupplierSave::Outcome::Unconfirmed, {}};
    if (earlier && earlier->written && pending) {
        const WriteState made = CompleteEarlier(api, login, *pending, index, *earlier);
        if (made != WriteState::Written) {
            earlier.reset();
            return {made == WriteState::Unknown ? SupplierSave::Outcome::Unconfirmed : SupplierSave::Outcome::Failed,
                    {}};
        }
    }
    for (int attempt = 0; attempt < kAddAttempts; ++attempt) {
        const FreeNumber free = LastGysNum(api);
        if (free.outcome == FreeNumber::Outcome::Exhausted)
            return {SupplierSave::Outcome::Exhausted, {}};
        if (free.outcome != FreeNumber::Outcome::Found)
            return {};
        const QString key = free.number;
        const CheckedRead orphan = ReadChecked(api, SupplierDatabase(key), kSupplierItem, key);
        if (orphan.outcome == ReadOutcome::Failed)
            return {};
        if (orphan.outcome == ReadOutcome::Found) {
            // A supplier whose index entry was never written holds the number.
            if (ClaimRecordKey(api, login, index, kSupplierItem, key, RepairedIndexRecord(key, orphan.value)) ==
                ClaimResult::Failed)
                return {};
            continue;
        }
        const SupplierFields numbered = WithNumber(fields, key);
        const QString entry = BuildSupplierIndexRecord(QString(), numbered);
        switch (ClaimRecordKey(api, login, index, kSupplierItem, key, entry)) {
        case ClaimResult::Taken: continue;
        case ClaimResult::Unknown:
            // Kept, not named: the next save settles it before it claims.
            KeepClaim(pending, index, key, entry, numbered);
            return {SupplierSave::Outcome::Unconfirmed, {}};
        case ClaimResult::Failed: return {};
        case ClaimResult::Claimed: break;
        }
        return FinishClaim(api, pending, index, key, entry, numbered);
    }
    return {};
}

// The card saved under its own number: its three records read and written.
// `entry` gets the index entry as it then stands, as far as it is known.
SupplierSave WriteOpened(ProtocolApi& api, const SupplierFields& numbered, const QString& key, QString& entryNow)
{
    const QString index = SupplierIndexDatabase();
    const CheckedRead entry = ReadChecked(api, index, kSupplierItem, key);
    if (entry.outcome == ReadOutcome::Failed)
        return {};
    entryNow = entry.value;
    const QString database = SupplierDatabase(key);
    const CheckedRead stored = ReadChecked(api, database, kSupplierItem, key);
    if (stored.outcome == ReadOutcome::Failed)
        return {};
    const WriteState supplier =
        WriteMaking(api, database, kSupplierItem, key, BuildSupplierRecord(stored.value, numbered), stored.value);
    const QString newEntry = BuildSupplierIndexRecord(entry.value, numbered);
    const WriteState indexed = WriteMaking(api, index, kSupplierItem, key, newEntry, entry.value);
    if (indexed == WriteState::Written)
        entryNow = newEntry;
    const WriteState funds = WriteMaking(api, SupplierFundsDatabase(), kSupplierFundsItem, key,
                                         BuildSupplierFundsRecord(numbered), std::nullopt);
    return {OutcomeOf({supplier, indexed, funds}), key};
}

SupplierSave ModifyNumbered(ProtocolApi& api, LoginState& login, const SupplierFields& fields, const QString& key,
                            const QString& opened, UnconfirmedWrites* pending, std::optional<EarlierAdd>& earlier)
{
    if (!IsSupplierNumber(key))
        return {};
    const SupplierFields numbered = WithNumber(fields, key);
    const QString index = SupplierIndexDatabase();
    if (key != opened) {
        const QString claim = BuildSupplierIndexRecord(QString(), numbered);
        // A claim of this number whose answer was lost is settled first:
        // found stored, that supplier is made whole from the keeper, and
        // the number is in use.
        if (const std::optional<KeptKey> kept = SettleKeptKey(api, index, kSupplierItem, key, pending,
                                                              SupplierAddKind(), BuildSupplierRecord(QString(), numbered),
                                                              earlier)) {
            if (kept->state == WriteState::Unknown)
                return {SupplierSave::Outcome::Unconfirmed, {}};
            if (kept->state == WriteState::Written) {
                const WriteState made = CompleteEarlier(api, login, *pending, index, *earlier);
                if (made != WriteState::Written) {
                    earlier.reset();
                    return {made == WriteState::Unknown ? SupplierSave::Outcome::Unconfirmed
                                                        : SupplierSave::Outcome::Failed,
                            {}};
                }
                return {SupplierSave::Outcome::NumberInUse, {}};
            }
        }
        // An edited number: a further supplier, never one that exists.
        const ReadOutcome supplier = ReadChecked(api, SupplierDatabase(key), kSupplierItem, key).outcome;
        if (supplier == ReadOutcome::Failed)
            return {};
        if (supplier == ReadOutcome::Found)
            return {SupplierSave::Outcome::NumberInUse, {}};
        const ReadOutcome entry = ReadChecked(api, index, kSupplierItem, key).outcome;
        if (entry == ReadOutcome::Failed)
            return {};
        if (entry == ReadOutcome::Found)
            return {SupplierSave::Outcome::NumberInUse, {}};
        switch (ClaimRecordKey(api, login, index, kSupplierItem, key, claim)) {
        case ClaimResult::Taken: return {SupplierSave::Outcome::NumberInUse, {}};
        case ClaimResult::Unknown:
            KeepClaim(pending, index, key, claim, numbered);
            return {SupplierSave::Outcome::Unconfirmed, {}};
        case ClaimResult::Failed: return {};
        case ClaimResult::Claimed: break;
        }
        return FinishClaim(api, pending, index, key, claim, numbered);
    }
    // The card's own number. A claim of it kept (this card's add, whose
    // records were not all written) is settled first; found stored, this
    // save completes it, and keeps it again while it cannot.
    bool claimed = false;
    QString standing;
    if (pending && pending->find(index, kSupplierItem, key)) {
        const std::optional<WriteSettlement> settled = pending->settle(api, index, kSupplierItem, key);
        if (settled->state == WriteState::Unknown)
            return {SupplierSave::Outcome::Unconfirmed, {}};
        claimed = settled->written();
        standing = settled->current;
    }
    const SupplierSave saved = WriteOpened(api, numbered, key, standing);
    if (claimed) {
        if (saved.outcome == SupplierSave::Outcome::Saved)
            pending->dropLater(index, kSupplierItem, key);
        else
            KeepClaim(pending, index, key, standing, numbered);
    }
    return saved;
}

}  // namespace

WriteState CompleteKeptSupplier(ProtocolApi& api, LoginState& login, UnconfirmedWrites& pending,
                                const KeptWrite& claim, const QString& stored)
{
    return CompleteEarlier(api, login, pending, claim.database,
                           EarlierAdd{claim.key, stored, QString(), true, claim.retryDigest});
}

SupplierSave AddSupplier(ProtocolApi& api, LoginState& login, const SupplierFields& fields, const QString& claimed,
                         UnconfirmedWrites* pending)
{
    std::optional<EarlierAdd> earlier;
    SupplierSave saved = AddNumbered(api, login, fields, claimed, pending, earlier);
    saved.earlier = earlier;
    return saved;
}

SupplierSave ModifySupplier(ProtocolApi& api, LoginState& login, const SupplierFields& fields, const QString& key,
                            const QString& opened, UnconfirmedWrites* pending)
{
    std::optional<EarlierAdd> earlier;
    SupplierSave saved = ModifyNumbered(api, login, fields, key, opened, pending, earlier);
    saved.earlier = earlier;
    return saved;
}

}  // namespace hostra::partners

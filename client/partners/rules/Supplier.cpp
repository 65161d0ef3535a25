#include "client/partners/rules/Supplier.h"

#include "client/common/rules/ReadChecked.h"
#include "client/common/rules/RecordNumbering.h"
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

// An index claim whose answer was lost, kept with the writes that were to
// follow it (the supplier's record and funds, in full).
void KeepClaim(UnconfirmedWrites* pending, const QString& index, const QString& key, const QString& entry,
               const SupplierFields& numbered)
{
    if (!pending)
        return;
    pending->keep({index, kSupplierItem, key, entry, QString()}, KeptOperation::Claim);
    pending->keepLater({SupplierDatabase(key), kSupplierItem, key, BuildSupplierRecord(QString(), numbered), QString()},
                       index, kSupplierItem, key);
    pending->keepLater({SupplierFundsDatabase(), kSupplierFundsItem, key, BuildSupplierFundsRecord(numbered),
                        std::nullopt},
                       index, kSupplierItem, key);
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

SupplierSave AddSupplier(ProtocolApi& api, LoginState& login, const SupplierFields& fields, const QString& claimed,
                         UnconfirmedWrites* pending)
{
    if (IsSupplierNumber(claimed))
        return ModifySupplier(api, login, fields, claimed, claimed);
    const QString index = SupplierIndexDatabase();
    // An index claim whose answer was lost is settled before any number is
    // claimed: found stored, the number is this supplier's, and its records
    // are written under it.
    if (const std::optional<NumberClaim> earlier = SettleKeptClaim(api, index, kSupplierItem, pending)) {
        if (!earlier->claimed())
            return {SupplierSave::Outcome::Unconfirmed, {}};
        const SupplierSave saved = WriteSupplierAndFunds(api, earlier->key, WithNumber(fields, earlier->key));
        pending->dropLater(index, kSupplierItem, earlier->key);
        return saved;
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
        return WriteSupplierAndFunds(api, key, numbered);
    }
    return {};
}

SupplierSave ModifySupplier(ProtocolApi& api, LoginState& login, const SupplierFields& fields, const QString& key,
                            const QString& opened, UnconfirmedWrites* pending)
{
    if (!IsSupplierNumber(key))
        return {};
    const SupplierFields numbered = WithNumber(fields, key);
    const QString index = SupplierIndexDatabase();
    // A claim of this number whose answer was lost is settled first: found
    // stored, the number is this card's.
    if (pending && pending->find(index, kSupplierItem, key)) {
        const std::optional<WriteSettlement> settled = pending->settle(api, index, kSupplierItem, key);
        if (settled->state == WriteState::Unknown)
            return {SupplierSave::Outcome::Unconfirmed, {}};
        if (settled->written()) {
            const SupplierSave saved = WriteSupplierAndFunds(api, key, numbered);
            pending->dropLater(index, kSupplierItem, key);
            return saved;
        }
    }
    if (key != opened) {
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
        const QString claim = BuildSupplierIndexRecord(QString(), numbered);
        switch (ClaimRecordKey(api, login, index, kSupplierItem, key, claim)) {
        case ClaimResult::Taken: return {SupplierSave::Outcome::NumberInUse, {}};
        case ClaimResult::Unknown:
            KeepClaim(pending, index, key, claim, numbered);
            return {SupplierSave::Outcome::Unconfirmed, {}};
        case ClaimResult::Failed: return {};
        case ClaimResult::Claimed: break;
        }
        return WriteSupplierAndFunds(api, key, numbered);
    }
    const CheckedRead entry = ReadChecked(api, index, kSupplierItem, key);
    if (entry.outcome == ReadOutcome::Failed)
        return {};
    const QString database = SupplierDatabase(key);
    const CheckedRead stored = ReadChecked(api, database, kSupplierItem, key);
    if (stored.outcome == ReadOutcome::Failed)
        return {};
    const WriteState supplier =
        WriteMaking(api, database, kSupplierItem, key, BuildSupplierRecord(stored.value, numbered), stored.value);
    const WriteState indexed =
        WriteMaking(api, index, kSupplierItem, key, BuildSupplierIndexRecord(entry.value, numbered), entry.value);
    const WriteState funds = WriteMaking(api, SupplierFundsDatabase(), kSupplierFundsItem, key,
                                         BuildSupplierFundsRecord(numbered), std::nullopt);
    return {OutcomeOf({supplier, indexed, funds}), key};
}

}  // namespace hostra::partners

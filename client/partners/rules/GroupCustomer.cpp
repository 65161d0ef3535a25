/*
 * Adds and changes customer records keyed by a prefix and a running number. An add settles a kept
 * earlier add, searches a free number, reads it once more and claims it, starting over when the
 * number has gone; a change settles an earlier save of the card, reads it, lets the caller rebuild
 * its text and writes that. Both put a write of unknown outcome into the caller's
 * UnconfirmedWrites, if one is given, for a later call to settle first.
 */
#include "client/partners/rules/GroupCustomer.h"

#include "client/common/rules/ReadChecked.h"
#include "client/common/rules/RecordNumbering.h"
#include "client/common/rules/SafeFileName.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"

#include <QDate>

namespace hostra::partners {

namespace {

// Numberings per add: each failed claim means another terminal has just
// taken the number.
constexpr int kAddAttempts = 5;

QString Para(const char16_t* name)
{
    return ParaTexts().Text(QString::fromUtf16(name));
}

void PrepareStore(ProtocolApi& api, const QString& database)
{
    // Both exist after the first save; the answers are not needed.
    api.CreateDatabase(database);
    api.CreateItem(database, kCustomerItem, QString());
}

}  // namespace

NumberRange CustomerNumberRange()
{
    // With the prefix 931 the keys run from 93100001 to 93120000, the last one included.
    return {kCustomerPrefix, 5, 20000, true};
}

QString CustomerDatabase()
{
    return Para(u"TdxxLj") + Para(u"Tdxx");
}

QString CustomerRecentDatabase()
{
    return Para(u"TdxxLj") + QStringLiteral("最近访问记录.RVL");
}

QString CustomerRecentItem(const QString& userName)
{
    return SafeFileName(userName) + QStringLiteral("最近访问记录");
}

const QStringList& CustomerTags()
{
    static const QStringList tags = {
        QStringLiteral("编号"),     QStringLiteral("简码"),     QStringLiteral("链接"),     QStringLiteral("单位名称"),
        QStringLiteral("联系人"),   QStringLiteral("手机"),     QStringLiteral("电话"),     QStringLiteral("传真"),
        QStringLiteral("状态"),     QStringLiteral("地址"),     QStringLiteral("所在地区"), QStringLiteral("简介"),
        QStringLiteral("邮政编码"), QStringLiteral("邮箱"),     QStringLiteral("法人代表"), QStringLiteral("纳税号"),
        QStringLiteral("注册资金"), QStringLiteral("建立日期"), QStringLiteral("操作员")};
    return tags;
}

bool IsCustomerKey(const QString& number)
{
    // Three characters of prefix and five digits make 8; another width in CustomerNumberRange
    // needs a change here too.
    return number.size() == 8 && tavo::IsValidTagName(number);
}

QString BuildCustomerRecord(const QString& stored, const CustomerFields& fields)
{
    // The stored value as read (callers pass "" for a record not there): its
    // text, verdict marks included, is data.
    QString text = stored;
    // Each round works on the text of the one before, so stored elements outside CustomerTags stay
    // in the record.
    for (const QString& tag : CustomerTags()) {
        QString value = fields.value(tag);
        if (tag == kCustomerDateTag) {
            // Single digits are accepted and padded: "2024-3-5" becomes "2024-03-05". A text that
            // is no date goes on as typed.
            const QDate date = QDate::fromString(value.trimmed(), QStringLiteral("yyyy-M-d"));
            if (date.isValid())
                value = date.toString(QStringLiteral("yyyy-MM-dd"));
        }
        text = tavo::ClientTag::SetTagValue(text, tag, tavo::SanitizeFieldText(value));
    }
    return text;
}

WriteScope CustomerCardScope()
{
    return {QStringLiteral("customer"), QString()};
}

const AddKind& CustomerAddKind()
{
    static const AddKind kind{QStringLiteral("客户"), QStringLiteral("单位名称"),
                              {kCustomerNumberTag, QStringLiteral("简码"), kCustomerDateTag, kCustomerOperatorTag}};
    return kind;
}

namespace {

// valueOf must bear repeated calls: it is offered with an empty key while an earlier add is
// settled, as no number is chosen yet, and called again for each number about to be claimed.
CustomerSave AddNumbered(ProtocolApi& api, LoginState& login, const std::function<QString(const QString& key)>& valueOf,
                         UnconfirmedWrites* pending, std::optional<EarlierAdd>& earlier)
{
    const QString database = CustomerDatabase();
    // An earlier add whose answer was lost is settled before any number is
    // claimed: still unknown, nothing is claimed.
    if (const std::optional<NumberClaim> kept = SettleKeptAdd(api, database, kCustomerItem, pending,
                                                              CustomerAddKind(), [&] { return valueOf(QString()); }, earlier))
        return {CustomerSave::Outcome::Unconfirmed, kept->key};
    bool prepared = false;
    for (int attempt = 0; attempt < kAddAttempts; ++attempt) {
        const FreeNumber free = FirstFreeNumber(api, database, kCustomerItem, CustomerNumberRange());
        if (free.outcome == FreeNumber::Outcome::Exhausted)
            return {CustomerSave::Outcome::Exhausted, {}};
        if (free.outcome != FreeNumber::Outcome::Found)
            return {};
        // Waits until a free number was found, so a failed search or a full range creates nothing,
        // and later attempts do not repeat it.
        if (!prepared) {
            PrepareStore(api, database);
            prepared = true;
        }
        // The number must still be free just before it is claimed.
        const ReadOutcome stored = ReadChecked(api, database, kCustomerItem, free.number).outcome;
        if (stored == ReadOutcome::Failed)
            return {};
        // A number taken since the search costs one of the kAddAttempts; the next search sees the
        // store as it is then.
        if (stored == ReadOutcome::Found)
            continue;
        const QString value = valueOf(free.number);
        switch (ClaimRecordKey(api, login, database, kCustomerItem, free.number, value)) {
        case ClaimResult::Claimed: return {CustomerSave::Outcome::Saved, free.number};
        case ClaimResult::Taken: continue;
        case ClaimResult::Unknown:
            // The record may or may not be stored, so trying another number could add the customer
            // twice. The kept claim lets the next add find out first.
            if (pending)
                pending->keep({database, kCustomerItem, free.number, value, QString()}, KeptOperation::Claim,
                              QString(), AddRetryDigest(CustomerAddKind(), value));
            return {CustomerSave::Outcome::Unconfirmed, free.number};
        case ClaimResult::Failed: return {};
        }
    }
    // Every attempt lost its number; the caller gets the same default result as after a failed
    // read.
    return {};
}

}  // namespace

CustomerSave AddCustomer(ProtocolApi& api, LoginState& login, const std::function<QString(const QString& key)>& valueOf,
                         UnconfirmedWrites* pending)
{
    // AddNumbered returns from many places, so what it learns about an earlier add comes back
    // separately and is attached to whatever outcome it gave.
    std::optional<EarlierAdd> earlier;
    CustomerSave saved = AddNumbered(api, login, valueOf, pending, earlier);
    saved.earlier = earlier;
    return saved;
}

CustomerSave ModifyCustomer(ProtocolApi& api, const QString& key,
                            const std::function<QString(const QString& stored)>& build, UnconfirmedWrites* pending)
{
    // Rejected before the server is touched, so a malformed key creates nothing.
    if (!IsCustomerKey(key))
        return {};
    const QString database = CustomerDatabase();
    // A save of this card whose outcome is not known is read first; the
    // save then writes over what stands.
    if (pending && pending->find(database, kCustomerItem, key) &&
        pending->settle(api, database, kCustomerItem, key)->state == WriteState::Unknown)
        return {CustomerSave::Outcome::Unconfirmed, key};
    PrepareStore(api, database);
    const CheckedRead stored = ReadChecked(api, database, kCustomerItem, key);
    // A failed read must not pass for a missing card: build would start from an empty text and the
    // write would drop what is stored.
    if (stored.outcome == ReadOutcome::Failed)
        return {};
    const QString before = stored.outcome == ReadOutcome::Found ? stored.value : QString();
    const QString value = build(before);
    const WriteSettlement settled = WriteSettled(api, database, kCustomerItem, key, value, before);
    if (settled.written())
        return {CustomerSave::Outcome::Saved, key};
    if (settled.state == WriteState::Unknown) {
        // Kept with the text that stood before, so that the next change of this key settles it
        // before writing.
        if (pending)
            pending->keep({database, kCustomerItem, key, value, before});
        return {CustomerSave::Outcome::Unconfirmed, key};
    }
    return {};
}

}  // namespace hostra::partners

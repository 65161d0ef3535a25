/*
 * Turns folio accounts into the rows, captions and title of a balance list and decides which
 * accounts belong in it. The caller reads the limit once and passes it to both the title and the
 * filter; no value means no limit.
 */
#include "client/folios/rules/BalanceList.h"

#include "shared/text/TaggedText.h"

namespace hostra::folios {

namespace {

// The sum of one element over a kind's entries; "" for a kind without any.
QString KindSum(const FolioAccount& account, ChargeKind kind, const QString& element)
{
    const QList<ChargeEntry>& entries = account.entries(kind);
    if (entries.isEmpty())
        return QString();
    tavo::Money sum;
    for (const ChargeEntry& entry : entries) {
        // If an addition yields no value, the cell stays blank instead of showing a partial sum.
        const std::optional<tavo::Money> next = sum.plus(tavo::Money::Read(tavo::GetTagValue(entry.record, element)));
        if (!next)
            return QString();
        sum = *next;
    }
    return sum.toString();
}

}  // namespace

const QStringList& BalanceListCaptions()
{
    // Thirteen captions in the order BalanceRow appends its cells; change both together.
    static const QStringList captions = QString::fromUtf16(u"结账号,房间号,客人姓名,电话号码,房费类,餐饮娱乐,宽带网络,"
                                                           u"电话费,客房服务,总消费,总信用额,总实收额,信用余额")
                                            .split(QLatin1Char(','));
    return captions;
}

std::optional<tavo::Money> ReadBalanceLimit(const QString& text)
{
    // Empty text means no limit, which differs from a limit of 0.
    if (text.isEmpty())
        return std::nullopt;
    return tavo::Money::Read(text);
}

QString BalanceListCaption(const std::optional<tavo::Money>& limit, const QDate& day)
{
    const QString list = QStringLiteral("记账号费用金额清单（") + day.toString(QStringLiteral("yyyy-MM-dd")) +
                         QStringLiteral("）");
    return limit ? QStringLiteral("信用额小于") + limit->toString() + list : list;
}

QStringList BalanceRow(const FolioAccount& account, const QString& roomPhone)
{
    const DefaultGuest guest = account.defaultGuest();
    QStringList row{account.folio(), guest.room, guest.guest, roomPhone};
    if (!account.complete()) {
        // What was read is no account to settle on.
        while (row.size() < kBalanceCol)
            row.append(QString());
        row.append(kBalanceUnreadable);
        return row;
    }
    const QString amount = QStringLiteral("金额");
    for (const ChargeKind kind : {ChargeKind::RoomFee, ChargeKind::Catering, ChargeKind::Broadband,
                                  ChargeKind::Telephone, ChargeKind::RoomService})
        row.append(KindSum(account, kind, amount));
    row.append(account.charges().toString());
    // Without deposit entries both cells are blank, not zero.
    const bool deposits = !account.entries(ChargeKind::Deposit).isEmpty();
    row.append(deposits ? account.credit().toString() : QString());
    row.append(deposits ? account.received().toString() : QString());
    row.append(account.balance().toString());
    return row;
}

bool BalanceListed(const FolioAccount& account, const std::optional<tavo::Money>& limit)
{
    // An unreadable account is listed under any limit, and its balance is not compared. With a
    // limit of 100, a balance of 100 is listed and 100.01 is not.
    return !limit || !account.complete() || account.balance() <= *limit;
}

}  // namespace hostra::folios

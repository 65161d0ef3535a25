#include "client/folios/rules/PostingChecks.h"

#include "client/common/rules/Calculator.h"
#include "client/common/rules/ReadChecked.h"
#include "client/folios/rules/ChargeKind.h"
#include "client/folios/rules/FolioPaths.h"
#include "shared/text/TaggedText.h"
#include "client/frontdesk/rules/FolioNumber.h"
#include "shared/text/TextUtil.h"

namespace hostra::folios {

QString FolioTextError(const QString& text)
{
    if (!FolioNumber::hasLength(text))
        return QStringLiteral("结账号错误");
    if (!FolioNumber::valid(text))
        return QStringLiteral("结账号位数错误或含有数字以外的字符");
    return QString();
}

std::optional<tavo::Money> ReadAmount(const QString& text)
{
    if (tavo::TrimBlanks(text).isEmpty())
        return tavo::Money();
    try {
        return tavo::Money::FromCalculated(CalcSub::CalcExpression(text));
    } catch (const CalcError&) {
        return std::nullopt;
    }
}

PostingRefusal CheckPosting(ProtocolApi& api, const LoginSession& session, const QString& folio)
{
    if (!session.hasRight(kPostingRight))
        return PostingRefusal::NoRight;
    if (!FolioNumber::valid(folio))
        return PostingRefusal::NotOpen;
    const CheckedRead read = ReadChecked(api, FolioRegisterDb(), kRegisterItem, folio);
    switch (read.outcome) {
    case ReadOutcome::Failed:
        return PostingRefusal::Unknown;
    case ReadOutcome::Missing:
        return PostingRefusal::NotOpen;
    case ReadOutcome::Found:
        break;
    }
    // An emptied register record is a folio that holds nothing any more.
    return tavo::TrimBlanks(read.value).isEmpty() ? PostingRefusal::NotOpen : PostingRefusal::None;
}

PostingRefusal CheckClaimedPosting(FolioClaims& claims, const LoginSession& session, const QString& folio)
{
    if (!session.hasRight(kPostingRight))
        return PostingRefusal::NoRight;
    if (!FolioNumber::valid(folio))
        return PostingRefusal::NotOpen;
    switch (claims.take({folio})) {
    case ClaimTake::Taken:
        break;
    case ClaimTake::Busy:
        return PostingRefusal::Busy;
    case ClaimTake::Failed:
    case ClaimTake::CannotCompare:
        return PostingRefusal::NoClaim;
    }
    const PostingRefusal refusal = CheckPosting(claims.api(), session, folio);
    if (refusal != PostingRefusal::None)
        claims.release();
    return refusal;
}

tavo::Money GuaranteeHeld(const FolioAccount& account)
{
    tavo::Money held;
    for (const ChargeEntry& entry : account.entries(ChargeKind::Deposit)) {
        const QString kind = tavo::TrimBlanks(tavo::GetTagValue(entry.record, QStringLiteral("信用保证种类")));
        // What a settlement itself enters pays; it holds nothing: its
        // discount and a group's signature and discount are credited as
        // what the folio was paid (CheckoutCommit::PaymentEntries).
        if (kind == kCheckoutDiscountDeposit || kind == kGroupSettlementDeposit || kind == kGroupDiscountDeposit)
            continue;
        held = held.plus(tavo::Money::Parse(tavo::GetTagValue(entry.record, QStringLiteral("信用金额")))
                             .value_or(tavo::Money()))
                   .value_or(held);
    }
    return held;
}

bool SettledAccount(const FolioAccount& account) { return account.balance() == GuaranteeHeld(account); }

PostingStanding ReadFolioStanding(ProtocolApi& api, const QString& folio)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        const CheckedRead read = ReadChecked(api, FolioRegisterDb(), kRegisterItem, folio);
        if (read.outcome == ReadOutcome::Failed)
            continue;
        if (read.outcome == ReadOutcome::Found && !tavo::TrimBlanks(read.value).isEmpty())
            return FolioStanding::Open;
        // Settled after the entry was written: when the settlement's due
        // held the entry (its account read after the entry stood), the
        // account balances with it, and the entry stays as paid. Money taken
        // in or a charge the due did not hold leaves it off balance.
        FolioAccount account(api);
        if (!account.load(folio))
            return FolioStanding::Unknown;
        return SettledAccount(account) ? PostingStanding(FolioStanding::Open, true) : FolioStanding::Closed;
    }
    return FolioStanding::Unknown;
}

}  // namespace hostra::folios

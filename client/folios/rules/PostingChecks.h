// What a posting or a deletion on a folio checks before it writes: the folio
// text, the amounts typed into the panel, and, right before the write, the
// operator's right to post and that the folio is still open.
#pragma once

#include "client/common/rules/FolioClaims.h"
#include "client/core/LoginSession.h"
#include "client/core/ProtocolApi.h"
#include "client/folios/rules/ChargeLedger.h"
#include "client/folios/rules/FolioAccount.h"
#include "shared/text/Money.h"

#include <QString>

#include <optional>

namespace hostra::folios {

inline const QString kMissingInputTitle = QStringLiteral("缺少必须输入的项目");
inline const QString kBadAmountMessage = QStringLiteral("金额不是有效的算式");
inline const QString kPostingRight = QStringLiteral("签单记账");
inline const QString kNoPostingRightMessage = QStringLiteral("您无权签单记账！");
inline const QString kNoPostingRightTitle = QStringLiteral("请联系管理员");
inline const QString kFolioNotOpenMessage = QStringLiteral("结账号已结清或不存在");

// "" for twelve digits; else "结账号错误" for any other length and
// "结账号位数错误或含有数字以外的字符" for a character that is no digit.
QString FolioTextError(const QString& text);

// An amount field: the arithmetic typed (full-width digits, operators and
// brackets included) worked out and rounded to cents; 0 for an empty field.
// std::nullopt when the text does not evaluate or is past the money range.
std::optional<tavo::Money> ReadAmount(const QString& text);

enum class PostingRefusal {
    None,
    NoRight,  // the operator lacks 签单记账
    NotOpen,  // the folio is not in the register (settled, or never opened)
    Unknown,  // the register could not be read: nothing may be written
    Busy,     // another desk holds the folio's claim (told as FolioBusyMessage)
    NoClaim,  // the claim could not be taken (no answer, or told: the server does not compare)
};

// The session's right, then the folio's register record as it stands now.
PostingRefusal CheckPosting(ProtocolApi& api, const LoginSession& session, const QString& folio);
// For a deposit or credit and for deleting an entry, which decide on the
// folio's standing: the session's right, then the folio's claim taken, then
// CheckPosting under it through the claims' procedures (which the write
// that follows goes through too). The claim is held by `claims` until it is
// given back; a refusal holds nothing.
PostingRefusal CheckClaimedPosting(FolioClaims& claims, const LoginSession& session, const QString& folio);

// Told when a posting found the folio settled at another desk after its
// entry was written: the entry left the folio again.
inline const QString kClosedMeanwhileMessage = QStringLiteral("结账号已在其他工作站结清，费用没有记入");
// Told when such an entry could not be taken out again.
inline const QString kPostedOnClosedMessage = QStringLiteral("费用已记入已结清的结账号，请处理");

// The credit guarantees the folio's deposits hold (信用金额 of every deposit
// but the payment entries a settlement makes: 结账折扣, 团队结算 and
// 团队折扣): what a settled account keeps as its balance.
tavo::Money GuaranteeHeld(const FolioAccount& account);
// A settled account stands at its guarantees: it owes nothing and holds no
// money beyond them.
bool SettledAccount(const FolioAccount& account);

// Whether a posting's entry, once written, may stand in the folio
// (ChargeLedger::SaveBills asks it then): Open while the register holds the
// folio. A folio missing from the register, or whose record is empty, is
// Closed, unless a settlement closed it after the entry stood and its due
// held the entry: the closed account then balances to its guarantees
// exactly with it, and the entry stays as paid (Open). Anything else on the
// account (a deposit, a reversal, a charge the due did not hold) leaves it
// off balance: Closed, and the entry comes out. Unknown when a read failed
// twice. Open for a settled folio says so (settledWithIt): its settlement
// may have written the entry's journal copy.
PostingStanding ReadFolioStanding(ProtocolApi& api, const QString& folio);

}  // namespace hostra::folios

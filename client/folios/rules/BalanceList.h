// The balance list of open folios: one row per folio, computed from the
// folio's own account (never from the fee window on screen), with its room,
// guest and room telephone, its sums by kind, its totals and its balance, and
// the limit that keeps only the folios whose balance has fallen to it.
#pragma once

#include "client/folios/rules/FolioAccount.h"
#include "shared/text/Money.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

namespace hostra::folios {

// Told when the open folios could not be listed: no list is made.
inline const QString kBalanceListUnread = QStringLiteral("结账号清单读取失败，余额清单没有生成，请重试！");
// Shown as the balance of a folio whose account could not be read whole.
inline const QString kBalanceUnreadable = QStringLiteral("读取失败");
// The column of the folio number and of the balance.
inline constexpr int kBalanceFolioCol = 0;
inline constexpr int kBalanceCol = 12;

// 结账号 房间号 客人姓名 电话号码 房费类 餐饮娱乐 宽带网络 电话费 客房服务 总消费
// 总信用额 总实收额 信用余额.
const QStringList& BalanceListCaptions();

// The limit typed: none for an empty text, else its leading number (letters
// count 0.00).
std::optional<tavo::Money> ReadBalanceLimit(const QString& text);

// "信用额小于" & limit & "记账号费用金额清单（" & day & "）", or without a
// limit "记账号费用金额清单（" & day & "）".
QString BalanceListCaption(const std::optional<tavo::Money>& limit, const QDate& day);

// The row of a loaded account: a kind without entries leaves its column
// empty (the deposits both of theirs); an account that could not be read
// whole shows no amounts and kBalanceUnreadable as its balance.
QStringList BalanceRow(const FolioAccount& account, const QString& roomPhone);

// Listed: every folio without a limit, one that could not be read whole in
// any case, else one whose balance is at most the limit.
bool BalanceListed(const FolioAccount& account, const std::optional<tavo::Money>& limit);

}  // namespace hostra::folios

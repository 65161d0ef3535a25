// The supplier's credit block and product block, which the credit and
// product dialogs hand back to the card and the card stores with the
// supplier; and the quick-phrase lines a dialog builds from a category.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace hostra::partners {

inline const QString kProductInfoTag = QStringLiteral("产品信息");

// The credit block's tags in the order the dialog builds it: 信用等级,
// 发货控制额度, 结账控制额度, 账务余额, 销售余额, 结账余额.
const QStringList& CreditTags();

// The credit block from the dialog's texts by tag: each tag set in order
// with its text made harmless; an empty text leaves its tag out, so an
// all-empty dialog gives an empty block.
QString BuildCreditBlock(const QHash<QString, QString>& values);

// The product block: 产品信息 holding the text, made harmless; "" for an
// empty text.
QString BuildProductBlock(const QString& text);

// QuickPhraseEntry lines (内容,编号,快捷键) of a category's text: the entries
// 记录01, 记录02, ... in order up to the first one that is missing (at most
// 2000); an entry without 编号 or 内容 gives no line. Field values are taken
// without surrounding blanks (the category editor stores an empty field as
// one blank).
QStringList QuickPhraseLines(const QString& categoryText);

}  // namespace hostra::partners

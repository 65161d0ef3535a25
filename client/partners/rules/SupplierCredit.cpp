/*
 * Plain text work with no server calls: dialog values go in, tagged blocks or comma-joined lines
 * come out, and CreditTags fixes both what enters the credit block and in which order.
 */
#include "client/partners/rules/SupplierCredit.h"

#include "client/common/rules/CategoryRules.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"

namespace hostra::partners {

const QStringList& CreditTags()
{
    static const QStringList tags = {QStringLiteral("信用等级"), QStringLiteral("发货控制额度"),
                                     QStringLiteral("结账控制额度"), QStringLiteral("账务余额"),
                                     QStringLiteral("销售余额"), QStringLiteral("结账余额")};
    return tags;
}

QString BuildCreditBlock(const QHash<QString, QString>& values)
{
    QString block;
    // Driven by the tag list, not by the hash: a key in values that is not one of these tags is
    // dropped, and a missing one reads as empty.
    for (const QString& tag : CreditTags())
        block = tavo::ClientTag::SetTagValue(block, tag, tavo::SanitizeFieldText(values.value(tag)));
    return block;
}

QString BuildProductBlock(const QString& text)
{
    return tavo::ClientTag::SetTagValue(QString(), kProductInfoTag, tavo::SanitizeFieldText(text));
}

QStringList QuickPhraseLines(const QString& categoryText)
{
    QStringList lines;
    for (int i = 1; i <= kMaxCategoryEntries; ++i) {
        const QString entry = tavo::GetTagValue(categoryText, CategoryEntryName(i));
        if (entry.isEmpty())
            break;
        const QString content = tavo::TrimSpaces(tavo::GetTagValue(entry, QStringLiteral("内容")));
        const QString number = tavo::TrimSpaces(tavo::GetTagValue(entry, QStringLiteral("编号")));
        const QString code = tavo::TrimSpaces(tavo::GetTagValue(entry, QStringLiteral("快捷键")));
        if (content.isEmpty() || number.isEmpty())
            continue;
        // 快捷键 may be empty, and the line then ends in a comma: content A with number 3 gives
        // "A,3,".
        lines.append(content + QLatin1Char(',') + number + QLatin1Char(',') + code);
    }
    return lines;
}

}  // namespace hostra::partners

/*
 * Turns each GBK double-byte character into one letter by its position in a fixed table.
 */
#include "client/common/rules/PinyinInitials.h"

#include "client/common/rules/PinyinTable.h"
#include "shared/text/WireCodec.h"

namespace hostra {

const QString& GetPinyinTable()
{
    static const QString table = QString::fromLatin1(kPinyinTableText, kPinyinTableSize);
    return table;
}

QString GetPinyinInitials(const QString& text)
{
    const QString& table = GetPinyinTable();
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const quint16 code = tavo::GbkCodeOf(c);
        if (code == 0) {
            out += c;
            continue;
        }
        // Each lead byte spans 96 places, counted from 1: 0xB0A1 gives 1, the table's first
        // letter, and 0xB1A1 gives 97.
        const int p = ((code >> 8) - 0xB0) * 96 + ((code & 0xFF) - 0xA0);
        out += (p >= 1 && p <= kPinyinTableSize) ? table.at(p - 1) : QChar(u'Z');
    }
    return out;
}

}  // namespace hostra

#include "shared/text/WireCodec.h"

#include <QStringDecoder>
#include <array>
#include <memory>

namespace tavo {

namespace {

// Both directions of the two-byte GBK table, built once from the system's GBK
// converter: every lead 0x81..0xFE with every trail 0x40..0xFE.
struct GbkTables {
    std::array<char16_t, 65536> toUnicode{};  // code -> character, 0 = undefined
    std::array<quint16, 65536> toCode{};      // character -> code, 0 = none

    GbkTables()
    {
        QStringDecoder decoder("GBK", QStringConverter::Flag::Stateless);
        Q_ASSERT(decoder.isValid());
        char pair[2];
        for (int lead = 0x81; lead <= 0xFE; ++lead) {
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                if (trail == 0x7F)
                    continue;
                pair[0] = char(lead);
                pair[1] = char(trail);
                const QString s = decoder.decode(QByteArrayView(pair, 2));
                if (s.size() != 1 || s.at(0) == QChar::ReplacementCharacter || s.at(0).unicode() < 0x80)
                    continue;
                const quint16 code = quint16(lead << 8 | trail);
                const char16_t ch = s.at(0).unicode();
                toUnicode[code] = ch;
                if (toCode[ch] == 0)
                    toCode[ch] = code;
            }
        }
    }
};

const GbkTables& Tables()
{
    static const std::unique_ptr<GbkTables> tables = std::make_unique<GbkTables>();
    return *tables;
}

}  // namespace

quint16 GbkCodeOf(QChar c)
{
    if (c.unicode() < 0x80)
        return 0;
    return Tables().toCode[c.unicode()];
}

QChar GbkCharOf(quint8 lead, quint8 trail)
{
    const char16_t ch = Tables().toUnicode[quint16(lead << 8 | trail)];
    return ch ? QChar(ch) : QChar(QChar::ReplacementCharacter);
}

QByteArray EncodeWireText(QStringView text)
{
    const GbkTables& t = Tables();
    QByteArray out;
    out.reserve(text.size() * 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u < 0x80) {
            out.append(char(u));
            continue;
        }
        const quint16 code = t.toCode[u];
        if (code == 0) {
            out.append('?');
            // A surrogate pair is one character: one "?" for both halves.
            if (QChar::isHighSurrogate(u) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                ++i;
            continue;
        }
        out.append(char(code >> 8));
        out.append(char(code & 0xFF));
    }
    return out;
}

QString WireDecoder::feed(const QByteArray& bytes)
{
    const GbkTables& t = Tables();
    QString out;
    out.reserve(bytes.size());
    for (const char raw : bytes) {
        const quint8 b = quint8(raw);
        if (m_lead != 0) {
            const quint8 lead = m_lead;
            m_lead = 0;
            if (b >= 0x40) {
                const char16_t ch = t.toUnicode[quint16(lead << 8 | b)];
                out.append(ch ? QChar(ch) : QChar(QChar::ReplacementCharacter));
                continue;
            }
            // A lead byte followed by a byte below 0x40 is dropped.
        }
        if (b >= 0x80)
            m_lead = b;
        else if (b != 0)
            out.append(QChar(b));
    }
    return out;
}

QString DecodeGbk(const QByteArray& bytes)
{
    WireDecoder decoder;
    return decoder.feed(bytes);
}

int GbkDisplayWidth(QStringView text)
{
    int width = 0;
    for (const QChar c : text)
        width += GbkCodeOf(c) != 0 ? 2 : 1;
    return width;
}

}  // namespace tavo

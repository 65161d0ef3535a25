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

// Both directions work on runs: a run of ASCII is copied in one tight loop,
// and only the other characters go through the table, into a buffer sized
// for the worst case and cut to length at the end.
QByteArray EncodeWireText(QStringView text)
{
    const GbkTables& t = Tables();
    const char16_t* src = text.utf16();
    const qsizetype n = text.size();
    QByteArray out(n * 2, Qt::Uninitialized);
    char* o = out.data();
    qsizetype i = 0;
    while (i < n) {
        while (i < n && src[i] < 0x80)
            *o++ = char(src[i++]);
        while (i < n && src[i] >= 0x80) {
            const char16_t u = src[i++];
            const quint16 code = t.toCode[u];
            if (code != 0) {
                *o++ = char(code >> 8);
                *o++ = char(code & 0xFF);
                continue;
            }
            *o++ = '?';
            // A surrogate pair is one character: one "?" for both halves.
            if (QChar::isHighSurrogate(u) && i < n && QChar::isLowSurrogate(src[i]))
                ++i;
        }
    }
    out.truncate(o - out.constData());
    return out;
}

QString WireDecoder::feed(const QByteArray& bytes)
{
    QString out;
    decodeInto(out, bytes);
    return out;
}

void WireDecoder::decodeInto(QString& out, QByteArrayView bytes, qsizetype extraCapacity)
{
    const GbkTables& t = Tables();
    const auto* in = reinterpret_cast<const quint8*>(bytes.data());
    const qsizetype n = bytes.size();
    const qsizetype start = out.size();
    // At most one character per byte.
    out.resize(start + n + extraCapacity);
    char16_t* o = reinterpret_cast<char16_t*>(out.data()) + start;
    char16_t* const first = o;
    qsizetype i = 0;
    if (m_lead != 0 && n > 0) {
        const quint8 lead = m_lead;
        m_lead = 0;
        if (in[0] >= 0x40) {
            const char16_t ch = t.toUnicode[quint16(lead << 8 | in[0])];
            *o++ = ch ? ch : char16_t(QChar::ReplacementCharacter);
            i = 1;
        }
        // A lead byte followed by a byte below 0x40 is dropped.
    }
    while (i < n) {
        while (i < n && in[i] < 0x80 && in[i] != 0)
            *o++ = char16_t(in[i++]);
        if (i >= n)
            break;
        const quint8 b = in[i++];
        if (b == 0)
            continue;
        if (i >= n) {
            m_lead = b;  // completed by the next arrival
            break;
        }
        if (in[i] >= 0x40) {
            const char16_t ch = t.toUnicode[quint16(b << 8 | in[i++])];
            *o++ = ch ? ch : char16_t(QChar::ReplacementCharacter);
        }
        // else: the lead is dropped and the byte below 0x40 taken alone.
    }
    const qsizetype length = start + (o - first);
    // Cut to length but keep the room asked for (resize keeps the capacity).
    out.resize(length);
}

QString DecodeGbk(QByteArrayView bytes, qsizetype extraCapacity)
{
    WireDecoder decoder;
    QString out;
    decoder.decodeInto(out, bytes, extraCapacity);
    return out;
}

int GbkDisplayWidth(QStringView text)
{
    int width = 0;
    for (const QChar c : text)
        width += GbkCodeOf(c) != 0 ? 2 : 1;
    return width;
}

}  // namespace tavo

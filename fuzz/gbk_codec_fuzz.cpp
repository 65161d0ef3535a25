// The wire decoder keeps one pending lead byte between arrivals: however the
// bytes are split, the text must be the same. Encoding text and decoding it
// back gives the text, with "?" for what GBK lacks and no zero characters.
#include "fuzz/FuzzText.h"

#include <cstdlib>

using namespace tavo;

namespace {

// What the encoder promises: ASCII and GBK characters survive, a character
// GBK lacks (a surrogate pair counting once) becomes "?", NUL is dropped on
// the way back.
QString Expected(const QString& text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.unicode() == 0)
            continue;
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += QLatin1Char('?');
            ++i;
        } else if (c.unicode() < 0x80 || GbkCodeOf(c) != 0) {
            out += c;
        } else {
            out += QLatin1Char('?');
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const QByteArray bytes = fuzz::TakeBytes(in, 4096);

    WireDecoder whole;
    const QString once = whole.feed(bytes);

    WireDecoder split;
    QString pieces;
    qsizetype at = 0;
    while (at < bytes.size()) {
        // Once the input is used up, the rest arrives at once.
        const qsizetype rest = bytes.size() - at;
        const qsizetype n = in.remaining_bytes() > 0 ? in.ConsumeIntegralInRange<qsizetype>(0, rest) : rest;
        pieces += split.feed(bytes.mid(at, n));
        at += n;
    }
    if (pieces != once || split.pendingLead() != whole.pendingLead())
        std::abort();

    // A text of arbitrary UTF-16 units, including lone surrogates.
    const std::u16string units = [&] {
        std::u16string u;
        while (in.remaining_bytes() >= 2)
            u.push_back(in.ConsumeIntegral<char16_t>());
        return u;
    }();
    const QString text = QString::fromUtf16(units.data(), qsizetype(units.size()));
    WireDecoder back;
    if (back.feed(EncodeWireText(text)) != Expected(text) || back.pendingLead() != 0)
        std::abort();
    if (DecodeGbk(EncodeWireText(text)) != Expected(text))
        std::abort();
    return 0;
}

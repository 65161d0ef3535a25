/*
 * Checks the GBK wire codec both ways: text to bytes through EncodeWireText, bytes to text through
 * DecodeGbk and the stateful WireDecoder, and the column width beside them. The decoder carries
 * one unpaired lead byte from one feed to the next, so pieces must be fed in order to one object.
 * Fixed cases state the rules; a random comparison then holds the codec to a plain reference that
 * applies them unit by unit.
 */
#include "shared/text/WireCodec.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace tavo;

TEST(WireCodec, EncodesBySendingRule)
{
    EXPECT_EQ(EncodeWireText(u"中"), QByteArray("\xD6\xD0"));
    EXPECT_EQ(EncodeWireText(u"A\r\n"), QByteArray("A\r\n"));
    EXPECT_EQ(EncodeWireText(u""), QByteArray());
    EXPECT_EQ(EncodeWireText(u"😀x"), QByteArray("?x"));  // outside GBK
    EXPECT_EQ(EncodeWireText(u"＜"), QByteArray("\xA3\xBC"));
}

TEST(WireCodec, DecoderKeepsLeadByteAcrossArrivals)
{
    WireDecoder d;
    EXPECT_EQ(d.feed(QByteArray("a\xD6")), "a");
    EXPECT_EQ(d.pendingLead(), 0xD6);
    // The literal is split because "\xD0b" would read the b as a third hex digit.
    EXPECT_EQ(d.feed(QByteArray("\xD0" "b")), QString::fromUtf8("中b"));
    EXPECT_EQ(d.pendingLead(), 0);
}

TEST(WireCodec, DecoderPairRule)
{
    // A lead byte pairs only with a byte of 0x40 or more. After D6, the 0D is too low, so D6 is
    // dropped and 0D stands for itself. Arrays holding a zero byte need an explicit length, or
    // they would end there.
    struct Case { QByteArray bytes; QString text; } cases[] = {
        {QByteArray("\xD6\r\n"), "\r\n"},              // lead then line break: lead dropped
        {QByteArray("a\0b", 3), "ab"},                 // zero byte disappears
        {QByteArray("\xD6\xD0\xCE\xC4"), QString::fromUtf8("中文")},
        {QByteArray("\x81\x40"), QString::fromUtf8("丂")},  // trail byte 0x40..0x7E
        {QByteArray("\xD6\x00\x41", 3), "A"},          // lead, zero: both vanish
    };
    for (const Case& c : cases) {
        WireDecoder d;
        EXPECT_EQ(d.feed(c.bytes), c.text) << c.bytes.toHex().toStdString();
    }
}

TEST(WireCodec, TrailBelow0x7FRoundTrips)
{
    // Characters outside GB2312 have second bytes in 0x40..0x7E; all of them
    // must survive encoding and decoding.
    int checked = 0;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0x7E; ++trail) {
            const QChar c = GbkCharOf(quint8(lead), quint8(trail));
            if (c == QChar(QChar::ReplacementCharacter))
                continue;
            const QByteArray b = EncodeWireText(QString(c));
            ASSERT_EQ(b, QByteArray(1, char(lead)) + char(trail)) << lead << " " << trail;
            ASSERT_EQ(DecodeGbk(b), QString(c));
            ++checked;
        }
    }
    // The loops visit 126 * 63 = 7938 pairs and skip undefined ones. Without this count the test
    // would pass even if every pair were skipped.
    EXPECT_GT(checked, 6000);
    EXPECT_EQ(EncodeWireText(QString::fromUtf8("丂")), QByteArray("\x81\x40"));
}

TEST(WireCodec, EveryByteSplitOfAMixedTextDecodesWhole)
{
    const QString text = QString::fromUtf8("<命令>读取记录</命令>\r\nabc 客房");
    const QByteArray bytes = EncodeWireText(text);
    // Both ends are included, so an empty first and an empty second arrival are tried too.
    for (int cut = 0; cut <= bytes.size(); ++cut) {
        WireDecoder d;
        QString got = d.feed(bytes.left(cut));
        got += d.feed(bytes.mid(cut));
        EXPECT_EQ(got, text) << cut;
    }
}

TEST(WireCodec, DisplayWidthCountsGbkBytes)
{
    EXPECT_EQ(GbkDisplayWidth(u"１a"), 3);
    EXPECT_EQ(GbkDisplayWidth(u"房号"), 4);
    // The width differs from the sent length here: EncodeWireText sends a single "?" for the same
    // pair.
    EXPECT_EQ(GbkDisplayWidth(u"😀"), 2);  // two units GBK lacks count 1 each
}

// The run-wise codec against the rules applied one unit at a time, on random
// mixes of ASCII, zero bytes, lead bytes before low bytes, undefined pairs,
// characters GBK lacks and surrogate pairs, cut at random places.
TEST(WireCodec, RunsGiveWhatTheRulesGiveUnitByUnit)
{
    QRandomGenerator rng(77);
    auto decodeByRule = [](const QByteArray& bytes, quint8& lead) {
        QString out;
        for (const char raw : bytes) {
            const quint8 b = quint8(raw);
            if (lead != 0) {
                const quint8 l = lead;
                lead = 0;
                // A lower byte falls through with the lead already cleared and is judged on its
                // own.
                if (b >= 0x40) {
                    out += GbkCharOf(l, b);
                    continue;
                }
            }
            if (b >= 0x80)
                lead = b;
            else if (b != 0)
                out += QChar(b);
        }
        return out;
    };
    const char16_t units[] = {u'a', u'<', u'\r', 0, u'中', u'文', 0x0E01, 0xD83D, 0xDE00, 0xDE00, u'€', u'＜'};
    for (int round = 0; round < 2000; ++round) {
        QByteArray bytes;
        const int n = rng.bounded(40);
        // About 7 bytes in 16 fall below 0x40 (1/4 + 3/4 * 1/4), so broken pairs come up often.
        for (int i = 0; i < n; ++i)
            bytes += char(rng.bounded(4) == 0 ? rng.bounded(0x40) : rng.bounded(256));
        const int cut = rng.bounded(n + 1);
        quint8 lead = 0;
        QString expected = decodeByRule(bytes.left(cut), lead);
        expected += decodeByRule(bytes.mid(cut), lead);
        WireDecoder d;
        QString got = d.feed(bytes.left(cut));
        got += d.feed(bytes.mid(cut));
        ASSERT_EQ(got, expected) << bytes.toHex().toStdString() << " cut " << cut;
        ASSERT_EQ(d.pendingLead(), lead);
        // Resetting lead inside the call starts the reference afresh; this must follow the
        // pendingLead check, which needs the old value.
        ASSERT_EQ(DecodeGbk(bytes), decodeByRule(bytes, lead = 0));

        QString text;
        for (int i = rng.bounded(30); i > 0; --i)
            text += QChar(units[rng.bounded(int(std::size(units)))]);
        QByteArray byRule;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            if (c.unicode() < 0x80) {
                byRule += char(c.unicode());
            } else if (const quint16 code = GbkCodeOf(c)) {
                byRule += char(code >> 8);
                byRule += char(code & 0xFF);
            } else {
                // A whole surrogate pair gives one "?", while a lone half gives its own.
                byRule += '?';
                if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
                    ++i;
            }
        }
        ASSERT_EQ(EncodeWireText(text), byRule) << text.toStdString();
    }
}

#include "shared/text/WireCodec.h"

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
    EXPECT_EQ(d.feed(QByteArray("\xD0" "b")), QString::fromUtf8("中b"));
    EXPECT_EQ(d.pendingLead(), 0);
}

TEST(WireCodec, DecoderPairRule)
{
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
    EXPECT_GT(checked, 6000);
    EXPECT_EQ(EncodeWireText(QString::fromUtf8("丂")), QByteArray("\x81\x40"));
}

TEST(WireCodec, EveryByteSplitOfAMixedTextDecodesWhole)
{
    const QString text = QString::fromUtf8("<命令>读取记录</命令>\r\nabc 客房");
    const QByteArray bytes = EncodeWireText(text);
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
    EXPECT_EQ(GbkDisplayWidth(u"😀"), 2);  // two units GBK lacks count 1 each
}

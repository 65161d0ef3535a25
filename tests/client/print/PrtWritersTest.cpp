/*
 * Checks, line by line, what the text, shape and page writers put into the print buffer. A test
 * calls a writer, flushes the engine and reads the buffer file back as a flat list in which a
 * command line is followed by its argument lines. Positions go in as centimetres from the margins
 * and come out as twips from the paper's edge, 567 to the centimetre, so expected numbers can be
 * worked out by hand from the fixed text metrics. The engine state and the buffer outlive a single
 * call, which is why a test that writes several times clears the temporary files in between.
 */
#include "tests/client/print/PrtTestSupport.h"

#include "client/print/PrtMeasure.h"
#include "client/print/PrtWriters.h"

#include <cmath>

namespace hostra::test {
namespace {

// Writers with fixed metrics: ASCII 100 twips wide, others 200, +10 when
// bold; a line 240 twips high, 260 when bold.
class PrtWritersTest : public PrtTest {
protected:
    void SetUp() override
    {
        // The base set-up must come first: it points the paths at the private folder, and the
        // clearing then works there.
        PrtTest::SetUp();
        ClearPrtTempFiles();
    }
    QStringList Written()
    {
        // The flush command makes the engine write out the lines it still holds. It does not
        // appear in the buffer itself, so the expected lists leave it out.
        WritePrtLine(QStringLiteral("#bufferfresh"));
        return BufferLines();
    }
    // The argument lines following each occurrence of the command.
    static QStringList ArgsOf(const QStringList& lines, const QString& command)
    {
        QStringList out;
        // Stopping one short of the end keeps lines[i + 1] in range when a command without
        // arguments, such as #endpage, is the last line. Just the first argument is taken, so #box
        // yields its left edge alone.
        for (int i = 0; i + 1 < lines.size(); ++i)
            if (lines[i] == command)
                out.append(lines[i + 1]);
        return out;
    }
    // Vertical centres in cm (from the top margin) of the texts written.
    static std::vector<double> Centres(const QStringList& lines, int height)
    {
        std::vector<double> out;
        // The #y argument is the top edge of the text, so half the height is added before the
        // change to centimetres. With height 240 and a 1 cm margin, y = 1140 gives 1260 / 567 - 1
        // = 1.2222.
        for (const QString& y : ArgsOf(lines, QStringLiteral("#y")))
            out.push_back((y.toDouble() + height / 2.0) / 567.0 - PrtEngine().MarginTop);
        return out;
    }

    // Tests change its widths between calls, and the writers use the new values at once.
    FakePrtMeasure m_measure;
};

TEST_F(PrtWritersTest, RightAlignedTextIsPlacedByRegularWidthsAlsoWhenBold)
{
    for (const bool bold : {false, true}) {
        ClearPrtTempFiles();
        // The right edge lies at (1 + 5) * 567 = 3402 twips. Bold widths would be 110 a character
        // and start the text at 3182; the expected 3202 shows that bold changes the height used
        // for y but not the advance.
        PrintInRight(5, 1, QStringLiteral("AB"), QStringLiteral("宋体"), 10, bold);
        const QStringList lines = Written();
        const QString top = bold ? QStringLiteral("1004") : QStringLiteral("1014");  // 1134 - h / 2
        const QStringList expected = {
            "#fontname", "宋体", "#fontsize", "10", "#fontbold", bold ? "-1" : "0",
            "#y", top, "#x", "3202", "#txt", "A",   // 3402 - 200, the regular width
            "#y", top, "#x", "3302", "#txt", "B"};  // + 100, A's regular width
        EXPECT_EQ(lines, expected) << "bold " << bold;
    }
}

TEST_F(PrtWritersTest, LeftTextBoldGoesCharacterByCharacterAtRegularAdvance)
{
    PrintInLeft(0, 0, QStringLiteral("中A"), QStringLiteral("宋体"), 10, true);
    const QStringList lines = Written();
    // The second character starts at 567 + 200, the regular width of the first. The font lines are
    // written once for the whole text, not once per character.
    EXPECT_EQ(ArgsOf(lines, "#x"), (QStringList{"567", "767"}));
    EXPECT_EQ(ArgsOf(lines, "#txt"), (QStringList{"中", "A"}));
    EXPECT_EQ(ArgsOf(lines, "#fontbold"), QStringList{"-1"});
}

TEST_F(PrtWritersTest, LeftTextEdgeCasesAndDefaults)
{
    PrtEngine().DefaultFontName = QStringLiteral("黑体");
    PrtEngine().DefaultFontSize = 12;
    // A null font name and a size of 0 select the engine's defaults. Regular left text goes out as
    // one piece even when empty: six font lines, then the #y, #x and #txt pairs, twelve lines in
    // all.
    PrintInLeft(0, 0, QString(), QString(), 0, false);
    QStringList lines = Written();
    EXPECT_EQ(lines.mid(0, 4), (QStringList{"#fontname", "黑体", "#fontsize", "12"}));
    EXPECT_EQ(lines.size(), 12);
    EXPECT_EQ(lines.mid(10), (QStringList{"#txt", ""}));

    ClearPrtTempFiles();
    // Bold text is written character by character, so an empty one leaves nothing after the font
    // lines. Right-aligned text behaves the same way even when regular.
    PrintInLeft(0, 0, QString(), QString(), 0, true);
    EXPECT_EQ(Written().size(), 6);  // the font lines only

    ClearPrtTempFiles();
    PrintInRight(3, 0, QString(), QString(), 0, false);
    EXPECT_EQ(Written().size(), 6);
}

TEST_F(PrtWritersTest, TextWithLineBreaksStaysOneArgumentLine)
{
    // A line break inside an argument would start a new buffer line, and here that line would read
    // as an #endpage command. A CR LF pair becomes one blank, as does a single LF in the font
    // name.
    PrintInLeft(1, 1, QStringLiteral("押金\r\n#endpage"), QStringLiteral("宋\n体"), 10, false);
    const QStringList lines = Written();
    ASSERT_EQ(lines.size(), 12);
    EXPECT_EQ(lines[1], QStringLiteral("宋 体"));
    EXPECT_EQ(lines[10], QStringLiteral("#txt"));
    EXPECT_EQ(lines[11], QStringLiteral("押金 #endpage"));
    EXPECT_EQ(lines.count(QStringLiteral("#endpage")), 0);
}

TEST_F(PrtWritersTest, CentredTextLeftOfThePaperIsRefusedWithAMessage)
{
    // Without a left margin the centre lies at 567 twips. Half of 1200 is 600, so the text would
    // start at -33, and nothing is written, not even the font lines.
    PrtEngine().MarginLeft = 0;
    m_measure.narrowWidth = 1200;
    PrintInCen(1, 1, QStringLiteral("A"), QStringLiteral("宋体"), 10, false);
    EXPECT_TRUE(Written().isEmpty());
    ASSERT_EQ(m_messages.calls.size(), 1);
    EXPECT_EQ(m_messages.calls[0].text, QStringLiteral("坐标系统错误，可能没有设定合理的纸张大小，请调用初始化"));
    EXPECT_EQ(m_messages.calls[0].title, QStringLiteral("PrintInCen"));
    EXPECT_EQ(m_messages.calls[0].icon, tavo::ui::MsgIcon::Critical);

    // Half of 1134 is 567, which puts the start exactly at 0. The paper's edge itself is still
    // accepted, and the message count stays at one.
    m_measure.narrowWidth = 1134;
    m_measure.realisedName = QStringLiteral("WenQuanYi Micro Hei");
    PrintInCen(1, 1, QStringLiteral("A"), QStringLiteral("宋体"), 10, false);
    const QStringList lines = Written();
    EXPECT_EQ(ArgsOf(lines, "#x"), QStringList{"0"});
    // The font lines carry the font the measurement realised.
    EXPECT_EQ(ArgsOf(lines, "#fontname"), QStringList{"WenQuanYi Micro Hei"});
    EXPECT_EQ(m_messages.calls.size(), 1);
}

TEST_F(PrtWritersTest, JustifiedCharactersSpreadOverTheWidth)
{
    // Making a character exactly 1 cm wide gives round numbers: the three starts lie at 2, 3 and 4
    // cm from the paper's edge.
    m_measure.wideWidth = 567;  // wl = 1 cm
    PrintInJustify(1, 1, QStringLiteral("中文字"), QStringLiteral("宋体"), 10, false, 3);
    // x, x + (3 - wl) / 2, x + 3 - wl with x = 1 cm and a 1 cm margin.
    EXPECT_EQ(ArgsOf(Written(), "#x"), (QStringList{"1134", "1701", "2268"}));

    ClearPrtTempFiles();
    // A single character has no gaps to share out, and dividing by the number of gaps would divide
    // by zero, so it is centred: 2.5 cm * 567 = 1417.5.
    PrintInJustify(1, 1, QStringLiteral("中"), QStringLiteral("宋体"), 10, false, 2);
    EXPECT_EQ(ArgsOf(Written(), "#x"), QStringList{"1417.5"});  // centred: 1 + (2 - 1) / 2 cm

    ClearPrtTempFiles();
    PrintInJustify(1, 1, QString(), QStringLiteral("宋体"), 10, false, 2);
    EXPECT_TRUE(Written().isEmpty());
}

TEST_F(PrtWritersTest, VerticalColumnsPlaceEachCharacterCentre)
{
    // The stacked columns advance by 252 twips, 0.4444 cm, for a 240 twip text height. From y = 1
    // the top column has its first centre half a step down at 1.2222, and the bottom column has
    // its last one half a step up at 0.7778. The justified column uses the plain height instead:
    // its outer centres lie 120 twips, 0.2116 cm, inside the span from 1 to 4.
    const struct {
        const char* name;
        void (*write)(const QString&);
        std::vector<double> centres;
    } cases[] = {
        {"top", [](const QString& t) { PrintInTop(2, 1, t, "宋体", 10, false); }, {1.2222, 1.6667}},
        {"bottom", [](const QString& t) { PrintInBottom(2, 1, t, "宋体", 10, false); }, {0.3333, 0.7778}},
        {"vcen", [](const QString& t) { PrintInVCen(2, 1, t, "宋体", 10, false); }, {0.7778, 1.2222}},
        {"vjustify", [](const QString& t) { PrintInVJustify(2, 1, t + "字", "宋体", 10, false, 3); },
         {1.2116, 2.5, 3.7884}},
    };
    for (const auto& c : cases) {
        ClearPrtTempFiles();
        c.write(QStringLiteral("中文"));
        const QStringList lines = Written();
        // The count is asserted before the loop because got and the expected centres are indexed
        // together.
        const std::vector<double> got = Centres(lines, 240);
        ASSERT_EQ(got.size(), c.centres.size()) << c.name;
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.centres[i], 0.0001) << c.name << " " << i;
        // Each character is centred on x: 2 cm less half its width (200 twips).
        for (const QString& x : ArgsOf(lines, "#x"))
            EXPECT_NEAR(x.toDouble(), (1 + 2) * 567.0 - 100, 0.01) << c.name;
    }

    ClearPrtTempFiles();
    PrintInVCen(2, 1, QStringLiteral("中"), "宋体", 10, false);
    EXPECT_NEAR(Centres(Written(), 240).at(0), 1.0, 0.0001);

    ClearPrtTempFiles();
    // The middle of the span is 1 + 3 / 2 = 2.5, while the centred column above puts its single
    // character on y itself.
    PrintInVJustify(2, 1, QStringLiteral("中"), "宋体", 10, false, 3);
    EXPECT_NEAR(Centres(Written(), 240).at(0), 2.5, 0.0001);  // the middle of the span
}

TEST_F(PrtWritersTest, BoxesAndLines)
{
    // The box takes two corners, then an empty colour argument and the mode B for a plain outline.
    DrawPrtBox(0, 0, 1, 1, 0);
    EXPECT_EQ(Written(), (QStringList{"#fill", "1", "#color", "0", "#box", "567", "567", "1134", "1134", "", "B"}));

    ClearPrtTempFiles();
    // A filled box is an outline followed by a second box drawn inside it, here 1 twip in from
    // each side so that the border stays visible. A width of -1 writes no #drawwidth for the
    // outline.
    DrawPrtFillBox(0, 0, 1, 1, 255, QStringLiteral("BF"), -1);
    EXPECT_EQ(Written(), (QStringList{"#fill", "1", "#color", "0", "#box", "567", "567", "1134", "1134", "", "B",
                                      "#fill", "1", "#color", "0", "#drawwidth", "1",
                                      "#box", "568", "568", "1133", "1133", "255", "BF"}));

    ClearPrtTempFiles();
    // Once the line break has become a blank the mode is no longer BF, so one box is written and
    // it carries the colour itself.
    DrawPrtFillBox(0, 0, 1, 1, 65280, QStringLiteral("B\r\nF"), 0);
    EXPECT_EQ(Written(), (QStringList{"#fill", "1", "#color", "0", "#box", "567", "567", "1134", "1134", "65280",
                                      "B F"}));

    ClearPrtTempFiles();
    // A thicker border needs a deeper inset: at width 3 the fill starts 5 twips in, at 572. The
    // width goes back to 1 before the fill is drawn.
    DrawPrtFillBox(0, 0, 1, 1, 7, QStringLiteral("BF"), 3);
    const QStringList thick = Written();
    EXPECT_EQ(ArgsOf(thick, "#drawwidth"), (QStringList{"3", "1"}));
    EXPECT_EQ(thick.mid(thick.size() - 6), (QStringList{"572", "572", "1129", "1129", "7", "BF"}));

    ClearPrtTempFiles();
    DrawPrtLine(0, 0.5f, 2, 0.5f, 16711680, 2);
    EXPECT_EQ(Written(), (QStringList{"#drawwidth", "2", "#color", "16711680", "#line", "567", "850.5", "1701",
                                      "850.5"}));
}

TEST_F(PrtWritersTest, PageHeadKeepsClearsOrReplacesItsTexts)
{
    // A reference to the live state, so it shows what StartPrtPage stores.
    PrtEngineState& st = PrtEngine();
    st.HeadLeft = QStringLiteral("L");
    st.HeadRight = QStringLiteral("R");

    // One blank clears a head text, whereas a null string keeps the stored one. With both cleared
    // the rule is left out too.
    StartPrtPage(QStringLiteral(" "), QStringLiteral(" "));
    EXPECT_TRUE(st.HeadLeft.isEmpty());
    EXPECT_TRUE(st.HeadRight.isEmpty());
    EXPECT_EQ(Written(), QStringList{"#startpage"});

    st.HeadLeft = QStringLiteral("L");
    st.HeadRight = QStringLiteral("R");
    ClearPrtTempFiles();
    StartPrtPage(QString(), QString());
    QStringList lines = Written();
    EXPECT_EQ(st.HeadLeft, QStringLiteral("L"));
    EXPECT_EQ(ArgsOf(lines, "#txt"), (QStringList{"L", "R"}));
    EXPECT_EQ(ArgsOf(lines, "#drawwidth"), QStringList{"2"});
    // Two texts: left at the margin, right ending at the right margin.
    EXPECT_EQ(ArgsOf(lines, "#x"), (QStringList{"567", QString::number(20 * 567 - 100)}));

    ClearPrtTempFiles();
    // Any other text replaces the stored one. Leading blanks are dropped and trailing ones kept.
    StartPrtPage(QStringLiteral(" A"), QStringLiteral("B "));
    EXPECT_EQ(st.HeadLeft, QStringLiteral("A"));
    EXPECT_EQ(st.HeadRight, QStringLiteral("B "));
}

TEST_F(PrtWritersTest, EqualHeadTextsWriteTheRuleAndOneTextFromTheMiddle)
{
    StartPrtPage(QStringLiteral("押金凭证"), QStringLiteral("押金凭证"));
    const QStringList lines = Written();
    ASSERT_GE(lines.size(), 12);
    // The rule is a box without height: both its corners lie at y = 567, from the left margin to
    // 20 cm.
    EXPECT_EQ(lines.mid(0, 12), (QStringList{"#startpage", "#fill", "1", "#color", "0", "#drawwidth", "2", "#box",
                                             "567", "567", "11340", "567"}));
    EXPECT_EQ(ArgsOf(lines, "#txt"), QStringList{"押金凭证"});
    EXPECT_EQ(ArgsOf(lines, "#fontname"), QStringList{"黑体"});
    EXPECT_EQ(ArgsOf(lines, "#fontsize"), QStringList{"8"});
    EXPECT_EQ(ArgsOf(lines, "#x"), QStringList{"5953.5"});  // (1 + 19 / 2) cm
    // Its top edge lies h + 10 twips above the rule plus half a text height.
    EXPECT_NEAR(ArgsOf(lines, "#y").at(0).toDouble(), 567 - 250 - 120, 0.01);
}

TEST_F(PrtWritersTest, PageFootHangsBelowTheBottomRuleAndFlushes)
{
    EndPrtPage(QString(), QString());
    // The buffer is read without the flush helper, because ending the page has to write out the
    // pending lines by itself.
    EXPECT_EQ(BufferLines(), (QStringList{"#endpage"}));
    EXPECT_EQ(PrtEngine().LineCount, 0);

    ClearPrtTempFiles();
    EndPrtPage(QStringLiteral("左"), QStringLiteral("第1页"));
    const QStringList lines = BufferLines();
    EXPECT_EQ(lines.last(), QStringLiteral("#endpage"));
    EXPECT_EQ(ArgsOf(lines, "#box").at(0), "567");
    // The rule lies at 28.7 cm, and 28.7 * 567 = 16272.9.
    EXPECT_EQ(lines.mid(lines.indexOf("#box") + 1, 4), (QStringList{"567", "16272.9", "11340", "16272.9"}));
    // Foot texts: centre 0.1 cm below the rule plus half the pair's height.
    const double centre = 16272.9 + 0.1 * 567 + 120;
    for (const QString& y : ArgsOf(lines, "#y"))
        EXPECT_NEAR(y.toDouble() + 120, centre, 0.05);
    EXPECT_EQ(ArgsOf(lines, "#txt"), (QStringList{"左", "第", "1", "页"}));
}

}  // namespace
}  // namespace hostra::test

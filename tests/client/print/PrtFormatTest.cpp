// Print formats: paper, sections, single cells, the cell drawer, the date and
// time codes, the format list and the calling order of a printing window.
#include "tests/client/print/PrtTestSupport.h"

#include "tests/support/FakeRvlStore.h"
#include "client/core/ClockService.h"
#include "client/print/PrtFormat.h"
#include "client/print/PrtJob.h"
#include "client/print/PrtMeasure.h"
#include "client/print/PrtWriters.h"

#include <QList>

namespace hostra::test {
namespace {

using tavo::ui::MsgButtons;

// Twips from the paper's corner of a position in cm from the 1 cm margin.
float Tw(float cm)
{
    return (1.0f + cm) * kPrtTwipsPerCm;
}

struct Txt {
    QString text;
    float x = 0;
    float top = 0;
    QString font;
    QString size;
};

struct Box {
    float x1, y1, x2, y2;
    QString colour, style;
};

// The texts, boxes and lines a list of buffer lines draws.
struct Drawn {
    QList<Txt> texts;
    QList<Box> boxes;
    QList<Box> lines;
    explicit Drawn(const QStringList& l)
    {
        QString font, size;
        float x = 0, top = 0;
        for (qsizetype i = 0; i < l.size(); ++i) {
            const QString& c = l[i];
            auto arg = [&](int k) { return i + k < l.size() ? l[i + k] : QString(); };
            auto num = [&](int k) { return arg(k).toFloat(); };
            if (c == "#fontname") {
                font = arg(1);
                ++i;
            } else if (c == "#fontsize") {
                size = arg(1);
                ++i;
            } else if (c == "#x") {
                x = num(1);
                ++i;
            } else if (c == "#y") {
                top = num(1);
                ++i;
            } else if (c == "#txt") {
                texts.append({arg(1), x, top, font, size});
                ++i;
            } else if (c == "#box") {
                boxes.append({num(1), num(2), num(3), num(4), arg(5), arg(6)});
                i += 6;
            } else if (c == "#line") {
                lines.append({num(1), num(2), num(3), num(4), QString(), QString()});
                i += 4;
            } else if (c == "#fontbold" || c == "#fill" || c == "#color" || c == "#drawwidth") {
                ++i;
            }
        }
    }
    QStringList textList() const
    {
        QStringList out;
        for (const Txt& t : texts)
            out << t.text;
        return out;
    }
};

// A measure whose widths and heights grow with the size, recording the sizes
// at which whole texts were measured for width.
class ScalingMeasure : public PrtMeasure {
public:
    ScalingMeasure() { SetPrtMeasure(this); }
    ~ScalingMeasure() override { SetPrtMeasure(nullptr); }
    int TextWidth(const QString& text, QString&, float& size, bool) override
    {
        widthSizes.append(size);
        return qRound(text.size() * size * 20);
    }
    int TextHeight(const QString&, QString&, float& size, bool) override { return qRound(size * 24); }
    void MatchFont(QString&, float&) override {}
    QList<float> widthSizes;
};

class PrtFormatTest : public PrtTest {
protected:
    void SetUp() override
    {
        PrtTest::SetUp();
        SetClock(&m_clock);
        OpenPrtBuffer(21, 29.7f);
    }
    void TearDown() override
    {
        SetClock(nullptr);
        SetProtocol(nullptr);
        PrtTest::TearDown();
    }
    // The lines written since the job opened (none is flushed before a page end).
    static QStringList Written()
    {
        const PrtEngineState& st = PrtEngine();
        return st.LineStore.mid(0, st.LineCount);
    }
    static void ClearWritten() { PrtEngine().LineCount = 0; }

    FixedClock m_clock{QDateTime(QDate(2024, 3, 7), QTime(9, 5, 30))};
};

// ---- paper ----

TEST_F(PrtFormatTest, PaperValuesAboveZeroReplaceTheDefaults)
{
    const struct {
        const char* text;
        float w, h, l, r, t, b;
    } cases[] = {
        {"", 42.0f, 27.9f, 1, 1, 1, 1},
        {"<纸宽>21</纸宽><纸高>0</纸高><左边界>2.5cm</左边界>", 21, 27.9f, 2.5f, 1, 1, 1},
        {"<纸宽>21</纸宽><纸高>-1</纸高>", 21, 27.9f, 1, 1, 1, 1},
        {"<纸宽>abc</纸宽><纸高>14.8</纸高><左边界>1.5</左边界><右边界>2</右边界><上边界>0.5</上边界>"
         "<下边界>3</下边界>",
         42.0f, 14.8f, 1.5f, 2, 0.5f, 3},
        {"<ERROR>没有找到记录或记录空</ERROR>", 42.0f, 27.9f, 1, 1, 1, 1},
    };
    for (const auto& c : cases) {
        float w = -9, h = -9, l = -9, r = -9, t = -9, b = -9;
        GetPrtPaper(QString::fromUtf8(c.text), w, h, l, r, t, b);
        EXPECT_FLOAT_EQ(w, c.w) << c.text;
        EXPECT_FLOAT_EQ(h, c.h) << c.text;
        EXPECT_FLOAT_EQ(l, c.l) << c.text;
        EXPECT_FLOAT_EQ(r, c.r) << c.text;
        EXPECT_FLOAT_EQ(t, c.t) << c.text;
        EXPECT_FLOAT_EQ(b, c.b) << c.text;
    }
}

// ---- sections and cells ----

const QString kFormat = QStringLiteral(
    "<标题>\r\n<默认字体>宋体</默认字体>\r\n<默认字号>14</默认字号>\r\n<高度>2.5</高度>\r\n"
    "<00><左边界>2.0</左边界><上边界>0.5</上边界><文本>A</文本></00>\r\n"
    "<01><文本>B</文本></01>\r\n"
    "<03><文本>C</文本></03>\r\n</标题>\r\n"
    "<表头>\r\n<默认字体>黑体</默认字体>\r\n<00><文本>D</文本></00>\r\n</表头>\r\n"
    "<表芯>\r\n<高度>0.8</高度>\r\n"
    "<00><左边界>2.0</左边界><上边界>1</上边界><单元宽>4.0</单元宽><字号>10</字号><文本>E</文本></00>\r\n"
    "<01><文本>F</文本></01>\r\n"
    "<07><左边界>5</左边界><文本>seven</文本></07>\r\n</表芯>\r\n");

TEST_F(PrtFormatTest, SectionPrintsItsCellsUpToTheFirstGapAndMovesY)
{
    FakePrtMeasure measure;
    float y = 1.0f;
    PrintPrtSection(kFormat, y, QStringLiteral("标题"));
    EXPECT_FLOAT_EQ(y, 3.5f);
    const Drawn d(Written());
    EXPECT_EQ(d.textList(), (QStringList{"A", "B"}));  // 03 follows a gap
    ASSERT_EQ(d.texts.size(), 2);
    // Point cells: written at (左边界, 上边界 + y), the text's centre on y.
    EXPECT_NEAR(d.texts[0].x, Tw(2.0f), 0.05);
    EXPECT_NEAR(d.texts[1].x, Tw(3.0f), 0.05);  // no 左边界: 1 cm right of the cell before
    EXPECT_NEAR(d.texts[0].top, Tw(1.5f) - 120, 0.05);
    EXPECT_NEAR(d.texts[1].top, d.texts[0].top, 0.05);  // no 上边界: the cell before's
    EXPECT_EQ(d.texts[0].font, QStringLiteral("宋体"));
    EXPECT_EQ(d.texts[0].size, QStringLiteral("14"));
    // The section's default font became the engine's.
    EXPECT_EQ(PrtEngine().DefaultFontName, QStringLiteral("宋体"));
    EXPECT_FLOAT_EQ(PrtEngine().DefaultFontSize, 14);

    // The next section starts from the font defaults of its own, the edges of
    // the last cell printed: also in a later job.
    OpenPrtBuffer(21, 29.7f);
    float y2 = 0;
    PrintPrtSection(kFormat, y2, QStringLiteral("表头"));
    EXPECT_FLOAT_EQ(y2, 0);  // no 高度
    const Drawn head(Written());
    ASSERT_EQ(head.texts.size(), 1);
    EXPECT_NEAR(head.texts[0].x, Tw(4.0f), 0.05);
    EXPECT_NEAR(head.texts[0].top, Tw(0.5f) - 120, 0.05);
    EXPECT_EQ(head.texts[0].font, QStringLiteral("黑体"));
    EXPECT_EQ(PrtEngine().DefaultFontName, QStringLiteral("黑体"));
    EXPECT_FLOAT_EQ(PrtEngine().DefaultFontSize, 0);
}

TEST_F(PrtFormatTest, MissingOrUnnamedSectionPrintsNothingAndKeepsY)
{
    FakePrtMeasure measure;
    for (const QString& name : {QString(), QStringLiteral("表底")}) {
        float y = 1.25f;
        PrintPrtSection(kFormat, y, name);
        EXPECT_FLOAT_EQ(y, 1.25f);
        float height = 9;
        PrintPrtCell(0, QString(), kFormat, 0, height, name);
        EXPECT_FLOAT_EQ(height, 9);
    }
    EXPECT_TRUE(Written().isEmpty());
}

TEST_F(PrtFormatTest, SingleCellsReplaceTheirTextAndChainByWidth)
{
    FakePrtMeasure measure;
    float height = -1;
    PrintPrtCell(0, QStringLiteral("张三"), kFormat, 0.5f, height, QStringLiteral("表芯"));
    EXPECT_FLOAT_EQ(height, 0.8f);
    PrintPrtCell(1, QString(), kFormat, 0.5f, height, QStringLiteral("表芯"));
    PrintPrtCell(7, QString(), kFormat, 0.5f, height, QStringLiteral("表芯"));
    height = -1;
    PrintPrtCell(4, QStringLiteral("nothing"), kFormat, 0.5f, height, QStringLiteral("表芯"));
    EXPECT_FLOAT_EQ(height, 0.8f);  // a missing cell still gives the height

    const Drawn d(Written());
    EXPECT_EQ(d.textList(), (QStringList{"张三", "F", "seven"}));
    ASSERT_EQ(d.texts.size(), 3);
    EXPECT_NEAR(d.texts[0].x, Tw(2.0f), 0.05);
    EXPECT_NEAR(d.texts[1].x, Tw(6.0f), 0.05);  // after a cell at 2.0 that is 4.0 wide
    EXPECT_NEAR(d.texts[2].x, Tw(5.0f), 0.05);
    EXPECT_NEAR(d.texts[1].top, Tw(1.5f) - 120, 0.05);
    EXPECT_EQ(d.texts[1].size, QStringLiteral("10"));  // the size of the cell before
    // PrintPrtCell leaves the engine's default font alone.
    EXPECT_EQ(PrtEngine().DefaultFontName, QStringLiteral("黑体"));
    EXPECT_FLOAT_EQ(PrtEngine().DefaultFontSize, 12);
}

TEST_F(PrtFormatTest, TheTwoCellRecordsAreKeptApart)
{
    FakePrtMeasure measure;
    float height = 0;
    PrintPrtCell(0, QString(), kFormat, 0, height, QStringLiteral("表芯"));  // single-cell record at 2.0 + 4.0
    float y = 0;
    PrintPrtSection(kFormat, y, QStringLiteral("表头"));  // section record: still at its own 0
    const Drawn d(Written());
    ASSERT_EQ(d.texts.size(), 2);
    EXPECT_NEAR(d.texts[1].x, Tw(0.0f), 0.05);
    EXPECT_FLOAT_EQ(PrtEngine().SingleCell.left, 6.0f);
    EXPECT_FLOAT_EQ(PrtEngine().SectionCell.left, 1.0f);
}

// ---- the cell drawer ----

TEST_F(PrtFormatTest, LineCellWritesOnlyItsLine)
{
    DrawPrtCell(QStringLiteral("直线"), 1, 2, 5.0f, 0, QStringLiteral("text"), QStringLiteral("宋体"), 12, 1, 255, 2);
    EXPECT_EQ(Written(), (QStringList{"#drawwidth", "2", "#color", "255", "#line", FormatPrtSingle(Tw(1)),
                                      FormatPrtSingle(Tw(2)), FormatPrtSingle(Tw(6)), FormatPrtSingle(Tw(2))}));
    ClearWritten();
    DrawPrtCell(QStringLiteral("直线"), 1, 2, 0, 3, QString(), QString(), 12, 0, 0, 0);
    EXPECT_EQ(Written(), (QStringList{"#color", "0", "#line", FormatPrtSingle(Tw(1)), FormatPrtSingle(Tw(2)),
                                      FormatPrtSingle(Tw(1)), FormatPrtSingle(Tw(5))}));
}

TEST_F(PrtFormatTest, PointCellsUseTheWriterOfTheirModeWithoutFrame)
{
    FakePrtMeasure measure;
    // 垂直匀齐 with no width: the column spreads over the height, downwards.
    DrawPrtCell(QStringLiteral("垂直匀齐"), 3, 1, 0, 2.0f, QStringLiteral("ABC"), QString(), 12, 0, 0, 0);
    Drawn d(Written());
    EXPECT_TRUE(d.boxes.isEmpty());
    ASSERT_EQ(d.textList(), (QStringList{"A", "B", "C"}));
    EXPECT_NEAR(d.texts[0].top, Tw(1), 0.05);
    EXPECT_NEAR(d.texts[2].top, Tw(3) - 240, 0.01);

    ClearWritten();
    DrawPrtCell(QStringLiteral("右对齐"), 3, 1, 4, 0, QStringLiteral("AB"), QString(), 12, 0, 0, 0);
    d = Drawn(Written());
    EXPECT_TRUE(d.boxes.isEmpty());
    ASSERT_EQ(d.texts.size(), 2);
    EXPECT_NEAR(d.texts[1].x + 100, Tw(3), 0.05);  // ends at x
}

TEST_F(PrtFormatTest, BoxCellsAreFramedOrFilledAndTheirTextPlacedInside)
{
    FakePrtMeasure measure;
    DrawPrtCell(QStringLiteral("右对齐"), 2, 1, 5, 1, QStringLiteral("AB"), QString(), 12, 0, 0, 1);
    Drawn d(Written());
    ASSERT_EQ(d.boxes.size(), 1);
    EXPECT_EQ(d.boxes[0].style, QStringLiteral("B"));
    ASSERT_EQ(d.texts.size(), 2);
    EXPECT_NEAR(d.texts[1].x + 100, Tw(6.9f), 0.05);  // ends 0.1 cm inside the right edge
    EXPECT_NEAR(d.texts[0].top, Tw(1.5f) - 120, 0.05);

    ClearWritten();
    DrawPrtCell(QString(), 2, 1, 5, 1, QString(), QString(), 12, 0, 255, 1);
    d = Drawn(Written());
    ASSERT_FALSE(d.boxes.isEmpty());
    EXPECT_EQ(d.boxes.last().style, QStringLiteral("BF"));
    EXPECT_EQ(d.boxes.last().colour, QStringLiteral("255"));
    EXPECT_EQ(d.textList(), QStringList{" "});  // an empty text is one blank
    EXPECT_NEAR(d.texts[0].x, Tw(2.1f), 0.05);

    ClearWritten();
    DrawPrtCell(QStringLiteral("左对齐"), 0, 0, 5, 1, QStringLiteral("$YY"), QString(), 12, 0, 0, 0);
    EXPECT_EQ(Drawn(Written()).textList(), QStringList{"2024"});
}

TEST_F(PrtFormatTest, TextIsShrunkUntilItFitsAndSpreadWhenItNeverDoes)
{
    // Widths of 20 twips per character and point, so the needed width is
    // n x size x 20 / 567 + 0.15 cm; the box is 2.0 cm wide.
    const struct {
        const char* mode;
        const char* text;
        float size;
        int measured;
        const char* drawnSize;
        int texts;  // text lines written: one unless spread character by character
    } cases[] = {
        {"左对齐", "ABCD", 12, 1, "12", 1},      // 80 x 12 = 960 twips: fits at once
        {"左对齐", "ABCDE", 12, 7, "10.2", 1},   // fits first at 10.2 (100 x 10.5 = 1050 is too wide)
        {"居中", "ABCDEF", 12, 10, "9.3", 6},    // never fits: spread at the tenth size
        {"左对齐", "ABCDEFGHIJKL", 6, 4, "5.1", 12},  // 6, 5.7, 5.4, 5.1; 4.8 is below 5
        {"其他", "ABCDEF", 12, 10, "9.3", 1},    // another word stays and is drawn left-aligned
    };
    for (const auto& c : cases) {
        ScalingMeasure measure;
        OpenPrtBuffer(21, 29.7f);
        DrawPrtCell(QString::fromUtf8(c.mode), 1, 1, 2.0f, 1.0f, QString::fromUtf8(c.text), QString(), c.size, 0, 0, 0);
        QList<float> fitting;
        for (float s : measure.widthSizes) {
            if (fitting.size() < c.measured)
                fitting << s;
        }
        ASSERT_EQ(fitting.size(), c.measured) << c.text;
        for (int i = 0; i < c.measured; ++i)
            EXPECT_NEAR(fitting[i], c.size - 0.3f * i, 1e-4) << c.text << " step " << i;
        const Drawn d(Written());
        ASSERT_EQ(d.texts.size(), c.texts) << c.text;
        EXPECT_EQ(d.texts[0].size, QString::fromUtf8(c.drawnSize)) << c.text;
        if (c.texts > 1)
            EXPECT_NEAR(d.texts[0].x, Tw(1.1f), 0.05) << c.text;  // spread from the inner margin
    }
}

TEST_F(PrtFormatTest, TextThatFitsIsMeasuredOnceForWidth)
{
    ScalingMeasure measure;
    DrawPrtCell(QStringLiteral("左对齐"), 1, 1, 5, 1, QStringLiteral("AB"), QString(), 12, 0, 0, 0);
    EXPECT_EQ(measure.widthSizes, QList<float>{12});  // PrintInLeft measures no width
}

// ---- date and time codes ----

TEST_F(PrtFormatTest, MacrosExpandFromTheProgramClockAndZeroAmountsBlank)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"$YY-$MM-$DD $HH:$mm:$SS", "2024-03-07 09:05:30"},
        {"$yy", "24"},
        {"$DT $TM", "2024/03/07 09:05:30"},
        {"$Mm", " Mm"},
        {"total$", "total "},
        {"$$YY", " 2024"},
        {"$", " "},
        {"合计 0.00元", "合计     元"},
        {" 0 0 ", "     "},
        {"0.00", "0.00"},
        {" 10.00", " 10.00"},
        {"a 0 b 0.00", "a   b     "},
        {"500.00", "500.00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExpandPrtMacros(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;

    // Every code reads the clock anew: not the PC's clock.
    m_clock.set(QDateTime(QDate(1999, 12, 31), QTime(23, 59, 58)));
    EXPECT_EQ(ExpandPrtMacros(QStringLiteral("$DT $TM")), QStringLiteral("1999/12/31 23:59:58"));
}

// ---- formats on the server ----

class PrtSequenceTest : public PrtFormatTest {
protected:
    void SetUp() override
    {
        PrtFormatTest::SetUp();
        m_store.setDatabase(kDb, QStringLiteral(
                                     "<库说明>\r\n押金凭证\r\n</库说明>\r\n"
                                     "<纸张>\r\n<纸宽>21</纸宽>\r\n<纸高>14.8</纸高>\r\n<左边界>2</左边界>\r\n</纸张>\r\n"
                                     "<宾客押金凭证>\r\n<表芯>\r\n<00><左边界>1</左边界><上边界>1</上边界><文本>x</文本></00>"
                                     "\r\n</表芯>\r\n</宾客押金凭证>\r\n"
                                     "<客人换房通知单>\r\n<标题>\r\n</标题>\r\n</客人换房通知单>\r\n"));
    }
    static inline const QString kDb = QStringLiteral("dygs\\bkyjpz.Rvl");
    FakeRvlStore m_store;
};

TEST_F(PrtSequenceTest, FormatListLeavesOutPaperAndDescription)
{
    EXPECT_EQ(GetPrtFormatNames(m_store, kDb), (QStringList{"宾客押金凭证", "客人换房通知单"}));
    EXPECT_TRUE(GetPrtFormatNames(m_store, QStringLiteral("none.rvl")).isEmpty());
    EXPECT_EQ(PrtFormatDatabase(QStringLiteral("DygsLj"), QStringLiteral("Bkyjpz")), kDb);
}

TEST_F(PrtSequenceTest, ReadsFormatThenPaperAndPrintsEveryPageDirectly)
{
    FakePrtMeasure measure;
    QList<int> pagesWritten;
    ImagePageSink sink(72);
    const bool printed = PrtSequence(
        m_store, kDb, QStringLiteral("宾客押金凭证"), 2,
        [&](const QString& formatText, int page) {
            pagesWritten << page;
            float h = 0;
            PrintPrtCell(0, QStringLiteral("p%1").arg(page), formatText, 0.5f, h, QStringLiteral("表芯"));
        },
        sink);
    EXPECT_TRUE(printed);
    EXPECT_EQ(pagesWritten, (QList<int>{1, 2}));
    EXPECT_TRUE(m_messages.calls.isEmpty()) << m_messages.messageTexts().join(",").toStdString();

    // Both items were read whole, the format first.
    QStringList keys;
    for (const auto& r : m_store.requests())
        if (r.command == QStringLiteral("读取记录")) {
            EXPECT_EQ(r.arg(QStringLiteral("项目名")), QString());
            keys << r.arg(QStringLiteral("记录"));
        }
    EXPECT_EQ(keys, (QStringList{"宾客押金凭证", "纸张"}));

    // The paper and its margins, pages without head or foot texts.
    EXPECT_FLOAT_EQ(PrtEngine().PaperWidth, 21);
    EXPECT_FLOAT_EQ(PrtEngine().PaperHeight, 14.8f);
    EXPECT_FLOAT_EQ(PrtEngine().MarginLeft, 2);
    EXPECT_FLOAT_EQ(PrtEngine().MarginTop, 1);
    const Drawn d(BufferLines());
    EXPECT_EQ(d.textList(), (QStringList{"p1", "p2"}));
    EXPECT_TRUE(d.boxes.isEmpty());
    EXPECT_NEAR(d.texts[0].x, 3 * kPrtTwipsPerCm, 0.05);

    ASSERT_EQ(sink.pages.size(), 2);
    EXPECT_EQ(sink.pages[0].size(), QSize(qRound(21 / 2.54 * 72), qRound(14.8 / 2.54 * 72)));
    EXPECT_EQ(PrtSet::loaded(), nullptr);
    ASSERT_NE(PrtPrev::loaded(), nullptr);
    EXPECT_FALSE(PrtPrev::loaded()->isVisible());
}

TEST_F(PrtSequenceTest, MissingFormatIsReportedAndNothingPrints)
{
    FakePrtMeasure measure;
    // Missing item, missing database, an item holding nothing.
    m_store.putItem(kDb, QStringLiteral("空格式"), {});
    const struct {
        QString db;
        QString name;
    } cases[] = {{kDb, QStringLiteral("旅客住宿登记单")}, {QStringLiteral("dygs\\none.rvl"), QStringLiteral("宾客押金凭证")},
                 {kDb, QStringLiteral("空格式")}};
    for (const auto& c : cases) {
        m_messages.calls.clear();
        m_store.clearRequests();
        bool written = false;
        ImagePageSink sink;
        EXPECT_FALSE(PrtSequence(m_store, c.db, c.name, 1, [&](const QString&, int) { written = true; }, sink));
        EXPECT_FALSE(written);
        EXPECT_TRUE(sink.pages.isEmpty());
        ASSERT_EQ(m_messages.calls.size(), 1) << c.name.toStdString();
        EXPECT_EQ(m_messages.calls[0].text, QStringLiteral("打印格式") + c.name + QStringLiteral("不存在!"));
        EXPECT_EQ(m_messages.calls[0].title, QStringLiteral("注意"));
        EXPECT_EQ(m_messages.calls[0].buttons, MsgButtons::Ok);
        EXPECT_EQ(m_store.requestCount(QStringLiteral("读取记录")), 1);  // the paper is not read
        // Read alone, the format gives an empty text after the same message.
        m_messages.calls.clear();
        EXPECT_EQ(ReadPrtFormat(m_store, c.db, c.name), QString());
        EXPECT_EQ(m_messages.messageTexts(), QStringList{QStringLiteral("打印格式") + c.name + QStringLiteral("不存在!")});
    }
    m_messages.calls.clear();
    EXPECT_TRUE(ReadPrtFormat(m_store, kDb, QStringLiteral("宾客押金凭证")).contains(QStringLiteral("<文本>x</文本>")));
    EXPECT_TRUE(m_messages.calls.isEmpty());
}

// The format, the paper or the format list read with the request refused or
// its reply lost: the failure is told as one (never "不存在"), nothing prints,
// and the same print read again answered prints.
TEST_F(PrtSequenceTest, AReadWithoutAnAnswerIsToldAndPrintsNothing)
{
    FakePrtMeasure measure;
    const QString name = QStringLiteral("宾客押金凭证");
    const struct {
        int read;  // the 读取记录 disturbed: 1 the format, 2 the paper
        const char* told;
    } cases[] = {{1, "打印格式宾客押金凭证读取失败，请重试！"}, {2, "打印纸张设定读取失败，请重试！"}};
    for (const auto& c : cases) {
        for (const bool lost : {false, true}) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.read).arg(lost ? "lost" : "refused").toStdString());
            m_messages.calls.clear();
            int reads = 0;
            m_store.interceptor = [&](const FakeRvlStore::Request& r) -> std::optional<QString> {
                if (r.command != QStringLiteral("读取记录") || ++reads != c.read)
                    return std::nullopt;
                return lost ? QStringLiteral("<ERROR>命令响应超时</ERROR>") : QStringLiteral("<ERROR>无法连接服务器</ERROR>");
            };
            bool written = false;
            ImagePageSink sink;
            EXPECT_FALSE(PrtSequence(m_store, kDb, name, 1, [&](const QString&, int) { written = true; }, sink));
            EXPECT_FALSE(written);
            EXPECT_TRUE(sink.pages.isEmpty());
            EXPECT_EQ(m_messages.messageTexts(), QStringList{QString::fromUtf8(c.told)});
            EXPECT_EQ(m_messages.calls.value(0).title, QStringLiteral("错误"));
            m_store.interceptor = nullptr;
            EXPECT_TRUE(PrtSequence(m_store, kDb, name, 1, [&](const QString&, int) { written = true; }, sink));
            EXPECT_TRUE(written);
        }
    }
    // The format list: an unread list is told apart from an empty one.
    for (const bool lost : {false, true}) {
        if (lost)
            m_store.scriptReplyAfterServing(QStringLiteral("项目清单"), QStringLiteral("<ERROR>命令响应超时</ERROR>"));
        else
            m_store.scriptReply(QStringLiteral("项目清单"), QStringLiteral("<ERROR>无法连接服务器</ERROR>"));
        bool answered = true;
        EXPECT_TRUE(GetPrtFormatNames(m_store, kDb, &answered).isEmpty());
        EXPECT_FALSE(answered);
        EXPECT_EQ(GetPrtFormatNames(m_store, kDb, &answered), (QStringList{"宾客押金凭证", "客人换房通知单"}));
        EXPECT_TRUE(answered);
        EXPECT_TRUE(GetPrtFormatNames(m_store, QStringLiteral("none.rvl"), &answered).isEmpty());
        EXPECT_TRUE(answered);
    }
}

// A format whose cells hold the verdict blocks' text is a format: it is
// judged by the reply's frame, not by the text inside.
TEST_F(PrtSequenceTest, AFormatHoldingVerdictTextPrints)
{
    m_store.putItem(kDb, QStringLiteral("提示单"),
                    {{QStringLiteral("表芯"),
                      QStringLiteral("<00><左边界>1</左边界><上边界>1</上边界><文本><ERROR>勿动</ERROR></文本></00>")}});
    const QString format = ReadPrtFormat(m_store, kDb, QStringLiteral("提示单"));
    EXPECT_TRUE(format.contains(QStringLiteral("<文本><ERROR>勿动</ERROR></文本>"))) << format.toStdString();
    EXPECT_TRUE(m_messages.calls.isEmpty());
}

}  // namespace
}  // namespace hostra::test

// Grid printing: the pages a grid prints as, read back from the print buffer
// with fixed text metrics.
#include "tests/client/print/CmnGrdPrintTestSupport.h"

#include "client/widgets/FlexGridModel.h"
#include "client/print/PrtGrid.h"
#include "client/print/PrtJob.h"
#include "client/print/PrtMeasure.h"
#include "client/print/PrtWriters.h"

namespace hostra::test {

// Walks the buffer's lines once. A line that starts with # names an operation and the lines after
// it are its operands; width, weight, font size and position are kept until the next line that
// changes them, also across #startpage. Texts and boxes that come before the first #startpage
// belong to no page and are dropped.
QList<RecordedPage> RecordedPages(const QStringList& lines)
{
    QList<RecordedPage> pages;
    int lineWidth = 1;
    bool bold = false;
    QString fontSize;
    double y = 0;
    double x = 0;
    // Writers place some texts (right-aligned, spread) a character at a time:
    // #txt groups that follow one another on one line make one text.
    bool joinable = false;
    // An index loop, because the branches move i past the operands they read. An operand that
    // happens to begin with # is therefore not taken for an operation.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& l = lines[i];
        // Moving the position does not end a run of joined texts, since a character-wise writer
        // moves x before each piece. "#txt 1, #x 120, #txt 2" gives one text "12", while a
        // #fontsize or #box in between gives two.
        const bool position = l == QStringLiteral("#y") || l == QStringLiteral("#x");
        if (l.startsWith(QLatin1Char('#')) && !position && l != QStringLiteral("#txt"))
            joinable = false;
        if (l == QStringLiteral("#startpage")) {
            pages.append(RecordedPage{});
        } else if (l == QStringLiteral("#drawwidth") && i + 1 < lines.size()) {
            lineWidth = lines[++i].toInt();
        } else if (l == QStringLiteral("#fontbold") && i + 1 < lines.size()) {
            // Every operand but "0" counts as bold.
            bold = lines[++i] != QStringLiteral("0");
        } else if (l == QStringLiteral("#fontsize") && i + 1 < lines.size()) {
            fontSize = lines[++i];
        } else if (l == QStringLiteral("#y") && i + 1 < lines.size()) {
            y = lines[++i].toDouble();
        } else if (l == QStringLiteral("#x") && i + 1 < lines.size()) {
            x = lines[++i].toDouble();
        } else if (l == QStringLiteral("#txt") && i + 1 < lines.size() && !pages.isEmpty()) {
            QList<RecordedText>& texts = pages.last().texts;
            // The exact comparison of y is enough, as pieces of one line keep the same value. A
            // joined text keeps the x, weight and font size of its first piece.
            if (joinable && !texts.isEmpty() && texts.last().y == y)
                texts.last().text += lines[++i];
            else
                texts.append({x, y, lines[++i], bold, fontSize});
            joinable = true;
        } else if (l == QStringLiteral("#box") && i + 4 < lines.size() && !pages.isEmpty()) {
            // Takes the four operands as they stand, with the line width in force at this point.
            // All four must exist, or the box is ignored.
            const RecordedBox b{lines[i + 1].toDouble(), lines[i + 2].toDouble(), lines[i + 3].toDouble(),
                                lines[i + 4].toDouble(), lineWidth};
            // The operands are skipped even when the box is dropped below. Boxes without height or
            // width, such as a single ruled line, are left out so that the tests can count cells
            // by index.
            i += 4;
            if (b.y2 > b.y1 && b.x2 > b.x1)
                pages.last().boxes.append(b);
        }
    }
    return pages;
}

namespace {

// The column count comes from the first row, so no later row may be longer. With no rows at all,
// value(0) yields an empty list and the grid becomes 0 x 0. The size is set before the cells are
// written.
void Fill(FlexGridModel& grid, const QList<QStringList>& rows)
{
    grid.SetRows(int(rows.size()));
    grid.SetCols(int(rows.value(0).size()));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c)
            grid.SetTextMatrix(r, c, rows[r][c]);
}

class PrtGridTest : public PrtTest {
protected:
    // Nothing below names this member, but the widths and heights the tests expect are worked out
    // from its metrics.
    FakePrtMeasure m_measure;  // 100 / 200 twips a character, 240 twips a line
};

TEST_F(PrtGridTest, AlignmentEntriesNameColumnsByCaption)
{
    FlexGridModel grid;
    Fill(grid, {{"编号", "金额", "备注"}, {"1", "2", "3"}});
    // The expected list holds one mode for each column in grid order, with an empty string where
    // no entry applies.
    struct Case {
        QStringList entries;
        QStringList modes;
    } cases[] = {
        {{"金额->"}, {"", kPrtModeRight, ""}},
        {{"备注 -"}, {"", "", kPrtModeCentre}},
        {{"编号<-", "备注<>"}, {kPrtModeLeft, "", kPrtModeJustify}},
        {{"金额->", "金额<-"}, {"", kPrtModeLeft, ""}},  // the later entry wins
        {{"金额->", "金额"}, {"", "", ""}},              // a caption alone clears it
        {{"合计->", "金额 ->"}, {"", "", ""}},           // no such caption: ignored
        {{"->"}, {"", "", ""}},
    };
    // The joined entries in the failure message tell which case went wrong.
    for (const Case& c : cases)
        EXPECT_EQ(PrtGridColumnModes(grid, c.entries), c.modes) << c.entries.join('|').toStdString();
}

TEST_F(PrtGridTest, BodyTextsWithoutAlignmentAreRightAlignedOnlyWhenTheyLookLikeDecimals)
{
    // "9.x" shows that what follows the point does not matter once a number leads up to it.
    for (const char* text : {"12.50", "-3.5", " 0.00", "9.x"})
        EXPECT_EQ(PrtGridDefaultMode(QString::fromUtf8(text)), kPrtModeRight) << text;
    // A whole number has no point and is centred. ":5.0" has a digit before its point and is
    // centred all the same, so the start of the text counts too; ':' is the character right after
    // '9'.
    for (const char* text : {"2024-01-01", "1200", "abc.def", "", ":5.0", "合.计"})
        EXPECT_EQ(PrtGridDefaultMode(QString::fromUtf8(text)), kPrtModeCentre) << text;
}

// Nine body rows on a paper whose table holds three rows a page.
class PrtGridPagesTest : public PrtGridTest {
protected:
    // Prints the grid page by page and returns the value of row after each page. The printers take
    // row by reference and leave it at the next row to print, which is how one page hands over to
    // the next.
    QList<int> PrintPages(bool fit)
    {
        QList<QStringList> rows = {{"编号", "金额"}};
        // The first column carries two blanks in front and one behind, for the trimming test; the
        // second runs from 10.5 to 90.5, so that each amount identifies its row.
        for (int r = 1; r <= 9; ++r)
            rows.append({QStringLiteral("  x "), QString::number(r * 10) + QStringLiteral(".5")});
        Fill(m_grid, rows);
        OpenPrtBuffer(21, 6);
        SetPrtMargins(1.5f, 1.0f, 1.5f, 1.0f);  // usable height 6 - 2.5 - 1.0 - 0.5 = 2 cm
        QList<int> rowsAfter;
        int row = 1;
        // The limit of five pages ends the loop even if a printer fails to move row forward; three
        // pages are expected.
        for (int page = 1; page <= 5 && row < m_grid.Rows(); ++page) {
            StartPrtPage(QString(), QString());
            if (fit)
                PrintPrtGridFit(m_grid, 0, row, 1.0f, 1.0f, 0.5f, QString(), 0, 0, QString(), 0, 0, {});
            else
                PrintPrtGrid(m_grid, 0, row, 1.0f, 1.0f, 0.5f, QString(), 0, 0, QString(), 0, 0, {});
            EndPrtPage(QStringLiteral(" "), QStringLiteral(" "));
            rowsAfter.append(row);
        }
        // Written after the last page; the tests read BufferLines only once this line is in.
        WritePrtLine(QStringLiteral("#bufferfresh"));
        return rowsAfter;
    }
    // Filled anew by each PrintPages call, so a test may print it more than once.
    FlexGridModel m_grid;
};

TEST_F(PrtGridPagesTest, EveryPageRepeatsTheHeadWithTheSameMeasuresAndEndsWithTheOuterFrame)
{
    // Each page takes three rows: 1 to 4, 4 to 7, 7 to 10. The last page is full just as the grid
    // ends, so row stops at the row count, 10, and not one above it as on a page with room to
    // spare.
    EXPECT_EQ(PrintPages(false), (QList<int>{4, 7, 10}));
    const QList<RecordedPage> pages = RecordedPages(BufferLines());
    ASSERT_EQ(pages.size(), 3);
    // Margin plus the table's own offset, at 567 twips a centimetre: 2.5 cm is 1417.5 twips. The
    // tolerance of 1 in the checks below absorbs the rounding.
    const double left = (1.5 + 1.0) * 567, top = (1.5 + 1.0) * 567;
    const double body = 240 + 60;   // tallest text + 60 twips
    const double head = body * 1.1;
    // "编号" in the head font: 400 + 100; "  x " and "90.5" in the body font: 400 + 100.
    const double widths[2] = {500, 500};
    for (int p = 0; p < 3; ++p) {
        const RecordedPage& page = pages[p];
        // Two head cells, three rows of two cells, then the outer frame.
        ASSERT_EQ(page.boxes.size(), 2 + 3 * 2 + 1) << p;
        double x = left;
        for (int c = 0; c < 2; ++c) {
            const RecordedBox& b = page.boxes[c];
            EXPECT_NEAR(b.x1, x, 1) << p;
            EXPECT_NEAR(b.x2 - b.x1, widths[c], 1) << p;
            EXPECT_NEAR(b.y1, top, 1) << p;
            EXPECT_NEAR(b.y2 - b.y1, head, 1) << p;
            EXPECT_EQ(b.lineWidth, 2) << p;
            x += widths[c];
        }
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 2; ++c) {
                // Row 1, column 0 is box 2 + 1 x 2 + 0 = 4.
                const RecordedBox& b = page.boxes[2 + r * 2 + c];
                EXPECT_NEAR(b.y1, top + head + r * body, 1) << p << r;
                EXPECT_NEAR(b.y2 - b.y1, body, 1) << p << r;
                EXPECT_NEAR(b.x2 - b.x1, widths[c], 1) << p << r;
                EXPECT_EQ(b.lineWidth, 1) << p << r;
            }
        }
        const RecordedBox& frame = page.boxes.last();
        EXPECT_NEAR(frame.x1, left, 1);
        EXPECT_NEAR(frame.y1, top, 1);
        EXPECT_NEAR(frame.x2, left + widths[0] + widths[1], 1);
        // 330 twips of head and three rows of 300 make the frame 1230 twips high.
        EXPECT_NEAR(frame.y2, top + head + 3 * body, 1);
        EXPECT_EQ(frame.lineWidth, 2);

        // The head texts first, bold; then this page's rows.
        ASSERT_GE(page.texts.size(), 8) << p;
        EXPECT_EQ(page.texts[0].text, QStringLiteral("编号"));
        EXPECT_TRUE(page.texts[0].bold);
        EXPECT_EQ(page.texts[1].text, QStringLiteral("金额"));
        // Only the amount column ends in ".5". Page index 1 must give 40.5, 50.5 and 60.5, which
        // proves that no row is lost or printed twice at a page break.
        QStringList amounts;
        for (const RecordedText& t : page.texts)
            if (t.text.endsWith(QStringLiteral(".5")))
                amounts << t.text;
        EXPECT_EQ(amounts, (QStringList{QString::number(p * 30 + 10) + ".5", QString::number(p * 30 + 20) + ".5",
                                        QString::number(p * 30 + 30) + ".5"}));
    }
}

TEST_F(PrtGridPagesTest, FittingPrinterTrimsBodyTextsAndThePlainOneKeepsTheirBlanks)
{
    for (const bool fit : {false, true}) {
        // Starts the second run from a fresh engine state, so that nothing of the first printer's
        // job is left in it.
        PrtEngine() = PrtEngineState{};
        PrintPages(fit);
        const QList<RecordedPage> pages = RecordedPages(BufferLines());
        ASSERT_EQ(pages.size(), 3);
        int padded = 0, trimmed = 0;
        for (const RecordedText& t : pages[0].texts) {
            // The comparison adds 1 for each match. Page one holds three body rows, so one counter
            // must reach 3 and the other stay at 0.
            padded += t.text == QStringLiteral("  x ");
            trimmed += t.text == QStringLiteral("x");
        }
        EXPECT_EQ(padded, fit ? 0 : 3) << fit;
        EXPECT_EQ(trimmed, fit ? 3 : 0) << fit;
    }
}

TEST_F(PrtGridTest, FittingPrinterDampsWideColumnsAndPlainOneWidensThemFully)
{
    // Head "ab" 200 + 100 = 300 twips; the long body text 30 x 100 + 100 = 3100.
    FlexGridModel grid;
    Fill(grid, {{"ab"}, {QString(30, QLatin1Char('w'))}});
    for (const bool fit : {false, true}) {
        PrtEngine() = PrtEngineState{};
        OpenPrtBuffer(21, 28);
        StartPrtPage(QString(), QString());
        // Row 0 is the head, so the body starts at 1.
        int row = 1;
        if (fit)
            PrintPrtGridFit(grid, 0, row, 0, 0, 0, QString(), 0, 0, QString(), 0, 0, {});
        else
            PrintPrtGrid(grid, 0, row, 0, 0, 0, QString(), 0, 0, QString(), 0, 0, {});
        EndPrtPage(QStringLiteral(" "), QStringLiteral(" "));
        EXPECT_EQ(row, 3) << fit;  // the grid ran out: row count + 1
        WritePrtLine(QStringLiteral("#bufferfresh"));
        const QList<RecordedPage> pages = RecordedPages(BufferLines());
        ASSERT_EQ(pages.size(), 1);
        ASSERT_FALSE(pages[0].boxes.isEmpty());
        // The head cell is drawn first, and its width is the width of the column. The plain
        // printer takes the longest text in full, 3100 twips.
        const RecordedBox head = pages[0].boxes.first();
        // Fit: (300 x 1.8 + 3100 x 0.2) / 2 = 580.
        EXPECT_NEAR(head.x2 - head.x1, fit ? 580 : 3100, 1) << fit;
    }
}

TEST_F(PrtGridTest, FittingPrinterWithoutAHeadRowDrawsNothingAndKeepsTheRow)
{
    FlexGridModel grid;
    Fill(grid, {{"a"}, {"b"}});
    OpenPrtBuffer(21, 28);
    StartPrtPage(QString(), QString());
    int row = 1;
    // A head row of -1 means no head. The fitting printer returns with row untouched, so the plain
    // one can start from the same row on the same page.
    PrintPrtGridFit(grid, -1, row, 0, 0, 0, QString(), 0, 0, QString(), 0, 0, {});
    EXPECT_EQ(row, 1);
    PrintPrtGrid(grid, -1, row, 0, 0, 0, QString(), 0, 0, QString(), 0, 0, {});
    EXPECT_EQ(row, 3);
    EndPrtPage(QStringLiteral(" "), QStringLiteral(" "));
    WritePrtLine(QStringLiteral("#bufferfresh"));
    const QList<RecordedPage> pages = RecordedPages(BufferLines());
    ASSERT_EQ(pages.size(), 1);
    // Only the plain printer's body cell and its frame, both one body row high.
    ASSERT_EQ(pages[0].boxes.size(), 2);
    // The frame is the last box; 240 + 60 twips means that no height was kept for the missing
    // head.
    EXPECT_NEAR(pages[0].boxes[1].y2 - pages[0].boxes[1].y1, 300, 1);
}

}  // namespace
}  // namespace hostra::test

namespace hostra::test {
namespace {

// A column wider than the paper: head and body cells end at the printable
// area's right edge, their texts cut there; nothing lies beyond it.
TEST_F(PrtGridTest, AColumnWiderThanThePaperIsClippedAtThePrintableEdge)
{
    const QString longHead(120, QLatin1Char('H'));  // 120 x 100 + 100 twips: 21.3 cm
    const QString longBody(200, QLatin1Char('w'));  // 35.4 cm
    FlexGridModel grid;
    Fill(grid, {{"no", longHead, "after"}, {"1", longBody, "x"}, {"2", "short", "y"}});
    for (const bool fit : {false, true}) {
        PrtEngine() = PrtEngineState{};
        OpenPrtBuffer(21, 28);  // margins 1 cm: the edge lies 20 cm from the paper's left
        StartPrtPage(QString(), QString());
        int row = 1;
        if (fit)
            PrintPrtGridFit(grid, 0, row, 0.5f, 0, 0, QString(), 0, 0, QString(), 0, 0, {});
        else
            PrintPrtGrid(grid, 0, row, 0.5f, 0, 0, QString(), 0, 0, QString(), 0, 0, {});
        EndPrtPage(QStringLiteral(" "), QStringLiteral(" "));
        EXPECT_EQ(row, 4) << fit;
        WritePrtLine(QStringLiteral("#bufferfresh"));
        const QList<RecordedPage> pages = RecordedPages(BufferLines());
        ASSERT_EQ(pages.size(), 1);
        // 21 cm of paper less the right margin of 1 cm, which is 11340 twips.
        const double edge = 20 * 567.0;

        // The upper limit alone would also pass for a table that is far too narrow, so the
        // furthest right edge is recorded and must meet the limit.
        double right = 0;
        for (const RecordedBox& b : pages[0].boxes) {
            EXPECT_LE(b.x2, edge + 1) << fit;
            right = std::max(right, b.x2);
        }
        EXPECT_NEAR(right, edge, 1) << fit;  // the outer frame and the clipped cells reach the edge
        EXPECT_NEAR(pages[0].boxes.last().x2, edge, 1) << fit;

        QString head, body;
        for (const RecordedText& t : pages[0].texts) {
            // A bold character counts 110 twips and a plain one 100, so this is where the text
            // really ends.
            const double width = t.text.size() * (t.bold ? 110 : 100);
            EXPECT_LE(t.x + width, edge + 1) << fit << " " << t.text.toStdString();
            // The third column would begin beyond the edge, so neither its head nor its body texts
            // may appear.
            EXPECT_FALSE(t.text.contains("after") || t.text == "x" || t.text == "y") << t.text.toStdString();
            if (t.text.startsWith('H'))
                head = t.text;
            if (t.text.startsWith('w'))
                body = t.text;
        }
        // Cut, not shrunk nor spread: drawn at the cell's own size from its left.
        EXPECT_TRUE(longHead.startsWith(head) && head.size() > 80 && head.size() < longHead.size())
            << fit << " " << head.size();
        EXPECT_TRUE(longBody.startsWith(body) && body.size() > 100 && body.size() < longBody.size())
            << fit << " " << body.size();
        // A text that fits in the clipped column must come out whole; cutting depends on the text,
        // not on the column alone.
        bool shortShown = false;
        for (const RecordedText& t : pages[0].texts)
            shortShown = shortShown || t.text == "short";
        EXPECT_TRUE(shortShown) << fit;
    }
}

}  // namespace
}  // namespace hostra::test

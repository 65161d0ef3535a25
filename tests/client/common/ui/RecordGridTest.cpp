/*
 * Checks the text export of a record grid and the helpers under it: field widths, GBK line files,
 * row deletion and blank-trimming replacement. The Export fixture points the application at a
 * temporary root, fixes the clock and fills a grid; a test then queues an answer in the message
 * sink, runs the export and inspects both the recorded calls and the files on disk. The round trip
 * loads the exported file into a second grid and compares it cell by cell.
 */
#include "tests/support/GridTestSupport.h"

#include "client/common/ui/CommonSub.h"
#include "client/common/ui/GbkTextFile.h"
#include "client/common/ui/GridTextFile.h"
#include "client/common/ui/RecordGrid.h"
#include "client/core/AppPaths.h"
#include "client/core/ClockService.h"
#include "shared/text/WireCodec.h"
#include "tests/support/RecordingMessageSink.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace hostra;
using namespace hostra::test;
using tavo::ui::RecordingMessageSink;

namespace {

// Gives empty bytes when the file can't be opened, so a missing file and an empty one look the
// same to the caller.
QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// ---- GridTextFile ----

TEST(GridTextFile, FieldWidthRoundsHalvesToEven)
{
    // The cases fit (twips + 299) / 100 with halves going to the even number: 151 gives 4.50 and
    // so 4, 251 gives 5.50 and so 6, while 250 gives 5.49 and stays at 5.
    const QList<QPair<int, int>> cases = {
        {0, 3}, {1, 3}, {50, 3}, {51, 4}, {101, 4}, {151, 4}, {250, 5}, {251, 6}, {351, 6}, {1440, 17},
    };
    for (const auto& [twips, width] : cases)
        EXPECT_EQ(GridTextFile::FieldWidth(twips), width) << twips << " twips";
}

TEST(GridTextFile, LinesPadEveryFieldToItsDisplayWidth)
{
    FlexGrid grid;
    // A Chinese character counts as two columns, so 房号 takes 4 and gets 4 blanks in a field of 8.
    // Text wider than its field is written whole, without a separator: 姓名 needs 4 columns where
    // the hidden field has 3.
    FillGrid(grid, {{"房号", "姓名", "x"}, {"1", "toolongtext", ""}});
    grid.SetColWidth(0, 500);   // 8 columns
    grid.SetColWidth(1, 0);     // hidden, still written: 3 columns
    grid.SetColWidth(2, 100);   // 4 columns
    EXPECT_EQ(GridTextFile::Line(grid.Matrix(), 0), "房号    姓名x   ");
    EXPECT_EQ(GridTextFile::Line(grid.Matrix(), 1), "1       toolongtext    ");
}

// ---- GBK text files ----

TEST(GbkTextFile, WritesCrLfAfterEveryLineAndReadsAnyLineEnd)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("t.txt");
    ASSERT_TRUE(WriteGbkLines(path, {"甲a", "", "乙"}));
    EXPECT_EQ(ReadBytes(path), tavo::EncodeWireText(u"甲a\r\n\r\n乙\r\n"));
    // The line end after the last line must not produce a fourth, empty entry.
    EXPECT_EQ(ReadGbkLines(path), QStringList({"甲a", "", "乙"}));

    QFile mixed(dir.filePath("m.txt"));
    ASSERT_TRUE(mixed.open(QIODevice::WriteOnly));
    // A CR LF pair counts as one line end, so only the doubled pair after c yields an empty line;
    // d needs no line end to be read.
    mixed.write(tavo::EncodeWireText(u"a\nb\rc\r\n\r\nd"));
    mixed.close();
    EXPECT_EQ(ReadGbkLines(mixed.fileName()), QStringList({"a", "b", "c", "", "d"}));

    // A missing file gives nullopt, which a caller can tell apart from a file without lines.
    EXPECT_EQ(ReadGbkLines(dir.filePath("none.txt")), std::nullopt);
    EXPECT_FALSE(WriteGbkLines(dir.filePath("no/such/dir.txt"), {"x"}));
}

// ---- ExportGridText ----

class Export : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppPaths::setRootForTests(root.path());
        SetClock(&clock);
        FillGrid(grid, {{"房号", "姓名", "金额", "备注"},
                        {"101", "张三", "120.5", "VIP客户"},
                        {"102", "a王小明", "", "x"},
                        {"合计", "", "120.5", ""}});
        grid.SetColWidth(0, 600);
        grid.SetColWidth(1, 1000);
        grid.SetColWidth(2, 700);
        grid.SetColWidth(3, 900);
    }
    void TearDown() override
    {
        // The clock is a member of the fixture, so the global pointer to it has to be cleared
        // before the fixture is destroyed.
        SetClock(nullptr);
        AppPaths::setRootForTests(QString());
    }
    QTemporaryDir root;
    FixedClock clock{QDateTime(QDate(2024, 3, 7), QTime(9, 30))};
    RecordingMessageSink sink;
    FlexGrid grid;
};

TEST_F(Export, WritesAFileThatLoadsBackIntoTheSameGrid)
{
    sink.inputs = {QString("客房.txt")};
    ExportGridText(grid, "客房清单");
    ASSERT_EQ(sink.calls.size(), 1);
    EXPECT_EQ(sink.calls[0].kind, RecordingMessageSink::Kind::Input);
    EXPECT_EQ(sink.calls[0].text, "客房清单的存放文件名：");
    EXPECT_EQ(sink.calls[0].title, "保存文件提示");

    const QString path = QDir(AppPaths::exportDir()).filePath("客房.txt");  // a relative answer
    const QByteArray bytes = ReadBytes(path);
    EXPECT_TRUE(bytes.startsWith(tavo::EncodeWireText(u"房号")));
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    // Four grid rows make four lines. Equal counts of pairs, CR and LF show that no line end is
    // doubled or split; GBK trail bytes start at 0x40, so they can't be miscounted as either.
    EXPECT_EQ(bytes.count("\r\n"), 4);
    EXPECT_EQ(bytes.count('\n'), 4);
    EXPECT_EQ(bytes.count('\r'), 4);

    FlexGrid loaded;
    LoadTextGrid(path, loaded);
    ASSERT_EQ(loaded.Rows(), grid.Rows());
    ASSERT_EQ(loaded.Cols(), grid.Cols());
    // Padding can't be told from blanks at the edge of a cell, so the comparison is with the
    // trimmed text.
    for (int r = 0; r < grid.Rows(); ++r)
        for (int c = 0; c < grid.Cols(); ++c)
            EXPECT_EQ(loaded.TextMatrix(r, c), tavo::TrimSpaces(grid.TextMatrix(r, c))) << r << "," << c;
    EXPECT_EQ(sink.messageTexts(), QStringList({"加载完毕，共：3行"}));
}

TEST_F(Export, TheProposalStaysInTheExportFolder)
{
    // A nullopt answer stands for a cancelled prompt. The prompt text keeps the title as given;
    // just the proposed file name has to lose the separators and dots.
    sink.inputs = {std::nullopt};
    ExportGridText(grid, "a/../b");
    ASSERT_EQ(sink.calls.size(), 1);
    EXPECT_EQ(sink.calls[0].text, "a/../b的存放文件名：");
    const QString proposal = sink.calls[0].extra;
    const QString folder = AppPaths::exportDir() + "/";
    ASSERT_TRUE(proposal.startsWith(folder)) << proposal.toStdString();
    const QString name = proposal.mid(folder.size());
    // The suffix is the fixture's date, 7 March 2024, as yymmdd.
    EXPECT_TRUE(name.endsWith("240307.txt")) << name.toStdString();
    EXPECT_FALSE(name.contains('/'));
    EXPECT_FALSE(name.contains(".."));
    EXPECT_FALSE(name.contains('\\'));
    EXPECT_TRUE(QDir(AppPaths::exportDir()).entryList(QDir::Files).isEmpty());  // cancelled: nothing written
}

TEST_F(Export, AnEmptyAnswerWritesNothingAndAFailureIsReported)
{
    sink.inputs = {QString()};
    ExportGridText(grid, "客房");
    EXPECT_TRUE(QDir(AppPaths::exportDir()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(sink.messageTexts().isEmpty());

    // The export doesn't create missing folders; it reports the failure instead.
    sink.inputs = {QString("no/such/folder/x.txt")};
    ExportGridText(grid, "客房");
    ASSERT_EQ(sink.messageTexts(), QStringList({"文件无法生成!"}));
    EXPECT_EQ(sink.of(RecordingMessageSink::Kind::Message)[0].title, "错误");

    const QString absolute = root.filePath("abs.txt");  // an absolute answer is used as typed
    sink.inputs = {absolute};
    ExportGridText(grid, "客房");
    EXPECT_TRUE(QFile::exists(absolute));
}

TEST_F(Export, ACaptionOnlyGridIsNotExported)
{
    // With the caption row alone the export ends before it even asks for a file name.
    grid.SetRows(1);
    ExportGridText(grid, "客房");
    EXPECT_TRUE(sink.calls.isEmpty());
}

// ---- DeleteGridRow ----

TEST(DeleteGridRow, MovesTheRowsBelowUp)
{
    struct Case {
        int row;
        // The column whose cells stay in place while the others move up, or -1 for none. Deleting
        // row 2 with column 0 kept turns 1 a, 2 b, 3 c into 1 a, 2 c.
        int kept;
        QList<QStringList> rows;  // the data rows afterwards
    };
    const QList<Case> cases = {
        {1, -1, {{"2", "b"}, {"3", "c"}}},
        {2, 0, {{"1", "a"}, {"2", "c"}}},  // the running number stays in sequence
        {3, 1, {{"1", "a"}, {"2", "b"}}},
        {0, -1, {{"1", "a"}, {"2", "b"}, {"3", "c"}}},  // the fixed caption row
        {4, -1, {{"1", "a"}, {"2", "b"}, {"3", "c"}}},  // beyond the last row
        {-1, -1, {{"1", "a"}, {"2", "b"}, {"3", "c"}}},
    };
    for (const Case& c : cases) {
        FlexGrid grid;
        FillGrid(grid, {{"号", "名"}, {"1", "a"}, {"2", "b"}, {"3", "c"}});
        DeleteGridRow(grid, c.row, c.kept);
        ASSERT_EQ(grid.Rows(), c.rows.size() + 1) << "row " << c.row;
        EXPECT_EQ(grid.TextMatrix(0, 0), "号");
        for (int r = 0; r < c.rows.size(); ++r) {
            EXPECT_EQ(grid.TextMatrix(r + 1, 0), c.rows[r][0]) << "row " << c.row;
            EXPECT_EQ(grid.TextMatrix(r + 1, 1), c.rows[r][1]) << "row " << c.row;
        }
    }
}

TEST(DeleteGridRow, DeletesTheLastDataRowOfAGridWithoutFixedRows)
{
    FlexGrid grid;
    FillGrid(grid, {{"x", "y"}});
    // Without fixed rows, row 0 is a data row and may be deleted, which leaves a grid of no rows.
    grid.SetFixedRows(0);
    DeleteGridRow(grid, 0, -1);
    EXPECT_EQ(grid.Rows(), 0);
}

// ---- ReplaceTrim ----

TEST(ReplaceTrim, ReplacesAndTrimsBlanksAroundEachOccurrence)
{
    struct Case {
        QString text, search, replacement, result;
    };
    // An empty search text gives an empty result, not the unchanged text. Blanks at both ends of
    // the whole text go too, as the case with commas shows.
    const QList<Case> cases = {
        {"a  \r\n\r\nb", "\r\n", " ", "a b"},
        {"a\t\r\n b", "\r\n", " ", "a\t b"},  // only blanks are trimmed
        {"x\r\ny", "\r\n", "\r\n\r\n", "x\r\n\r\ny"},  // the replacement is never searched
        {" a ,  b , c ", ",", ";", "a;b;c"},
        {"abc", "", "x", ""},
        {"", "a", "x", ""},
        {"abc", "z", "x", "abc"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReplaceTrim(c.text, c.search, c.replacement), c.result) << c.text.toStdString();
}

// A grid to and from the fixed-width text file: the import and the export.
#include "tests/support/GridTestSupport.h"

#include "client/common/ui/GridTextIo.h"
#include "client/core/AppPaths.h"
#include "client/core/ClockService.h"
#include "shared/text/TextUtil.h"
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

// Loads fixed-width text into a grid and exports a grid back to such text, checking cells, bytes
// on disk and the messages shown. The load tests write a small encoded file, load it and compare
// columns. The export tests queue an answer to the file name prompt in the sink, run the export
// and look in a temporary export folder. One test joins both ways by loading what was exported.
// The sink is never passed to the code under test, yet receives its prompts and notices, so it has
// to be alive before the call.
void WriteGbk(const QString& path, const QString& text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(tavo::EncodeWireText(text));
}

// A file that cannot be opened gives an empty array, so a missing export fails the caller's
// content checks.
QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The temporary folder goes with the fixture, so every test starts without files and with a fresh
// grid and sink.
class LoadText : public ::testing::Test {
protected:
    QString File(const QString& name, const QString& text)
    {
        const QString path = dir.filePath(name);
        WriteGbk(path, text);
        return path;
    }
    QTemporaryDir dir;
    RecordingMessageSink sink;
    FlexGrid grid;
};

}  // namespace

TEST_F(LoadText, CutsLinesAtTheCaptionColumns)
{
    // 房号 at column 1, 姓名 at 7, 备注 at 15; in the second line 华 takes
    // columns 14-15 and so stays with 姓名.
    const QString path = File("list.txt",
                              "房号  姓名    备注\r\n"
                              "101   张三    VIP \r\n"
                              "\r\n"
                              "102   a王小明华  备用\r\n");
    LoadTextGrid(path, grid);
    // The caption line and two data lines; the blank line between them makes no row. The notice
    // below counts data rows only, hence 2.
    ASSERT_EQ(grid.Rows(), 3);
    ASSERT_EQ(grid.Cols(), 3);
    EXPECT_EQ(Column(grid, 0, 0), QStringList({"房号", "101", "102"}));
    EXPECT_EQ(Column(grid, 1, 0), QStringList({"姓名", "张三", "a王小明华"}));
    EXPECT_EQ(Column(grid, 2, 0), QStringList({"备注", "VIP", "备用"}));
    ASSERT_EQ(sink.calls.size(), 1);
    EXPECT_EQ(sink.calls[0].text, "加载完毕，共：2行");
    EXPECT_EQ(sink.calls[0].title, "提示");
}

TEST_F(LoadText, KeepsImportedTextAsRead)
{
    const QString path = File("mail.txt",
                              "名字            地址\r\n"
                              "王五 <a@b.cn>   x<y>z  more\r\n");
    LoadTextGrid(path, grid);
    // Only the column starts in the caption line cut a row: 地址 starts at column 17, so the space
    // inside the first cell does not split it. Angle brackets come through unchanged.
    EXPECT_EQ(grid.TextMatrix(1, 0), "王五 <a@b.cn>");
    EXPECT_EQ(grid.TextMatrix(1, 1), "x<y>z  more");  // beyond the last start: the last column
}

TEST_F(LoadText, ALongNumberAsFirstCaptionMeansNoCaptionLine)
{
    const QString path = File("sms.txt", "13800138000 张三\r\n13900139000 李四\r\n");
    LoadTextGrid(path, grid);
    // The first line is kept as data and also supplies the captions, except that 手机 replaces the
    // number. The second column therefore shows 张三 twice, and both lines count as data.
    EXPECT_EQ(Column(grid, 0, 0), QStringList({"手机", "13800138000", "13900139000"}));
    EXPECT_EQ(Column(grid, 1, 0), QStringList({"张三", "张三", "李四"}));
    EXPECT_EQ(sink.messageTexts(), QStringList({"加载完毕，共：2行"}));
}

TEST_F(LoadText, MissingOrWildcardPathsAndBadFilesEndWithoutANotice)
{
    FillGrid(grid, {{"a", "b"}, {"1", "2"}, {"3", "4"}});
    // A wildcard or an empty path ends the load before the grid is touched, so the three rows
    // filled above remain.
    LoadTextGrid(dir.filePath("*.txt"), grid);
    LoadTextGrid("", grid);
    EXPECT_EQ(grid.Rows(), 3);  // untouched

    LoadTextGrid(dir.filePath("missing.txt"), grid);
    // A plain path with no file behind it does reset the grid, down to one empty cell.
    EXPECT_EQ(grid.Rows(), 1);
    EXPECT_EQ(grid.Cols(), 1);
    EXPECT_EQ(grid.TextMatrix(0, 0), "");

    QStringList captions;
    for (int i = 1; i <= 101; ++i)
        captions << QStringLiteral("c%1").arg(i);
    // One caption more than the 100 columns a grid gets: the columns stop at 100 and the data line
    // after the captions is not loaded.
    LoadTextGrid(File("wide.txt", captions.join(' ') + "\r\nx\r\n"), grid);
    EXPECT_EQ(grid.Cols(), 100);
    EXPECT_EQ(grid.Rows(), 1);

    // A caption line of blanks gives no column starts, so the data line below it is not loaded.
    LoadTextGrid(File("blank.txt", "    \r\n1 2\r\n"), grid);
    EXPECT_EQ(grid.Rows(), 1);

    LoadTextGrid(File("long.txt", "a b\r\n1 2\r\n" + QString(40000, 'x') + "\r\n3 4\r\n"), grid);
    EXPECT_EQ(grid.Rows(), 3);  // rows read before the overlong line stay
    EXPECT_EQ(grid.TextMatrix(1, 1), "2");

    // The sink has collected since the start of the test, so this covers all six loads above.
    EXPECT_TRUE(sink.calls.isEmpty());
}

// ---- ExportGridText ----

namespace {

// Points the export folder and the clock at test values. Both settings are global, so TearDown has
// to undo them; the clock is a member of the fixture, and the pointer given to SetClock would
// otherwise outlive it.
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
        SetClock(nullptr);
        AppPaths::setRootForTests(QString());
    }
    QTemporaryDir root;
    // The proposed file name ends in this date, written as 240307.
    FixedClock clock{QDateTime(QDate(2024, 3, 7), QTime(9, 30))};
    RecordingMessageSink sink;
    FlexGrid grid;
};

}  // namespace

TEST_F(Export, WritesAFileThatLoadsBackIntoTheSameGrid)
{
    // Answers are queued before the call, because the export asks for the name while it runs.
    sink.inputs = {QString("客房.txt")};
    const QString written = ExportGridText(grid, "客房清单");
    ASSERT_EQ(sink.calls.size(), 1);
    EXPECT_EQ(sink.calls[0].kind, RecordingMessageSink::Kind::Input);
    EXPECT_EQ(sink.calls[0].text, "客房清单的存放文件名：");
    EXPECT_EQ(sink.calls[0].title, "保存文件提示");

    const QString path = QDir(AppPaths::exportDir()).filePath("客房.txt");  // a relative answer
    EXPECT_EQ(written, path);
    const QByteArray bytes = ReadBytes(path);
    EXPECT_TRUE(bytes.startsWith(tavo::EncodeWireText(u"房号")));
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    // One line end for the captions and each of the three data rows. The equal counts of single
    // characters below show that no CR or LF stands alone.
    EXPECT_EQ(bytes.count("\r\n"), 4);
    EXPECT_EQ(bytes.count('\n'), 4);
    EXPECT_EQ(bytes.count('\r'), 4);

    FlexGrid loaded;
    LoadTextGrid(path, loaded);
    ASSERT_EQ(loaded.Rows(), grid.Rows());
    ASSERT_EQ(loaded.Cols(), grid.Cols());
    for (int r = 0; r < grid.Rows(); ++r)
        for (int c = 0; c < grid.Cols(); ++c)
            EXPECT_EQ(loaded.TextMatrix(r, c), tavo::TrimSpaces(grid.TextMatrix(r, c))) << r << "," << c;
    // The export adds no message when it succeeds; the only one is the loader's, which counts the
    // total row as data.
    EXPECT_EQ(sink.messageTexts(), QStringList({"加载完毕，共：3行"}));
}

TEST_F(Export, TheProposalStaysInTheExportFolder)
{
    // No value stands for a cancelled prompt, unlike the empty string, which is an answer with
    // nothing typed.
    sink.inputs = {std::nullopt};
    ExportGridText(grid, "a/../b");
    ASSERT_EQ(sink.calls.size(), 1);
    // The prompt shows the title as given; only the proposed file name has to lose the separators
    // and dots.
    EXPECT_EQ(sink.calls[0].text, "a/../b的存放文件名：");
    const QString proposal = sink.calls[0].extra;
    const QString folder = AppPaths::exportDir() + "/";
    ASSERT_TRUE(proposal.startsWith(folder)) << proposal.toStdString();
    const QString name = proposal.mid(folder.size());
    EXPECT_TRUE(name.endsWith("240307.txt")) << name.toStdString();
    EXPECT_FALSE(name.contains('/'));
    EXPECT_FALSE(name.contains(".."));
    EXPECT_FALSE(name.contains('\\'));
    EXPECT_TRUE(QDir(AppPaths::exportDir()).entryList(QDir::Files).isEmpty());  // cancelled: nothing written
}

TEST_F(Export, AnEmptyAnswerWritesNothingAndAFailureIsReported)
{
    sink.inputs = {QString()};
    EXPECT_EQ(ExportGridText(grid, "客房"), QString());
    EXPECT_TRUE(QDir(AppPaths::exportDir()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(sink.messageTexts().isEmpty());

    // The export does not create missing folders, so opening the file fails and the result is
    // empty, as for an empty answer, but with an error message.
    sink.inputs = {QString("no/such/folder/x.txt")};
    EXPECT_EQ(ExportGridText(grid, "客房"), QString());
    ASSERT_EQ(sink.messageTexts(), QStringList({"文件无法生成!"}));
    EXPECT_EQ(sink.of(RecordingMessageSink::Kind::Message)[0].title, "错误");

    const QString absolute = root.filePath("abs.txt");  // an absolute answer is used as typed
    sink.inputs = {absolute};
    EXPECT_EQ(ExportGridText(grid, "客房"), absolute);
    EXPECT_TRUE(QFile::exists(absolute));
}

TEST_F(Export, ACaptionOnlyGridIsNotExported)
{
    // With only the caption row left, the export ends before it asks for a name.
    grid.SetRows(1);
    ExportGridText(grid, "客房");
    EXPECT_TRUE(sink.calls.isEmpty());
}

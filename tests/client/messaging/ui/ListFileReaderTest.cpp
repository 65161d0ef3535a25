// The delimited list-file reader with the SMS and the label windows' settings.
#include "tests/client/messaging/ui/MessagingTestSupport.h"

#include "client/messaging/ui/ListFileReader.h"
#include "client/widgets/FlexGrid.h"
#include "tests/support/GridTestSupport.h"

using namespace hostra;
using namespace hostra::test;
using tavo::ui::MsgButtons;

namespace {

const QStringList kSmsTitles = {"手机号码", "称谓", "联系人", "单位名称", "短信内容"};
const QStringList kLabelTitles = {"邮编", "地址", "名称", "负责人", "称谓", "编号"};

class ListFileReader : public MessagingTest {
protected:
    // GoogleTest builds a new fixture for each test, so no titles or rows carry over from one test
    // to the next.
    FlexGrid grid;
};

TEST_F(ListFileReader, GbkWithLfAndATypedSeparatorInTheSmsTitles)
{
    // The records carry blanks at both ends and a blank line stands between them. The expected
    // cells are trimmed and the blank line takes no row, which leaves the title row, the header
    // line and two records.
    const QString path = GbkFile("list.txt",
                                 "手机##姓名##单位\n"
                                 "  13800138000##张三##甲公司  \n"
                                 "\n"
                                 "13900139000##李四##乙公司\n");
    ASSERT_TRUE(ReadListFile(path, "##", grid, SmsListFileSettings(kSmsTitles)));
    ASSERT_EQ(grid.Cols(), 3);
    // Row 0 shows the standard titles found for the file's own words: 手机 becomes 手机号码, 姓名 becomes
    // 联系人 and 单位 becomes 单位名称.
    EXPECT_EQ(grid.Matrix().RowTexts(0), QStringList({"手机号码", "联系人", "单位名称"}));
    EXPECT_EQ(grid.Matrix().RowTexts(1), QStringList({"手机", "姓名", "单位"}));  // the header line stays
    EXPECT_EQ(grid.Matrix().RowTexts(2), QStringList({"13800138000", "张三", "甲公司"}));
    EXPECT_EQ(grid.Matrix().RowTexts(3), QStringList({"13900139000", "李四", "乙公司"}));
    EXPECT_EQ(grid.Rows(), 4);
    EXPECT_TRUE(sink.calls.isEmpty());
}

TEST_F(ListFileReader, LabelReadingNumbersGridRowsFromTheStartLine)
{
    const QString text = "说明行,不读\n"
                         "邮编,地址,单位名称,单位\n"
                         "100000,北京,甲公司,x\n"
                         "\n"
                         "200000,上海,乙公司,y\n";
    // The same list as GBK and as UTF-8 with a byte-order mark.
    const QString gbk = GbkFile("gbk.txt", text);
    const QString utf8 = root.filePath("utf8.txt");
    WriteFileBytes(utf8, QByteArray("\xEF\xBB\xBF") + text.toUtf8());
    for (const QString& path : {gbk, utf8}) {
        // The width and a leftover title are set again for each encoding, so the second round
        // cannot pass on what the first one left. The reading must replace 旧标题 by 名称.
        grid.SetCols(6);
        grid.SetTextMatrix(0, 4, "旧标题");
        // The separator is given by its name 半角逗号 here, not as the character, and must split the
        // records at the commas.
        ASSERT_TRUE(ReadListFile(path, "半角逗号", grid, LabelListFileSettings(2, kLabelTitles))) << path.toStdString();
        ASSERT_EQ(grid.Rows(), 4) << path.toStdString();
        ASSERT_EQ(grid.Cols(), 6) << path.toStdString();
        // The two leading columns are the label grid's own, so the file's first field lands in
        // column 2. 单位名称 is translated to 名称, while 单位 leaves its title empty.
        EXPECT_EQ(grid.Matrix().RowTexts(0), QStringList({"行号", "标记", "邮编", "地址", "名称", ""})) << path.toStdString();
        EXPECT_EQ(grid.Matrix().RowTexts(1), QStringList({"0001", "", "邮编", "地址", "单位名称", "单位"})) << path.toStdString();
        // The record on line 3 is grid row 2; the one on line 5 row 3.
        EXPECT_EQ(grid.Matrix().RowTexts(2), QStringList({"0002", "", "100000", "北京", "甲公司", "x"})) << path.toStdString();
        EXPECT_EQ(grid.Matrix().RowTexts(3), QStringList({"0003", "", "200000", "上海", "乙公司", "y"})) << path.toStdString();
    }
}

TEST_F(ListFileReader, MissingFileShowsTheMessageAndKeepsTheGrid)
{
    // The grid is filled beforehand so that a reader which cleared it before opening the file
    // would be caught.
    FillGrid(grid, {{"手机号码"}, {"13800138000"}});
    EXPECT_FALSE(ReadListFile(root.filePath("none.txt"), ",", grid, SmsListFileSettings(kSmsTitles)));
    EXPECT_EQ(sink.messageTexts(), QStringList({"不能打开文件？"}));
    EXPECT_EQ(grid.Rows(), 2);
    EXPECT_EQ(grid.TextMatrix(1, 0), "13800138000");
}

TEST_F(ListFileReader, HeaderOnlyFileKeepsTheTitlesAndLongerRecordsAddColumns)
{
    FillGrid(grid, {{"称谓", "联系人", "备用"}, {"a", "b", "c"}});
    ASSERT_TRUE(ReadListFile(GbkFile("h.txt", "手机,姓名\r\n"), ",", grid, SmsListFileSettings(kSmsTitles)));
    EXPECT_EQ(grid.Rows(), 2);
    EXPECT_EQ(grid.Matrix().RowTexts(0), QStringList({"称谓", "联系人", "备用"}));  // no translation
    // The old record a, b, c is gone: the header line took its row, and the third cell is emptied
    // because the line has two fields.
    EXPECT_EQ(grid.Matrix().RowTexts(1), QStringList({"手机", "姓名", ""}));

    // The SMS reading only adds columns: the third keeps its title.
    ASSERT_TRUE(ReadListFile(GbkFile("l.txt", "手机,昵称\r\n13800138000,王总,多出,还多\r\n"), ",", grid,
                             SmsListFileSettings(kSmsTitles)));
    // The record has four fields against three columns, so one column is added, and it has no
    // title.
    ASSERT_EQ(grid.Cols(), 4);
    EXPECT_EQ(grid.Matrix().RowTexts(0), QStringList({"手机号码", "称谓", "备用", ""}));
    EXPECT_EQ(grid.Matrix().RowTexts(2), QStringList({"13800138000", "王总", "多出", "还多"}));
}

TEST_F(ListFileReader, RowLimitsAndProgress)
{
    // One header line and 3100 numbers, more than the label limit takes.
    QString text = "手机\n";
    for (int i = 0; i < 3100; ++i)
        text += QString::number(13800000000LL + i) + "\n";
    const QString path = GbkFile("big.txt", text);

    ASSERT_TRUE(ReadListFile(path, ",", grid, LabelListFileSettings(0, kLabelTitles)));
    // The limit counts the title row too. The header line is row 1 and number i is row i + 2, so
    // the last row, 2999, holds i = 2997.
    EXPECT_EQ(grid.Rows(), 3000);
    EXPECT_EQ(grid.TextMatrix(2999, 2), "13800002997");  // file line 3000
    ASSERT_EQ(sink.calls.size(), 1);
    EXPECT_EQ(sink.calls[0].text, "一次最多只能打印3000个");
    EXPECT_EQ(sink.calls[0].title, "");
    EXPECT_EQ(sink.calls[0].buttons, MsgButtons::OkCancel);

    // The label message is dropped here so that the checks below see only what the SMS readings
    // report.
    sink.calls.clear();
    QList<int> progress;
    ListFileSettings sms = SmsListFileSettings(kSmsTitles);
    // Cutting the text just before number 45 leaves the header line and the numbers 0 to 44.
    ASSERT_TRUE(ReadListFile(GbkFile("small.txt", text.left(text.indexOf("13800000045"))), ",", grid, sms,
                             [&](int rows) { progress.append(rows); }));
    EXPECT_EQ(grid.Rows(), 47);  // the title row, the header line and 45 numbers
    // Progress is reported at 20 and 40 rows; the remaining rows up to 47 bring no further call.
    EXPECT_EQ(progress, QList<int>({20, 40}));
    EXPECT_TRUE(sink.calls.isEmpty());

    sms.rowLimit = 100;  // the SMS limit ends the reading without a message
    ASSERT_TRUE(ReadListFile(path, ",", grid, sms));
    EXPECT_EQ(grid.Rows(), 100);
    EXPECT_TRUE(sink.calls.isEmpty());
}

}  // namespace

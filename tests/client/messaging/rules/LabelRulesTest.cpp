// Envelope and label rules: the title checks, the cells a row prints, the
// batch range, and the databases the label window reads.
#include "client/messaging/rules/LabelRules.h"

#include "client/core/ParameterSet.h"

#include <gtest/gtest.h>

using namespace hostra;

namespace {

QStringList Split(const char* texts)
{
    return QString::fromUtf8(texts).split(QLatin1Char('|'));
}

}  // namespace

TEST(LabelTitleProblem, CountsEveryTitleAndChecksNameAddressThenPostcode)
{
    const struct {
        const char* titles;
        const char* problem;
    } cases[] = {
        {"行号|标记|", "标题还没有设定？"},
        {"|名称|地址|", "标题还没有设定？"},
        // The two added columns count as titles.
        {"行号|标记|名称", "标题还没有设定地址栏？"},
        {"行号|标记|地址|邮编", "标题还没有设定名称栏？"},
        {"行号|标记|名称|邮编", "标题还没有设定地址栏？"},
        {"行号|标记|名称|地址|", "标题还没有设定邮编栏？"},
        {"行号|标记|单位名称|地址|邮编", "标题还没有设定名称栏？"},  // exact titles only
        {"行号|标记|邮编|名称|地址", ""},
        {"名称|地址|邮编", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LabelTitleProblem(Split(c.titles)), QString::fromUtf8(c.problem)) << c.titles;
}

TEST(LabelRowCells, StandardTitlesWithValuesPrintIntoTheirCells)
{
    EXPECT_EQ(LabelTitles(), Split("邮编|地址|名称|负责人|称谓|编号"));
    const QStringList titles = Split("行号|标记|邮编|地址|名称|备注||负责人|编号|称谓|地址");
    const QStringList values = Split("0003||100000|北京西路1号|甲公司|不印|也不印|张三||先生|三楼");
    const QList<LabelCell> expected = {{0, "100000"}, {1, "北京西路1号"}, {2, "甲公司"},
                                       {3, "张三"},   {4, "先生"},        {1, "三楼"}};
    // 编号 is empty: nothing, not even the cell's designed text.
    EXPECT_EQ(LabelRowCells(titles, values), expected);
    // A row shorter than the titles prints what it has.
    EXPECT_EQ(LabelRowCells(titles, Split("0001||200000")), (QList<LabelCell>{{0, "200000"}}));
}

TEST(LabelPrintRange, FirstAtLeastOneAndLastWithinTheGrid)
{
    const struct {
        const char* first;
        const char* last;
        int lastRow;
        std::optional<std::pair<int, int>> range;
    } cases[] = {
        {"3", "4", 5, std::pair{3, 4}},  {"2", "2", 2, std::pair{2, 2}}, {"1", "5", 5, std::pair{1, 5}},
        {"2.6", "4", 5, std::pair{3, 4}}, {"", "4", 5, std::nullopt},    {"0", "4", 5, std::nullopt},
        {"5", "4", 5, std::nullopt},      {"2", "6", 5, std::nullopt},   {"abc", "2", 5, std::nullopt},
        {"-1", "2", 5, std::nullopt},     {"1", "99999999999", 5, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LabelPrintRange(QString::fromUtf8(c.first), QString::fromUtf8(c.last), c.lastRow), c.range)
            << c.first << ".." << c.last;
}

TEST(LabelDatabases, FormatInTheCommonFolderAndPhrasesBesideTheOperatorsName)
{
    ParameterTextMap texts;
    texts.set("XtgsLj", "gs\\");
    SetParaTexts(&texts);
    EXPECT_EQ(LabelFormatDatabase(), "gs\\信封标签打印格式.rvl");
    SetParaTexts(nullptr);
    EXPECT_EQ(LabelFormatDatabase(), "format\\信封标签打印格式.rvl");  // the parameter's default

    EXPECT_EQ(LabelPhraseDatabase("张三"), "张三信签打印惯用语.rvl");
    EXPECT_EQ(LabelPhraseDatabase(""), "信签打印惯用语.rvl");
    EXPECT_EQ(LabelBatchRemark(2, "C:/名录.txt"), "打印数量：2，打印文件：C:/名录.txt");
}

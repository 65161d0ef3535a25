// Delimited list files: separators, cutting, titles and reading the lines.
#include "client/messaging/rules/ListFileRules.h"

#include "shared/text/WireCodec.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace hostra;

// The six names stand for their characters, and an empty text gives the half-width colon. Any
// other text is taken as typed, one character or several: "##" stays "##", and "半角", only the
// start of a name, stays itself.
TEST(ListSeparator, NamesEmptyAndTypedTexts)
{
    EXPECT_EQ(ListSeparatorNames(), QStringList({"全角逗号", "半角逗号", "半角空格", "表停字符", "全角冒号", "半角冒号"}));
    const struct {
        const char* text;
        const char* separator;
    } cases[] = {
        {"全角冒号", "："}, {"半角冒号", ":"}, {"全角逗号", "，"}, {"半角逗号", ","},
        {"半角空格", " "},  {"表停字符", "\t"}, {"", ":"},      {" ", " "},
        {"##", "##"},       {"半角", "半角"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ListSeparator(QString::fromUtf8(c.text)), QString::fromUtf8(c.separator)) << c.text;
}

// A separator at the end of a line opens no further field, so "张三,,李四," gives three fields, while
// a leading one does give an empty first field. Quotes protect nothing and blanks are kept. An
// empty line gives no fields, not one empty field.
TEST(CutListFields, NoQuotingEmptyFieldsAndTrailingSeparator)
{
    const struct {
        const char* line;
        const char* separator;
        QStringList fields;
    } cases[] = {
        {"张三,,李四,", ",", {"张三", "", "李四"}},
        {"a , b", ",", {"a ", " b"}},
        {"\"北京,海淀\",王五", ",", {"\"北京", "海淀\"", "王五"}},
        {"甲##乙##丙", "##", {"甲", "乙", "丙"}},
        {",x", ",", {"", "x"}},
        {"单独", ",", {"单独"}},
        {"", ",", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CutListFields(QString::fromUtf8(c.line), QString::fromUtf8(c.separator)), c.fields) << c.line;
}

TEST(ListColumnTitle, SynonymStandardOrEmpty)
{
    const QHash<QString, QString> synonyms = {{"单位", "单位名称"}, {"手机", "手机号码"}};
    const QStringList standards = {"手机号码", "单位名称", "联系人"};
    EXPECT_EQ(ListColumnTitle("单位", synonyms, standards), "单位名称");
    EXPECT_EQ(ListColumnTitle("联系人", synonyms, standards), "联系人");
    EXPECT_EQ(ListColumnTitle("备注", synonyms, standards), "");
    EXPECT_EQ(ListColumnTitle("手机 ", synonyms, standards), "");  // compared whole and exactly
}

// Text that is no number and negative values both give 0, so the result never falls below 0 in
// these cases; 2.6 rounds up to 3.
TEST(ListStartLine, NumericValueRounded)
{
    EXPECT_EQ(ListStartLine(""), 0);
    EXPECT_EQ(ListStartLine("abc"), 0);
    EXPECT_EQ(ListStartLine("3"), 3);
    EXPECT_EQ(ListStartLine("2.6"), 3);
    EXPECT_EQ(ListStartLine("-4"), 0);
}

class ListFileLines : public ::testing::Test {
protected:
    // Each call replaces what the last one wrote, since WriteOnly truncates. The QFile closes as
    // the function returns, so the bytes are on disk before the caller reads the path.
    QString Write(const QByteArray& bytes)
    {
        const QString path = dir.filePath("list.txt");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    QTemporaryDir dir;
};

TEST_F(ListFileLines, GbkAndUtf8WithByteOrderMarkAndEveryLineEnd)
{
    // The "\n\r" in the text is two line ends, not one: LF closes the second line and CR closes an
    // empty third. The final CR LF adds no fifth line.
    const QStringList expected = {"姓名,手机", "张三,13800138000", "", "李四,13900139000"};
    const QString text = "姓名,手机\r\n张三,13800138000\n\r李四,13900139000\r\n";
    EXPECT_EQ(ReadListFileLines(Write(tavo::EncodeWireText(text))), expected);
    // The byte order mark must not stay in front of 姓名, because titles are compared whole.
    EXPECT_EQ(ReadListFileLines(Write(QByteArray("\xEF\xBB\xBF") + text.toUtf8())), expected);
}

TEST_F(ListFileLines, MissingFileIsNoList)
{
    // A missing file gives no value at all, which a caller can tell apart from a file without
    // lines.
    EXPECT_FALSE(ReadListFileLines(dir.filePath("none.txt")).has_value());
}

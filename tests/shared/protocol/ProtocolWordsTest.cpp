// The protocol's words and reply blocks, and the rule that the server, the
// client and the shared libraries spell those words only through
// shared/protocol.
#include "shared/protocol/ProtocolWords.h"
#include "shared/protocol/ReplyBlocks.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSet>
#include <gtest/gtest.h>

namespace tavo::protocol {
namespace {

TEST(ProtocolWords, TheTwentyEightCommandsInTheirNumbering)
{
    const QStringList& words = CommandWords();
    ASSERT_EQ(words.size(), 28);
    EXPECT_EQ(QSet<QString>(words.begin(), words.end()).size(), 28);
    EXPECT_EQ(words.at(0), QStringLiteral("用户清单"));
    EXPECT_EQ(words.at(10), QStringLiteral("读取记录"));
    EXPECT_EQ(words.at(11), QStringLiteral("修改记录"));
    EXPECT_EQ(words.at(16), QStringLiteral("缓冲读取记录"));
    EXPECT_EQ(words.at(27), QStringLiteral("文件复制"));
}

TEST(ReplyBlocks, TheBytesClientsLookFor)
{
    EXPECT_EQ(SuccessBlock(QStringLiteral("记录设定成功")), QStringLiteral("<SUCCESS>\r\n记录设定成功\r\n</SUCCESS>\r\n"));
    EXPECT_EQ(ErrorBlock(QStringLiteral("数据库操作错误")), QStringLiteral("<ERROR>\r\n数据库操作错误\r\n</ERROR>\r\n"));
    EXPECT_EQ(ErrorLine(QStringLiteral("请重新登录！")), QStringLiteral("<ERROR>请重新登录！</ERROR>\r\n"));
    EXPECT_EQ(TaggedResult(reply::kCurrentDate, QStringLiteral("2024-03-05")),
              QStringLiteral("<当前日期>2024-03-05</当前日期>\r\n"));
    EXPECT_EQ(ListOpening(reply::kRecordList) + QStringLiteral("K1\r\n") + ListClosing(reply::kRecordList),
              QStringLiteral("<记录清单>\r\nK1\r\n</记录清单>\r\n"));
    EXPECT_TRUE(SuccessBlock(QString()).contains(kSuccessMark));
    EXPECT_TRUE(ErrorLine(QString()).contains(kErrorMark));
}

// Every word of the protocol: the commands, the framing, the arguments, the
// query condition's tags, the replies' tags and the two marks.
QSet<QString> ProtocolWords()
{
    QSet<QString> words(CommandWords().begin(), CommandWords().end());
    for (const QString& w :
         {kCommandTag, kSerialTag, arg::kDatabase, arg::kItem, arg::kKey, arg::kValue, arg::kInitialValue, arg::kUserName,
          arg::kPassword, arg::kMachine, arg::kRequired, arg::kOptional, arg::kExcluded, arg::kFunctionCode,
          arg::kConditions, arg::kFilePattern, arg::kFolder, arg::kFileName, arg::kSourceFile, arg::kTargetFile,
          arg::kFileContent, arg::kFileLength, arg::kFileSum, cond::kRelation, cond::kField, cond::kOperator,
          cond::kTarget, cond::kQueryFields, reply::kRecordList, reply::kItemList, reply::kFileList,
          reply::kCheckResult, reply::kCurrentTime, reply::kCurrentDate, reply::kPeerAddress, reply::kUserFileName,
          kSuccess, kError})
        words.insert(w);
    return words;
}

// The string literals of a C++ source with their line numbers; comments and
// character literals are passed over.
QList<std::pair<int, QString>> StringLiterals(const QString& source)
{
    QList<std::pair<int, QString>> literals;
    int line = 1;
    for (qsizetype i = 0; i < source.size(); ++i) {
        const QChar c = source.at(i);
        if (c == QLatin1Char('\n')) {
            ++line;
        } else if (source.mid(i, 2) == QLatin1String("//")) {
            const qsizetype end = source.indexOf(QLatin1Char('\n'), i);
            i = (end < 0 ? source.size() : end) - 1;
        } else if (source.mid(i, 2) == QLatin1String("/*")) {
            const qsizetype end = source.indexOf(QLatin1String("*/"), i + 2);
            line += int(source.mid(i, end - i).count(QLatin1Char('\n')));
            i = end + 1;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            QString text;
            qsizetype j = i + 1;
            for (; j < source.size() && source.at(j) != c; ++j) {
                if (source.at(j) == QLatin1Char('\\'))
                    text += source.at(j++);
                text += source.at(j);
            }
            if (c == QLatin1Char('"'))
                literals.append({line, text});
            i = j;
        }
    }
    return literals;
}

// A literal spells a word when it is the word, or holds it as a tag.
bool Spells(const QString& literal, const QString& word)
{
    return literal == word || literal.contains(QLatin1Char('<') + word + QLatin1Char('>')) ||
           literal.contains(QStringLiteral("</") + word + QLatin1Char('>')) ||
           literal.contains(QLatin1Char('<') + word + QStringLiteral(" />"));
}

// The literals in product code that equal a protocol word but mean something
// else, each by its file, the literal and the text of its line (trimmed);
// anything else spelling a word is a finding.
struct Exception {
    QString path;
    QString literal;
    QString lineText;
};

bool IsException(const QString& path, const QString& literal, const QString& lineText)
{
    static const QList<Exception> exceptions = {
        // The condition grid's column captions, shown to the operator.
        {"client/common/ui/ConditionEditor.cpp", "关系",
         R"(const QString heads[4] = {QStringLiteral("关系"), QStringLiteral("对象"), QStringLiteral("条件"), QStringLiteral("目标")};)"},
        {"client/common/ui/ConditionEditor.cpp", "对象",
         R"(const QString heads[4] = {QStringLiteral("关系"), QStringLiteral("对象"), QStringLiteral("条件"), QStringLiteral("目标")};)"},
        {"client/common/ui/ConditionEditor.cpp", "条件",
         R"(const QString heads[4] = {QStringLiteral("关系"), QStringLiteral("对象"), QStringLiteral("条件"), QStringLiteral("目标")};)"},
        {"client/common/ui/ConditionEditor.cpp", "目标",
         R"(const QString heads[4] = {QStringLiteral("关系"), QStringLiteral("对象"), QStringLiteral("条件"), QStringLiteral("目标")};)"},
        // The family table's column of the member's relation.
        {"client/personnel/rules/EmployeeSubTable.cpp", "关系",
         R"(const QString kFamilyRelation = QStringLiteral("关系");)"},
        // The operator form's field labels.
        {"client/shell/ClientUserfrm.cpp", "用户名",
         R"(const std::pair<QString, QWidget*> rows[] = {{QStringLiteral("用户名"), UserID},)"},
        {"client/shell/ClientUserfrm.cpp", "密码", R"({QStringLiteral("密码"), UserPass},)"},
        // The login button's caption, and the last word of the login's log entry.
        {"client/shell/Loginfrm.cpp", "登录",
         R"(buttons->addWidget(framed(m_logincmd, m_shape3, QStringLiteral("Logincmd"), QStringLiteral("登录"),)"},
        {"client/shell/Loginfrm.cpp", "登录",
         R"(QStringLiteral("从[") + localIP() + QStringLiteral("]以用户：") + name + QStringLiteral("登录"));)"},
    };
    for (const Exception& e : exceptions) {
        if (e.path == path && e.literal == literal && e.lineText == lineText)
            return true;
    }
    return false;
}

// The product code scanned: tests, benchmarks and fuzzers are left out, as
// they spell the bytes on purpose.
QStringList ScannedFiles(const QDir& root)
{
    QStringList paths;
    for (const QString& folder : {QStringLiteral("server"), QStringLiteral("shared"), QStringLiteral("client")}) {
        QDirIterator it(root.filePath(folder), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = root.relativeFilePath(it.next());
            if (!path.startsWith(QLatin1String("shared/protocol/")))
                paths << path;
        }
    }
    return paths;
}

// The literals of a source that spell a protocol word, as "path:line: literal".
QStringList Findings(const QString& path, const QString& source, const QSet<QString>& words)
{
    QStringList found;
    const QStringList lines = source.split(QLatin1Char('\n'));
    for (const auto& [line, literal] : StringLiterals(source)) {
        if (IsException(path, literal, lines.value(line - 1).trimmed()))
            continue;
        for (const QString& word : words) {
            if (Spells(literal, word))
                found << QStringLiteral("%1:%2: \"%3\"").arg(path).arg(line).arg(literal);
        }
    }
    return found;
}

TEST(ProtocolWords, TheServerTheClientAndTheSharedLibrariesSpellThemOnlyHere)
{
    const QSet<QString> words = ProtocolWords();
    const QDir root(QStringLiteral(TAVO_SOURCE_DIR));
    QStringList found;
    int files = 0;
    QSet<QString> folders;
    for (const QString& path : ScannedFiles(root)) {
        QFile file(root.filePath(path));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        ++files;
        folders.insert(path.section(QLatin1Char('/'), 0, 0));
        found << Findings(path, QString::fromUtf8(file.readAll()), words);
    }
    EXPECT_GT(files, 200);
    EXPECT_EQ(folders, QSet<QString>({QStringLiteral("server"), QStringLiteral("shared"), QStringLiteral("client")}));
    EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
}

TEST(ProtocolWords, TheScanFindsAWordPlantedInTheClient)
{
    const QString planted = QStringLiteral("    request.Add(QStringLiteral(\"读取记录\"));\n");
    EXPECT_EQ(Findings(QStringLiteral("client/core/ServApi.cpp"), planted, ProtocolWords()),
              QStringList({QStringLiteral("client/core/ServApi.cpp:1: \"读取记录\"")}));
    // An exception covers its own line only.
    EXPECT_EQ(Findings(QStringLiteral("client/shell/Loginfrm.cpp"), QStringLiteral("f(QStringLiteral(\"登录\"));"),
                       ProtocolWords())
                  .size(),
              1);
}

TEST(ProtocolWords, TheScanFindsWordsInLiteralsButNotInComments)
{
    const auto literals = StringLiterals(QStringLiteral("// \"<库文件名>\" in a comment\n"
                                                        "f(QStringLiteral(\"库文件名\"), '\"', \"a<记录值>b\\\"\"); /* \"记录\" */\n"
                                                        "g(\"x\");"));
    ASSERT_EQ(literals.size(), 3);
    EXPECT_EQ(literals.at(0), std::make_pair(2, QStringLiteral("库文件名")));
    EXPECT_TRUE(Spells(literals.at(1).second, arg::kValue));
    EXPECT_FALSE(Spells(QStringLiteral(":记录设定"), arg::kKey));
    EXPECT_EQ(literals.at(2).first, 3);
}

}  // namespace
}  // namespace tavo::protocol

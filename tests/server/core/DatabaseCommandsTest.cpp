// The database and item commands, request to reply, over a fake channel and a
// store in a temporary working folder.
#include "tests/server/core/CoreFixture.h"

#include "server/core/DatabaseCommands.h"

#include <QFileInfo>

namespace tavo::test {
namespace {

// Checks each database and item command from the outside: a request goes in through Ask, and the
// test compares the reply, the newest channel log line and often the bytes left on disk. The
// fixture connects channel 0 as USER before each test, so log lines begin with that name. Replies
// are expected inside serial wrappers, which Body adds around the text that Success, Error or the
// test itself supplies. The last test calls the pattern matcher directly, without a core.
const QString kDb = QStringLiteral("库文件名");
const QString kItem = QStringLiteral("项目名");
const QString kInitial = QStringLiteral("初始值");
// Has to equal the default serial in Request, because the core's replies are expected to be
// wrapped in the serial that was sent.
const QString kSerial = QStringLiteral("CmdID:001");

QString Body(const QString& body)
{
    return Wrapped(kSerial, body);
}

// The description 创建数据库 writes for USER at the fixture's clock.
QString Description(const QString& initialLine)
{
    // The date is month first: the fixture's 2024-03-05 becomes 03-05-2024. An empty initialLine
    // still leaves its line end, so a database created without an initial value has one blank line
    // before the closing tag.
    return QStringLiteral("<库说明>\r\n    <创建人>USER</创建人>\r\n    <创建日期>03-05-2024</创建日期>\r\n"
                          "    <创建时间>09:05:03</创建时间>\r\n") +
           initialLine + QStringLiteral("\r\n</库说明>\r\n");
}

class DatabaseCommands : public CoreFixture {
protected:
    void SetUp() override
    {
        // The base SetUp comes first because ConnectAs uses the core it creates.
        CoreFixture::SetUp();
        ConnectAs(QStringLiteral("USER"));
    }

    QString Create(const QString& name, const QString& initial = {})
    {
        // The initial value is sent even when empty, so its tag is present in each create request.
        return Ask(QStringLiteral("创建数据库"), {{kDb, name}, {kInitial, initial}});
    }
    QString Items(const QString& name) { return Ask(QStringLiteral("项目清单"), {{kDb, name}}); }
    QString List(const QString& folder, const QString& pattern)
    {
        return Ask(QStringLiteral("数据库清单"),
                   {{QStringLiteral("库文件说明"), pattern}, {QStringLiteral("路径名"), folder}});
    }
    // mkpath creates missing parents too, so Log/24 needs one call.
    void MakeDir(const QString& name) const { ASSERT_TRUE(QDir(dir.path()).mkpath(name)); }
    // A path beside the working folder, where a name that climbs out with one net step up would
    // land.
    QString Parent(const QString& name) const { return QDir(dir.path()).filePath(QStringLiteral("../") + name); }
};

TEST_F(DatabaseCommands, CreateWritesTheDescriptionAndASecondCreateFindsItThere)
{
    // Nothing creates the Jhrw folder beforehand, so the command has to make it. The backslash in
    // the request becomes a folder level on disk.
    EXPECT_EQ(Create(QStringLiteral("Jhrw\\Jhrw.rvl")), Body(Success(QStringLiteral("成功创建数据库！"))));
    EXPECT_EQ(FileBytes(QStringLiteral("Jhrw/Jhrw.rvl")), EncodeWireText(Description({})));
    EXPECT_EQ(ChannelLog().last(), QStringLiteral("USER创建成功！"));

    // Any letter case names the same database.
    EXPECT_EQ(Create(QStringLiteral("JHRW\\jhrw.RVL")), Body(Error(QStringLiteral("数据库已经存在！"))));
    EXPECT_EQ(ChannelLog().last(), QStringLiteral("USER:数据库已经存在，创建失败！"));

    // A multi-line initial value stands inside 库说明, just before its end.
    EXPECT_EQ(Create(QStringLiteral("b.rvl"), QStringLiteral("<说明>甲</说明>\r\n<版本>2</版本>")),
              Body(Success(QStringLiteral("成功创建数据库！"))));
    EXPECT_EQ(FileBytes(QStringLiteral("b.rvl")),
              EncodeWireText(Description(QStringLiteral("<说明>甲</说明>\r\n<版本>2</版本>"))));
}

TEST_F(DatabaseCommands, CreateRefusesNamesOutsideTheWorkingFolder)
{
    for (const QString& name : {QStringLiteral(""), QStringLiteral("\\abs.rvl"), QStringLiteral("c:abs.rvl"),
                                QStringLiteral("..\\up.rvl"), QStringLiteral("a\\..\\..\\up.rvl"),
                                QStringLiteral("/tmp/abs.rvl"), QStringLiteral("a\tb.rvl")}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(Create(name), Body(Error(QStringLiteral("数据库文件名非法！"))));
        EXPECT_EQ(ChannelLog().last(), QStringLiteral("USER:数据库文件名非法，创建失败！"));
    }
    EXPECT_FALSE(QFile::exists(Parent(QStringLiteral("up.rvl"))));
    EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/abs.rvl")));
    // Hidden entries count as well, so a refused create must leave nothing behind, not even the
    // folder a from the fifth name.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

TEST_F(DatabaseCommands, ItemListOfANewDatabaseThenCreateAndDeleteAnItem)
{
    Create(QStringLiteral("Jhrw\\Jhrw.rvl"));
    // The description block is itself an item, so a new database lists one name, not zero.
    EXPECT_EQ(Items(QStringLiteral("Jhrw\\Jhrw.rvl")), Body(QStringLiteral("<项目清单>\r\n库说明\r\n</项目清单>\r\n")));
    EXPECT_EQ(ChannelLog().last(), QStringLiteral("USER:项目清单Jhrw\\Jhrw.rvl"));

    const QList<std::pair<QString, QString>> item = {{kDb, QStringLiteral("Jhrw\\Jhrw.rvl")},
                                                     {kItem, QStringLiteral("客房")}};
    // Only this request carries an initial value. The later create and delete requests reuse item
    // without it.
    EXPECT_EQ(Ask(QStringLiteral("创建项目"), item + QList<std::pair<QString, QString>>{{kInitial, QStringLiteral("<a>1</a>")}}),
              Body(Success(QStringLiteral("项目创建成功"))));
    EXPECT_EQ(ChannelLog().last(), QStringLiteral("USER:创建项目Jhrw\\Jhrw.rvl"));
    EXPECT_EQ(Items(QStringLiteral("Jhrw\\Jhrw.rvl")),
              Body(QStringLiteral("<项目清单>\r\n库说明\r\n客房\r\n</项目清单>\r\n")));
    // The item exists now, so the same name is refused, and the log line gives the failure without
    // the database name.
    EXPECT_EQ(Ask(QStringLiteral("创建项目"), item), Body(Error(QStringLiteral("项目已存在错误！"))));
    EXPECT_EQ(ChannelLog().last(), QStringLiteral("USER:创建错误！"));

    EXPECT_EQ(Ask(QStringLiteral("删除项目"), item), Body(Success(QStringLiteral("项目删除成功"))));
    EXPECT_EQ(ChannelLog().last(), QStringLiteral("USER:删除项目Jhrw\\Jhrw.rvl"));
    // The removed item leaves its line end behind: one empty line.
    EXPECT_EQ(FileBytes(QStringLiteral("Jhrw/Jhrw.rvl")), EncodeWireText(Description({}) + kCrLf));
    EXPECT_EQ(Ask(QStringLiteral("删除项目"), item), Body(Error(QStringLiteral("项目不存在错误！"))));
    EXPECT_EQ(ChannelLog().last(), QStringLiteral("USER:删除错误！"));
}

TEST_F(DatabaseCommands, ItemCommandsOnMissingDatabasesAndEmptyNames)
{
    struct Case {
        QString word;
        QString database;
        QString item;
        QString reply;
    };
    WriteFile(QStringLiteral("h.rvl"), QStringLiteral("<库说明>\r\n</库说明>\r\n"));
    const QList<Case> cases = {
        {QStringLiteral("创建项目"), QStringLiteral("none.rvl"), QStringLiteral("甲"), Error(QStringLiteral("数据库不存在错误！"))},
        {QStringLiteral("创建项目"), QStringLiteral("..\\h.rvl"), QStringLiteral("甲"), Error(QStringLiteral("数据库不存在错误！"))},
        {QStringLiteral("删除项目"), QStringLiteral("none.rvl"), QStringLiteral("甲"), Error(QStringLiteral("数据库不存在错误！"))},
        {QStringLiteral("项目清单"), QStringLiteral("none.rvl"), {}, Error(QStringLiteral("数据库操作错误"))},
        {QStringLiteral("项目清单"), QString(), {}, Error(QStringLiteral("数据库操作错误"))},
        // An empty item name: only the wrappers, no log line.
        {QStringLiteral("创建项目"), QStringLiteral("h.rvl"), QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.word + c.database).toStdString());
        // Taken before the request, so the check below counts just the lines this case adds.
        const qsizetype lines = ChannelLog().size();
        // The item tag is sent for 项目清单 as well, with an empty value, and the listing error is the
        // same as for any unopened database.
        EXPECT_EQ(Ask(c.word, {{kDb, c.database}, {kItem, c.item}}), Body(c.reply));
        EXPECT_EQ(ChannelLog().size(), lines + (c.reply.isEmpty() ? 0 : 1));
    }
    // The last case logs nothing, so the newest line still comes from the case before it, the list
    // request with an empty database name.
    EXPECT_EQ(ChannelLog().last(), QStringLiteral("USER:数据库错误！"));
    // The create with an empty item name reached an existing database, so this shows that it wrote
    // nothing.
    EXPECT_EQ(FileBytes(QStringLiteral("h.rvl")), EncodeWireText(QStringLiteral("<库说明>\r\n</库说明>\r\n")));
}

TEST_F(DatabaseCommands, ItemListSkipsRecordsAndStopsAtAnUnclosedItem)
{
    // 创建人, K1 and f lie inside items and are not listed. 乙 has no closing tag, so the list ends
    // after 甲, and the closed K2 inside 乙 does not appear either.
    WriteFile(QStringLiteral("h.rvl"), QStringLiteral("<库说明>\r\n<创建人>U</创建人>\r\n</库说明>\r\n\r\n"
                                                     "<甲>\r\n<K1>\r\n<f>1</f>\r\n</K1>\r\n</甲>\r\n<乙>\r\n<K2>x</K2>\r\n"));
    EXPECT_EQ(Items(QStringLiteral("H.RVL")), Body(QStringLiteral("<项目清单>\r\n库说明\r\n甲\r\n</项目清单>\r\n")));
}

TEST_F(DatabaseCommands, ALongItemListArrivesInOrderedPiecesInsideOneReply)
{
    QString text = QStringLiteral("<库说明>\r\n</库说明>\r\n");
    QString expected = QStringLiteral("<项目清单>\r\n库说明\r\n");
    for (int i = 0; i < 2000; ++i) {
        // The number is padded to five digits, so i = 7 gives 项目00007. The items stand in the file
        // in the order the reply must list them.
        const QString name = QStringLiteral("项目%1").arg(i, 5, 10, QLatin1Char('0'));
        text += OpenTag(name) + kCrLf + CloseTag(name) + kCrLf;
        expected += name + kCrLf;
    }
    expected += QStringLiteral("</项目清单>\r\n");
    WriteFile(QStringLiteral("big.rvl"), text);
    // Ask does not reset this counter, so writes made while connecting would be counted too.
    io[0].writes = 0;
    // Comparing the whole text shows that the pieces join in order, with no name lost or doubled
    // where one piece ends and the next begins.
    EXPECT_EQ(Items(QStringLiteral("big.rvl")), Body(expected));
    // Two wrappers and at least two pieces (2000 names of 9 characters make 22,000).
    EXPECT_GE(io[0].writes, 4);
}

TEST_F(DatabaseCommands, DeleteKeepsABackupWhenAskedAndOtherwiseRemovesTheFile)
{
    MakeDir(QStringLiteral("a"));
    WriteFile(QStringLiteral("a/b.rvl"), QStringLiteral("new"));
    WriteFile(QStringLiteral("a/b.BAK"), QStringLiteral("older"));
    // Changed after the core was built, so the commands have to see the current value of this
    // config, not one saved at construction.
    config.MakeBAK = true;
    EXPECT_EQ(Ask(QStringLiteral("删除数据库"), {{kDb, QStringLiteral("a\\b.rvl")}}),
              Body(Success(QStringLiteral("成功删除数据库！"))));
    EXPECT_EQ(ChannelLog().last(), QStringLiteral("USER删除成功！"));
    EXPECT_FALSE(QFile::exists(FilePath(QStringLiteral("a/b.rvl"))));
    // The backup held older before, so the deleted file has replaced it. The contents are not
    // valid database text, and the delete does not depend on them.
    EXPECT_EQ(FileBytes(QStringLiteral("a/b.BAK")), QByteArray("new"));

    // A database named like its own backup is deleted, not kept.
    EXPECT_EQ(Ask(QStringLiteral("删除数据库"), {{kDb, QStringLiteral("A\\B.bak")}}),
              Body(Success(QStringLiteral("成功删除数据库！"))));
    EXPECT_FALSE(QFile::exists(FilePath(QStringLiteral("a/b.BAK"))));

    config.MakeBAK = false;
    WriteFile(QStringLiteral("a/c.rvl"), QStringLiteral("c"));
    EXPECT_EQ(Ask(QStringLiteral("删除数据库"), {{kDb, QStringLiteral("a\\C.RVL")}}),
              Body(Success(QStringLiteral("成功删除数据库！"))));
    // With MakeBAK off, the folder must be empty: neither c.rvl nor a backup of it remains.
    EXPECT_EQ(QDir(FilePath(QStringLiteral("a"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList());
}

TEST_F(DatabaseCommands, DeleteRefusesBadNamesMissingFilesAndFolders)
{
    // A folder may bear a database's name. It must be answered as a missing database and stay in
    // place.
    MakeDir(QStringLiteral("folder.rvl"));
    WriteFile(QStringLiteral("x.rvl"), QStringLiteral("x"));
    struct Case {
        QString name;
        QString reply;
        QString log;  // "" = no log line
    };
    // A badly formed name is answered without a log line, unlike in the create command. The blank
    // at the end of "x.rvl " is part of the name, so that case finds nothing although x.rvl
    // exists.
    const QList<Case> cases = {
        {QString(), QStringLiteral("数据库文件名非法！"), {}},
        {QStringLiteral("..\\x.rvl"), QStringLiteral("数据库文件名非法！"), {}},
        {QStringLiteral("c:\\x.rvl"), QStringLiteral("数据库文件名非法！"), {}},
        {QStringLiteral("\\x.rvl"), QStringLiteral("数据库文件名非法！"), {}},
        {QStringLiteral("none.rvl"), QStringLiteral("数据库不存在！"), QStringLiteral("USER:数据库不存在，删除失败！")},
        {QStringLiteral("x.rvl "), QStringLiteral("数据库不存在！"), QStringLiteral("USER:数据库不存在，删除失败！")},
        {QStringLiteral("folder.rvl"), QStringLiteral("数据库不存在！"), QStringLiteral("USER:数据库不存在，删除失败！")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const qsizetype lines = ChannelLog().size();
        EXPECT_EQ(Ask(QStringLiteral("删除数据库"), {{kDb, c.name}}), Body(Error(c.reply)));
        if (c.log.isEmpty())
            EXPECT_EQ(ChannelLog().size(), lines);
        else
            EXPECT_EQ(ChannelLog().last(), c.log);
    }
    // The folder and the one real file must outlast all the refused requests.
    EXPECT_TRUE(QFileInfo(FilePath(QStringLiteral("folder.rvl"))).isDir());
    EXPECT_EQ(FileBytes(QStringLiteral("x.rvl")), QByteArray("x"));
}

TEST_F(DatabaseCommands, CheckAnswersTheFigureOrOneErrorForEveryFailure)
{
    WriteFile(QStringLiteral("h.rvl"), QStringLiteral("<库说明>\r\n</库说明>\r\n<甲>\r\n<K1>v</K1>\r\n</甲>\r\n"));
    const QString code = QStringLiteral("功能码");
    EXPECT_EQ(Ask(QStringLiteral("检查数据库"), {{kDb, QStringLiteral("h.rvl")}, {code, QStringLiteral("2")}}),
              Body(QStringLiteral("<检查结果>2</检查结果>\r\n")));
    EXPECT_EQ(ChannelLog().last(), QStringLiteral("USER:检查数据库h.rvl"));
    // The check takes the name without the blanks around it; the log line shows it as sent.
    EXPECT_EQ(Ask(QStringLiteral("检查数据库"), {{kDb, QStringLiteral("  h.rvl ")}, {code, QStringLiteral("2")}}),
              Body(QStringLiteral("<检查结果>2</检查结果>\r\n")));
    EXPECT_EQ(ChannelLog().last(), QStringLiteral("USER:检查数据库  h.rvl "));
    // A missing database is answered with the figure -1 in a normal result, not with an ERROR
    // reply.
    EXPECT_EQ(Ask(QStringLiteral("检查数据库"), {{kDb, QStringLiteral("none.rvl")}, {code, QStringLiteral("0")}}),
              Body(QStringLiteral("<检查结果>-1</检查结果>\r\n")));
    // The database exists here, so the error comes from the function code 9.
    EXPECT_EQ(Ask(QStringLiteral("检查数据库"), {{kDb, QStringLiteral("h.rvl")}, {code, QStringLiteral("9")}}),
              Body(Error(QStringLiteral("数据库访问异常错误！"))));
    EXPECT_EQ(ChannelLog().last(), QStringLiteral("USER:数据库访问异常错误！"));
}

TEST_F(DatabaseCommands, FileListMatchesPatternsWithoutRegardToCase)
{
    MakeDir(QStringLiteral("Log/24"));
    MakeDir(QStringLiteral("Log/24/24sub.RVL"));  // a folder is never listed
    for (const QString& name : {QStringLiteral("240102.rvl"), QStringLiteral("240101.RVL"), QStringLiteral("2401.txt"),
                                QStringLiteral(".24hidden.rvl"), QStringLiteral("23.rvl"), QStringLiteral("24a.rvlx")})
        WriteFile(QStringLiteral("Log/24/") + name, QStringLiteral("x"));

    // The pattern has no extension, yet only .rvl names come back: 2401.txt and 24a.rvlx also
    // begin with 24 and are left out, as is the dot file. The reply is sorted by name, although
    // 240102 was written first.
    EXPECT_EQ(List(QStringLiteral("Log\\24"), QStringLiteral("24*")),
              Body(QStringLiteral("<文件清单>\r\n240101.RVL\r\n240102.rvl\r\n</文件清单>\r\n")));
    EXPECT_EQ(ChannelLog().last(), QStringLiteral("USER:库文件清单24*"));
    // Blanks around the folder, its closing separator and its letter case make no difference. An
    // extension given in the pattern is used, so the .txt file is found.
    EXPECT_EQ(List(QStringLiteral(" log\\24\\ "), QStringLiteral("*.TXT")),
              Body(QStringLiteral("<文件清单>\r\n2401.txt\r\n</文件清单>\r\n")));
    EXPECT_EQ(List(QStringLiteral("LOG/24"), QStringLiteral("24010?.rvl")),
              Body(QStringLiteral("<文件清单>\r\n240101.RVL\r\n240102.rvl\r\n</文件清单>\r\n")));

    WriteFile(QStringLiteral("top.rvl"), QStringLiteral("x"));
    // An empty folder name means the working folder itself. Files in Log/24 do not appear, so the
    // list does not go into subfolders.
    EXPECT_EQ(List(QString(), QStringLiteral("*")), Body(QStringLiteral("<文件清单>\r\ntop.rvl\r\n</文件清单>\r\n")));
}

TEST_F(DatabaseCommands, FileListRefusesFoldersOutsideAndBadPatterns)
{
    MakeDir(QStringLiteral("a"));
    WriteFile(QStringLiteral("a/x.rvl"), QStringLiteral("x"));
    // The first six folders are rooted or lead outside. The next two patterns contain a separator,
    // which would let a pattern choose a folder. The rest are an empty pattern, a pattern that
    // matches no file and a folder that does not exist. Having no match is thus an error, not an
    // empty list.
    const QList<std::pair<QString, QString>> cases = {
        {QStringLiteral("..\\x"), QStringLiteral("*")},    {QStringLiteral("c:\\x"), QStringLiteral("*")},
        {QStringLiteral("a\\..\\.."), QStringLiteral("*")}, {QStringLiteral("\\"), QStringLiteral("*")},
        {QStringLiteral("/tmp"), QStringLiteral("*")},      {QStringLiteral(".."), QStringLiteral("*")},
        {QStringLiteral("a"), QStringLiteral("a\\b")},      {QStringLiteral("a"), QStringLiteral("../*")},
        {QStringLiteral("a"), QString()},                   {QStringLiteral("a"), QStringLiteral("y*")},
        {QStringLiteral("missing"), QStringLiteral("*")},
    };
    for (const auto& [folder, pattern] : cases) {
        SCOPED_TRACE((folder + QLatin1Char('|') + pattern).toStdString());
        EXPECT_EQ(List(folder, pattern), Body(Error(QStringLiteral("操作错误"))));
        EXPECT_EQ(ChannelLog().last(), QStringLiteral("USER:路径或库名错误！"));
    }
}

TEST_F(DatabaseCommands, ALongFileListArrivesInPieces)
{
    MakeDir(QStringLiteral("many"));
    QString expected = QStringLiteral("<文件清单>\r\n");
    for (int i = 0; i < 1500; ++i) {
        // Padding makes name order equal to creation order, so expected can be built in this loop:
        // r00000.rvl, r00001.rvl and so on up to r01499.rvl.
        const QString name = QStringLiteral("r%1.rvl").arg(i, 5, 10, QLatin1Char('0'));
        QFile f(FilePath(QStringLiteral("many/") + name));
        // Opening for writing is enough to create the file, and an empty file is listed like any
        // other.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        expected += name + kCrLf;
    }
    expected += QStringLiteral("</文件清单>\r\n");
    io[0].writes = 0;
    EXPECT_EQ(List(QStringLiteral("many"), QStringLiteral("*")), Body(expected));
    // The opening and closing serial wrappers take two writes, so four means that the list itself
    // was split at least once.
    EXPECT_GE(io[0].writes, 4);
}

TEST(MatchFilePattern, WildcardsAndLetterCase)
{
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    // A star may stand for nothing, as in 24.Rvl, but the whole name must be used up, so 24.rvlx
    // fails. For *a*b on xxaxxbxb, the first b after the a is not the end, so the second star has
    // to stretch to the last b. In xxaxxbx an x is left over and the match fails.
    const Case cases[] = {
        {"24*.RVL", "240101.rvl", true}, {"24*.RVL", "24.Rvl", true},     {"24*.RVL", "124.rvl", false},
        {"24*.RVL", "24.rvlx", false},   {"*.jpg", "a.b.JPG", true},      {"?.rvl", "a.rvl", true},
        {"?.rvl", "ab.rvl", false},      {"*a*b", "xxaxxbxb", true},      {"*a*b", "xxaxxbx", false},
        {"*", "", true},                 {"a*", "", false},               {"**.rvl", "x.rvl", true},
        {"客房*.rvl", "客房101.RVL", true},
    };
    for (const Case& c : cases) {
        // The table holds narrow strings, and fromUtf8 turns 客房 into two characters instead of six
        // bytes before matching.
        EXPECT_EQ(MatchFilePattern(QString::fromUtf8(c.pattern), QString::fromUtf8(c.name)), c.match)
            << c.pattern << " " << c.name;
    }
}

}  // namespace
}  // namespace tavo::test

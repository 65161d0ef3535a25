// The record commands and the small commands, request to reply, over a fake
// channel and a store in a temporary folder.
#include "tests/server/core/CoreFixture.h"
#include "server/core/CommandContext.h"

namespace tavo::test {
namespace {

const QString kDb = QStringLiteral("库文件名");
const QString kItem = QStringLiteral("项目名");
const QString kKey = QStringLiteral("记录");
const QString kValue = QStringLiteral("记录值");
const QString kSerial = QStringLiteral("CmdID:001");

// The server's answer around an expected body. The serial is the one the requests carry, so a
// reply to another request would not compare equal.
QString Body(const QString& body)
{
    return Wrapped(kSerial, body);
}

class Commands : public CoreFixture {
protected:
    // Logs USER on to channel 0, which is why the expected log lines start with "USER:". No user
    // database is written here; the last test depends on its absence.
    void SetUp() override
    {
        CoreFixture::SetUp();
        ConnectAs(QStringLiteral("USER"));
    }

    // h.rvl: item 甲 with K1, a long K2 and K3; item 乙 with K9.
    void WriteHotel()
    {
        // K2 is 5000 characters long so that it exceeds the 4000 that a buffered read returns
        // beyond K1, and that reply ends inside K2. The text is kept in a member because that test
        // computes positions in it.
        hotel = QStringLiteral("<库说明>\r\n</库说明>\r\n<甲>\r\n<K1>\r\nv1\r\n</K1>\r\n<K2>\r\n") +
                QString(5000, QLatin1Char('x')) +
                QStringLiteral("\r\n</K2>\r\n<K3>\r\nv3\r\n</K3>\r\n</甲>\r\n<乙>\r\n<K9>\r\nv9\r\n</K9>\r\n</乙>\r\n");
        WriteFile(QStringLiteral("h.rvl"), hotel);
    }
    // Returns the whole reply, wrapper included, so results are compared with Body(...) around
    // them.
    QString Read(const QString& item, const QString& key)
    {
        return Ask(QStringLiteral("读取记录"), {{kDb, QStringLiteral("h.rvl")}, {kItem, item}, {kKey, key}});
    }
    // Takes the database name as well, because the buffered read is also tried with a missing and
    // an empty one.
    QString Buffered(const QString& database, const QString& item, const QString& key)
    {
        return Ask(QStringLiteral("缓冲读取记录"), {{kDb, database}, {kItem, item}, {kKey, key}});
    }

    QString hotel;
};

TEST_F(Commands, WriteIntoAMissingDatabaseFailsAndCreateRecordMakesIt)
{
    // The same arguments serve the failing write, the creating one and, cut to the first three,
    // the read.
    const QList<std::pair<QString, QString>> args = {
        {kDb, QStringLiteral("new.rvl")}, {kItem, QStringLiteral("客房")}, {kKey, QStringLiteral("K001")},
        {kValue, QStringLiteral("<a>1</a>")}};
    // 修改记录 does not create a database, so the file must still be absent after it. The create that
    // follows would otherwise prove nothing.
    EXPECT_EQ(Ask(QStringLiteral("修改记录"), args), Body(Error(QStringLiteral("库不存在错误！"))));
    EXPECT_FALSE(QFile::exists(FilePath(QStringLiteral("new.rvl"))));
    EXPECT_EQ(ChannelLog().last(), QStringLiteral("USER:库不存在错误！"));

    EXPECT_EQ(Ask(QStringLiteral("创建记录"), args), Body(Success(QStringLiteral("记录增加成功"))));
    // A new file starts with a header naming the user and the fixture's fixed time. Only the start
    // is compared, as bytes in the wire encoding, since the new item follows it.
    EXPECT_TRUE(FileBytes(QStringLiteral("new.rvl"))
                    .startsWith(EncodeWireText(QStringLiteral("<库说明>\r\n    <创建人>USER</创建人>\r\n"
                                                              "    <创建日期>03-05-2024</创建日期>\r\n"
                                                              "    <创建时间>09:05:03</创建时间>\r\n</库说明>\r\n"))));
    EXPECT_EQ(ChannelLog().last(), QStringLiteral("USER:记录创建new.rvl"));
    // The two blanks before the closing tag are part of the file text: a read returns the record
    // as it stands there, indentation included. Records written into h.rvl come back without them.
    EXPECT_EQ(Ask(QStringLiteral("读取记录"), args.mid(0, 3)),
              Body(QStringLiteral("<K001>\r\n<a>1</a>\r\n") + QStringLiteral("  </K001>\r\n")));
}

TEST_F(Commands, ReplaceAnswersThePreviousValueThenDeleteAndReadFindNothing)
{
    WriteHotel();
    const QList<std::pair<QString, QString>> k1 = {
        {kDb, QStringLiteral("h.rvl")}, {kItem, QStringLiteral("甲")}, {kKey, QStringLiteral("K1")}};
    // The old record comes first and the success message follows directly, with no line break
    // between them. A client can so learn what it has overwritten without a separate read.
    EXPECT_EQ(Ask(QStringLiteral("替换记录"), k1 + QList<std::pair<QString, QString>>{{kValue, QStringLiteral("<a>2</a>")}}),
              Body(QStringLiteral("<K1>\r\nv1\r\n</K1>") + Success(QStringLiteral("记录设定成功"))));
    EXPECT_EQ(ChannelLog().last(), QStringLiteral("USER:记录设定h.rvl"));
    // Shows that the reply above carried the old value while the file holds the new one.
    EXPECT_EQ(Read(QStringLiteral("甲"), QStringLiteral("K1")), Body(QStringLiteral("<K1>\r\n<a>2</a>\r\n</K1>\r\n")));
    EXPECT_EQ(ChannelLog().last(), QStringLiteral("USER:读取记录:K1"));

    // A new record has no previous value to answer.
    EXPECT_EQ(Ask(QStringLiteral("替换记录"), {{kDb, QStringLiteral("h.rvl")}, {kItem, QStringLiteral("甲")},
                                          {kKey, QStringLiteral("K7")}, {kValue, QStringLiteral("n")}}),
              Body(Success(QStringLiteral("记录创建成功"))));

    EXPECT_EQ(Ask(QStringLiteral("删除记录"), k1), Body(Success(QStringLiteral("记录删除成功"))));
    EXPECT_EQ(ChannelLog().last(), QStringLiteral("USER:记录删除h.rvl"));
    // A missing record and an empty one share this answer, so a reader cannot tell them apart.
    EXPECT_EQ(Read(QStringLiteral("甲"), QStringLiteral("K1")), Body(Error(QStringLiteral("没有找到记录或记录空"))));
    EXPECT_EQ(ChannelLog().last(), QStringLiteral("USER:记录读取错误！"));
}

// 替换记录 with 原记录值: written only while the record holds the expected
// value (compared as the store keeps values); otherwise nothing changes and
// the answer is the compare's own, with the value that stands.
TEST_F(Commands, ConditionalReplaceWritesOnlyOverTheExpectedValue)
{
    // Sending this argument, even empty, turns the replace into a conditional one; the tests with
    // and without it expect different success texts.
    const QString kExpected = QStringLiteral("原记录值");
    const QString written = Success(QStringLiteral("记录比较替换成功"));
    const QString changed = Error(QStringLiteral("原记录值不符"));
    const QString v1 = QStringLiteral("<K1>\r\nv1\r\n</K1>");
    // One conditional replace: the arguments sent, the body and log line expected, and the state
    // of K1 or K7 afterwards.
    struct Case {
        const char* name;
        QString key, value, expected, reply, logLine;
        // Compares bytes, not success: writing "v1" over "v1" is answered as written although the
        // file stays the same.
        bool fileChanges;
        QString readAfter;  // the record's value afterwards, "" when absent
    };
    // "  v1\r\n" matches the stored "v1" because blanks and line breaks at the ends do not count.
    // An empty expectation means that no record may exist: it fails over K1 and creates K7. Where
    // K7 is missing and "n" is expected, the error comes without an old element, as there is none
    // to show.
    const Case cases[] = {
        {"the expected value, blanks and line breaks aside", QStringLiteral("K1"), QStringLiteral("<a>2</a>"),
         QStringLiteral("  v1\r\n"), v1 + written, QStringLiteral("USER:记录设定h.rvl"), true,
         QStringLiteral("<a>2</a>")},
        {"another value stands", QStringLiteral("K1"), QStringLiteral("<a>2</a>"), QStringLiteral("v0"),
         v1 + changed, QStringLiteral("USER:原记录值不符"), false, QStringLiteral("v1")},
        {"an empty expectation over a record that is there", QStringLiteral("K1"), QStringLiteral("<a>2</a>"),
         QString(), v1 + changed, QStringLiteral("USER:原记录值不符"), false, QStringLiteral("v1")},
        {"an empty expectation over a missing record", QStringLiteral("K7"), QStringLiteral("n"), QString(), written,
         QStringLiteral("USER:记录创建h.rvl"), true, QStringLiteral("n")},
        {"a value expected of a missing record", QStringLiteral("K7"), QStringLiteral("n"), QStringLiteral("n"),
         changed, QStringLiteral("USER:原记录值不符"), false, QString()},
        {"a delete over the expected value", QStringLiteral("K1"), QString(), QStringLiteral("v1"), v1 + written,
         QStringLiteral("USER:记录删除h.rvl"), true, QString()},
        {"the same value written over itself", QStringLiteral("K1"), QStringLiteral("v1"), QStringLiteral("v1"),
         v1 + written, QStringLiteral("USER:记录设定h.rvl"), false, QStringLiteral("v1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is written afresh for each case, so no case sees the result of the one before.
        WriteHotel();
        const QByteArray before = FileBytes(QStringLiteral("h.rvl"));
        EXPECT_EQ(Ask(QStringLiteral("替换记录"), {{kDb, QStringLiteral("h.rvl")},
                                                  {kItem, QStringLiteral("甲")},
                                                  {kKey, c.key},
                                                  {kValue, c.value},
                                                  {kExpected, c.expected}}),
                  Body(c.reply));
        EXPECT_EQ(ChannelLog().last(), c.logLine);
        EXPECT_EQ(FileBytes(QStringLiteral("h.rvl")) != before, c.fileChanges);
        // Read back through the server with the same key, so a refused write must show the old
        // value and a deleted record the not-found error.
        const QString read = Read(QStringLiteral("甲"), c.key);
        if (c.readAfter.isEmpty())
            EXPECT_EQ(read, Body(Error(QStringLiteral("没有找到记录或记录空"))));
        else
            EXPECT_EQ(read, Body(OpenTag(c.key) + QStringLiteral("\r\n") + c.readAfter + QStringLiteral("\r\n") +
                                 CloseTag(c.key) + QStringLiteral("\r\n")));
    }
}

// A condition whose element is not closed is refused: it must never become
// an unconditional write. A missing database is answered as without one.
TEST_F(Commands, ConditionalReplaceRefusesACutConditionAndAMissingDatabase)
{
    WriteHotel();
    const QByteArray before = FileBytes(QStringLiteral("h.rvl"));
    // The request goes in by hand below, not through Ask, so earlier output is dropped here for
    // Take to return this reply alone.
    io[0].written.clear();
    // 原记录值 is opened and never closed. Its text "v1" would match the record, so a lenient reader
    // would write "x"; the expected answer is the ordinary save error instead.
    Arrive(QStringLiteral("<命令>替换记录</命令>\r\n<库文件名>h.rvl</库文件名>\r\n<项目名>甲</项目名>\r\n"
                          "<记录>K1</记录>\r\n<记录值>x</记录值>\r\n<原记录值>v1\r\n"
                          "<命令流水号>CmdID:001</命令流水号>\r\n"));
    EXPECT_EQ(Take(), Body(Error(QStringLiteral("记录保存错误！"))));
    EXPECT_EQ(FileBytes(QStringLiteral("h.rvl")), before);

    // An empty expectation matches a record that does not exist, which could be read as leave to
    // create one. The missing database is reported first, and no file may appear.
    EXPECT_EQ(Ask(QStringLiteral("替换记录"), {{kDb, QStringLiteral("none.rvl")},
                                              {kItem, QStringLiteral("甲")},
                                              {kKey, QStringLiteral("K1")},
                                              {kValue, QStringLiteral("x")},
                                              {QStringLiteral("原记录值"), QString()}}),
              Body(Error(QStringLiteral("库不存在错误！"))));
    EXPECT_FALSE(QFile::exists(FilePath(QStringLiteral("none.rvl"))));
}

// 原记录值 counts only as an element of the request: the same text inside
// 记录值 is part of the value, neither a condition nor a refusal.
TEST_F(Commands, AConditionIsReadOnlyOutsideTheValue)
{
    // This condition is false for K1, which holds "v1". Taken as a real condition it would block
    // the write in the first two cases.
    const QString inside = QStringLiteral("<原记录值>v0</原记录值>");
    const QString v1 = QStringLiteral("<K1>\r\nv1\r\n</K1>");
    // The arguments are given as raw request text because their order and nesting are what is
    // being tested.
    struct Case {
        const char* name;
        QString request;  // the arguments after 记录
        QString reply;
        QString readAfter;
    };
    // In the second case a search for the first 原记录值 would find v0 in the value and refuse; the
    // real one says v1, so the write goes through. The third case turns this round: the inner v1
    // holds, but the real v0 does not, and nothing is written.
    const Case cases[] = {
        {"a plain replace whose value holds the condition's text",
         QStringLiteral("<记录值>a") + inside + QStringLiteral("b</记录值>\r\n"),
         v1 + Success(QStringLiteral("记录设定成功")), QStringLiteral("a") + inside + QStringLiteral("b")},
        {"a value holding a condition that does not hold, before the real one that does",
         QStringLiteral("<记录值>") + inside + QStringLiteral("</记录值>\r\n<原记录值>v1</原记录值>\r\n"),
         v1 + Success(QStringLiteral("记录比较替换成功")), inside},
        {"a value holding a condition that holds, before the real one that does not",
         QStringLiteral("<记录值><原记录值>v1</原记录值></记录值>\r\n<原记录值>v0</原记录值>\r\n"),
         v1 + Error(QStringLiteral("原记录值不符")), QStringLiteral("v1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteHotel();
        io[0].written.clear();
        Arrive(QStringLiteral("<命令>替换记录</命令>\r\n<库文件名>h.rvl</库文件名>\r\n<项目名>甲</项目名>\r\n"
                              "<记录>K1</记录>\r\n") +
               c.request + QStringLiteral("<命令流水号>CmdID:001</命令流水号>\r\n"));
        EXPECT_EQ(Take(), Body(c.reply));
        // The stored value must contain the inner element unchanged, as reading a condition must
        // not cut it out of the value.
        EXPECT_EQ(Read(QStringLiteral("甲"), QStringLiteral("K1")),
                  Body(QStringLiteral("<K1>\r\n") + c.readAfter + QStringLiteral("\r\n</K1>\r\n")));
    }
}

// The rows run against one file, in order, and build on each other: the third deletes the K5 that
// the second has created. A new row must fit the state left by those before it.
TEST_F(Commands, WriteAndDeleteAnswerEveryStoreOutcome)
{
    WriteHotel();
    struct Case {
        QString word, item, key, value, reply, logLine;
    };
    // The answer follows what the store reports, not the command word. Deleting the unknown K404
    // says 记录设定成功, and deleting from the missing item 丁 says 记录创建成功. 创建记录 on the existing K3
    // overwrites it and is answered as a change. Clients see these texts, so they are fixed here
    // as they are.
    const Case cases[] = {
        {QStringLiteral("修改记录"), QStringLiteral("丙"), QStringLiteral("K1"), QStringLiteral("v"),
         Success(QStringLiteral("项目记录创建")), QStringLiteral("USER:项目记录创建h.rvl")},
        {QStringLiteral("修改记录"), QStringLiteral("甲"), QStringLiteral("K5"), QStringLiteral("v"),
         Success(QStringLiteral("记录创建成功")), QStringLiteral("USER:记录创建h.rvl")},
        {QStringLiteral("修改记录"), QStringLiteral("甲"), QStringLiteral("K5"), QString(),
         Success(QStringLiteral("记录删除成功")), QStringLiteral("USER:记录删除h.rvl")},
        {QStringLiteral("删除记录"), QStringLiteral("甲"), QStringLiteral("K404"), QString(),
         Success(QStringLiteral("记录设定成功")), QStringLiteral("USER:记录设定h.rvl")},
        {QStringLiteral("删除记录"), QStringLiteral("丁"), QStringLiteral("K1"), QString(),
         Success(QStringLiteral("记录创建成功")), QStringLiteral("USER:记录创建h.rvl")},
        {QStringLiteral("创建记录"), QStringLiteral("甲"), QStringLiteral("K3"), QStringLiteral("w"),
         Success(QStringLiteral("记录修改成功")), QStringLiteral("USER:记录设定h.rvl")},
        // A value holding its item's closing tag is refused by the store.
        {QStringLiteral("修改记录"), QStringLiteral("甲"), QStringLiteral("K1"), QStringLiteral("a</甲>b"),
         Error(QStringLiteral("记录保存错误！")), QStringLiteral("USER:记录保存错误！")},
    };
    for (const Case& c : cases) {
        QList<std::pair<QString, QString>> args = {{kDb, QStringLiteral("h.rvl")}, {kItem, c.item}, {kKey, c.key}};
        // A delete is sent without a value; for 修改记录 an empty value has the same effect, as the
        // third row shows.
        if (c.word != QStringLiteral("删除记录"))
            args.append({kValue, c.value});
        EXPECT_EQ(Ask(c.word, args), Body(c.reply)) << c.word.toStdString() << " " << c.key.toStdString();
        EXPECT_EQ(ChannelLog().last(), c.logLine) << c.word.toStdString() << " " << c.key.toStdString();
    }
    EXPECT_EQ(Ask(QStringLiteral("删除记录"), {{kDb, QStringLiteral("none.rvl")}, {kItem, QStringLiteral("甲")},
                                          {kKey, QStringLiteral("K1")}}),
              Body(Error(QStringLiteral("记录设定错误！"))));
    // 创建记录 makes a missing database by itself, so its failure needs a name under which no file can
    // be made.
    EXPECT_EQ(Ask(QStringLiteral("创建记录"), {{kDb, QStringLiteral("c:bad.rvl")}, {kItem, QStringLiteral("甲")},
                                          {kKey, QStringLiteral("K1")}, {kValue, QStringLiteral("v")}}),
              Body(Error(QStringLiteral("记录增加错误！"))));
    EXPECT_EQ(ChannelLog().last(), QStringLiteral("USER:记录增加错误！"));
}

// An empty value deletes the record. A value that was cut off or cannot be read back must
// therefore not be taken for an empty one, or a damaged request would erase K1.
TEST_F(Commands, AWriteWhoseValueIsIncompleteIsRefusedAndDeletesNothing)
{
    WriteHotel();
    const QByteArray before = FileBytes(QStringLiteral("h.rvl"));
    const QString head = QStringLiteral("<库文件名>h.rvl</库文件名>\r\n<项目名>甲</项目名>\r\n<记录>K1</记录>\r\n");
    const QString serial = QStringLiteral("<命令流水号>CmdID:001</命令流水号>\r\n");
    // The create command has its own refusal text; the other two share theirs.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("创建记录"), QStringLiteral("记录增加错误！")},
        {QStringLiteral("修改记录"), QStringLiteral("记录保存错误！")},
        {QStringLiteral("替换记录"), QStringLiteral("记录保存错误！")},
    };
    for (const auto& [word, message] : cases) {
        // The closing tag of 记录值 never comes.
        io[0].written.clear();
        // The serial follows the opened 记录值 directly, so the value has a beginning but no end,
        // while the serial can still be read for the reply.
        Arrive(QStringLiteral("<命令>") + word + QStringLiteral("</命令>\r\n") + head + QStringLiteral("<记录值>") + serial);
        EXPECT_EQ(Take(), Body(Error(message))) << word.toStdString();
        EXPECT_EQ(ChannelLog().last(), QStringLiteral("USER:") + message);
        // A value too long to be read back is no deletion either.
        EXPECT_EQ(Ask(word, {{kDb, QStringLiteral("h.rvl")}, {kItem, QStringLiteral("甲")}, {kKey, QStringLiteral("K1")},
                             {kValue, QString(kMaxLookupLength, QLatin1Char('v'))}}),
                  Body(Error(message)))
            << word.toStdString();
    }
    // Six refused requests later K1 and the rest must be byte for byte the same.
    EXPECT_EQ(FileBytes(QStringLiteral("h.rvl")), before);
}

TEST_F(Commands, AValueWithAnUnpairedTagIsRefusedAndNothingIsWritten)
{
    WriteHotel();
    const QByteArray before = FileBytes(QStringLiteral("h.rvl"));
    // "<K5>" opens a tag that never closes. Stored in K4, it would look like the start of a record
    // K5 to a later search in the same item. The first two pairs are used again below to address
    // that item.
    const QList<std::pair<QString, QString>> k4 = {{kDb, QStringLiteral("h.rvl")}, {kItem, QStringLiteral("乙")},
                                                   {kKey, QStringLiteral("K4")}, {kValue, QStringLiteral("note: <K5> see next")}};
    struct Case {
        QString word, refusal;
    } const cases[] = {
        {QStringLiteral("修改记录"), QStringLiteral("记录保存错误！")},
        {QStringLiteral("替换记录"), QStringLiteral("记录保存错误！")},
        {QStringLiteral("创建记录"), QStringLiteral("记录增加错误！")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Ask(c.word, k4), Body(Error(c.refusal))) << c.word.toStdString();
        EXPECT_EQ(ChannelLog().last(), QStringLiteral("USER:") + c.refusal);
    }
    EXPECT_EQ(FileBytes(QStringLiteral("h.rvl")), before);

    // A later write of K5 lands where it belongs; K9 before it is untouched.
    EXPECT_EQ(Ask(QStringLiteral("修改记录"), {k4[0], k4[1], {kKey, QStringLiteral("K5")}, {kValue, QStringLiteral("five")}}),
              Body(Success(QStringLiteral("记录创建成功"))));
    // K9 is the neighbour that would suffer if the new record had been put in the wrong place.
    EXPECT_EQ(Read(QStringLiteral("乙"), QStringLiteral("K9")), Body(QStringLiteral("<K9>\r\nv9\r\n</K9>\r\n")));

    // A file that already holds such a value is read as before.
    WriteFile(QStringLiteral("old.rvl"), QStringLiteral("<甲>\r\n<K1>\r\na <K2> b\r\n</K1>\r\n</甲>\r\n"));
    // The rule applies to writing. A record with an unpaired tag that is already in a file must
    // stay readable, so the read does not repeat the check.
    EXPECT_EQ(Ask(QStringLiteral("读取记录"), {{kDb, QStringLiteral("old.rvl")}, {kItem, QStringLiteral("甲")}, {kKey, QStringLiteral("K1")}}),
              Body(QStringLiteral("<K1>\r\na <K2> b\r\n</K1>\r\n")));
}

TEST_F(Commands, RecordListAnswersTheKeysOrTheStoresError)
{
    WriteHotel();
    // One key per line in file order, without the values; K2's length plays no part.
    EXPECT_EQ(Ask(QStringLiteral("记录清单"), {{kDb, QStringLiteral("h.rvl")}, {kItem, QStringLiteral("甲")}}),
              Body(QStringLiteral("<记录清单>\r\nK1\r\nK2\r\nK3\r\n</记录清单>\r\n")));
    EXPECT_EQ(ChannelLog().last(), QStringLiteral("USER:记录清单h.rvl"));
    // An unknown item still gets a complete, empty list, and the error follows it. A client that
    // stops at the closing tag would take this for an item without records.
    EXPECT_EQ(Ask(QStringLiteral("记录清单"), {{kDb, QStringLiteral("h.rvl")}, {kItem, QStringLiteral("戊")}}),
              Body(QStringLiteral("<记录清单>\r\n</记录清单>\r\n") + Error(QStringLiteral("指定的项目不存在"))));
    EXPECT_EQ(ChannelLog().last(), QStringLiteral("USER:数据库记录错误！"));
}

TEST_F(Commands, ALongRecordListReachesTheChannelInPieces)
{
    // File text and expected list grow side by side in one loop, so their order agrees.
    QString text = QStringLiteral("<库说明>\r\n</库说明>\r\n<甲>\r\n");
    QString expected = QStringLiteral("<记录清单>\r\n");
    for (int i = 0; i < 2000; ++i) {
        // "K" and nine digits, from K000000000 to K000001999. With its line break a key takes 12
        // characters, so 2000 of them make a list of 24000.
        const QString key = QStringLiteral("K%1").arg(i, 9, 10, QLatin1Char('0'));
        text += OpenTag(key) + QStringLiteral("\r\nv\r\n") + CloseTag(key) + kCrLf;
        expected += key + kCrLf;
    }
    WriteFile(QStringLiteral("big.rvl"), text + QStringLiteral("</甲>\r\n"));
    // Logging on has already used this channel, so the counters start again for this one reply.
    io[0].writes = 0;
    io[0].writeSizes.clear();
    EXPECT_EQ(Ask(QStringLiteral("记录清单"), {{kDb, QStringLiteral("big.rvl")}, {kItem, QStringLiteral("甲")}}),
              Body(expected + QStringLiteral("</记录清单>\r\n")));
    EXPECT_GE(io[0].writes, 2 + 2);  // the wrappers and at least two pieces
    // Every piece but the last is sent once it reaches kListPieceChars.
    for (qsizetype i = 1; i + 2 < io[0].writeSizes.size(); ++i)
        EXPECT_GE(io[0].writeSizes.at(i), kListPieceChars) << i;
}

// The value contains the element that also marks an error reply. The commands must go by the
// store's result and not search the text for the mark, or a sound record would be reported and
// logged as a failure.
TEST_F(Commands, AValueHoldingTheErrorMarkIsReadListedAndSearchedLikeAnyOther)
{
    const QString value = QStringLiteral("<备注><ERROR>\r\n坏了\r\n</ERROR></备注>");
    // The first two pairs alone address the item, which the list and search commands below use
    // through mid(0, 2).
    const QList<std::pair<QString, QString>> address = {
        {kDb, QStringLiteral("e.rvl")}, {kItem, QStringLiteral("甲")}, {kKey, QStringLiteral("K1")}};
    // The item exists but is empty, so the write is answered as a new record and not as a new
    // item.
    WriteFile(QStringLiteral("e.rvl"), QStringLiteral("<库说明>\r\n</库说明>\r\n<甲>\r\n</甲>\r\n"));
    EXPECT_EQ(Ask(QStringLiteral("修改记录"), address + QList<std::pair<QString, QString>>{{kValue, value}}),
              Body(Success(QStringLiteral("记录创建成功"))));

    const QString element = QStringLiteral("<K1>\r\n") + value + QStringLiteral("\r\n</K1>");
    EXPECT_EQ(Ask(QStringLiteral("读取记录"), address), Body(element + kCrLf));
    EXPECT_EQ(ChannelLog().last(), QStringLiteral("USER:读取记录:K1"));
    // K1 is the last record of its item, so the buffered read has nothing to add and gives the
    // same text as the plain one.
    EXPECT_EQ(Ask(QStringLiteral("缓冲读取记录"), address), Body(element + kCrLf));
    EXPECT_EQ(ChannelLog().last(), QStringLiteral("USER:读取记录:K1"));  // a found record writes no line
    EXPECT_EQ(Ask(QStringLiteral("记录清单"), address.mid(0, 2)), Body(QStringLiteral("<记录清单>\r\nK1\r\n</记录清单>\r\n")));
    EXPECT_EQ(ChannelLog().last(), QStringLiteral("USER:记录清单e.rvl"));
    // 坏了 stands inside the ERROR element within 备注, so the search has to look at the field's whole
    // content, nested tags included.
    const QString row = QStringLiteral("<00><关系>或者</关系><对象>备注</对象><条件>包含</条件><目标>坏了</目标></00>");
    EXPECT_EQ(Ask(QStringLiteral("字段查找"), address.mid(0, 2) + QList<std::pair<QString, QString>>{{QStringLiteral("记录查询条件"), row}}),
              Body(QStringLiteral("<记录清单>\r\nK1\r\n</记录清单>\r\n") + Success(QStringLiteral("找到 1个记录"))));
    EXPECT_EQ(ChannelLog().last(), QStringLiteral("USER:字段查找记录e.rvl"));
    // Here the mark itself is what is searched for, and it must count as a hit rather than as a
    // failed search.
    EXPECT_EQ(Ask(QStringLiteral("查找记录"), address.mid(0, 2) + QList<std::pair<QString, QString>>{{QStringLiteral("记录必选项"), QStringLiteral("ERROR")}}),
              Body(QStringLiteral("<记录清单>\r\nK1\r\n</记录清单>\r\n") + Success(QStringLiteral("找到 1个记录"))));
    EXPECT_EQ(ChannelLog().last(), QStringLiteral("USER:查找记录e.rvl"));
}

TEST_F(Commands, BufferedReadReturnsTheRecordAndUpTo4000CharactersAfterItsClosingTag)
{
    WriteHotel();
    const QString db = QStringLiteral("h.rvl");
    const qsizetype k1 = hotel.indexOf(QStringLiteral("<K1>"));
    const qsizetype k1End = hotel.indexOf(QStringLiteral("</K1>"));
    // The 4000 characters count from the first character of </K1>, so the closing tag is among
    // them. The length is therefore the distance from <K1> to that tag plus 4000, which ends
    // inside K2.
    EXPECT_EQ(Buffered(db, QStringLiteral("甲"), QStringLiteral("K1")), Body(hotel.mid(k1, k1End + 4000 - k1)));
    // The last record stops before its item's closing tag.
    EXPECT_EQ(Buffered(db, QStringLiteral("甲"), QStringLiteral("K3")), Body(QStringLiteral("<K3>\r\nv3\r\n</K3>\r\n")));
    // Without an item the whole file is the bound.
    const qsizetype k9 = hotel.indexOf(QStringLiteral("<K9>"));
    // K9 is found without naming 乙, and the reply runs to the end of the file, past the item's
    // closing tag, because less than 4000 characters are left.
    EXPECT_EQ(Buffered(db, QString(), QStringLiteral("K9")), Body(hotel.mid(k9)));
    // The size is kept because a failed read must add exactly one line; the last line alone would
    // not show a second one.
    const int logged = int(ChannelLog().size());
    // K9 exists, but in 乙. Naming 甲 limits the search to that item, so it is not found.
    EXPECT_EQ(Buffered(db, QStringLiteral("甲"), QStringLiteral("K9")), Body(Error(QStringLiteral("没有找到记录"))));
    EXPECT_EQ(ChannelLog().size(), logged + 1);
    EXPECT_EQ(ChannelLog().last(), QStringLiteral("USER:记录读取错误！"));
    // A missing database and an empty name give the same error, which differs from that for a
    // missing record.
    EXPECT_EQ(Buffered(QStringLiteral("none.rvl"), QStringLiteral("甲"), QStringLiteral("K1")),
              Body(Error(QStringLiteral("数据库操作错误"))));
    EXPECT_EQ(Buffered(QString(), QStringLiteral("甲"), QStringLiteral("K1")), Body(Error(QStringLiteral("数据库操作错误"))));
}

TEST_F(Commands, BufferedReadAfterAWriteSeesTheNewText)
{
    WriteHotel();
    // 数据准备 comes first so that the server has had the chance to buffer the old text before the
    // write changes it.
    EXPECT_EQ(Ask(QStringLiteral("数据准备"), {{kDb, QStringLiteral("h.rvl")}}), Body(Success(QStringLiteral("缓冲读取"))));
    EXPECT_EQ(ChannelLog().last(), QStringLiteral("USER:缓冲读取：h.rvl"));
    // The reply is not checked here; the buffered read below fails if the write did not take place
    // or if old text is still served.
    Ask(QStringLiteral("修改记录"), {{kDb, QStringLiteral("h.rvl")}, {kItem, QStringLiteral("甲")},
                                 {kKey, QStringLiteral("K3")}, {kValue, QStringLiteral("new")}});
    EXPECT_EQ(Buffered(QStringLiteral("h.rvl"), QStringLiteral("甲"), QStringLiteral("K3")),
              Body(QStringLiteral("<K3>\r\nnew\r\n</K3>\r\n")));
    // Preparing a missing database still answers.
    EXPECT_EQ(Ask(QStringLiteral("数据准备"), {{kDb, QStringLiteral("none.rvl")}}), Body(Success(QStringLiteral("缓冲读取"))));
}

// These commands take no arguments, and their answers rest on the fixture alone: its fixed clock,
// its channel's peer address and the configured user file name.
TEST_F(Commands, SmallCommandsAnswerTheirTaggedValues)
{
    struct Case {
        QString word, reply, logLine;
    };
    // The date is answered as year, month, day, whereas the header of a new database has month,
    // day, year; the two formats are separate.
    const Case cases[] = {
        {QStringLiteral("读取时间"), QStringLiteral("<当前时间>09:05:03</当前时间>\r\n"), QStringLiteral("USER:读取时间")},
        {QStringLiteral("读取日期"), QStringLiteral("<当前日期>2024-03-05</当前日期>\r\n"), QStringLiteral("USER:读取日期")},
        {QStringLiteral("访客IP地址"), QStringLiteral("<访客IP地址>192.168.0.5</访客IP地址>\r\n"),
         QStringLiteral("USER:返回IP地址192.168.0.5")},
        {QStringLiteral("获取用户文件名"), QStringLiteral("<用户文件名>USER.RVL</用户文件名>\r\n"),
         QStringLiteral("USER:返回用户文件名:USER.RVL")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Ask(c.word), Body(c.reply));
        EXPECT_EQ(ChannelLog().last(), c.logLine);
    }
}

// Channel 1 is connected without a login, so what is answered here is open to a client that has
// not named a user yet.
TEST_F(Commands, TheUserListIsServedBeforeLogin)
{
    Connect(1);
    // No user database exists at this point, and the command reports that instead of giving an
    // empty list.
    EXPECT_EQ(Ask(QStringLiteral("用户清单"), {}, 1), Body(Error(QStringLiteral("数据库操作错误"))));
    // One record lacks a password and the other a name, yet both are listed: the keys count, not
    // the fields.
    WriteFile(QStringLiteral("USER.RVL"),
              QStringLiteral("<库说明>\r\n</库说明>\r\n<操作员定义>\r\n<USER>\r\n<姓名>user</姓名>\r\n</USER>\r\n"
                             "<ADMIN>\r\n<密码>x</密码>\r\n</ADMIN>\r\n</操作员定义>\r\n"));
    EXPECT_EQ(Ask(QStringLiteral("用户清单"), {}, 1), Body(QStringLiteral("<记录清单>\r\nUSER\r\nADMIN\r\n</记录清单>\r\n")));
    // Being served must not leave a user on the channel, or it would pass for logged in.
    EXPECT_TRUE(core->channel(1).userName.isEmpty());
}

}  // namespace
}  // namespace tavo::test

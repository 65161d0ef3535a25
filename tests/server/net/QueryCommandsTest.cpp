// 字段查找 and 查找记录 over real loopback sockets: the listed keys, the
// aggregate winners, the closing messages, the error replies and the long
// lists that go out in pieces.
#include "server/net/ServerRuntime.h"
#include "shared/query/RecordScan.h"
#include "shared/text/TaggedText.h"
#include "shared/text/WireCodec.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include "tests/support/TestWait.h"

namespace tavo {
namespace {

// Checks what the two search commands answer over a real connection, from the first key listed to
// the closing message. Each test writes a database file into the running server's folder, sends a
// query through the fixture and compares the body with one built by List() and Success() or
// Error(), so the order of keys, the count and the line breaks all matter. The fixture skips the
// login by naming the user on channel 0 itself, which works only once that channel is connected.
// Log lines and traced sends are read directly from the runtime.
const QString kCrLf = QStringLiteral("\r\n");


QString Element(const QString& name, const QString& value)
{
    return OpenTag(name) + value + CloseTag(name);
}

// A condition row as the query window writes it.
struct Row {
    // Either "或者" or "并且", which decides whether the row is one of several choices or a condition
    // each listed record has to meet.
    const char* relation;
    const char* field;
    const char* op;
    // Empty for operators that compare with nothing, such as 非空 and 数值最大; the element is still
    // written.
    const char* target;
};

// Rows are numbered from 00 in two digits and the number becomes the tag, so the first row reads
// "<00><关系>或者</关系>...</00>" and the second starts with "<01>". The order of the rows is therefore
// part of the query.
QString Conditions(std::initializer_list<Row> rows)
{
    QString text;
    int n = 0;
    for (const Row& r : rows) {
        text += Element(QStringLiteral("%1").arg(n++, 2, 10, QLatin1Char('0')),
                        Element(QStringLiteral("关系"), QString::fromUtf8(r.relation)) +
                            Element(QStringLiteral("对象"), QString::fromUtf8(r.field)) +
                            Element(QStringLiteral("条件"), QString::fromUtf8(r.op)) +
                            Element(QStringLiteral("目标"), QString::fromUtf8(r.target))) +
                kCrLf;
    }
    return text;
}

// A record line: "<key>" then its fields "<name>value</name>", then "</key>".
QString Record(const QString& key, std::initializer_list<std::pair<const char*, const char*>> fields)
{
    QString value;
    for (const auto& [name, v] : fields)
        value += Element(QString::fromUtf8(name), QString::fromUtf8(v));
    return Element(key, value) + kCrLf;
}

// A database file text: the description item, then the named items.
QString FileText(std::initializer_list<std::pair<QString, QString>> items)
{
    QString text = QStringLiteral("<库说明>\r\n<创建人>USER</创建人>\r\n</库说明>\r\n");
    for (const auto& [name, records] : items)
        text += OpenTag(name) + kCrLf + records + CloseTag(name) + kCrLf;
    return text;
}

// An empty list still has its opening and closing line. That sets a search that ran and found
// nothing apart from one that never reached the item, where the reply is the error alone.
QString List(const QStringList& keys)
{
    QString text = QStringLiteral("<记录清单>\r\n");
    for (const QString& k : keys)
        text += k + kCrLf;
    return text + QStringLiteral("</记录清单>\r\n");
}

QString Success(const QString& message)
{
    return QStringLiteral("<SUCCESS>\r\n") + message + QStringLiteral("\r\n</SUCCESS>\r\n");
}
QString Error(const QString& message)
{
    return QStringLiteral("<ERROR>\r\n") + message + QStringLiteral("\r\n</ERROR>\r\n");
}

// Keeps every text the server sends on a traced channel, one entry per send.
class SendRecordingLog : public ServerLog::Observer {
public:
    // The channel number is dropped, so entries of several traced channels would mix; the tests
    // trace channel 0 only.
    void outboundTraced(int, const QString& text) override { sent.append(text); }
    QStringList sent;
};

// Clients name a file in a subfolder with a backslash. Write() turns it into a slash to create the
// file, while requests and expected messages keep it as it stands.
const QString kDb = QStringLiteral("宾客\\客人.rvl");
const QString kItem = QStringLiteral("客人");

class QueryCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        Write(QStringLiteral("TAVO.CFG"), QStringLiteral("<端口>0</端口>\r\n"));
        runtime = std::make_unique<ServerRuntime>(dir.path());
        // The observer is held as a plain pointer. log is declared before runtime and is thus
        // destroyed after it, so the pointer holds until the runtime is gone.
        runtime->log().setObserver(&log);
        runtime->start();
        ASSERT_TRUE(runtime->startListening()) << runtime->errorString().toStdString();
        QObject::connect(&socket, &QIODevice::readyRead, [this] { received += socket.readAll(); });
        socket.connectToHost(QStringLiteral("127.0.0.1"), runtime->serverPort());
        // The first connection takes channel 0. The name must wait until the channel is connected;
        // it then stands in for a login and appears as "USER:" at the start of the log lines.
        ASSERT_TRUE(WaitFor([&] { return runtime->core().channel(0).isConnected(); }));
        runtime->core().channel(0).userName = QStringLiteral("USER");
    }

    void Write(const QString& name, const QString& text)
    {
        const QString path = QDir(dir.path()).filePath(QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')));
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        // Truncating matters where a test writes the same database several times: the rest of a
        // longer earlier text would otherwise stay behind the new one.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(EncodeWireText(text));
    }

    // Sends one request and returns the reply between its wrappers.
    QString Ask(const QString& word, std::initializer_list<std::pair<const char*, QString>> args)
    {
        // The number goes up before the remainder is taken, so serials run from CmdID:001 to
        // CmdID:255, then CmdID:000. With a new serial for each request, a late reply to the one
        // before cannot pass for the answer.
        const QString serial = QStringLiteral("CmdID:%1").arg(++serialNumber % 256, 3, 10, QLatin1Char('0'));
        QString request = QStringLiteral("<命令>") + word + QStringLiteral("</命令>\r\n");
        for (const auto& [tag, value] : args)
            request += Element(QString::fromUtf8(tag), value) + kCrLf;
        request += Element(QStringLiteral("命令流水号"), serial) + kCrLf;
        received.clear();
        socket.write(EncodeWireText(request));
        const QString open = OpenTag(serial);
        const QString close = CloseTag(serial);
        QString reply;
        EXPECT_TRUE(WaitFor([&] {
            // Decodes everything received so far on each try. A read may end in the middle of a
            // two-byte character, which comes out right once its second byte is there.
            reply = DecodeGbk(received);
            return reply.endsWith(close);
        })) << "no complete reply to "
            << word.toStdString();
        EXPECT_TRUE(reply.startsWith(open));
        return reply.mid(open.size(), reply.size() - open.size() - close.size());
    }

    QString FieldQuery(const QString& database, const QString& item, const QString& conditions)
    {
        return Ask(QStringLiteral("字段查找"),
                   {{"库文件名", database}, {"项目名", item}, {"记录查询条件", conditions}});
    }

    // All three key sets are sent every time, the unused ones as empty elements.
    QString FindRecords(const QString& database, const QString& item, const QString& required,
                        const QString& optional = {}, const QString& excluded = {})
    {
        return Ask(QStringLiteral("查找记录"), {{"库文件名", database},
                                                {"项目名", item},
                                                {"记录必选项", required},
                                                {"记录任选项", optional},
                                                {"记录排除项", excluded}});
    }

    QString LastLogLine() const { return ServerLog::Texts(runtime->log().channelLines(0)).last(); }

    QTemporaryDir dir;
    SendRecordingLog log;
    std::unique_ptr<ServerRuntime> runtime;
    QTcpSocket socket;
    QByteArray received;
    int serialNumber = 0;
};

QString Guests()
{
    return Record("001", {{"姓名", "张三"}, {"部门", "前厅"}}) + Record("002", {{"姓名", "李四"}, {"部门", "前厅"}}) +
           Record("003", {{"姓名", "张三"}, {"部门", "客房"}}) + Record("004", {{"姓名", "王五"}, {"部门", "前厅"}}) +
           Record("005", {{"姓名", "李四"}, {"部门", "客房"}});
}

TEST_F(QueryCommands, OrRowsAreJoinedThenEveryAndRowMustHold)
{
    Write(kDb, FileText({{kItem, Guests()}}));
    // The "或者" rows 00 and 02 together give 001, 002, 003 and 005. Row 01 then keeps those in 前厅,
    // leaving 001 and 002. Taken strictly from left to right, the rows would have let 005 in
    // through the last one.
    const QString conditions = Conditions(
        {{"或者", "姓名", "等于", "张三"}, {"并且", "部门", "等于", "前厅"}, {"或者", "姓名", "等于", "李四"}});
    EXPECT_EQ(FieldQuery(kDb, kItem, conditions), List({"001", "002"}) + Success(QStringLiteral("找到 2个记录")));
    EXPECT_EQ(LastLogLine(), QStringLiteral("USER:字段查找记录") + kDb);

    // Row 00 with "并且" is required: 005 fails it, though it holds row 01.
    const QString required = Conditions({{"并且", "姓名", "等于", "张三"}, {"或者", "部门", "等于", "客房"}});
    // 001 is listed although it fails row 01: where the required row 00 holds, the "或者" row does
    // not narrow the result.
    EXPECT_EQ(FieldQuery(kDb, kItem, required), List({"001", "003"}) + Success(QStringLiteral("找到 2个记录")));

    // A write by any command is seen by the next query (the name in another case too).
    EXPECT_TRUE(Ask(QStringLiteral("修改记录"), {{"库文件名", kDb},
                                                 {"项目名", kItem},
                                                 {"记录", QStringLiteral("006")},
                                                 {"记录值", QStringLiteral("<姓名>张三</姓名><部门>前厅</部门>")}})
                    .contains(QStringLiteral("<SUCCESS>")));
    // 006 was not in the file, so 修改记录 added it, and it is listed ahead of the older records. The
    // query spells the extension in capitals and must still see the new content, not an earlier
    // reading of the file.
    EXPECT_EQ(FieldQuery(QStringLiteral("宾客\\客人.RVL"), kItem, conditions),
              List({"006", "001", "002"}) + Success(QStringLiteral("找到 3个记录")));
}

TEST_F(QueryCommands, AggregateWinnerIsListedOnceAfterTheMatches)
{
    // The 数值最大 row picks a single record out of the whole item, while the 会员 row tests each record
    // by itself. As both are "或者" rows, the result is the members plus the winner.
    const QString conditions = Conditions({{"或者", "金额", "数值最大", ""}, {"或者", "类别", "等于", "会员"}});
    struct Case {
        QString records;
        QStringList keys;
    } cases[] = {
        // B's 900 wins and is listed after the members.
        {Record("A", {{"金额", "300"}, {"类别", "会员"}}) + Record("B", {{"金额", "900"}, {"类别", "普通"}}) +
             Record("C", {{"金额", "50"}, {"类别", "会员"}}),
         {"A", "C", "B"}},
        // The winner is a member already listed: not repeated.
        {Record("A", {{"金额", "900"}, {"类别", "会员"}}) + Record("B", {{"金额", "300"}, {"类别", "普通"}}), {"A"}},
        // Ranked as numbers: 12 beats 3, which would win as a text.
        {Record("9", {{"金额", "1"}}) + Record("10", {{"金额", "12"}}) + Record("2", {{"金额", "3"}}), {"10"}},
    };
    for (const Case& c : cases) {
        // The same file is rewritten under the running server, so each case also needs the query
        // to notice the change.
        Write(kDb, FileText({{kItem, c.records}}));
        // The count in the message is the number of keys listed, so a winner that is also a member
        // counts once: the second case reports 1, not 2.
        EXPECT_EQ(FieldQuery(kDb, kItem, conditions),
                  List(c.keys) + Success(QStringLiteral("找到 %1个记录").arg(c.keys.size())))
            << c.records.toStdString();
    }
}

TEST_F(QueryCommands, DamagedAndMissingItemsEndWithTheirMessages)
{
    // 001 and 002 are whole and come before the damage, so the scan can still list them before it
    // stops at 003.
    const QString unclosed = Record("001", {{"姓名", "张三"}}) + Record("002", {{"姓名", "李四"}}) +
                             QStringLiteral("<003>");  // nothing follows it before "</客人>"
    Write(kDb, QStringLiteral("<库说明></库说明>\r\n<客人>\r\n") + unclosed + QStringLiteral("</客人>\r\n"));
    const QString zhang = Conditions({{"或者", "姓名", "等于", "张三"}});
    const QString nobody = Conditions({{"或者", "姓名", "等于", "赵六"}});
    const QString noError = Error(QStringLiteral("记录查找错误！"));

    // Damage does not undo what was found: the reply stays a success and names the broken record
    // after the count.
    EXPECT_EQ(FieldQuery(kDb, kItem, zhang),
              List({"001"}) + Success(QStringLiteral("找到 1个记录,记录003无结束标志错误")));
    // With no key listed the engine's error becomes the command's own.
    EXPECT_EQ(FieldQuery(kDb, kItem, nobody), List({}) + noError);
    EXPECT_EQ(LastLogLine(), QStringLiteral("USER:记录查找错误！"));
    // 查找记录 passes the engine's messages on unchanged.
    EXPECT_EQ(FindRecords(kDb, kItem, QStringLiteral("赵六")),
              List({}) + Error(QStringLiteral("没有找到记录,记录003无结束标志错误")));
    // The log gets the command's general message even though the client was sent the detailed one.
    EXPECT_EQ(LastLogLine(), QStringLiteral("USER:记录查找错误！"));

    struct Case {
        const char* what;
        QString database;
        QString item;
        QString fieldQuery;
        QString findRecords;
    } cases[] = {
        {"missing item", kDb, QStringLiteral("无此项"), List({}) + noError,
         List({}) + Error(QStringLiteral("指定的项目不存在"))},
        {"missing database", QStringLiteral("无此库.rvl"), kItem, noError,
         Error(QStringLiteral("数据库无此库.rvl不存在"))},
        {"empty name", QString(), kItem, noError, Error(QStringLiteral("数据库不存在"))},
        {"name outside the folder", QStringLiteral("..\\宾客\\客人.rvl"), kItem, noError,
         Error(QStringLiteral("数据库..\\宾客\\客人.rvl不存在"))},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FieldQuery(c.database, c.item, zhang), c.fieldQuery) << c.what;
        EXPECT_EQ(FindRecords(c.database, c.item, QStringLiteral("张三")), c.findRecords) << c.what;
    }
}

TEST_F(QueryCommands, ItemRangeFollowsTheFirstOpeningTag)
{
    // Every record has a name, so this row selects all of them and the reply shows just which
    // elements the scan took for records.
    const QString conditions = Conditions({{"或者", "记录名", "非空", ""}});
    // Without its closing tag the item runs to the end of the file: the next
    // item is scanned as one of its records.
    Write(kDb, QStringLiteral("<库说明></库说明>\r\n<客人>\r\n") + Record("001", {{"姓名", "张三"}}) +
                   QStringLiteral("<其他>\r\n") + Record("009", {}) + QStringLiteral("</其他>\r\n"));
    // 009 is missing from the list because it lies inside 其他, which is taken as one record
    // together with its content.
    EXPECT_EQ(FieldQuery(kDb, kItem, conditions), List({"001", "其他"}) + Success(QStringLiteral("找到 2个记录")));

    // The first "<客人>" anywhere in the text opens the item, even inside an
    // earlier item; an empty item name makes the top-level elements the records.
    Write(kDb, FileText({{QStringLiteral("前项"), Record("客人", {{"姓名", "甲"}})},
                         {kItem, Record("001", {{"姓名", "乙"}})}}));
    // The tag found first belongs to the record 客人 inside 前项, so that record's field 姓名 is listed
    // as if it were a record, and 001 in the real item is never reached.
    EXPECT_EQ(FieldQuery(kDb, kItem, conditions), List({"姓名"}) + Success(QStringLiteral("找到 1个记录")));
    EXPECT_EQ(FieldQuery(kDb, QString(), conditions),
              List({"库说明", "前项", "客人"}) + Success(QStringLiteral("找到 3个记录")));
}

TEST_F(QueryCommands, KeySetsListTheRecordsHoldingTheirWords)
{
    // Words are looked for anywhere in a record's text, so 004 is here to hold 张三 as part of 张三丰.
    // Only a word that includes the closing tag, as in "<姓名>张三</姓名>", leaves it out.
    const QString people = Record("001", {{"姓名", "张三"}, {"部门", "前厅"}, {"类别", "会员"}}) +
                           Record("002", {{"姓名", "张三"}, {"部门", "前厅"}, {"类别", "贵宾"}, {"状态", "离店"}}) +
                           Record("003", {{"姓名", "张三"}, {"部门", "客房"}, {"类别", "会员"}}) +
                           Record("004", {{"姓名", "张三丰"}, {"部门", "前厅"}, {"类别", "普通"}});
    Write(kDb, FileText({{kItem, people}}));
    // A record is listed if it holds every required word, at least one optional word and no
    // excluded word. With "张三,前厅", "会员,贵宾" and "离店", 003 fails on 前厅, 004 on the optional words
    // and 002 on 离店, which leaves 001.
    struct Case {
        const char* required;
        const char* optional;
        const char* excluded;
        QStringList keys;
    } cases[] = {
        {"", "", "", {"001", "002", "003", "004"}},
        {"张三,前厅", "", "", {"001", "002", "004"}},
        {"张三,前厅", "会员,贵宾", "", {"001", "002"}},
        {"张三,前厅", "会员,贵宾", "离店", {"001"}},
        {"张三,,前厅,", "", "", {"001", "002", "004"}},   // empty elements are held by every record
        {"前厅", "无此词,,", "", {"001", "002", "004"}},  // ... so the optional test always passes
        {"", "", "离店,,", {}},                           // ... and every record is excluded
        {"<姓名>张三</姓名>", "", "", {"001", "002", "003"}},
        {"<姓名>张三", "", "", {"001", "002", "003", "004"}},
        {"003", "", "", {"003"}},  // the record's key is part of its text
    };
    for (const Case& c : cases) {
        // A search through an undamaged item that lists nothing still ends in success, with "找到
        // 0个记录"; the case that excludes every record depends on this.
        EXPECT_EQ(FindRecords(kDb, kItem, QString::fromUtf8(c.required), QString::fromUtf8(c.optional),
                              QString::fromUtf8(c.excluded)),
                  List(c.keys) + Success(QStringLiteral("找到 %1个记录").arg(c.keys.size())))
            << c.required << " / " << c.optional << " / " << c.excluded;
    }
    EXPECT_EQ(LastLogLine(), QStringLiteral("USER:查找记录") + kDb);
}

TEST_F(QueryCommands, LongListsReachTheClientInPiecesThatJoinToTheWholeList)
{
    QString records;
    QStringList keys;
    for (int i = 1; i <= 5000; ++i) {
        // Keys have a fixed width, K00001 to K05000, so each line of the list is 6 characters and
        // a line break, 8 in all. The limit on a piece's length below counts on that.
        keys.append(QStringLiteral("K%1").arg(i, 5, 10, QLatin1Char('0')));
        records += Element(keys.last(),
                           Element(QStringLiteral("类别"), i % 2 ? QStringLiteral("会员") : QStringLiteral("普通"))) +
                   kCrLf;
    }
    Write(kDb, FileText({{kItem, records}}));
    const QString whole = List(keys) + Success(QStringLiteral("找到 5000个记录"));
    // The list has 5000 * 8 = 40000 characters and 17 more for its two tag lines. If the piece
    // length were raised beyond half of this, the test would no longer show several pieces, so it
    // stops here.
    ASSERT_GT(List(keys).size(), 2 * kListPieceLength);

    // Sends reach the observer only while the channel is traced, so this has to be set before the
    // queries.
    runtime->core().channel(0).traceOn = true;
    for (const QString& word : {QStringLiteral("字段查找"), QStringLiteral("查找记录")}) {
        log.sent.clear();
        const QString reply = word == QStringLiteral("字段查找")
                                  ? FieldQuery(kDb, kItem, Conditions({{"或者", "记录名", "非空", ""}}))
                                  : FindRecords(kDb, kItem, QStringLiteral("类别"));
        EXPECT_EQ(reply, whole) << word.toStdString();

        // The sends between the wrappers: the list pieces, then the closing message.
        ASSERT_GE(log.sent.size(), 4);
        // The first send is the opening mark and the last two are the closing message and the
        // closing mark. Of 7 sends, the 4 from position 1 are thus list pieces, and the minimum of
        // 4 sends above ensures there is at least one.
        const QStringList pieces = log.sent.mid(1, log.sent.size() - 3);
        EXPECT_GE(pieces.size(), 3) << word.toStdString();
        for (const QString& piece : pieces)
            EXPECT_LE(piece.size(), kListPieceLength + 8);  // one key line beyond the bound at most
        // The pieces must join without a gap or a repeated line, and the list's own two tag lines
        // travel inside them.
        EXPECT_EQ(pieces.join(QString()), List(keys));
    }
}

}  // namespace
}  // namespace tavo

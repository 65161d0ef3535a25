// The protocol procedures against the real server.
#include "tests/client/core/ClientTestSupport.h"

#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"

using namespace hostra;
using namespace hostra::test;

namespace {

// gtest builds the fixture anew for each test, so no test works on another's server or client
// object. A failed assertion in SetUp keeps the test body from running.
class Procedures : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        ASSERT_EQ(client.exchange.ConnectServer(QStringLiteral("127.0.0.1"), server.port()), 0);
        ASSERT_EQ(Login(client.exchange, kUser, kPassword), 0);
    }
    ServApi& api() { return client.api; }

    TestServer server;
    TestClient client;
};

}  // namespace

TEST_F(Procedures, ChangesGiveZeroWhereTheServerSucceedsAndOneWhereItRefuses)
{
    const QString db = QStringLiteral("Kfgl\\Kfxx.rvl");
    const QString item = QStringLiteral("客房");
    struct Step {
        const char* what;
        std::function<int()> run;
        int expected;
    };
    // The steps run in the loop below, in this order, and build on each other: the second creation
    // gets 1 only because the first succeeded. The trailing tab and the leading wide space are
    // dropped from the names, since the plain names then count as existing. An empty key gives 2,
    // apart from the 1 of a server's refusal.
    const Step steps[] = {
        {"create database", [&] { return api().CreateDatabase(db); }, 0},
        {"create it again", [&] { return api().CreateDatabase(db); }, 1},
        {"create item", [&] { return api().CreateItem(db + QStringLiteral("\t"), QStringLiteral("\u3000") + item, {}); }, 0},
        {"create item again", [&] { return api().CreateItem(db, item, {}); }, 1},
        {"write record", [&] { return api().WriteRecord(db, item, QStringLiteral(" 101 "), QStringLiteral("<房型>大床</房型>")); }, 0},
        {"write into a missing database", [&] { return api().WriteRecord(QStringLiteral("none.rvl"), item, QStringLiteral("1"), QStringLiteral("x")); }, 1},
        {"write with an empty key", [&] { return api().WriteRecord(db, item, QString(), QStringLiteral("x")); }, 2},
        {"create record", [&] { return api().CreateRecord(db, item, QStringLiteral("102"), QStringLiteral("<房型>双床</房型>")); }, 0},
        {"delete record", [&] { return api().DeleteRecord(db, item, QStringLiteral("102")); }, 0},
        {"delete item", [&] { return api().DeleteItem(db, item); }, 0},
        {"delete the missing item", [&] { return api().DeleteItem(db, item); }, 1},
    };
    for (const Step& step : steps)
        EXPECT_EQ(step.run(), step.expected) << step.what;
    // Positions count from 1. With 客房 deleted, only the description item of the new database is
    // left, and the empty name at 2 marks the end.
    EXPECT_EQ(api().GetItemName(db, 1), QStringLiteral("库说明"));
    EXPECT_EQ(api().GetItemName(db, 2), QString());
}

TEST_F(Procedures, ReadingAMissingRecordGivesTheServersErrorBlock)
{
    ASSERT_EQ(api().WriteRecord(kDb, QStringLiteral("客房"), QStringLiteral("101"), QStringLiteral("<房型>大床</房型>")), 0);
    EXPECT_EQ(tavo::TrimBlanks(api().ReadRecord(kDb, QStringLiteral("客房"), QStringLiteral("101"))),
              QStringLiteral("<房型>大床</房型>"));
    // ReadRecord hands the error block back as if it were text, so a caller can't test for a
    // missing record by emptiness. ReadRecordBuffered below gives an empty string for the same
    // key.
    const QString missing = api().ReadRecord(kDb, QStringLiteral("客房"), QStringLiteral("999"));
    EXPECT_TRUE(missing.startsWith(QStringLiteral("<ERROR>"))) << missing.toStdString();
    EXPECT_TRUE(missing.contains(QStringLiteral("没有找到记录或记录空")));
    EXPECT_EQ(api().ReadRecordBuffered(kDb, QStringLiteral("客房"), QStringLiteral("999")), QString());
    // The length comes back as text, with -1 for a database that doesn't exist, so it has to be
    // turned into a number before it is compared.
    EXPECT_EQ(api().CheckDatabase(QStringLiteral("none.rvl"), 0), QStringLiteral("-1"));
    EXPECT_GT(tavo::Val(api().CheckDatabase(kDb, 0)), 0);
}

TEST_F(Procedures, AWalkOverFifteenHundredKeysEqualsTheServersListWithOneRequest)
{
    QString item;
    QStringList keys;
    for (int i = 0; i < 1500; ++i) {
        // Padded to four digits, so 7 becomes K0007 and the keys run from K0000 to K1499.
        keys.append(QStringLiteral("K%1").arg(i, 4, 10, QLatin1Char('0')));
        // The first arg fills both places marked %1 with the key, the second puts the number into
        // %2.
        item += QStringLiteral("<%1><值>%2</值></%1>\r\n").arg(keys.last()).arg(i);
    }
    // The file is written straight to the server's folder, which spares 1500 write requests and
    // fixes the stored order.
    WriteGbkFile(server.path(QStringLiteral("big.rvl")),
                 QStringLiteral("<库说明>\r\n</库说明>\r\n<账目>\r\n") + item + QStringLiteral("</账目>\r\n"));
    QStringList walked;
    // The walk has no count to go by; the empty name past the last key is what ends it.
    for (int n = 1;; ++n) {
        const QString key = api().GetRecordName(QStringLiteral("big.rvl"), QStringLiteral("账目"), n);
        if (key.isEmpty())
            break;
        walked.append(key);
    }
    EXPECT_EQ(walked, keys);
    // The loop makes 1501 calls, one for each key and one past the end, and one list request has
    // to serve them all.
    EXPECT_EQ(server.finished(QStringLiteral("记录清单")), 1);
}

TEST_F(Procedures, BufferedReadsServeNeighboursAndSeeTheirOwnWrites)
{
    // Neighbours in stored order.
    WriteGbkFile(server.path(kDb), QStringLiteral("<库说明>\r\n</库说明>\r\n<项>\r\n<A>vA</A>\r\n<B>vB</B>\r\n<C>vC</C>\r\n</项>\r\n"));
    // Counted as a difference, so earlier requests don't matter. The first read of A fetches its
    // neighbours too; B and the second read of A are then answered without the server.
    const int before = server.finished(QStringLiteral("缓冲读取记录"));
    EXPECT_EQ(tavo::TrimBlanks(api().ReadRecordBuffered(kDb, QStringLiteral("项"), QStringLiteral("A"))), QStringLiteral("vA"));
    EXPECT_EQ(tavo::TrimBlanks(api().ReadRecordBuffered(kDb, QStringLiteral("项"), QStringLiteral("B"))), QStringLiteral("vB"));
    EXPECT_EQ(tavo::TrimBlanks(api().ReadRecordBuffered(kDb, QStringLiteral("项"), QStringLiteral("A"))), QStringLiteral("vA"));
    EXPECT_EQ(server.finished(QStringLiteral("缓冲读取记录")) - before, 1);

    // A write through the procedures drops the buffer: the read-back is new.
    ASSERT_EQ(api().WriteRecord(kDb, QStringLiteral("项"), QStringLiteral("A"), QStringLiteral("新值")), 0);
    EXPECT_EQ(tavo::TrimBlanks(api().ReadRecordBuffered(kDb, QStringLiteral("项"), QStringLiteral("A"))), QStringLiteral("新值"));
    ASSERT_EQ(api().DeleteRecord(kDb, QStringLiteral("项"), QStringLiteral("B")), 0);
    // B came along as a neighbour in the earlier read, so a buffer kept across the delete would
    // still give vB here.
    EXPECT_EQ(api().ReadRecordBuffered(kDb, QStringLiteral("项"), QStringLiteral("B")), QString());
}

TEST_F(Procedures, ReplaceRecordTellsThePreviousValue)
{
    const auto fresh = api().ReplaceRecord(kDb, QStringLiteral("项"), QStringLiteral("K001"), QStringLiteral("<a>1</a>"));
    EXPECT_EQ(fresh.code, 0);
    EXPECT_EQ(fresh.previous, QString());
    // Read back as the server returns it, blanks included, because previous has to match that text
    // exactly. The trimmed comparison further down checks the content alone.
    const QString stored = api().ReadRecord(kDb, QStringLiteral("项"), QStringLiteral("K001"));
    const auto replaced = api().ReplaceRecord(kDb, QStringLiteral("项"), QStringLiteral("K001"), QStringLiteral("<a>2</a>"));
    EXPECT_EQ(replaced.code, 0);
    EXPECT_EQ(replaced.previous, stored);
    EXPECT_EQ(tavo::TrimBlanks(replaced.previous), QStringLiteral("<a>1</a>"));
    // A refusal leaves previous empty, just as a new record does, so a caller must look at the
    // code first.
    const auto refused = api().ReplaceRecord(QStringLiteral("none.rvl"), QStringLiteral("项"), QStringLiteral("K"), QStringLiteral("x"));
    EXPECT_EQ(refused.code, 1);
    EXPECT_EQ(refused.previous, QString());
}

TEST_F(Procedures, ArgumentsHoldingProtocolMarkersAreRefusedWithoutSendingAByte)
{
    // Three things show that nothing went out: the serial isn't used up, no bytes wait in the
    // socket, and the server starts no request.
    const int serial = client.exchange.nextSerial();
    const int requests = server.requestsStarted();
    const qint64 written = client.transport.socket().bytesToWrite();
    // This value would close its own element and add a second command to the request. How a
    // refusal shows depends on the method: 1 for a write, kRefusedRequestReply for a read, -1 for
    // an upload.
    EXPECT_EQ(api().WriteRecord(kDb, QStringLiteral("项"), QStringLiteral("K"), QStringLiteral("x</记录值><命令>删除数据库</命令>")), 1);
    EXPECT_EQ(api().WriteRecord(kDb, QStringLiteral("项"), QStringLiteral("K"), QStringLiteral("<CmdID:001>")), 1);
    EXPECT_EQ(api().ReadRecord(kDb, QStringLiteral("项"), QStringLiteral("K<CmdID:")), kRefusedRequestReply);
    EXPECT_EQ(api().UploadFile(server.path(kDb), QStringLiteral("a</文件名>")), -1);
    EXPECT_EQ(client.exchange.nextSerial(), serial);
    EXPECT_EQ(client.transport.socket().bytesToWrite(), written);
    // Gives a request that did go out time to reach the server; without the wait the count could
    // match simply because it was taken too early.
    Pause(100);
    EXPECT_EQ(server.requestsStarted(), requests);
}

TEST_F(Procedures, ServerValuesAndTheUserRecord)
{
    EXPECT_EQ(api().GetUserFileName(), QStringLiteral("USER.RVL"));
    // fromString gives an invalid date when the text doesn't fit the pattern, so this checks the
    // format as well as the value. The time below is checked in the same way.
    EXPECT_TRUE(QDate::fromString(api().GetServerDate(), QStringLiteral("yyyy-MM-dd")).isValid());
    EXPECT_TRUE(QTime::fromString(api().GetServerTime(), QStringLiteral("HH:mm:ss")).isValid());
    EXPECT_EQ(tavo::GetTagValue(api().ReadUserRecord(kUser), QStringLiteral("姓名")), QStringLiteral("管理员"));
}

// The in-memory store behaves as the server and the core's procedures do, so
// tests written against it hold against the real ones.
#include "tests/support/FakeRvlStore.h"
#include "client/core/ClockService.h"
#include "shared/text/TaggedText.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TextUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace hostra;

namespace {

// Written in mixed case with a backslash. One test looks the database up as "tavo/FLMCXX.rvl" and
// must reach the same one.
const QString kDb = QStringLiteral("Tavo\\Flmcxx.Rvl");

// googletest builds a new fixture for each test, so no test sees another's writes, request log or
// scripted replies. Both items hold a 记录01 with different values, which lets a test tell a read or
// write within one item from one that takes the first match in the file.
class FakeStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The database does not exist yet, so putItem creates it from kNewDatabaseText. That puts
        // 库说明 at position 1, 客房类型 at 2 and 付款方式 at 3. putItem logs no request, so each test starts
        // its counts at zero.
        store.putItem(kDb, QStringLiteral("客房类型"), {{"记录01", "<内容>大床</内容>"}, {"记录02", "<内容>双床</内容>"}});
        store.putItem(kDb, QStringLiteral("付款方式"), {{"记录01", "<内容>现金</内容>"}});
    }
    FakeRvlStore store;
};

}  // namespace

TEST_F(FakeStore, TheEmptyItemNameAddressesTheFirstElementAnywhere)
{
    // Read: the whole item as one record.
    const QString whole = store.ReadRecord(kDb, QString(), QStringLiteral("付款方式"));
    // Values are compared trimmed throughout these tests, so the blanks or line breaks kept around
    // a stored value do not matter.
    EXPECT_EQ(tavo::TrimBlanks(tavo::GetTagValue(whole, QStringLiteral("记录01"))), QStringLiteral("<内容>现金</内容>"));

    // "记录01" first occurs inside 客房类型: that element is the one replaced.
    EXPECT_EQ(store.WriteRecord(kDb, QString(), QStringLiteral("记录01"), QStringLiteral("<内容>套房</内容>")), 0);
    EXPECT_EQ(tavo::TrimBlanks(*store.record(kDb, QStringLiteral("客房类型"), QStringLiteral("记录01"))),
              QStringLiteral("<内容>套房</内容>"));
    // The record of the same name in the later item must stay as it was, since only the first
    // match is replaced.
    EXPECT_EQ(tavo::TrimBlanks(*store.record(kDb, QStringLiteral("付款方式"), QStringLiteral("记录01"))),
              QStringLiteral("<内容>现金</内容>"));

    // A missing one goes to the very start of the file; an empty value removes it.
    EXPECT_EQ(store.WriteRecord(kDb, QString(), QStringLiteral("证件类型"), QStringLiteral("<记录01>身份证</记录01>")), 0);
    EXPECT_TRUE(store.databaseText(kDb).startsWith(QStringLiteral("<证件类型>")));
    // With no item name the key 付款方式 names the whole item, so the empty value takes out its tags
    // and its records together. 现金 occurs nowhere else in the fixture, so its absence shows the
    // content went too.
    EXPECT_EQ(store.WriteRecord(kDb, QString(), QStringLiteral("付款方式"), QString()), 0);
    EXPECT_FALSE(store.databaseText(kDb).contains(QStringLiteral("付款方式")));
    EXPECT_FALSE(store.databaseText(kDb).contains(QStringLiteral("现金")));
}

TEST_F(FakeStore, WritesAnswerAsTheServerDoes)
{
    // One call and the code it must return: 0 for done, 1 for a refusal, 2 for an empty key.
    struct Step {
        const char* what;
        std::function<int()> run;
        int expected;
    };
    const QString item = QStringLiteral("客房类型");
    // The steps run in this order on one store and their changes stay, so the checks after the
    // loop depend on them. Note the difference between two steps on a missing item: deleting it
    // answers 1, while writing into it creates the item and answers 0.
    const Step steps[] = {
        {"write into a missing database", [&] { return store.WriteRecord("none.rvl", item, "1", "x"); }, 1},
        {"empty key", [&] { return store.WriteRecord(kDb, item, {}, "x"); }, 2},
        {"create the existing database", [&] { return store.CreateDatabase(kDb); }, 1},
        {"create the existing item", [&] { return store.CreateItem(kDb, item, {}); }, 1},
        {"delete a missing item", [&] { return store.DeleteItem(kDb, "无此项"); }, 1},
        {"write into a missing item", [&] { return store.WriteRecord(kDb, "新项", "K", "<a>1</a>"); }, 0},
        {"delete a record", [&] { return store.DeleteRecord(kDb, item, "记录02"); }, 0},
        {"a key that breaks its tag", [&] { return store.WriteRecord(kDb, item, "a<b", "x"); }, 1},
        {"a value that closes its record", [&] { return store.WriteRecord(kDb, item, "记录03", "x</记录03>"); }, 1},
        {"a replace that closes the item", [&] { return store.ReplaceRecord(kDb, item, "记录03", "</客房类型>").code; },
         1},
        {"an item name that breaks its tag", [&] { return store.CreateItem(kDb, "a>b", {}); }, 1},
        {"an initial value that closes the item", [&] { return store.CreateItem(kDb, "新增", "</新增>"); }, 1},
    };
    // EXPECT_EQ lets the remaining steps run after a failure, and the step's text tells which one
    // failed.
    for (const Step& step : steps)
        EXPECT_EQ(step.run(), step.expected) << step.what;
    EXPECT_EQ(tavo::TrimBlanks(*store.record(kDb, "新项", "K")), QStringLiteral("<a>1</a>"));
    EXPECT_FALSE(store.record(kDb, item, "记录02").has_value());
    // A write refused for a missing database must not create it as a side effect.
    EXPECT_FALSE(store.hasDatabase("none.rvl"));
    EXPECT_FALSE(store.record(kDb, item, "记录03").has_value());  // the refused writes left nothing
    EXPECT_FALSE(store.databaseText(kDb).contains(QStringLiteral("新增")));
    EXPECT_TRUE(store.hasDatabase(QStringLiteral("tavo/FLMCXX.rvl")));

    // No step above changed 记录01, so the value handed back as previous is still the fixture's.
    const ReplaceOutcome replaced = store.ReplaceRecord(kDb, item, "记录01", "<内容>单人</内容>");
    EXPECT_EQ(replaced.code, 0);
    EXPECT_EQ(tavo::TrimBlanks(replaced.previous), QStringLiteral("<内容>大床</内容>"));
    // A record that did not exist has no previous value, so the text is empty.
    EXPECT_EQ(store.ReplaceRecord(kDb, item, "记录09", "<内容>新</内容>").previous, QString());
}

TEST_F(FakeStore, ListsAreFetchedOnceAWalk)
{
    // Position 1 fetches the list; 2, 3 and the position past the end are answered from it, hence
    // a single request for four calls.
    EXPECT_EQ(store.GetItemName(kDb, 1), QStringLiteral("库说明"));
    EXPECT_EQ(store.GetItemName(kDb, 2), QStringLiteral("客房类型"));
    EXPECT_EQ(store.GetItemName(kDb, 3), QStringLiteral("付款方式"));
    EXPECT_EQ(store.GetItemName(kDb, 4), QString());
    EXPECT_EQ(store.requestCount(QStringLiteral("项目清单")), 1);

    // Three calls, three requests: the first finds no list held, the second asks for position 1,
    // which always fetches anew, and the third names another item.
    EXPECT_EQ(store.GetRecordName(kDb, QStringLiteral("客房类型"), 2), QStringLiteral("记录02"));
    EXPECT_EQ(store.GetRecordName(kDb, QStringLiteral("客房类型"), 1), QStringLiteral("记录01"));
    EXPECT_EQ(store.GetRecordName(kDb, QStringLiteral("付款方式"), 2), QString());
    EXPECT_EQ(store.requestCount(QStringLiteral("记录清单")), 3);

    store.setDatabase(QStringLiteral("Log\\24\\240101.rvl"));
    store.setDatabase(QStringLiteral("Log\\24\\240102.rvl"));
    // This one lies in a subfolder and must not show up in the listing of Log\24, so position 3 of
    // "24*" is empty. Names come back without their folder.
    store.setDatabase(QStringLiteral("Log\\24\\sub\\240103.rvl"));
    store.setDatabase(QStringLiteral("Log\\24\\notes.txt"));
    EXPECT_EQ(store.GetDatabaseName(QStringLiteral("Log\\24"), QStringLiteral("24*"), 1), QStringLiteral("240101.rvl"));
    EXPECT_EQ(store.GetDatabaseName(QStringLiteral("Log\\24"), QStringLiteral("24*"), 2), QStringLiteral("240102.rvl"));
    EXPECT_EQ(store.GetDatabaseName(QStringLiteral("Log\\24"), QStringLiteral("24*"), 3), QString());
    EXPECT_EQ(store.GetDatabaseName(QStringLiteral("Log\\24"), QStringLiteral("*.txt"), 1), QStringLiteral("notes.txt"));
}

TEST_F(FakeStore, TheBufferedReadServesNeighboursFromOneReplyUntilAChange)
{
    const QString item = QStringLiteral("客房类型");
    // This read sends the request. The next two, one forward and one back to the same record, are
    // served from its reply.
    EXPECT_EQ(tavo::TrimBlanks(store.ReadRecordBuffered(kDb, item, "记录01")), QStringLiteral("<内容>大床</内容>"));
    EXPECT_EQ(tavo::TrimBlanks(store.ReadRecordBuffered(kDb, item, "记录02")), QStringLiteral("<内容>双床</内容>"));
    EXPECT_EQ(tavo::TrimBlanks(store.ReadRecordBuffered(kDb, item, "记录01")), QStringLiteral("<内容>大床</内容>"));
    EXPECT_EQ(store.requestCount(QStringLiteral("缓冲读取记录")), 1);
    // The item's end bounds the reply: 付款方式's 记录01 is not served for 客房类型.
    EXPECT_EQ(store.ReadRecordBuffered(kDb, item, "记录09"), QString());

    // The write drops the held reply; otherwise the next read would still give 双床. The count of 3
    // is the first read, the miss on 记录09 and this read after the change.
    store.WriteRecord(kDb, item, "记录02", "<内容>套房</内容>");
    EXPECT_EQ(tavo::TrimBlanks(store.ReadRecordBuffered(kDb, item, "记录02")), QStringLiteral("<内容>套房</内容>"));
    EXPECT_EQ(store.requestCount(QStringLiteral("缓冲读取记录")), 3);
}

TEST_F(FakeStore, ScriptedRepliesAnswerTheNextCallsAndChangeNothing)
{
    const QString item = QStringLiteral("客房类型");
    // The script covers two calls: both writes report 1 and leave 大床 in place, and the third
    // reaches the store and returns 0. All three are logged, since a scripted reply still counts
    // as a request sent.
    store.scriptReply(QStringLiteral("修改记录"), QStringLiteral("<ERROR>命令响应超时</ERROR>\r\n"), 2);
    EXPECT_EQ(store.WriteRecord(kDb, item, "记录01", "<内容>x</内容>"), 1);
    EXPECT_EQ(store.WriteRecord(kDb, item, "记录01", "<内容>x</内容>"), 1);
    EXPECT_EQ(tavo::TrimBlanks(*store.record(kDb, item, "记录01")), QStringLiteral("<内容>大床</内容>"));
    EXPECT_EQ(store.WriteRecord(kDb, item, "记录01", "<内容>x</内容>"), 0);
    EXPECT_EQ(store.requestCount(QStringLiteral("修改记录")), 3);

    store.scriptReply(QStringLiteral("读取记录"), QStringLiteral("<ERROR>无法连接服务器</ERROR>\r\n"));
    // ReadRecord hands the error reply to its caller as the result, not as an empty text.
    EXPECT_EQ(store.ReadRecord(kDb, item, "记录01"), QStringLiteral("<ERROR>无法连接服务器</ERROR>\r\n"));
    EXPECT_EQ(store.CheckDatabase("none.rvl", 0), QStringLiteral("-1"));

    // A request the core would refuse is never sent.
    const int sent = int(store.requests().size());
    // The value carries a command tag of its own, so the request is turned down while being built:
    // the write returns 1 and the log does not grow.
    EXPECT_EQ(store.WriteRecord(kDb, item, "记录01", QStringLiteral("x<命令>删除项目</命令>")), 1);
    EXPECT_EQ(store.requests().size(), sent);
}

TEST_F(FakeStore, SearchesRunTheQueryEnginesOnTheText)
{
    const QString item = QStringLiteral("客房类型");
    // A single condition, the field 内容 equal to 双床. Only 记录02 meets it, so position 2 is empty.
    const QString conditions =
        QStringLiteral("<记录查询条件><00><对象>内容</对象><条件>等于</条件><目标>双床</目标></00></记录查询条件>");
    EXPECT_EQ(store.QueryRecords(kDb, item, conditions, 1), QStringLiteral("记录02"));
    EXPECT_EQ(store.QueryRecords(kDb, item, conditions, 2), QString());
    EXPECT_EQ(store.FindRecords(kDb, item, QStringLiteral("大床"), {}, {}, 1), QStringLiteral("记录01"));
    EXPECT_EQ(store.QueryRecords(QStringLiteral("none.rvl"), item, conditions, 1), QString());
    EXPECT_EQ(store.requestCount(QStringLiteral("字段查找")), 1);  // none for the missing database

    // The empty item name reads the whole item, which gives the local search the same records the
    // server-side query ran on.
    const QString text = store.ReadRecord(kDb, QString(), item);
    EXPECT_EQ(store.FindRecordsInText(text, conditions, 1), QStringLiteral("记录02"));
}

TEST_F(FakeStore, FilesTravelWholeAndRefusedNamesFail)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString local = QDir(dir.path()).filePath(QStringLiteral("a.jpg"));
    EXPECT_EQ(store.UploadFile(local, QStringLiteral("kfzp\\a.jpg")), 1);  // no local file, nothing sent
    EXPECT_EQ(store.requestCount(tavo::protocol::cmd::kUpload), 0);
    // 512 bytes run through all 256 byte values twice, zero and line breaks included, so a
    // transfer that treats content as text would fail the comparison.
    QByteArray bytes;
    for (int i = 0; i < 512; ++i)
        bytes.append(char(i & 0xFF));
    {
        // The inner scope closes the file, so its bytes are written out before UploadFile reads
        // it.
        QFile f(local);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    EXPECT_EQ(store.UploadFile(local, QStringLiteral("kfzp\\a.jpg")), 0);
    EXPECT_EQ(store.file(QStringLiteral("KFZP/A.JPG")), bytes);
    // A name the server refuses gives -1, unlike the 1 for a local file that cannot be read.
    EXPECT_EQ(store.UploadFile(local, QStringLiteral("..\\a.jpg")), -1);
    EXPECT_EQ(store.UploadFile(local, QStringLiteral("c:a.jpg")), -1);
    // The name is kept as uploaded, though lookups ignore case and slash direction, and the
    // refused uploads left no entry.
    EXPECT_EQ(store.fileNames(), QStringList{QStringLiteral("kfzp\\a.jpg")});

    const QString back = QDir(dir.path()).filePath(QStringLiteral("back.jpg"));
    EXPECT_EQ(store.DownloadFile(QStringLiteral("kfzp\\a.jpg"), back), 0);
    QFile f(back);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), bytes);
    f.close();
    EXPECT_EQ(store.DownloadFile(QStringLiteral("kfzp\\missing.jpg"), back), -1);
    // The path would lead back to the stored file, but a ".." component is refused wherever it
    // points.
    EXPECT_EQ(store.DownloadFile(QStringLiteral("kfzp\\..\\kfzp\\a.jpg"), back), -1);
    // A reply whose checksum does not match writes nothing.
    store.scriptReply(tavo::protocol::cmd::kDownload,
                      QStringLiteral("<文件内容>4142</文件内容>\r\n<文件长度>2</文件长度>\r\n<文件校验和>0</文件校验和>\r\n"));
    // A fresh path is needed here: back.jpg exists from the earlier download, so its presence
    // would prove nothing.
    const QString other = QDir(dir.path()).filePath(QStringLiteral("other.jpg"));
    EXPECT_EQ(store.DownloadFile(QStringLiteral("kfzp\\a.jpg"), other), -1);
    EXPECT_FALSE(QFileInfo::exists(other));
}

TEST_F(FakeStore, TheServerClockAnswersDateAndTime)
{
    // Single-digit month, day, hour, minute and second show that the answers are padded with
    // zeros. serverStepMs is 0, so the clock stands still between the two calls.
    store.serverNow = QDateTime(QDate(2024, 3, 7), QTime(8, 5, 9));
    EXPECT_EQ(store.GetServerDate(), QStringLiteral("2024-03-07"));
    EXPECT_EQ(store.GetServerTime(), QStringLiteral("08:05:09"));
    store.scriptReply(tavo::protocol::cmd::kReadDate, QStringLiteral("<ERROR>命令响应超时</ERROR>"));
    // An error reply becomes an empty date, where ReadRecord would pass the error text on.
    EXPECT_EQ(store.GetServerDate(), QString());
}

TEST_F(FakeStore, CreateRecordWritesLikeTheServerAndTheCachedReadGoesByAge)
{
    EXPECT_EQ(store.CreateRecord(kDb, QStringLiteral("付款方式"), QStringLiteral("记录02"), QStringLiteral("<内容>支票</内容>")), 0);
    // Creating a record that already exists succeeds and replaces its value, so 挂账 wins over 支票.
    EXPECT_EQ(store.CreateRecord(kDb, QStringLiteral("付款方式"), QStringLiteral("记录02"), QStringLiteral("<内容>挂账</内容>")), 0);
    EXPECT_EQ(tavo::TrimBlanks(*store.record(kDb, QStringLiteral("付款方式"), QStringLiteral("记录02"))),
              QStringLiteral("<内容>挂账</内容>"));
    EXPECT_EQ(store.CreateRecord(QStringLiteral("无此库.rvl"), QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")), 1);
    // The create refused for the missing database was still sent, so it counts.
    EXPECT_EQ(store.requestCount(tavo::protocol::cmd::kCreateRecord), 3);

    FixedClock clock(QDateTime(QDate(2031, 5, 6), QTime(8, 0, 0)));
    // The clock must be in place before the first cached read, because the copy's age is measured
    // from the time noted then.
    SetClock(&clock);
    store.clearRequests();
    const QString first = store.ReadRecordCached(kDb, QStringLiteral("付款方式"), 60);
    EXPECT_TRUE(first.contains(QStringLiteral("<内容>挂账</内容>")));
    EXPECT_EQ(store.WriteRecord(kDb, QStringLiteral("付款方式"), QStringLiteral("记录03"), QStringLiteral("<内容>卡</内容>")), 0);
    // At 59 seconds the copy is still served although the write above changed the item: cached
    // reads do not notice changes, only age.
    clock.advanceMs(59 * 1000);
    EXPECT_EQ(store.ReadRecordCached(kDb, QStringLiteral("付款方式"), 60), first);  // young enough: no request
    EXPECT_EQ(store.requestCount(tavo::protocol::cmd::kReadRecord), 1);
    // Now the copy is exactly 60 seconds old, which is no longer young enough for a limit of 60,
    // so the item is read again and 卡 appears.
    clock.advanceMs(1000);
    EXPECT_TRUE(store.ReadRecordCached(kDb, QStringLiteral("付款方式"), 60).contains(QStringLiteral("<内容>卡</内容>")));
    EXPECT_EQ(store.requestCount(tavo::protocol::cmd::kReadRecord), 2);
    EXPECT_TRUE(store.ReadRecordCached(kDb, QStringLiteral("无此项"), 60).contains(tavo::protocol::kErrorMark));
    // The clock is a local of this test, so it is unset before it goes out of scope; later tests
    // would otherwise read through a dangling pointer.
    SetClock(nullptr);
}

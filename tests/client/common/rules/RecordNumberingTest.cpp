// The safe claim of a record number against the in-memory store.
#include "client/common/rules/RecordNumbering.h"
#include "client/core/CommandExchange.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TextUtil.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/FakeRvlStore.h"

#include <gtest/gtest.h>

using namespace hostra;

TEST(ClaimNextRecordNo, SkipsANumberTakenMeanwhileAndRestoresIt)
{
    tavo::ui::RecordingMessageSink sink;
    FakeRvlStore store;
    MemoryLoginState login;
    const QString db = QStringLiteral("ZH\\1001.RVL");
    store.putItem(db, QStringLiteral("账目"),
                  {{QStringLiteral("4"), QStringLiteral("<金额>40</金额>")},
                   {QStringLiteral("3"), QStringLiteral("<金额>30</金额>")}});
    // The search still answers 3, as on a terminal that looked before 4 was written.
    store.scriptReply(QStringLiteral("字段查找"), QStringLiteral("<记录清单>\r\n3\r\n</记录清单>\r\n"), -1);

    EXPECT_EQ(ClaimNextRecordNo(store, login, db, QStringLiteral("账目"), QStringLiteral("<金额>50</金额>")),
              QStringLiteral("5"));
    auto stored = [&](const char* key) {
        return tavo::TrimBlanks(store.record(db, QStringLiteral("账目"), QString::fromUtf8(key)).value_or(QString()));
    };
    EXPECT_EQ(stored("4"), QStringLiteral("<金额>40</金额>"));
    EXPECT_EQ(stored("5"), QStringLiteral("<金额>50</金额>"));
    EXPECT_TRUE(sink.calls.isEmpty());
    EXPECT_TRUE(login.log().isEmpty());
}

TEST(ClaimNextRecordNo, AnUnrestorableEntryIsReportedAndLogged)
{
    tavo::ui::RecordingMessageSink sink;
    FakeRvlStore store;
    MemoryLoginState login;
    const QString db = QStringLiteral("ZH\\1002.RVL");
    store.putItem(db, QStringLiteral("账目"), {{QStringLiteral("1"), QStringLiteral("<金额>10</金额>")}});
    store.scriptReply(QStringLiteral("字段查找"), QStringLiteral("<记录清单>\r\n0\r\n</记录清单>\r\n"), -1);
    store.scriptReply(QStringLiteral("修改记录"), QStringLiteral("<ERROR>\r\n记录保存错误！\r\n</ERROR>\r\n"), 2);

    EXPECT_EQ(ClaimNextRecordNo(store, login, db, QStringLiteral("账目"), QStringLiteral("<金额>20</金额>")),
              QStringLiteral("1"));
    EXPECT_EQ(store.requestCount(QStringLiteral("修改记录")), 2);
    ASSERT_EQ(sink.of(tavo::ui::RecordingMessageSink::Kind::Message).size(), 1);
    ASSERT_EQ(login.log().size(), 1);
    EXPECT_TRUE(login.log().at(0).remark.contains(QStringLiteral("<金额>10</金额>")));
}

namespace {

const QString kArrivals = QStringLiteral("kszl\\rzjl\\261214.rvl");
const QString kArrivalItem = QStringLiteral("客人入住记录");

}  // namespace

TEST(ClaimRecordKey, AReplyLostAfterTheStoreChangedCountsAsSavedOnce)
{
    tavo::ui::RecordingMessageSink sink;
    FakeRvlStore store;
    MemoryLoginState login;
    store.putItem(kArrivals, kArrivalItem, {});
    // The store takes the write, then the answer is lost.
    store.scriptReplyAfterServing(tavo::protocol::cmd::kReplaceRecord, hostra::kTimeoutReply);
    const QString block = QStringLiteral("\r\n<客人01><姓名>张三</姓名></客人01>\r\n");

    EXPECT_EQ(ClaimNextRecordNo(store, login, kArrivals, kArrivalItem, block), QStringLiteral("1"));
    EXPECT_EQ(store.requestCount(tavo::protocol::cmd::kReplaceRecord), 2);
    EXPECT_EQ(store.requestCount(tavo::protocol::cmd::kCreateItem) >= 1, true);
    EXPECT_TRUE(store.record(kArrivals, kArrivalItem, QStringLiteral("1")).has_value());
    EXPECT_FALSE(store.record(kArrivals, kArrivalItem, QStringLiteral("2")).has_value());
    EXPECT_TRUE(sink.calls.isEmpty());
    EXPECT_TRUE(login.log().isEmpty());
}

TEST(ClaimRecordKey, AWriteRefusedTwiceStoresNothing)
{
    tavo::ui::RecordingMessageSink sink;
    FakeRvlStore store;
    MemoryLoginState login;
    store.putItem(kArrivals, kArrivalItem, {});
    store.scriptReply(tavo::protocol::cmd::kReplaceRecord, QStringLiteral("<ERROR>\r\n记录保存错误！\r\n</ERROR>\r\n"), 2);

    EXPECT_EQ(ClaimNextRecordNo(store, login, kArrivals, kArrivalItem, QStringLiteral("<姓名>李四</姓名>")), QString());
    EXPECT_EQ(store.requestCount(tavo::protocol::cmd::kReplaceRecord), 2);
    EXPECT_FALSE(store.record(kArrivals, kArrivalItem, QStringLiteral("1")).has_value());
}

TEST(ClaimRecordKey, AfterALostReplyAnotherTerminalsValueIsTakenAndRestored)
{
    tavo::ui::RecordingMessageSink sink;
    FakeRvlStore store;
    MemoryLoginState login;
    store.putItem(kArrivals, kArrivalItem, {{QStringLiteral("1"), QStringLiteral("<姓名>王五</姓名>")}});
    store.scriptReply(tavo::protocol::cmd::kReplaceRecord, hostra::kTimeoutReply);

    EXPECT_EQ(ClaimRecordKey(store, login, kArrivals, kArrivalItem, QStringLiteral("1"),
                             QStringLiteral("<姓名>李四</姓名>")),
              ClaimResult::Taken);
    EXPECT_EQ(tavo::TrimBlanks(store.record(kArrivals, kArrivalItem, QStringLiteral("1")).value_or(QString())),
              QStringLiteral("<姓名>王五</姓名>"));
}

TEST(ClaimNextRecordNo, BuildsTheValueFromTheNumberClaimed)
{
    tavo::ui::RecordingMessageSink sink;
    FakeRvlStore store;
    MemoryLoginState login;
    const QString db = QStringLiteral("ZH\\1003.RVL");
    store.putItem(db, QStringLiteral("账目"), {{QStringLiteral("4"), QStringLiteral("<序号>4</序号>")}});
    store.scriptReply(QStringLiteral("字段查找"), QStringLiteral("<记录清单>\r\n3\r\n</记录清单>\r\n"), 1);

    EXPECT_EQ(ClaimNextRecordNo(store, login, db, QStringLiteral("账目"),
                                [](const QString& key) { return QStringLiteral("<序号>%1</序号>").arg(key); }),
              QStringLiteral("5"));
    EXPECT_EQ(tavo::TrimBlanks(store.record(db, QStringLiteral("账目"), QStringLiteral("4")).value_or(QString())),
              QStringLiteral("<序号>4</序号>"));
    EXPECT_EQ(tavo::TrimBlanks(store.record(db, QStringLiteral("账目"), QStringLiteral("5")).value_or(QString())),
              QStringLiteral("<序号>5</序号>"));
}

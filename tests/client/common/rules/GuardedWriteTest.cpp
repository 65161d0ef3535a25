// The guarded write of a shared record against the in-memory store: another
// desk's change made between this desk's read and its write is kept or
// refused, never written over.
#include "client/common/rules/GuardedWrite.h"
#include "client/core/CommandExchange.h"
#include "client/core/LoginState.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"
#include "tests/support/FakeRvlStore.h"
#include "tests/support/RecordingMessageSink.h"

#include <gtest/gtest.h>

using namespace hostra;

namespace {

const QString kDb = QStringLiteral("kf\\rooms.rvl");
const QString kItem = QStringLiteral("客房");
const QString kKey = QStringLiteral("101");
const QString kRead = QStringLiteral("<甲>1</甲>");
const QString kRefusedWrite = QStringLiteral("<ERROR>\r\n记录保存错误！\r\n</ERROR>\r\n");

// This desk's change: 乙 added; a record holding 禁 does not take it.
std::optional<QString> AddB(const QString& current)
{
    if (current.contains(QStringLiteral("<禁>")))
        return std::nullopt;
    return tavo::ClientTag::SetTagValue(current, QStringLiteral("乙"), QStringLiteral("1"));
}

}  // namespace

TEST(WriteGuarded, AnotherDesksChangeIsKeptOrTheChangeRefusedNeverWrittenOver)
{
    const struct {
        const char* name;
        QString stored;                    // what the record holds when this desk writes
        std::function<void(FakeRvlStore&)> script;
        GuardedOutcome outcome;
        QString after;                     // what the record holds at the end
    } cases[] = {
        {"nothing changed meanwhile", kRead, {}, GuardedOutcome::Written, AddB(kRead).value()},
        {"another desk added 丙", QStringLiteral("<甲>1</甲><丙>1</丙>"), {}, GuardedOutcome::Written,
         AddB(QStringLiteral("<甲>1</甲><丙>1</丙>")).value()},
        {"another desk's record does not take the change", QStringLiteral("<甲>1</甲><禁>1</禁>"), {},
         GuardedOutcome::Refused, QStringLiteral("<甲>1</甲><禁>1</禁>")},
        {"the reply lost after the store took the write", kRead,
         [](FakeRvlStore& s) { s.scriptReplyAfterServing(tavo::protocol::cmd::kReplaceRecord, kTimeoutReply); },
         GuardedOutcome::Written, AddB(kRead).value()},
        {"the write refused twice", kRead,
         [](FakeRvlStore& s) { s.scriptReply(tavo::protocol::cmd::kReplaceRecord, kRefusedWrite, 2); },
         GuardedOutcome::Failed, kRead},
        {"the record removed meanwhile", QString(), {}, GuardedOutcome::Written, AddB(QString()).value()},
        // The compare is made where the record is kept: a lost reply cannot
        // hide another desk's value that this desk's write displaced.
        {"another desk added 丙, and this desk's reply was lost", QStringLiteral("<甲>1</甲><丙>1</丙>"),
         [](FakeRvlStore& s) { s.scriptReplyAfterServing(tavo::protocol::cmd::kReplaceRecord, kTimeoutReply); },
         GuardedOutcome::Written, AddB(QStringLiteral("<甲>1</甲><丙>1</丙>")).value()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tavo::ui::RecordingMessageSink sink;
        FakeRvlStore store;
        MemoryLoginState login;
        store.putItem(kDb, kItem, {{QStringLiteral("100"), QStringLiteral("<甲>0</甲>")}});
        if (!c.stored.isEmpty())
            store.WriteRecord(kDb, kItem, kKey, c.stored);
        if (c.script)
            c.script(store);
        const GuardedWrite write = WriteGuarded(store, login, kDb, kItem, kKey, kRead, AddB);
        EXPECT_EQ(write.outcome, c.outcome);
        const std::optional<QString> stored = store.record(kDb, kItem, kKey);
        EXPECT_TRUE(SameRecordValue(stored.value_or(QString()), c.after)) << stored.value_or(QString()).toStdString();
        if (write.outcome != GuardedOutcome::Failed)
            EXPECT_TRUE(SameRecordValue(write.value, c.after));
        // The neighbour record is never touched.
        EXPECT_EQ(store.record(kDb, kItem, QStringLiteral("100")).value_or(QString()).trimmed(), QStringLiteral("<甲>0</甲>"));
        EXPECT_TRUE(sink.calls.isEmpty());
    }
}

// A read that already holds the change (another desk undid it since) is
// never taken for the record as it stands: the compare still goes out, and
// the change is made again on what stands.
TEST(WriteGuarded, AStaleReadThatNeedsNoChangeIsComparedAndTheChangeMadeAgain)
{
    tavo::ui::RecordingMessageSink sink;
    FakeRvlStore store;
    MemoryLoginState login;
    const QString staleRead = AddB(kRead).value();
    store.putItem(kDb, kItem, {{kKey, kRead}});
    const GuardedWrite write = WriteGuarded(store, login, kDb, kItem, kKey, staleRead, AddB);
    EXPECT_EQ(write.outcome, GuardedOutcome::Written);
    EXPECT_TRUE(SameRecordValue(store.record(kDb, kItem, kKey).value_or(QString()), staleRead));
    EXPECT_EQ(store.requestCount(tavo::protocol::cmd::kReplaceRecord), 2);
}

// A server that ignores the condition wrote without comparing: the write is
// not trusted, and the clerk is told to upgrade the server.
TEST(WriteGuarded, AServerThatDoesNotCompareFailsTheWriteAndSaysSo)
{
    tavo::ui::RecordingMessageSink sink;
    FakeRvlStore store;
    MemoryLoginState login;
    store.putItem(kDb, kItem, {{kKey, kRead}});
    store.scriptReply(tavo::protocol::cmd::kReplaceRecord,
                      QStringLiteral("<SUCCESS>\r\n记录设定成功\r\n</SUCCESS>\r\n"));
    EXPECT_EQ(WriteGuarded(store, login, kDb, kItem, kKey, kRead, AddB).outcome, GuardedOutcome::Failed);
    ASSERT_EQ(sink.calls.size(), 1);
    EXPECT_EQ(sink.calls.first().text, kServerCannotCompare);
}

// The rule for a write whose answer never came: settled by reading its key
// before anything is told or sent again, never written over another desk's
// value, and kept as unconfirmed when the key cannot be read.
#include "client/common/rules/SettledWrite.h"
#include "client/core/CommandExchange.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TextUtil.h"
#include "tests/support/FakeRvlStore.h"
#include "tests/support/TestWriteKeeper.h"

#include <QHash>

#include <gtest/gtest.h>

using namespace hostra;
namespace cmd = tavo::protocol::cmd;

namespace {

const QString kDb = QStringLiteral("YG\\YGXX.RVL");
const QString kItem = QStringLiteral("前厅部");
const QString kKey = QStringLiteral("0002");

const char* Name(WriteState state)
{
    switch (state) {
    case WriteState::Written: return "Written";
    case WriteState::NotWritten: return "NotWritten";
    case WriteState::Conflict: return "Conflict";
    case WriteState::Unknown: return "Unknown";
    }
    return "?";
}

// The key holding that value, and nothing else in the database.
void Put(FakeRvlStore& store, const QString& value)
{
    store.setDatabase(kDb);
    store.putItem(kDb, kItem, {{kKey, value}});
}

class SettledWriteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = WriteSettleTiming();
        WriteSettleTiming().pauseMs = 0;
    }
    void TearDown() override { WriteSettleTiming() = saved; }
    static QString stored(const FakeRvlStore& store, const QString& key = kKey)
    {
        return tavo::TrimBlanks(store.record(kDb, kItem, key).value_or(QStringLiteral("<none>")));
    }

    SettleTiming saved;
};

}  // namespace

TEST_F(SettledWriteTest, AWriteWithoutAnAnswerIsSettledByItsKey)
{
    const QString mine = QStringLiteral("<姓名>张三</姓名>");
    const QString before = QStringLiteral("<姓名>旧</姓名>");
    const QString other = QStringLiteral("<姓名>李四</姓名>");
    struct Case {
        const char* what;
        // Serves the write before its answer is lost.
        bool served;
        // Another desk's value lands before the settling read ("" none).
        QString meanwhile;
        // Settling reads left unanswered.
        int readsRefused;
        std::optional<QString> knownBefore;
        WriteState state;
        QString end;  // what the key holds at the end
        int writes;   // 修改记录 sent in all
    };
    const int reads = WriteSettleTiming().reads;
    const QList<Case> cases = {
        {"landed, answer lost", true, {}, 0, before, WriteState::Written, mine, 1},
        {"landed, first settling read refused too", true, {}, 1, before, WriteState::Written, mine, 1},
        {"never arrived: sent once more", false, {}, 0, before, WriteState::Written, mine, 2},
        {"another desk wrote meanwhile", false, other, 0, before, WriteState::Conflict, other, 1},
        {"another value, before not known: a blind write goes again", false, other, 0, std::nullopt,
         WriteState::Written, mine, 2},
        {"the key cannot be read", true, {}, reads, before, WriteState::Unknown, mine, 1},
        {"the key cannot be read and the write never came", false, {}, reads, before, WriteState::Unknown, before, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeRvlStore store;
        Put(store, before);
        bool first = true;
        int readsLeft = c.readsRefused;
        store.interceptor = [&](const FakeRvlStore::Request& request) -> std::optional<QString> {
            if (request.command == cmd::kSetRecord && first) {
                first = false;
                if (c.served)
                    Put(store, mine);
                if (!c.meanwhile.isEmpty())
                    Put(store, c.meanwhile);
                return kTimeoutReply;
            }
            if (request.command == cmd::kReadRecord && readsLeft > 0) {
                --readsLeft;
                return kNoConnectionReply;
            }
            return std::nullopt;
        };
        const WriteSettlement settled = WriteSettled(store, kDb, kItem, kKey, mine, c.knownBefore);
        EXPECT_STREQ(Name(settled.state), Name(c.state));
        EXPECT_EQ(stored(store), c.end);
        EXPECT_EQ(store.requestCount(cmd::kSetRecord), c.writes);
    }
}

TEST_F(SettledWriteTest, ADeletionFoundGoneIsDoneWhicheverTryTookIt)
{
    const QString value = QStringLiteral("<姓名>张三</姓名>");
    for (const bool served : {true, false}) {
        SCOPED_TRACE(served ? "served, answer lost" : "refused");
        FakeRvlStore store;
        Put(store, value);
        if (served)
            store.scriptReplyAfterServing(cmd::kDeleteRecord, kTimeoutReply);
        else
            store.scriptReply(cmd::kDeleteRecord, kNoConnectionReply);
        EXPECT_TRUE(DeleteSettled(store, kDb, kItem, kKey, value).written());
        EXPECT_EQ(stored(store), QStringLiteral("<none>"));
        EXPECT_EQ(store.requestCount(cmd::kDeleteRecord), served ? 1 : 2);
    }
    // A record another desk changed meanwhile is not deleted over.
    FakeRvlStore store;
    Put(store, QStringLiteral("<姓名>王五</姓名>"));
    store.scriptReply(cmd::kDeleteRecord, kTimeoutReply);
    EXPECT_EQ(DeleteSettled(store, kDb, kItem, kKey, value).state, WriteState::Conflict);
    EXPECT_EQ(stored(store), QStringLiteral("<姓名>王五</姓名>"));
}

TEST_F(SettledWriteTest, AnUnconfirmedWriteIsKeptUntilItsKeyCanBeRead)
{
    const QString mine = QStringLiteral("<姓名>张三</姓名>");
    FakeRvlStore store;
    store.setDatabase(kDb);
    UnconfirmedWrites pending = test::FreshWrites();
    pending.keep({kDb, kItem, kKey, mine, QString()});
    pending.keep({kDb, kItem, QStringLiteral("0003"), mine, QString()});
    EXPECT_EQ(pending.entries().size(), 2);

    // Still no answer: it stays.
    store.scriptReply(cmd::kReadRecord, kTimeoutReply, WriteSettleTiming().reads);
    EXPECT_EQ(pending.settle(store, kDb, kItem, kKey)->state, WriteState::Unknown);
    EXPECT_TRUE(pending.find(kDb, kItem, kKey).has_value());

    // Found standing: written; found absent: not written. Both are forgotten.
    Put(store, mine);
    EXPECT_TRUE(pending.settle(store, kDb, kItem, kKey)->written());
    EXPECT_TRUE(pending.settleAll(store));
    EXPECT_TRUE(pending.isEmpty());
    EXPECT_FALSE(pending.settle(store, kDb, kItem, kKey).has_value());

    // Each settled write handed on in the order kept; one still unknown is
    // kept and not handed on; a window gone stops the walk.
    pending.keep({kDb, kItem, kKey, mine, QString()});
    pending.keep({kDb, kItem, QStringLiteral("0004"), mine, QString()});
    pending.keep({kDb, kItem, QStringLiteral("0005"), mine, QString()});
    store.interceptor = [](const FakeRvlStore::Request& r) -> std::optional<QString> {
        if (r.command == cmd::kReadRecord && r.arg(QStringLiteral("记录")) == QStringLiteral("0005"))
            return kTimeoutReply;
        return std::nullopt;
    };
    QStringList handed;
    EXPECT_TRUE(pending.settleEach(store, [&](const UnconfirmedWrites::Entry& e, const WriteSettlement& w) {
        handed << e.key + (w.written() ? QStringLiteral(" written") : QStringLiteral(" not written"));
        return true;
    }));
    EXPECT_EQ(handed, QStringList({"0002 written", "0004 not written"}));
    EXPECT_EQ(pending.entries().size(), 1);
    store.interceptor = nullptr;
    pending.keep({kDb, kItem, kKey, mine, QString()});
    EXPECT_FALSE(pending.settleEach(store, [](const UnconfirmedWrites::Entry&, const WriteSettlement&) { return false; }));
}

// A write kept judged by one element (a revised column of a record other
// desks change too): the element holding what it wrote is written whatever
// else of the record changed; holding what stood, not written; anything
// else, another desk's; a record gone holds nothing of it. Judged the same
// by one read of its key and by its item read whole (as an opening window
// settles several), and after the program started again (the keeper read
// from its file). A write kept without an element is judged by its whole
// record, as before.
TEST_F(SettledWriteTest, AWriteJudgedByOneElementStandsWhateverElseOfTheRecordChanged)
{
    const QString before = QStringLiteral("<编号>0001</编号>\r\n<考勤功能>上班</考勤功能>");
    const QString mine = QStringLiteral("<编号>0001</编号>\r\n<考勤功能>下班</考勤功能>\r\n<修订人>王经理</修订人>");
    const QString element = QStringLiteral("考勤功能");
    const QString other = QStringLiteral("0009");
    struct Case {
        const char* what;
        QString found;  // "" for a record gone
        WriteState byElement;
        WriteState byRecord;
    };
    const QList<Case> cases = {
        {"as written", mine, WriteState::Written, WriteState::Written},
        {"written, another field changed since", mine + QStringLiteral("\r\n<地点>大堂</地点>"), WriteState::Written,
         WriteState::Conflict},
        {"written, revised elsewhere in another column since",
         QStringLiteral("<编号>0001</编号>\r\n<考勤功能>下班</考勤功能>\r\n<考勤说明>补</考勤说明>\r\n<修订人>李经理</修订人>"),
         WriteState::Written, WriteState::Conflict},
        {"never landed, another field changed", before + QStringLiteral("\r\n<地点>大堂</地点>"),
         WriteState::NotWritten, WriteState::Conflict},
        {"the column revised otherwise", QStringLiteral("<编号>0001</编号>\r\n<考勤功能>未知</考勤功能>"),
         WriteState::Conflict, WriteState::Conflict},
        {"the record gone", QString(), WriteState::Conflict, WriteState::Conflict},
    };
    for (const Case& c : cases) {
        for (const bool restarted : {false, true}) {
            for (const bool wholeItem : {false, true}) {
                SCOPED_TRACE(std::string(c.what) + (restarted ? ", after a restart" : "") +
                             (wholeItem ? ", item read whole" : ""));
                // The record under its key, and beside it the same record
                // under a key whose write is kept without an element.
                QList<QPair<QString, QString>> records;
                if (!c.found.isEmpty())
                    records = {{kKey, c.found}, {other, c.found}};
                FakeRvlStore store;
                store.putItem(kDb, kItem, records);
                UnconfirmedWrites pending = test::FreshWrites();
                pending.keep({kDb, kItem, kKey, mine, before, element});
                pending.keep({kDb, kItem, other, mine, before});
                if (restarted)
                    test::RestartTestKeeper();
                const std::optional<UnconfirmedWrites::Entry> kept = pending.find(kDb, kItem, kKey);
                ASSERT_TRUE(kept.has_value());
                EXPECT_EQ(kept->element, element);
                EXPECT_EQ(kept->sentIs(c.found), c.byElement == WriteState::Written);
                EXPECT_TRUE(pending.find(kDb, kItem, other)->element.isEmpty());
                QHash<QString, WriteState> judged;
                if (wholeItem) {
                    for (const UnconfirmedWrites::Settled& s : pending.settleMany(store))
                        judged.insert(s.entry.key, s.settlement.state);
                } else {
                    for (const QString& key : {kKey, other})
                        judged.insert(key, pending.settle(store, kDb, kItem, key)->state);
                }
                EXPECT_STREQ(Name(judged.value(kKey, WriteState::Unknown)), Name(c.byElement));
                EXPECT_STREQ(Name(judged.value(other, WriteState::Unknown)), Name(c.byRecord));
                EXPECT_TRUE(pending.isEmpty());
            }
        }
    }
}

// The rule for a write whose answer never came: settled by reading its key
// before anything is told or sent again, never written over another desk's
// value, and kept as unconfirmed when the key cannot be read.
#include "client/common/rules/SettledWrite.h"
#include "client/core/CommandExchange.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TextUtil.h"
#include "tests/support/FakeRvlStore.h"
#include "tests/support/TestWriteKeeper.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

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

// A write kept judged by its elements (the revised columns of a record other
// desks change too): those elements holding what it wrote is written
// whatever else of the record changed; holding what stood, not written;
// anything else, another desk's; a record gone holds nothing of it. A
// revision of two columns is judged by both, one by its one. Judged the same
// by one read of its key and by its item read whole (as an opening window
// settles several), and after the program started again (the keeper read
// from its file). A write kept without elements is judged by its whole
// record, as before.
TEST_F(SettledWriteTest, AWriteJudgedByItsElementsStandsWhateverElseOfTheRecordChanged)
{
    const QString before = QStringLiteral("<编号>0001</编号>\r\n<状态>迟到</状态>\r\n<考勤功能>上班</考勤功能>");
    const QString mine = QStringLiteral(
        "<编号>0001</编号>\r\n<状态>事假</状态>\r\n<考勤功能>下班</考勤功能>\r\n<修订人>王经理</修订人>");
    const QStringList one{QStringLiteral("考勤功能")};
    const QStringList two = RevisedElements(before, mine, {QStringLiteral("修订人")});
    ASSERT_EQ(two, (QStringList{QStringLiteral("状态"), QStringLiteral("考勤功能")}));
    const QString byTwo = QStringLiteral("0003");
    const QString whole = QStringLiteral("0009");
    using W = WriteState;
    struct Case {
        const char* what;
        QString found;  // "" for a record gone
        W byOne, byTwo, byRecord;
    };
    const QList<Case> cases = {
        {"as written", mine, W::Written, W::Written, W::Written},
        {"written, another field changed since", mine + QStringLiteral("\r\n<地点>大堂</地点>"), W::Written,
         W::Written, W::Conflict},
        {"written, revised elsewhere in another column since",
         QStringLiteral("<编号>0001</编号>\r\n<状态>事假</状态>\r\n<考勤功能>下班</考勤功能>\r\n<考勤说明>补</考勤说明>\r\n"
                        "<修订人>李经理</修订人>"),
         W::Written, W::Written, W::Conflict},
        {"never landed, another field changed", before + QStringLiteral("\r\n<地点>大堂</地点>"), W::NotWritten,
         W::NotWritten, W::Conflict},
        {"the one column revised otherwise",
         QStringLiteral("<编号>0001</编号>\r\n<状态>事假</状态>\r\n<考勤功能>未知</考勤功能>"), W::Conflict, W::Conflict,
         W::Conflict},
        {"the other of the two revised otherwise",
         QStringLiteral("<编号>0001</编号>\r\n<状态>病假</状态>\r\n<考勤功能>下班</考勤功能>"), W::Written, W::Conflict,
         W::Conflict},
        {"the record gone", QString(), W::Conflict, W::Conflict, W::Conflict},
    };
    for (const Case& c : cases) {
        for (const bool restarted : {false, true}) {
            for (const bool wholeItem : {false, true}) {
                SCOPED_TRACE(std::string(c.what) + (restarted ? ", after a restart" : "") +
                             (wholeItem ? ", item read whole" : ""));
                // The record under three keys: its write kept judged by one
                // element, by two, and whole.
                QList<QPair<QString, QString>> records;
                if (!c.found.isEmpty())
                    records = {{kKey, c.found}, {byTwo, c.found}, {whole, c.found}};
                FakeRvlStore store;
                store.putItem(kDb, kItem, records);
                UnconfirmedWrites pending = test::FreshWrites();
                pending.keep({kDb, kItem, kKey, mine, before, one});
                pending.keep({kDb, kItem, byTwo, mine, before, two});
                pending.keep({kDb, kItem, whole, mine, before});
                if (restarted)
                    test::RestartTestKeeper();
                const std::optional<UnconfirmedWrites::Entry> kept = pending.find(kDb, kItem, kKey);
                ASSERT_TRUE(kept.has_value());
                EXPECT_EQ(kept->elements, one);
                EXPECT_EQ(kept->sentIs(c.found), c.byOne == W::Written);
                EXPECT_EQ(pending.find(kDb, kItem, byTwo)->elements, two);
                EXPECT_TRUE(pending.find(kDb, kItem, whole)->elements.isEmpty());
                QHash<QString, W> judged;
                if (wholeItem) {
                    for (const UnconfirmedWrites::Settled& s : pending.settleMany(store))
                        judged.insert(s.entry.key, s.settlement.state);
                } else {
                    for (const QString& key : {kKey, byTwo, whole})
                        judged.insert(key, pending.settle(store, kDb, kItem, key)->state);
                }
                EXPECT_STREQ(Name(judged.value(kKey, W::Unknown)), Name(c.byOne));
                EXPECT_STREQ(Name(judged.value(byTwo, W::Unknown)), Name(c.byTwo));
                EXPECT_STREQ(Name(judged.value(whole, W::Unknown)), Name(c.byRecord));
                EXPECT_TRUE(pending.isEmpty());
            }
        }
    }
}

// The keeper's file names one element as a text, as a file kept before
// several could be named holds it (and its digests are that file's), and
// several as a list; a write judged whole names none.
TEST_F(SettledWriteTest, TheKeepersFileNamesOneElementAsTextAndSeveralAsAList)
{
    const QString before = QStringLiteral("<编号>0001</编号>\r\n<状态>迟到</状态>\r\n<考勤功能>上班</考勤功能>");
    const QString mine = QStringLiteral("<编号>0001</编号>\r\n<状态>事假</状态>\r\n<考勤功能>下班</考勤功能>");
    UnconfirmedWrites pending = test::FreshWrites();
    pending.keep({kDb, kItem, QStringLiteral("1"), mine, before, {QStringLiteral("考勤功能")}});
    pending.keep({kDb, kItem, QStringLiteral("2"), mine, before, {QStringLiteral("状态"), QStringLiteral("考勤功能")}});
    pending.keep({kDb, kItem, QStringLiteral("3"), mine, before});
    QFile file(test::TestKeeperPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonArray entries = QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("entries")).toArray();
    file.close();
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries.at(0).toObject().value(QStringLiteral("element")), QJsonValue(QStringLiteral("考勤功能")));
    EXPECT_EQ(entries.at(1).toObject().value(QStringLiteral("element")),
              QJsonValue(QJsonArray{QStringLiteral("状态"), QStringLiteral("考勤功能")}));
    EXPECT_FALSE(entries.at(2).toObject().contains(QStringLiteral("element")));
    // One element's digest is the one a file kept before several could be
    // named holds for it: such a file is judged as it was kept.
    EXPECT_EQ(entries.at(0).toObject().value(QStringLiteral("sent")).toString(),
              SubjectDigest({QStringLiteral("element"), QStringLiteral("考勤功能"), QStringLiteral("下班")}));
    EXPECT_EQ(ElementDigest(mine, {QStringLiteral("考勤功能")}),
              SubjectDigest({QStringLiteral("element"), QStringLiteral("考勤功能"), QStringLiteral("下班")}));
}

// The elements a revision changes: those whose values differ (blanks at
// either end aside), in the order the revised record holds them, then those
// it dropped; the stamps left out; none for an add or a revision that
// changes only its stamps.
TEST_F(SettledWriteTest, TheElementsARevisionChangesAreThoseWhoseValuesDiffer)
{
    const QString stored =
        QStringLiteral("<编号>0001</编号>\r\n<状态>迟到</状态>\r\n<说明>早到</说明>\r\n<修订人>李经理</修订人>");
    const QStringList stamps{QStringLiteral("修订人")};
    const struct {
        const char* what;
        std::optional<QString> before;
        QString after;
        QStringList changed;
    } cases[] = {
        {"one value changed, the stamp aside", stored,
         QStringLiteral("<编号>0001</编号>\r\n<状态>事假</状态>\r\n<说明>早到</说明>\r\n<修订人>王经理</修订人>"),
         {QStringLiteral("状态")}},
        {"one added, one dropped", stored,
         QStringLiteral("<编号>0001</编号>\r\n<状态>迟到</状态>\r\n<地点>大堂</地点>\r\n<修订人>李经理</修订人>"),
         {QStringLiteral("地点"), QStringLiteral("说明")}},
        {"blanks at either end aside", stored,
         QStringLiteral("<编号> 0001</编号>\r\n<状态>迟到 </状态>\r\n<说明>早到</说明>\r\n<修订人>李经理</修订人>"),
         {}},
        {"only the stamp", stored,
         QStringLiteral("<编号>0001</编号>\r\n<状态>迟到</状态>\r\n<说明>早到</说明>\r\n<修订人>王经理</修订人>"),
         {}},
        {"an add", QString(), stored, {}},
        {"a before not read", std::nullopt, stored, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RevisedElements(c.before, c.after, stamps), c.changed);
    }
}

// Reading the records a search named: one by one while they are few against
// the item (the database's size over its top-level elements), the item once,
// whole, when they are many; the same values either way, as 读取记录 of each
// name reads them.
#include "client/common/rules/NamedRecords.h"
#include "client/core/CommandExchange.h"
#include "shared/protocol/ProtocolWords.h"
#include "tests/support/FakeRvlStore.h"

#include <gtest/gtest.h>

using namespace hostra;
namespace cmd = tavo::protocol::cmd;
namespace arg = tavo::protocol::arg;

namespace {

const QString kDb = QStringLiteral("kqxx\\2601.rvl");
const QString kItem = QStringLiteral("上班记录");
constexpr int kRecords = 200;

QString Key(int i) { return QStringLiteral("2601050800%1").arg(i, 3, 10, QLatin1Char('0')); }

// An item of kRecords records of about 200 bytes, and a second item whose
// record of the same name must never be taken for the first's.
void Seed(FakeRvlStore& store)
{
    QList<QPair<QString, QString>> records;
    for (int i = 0; i < kRecords; ++i)
        records.append({Key(i), QStringLiteral("<编号>%1</编号><姓名>员工%1</姓名><所在部门>前厅部</所在部门>"
                                               "<备注>%2</备注>")
                                    .arg(i)
                                    .arg(QString(120, QLatin1Char('x')))});
    store.putItem(kDb, kItem, records);
    store.putItem(kDb, QStringLiteral("下班记录"), {{Key(7), QStringLiteral("<编号>下班</编号>")}});
}

QStringList Keys(std::initializer_list<int> numbers)
{
    QStringList keys;
    for (const int i : numbers)
        keys.append(Key(i));
    return keys;
}

// Requests of the word, and those reading the item whole.
int Sent(const FakeRvlStore& store, const QString& command) { return store.requestCount(command); }
int WholeReads(const FakeRvlStore& store)
{
    int whole = 0;
    for (const FakeRvlStore::Request& r : store.requests())
        whole += r.command == cmd::kReadRecord && r.arg(arg::kItem).isEmpty() && r.arg(arg::kKey) == kItem ? 1 : 0;
    return whole;
}

}  // namespace

TEST(NamedRecords, TheLineLiesAtOneRequestPerEightKilobytesOfTheAverageItem)
{
    const struct {
        qsizetype names;
        qint64 bytes;
        qint64 elements;
        bool byName;
    } cases[] = {
        {1, -1, 1, true},  // one request either way
        {1, 10, 4, true},
        {2, -1, 1, false}, // a length not known
        {2, 2 * kBytesPerNamedRead, 1, true},
        {2, 2 * kBytesPerNamedRead - 1, 1, false},
        {500, 500 * kBytesPerNamedRead, 1, true},
        {501, 500 * kBytesPerNamedRead, 1, false},
        // A month of a description and three items.
        {125, 500 * kBytesPerNamedRead, 4, true},
        {126, 500 * kBytesPerNamedRead, 4, false},
        // A count not known is one element.
        {500, 500 * kBytesPerNamedRead, 0, true},
        {500, 500 * kBytesPerNamedRead, -1, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadsByName(c.names, c.bytes, c.elements), c.byName)
            << c.names << " names, " << c.bytes << " bytes, " << c.elements << " elements";
}

// A small item in a large database, its records many against the item but
// few against the database: read whole once the database's elements are
// counted, by name when they cannot be (the length alone the line); a few
// names never ask for the count.
TEST(NamedRecords, ManyNamesOfASmallItemInALargeDatabaseTakeTheItemWhole)
{
    const QString small = QStringLiteral("缺勤记录");
    const auto seed = [&](FakeRvlStore& store) {
        Seed(store);  // the clock-ins: about 50 kB
        QList<QPair<QString, QString>> filler;
        for (int i = 0; i < 3000; ++i)
            filler.append({QStringLiteral("F%1").arg(i), QString(400, QLatin1Char('y'))});
        store.putItem(kDb, QStringLiteral("填充"), filler);  // about 1.2 MB
        QList<QPair<QString, QString>> absences;
        for (int i = 0; i < 100; ++i)
            absences.append({Key(i), QStringLiteral("<天数>1</天数>")});
        store.putItem(kDb, small, absences);
    };
    QStringList all;
    for (int i = 0; i < 100; ++i)
        all.append(Key(i));
    const struct {
        const char* name;
        QStringList names;
        bool countUnanswered;
        int checks;  // 检查数据库 asked
        bool whole;
    } cases[] = {
        {"many names", all, false, 2, true},
        {"many names, the count not answered", all, true, 2, false},
        {"a few names", all.mid(0, int(kFewNames)), false, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRvlStore store;
        seed(store);
        ASSERT_LE(qint64(all.size()) * kBytesPerNamedRead, store.CheckDatabase(kDb, 0).toLongLong());
        if (c.countUnanswered) {
            store.interceptor = [](const FakeRvlStore::Request& r) -> std::optional<QString> {
                if (r.command == cmd::kCheckDatabase && r.arg(arg::kFunctionCode) == QStringLiteral("2"))
                    return kTimeoutReply;
                return std::nullopt;
            };
        }
        store.clearRequests();
        const NamedRecords read = ReadNamedRecords(store, kDb, small, c.names);
        EXPECT_EQ(read.outcome, ReadOutcome::Found);
        EXPECT_EQ(read.wholeItem, c.whole);
        EXPECT_EQ(Sent(store, cmd::kCheckDatabase), c.checks);
        EXPECT_EQ(Sent(store, cmd::kReadRecord), c.whole ? 1 : int(c.names.size()));
        ASSERT_EQ(read.values.size(), c.names.size());
        store.interceptor = nullptr;
        for (qsizetype i = 0; i < c.names.size(); ++i) {
            const QString value = store.ReadRecord(kDb, small, c.names.at(i));
            ASSERT_TRUE(value.contains(QStringLiteral("<天数>1</天数>")));
            EXPECT_EQ(read.values.at(i), std::optional<QString>(value));
        }
    }
}

// A few names of a large item are read one by one, many names take the item
// whole; either way each name gets what 读取记录 of it reads (nothing for a
// name no longer there), in the names' order.
TEST(NamedRecords, FewNamesAreReadByNameManyTakeTheItemWholeWithTheSameValues)
{
    QStringList most;
    for (int i = 0; i < kRecords; i += 2)
        most.append(Key(i));
    const struct {
        const char* name;
        QStringList names;
        int lengths;  // 检查数据库 asked
        int reads;    // 读取记录 sent
        bool whole;
    } cases[] = {
        {"one name", Keys({7}), 0, 1, false},
        {"three names, one gone", Keys({150, 7}) << QStringLiteral("2601059999"), 1, 3, false},
        {"half of the item", most, 1, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRvlStore store;
        Seed(store);
        store.clearRequests();
        const NamedRecords read = ReadNamedRecords(store, kDb, kItem, c.names);
        EXPECT_EQ(read.outcome, ReadOutcome::Found);
        EXPECT_EQ(read.wholeItem, c.whole);
        EXPECT_EQ(Sent(store, cmd::kCheckDatabase), c.lengths);
        EXPECT_EQ(Sent(store, cmd::kReadRecord), c.reads);
        EXPECT_EQ(WholeReads(store), c.whole ? 1 : 0);
        ASSERT_EQ(read.values.size(), c.names.size());
        for (qsizetype i = 0; i < c.names.size(); ++i) {
            const QString value = store.ReadRecord(kDb, kItem, c.names.at(i));
            if (store.LastRead() == ReadOutcome::Found)
                EXPECT_EQ(read.values.at(i), std::optional<QString>(value)) << c.names.at(i).toStdString();
            else
                EXPECT_EQ(read.values.at(i), std::nullopt) << c.names.at(i).toStdString();
        }
    }
}

// Nothing is known of the records when a read goes unanswered; a length not
// answered only costs the item read whole; a database gone since the search
// holds none of them.
TEST(NamedRecords, AnUnansweredReadTellsNothingAndALengthNotAnsweredReadsTheItemWhole)
{
    const QStringList names = Keys({3, 4, 5});
    const struct {
        const char* name;
        std::function<void(FakeRvlStore&)> disturb;
        ReadOutcome outcome;
        int values;       // records found
        bool wholeItem;
    } cases[] = {
        {"a record's read", [](FakeRvlStore& s) {
             s.interceptor = [](const FakeRvlStore::Request& r) -> std::optional<QString> {
                 if (r.command == cmd::kReadRecord && r.arg(arg::kKey) == Key(4))
                     return kTimeoutReply;
                 return std::nullopt;
             };
         }, ReadOutcome::Failed, 0, false},
        {"the length", [](FakeRvlStore& s) { s.scriptReply(cmd::kCheckDatabase, kTimeoutReply); },
         ReadOutcome::Found, 3, true},
        {"the item's read after an unanswered length", [](FakeRvlStore& s) {
             s.scriptReply(cmd::kCheckDatabase, kTimeoutReply);
             s.scriptReply(cmd::kReadRecord, kTimeoutReply);
         }, ReadOutcome::Failed, 0, true},
        {"the database gone", [](FakeRvlStore& s) { s.removeDatabase(kDb); }, ReadOutcome::Found, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRvlStore store;
        Seed(store);
        c.disturb(store);
        const NamedRecords read = ReadNamedRecords(store, kDb, kItem, names);
        EXPECT_EQ(read.outcome, c.outcome);
        EXPECT_EQ(read.wholeItem, c.wholeItem);
        int found = 0;
        for (const std::optional<QString>& value : read.values)
            found += value ? 1 : 0;
        EXPECT_EQ(found, c.values);
        if (read.answered())
            EXPECT_EQ(read.values.size(), names.size());
        else
            EXPECT_TRUE(read.values.isEmpty());
    }
}

TEST(NamedRecords, AStopEndsTheReadingByNameWithTheRecordsReadSoFar)
{
    FakeRvlStore store;
    Seed(store);
    int asked = 0;
    const NamedRecords read = ReadNamedRecords(store, kDb, kItem, Keys({1, 2, 3, 4}), [&] { return ++asked == 2; });
    EXPECT_EQ(read.outcome, ReadOutcome::Found);
    ASSERT_EQ(read.values.size(), 2);
    EXPECT_TRUE(read.values.at(1).has_value());
    EXPECT_EQ(store.requestCount(cmd::kReadRecord), 2);
}

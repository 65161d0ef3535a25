// Procedure rules that need answers on cue: the cached record read with a
// change landing between its requests, and the list caches, against a
// scripted command channel.
#include "client/core/ClockService.h"
#include "client/core/ServApi.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <functional>

using namespace hostra;

namespace {

// Answers each request by its command word; records what was asked.
class ScriptedChannel : public CommandChannel {
public:
    // Gets the command word and the whole request, so a test can pick its reply by command or by
    // any argument. It may be left unset.
    std::function<QString(const QString& word, const QString& request)> answer;
    // Command words since the last take(), in the order they were sent.
    QStringList words;
    // Not emptied by take(), so requests.last() still gives the latest request after the words
    // were taken.
    QStringList requests;

    QString SendCommand(const QString& request) override
    {
        // Takes what follows the first opening tag, then cuts it at the first closing tag. A
        // request without the tag gives an empty word.
        const QString word = request.section(QStringLiteral("<命令>"), 1).section(QStringLiteral("</命令>"), 0, 0);
        words.append(word);
        requests.append(request);
        // Without a script the reply is a null string, which is enough for tests that look only at
        // the request text.
        return answer ? answer(word, request) : QString();
    }
    // Hands over the words and empties the list, so each expectation covers just the requests
    // since the previous take().
    QStringList take()
    {
        const QStringList w = words;
        words.clear();
        return w;
    }
};

// The text between a tag's first opening and the next closing: for 记录, "<记录>A</记录>" gives "A". A
// tag that is absent gives an empty string.
QString Arg(const QString& request, const QString& tag)
{
    return request.section(QLatin1Char('<') + tag + QLatin1Char('>'), 1).section(QStringLiteral("</") + tag + QLatin1Char('>'), 0, 0);
}

const QString kCheck = QStringLiteral("检查数据库");
const QString kRead = QStringLiteral("读取记录");

// A database whose elements can change between any two requests.
struct Database {
    // Stands for the state of the file. Raising it changes both parts of the check reply; a test
    // that alters values raises it too, or the change would not show in a check.
    int version = 1;
    QMap<QString, QString> values;
    // Runs once the reply has been built, so what it changes is first seen by the following
    // request.
    std::function<void()> afterRequest;
    int requests = 0;

    QString answer(const QString& word, const QString& request)
    {
        QString reply;
        if (word == kCheck) {
            // Version 1 answers "2024-03-05 09:00:01 101", version 2 "2024-03-05 09:00:02 102".
            reply = QStringLiteral("<检查结果>2024-03-05 09:00:0%1 %2</检查结果>\r\n").arg(version).arg(100 + version);
        } else if (word == kRead) {
            const QString key = Arg(request, QStringLiteral("记录"));
            // A key that is not in values gets an error block instead of an element, as a reply
            // and not as a failed call.
            reply = values.contains(key) ? QLatin1Char('<') + key + QLatin1Char('>') + values[key] + QStringLiteral("</") + key +
                                               QStringLiteral(">\r\n")
                                         : QStringLiteral("<ERROR>\r\n没有找到记录或记录空\r\n</ERROR>\r\n");
        }
        // Counted before the hook runs, so the hook sees 1 after the first request.
        ++requests;
        if (afterRequest)
            afterRequest();
        return reply;
    }
};

class CachedRead : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The clock belongs to the fixture, so TearDown must take it out again before the fixture
        // is destroyed.
        SetClock(&clock);
        channel.answer = [this](const QString& w, const QString& r) { return db.answer(w, r); };
        db.values = {{QStringLiteral("上班记录"), QStringLiteral("08:01")}, {QStringLiteral("A"), QStringLiteral("a")},
                     {QStringLiteral("B"), QStringLiteral("b")},          {QStringLiteral("C"), QStringLiteral("c")},
                     {QStringLiteral("D"), QStringLiteral("d")}};
    }
    void TearDown() override { SetClock(nullptr); }
    // maxAge is in seconds: with the default of 60 an entry is still fresh after 30 s and stale
    // after 61 s.
    QString read(const QString& key, int maxAge = 60) { return api.ReadRecordCached(QStringLiteral("Kq.rvl"), key, maxAge); }

    FixedClock clock{QDateTime(QDate(2024, 3, 5), QTime(9, 0, 0, 500))};
    // Declared before api, which is constructed with it.
    ScriptedChannel channel;
    ServApi api{channel};
    Database db;
};

}  // namespace

TEST_F(CachedRead, FreshValuesCostNothingAndStaleOnesAreCheckedFirst)
{
    EXPECT_EQ(read(QStringLiteral("上班记录")), QStringLiteral("08:01"));
    EXPECT_EQ(channel.take(), (QStringList{kCheck, kRead}));
    clock.advanceMs(30000);
    EXPECT_EQ(read(QStringLiteral("上班记录")), QStringLiteral("08:01"));
    EXPECT_TRUE(channel.take().isEmpty());

    clock.advanceMs(31000);  // older than 60 s, file unchanged
    EXPECT_EQ(read(QStringLiteral("上班记录")), QStringLiteral("08:01"));
    // The check gave the same reply as before, so the kept value is served and the element is not
    // requested again.
    EXPECT_EQ(channel.take(), QStringList{kCheck});

    clock.advanceMs(61000);  // older again, and the file changed
    db.version = 2;
    db.values[QStringLiteral("上班记录")] = QStringLiteral("08:01 09:30");
    EXPECT_EQ(read(QStringLiteral("上班记录")), QStringLiteral("08:01 09:30"));
    // The first check finds version 2 where version 1 was kept. The fetch that follows sends the
    // same pair as a first read, a check and then the read.
    EXPECT_EQ(channel.take(), (QStringList{kCheck, kCheck, kRead}));
}

TEST_F(CachedRead, AChangeLandingBetweenTheTwoRequestsIsCaughtAtTheNextCheck)
{
    // The check is answered with version 1 and the read after it already with the new value, so
    // the entry holds a new value under an old stamp. The next check then differs and costs one
    // more fetch. Were the stamp taken after the value, an old value could be kept under a new
    // stamp and pass later checks.
    db.afterRequest = [this] {
        if (db.requests == 1) {  // another client writes right after the first request
            db.version = 2;
            db.values[QStringLiteral("上班记录")] = QStringLiteral("新");
        }
    };
    read(QStringLiteral("上班记录"));
    clock.advanceMs(61000);
    EXPECT_EQ(read(QStringLiteral("上班记录")), QStringLiteral("新"));
    clock.advanceMs(61000);
    EXPECT_EQ(read(QStringLiteral("上班记录")), QStringLiteral("新"));
}

TEST_F(CachedRead, ANewElementReplacesTheFirstEntryThatHasServedLeast)
{
    read(QStringLiteral("A"), 1000);
    read(QStringLiteral("A"), 1000);
    read(QStringLiteral("A"), 1000);  // A: two hits
    read(QStringLiteral("B"), 1);
    read(QStringLiteral("B"), 1);     // B: one hit
    read(QStringLiteral("C"), 1000);  // into the first free entry
    // B is read anew after a change, which leaves it without hits like C.
    clock.advanceMs(2000);
    // Without a new version the check would find the file unchanged and B would be served from its
    // entry instead of being fetched.
    db.version = 2;
    // B is only 2 s old and this call allows 1000 s, yet it is stale: the limit that counts is the
    // 1 s its entry was read with before.
    read(QStringLiteral("B"), 1000);
    EXPECT_EQ(channel.take().count(kRead), 4);  // A, B, C, B again

    // The hits now stand at A 2, B 0, C 0. B and C tie for the fewest, and the earlier entry gives
    // way.
    read(QStringLiteral("D"), 1000);  // takes B's entry, the first of those without hits
    EXPECT_EQ(channel.take(), (QStringList{kCheck, kRead}));
    // These three reads send nothing, which shows that A, C and D are held and that B was the one
    // replaced.
    read(QStringLiteral("A"));
    read(QStringLiteral("C"));
    read(QStringLiteral("D"));
    EXPECT_TRUE(channel.take().isEmpty());
    EXPECT_EQ(read(QStringLiteral("B")), QStringLiteral("b"));
    EXPECT_EQ(channel.take(), (QStringList{kCheck, kRead}));
}

TEST_F(CachedRead, MissingElementsAreNeverCachedAndMidnightMakesEntriesStale)
{
    const QString missing = read(QStringLiteral("无"));
    EXPECT_TRUE(missing.contains(QStringLiteral("没有找到记录或记录空")));
    read(QStringLiteral("无"));
    // Both reads happen at the same clock time, so a kept entry would have been fresh. The
    // repeated pair shows that the error reply was not stored.
    EXPECT_EQ(channel.take(), (QStringList{kCheck, kRead, kCheck, kRead}));

    clock.set(QDateTime(QDate(2024, 3, 5), QTime(23, 59, 59, 500)));
    read(QStringLiteral("A"));
    channel.take();
    // Only 0.7 s later, far below the 60 s limit, but on another date. The age alone would have
    // left the entry fresh.
    clock.set(QDateTime(QDate(2024, 3, 6), QTime(0, 0, 0, 200)));
    EXPECT_EQ(read(QStringLiteral("A")), QStringLiteral("a"));
    EXPECT_EQ(channel.take(), QStringList{kCheck});
}

namespace {

class Lists : public ::testing::Test {
protected:
    // Builds a list reply with one entry per line. The line break after the opening tag means the
    // value itself starts with an empty line.
    static QString List(const QString& tag, const QStringList& entries)
    {
        QString text = QLatin1Char('<') + tag + QStringLiteral(">\r\n");
        for (const QString& e : entries)
            text += e + QStringLiteral("\r\n");
        return text + QStringLiteral("</") + tag + QStringLiteral(">\r\n");
    }
    ScriptedChannel channel;
    ServApi api{channel};
};

}  // namespace

TEST_F(Lists, PositionOneFetchesLaterPositionsOfTheSameKeyComeFromTheCache)
{
    // The first entry repeats the file name asked for, so a result shows which request filled the
    // cache.
    channel.answer = [](const QString&, const QString& request) {
        return Lists::List(QStringLiteral("项目清单"), {Arg(request, QStringLiteral("库文件名")), QStringLiteral("b"),
                                                        QStringLiteral("c")});
    };
    EXPECT_EQ(api.GetItemName(QStringLiteral("x.rvl"), 1), QStringLiteral("x.rvl"));
    EXPECT_EQ(api.GetItemName(QStringLiteral("x.rvl"), 2), QStringLiteral("b"));
    // Past the three entries the answer is empty, and it comes from the cache without a new
    // request.
    EXPECT_EQ(api.GetItemName(QStringLiteral("x.rvl"), 4), QString());
    EXPECT_EQ(channel.take().size(), 1);
    EXPECT_EQ(api.GetItemName(QStringLiteral("y.rvl"), 2), QStringLiteral("b"));  // another key fetches
    EXPECT_EQ(api.GetItemName(QStringLiteral("y.rvl"), 0), QString());           // 0 fetches, gives nothing
    // One request for the new key and one for position 0, although that key's list was already
    // held.
    EXPECT_EQ(channel.take().size(), 2);
}

TEST_F(Lists, CachesKeepTheirLimits)
{
    QStringList keys;
    // More entries than the record list keeps. Entry n holds the text n - 1, so position 32000
    // gives "31999".
    for (int i = 0; i < 32500; ++i)
        keys.append(QString::number(i));
    channel.answer = [&](const QString&, const QString&) { return Lists::List(QStringLiteral("记录清单"), keys); };
    EXPECT_EQ(api.GetRecordName(QStringLiteral("x.rvl"), QStringLiteral("i"), 32000), QStringLiteral("31999"));
    // The reply did hold this entry; the list stops at 32000.
    EXPECT_EQ(api.GetRecordName(QStringLiteral("x.rvl"), QStringLiteral("i"), 32001), QString());
    // The user list reads at most 1024 lines of its value.
    // (the first line is the empty one after the opening tag)
    EXPECT_EQ(api.GetUserName(1023), QStringLiteral("1022"));
    // The empty line uses up one of the 1024, which leaves room for 1023 names.
    EXPECT_EQ(api.GetUserName(1024), QString());
}

TEST_F(Lists, KeylessCachesAnswerLaterPositionsWhateverWasAsked)
{
    channel.answer = [](const QString&, const QString& request) {
        return Lists::List(QStringLiteral("记录清单"), {QStringLiteral("1"), Arg(request, QStringLiteral("库文件名"))});
    };
    EXPECT_EQ(api.FindRecords(QStringLiteral("a.rvl"), {}, QStringLiteral("张"), {}, {}, 1), QStringLiteral("1"));
    // Asks about another file and another name, but gets the "a.rvl" of the first search. A caller
    // has to ask for position 1 first to get its own results.
    EXPECT_EQ(api.FindRecords(QStringLiteral("b.rvl"), {}, QStringLiteral("李"), {}, {}, 2), QStringLiteral("a.rvl"));
    EXPECT_EQ(channel.take().size(), 1);
    // Only the sets that are given travel.
    EXPECT_FALSE(channel.requests.last().contains(QStringLiteral("项目名")));
    EXPECT_FALSE(channel.requests.last().contains(QStringLiteral("记录任选项")));
    EXPECT_TRUE(channel.requests.last().contains(QStringLiteral("<记录必选项>张</记录必选项>")));
}

TEST_F(Lists, AQueryOnAMissingDatabaseSendsNoFieldQuery)
{
    // A check result of -1 stands for a database that does not exist, and the query ends there.
    channel.answer = [](const QString& word, const QString&) {
        return word == kCheck ? QStringLiteral("<检查结果>-1</检查结果>\r\n") : QString();
    };
    EXPECT_EQ(api.QueryRecords(QStringLiteral("none.rvl"), QStringLiteral("i"), QStringLiteral("<记录查询条件></记录查询条件>"), 1),
              QString());
    EXPECT_EQ(channel.take(), QStringList{kCheck});
}

TEST_F(Lists, ASearchListIsCutOnlyWhenTheReplyNamedMoreThanItKeeps)
{
    // The reply's names (blank lines aside, which are no names) against what
    // the list keeps: exactly as many is the whole, one more is cut.
    const struct {
        int names;
        bool blankLines;
        bool cut;
    } rows[] = {{ServApi::kRecordEntries - 1, false, false},
                {ServApi::kRecordEntries, false, false},
                {ServApi::kRecordEntries, true, false},
                {ServApi::kRecordEntries + 1, false, true},
                {45000, false, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.names);
        QStringList keys;
        for (int i = 0; i < row.names; ++i)
            keys.append(QString::number(i));
        // Two blank lines after a full set of names make the reply longer than the list, yet add
        // no name, so nothing counts as cut.
        if (row.blankLines)
            keys.append({QString(), QString()});
        channel.answer = [&](const QString& word, const QString&) {
            return word == kCheck ? QStringLiteral("<检查结果>100</检查结果>\r\n")
                                  : Lists::List(QStringLiteral("记录清单"), keys);
        };
        const QString conditions = QStringLiteral("<记录查询条件>%1</记录查询条件>").arg(row.names);
        EXPECT_EQ(api.QueryRecords(QStringLiteral("x.rvl"), QStringLiteral("i"), conditions, 1), QStringLiteral("0"));
        EXPECT_EQ(api.QueryCut(), row.cut);
        // The positions give the first names the list keeps, and the cut
        // stays told while the same list is walked.
        const int kept = qMin(row.names, ServApi::kRecordEntries);
        EXPECT_EQ(api.QueryRecords(QStringLiteral("x.rvl"), QStringLiteral("i"), conditions, kept),
                  QString::number(kept - 1));
        EXPECT_EQ(api.QueryRecords(QStringLiteral("x.rvl"), QStringLiteral("i"), conditions, kept + 1), QString());
        EXPECT_EQ(api.QueryCut(), row.cut);
    }
    // A later search that is whole is told so, and so is one on a missing
    // database, which sends no search.
    channel.answer = [](const QString& word, const QString&) {
        return word == kCheck ? QStringLiteral("<检查结果>-1</检查结果>\r\n") : QString();
    };
    EXPECT_EQ(api.QueryRecords(QStringLiteral("none.rvl"), QStringLiteral("i"), QStringLiteral("<记录查询条件></记录查询条件>"), 1),
              QString());
    // The last row left the flag true, so this shows that a query ending at the check clears it as
    // well.
    EXPECT_FALSE(api.QueryCut());
}

TEST(RequestText, NamesAreTrimmedAsEachCommandWants)
{
    ScriptedChannel channel;
    ServApi api(channel);
    // The ideographic space, the tab and the plain spaces around the names go, while the initial
    // value is put in as it stands, tags included.
    api.CreateItem(QStringLiteral("\u3000a.rvl\t"), QStringLiteral(" 项 "), QStringLiteral("<x>1</x>"));
    EXPECT_EQ(channel.requests.last(), QStringLiteral("<命令>创建项目</命令>\r\n<库文件名>a.rvl</库文件名>\r\n<项目名>项</项目名>\r\n"
                                                      "<初始值><x>1</x></初始值>\r\n"));
    // Unlike CreateItem, this command sends the file name with its spaces.
    api.CreateDatabase(QStringLiteral(" a.rvl "));
    EXPECT_TRUE(channel.requests.last().contains(QStringLiteral("<库文件名> a.rvl </库文件名>")));
    // A record name of blanks is not empty when it is tested, so the request is sent, with the
    // name trimmed to nothing.
    EXPECT_EQ(api.WriteRecord(QStringLiteral("a.rvl"), QStringLiteral("i"), QStringLiteral("   "), QStringLiteral("v")), 1);
    EXPECT_TRUE(channel.requests.last().contains(QStringLiteral("<记录></记录>")));
    EXPECT_EQ(api.WriteRecord(QStringLiteral("a.rvl"), QStringLiteral("i"), QString(), QStringLiteral("v")), 2);
    // One request each from CreateItem, CreateDatabase and the first WriteRecord. The empty record
    // name was turned down with 2 before anything was sent.
    EXPECT_EQ(channel.requests.size(), 3);
}

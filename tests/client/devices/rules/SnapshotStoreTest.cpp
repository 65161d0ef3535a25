// The front-hall photo store: folder and file names from the server's clock,
// the midnight-safe reading of that clock, and the listing.
#include "client/devices/rules/SnapshotStore.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"
#include "tests/support/FakeRvlStore.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace hostra;
namespace cmd = tavo::protocol::cmd;
namespace reply = tavo::protocol::reply;

namespace {

// Wraps a value in its opening and closing tag, the form in which the scripted clock hands out a
// date or time.
QString Element(const QString& tag, const QString& value)
{
    return tavo::OpenTag(tag) + value + tavo::CloseTag(tag);
}

// Answers the date and time reads from two queues, in turn ("" stands for an
// error reply); the last answer of a queue repeats.
struct ScriptedClock {
    QStringList dates;
    QStringList times;

    // Hooks into the store so that only the date and time reads are answered from the queues; an
    // empty optional leaves other commands to the store itself. The lambda keeps a pointer to this
    // object, which must therefore stay alive while the store is being asked.
    void bind(FakeRvlStore& store)
    {
        store.interceptor = [this](const FakeRvlStore::Request& request) -> std::optional<QString> {
            if (request.command == cmd::kReadDate)
                return answer(dates, reply::kCurrentDate);
            if (request.command == cmd::kReadTime)
                return answer(times, reply::kCurrentTime);
            return std::nullopt;
        };
    }
    // Takes answers from the front until one is left, which then repeats: {a, b} gives a, b, b.
    // The queue needs at least one entry, since first() can't be called on an empty list.
    static QString answer(QStringList& queue, const QString& tag)
    {
        const QString value = queue.size() > 1 ? queue.takeFirst() : queue.first();
        return value.isEmpty() ? tavo::protocol::kErrorMark + QStringLiteral("无法连接服务器</ERROR>")
                               : Element(tag, value);
    }
};

}  // namespace

// One second apart, the two stamps fall into different hour folders, 14 and 15, and so the folder
// must come from the same stamp as the name. The year is cut to two digits.
TEST(SnapshotStore, FolderAndNameComeFromTheServersDateAndTime)
{
    const ServerStamp before{QStringLiteral("2026-12-14"), QStringLiteral("14:59:59")};
    const ServerStamp after{QStringLiteral("2026-12-14"), QStringLiteral("15:00:00")};
    EXPECT_EQ(SnapshotHourFolder(QStringLiteral("qtzp\\"), before), QStringLiteral("qtzp\\26\\12\\14\\14\\"));
    EXPECT_EQ(SnapshotFileName(before), QStringLiteral("145959.JPG"));
    EXPECT_EQ(SnapshotHourFolder(QStringLiteral("qtzp\\"), after), QStringLiteral("qtzp\\26\\12\\14\\15\\"));
    EXPECT_EQ(SnapshotFileName(after), QStringLiteral("150000.JPG"));
    // This overload takes a date and an hour text, for a folder that belongs to no particular
    // stamp; month and day are padded to two digits.
    EXPECT_EQ(SnapshotHourFolder(QStringLiteral("qtzp\\"), QDate(2027, 1, 5), QStringLiteral("09")),
              QStringLiteral("qtzp\\27\\01\\05\\09\\"));
}

TEST(SnapshotStore, AStampReadsTheServersTimeThenItsDate)
{
    FakeRvlStore store;
    store.serverNow = QDateTime(QDate(2026, 12, 14), QTime(14, 59, 59));
    const std::optional<ServerStamp> stamp = ReadServerStamp(store);
    ASSERT_TRUE(stamp);
    EXPECT_EQ(*stamp, (ServerStamp{QStringLiteral("2026-12-14"), QStringLiteral("14:59:59")}));
    QStringList words;
    for (const FakeRvlStore::Request& r : store.requests())
        words.append(r.command);
    // Away from midnight one read of each is enough, with the time asked first.
    EXPECT_EQ(words, (QStringList{cmd::kReadTime, cmd::kReadDate}));
}

// A server whose clock runs on 200 ms with each request: a picture whose
// time reply comes just before the server's midnight and its date reply
// just after is stamped at one moment (both read again after midnight),
// never with one day's time and the other day's date.
TEST(SnapshotStore, AStampAtTheServersMidnightIsOneMoment)
{
    const struct {
        const char* what;
        QTime serverAt;
        ServerStamp stamp;
        const char* folder;
        int timeReads;
    } cases[] = {
        {"time before midnight, date after", QTime(23, 59, 59, 900),
         {QStringLiteral("2026-12-15"), QStringLiteral("00:00:00")}, "qtzp\\26\\12\\15\\00\\", 3},
        {"both before midnight", QTime(23, 59, 59, 300), {QStringLiteral("2026-12-14"), QStringLiteral("23:59:59")},
         "qtzp\\26\\12\\14\\23\\", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeRvlStore store;
        store.serverNow = QDateTime(QDate(2026, 12, 14), c.serverAt);
        store.serverStepMs = 200;
        const std::optional<ServerStamp> stamp = ReadServerStamp(store);
        ASSERT_TRUE(stamp);
        EXPECT_EQ(*stamp, c.stamp);
        EXPECT_EQ(SnapshotHourFolder(QStringLiteral("qtzp\\"), *stamp), QString::fromLatin1(c.folder));
        EXPECT_EQ(store.requestCount(cmd::kReadTime), c.timeReads);
    }
}

TEST(SnapshotStore, EachReadIsTriedOnceMoreAndUnusableAnswersGiveNoStamp)
{
    {
        FakeRvlStore store;
        ScriptedClock clock;
        // The first date read gets an error reply and the first time read a malformed time; each
        // is followed by a usable answer, so one repeat of each is enough.
        clock.dates = {QString(), QStringLiteral("2026-12-14")};
        clock.times = {QStringLiteral("1:2:3"), QStringLiteral("10:20:30")};
        clock.bind(store);
        const std::optional<ServerStamp> stamp = ReadServerStamp(store);
        ASSERT_TRUE(stamp);
        EXPECT_EQ(*stamp, (ServerStamp{QStringLiteral("2026-12-14"), QStringLiteral("10:20:30")}));
    }
    // With a single entry the queue repeats it, so the second try fails like the first. Either
    // half missing is enough to give no stamp.
    for (const auto& [date, time] : {std::pair{QString(), QStringLiteral("10:20:30")},
                                     std::pair{QStringLiteral("2026-12-14"), QString()}}) {
        FakeRvlStore store;
        ScriptedClock clock;
        clock.dates = {date};
        clock.times = {time};
        clock.bind(store);
        EXPECT_FALSE(ReadServerStamp(store).has_value());
    }
}

TEST(SnapshotStore, OnlyAValidServerTimeNamesAPicture)
{
    // Texts of the right length that are no time would name a file outside
    // the picture folder ("..x/vx12" gave "../v12.JPG").
    const struct {
        const char* time;
        const char* name;  // "" : no stamp, no picture
    } cases[] = {
        {"10:59:59", "105959.JPG"},
        {"..x/vx12", ""},
        {"/s?rv?/x", ""},
        {"24:00:00", ""},
        {"1:2:3   ", ""},
    };
    for (const auto& c : cases) {
        const ServerStamp stamp{QStringLiteral("2026-12-14"), QString::fromLatin1(c.time)};
        EXPECT_EQ(SnapshotFileName(stamp), QString::fromLatin1(c.name)) << c.time;
        // Folder and name must agree: a time that gives no name gives no folder either.
        EXPECT_EQ(SnapshotHourFolder(QStringLiteral("qtzp\\"), stamp).isEmpty(), *c.name == '\0') << c.time;

        FakeRvlStore store;
        ScriptedClock clock;
        clock.dates = {QStringLiteral("2026-12-14")};
        clock.times = {QString::fromLatin1(c.time)};
        clock.bind(store);
        const std::optional<ServerStamp> read = ReadServerStamp(store);
        // The reader applies the same rule, so such a reply from the server ends as no stamp at
        // all.
        EXPECT_EQ(read.has_value(), *c.name != '\0') << c.time;
    }
    // A date that is no date gives no folder either.
    for (const char* date : {"2026-13-14", "../../x/.."}) {
        const ServerStamp stamp{QString::fromLatin1(date), QStringLiteral("10:59:59")};
        EXPECT_EQ(SnapshotHourFolder(QStringLiteral("qtzp\\"), stamp), QString()) << date;
        FakeRvlStore store;
        ScriptedClock clock;
        clock.dates = {QString::fromLatin1(date)};
        clock.times = {QStringLiteral("10:59:59")};
        clock.bind(store);
        EXPECT_FALSE(ReadServerStamp(store).has_value()) << date;
    }
}

TEST(SnapshotStore, ListingStopsAtTheLimitAndTheLatestIsTheGreatestName)
{
    FakeRvlStore store;
    const QString folder = QStringLiteral("qtzp\\26\\12\\14\\15\\");
    // Names run from 150000.JPG to 151199.JPG; the number is padded to four digits so that all
    // have the same length.
    for (int i = 0; i < 1200; ++i)
        store.putFile(folder + QStringLiteral("15%1.JPG").arg(i, 4, 10, QLatin1Char('0')), "x");
    store.putFile(folder + QStringLiteral("notes.txt"), "x");
    const QStringList names = ListSnapshots(store, folder, kSnapshotPattern);
    EXPECT_EQ(names.size(), kSnapshotListLimit);
    EXPECT_FALSE(names.contains(QStringLiteral("notes.txt")));
    // The limit is kept with a single listing request, not by asking again for further parts.
    EXPECT_EQ(store.requestCount(cmd::kListDatabases), 1);
    // A folder with no pictures gives an empty list.
    EXPECT_TRUE(ListSnapshots(store, QStringLiteral("qtzp\\26\\12\\14\\16\\"), kSnapshotPattern).isEmpty());

    // The names are fixed-width times, so the greatest text is the latest picture. It stands in
    // the middle here, which shows that the order of the list doesn't matter.
    EXPECT_EQ(LatestSnapshot({QStringLiteral("150010.JPG"), QStringLiteral("150130.JPG"), QStringLiteral("150005.JPG")}),
              QStringLiteral("150130.JPG"));
    EXPECT_EQ(LatestSnapshot({}), QString());
}

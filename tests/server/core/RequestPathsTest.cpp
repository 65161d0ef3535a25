// What a request's names reach when files change between requests: the name
// is resolved afresh for every request (once, for the policy and the store),
// and the protected paths the policy keeps are worked out again as soon as a
// folder they were found in changes.
#include "tests/server/core/CoreFixture.h"
#include "server/core/ServerAccessPolicy.h"

#include <QMap>

#include <chrono>
#include <unistd.h>

namespace tavo::test {
namespace {

const QString kDb = QStringLiteral("库文件名");
const QString kItem = QStringLiteral("项目名");
const QString kKey = QStringLiteral("记录");

QString Reply(const QString& body) { return Wrapped(QStringLiteral("CmdID:001"), body); }

QString Database(const QString& value)
{
    return QStringLiteral("<库说明>\r\n</库说明>\r\n<甲>\r\n<K1>\r\n") + value + QStringLiteral("\r\n</K1>\r\n</甲>\r\n");
}

QString Record(const QString& value) { return Reply(QStringLiteral("<K1>\r\n") + value + QStringLiteral("\r\n</K1>\r\n")); }

qint64 SystemNowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The real disk, counting the stats the server asks for; the times of one
// folder can be pinned, as a file system with coarse time stamps gives two
// changes within one stamp.
class CountingFileSystem : public PosixFileSystem {
public:
    QMap<QString, int> stats;
    QString pinnedFolder;
    qint64 pinnedTimeNs = 0;
    FileStat stat(const QString& path) override
    {
        ++stats[path];
        FileStat st = PosixFileSystem::stat(path);
        if (path == pinnedFolder)
            st.mtimeNs = st.ctimeNs = pinnedTimeNs;
        return st;
    }
};

void Link(const QString& target, const QString& link)
{
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0)
        << link.toStdString();
}

class RequestPaths : public CoreFixture {
protected:
    void SetUp() override
    {
        CoreFixture::SetUp();
        ASSERT_TRUE(outside.isValid());
        core.reset();
        store = std::make_unique<RecordStore>(dir.path(), config, &fs);
        core = std::make_unique<ServerCore>(config, *store, log);
        // The folders' times count as long past: the policy keeps what it
        // worked out, and only a stat that shows a change makes it look again.
        core->setAccessPolicy(&policy);
        ConnectAs(QStringLiteral("ZHANG"));
    }
    void TearDown() override
    {
        core.reset();
        store.reset();
        CoreFixture::TearDown();
    }

    QString Read(const QString& database)
    {
        return Ask(QStringLiteral("读取记录"), {{kDb, database}, {kItem, QStringLiteral("甲")}, {kKey, QStringLiteral("K1")}});
    }
    QString Work(const QString& name) const { return store->resolver().workDir() + QLatin1Char('/') + name; }

    QTemporaryDir outside;
    CountingFileSystem fs;
    // The folders' times count as long past unless a test sets the clock.
    std::function<qint64()> clock = [] { return SystemNowNs() + 3600LL * 1000000000; };
    ServerAccessPolicy policy{[this] { return clock(); }};
};

TEST_F(RequestPaths, AReadLooksOnceAtTheWorkingFolderAndNotAgainAtItsFile)
{
    WriteFile(QStringLiteral("h.rvl"), Database(QStringLiteral("v1")));
    ASSERT_EQ(Read(QStringLiteral("h.rvl")), Record(QStringLiteral("v1")));
    fs.stats.clear();
    const qint64 fromCache = store->ReadBuffCnt();

    ASSERT_EQ(Read(QStringLiteral("h.rvl")), Record(QStringLiteral("v1")));
    EXPECT_EQ(fs.stats, (QMap<QString, int>{{store->resolver().workDir(), 1}}));
    EXPECT_EQ(store->ReadBuffCnt(), fromCache + 1);
}

TEST_F(RequestPaths, ARenamedOrDeletedDatabaseIsFoundAgainOrMissing)
{
    WriteFile(QStringLiteral("h.rvl"), Database(QStringLiteral("v1")));
    ASSERT_EQ(Read(QStringLiteral("h.rvl")), Record(QStringLiteral("v1")));

    ASSERT_TRUE(QFile::rename(FilePath(QStringLiteral("h.rvl")), FilePath(QStringLiteral("old.rvl"))));
    EXPECT_EQ(Read(QStringLiteral("h.rvl")), Reply(Error(QStringLiteral("数据库不存在"))));
    EXPECT_EQ(Read(QStringLiteral("old.rvl")), Record(QStringLiteral("v1")));

    // Back under another spelling, and another file of the first name.
    ASSERT_TRUE(QFile::rename(FilePath(QStringLiteral("old.rvl")), FilePath(QStringLiteral("H.RVL"))));
    EXPECT_EQ(Read(QStringLiteral("h.rvl")), Record(QStringLiteral("v1")));
    ASSERT_TRUE(QFile::remove(FilePath(QStringLiteral("H.RVL"))));
    EXPECT_EQ(Read(QStringLiteral("h.rvl")), Reply(Error(QStringLiteral("数据库不存在"))));
    WriteFile(QStringLiteral("h.rvl"), Database(QStringLiteral("v2")));
    EXPECT_EQ(Read(QStringLiteral("H.rvl")), Record(QStringLiteral("v2")));
}

TEST_F(RequestPaths, AFolderSwappedForALinkOutOfTheWorkingFolderIsNeverServed)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    WriteFile(QStringLiteral("sub/a.rvl"), Database(QStringLiteral("inside")));
    ASSERT_EQ(Read(QStringLiteral("sub\\a.rvl")), Record(QStringLiteral("inside")));

    // The same file, moved out and reached through a link: it may not be
    // read (nor written) through the working folder any more.
    ASSERT_TRUE(QDir().rename(FilePath(QStringLiteral("sub")), outside.path() + QStringLiteral("/sub")));
    Link(outside.path() + QStringLiteral("/sub"), FilePath(QStringLiteral("sub")));
    EXPECT_EQ(Read(QStringLiteral("sub\\a.rvl")), Reply(Error(QStringLiteral("数据库不存在"))));
    EXPECT_EQ(Ask(QStringLiteral("修改记录"), {{kDb, QStringLiteral("sub\\a.rvl")},
                                               {kItem, QStringLiteral("甲")},
                                               {kKey, QStringLiteral("K1")},
                                               {QStringLiteral("记录值"), QStringLiteral("out")}}),
              Reply(Error(QStringLiteral("库不存在错误！"))));
    QFile moved(outside.path() + QStringLiteral("/sub/a.rvl"));
    ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
    EXPECT_EQ(DecodeGbk(moved.readAll()), Database(QStringLiteral("inside")));
}

TEST_F(RequestPaths, ARePointedLinkReachesItsNewFile)
{
    WriteFile(QStringLiteral("a.rvl"), Database(QStringLiteral("a")));
    WriteFile(QStringLiteral("b.rvl"), Database(QStringLiteral("b")));
    Link(QStringLiteral("a.rvl"), FilePath(QStringLiteral("now.rvl")));
    ASSERT_EQ(Read(QStringLiteral("now.rvl")), Record(QStringLiteral("a")));

    ASSERT_TRUE(QFile::remove(FilePath(QStringLiteral("now.rvl"))));
    Link(QStringLiteral("b.rvl"), FilePath(QStringLiteral("now.rvl")));
    EXPECT_EQ(Read(QStringLiteral("now.rvl")), Record(QStringLiteral("b")));

    ASSERT_TRUE(QFile::remove(FilePath(QStringLiteral("now.rvl"))));
    Link(outside.path(), FilePath(QStringLiteral("now.rvl")));
    EXPECT_EQ(Read(QStringLiteral("now.rvl")), Reply(Error(QStringLiteral("数据库不存在"))));
}

TEST_F(RequestPaths, AProtectedNameThatComesToLeadElsewhereIsSeenAtTheNextRequest)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("data")));
    WriteFile(QStringLiteral("data/x.rvl"), Database(QStringLiteral("x")));
    WriteFile(QStringLiteral("open.rvl"), Database(QStringLiteral("o")));
    ASSERT_EQ(Read(QStringLiteral("data\\x.rvl")), Record(QStringLiteral("x")));
    ASSERT_EQ(Read(QStringLiteral("open.rvl")), Record(QStringLiteral("o")));

    // LOG.REC and TAVO.CFG were missing; now links give them other files.
    Link(Work(QStringLiteral("data")), FilePath(QStringLiteral("Log.Rec")));
    Link(QStringLiteral("open.rvl"), FilePath(QStringLiteral("tavo.cfg")));
    const QString refused = Reply(Error(QStringLiteral("数据库操作错误")));
    EXPECT_EQ(Read(QStringLiteral("data\\x.rvl")), refused);
    EXPECT_EQ(Read(QStringLiteral("open.rvl")), refused);

    ASSERT_TRUE(QFile::remove(FilePath(QStringLiteral("Log.Rec"))));
    ASSERT_TRUE(QFile::remove(FilePath(QStringLiteral("tavo.cfg"))));
    EXPECT_EQ(Read(QStringLiteral("data\\x.rvl")), Record(QStringLiteral("x")));
    EXPECT_EQ(Read(QStringLiteral("open.rvl")), Record(QStringLiteral("o")));
}

TEST_F(RequestPaths, FoldersChangedWithinTheirTimeStampsGranularityAreLookedAtAgain)
{
    struct Case {
        const char* stamps;
        qint64 folderTimeNs;
        qint64 sinceNs;  // from the folder's time to the request
    };
    constexpr qint64 kMs = 1000000;
    const Case cases[] = {
        {"fine", 1700000000LL * 1000 * kMs + 123456789, 60 * kMs},
        {"whole seconds", 1700000000LL * 1000 * kMs, 1500 * kMs},
    };
    WriteFile(QStringLiteral("open.rvl"), Database(QStringLiteral("o")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stamps);
        // The working folder keeps its times whatever changes in it.
        fs.pinnedFolder = store->resolver().workDir();
        fs.pinnedTimeNs = c.folderTimeNs;
        clock = [&c] { return c.folderTimeNs + c.sinceNs; };
        for (int i = 0; i < 2; ++i)
            ASSERT_EQ(Read(QStringLiteral("open.rvl")), Record(QStringLiteral("o")));
        Link(QStringLiteral("open.rvl"), FilePath(QStringLiteral("TAVO.CFG")));
        EXPECT_EQ(Read(QStringLiteral("open.rvl")), Reply(Error(QStringLiteral("数据库操作错误"))));
        ASSERT_TRUE(QFile::remove(FilePath(QStringLiteral("TAVO.CFG"))));
    }
}

TEST_F(RequestPaths, AChangeInTheUserDatabasesFolderIsSeenThoughTheWorkingFolderStaysAsItWas)
{
    config.User_Define_file = QStringLiteral("staff\\ops.rvl");
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("staff")));
    WriteFile(QStringLiteral("shared.rvl"), Database(QStringLiteral("s")));
    // The first request finds the user database's folder to look at too;
    // from the second on the policy keeps what it found.
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(Read(QStringLiteral("shared.rvl")), Record(QStringLiteral("s")));
    const FileStat workBefore = fs.PosixFileSystem::stat(store->resolver().workDir());

    // The user database now is shared.rvl: ZHANG may not read its records.
    Link(QStringLiteral("../shared.rvl"), FilePath(QStringLiteral("staff/OPS.RVL")));
    const FileStat workAfter = fs.PosixFileSystem::stat(store->resolver().workDir());
    ASSERT_EQ(workAfter.mtimeNs, workBefore.mtimeNs);
    ASSERT_EQ(workAfter.ctimeNs, workBefore.ctimeNs);
    EXPECT_EQ(Read(QStringLiteral("shared.rvl")), Reply(Error(QStringLiteral("数据库操作错误"))));
}

}  // namespace
}  // namespace tavo::test

/*
 * Checks how a name given by a caller becomes a path under the working folder. Each test lays out
 * real files and symbolic links on disk, builds a resolver on that folder, then compares the
 * returned fields with what was laid out. A refusal shows as ok being false, while a file that
 * does not exist yet is still a good result, with exists false. The files and links are made
 * before the resolver in each test that needs them.
 */
#include "tests/server/store/StoreTestUtil.h"

#include "server/store/PathResolver.h"

#include <unistd.h>

namespace tavo::testing {
namespace {

using PathResolverTest = StoreTest;

TEST_F(PathResolverTest, RefusesNamesThatCouldLeaveTheWorkingFolder)
{
    const PathResolver resolver(work());
    // Refusal goes by the form of the name, as none of these files is created. "a/../b.rvl" is
    // refused although it would end up inside the folder, and "." is refused alone though it may
    // stand between two components.
    const QStringList refused = {
        QString(),
        QStringLiteral("\\abs.rvl"),
        QStringLiteral("/etc/passwd"),
        QStringLiteral("c:x.rvl"),
        QStringLiteral("a\\..\\..\\x.rvl"),
        QStringLiteral(".."),
        QStringLiteral("a/../b.rvl"),
        QStringLiteral("x\tx.rvl"),
        QStringLiteral("x\nx.rvl"),
        QStringLiteral("."),
        QStringLiteral("\\\\server\\share\\x.rvl"),
    };
    for (const QString& name : refused)
        EXPECT_FALSE(resolver.resolve(name).ok) << name.toStdString();
}

TEST_F(PathResolverTest, MatchesExistingComponentsWhateverTheirCase)
{
    ASSERT_TRUE(QDir(work()).mkpath(QStringLiteral("Jhrw/Sub")));
    writeFile(QStringLiteral("Jhrw/Sub/Room.RVL"), QStringLiteral("x"));
    const PathResolver resolver(work());

    // Both separators are mixed here, and each component differs in case from the disk: JHRW finds
    // Jhrw, sub finds Sub, room.rvl finds Room.RVL.
    const ResolvedPath found = resolver.resolve(QStringLiteral("JHRW\\sub/room.rvl"));
    ASSERT_TRUE(found.ok);
    EXPECT_TRUE(found.exists);
    EXPECT_EQ(found.path, path(QStringLiteral("Jhrw/Sub/Room.RVL")));

    // A missing file in an existing folder keeps the folder's real spelling.
    const ResolvedPath missing = resolver.resolve(QStringLiteral("jhrw\\.\\NEW.rvl"));
    ASSERT_TRUE(missing.ok);
    EXPECT_FALSE(missing.exists);
    // Only NEW.rvl is counted: jhrw matches Jhrw and the "." adds no component.
    EXPECT_EQ(missing.missing, 1);
    EXPECT_EQ(missing.path, path(QStringLiteral("Jhrw/NEW.rvl")));
}

TEST_F(PathResolverTest, FollowsLinksOnlyWhileTheyStayInside)
{
    writeFile(QStringLiteral("real.rvl"), QStringLiteral("x"));
    ASSERT_EQ(::symlink("real.rvl", QFile::encodeName(path(QStringLiteral("inner.rvl"))).constData()), 0);
    // The target really exists, so the refusal of out.rvl comes from where it lies and not from
    // its absence.
    QFile outside(outer() + QStringLiteral("/secret.rvl"));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.close();
    ASSERT_EQ(::symlink(QFile::encodeName(outside.fileName()).constData(),
                        QFile::encodeName(path(QStringLiteral("out.rvl"))).constData()), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(outer()).constData(), QFile::encodeName(path(QStringLiteral("up"))).constData()), 0);
    ASSERT_EQ(::symlink("/nonexistent/dangling", QFile::encodeName(path(QStringLiteral("dangling.rvl"))).constData()), 0);

    const PathResolver resolver(work());
    const ResolvedPath inner = resolver.resolve(QStringLiteral("INNER.rvl"));
    ASSERT_TRUE(inner.ok);
    // The path is that of the link's target, not of the link.
    EXPECT_EQ(inner.path, path(QStringLiteral("real.rvl")));
    EXPECT_FALSE(resolver.resolve(QStringLiteral("out.rvl")).ok);
    EXPECT_FALSE(resolver.resolve(QStringLiteral("up\\new.rvl")).ok);
    EXPECT_FALSE(resolver.resolve(QStringLiteral("dangling.rvl")).ok);
}

TEST_F(PathResolverTest, TellsWhatItSawOfTheFileAndWhetherALinkWasFollowed)
{
    ASSERT_TRUE(QDir(work()).mkpath(QStringLiteral("dir")));
    writeFile(QStringLiteral("dir/real.rvl"), QStringLiteral("abc"));
    ASSERT_EQ(::symlink("dir", QFile::encodeName(path(QStringLiteral("folderlink"))).constData()), 0);
    ASSERT_EQ(::symlink("dir/real.rvl", QFile::encodeName(path(QStringLiteral("filelink.rvl"))).constData()), 0);
    const PathResolver resolver(work());
    const FileStat real = PosixFileSystem().stat(path(QStringLiteral("dir/real.rvl")));

    struct Case {
        QString name;
        bool viaLink;
        // The expected stat.exists. False does not prove the file missing: filelink.rvl leads to
        // an existing file and still carries no stat.
        bool statTaken;
    };
    const Case cases[] = {
        {QStringLiteral("DIR/Real.rvl"), false, true},
        {QStringLiteral("folderlink/real.rvl"), true, true},
        {QStringLiteral("filelink.rvl"), true, false},
        {QStringLiteral("dir\\new.rvl"), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const ResolvedPath r = resolver.resolve(c.name);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.viaLink, c.viaLink);
        EXPECT_EQ(r.stat.exists, c.statTaken);
        if (c.statTaken) {
            EXPECT_TRUE(r.stat.isFile);
            // The same inode shows that the name in other case and the one through the folder link
            // reach the same file.
            EXPECT_EQ(r.stat.inode, real.inode);
            EXPECT_EQ(r.stat.size, 3);
            EXPECT_EQ(r.stat.mtimeNs, real.mtimeNs);
        }
    }
}

}  // namespace
}  // namespace tavo::testing

/*
 * Checks that the program's folders follow a replaceable root, and that the shared clock can be
 * swapped, follow a server's time and be set back.
 */
#include "client/core/AppPaths.h"
#include "client/core/ClockService.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace hostra;

TEST(AppPaths, WorkFolderIsPrivateAndExportsGoToDocuments)
{
    QTemporaryDir root;
    AppPaths::setRootForTests(root.path());
    const QFileInfo work(AppPaths::workDir());
    EXPECT_TRUE(work.isDir());
    EXPECT_EQ(work.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther), QFile::Permissions());
    EXPECT_TRUE(AppPaths::runTempDir().startsWith(AppPaths::workDir() + "/"));
    EXPECT_EQ(AppPaths::exportDir(), root.path() + "/documents");
    // A path passed in comes back unchanged; without one, the file is placed under the root.
    EXPECT_EQ(AppPaths::configPath("/x/Hotel.Cfg"), "/x/Hotel.Cfg");
    EXPECT_EQ(AppPaths::configPath(), root.path() + "/config/Hotel.Cfg");
    AppPaths::setRootForTests(QString());
}

TEST(ClockService, ServerOffsetClockFollowsTheServer)
{
    ServerOffsetClock clock;
    // An hour behind the local time, so a clock that ignored the server would miss the two-second
    // tolerance by far.
    const QDateTime server = QDateTime::currentDateTime().addSecs(-3600);
    clock.setServerTime(server);
    EXPECT_NEAR(double(clock.now().secsTo(server)), 0.0, 2.0);
    FixedClock fixed(QDateTime(QDate(2024, 3, 7), QTime(8, 0)));
    SetClock(&fixed);
    EXPECT_EQ(Clock().today(), QDate(2024, 3, 7));
    SetClock(nullptr);
    EXPECT_EQ(&Clock(), &ProgramClock());
}

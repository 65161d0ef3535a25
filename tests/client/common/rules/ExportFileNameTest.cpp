// The file name an export proposes from its title, and where an answer lands.
#include "client/common/rules/ExportFileName.h"
#include "client/core/AppPaths.h"
#include "client/core/ClockService.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace hostra;

// Checks that an export title becomes a plain file name ending in the day, and that the proposed
// path and a relative answer fall inside the export folder while an absolute answer is kept.
TEST(ExportFileName, TheTitleCannotLeadOutOfTheFolder)
{
    const QDate day(2024, 3, 7);
    // Slashes, backslashes, colons and double dots each turn into one underscore, so a/../b gets
    // three between a and b. The single dot in a.b stays.
    const struct {
        const char* title;
        const char* name;
    } cases[] = {
        {"客房清单", "客房清单240307.txt"},
        {"a/../b", "a___b240307.txt"},
        {"..\\..\\etc", "____etc240307.txt"},
        {"C:\\x", "C__x240307.txt"},
        {"a.b", "a.b240307.txt"},
        {"", "240307.txt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExportFileName(QString::fromUtf8(c.title), day), QString::fromUtf8(c.name)) << c.title;
}

TEST(ExportFileName, TheProposalAndRelativeAnswersLieInTheExportFolder)
{
    QTemporaryDir root;
    AppPaths::setRootForTests(root.path());
    FixedClock clock{QDateTime(QDate(2024, 3, 7), QTime(9, 30))};
    SetClock(&clock);
    const QDir folder(AppPaths::exportDir());
    EXPECT_EQ(ProposedExportPath(QStringLiteral("分类名称：a/b")), folder.filePath(QStringLiteral("分类名称：a_b240307.txt")));
    EXPECT_EQ(ExportTargetPath(QStringLiteral("x.txt")), folder.filePath(QStringLiteral("x.txt")));
    const QString absolute = root.filePath(QStringLiteral("abs.txt"));
    EXPECT_EQ(ExportTargetPath(absolute), absolute);
    // The clock is a local object, so it must be unregistered before the test returns. EXPECT
    // checks do not abort, so a failed one still leads here.
    SetClock(nullptr);
    AppPaths::setRootForTests(QString());
}

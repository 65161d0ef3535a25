/*
 * Runs the include check twice: on the real source tree, where it must find nothing, and on a
 * temporary tree with planted mistakes, where it must name exactly those. Both runs take the
 * folder order from the real cmake/Folders.cmake and the widget header names from the installed
 * Qt, so the planted cases depend on the order the project uses today. A third test feeds the list
 * reader a small text of its own.
 */
#include "tests/layout/IncludeOrder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace tavo::layout;

namespace {

QSet<QString> WidgetsHeaders()
{
    QSet<QString> names;
    for (const QString& n : QDir(QStringLiteral(TAVO_QT_WIDGETS_INCLUDE_DIR)).entryList(QDir::Files))
        names.insert(n);
    return names;
}

QStringList TreeFolders()
{
    QFile f(QStringLiteral(TAVO_SOURCE_DIR "/cmake/Folders.cmake"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return ReadFolderOrder(QString::fromUtf8(f.readAll()));
}

QString Describe(const QList<IncludeViolation>& violations)
{
    QString text;
    for (const IncludeViolation& v : violations)
        text += QStringLiteral("%1:%2: includes %3 (%4)\n").arg(v.file).arg(v.line).arg(v.include, v.reason);
    return text;
}

// QFile does not create folders, so the parent path is made first. The file is closed when f goes
// out of scope, before the check reads it. A failed ASSERT leaves this helper but not the calling
// test.
void Plant(const QTemporaryDir& dir, const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(dir.filePath(path)).path());
    QFile f(dir.filePath(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

}  // namespace

TEST(IncludeOrder, TheSourceTreeFollowsTheFolderOrder)
{
    const QStringList folders = TreeFolders();
    // With an empty folder list the check would scan nothing and pass, so the list must first
    // prove to be filled.
    ASSERT_GT(folders.size(), 10);
    EXPECT_LT(folders.indexOf("client/core"), folders.indexOf("client/shell"));
    const auto violations = CheckIncludeOrder(QStringLiteral(TAVO_SOURCE_DIR), folders, WidgetsHeaders());
    EXPECT_TRUE(violations.isEmpty()) << Describe(violations).toStdString();
}

TEST(IncludeOrder, PlantedIncludesAgainstTheOrderAreNamed)
{
    QTemporaryDir dir;
    const QStringList folders = TreeFolders();
    Plant(dir, "client/common/ui/Grid.cpp", "#include \"client/shell/Mainfrm.h\"\n#include \"client/core/ServApi.h\"\n");
    Plant(dir, "client/common/rules/Rule.cpp", "#include <QString>\n\n#include <QLineEdit>\n");
    Plant(dir, "client/frontdesk/rules/Room.h", "#include \"client/common/ui/CmnGrd.h\"\n#include <QtWidgets/QLabel>\n");
    Plant(dir, "client/core/Link.cpp", "#include \"client/widgets/FlexGrid.h\"\n");
    // This file must stay out of the expected list: client/shell may use widgets and comes after
    // client/common/ui.
    Plant(dir, "client/shell/Ok.cpp", "#include \"client/common/ui/CmnGrd.h\"\n#include <QLineEdit>\n");
    const auto violations = CheckIncludeOrder(dir.path(), folders, WidgetsHeaders());
    QStringList seen;
    for (const IncludeViolation& v : violations)
        seen.append(QStringLiteral("%1:%2 %3").arg(v.file).arg(v.line).arg(v.include));
    seen.sort();
    EXPECT_EQ(seen, (QStringList{"client/common/rules/Rule.cpp:3 QLineEdit",
                                 "client/common/ui/Grid.cpp:1 client/shell/Mainfrm.h",
                                 "client/core/Link.cpp:1 client/widgets/FlexGrid.h",
                                 "client/frontdesk/rules/Room.h:1 client/common/ui/CmnGrd.h",
                                 "client/frontdesk/rules/Room.h:2 QtWidgets/QLabel"}))
        << Describe(violations).toStdString();
}

TEST(IncludeOrder, ReadsTheFolderListWithComments)
{
    const QString text = "# order\nset(TAVO_FOLDERS\n  shared/text  # first\n\n  client/core\n)\nset(OTHER x)\n";
    EXPECT_EQ(ReadFolderOrder(text), (QStringList{"shared/text", "client/core"}));
}

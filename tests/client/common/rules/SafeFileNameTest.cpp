// File names made from typed or record data stay one plain component.
#include "client/common/rules/SafeFileName.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace hostra;

// Checks that SafeFileName turns text into a single path component: first exact results and
// forbidden patterns, then the length limit, then where the name lands once joined to a folder.
TEST(SafeFileName, OrdinaryNamesComeBackAndUnsafeOnesStayOneComponent)
{
    // Replacement is one for one, and a dot becomes an underscore when it leads or follows another
    // dot: "a..jpg" gives "a._jpg".
    const struct {
        const char* name;
        const char* safe;
    } cases[] = {
        {"12345678.jpg", "12345678.jpg"},
        {"张三2403071015.jpg", "张三2403071015.jpg"},
        {"110105198003160021.jpg", "110105198003160021.jpg"},
        {"room-101_a.JPG", "room-101_a.JPG"},
        {"..\\..\\a.jpg", "___.__a.jpg"},
        {"../../a.jpg", "___.__a.jpg"},
        {"a/b:c.jpg", "a_b_c.jpg"},
        {"a*b?c\"d<e>f|g.jpg", "a_b_c_d_e_f_g.jpg"},
        {".hidden", "_hidden"},
        {"a..jpg", "a._jpg"},
        {"tab\there\n.jpg", "tab_here_.jpg"},
        {"John Smith.jpg", "John_Smith.jpg"},
        {"", ""},
    };
    for (const auto& c : cases) {
        const QString safe = SafeFileName(QString::fromUtf8(c.name));
        EXPECT_EQ(safe, QString::fromUtf8(c.safe)) << c.name;
        // Holds for each row whatever its expected text says, so a mistaken table entry cannot let
        // a separator through.
        EXPECT_FALSE(safe.contains(QLatin1Char('/')) || safe.contains(QLatin1Char('\\')) ||
                     safe.contains(QStringLiteral("..")) || safe.startsWith(QLatin1Char('.')))
            << c.name;
    }
}

TEST(SafeFileName, ALongNameIsCutBeforeItsExtension)
{
    const QString stem(150, QChar(u'客'));
    // The stem gives way, not the extension: 150 + 4 characters become 96 + 4 = 100.
    EXPECT_EQ(SafeFileName(stem + QStringLiteral(".jpg")), QString(96, QChar(u'客')) + QStringLiteral(".jpg"));
    EXPECT_EQ(SafeFileName(stem).size(), kSafeFileNameLength);
    // A character outside the basic plane is one character, never split.
    const QString wide = QString::fromUcs4(U"\U00020000").repeated(120);
    // Each character takes two QChars, so the limit must count code points, not size().
    const QString cut = SafeFileName(wide);
    EXPECT_EQ(cut, QString::fromUcs4(U"\U00020000").repeated(kSafeFileNameLength));
}

TEST(SafeFileName, TheResultLandsInsideTheFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* name : {"..\\..\\a.jpg", "../x.jpg", "a/b:c.jpg", "..", "."}) {
        const QString path = QDir(dir.path()).filePath(SafeFileName(QString::fromUtf8(name)));
        // cleanPath resolves dots first, so a surviving ".." would change the parent folder
        // compared here.
        EXPECT_EQ(QFileInfo(QDir::cleanPath(path)).absolutePath(), QDir(dir.path()).absolutePath()) << name;
    }
}

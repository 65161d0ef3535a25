// Staff photo names: the Part's name for ordinary input, no name for
// anything that could leave the photo folder or is no JPEG picture.
#include "client/personnel/rules/StaffPhotoName.h"

#include <gtest/gtest.h>

using namespace hostra;

TEST(StaffPhotoName, NamesFromNameNumberAndTheLocalFilesExtension)
{
    struct Case {
        const char* name;
        const char* number;
        const char* path;
        const char* expected;
    };
    const Case cases[] = {
        {"李四", "0012", "pics.v2/a.JPG", "李四0012.JPG"},
        {"李四", "0012", "D:\\pics.v2\\a.JPG", "李四0012.JPG"},
        {"X", "007", "D:\\photos\\0712.JPG", "X007.JPG"},
        {"王五", "3", "/home/op/王五.Jpeg", "王五3.Jpeg"},
        {"", "0040", "p.jpg", "0040.jpg"},
        {"..\\a/b", "0012", "p.jpeg", "___a_b0012.jpeg"},
        {"a:b*c", "1", "p.jpg", "a_b_c1.jpg"},
        // No name: not a JPEG picture, no extension, a number that is not digits.
        {"李四", "0012", "a.rvl", ""},
        {"李四", "0012", "a.jpg.rvl", ""},
        {"李四", "0012", "pics.jpg/a", ""},
        {"李四", "0012", ".jpg", ""},
        {"李四", "12x", "a.jpg", ""},
        {"李四", "", "a.jpg", ""},
        {"李四", "..", "a.jpg", ""},
        {"李四", " 12", "a.jpg", ""},
    };
    for (const Case& c : cases) {
        const QString got = StaffPhotoName(c.name, c.number, c.path);
        EXPECT_EQ(got, QString::fromUtf8(c.expected)) << c.name << " " << c.number << " " << c.path;
        EXPECT_FALSE(got.contains('/') || got.contains('\\') || got.startsWith('.')) << c.path;
    }
}

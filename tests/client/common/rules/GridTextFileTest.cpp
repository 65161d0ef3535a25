// The fixed-width text file of a grid's rows.
#include "client/common/rules/GridTextFile.h"
#include "shared/text/WireCodec.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace hostra;

// Checks how a grid's rows become fixed-width text: column widths in twips give field widths,
// fields are padded to them, and the lines go to the file in the wire encoding with CR LF.
TEST(GridTextFile, FieldWidthRoundsHalvesToEven)
{
    const QList<QPair<int, int>> cases = {
        {0, 3}, {1, 3}, {50, 3}, {51, 4}, {101, 4}, {151, 4}, {250, 5}, {251, 6}, {351, 6}, {1440, 17},
    };
    for (const auto& [twips, width] : cases)
        EXPECT_EQ(GridTextFile::FieldWidth(twips), width) << twips << " twips";
}

TEST(GridTextFile, LinesPadEveryFieldToItsDisplayWidth)
{
    const QList<QStringList> rows = {{"房号", "姓名", "x"}, {"1", "toolongtext", ""}, {"2"}};
    // 8 columns, a hidden column still written as 3, 4 columns.
    const QList<int> widths = {500, 0, 100};
    // 房号 takes 4 columns, so 4 blanks follow. 姓名 takes 4 where 3 are given and is written whole,
    // without a blank.
    EXPECT_EQ(GridTextFile::Line(rows[0], widths), "房号    姓名x   ");
    EXPECT_EQ(GridTextFile::Line(rows[1], widths), "1       toolongtext    ");
    // The short row's missing fields are padded too: 7 + 3 + 4 = 14 blanks.
    EXPECT_EQ(GridTextFile::Lines(rows, widths),
              QStringList({"房号    姓名x   ", "1       toolongtext    ", "2" + QString(14, ' ')}));

    QTemporaryDir dir;
    const QString path = dir.filePath("grid.txt");
    ASSERT_TRUE(GridTextFile::Write(path, rows, widths));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), tavo::EncodeWireText(GridTextFile::Lines(rows, widths).join("\r\n") + "\r\n"));
}

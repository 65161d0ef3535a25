// The parameter list's insert and delete: which line an insert replaces or
// adds, and what a delete gives back.
#include "client/core/ClockService.h"
#include "client/telephony/rules/ConfigLines.h"
#include "client/telephony/rules/HalfFee.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace hostra;
using Kind = ConfigLineInsert::Kind;

// A typed line is applied to the configuration, and the result says whether the list should
// replace the line at an index, append one or do nothing; the list itself is only read. Deleting
// takes a line's text and undoes its effect on the configuration, though not for every key. Each
// test keeps one configuration throughout, so later checks build on earlier inserts.
TEST(ConfigLines, AKeyFindsOnlyItsOwnLines)
{
    // HOTELFILE stands before HOTEL, and INTF168 begins with INTF: a search by mere beginning
    // would hit index 0 for the first key and replace a line for the second instead of appending.
    const QStringList lines = {"HOTELFILE=h.txt", "HOTEL=1", "INTF168=2"};
    AccntConfig config;
    ConfigLineInsert insert = InsertConfigLine(config, lines, "hotel=2");
    EXPECT_EQ(insert.kind, Kind::Replace);
    EXPECT_EQ(insert.index, 1);
    EXPECT_EQ(insert.line, "HOTEL=2");
    EXPECT_EQ(config.number("HOTEL"), 2);

    insert = InsertConfigLine(config, lines, "INTF=3");
    EXPECT_EQ(insert.kind, Kind::Append);
    EXPECT_EQ(config.number("INTF"), 3);

    insert = InsertConfigLine(config, lines, "FEEFILE=X.RVL");
    EXPECT_EQ(insert.kind, Kind::Append);
    EXPECT_EQ(config.feeFile(), "X.RVL");

    // Not taken: nowhere, and nothing changes.
    for (const char* typed : {"HOTEL =5", "NOKEY=1", "remark", "BAUDRATE=19200"}) {
        insert = InsertConfigLine(config, lines, QString::fromLatin1(typed));
        EXPECT_EQ(insert.kind, Kind::None) << typed;
    }
    // Still 2 from the first insert, so the refused line with a blank before its equals sign did
    // not store 5.
    EXPECT_EQ(config.number("HOTEL"), 2);
}

TEST(ConfigLines, RepeatedKeysAddALineOnlyWhenNewAndBelowTen)
{
    AccntConfig config;
    QStringList lines = {"HALFDEF=1003", "STAMINLENG=4"};
    // The line is already listed, so the list gains nothing, yet each insert fills another slot of
    // the configuration. Two inserts leave 1003 twice, and one delete clears both.
    ConfigLineInsert insert = InsertConfigLine(config, lines, "HALFDEF=1003");
    EXPECT_EQ(insert.kind, Kind::None);
    insert = InsertConfigLine(config, lines, "HALFDEF=1003");
    EXPECT_EQ(config.halfDef.mid(0, 3), QList<int>({1003, 1003, 0}));
    DeleteConfigLine(config, "HALFDEF=1003");
    EXPECT_EQ(config.halfDef, QList<int>(10, 0));

    lines.clear();
    for (int n = 1; n <= 10; ++n)
        lines << QStringLiteral("DISCOUNT=%1").arg(n);
    EXPECT_EQ(InsertConfigLine(config, lines, "DISCOUNT=11").kind, Kind::None);
    // Ten lines are the limit; with nine left, the same value is accepted.
    lines.removeLast();
    EXPECT_EQ(InsertConfigLine(config, lines, "DISCOUNT=11").kind, Kind::Append);
}

TEST(ConfigLines, DeletingARuleLineFreesTheRule)
{
    AccntConfig config;
    // Category 1, every weekday, the whole day, 50 percent. The call of 14 May at 10:00 therefore
    // costs half until the line is deleted, then 100 percent.
    const QString rule = QStringLiteral("1000000 1111111  00002359050ABCD");
    QStringList lines;
    lines << InsertConfigLine(config, lines, "HALFFEE=" + rule).line;
    lines << InsertConfigLine(config, lines, "STATIONFILE=ext.rvl").line;
    const FixedClock clock(QDateTime(QDate(2024, 5, 10), QTime(9, 0)));
    QString code;
    int year = 2024, month = 5, day = 14, weekday = 0;
    ASSERT_EQ(GetHalfFeePercent(config, clock, code, 1, year, month, day, weekday, 10, 0), 50);

    DeleteConfigLine(config, lines[0] + "   ");  // trailing blanks do not matter
    EXPECT_EQ(GetHalfFeePercent(config, clock, code, 1, year, month, day, weekday, 10, 0), 100);
    DeleteConfigLine(config, lines[1]);
    EXPECT_EQ(config.stationFile(), "EXT.RVL");  // only the line goes
}

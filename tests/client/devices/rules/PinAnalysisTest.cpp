// Reading resident ID numbers against small region tables.
#include "client/common/rules/GbkTextFile.h"
#include "client/core/AppPaths.h"
#include "client/core/ClockService.h"
#include "client/devices/rules/PinAnalysis.h"
#include "tests/support/RecordingMessageSink.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace hostra;
using tavo::ui::RecordingMessageSink;

namespace {

// The text expected in the message box when no region table can be read, compared in full.
const QString kMissing = QStringLiteral("请将SFZCODE.DLL复制到当前目录下");

// Gives each test a temporary folder for region tables, a clock at 2024-03-16 10:00 and a sink
// that records message boxes instead of showing them. A test writes a table, builds a
// PinRegionTable on its path and parses numbers against it; most pass the table and clock to
// ParsePIN directly.
class PinAnalysisTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Puts the fixture's own clock in place for code that isn't handed one. TearDown() must
        // take it out again, because the pointer is dead once the fixture is destroyed.
        SetClock(&clock);
    }
    void TearDown() override { SetClock(nullptr); }

    // Writes the lines as a GBK file in the temporary folder and returns its path. It uses EXPECT
    // because a fatal assertion can't stand in a function that returns a value.
    QString table(const QString& name, const QStringList& lines)
    {
        const QString path = QDir(dir.path()).filePath(name);
        EXPECT_TRUE(WriteGbkLines(path, lines));
        return path;
    }
    // Each line is a name, a space and a code, whose length tells the level: two digits for a
    // province, four for a city, six for a county.
    QString smallTable()
    {
        return table(QStringLiteral("regions.txt"),
                     {QStringLiteral("北京市 11"), QStringLiteral("河北省 13"), QStringLiteral("市辖区 1101"),
                      QStringLiteral("石家庄市 1301"), QStringLiteral("东城区 110101"),
                      QStringLiteral("朝阳区 110105"), QStringLiteral("长安区 130102"),
                      // A county whose city is not listed.
                      QStringLiteral("迁安市 130283")});
    }

    QTemporaryDir dir;
    FixedClock clock{QDateTime(QDate(2024, 3, 16), QTime(10, 0))};
    RecordingMessageSink messages;
};

}  // namespace

TEST_F(PinAnalysisTest, EighteenCharactersWithALetterAtTheEnd)
{
    PinRegionTable regions({smallTable()});
    PinAnalysis result;
    // The number splits into region 110105, birth date 19800101, serial 002 and a final character.
    // The even serial gives 女, and by March 2024 the birthday has passed, so the age is 2024 -
    // 1980 = 44.
    ASSERT_EQ(ParsePIN(regions, clock, QStringLiteral("11010519800101002x"), result), 0);
    EXPECT_EQ(result.sex, QStringLiteral("女"));
    EXPECT_EQ(result.birth, QStringLiteral("1980-01-01"));
    EXPECT_EQ(result.age, QStringLiteral("44"));
    EXPECT_EQ(result.province, QStringLiteral("北京市"));
    EXPECT_EQ(result.city, QStringLiteral("市辖区"));
    EXPECT_EQ(result.county, QStringLiteral("朝阳区"));

    PinAnalysis old;
    // The 15-character form has a two-digit year and no final check character: 130102, 800101,
    // 001. The year is read as 1980, and the odd last digit gives 男.
    ASSERT_EQ(ParsePIN(regions, clock, QStringLiteral("130102800101001"), old), 0);
    EXPECT_EQ(old.sex, QStringLiteral("男"));
    EXPECT_EQ(old.birth, QStringLiteral("1980-01-01"));
    EXPECT_EQ(old.province + old.city + old.county, QStringLiteral("河北省石家庄市长安区"));
    EXPECT_TRUE(messages.calls.isEmpty());
}

// The length is judged first: other than 15 or 18 gives -1. A non-digit then gives 1 in the short
// form and 2 among the first 17 of the long form.
TEST_F(PinAnalysisTest, LengthAndDigitsGiveTheStatus)
{
    PinRegionTable regions({smallTable()});
    const struct {
        const char* number;
        int status;
    } cases[] = {
        {"11010580010100A", 1},      // 15 with a letter
        {"1101058001010011", -1},    // 16
        {"11010519800101002", -1},   // 17
        {"1101051980010100234", -1}, // 19
        {"", -1},
        {"110105198A0101002X", 2},   // a letter among the first 17
        {"１１０１０５８００１０１００１", 1},  // full-width digits are not digits
        {"110105800101001", 0},
        {"110105198001010021", 0},
    };
    for (const auto& c : cases) {
        PinAnalysis result;
        EXPECT_EQ(ParsePIN(regions, clock, QString::fromUtf8(c.number), result), c.status) << c.number;
    }
}

TEST_F(PinAnalysisTest, TheAgeGoesUpOnTheBirthdayAndNeverBelowZero)
{
    PinRegionTable regions({smallTable()});
    PinAnalysis result;
    // One second before the 44th birthday the age is still 43; at midnight, with the date now 16
    // March, it becomes 44.
    clock.set(QDateTime(QDate(2024, 3, 15), QTime(23, 59, 59)));
    ASSERT_EQ(ParsePIN(regions, clock, QStringLiteral("110105198003160011"), result), 0);
    EXPECT_EQ(result.age, QStringLiteral("43"));
    clock.set(QDateTime(QDate(2024, 3, 16), QTime(0, 0)));
    ASSERT_EQ(ParsePIN(regions, clock, QStringLiteral("110105198003160011"), result), 0);
    EXPECT_EQ(result.age, QStringLiteral("44"));
    // Born after today, and a date that does not exist, are taken as they are.
    ASSERT_EQ(ParsePIN(regions, clock, QStringLiteral("110105202512310011"), result), 0);
    EXPECT_EQ(result.age, QStringLiteral("0"));
    ASSERT_EQ(ParsePIN(regions, clock, QStringLiteral("110105199902300011"), result), 0);
    EXPECT_EQ(result.birth, QStringLiteral("1999-02-30"));
}

TEST_F(PinAnalysisTest, UnknownRegionsLeaveTheCallersValues)
{
    PinRegionTable regions({smallTable()});
    // Values a caller might already hold; a region that isn't found must leave its own one alone.
    QString province = QStringLiteral("旧省"), city = QStringLiteral("旧市"), county = QStringLiteral("旧县");
    QString birth, age, sex;
    // The overload used below has no table parameter and works with the one set here.
    SetPinRegions(&regions);
    // Province 13 and county 130283 are in the table but city 1302 is not, so only the city keeps
    // its old text.
    EXPECT_EQ(ParsePIN(QStringLiteral("130283199001010012"), province, city, county, birth, age, sex), 0);
    EXPECT_EQ(province, QStringLiteral("河北省"));
    EXPECT_EQ(city, QStringLiteral("旧市"));
    EXPECT_EQ(county, QStringLiteral("迁安市"));
    EXPECT_EQ(sex, QStringLiteral("男"));
    // A failed number writes nothing.
    birth = QStringLiteral("keep");
    EXPECT_EQ(ParsePIN(QStringLiteral("1234"), province, city, county, birth, age, sex), -1);
    EXPECT_EQ(birth, QStringLiteral("keep"));
    // The table is a local variable, so the shared pointer has to be cleared before it goes out of
    // scope.
    SetPinRegions(nullptr);
}

TEST_F(PinAnalysisTest, LinesOfTheTableFileAreTakenAsTheyAlwaysWere)
{
    // Outer blanks and the full-width space inside a name are dropped, so the first line reads as
    // 北京. A line without a space, an empty one and codes of three or eight digits must not stop
    // the lines after them from being read.
    const QString path = table(QStringLiteral("odd.txt"),
                               {QStringLiteral("  北　京 11  "), QStringLiteral("没有空格11"), QStringLiteral("京 12"),
                                QStringLiteral("三位 123"), QStringLiteral("八位 12345678"), QString(),
                                QStringLiteral("天津 12"), QStringLiteral("东城　区 110101")});
    PinRegionTable regions({path});
    PinAnalysis result;
    ASSERT_EQ(ParsePIN(regions, clock, QStringLiteral("110101198001010011"), result), 0);
    EXPECT_EQ(result.province, QStringLiteral("北京"));
    EXPECT_EQ(result.county, QStringLiteral("东城区"));
    // "京 12" has a one-character name; "天津 12" is the province 12.
    EXPECT_EQ(regions.province(QStringLiteral("12")), QStringLiteral("天津"));
    EXPECT_EQ(regions.province(QStringLiteral("123")), QString());
}

TEST_F(PinAnalysisTest, AFullListStopsTheLoadOnceAndTheTableIsKept)
{
    QStringList lines{QStringLiteral("北京市 11")};
    // Gives 401 cities with the codes 1100 to 1500, one more than the city list takes.
    for (int i = 0; i < 401; ++i)
        lines.append(QStringLiteral("城市%1 %2").arg(i).arg(1100 + i));
    PinRegionTable regions({table(QStringLiteral("full.txt"), lines)});
    PinAnalysis result;
    // The overflow is reported once, as status 3 with no region filled in; later calls work with
    // what was loaded.
    EXPECT_EQ(ParsePIN(regions, clock, QStringLiteral("110105198001010011"), result), 3);
    EXPECT_TRUE(result.province.isEmpty());
    EXPECT_EQ(regions.reads(), 1);
    // The 400 cities read stay; the file is not read again.
    EXPECT_EQ(ParsePIN(regions, clock, QStringLiteral("110105198001010011"), result), 0);
    EXPECT_EQ(ParsePIN(regions, clock, QStringLiteral("110105198001010011"), result), 0);
    EXPECT_EQ(result.province, QStringLiteral("北京市"));
    EXPECT_EQ(regions.city(QStringLiteral("1101")), QStringLiteral("城市1"));
    // City 399 with code 1499 is the 400th and last entry kept; code 1500 came one too late.
    EXPECT_EQ(regions.city(QStringLiteral("1499")), QStringLiteral("城市399"));
    EXPECT_EQ(regions.city(QStringLiteral("1500")), QString());
    EXPECT_EQ(regions.reads(), 1);
    // Status 3 comes without a message here, unlike the case where no table can be read at all.
    EXPECT_TRUE(messages.calls.isEmpty());
}

TEST_F(PinAnalysisTest, WithoutATableEveryCallSaysSoAndGivesThree)
{
    PinRegionTable none;
    PinAnalysis result;
    result.birth = QStringLiteral("keep");
    EXPECT_EQ(ParsePIN(none, clock, QStringLiteral("110105198001010011"), result), 3);
    // The table is checked before the number, so a number of the wrong length gives 3 and not the
    // usual -1.
    EXPECT_EQ(ParsePIN(none, clock, QStringLiteral("1234"), result), 3);
    EXPECT_EQ(result.birth, QStringLiteral("keep"));
    ASSERT_EQ(messages.calls.size(), 2);
    for (const auto& call : messages.calls) {
        EXPECT_EQ(call.text, kMissing);
        EXPECT_EQ(call.title, QStringLiteral("错误"));
    }
    // A place that does not exist, or a folder in its stead, is no table either.
    PinRegionTable missing({QDir(dir.path()).filePath(QStringLiteral("none.txt")), dir.path()});
    EXPECT_EQ(ParsePIN(missing, clock, QStringLiteral("110105198001010011"), result), 3);
    // Two unusable places still make only one message for the call, the third in all.
    EXPECT_EQ(messages.calls.size(), 3);
}

// A table without a province doesn't count as loaded, so two calls make two reads. The calls still
// succeed, and the city that was read is used.
TEST_F(PinAnalysisTest, AFileWithoutProvincesIsReadAgainOnEveryCall)
{
    PinRegionTable regions({table(QStringLiteral("cities.txt"), {QStringLiteral("市辖区 1101")})});
    PinAnalysis result;
    EXPECT_EQ(ParsePIN(regions, clock, QStringLiteral("110105198001010011"), result), 0);
    EXPECT_EQ(ParsePIN(regions, clock, QStringLiteral("110105198001010011"), result), 0);
    EXPECT_EQ(result.city, QStringLiteral("市辖区"));
    EXPECT_EQ(regions.reads(), 2);
}

TEST_F(PinAnalysisTest, TheSearchHalvesASortedListAndFindsEveryEntry)
{
    QStringList lines{QStringLiteral("北京市 11")};
    QStringList codes;
    for (int i = 0; i < 37; ++i) {
        // Steps of three leave gaps between the codes, which run from 110100 to 110208, so a
        // search can also miss inside the list.
        codes.append(QString::number(110100 + i * 3));
        lines.append(QStringLiteral("县%1 %2").arg(i).arg(codes.last()));
    }
    PinRegionTable regions({table(QStringLiteral("sorted.txt"), lines)});
    // Loads the table explicitly, because the lookups below go to it directly and not through
    // ParsePIN.
    ASSERT_TRUE(regions.ensureLoaded());
    for (int i = 0; i < codes.size(); ++i)
        EXPECT_EQ(regions.county(codes[i]), QStringLiteral("县%1").arg(i)) << codes[i].toStdString();
    // 110101 falls between the first two codes and 999999 lies beyond the last; both must end in
    // an empty name.
    EXPECT_EQ(regions.county(QStringLiteral("110101")), QString());
    EXPECT_EQ(regions.county(QStringLiteral("999999")), QString());
}

// Uses the table built into the program, so this test depends on no file on disk.
TEST_F(PinAnalysisTest, TheCompiledInTableKnowsChaoyang)
{
    PinRegionTable builtIn({PinRegionTable::kBuiltInPath});
    PinAnalysis result;
    ASSERT_EQ(ParsePIN(builtIn, clock, QStringLiteral("110105198001010011"), result), 0);
    EXPECT_EQ(result.province, QStringLiteral("北京市"));
    EXPECT_EQ(result.city, QStringLiteral("市辖区"));
    EXPECT_EQ(result.county, QStringLiteral("朝阳区"));
    EXPECT_TRUE(messages.calls.isEmpty());
}

TEST_F(PinAnalysisTest, AFileInTheWorkFolderComesBeforeTheCompiledInTable)
{
    AppPaths::setRootForTests(dir.path());
    // The work folder holds no table yet, so only the built-in path is listed; the list is worked
    // out anew on each call.
    EXPECT_EQ(PinRegionTable::ProgramPlaces(), QStringList{PinRegionTable::kBuiltInPath});
    const QString own = QDir(AppPaths::workDir()).filePath(QStringLiteral("SFZCODE.DLL"));
    // Despite its ending the file is plain GBK text, with the same kind of lines as the other
    // tables.
    ASSERT_TRUE(WriteGbkLines(own, {QStringLiteral("本地省 11")}));
    EXPECT_EQ(PinRegionTable::ProgramPlaces(), (QStringList{own, PinRegionTable::kBuiltInPath}));
    PinRegionTable program(PinRegionTable::ProgramPlaces());
    PinAnalysis result;
    ASSERT_EQ(ParsePIN(program, clock, QStringLiteral("110105198001010011"), result), 0);
    EXPECT_EQ(result.province, QStringLiteral("本地省"));
    // The first readable place is used alone: the built-in table knows county 110105, but it isn't
    // consulted to fill the gap.
    EXPECT_TRUE(result.county.isEmpty());
    // The root is shared by the whole process, so it is set back for the tests that follow.
    AppPaths::setRootForTests(QString());
}

// The call-accounting settings: the key table walked key by key, the line
// rules, and reading Accnt.Cfg from disk.
#include "client/core/AppPaths.h"
#include "client/telephony/rules/AccntConfig.h"
#include "shared/text/WireCodec.h"
#include "tests/support/RecordingMessageSink.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace hostra;
using tavo::ui::RecordingMessageSink;

namespace {

// Applies the line to fresh settings; accepted starts at 7 to show "not set".
struct Parsed {
    AccntConfig config;
    // ParseAccntLine takes the line by reference and may rewrite it, so this holds the line as the
    // parser left it.
    QString line;
    int accepted = 7;
};
Parsed Parse(const QString& text)
{
    Parsed p;
    p.line = text;
    ParseAccntLine(p.config, p.line, p.accepted);
    return p;
}

// ASSERT_TRUE leaves only this helper when the file can't be opened; the calling test goes on. The
// file is closed on return, so a reader started afterwards finds all the bytes.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The last argument also cuts longer text, so the result is exactly width characters: "D1" at
// width 9 becomes D1 and seven spaces.
QString Padded(const QString& text, int width)
{
    return text.leftJustified(width, QLatin1Char(' '), true);
}

}  // namespace

TEST(AccntConfig, TheTableHoldsEveryKeyOnceInNameOrderWithItsDefault)
{
    const QList<AccntKey>& keys = AccntKeys();
    EXPECT_EQ(keys.size(), 80);
    const AccntConfig config;
    for (int i = 0; i < keys.size(); ++i) {
        const AccntKey& key = keys[i];
        // Strictly rising names prove the order and rule out duplicates in one comparison.
        if (i > 0)
            EXPECT_LT(keys[i - 1].name, key.name);
        // Comparing addresses requires the lookup to return the table's own entry, not an equal
        // one.
        EXPECT_EQ(FindAccntKey(key.name), &key);
        switch (key.kind) {
        case AccntKind::Integer:
        case AccntKind::Long:
            EXPECT_EQ(config.number(key.name), key.numberDefault) << key.name.toStdString();
            break;
        case AccntKind::Text:
            EXPECT_EQ(config.text(key.name), key.textDefault) << key.name.toStdString();
            break;
        case AccntKind::FixedText:
            EXPECT_EQ(config.text(key.name), Padded(key.textDefault, key.width)) << key.name.toStdString();
            break;
        // A list key has no single default to compare; the three lists are checked after the loop.
        case AccntKind::List:
            break;
        }
    }
    // The beginning of a key's name, as in HOTELPATH, is no match: the whole name is needed.
    EXPECT_EQ(FindAccntKey("HOTE"), nullptr);
    EXPECT_EQ(config.discount, QStringList(10, QString(9, ' ')));
    EXPECT_EQ(config.halfFee, QStringList(10, QString(32, ' ')));
    EXPECT_EQ(config.halfDef, QList<int>(10, 0));
}

TEST(AccntConfig, EveryNumberKeyTakesItsRangeAndKeepsItsValueOutsideIt)
{
    for (const AccntKey& key : AccntKeys()) {
        // Keys with a rule of their own change or refuse values in other ways, so the plain range
        // check would not hold for them; LinesFollowTheFilesRules covers several of them.
        if ((key.kind != AccntKind::Integer && key.kind != AccntKind::Long) || key.rule != AccntRule::None)
            continue;
        const std::string name = key.name.toStdString();
        // Both bounds belong to the range.
        for (qint32 inside : {key.min, key.max}) {
            const Parsed p = Parse(key.name + "=" + QString::number(inside));
            EXPECT_EQ(p.accepted, 1) << name;
            EXPECT_EQ(p.config.number(key.name), inside) << name;
        }
        // One step past each end. Each line is parsed into fresh settings, so the value that is
        // kept is the default.
        for (qint32 outside : {key.min - 1, key.max + 1}) {
            const Parsed p = Parse(key.name + "=" + QString::number(outside));
            EXPECT_EQ(p.accepted, 1) << name;  // taken, yet the field keeps its value
            EXPECT_EQ(p.config.number(key.name), key.numberDefault) << name;
        }
    }
}

TEST(AccntConfig, EveryTextKeyStoresItsValueUpperCasedAndTrimmed)
{
    for (const AccntKey& key : AccntKeys()) {
        if ((key.kind != AccntKind::Text && key.kind != AccntKind::FixedText) || key.rule != AccntRule::None)
            continue;
        const Parsed p = Parse(key.name + "=  ab.rvl  ");
        EXPECT_EQ(p.accepted, 1) << key.name.toStdString();
        // Fixed text is trimmed first and then filled with spaces to its width, so the blanks in
        // the result are padding and not those typed.
        EXPECT_EQ(p.config.text(key.name), key.kind == AccntKind::Text ? "AB.RVL" : Padded("AB.RVL", key.width))
            << key.name.toStdString();
    }
}

TEST(AccntConfig, LinesFollowTheFilesRules)
{
    struct Case {
        const char* line;
        const char* key;
        // Numbers are compared in decimal form and fixed text with its padding. Halves round to
        // the even neighbour: 1800.5 gives 1800, but 1801.5 gives 1802. The &H prefix reads as
        // hexadecimal, so &H10 is 16.
        QString expected;  // the stored value, as text
        // A 1 does not promise the value as typed: BAUDRATE=96 is accepted and stored as 9600,
        // IOADDR=3 as 526. An unknown key gives 0, and so does AUTOCHECK with a space before the
        // equals sign.
        int accepted;
        // The line after parsing: the key is put in capitals while the value keeps its typing, so
        // feefile=x.rvl is listed as FEEFILE=x.rvl.
        const char* listed;
    };
    const QList<Case> cases = {
        {"FEEFILE=myfee.rvl", "FEEFILE", "MYFEE.RVL", 1, "FEEFILE=myfee.rvl"},
        {"feefile=x.rvl", "FEEFILE", "X.RVL", 1, "FEEFILE=x.rvl"},
        {"AUTOCHECK = 60", "AUTOCHECK", "1800", 0, "AUTOCHECK = 60"},
        {"AUTOCHECK=00000060", "AUTOCHECK", "0", 1, "AUTOCHECK=00000060"},
        {"AUTOCHECK=1800.5", "AUTOCHECK", "1800", 1, "AUTOCHECK=1800.5"},
        {"AUTOCHECK=1801.5", "AUTOCHECK", "1802", 1, "AUTOCHECK=1801.5"},
        {"AUTOCHECK=&H10", "AUTOCHECK", "16", 1, "AUTOCHECK=&H10"},
        {"BAUDRATE=96", "BAUDRATE", "9600", 1, "BAUDRATE=96"},
        {"BAUDRATE=1200", "BAUDRATE", "1200", 1, "BAUDRATE=1200"},
        {"BAUDRATE=19200", "BAUDRATE", "2400", 0, "BAUDRATE=19200"},
        {"DIALRECMAXNUM=6000", "DIALRECMAXNUM", "120000", 1, "DIALRECMAXNUM=6000"},
        {"IOADDR=3", "IOADDR", "526", 1, "IOADDR=3"},
        {"IOADDR=100", "IOADDR", "522", 1, "IOADDR=100"},
        {"IOADDR=600", "IOADDR", "600", 1, "IOADDR=600"},
        {"DBSPATH=data", "DBSPATH", Padded("DATA\\", 20), 1, "DBSPATH=data"},
        {"TEMPPATH=tmp\\", "TEMPPATH", "TMP\\", 1, "TEMPPATH=tmp\\"},
        {"HOTELPATH=abcdefghijklmnopqrst", "HOTELPATH", "ABCDEFGHIJKLMNOPQRST", 1, "HOTELPATH=abcdefghijklmnopqrst"},
        {"FEEFILE=9E9", "FEEFILE", "FEE.RVL", 0, "FEEFILE=9E9"},
        {"UNITNAME= My Hotel ", "UNITNAME", " My Hotel ", 1, "UNITNAME= My Hotel "},
        {"NOSUCHKEY=1", "FEEFILE", "FEE.RVL", 0, "NOSUCHKEY=1"},
        {"CHAINCMD=rm -rf /", "CHAINCMD", "RM -RF /", 1, "CHAINCMD=rm -rf /"},
    };
    for (const Case& c : cases) {
        const Parsed p = Parse(QString::fromUtf8(c.line));
        const QString key = QString::fromLatin1(c.key);
        const AccntKey* spec = FindAccntKey(key);
        ASSERT_NE(spec, nullptr);
        // The table's kind decides which getter is used, so a new case needs only its key and the
        // value as text.
        const QString stored = spec->kind == AccntKind::Integer || spec->kind == AccntKind::Long
                                   ? QString::number(p.config.number(key))
                                   : p.config.text(key);
        EXPECT_EQ(stored, c.expected) << c.line;
        EXPECT_EQ(p.accepted, c.accepted) << c.line;
        EXPECT_EQ(p.line, QString::fromUtf8(c.listed)) << c.line;
    }
}

TEST(AccntConfig, ALineWithoutAnEqualsSignChangesNothing)
{
    const Parsed p = Parse("just a remark");
    // Still the starting 7: without an equals sign the parser sets neither 0 nor 1.
    EXPECT_EQ(p.accepted, 7);
    EXPECT_EQ(p.line, "just a remark");
}

TEST(AccntConfig, RecordCountSetsTheStepToo)
{
    Parsed p = Parse("DIALRECMAXNUM=6001");
    EXPECT_EQ(p.config.number("DIALRECMAXNUM"), 6001);
    // The step matches the count divided by 60: 6001 gives 100. For 9999999 it would be about
    // 166666, above the 16-bit limit of 32767, so MAXSTEP stays at 2000.
    EXPECT_EQ(p.config.number("MAXSTEP"), 100);
    // The step does not fit in 16 bits: only the count is stored.
    p = Parse("DIALRECMAXNUM=9999999");
    EXPECT_EQ(p.config.number("DIALRECMAXNUM"), 9999999);
    EXPECT_EQ(p.config.number("MAXSTEP"), 2000);
}

TEST(AccntConfig, RepeatableKeysFillTheirFreeEntriesAndDropTheRest)
{
    AccntConfig config;
    const QString rule = QStringLiteral("1100000 1111100  08001800050ABCD");
    ASSERT_EQ(rule.size(), 32);
    int accepted = 0;
    // Three lines that must be refused: a fee rule one character short of 32, and the HALFDEF
    // values 0 and 1232.
    for (const QString& text : {QStringLiteral("HALFFEE=") + rule.left(31), QStringLiteral("HALFDEF=0"),
                                QStringLiteral("HALFDEF=1232")}) {
        QString line = text;
        ParseAccntLine(config, line, accepted);
        EXPECT_EQ(accepted, 0) << text.toStdString();
    }
    QString line = "HALFFEE=" + rule.toLower();
    ParseAccntLine(config, line, accepted);
    EXPECT_EQ(accepted, 1);
    // The rule lands in entry 0, in capitals, which also shows that the refused lines used up no
    // entry.
    EXPECT_EQ(config.halfFee[0], rule);
    line = "HALFDEF=1001";
    ParseAccntLine(config, line, accepted);
    EXPECT_EQ(accepted, 1);
    EXPECT_EQ(config.halfDef[0], 1001);

    for (int n = 1; n <= 11; ++n) {
        line = QStringLiteral("DISCOUNT=D%1").arg(n);
        ParseAccntLine(config, line, accepted);
        // The list has ten entries. The tenth line left accepted at 1, so the 0 after the eleventh
        // is written by the parser itself.
        EXPECT_EQ(accepted, n <= 10 ? 1 : 0) << n;
    }
    EXPECT_EQ(config.discount[0], Padded("D1", 9));
    EXPECT_EQ(config.discount[9], Padded("D10", 9));
}

TEST(AccntConfig, TheTranslationTableIsOnlyLookedFor)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The sink is not handed to the parser; it records messages while it exists, so it must be
    // created before the first parse.
    RecordingMessageSink sink;
    AccntConfig config;
    // The translation table is looked for in the folder of this path, so it must be set before the
    // line is parsed.
    config.accntCfgPath = dir.filePath("Accnt.Cfg");
    QString line = "TABLEFILE=ext.tab";
    int accepted = 0;
    ParseAccntLine(config, line, accepted);
    EXPECT_EQ(config.text("TABLEFILE"), "");
    ASSERT_EQ(sink.calls.size(), 1);
    EXPECT_EQ(sink.calls[0].text, "分机转换文件不存在!");
    EXPECT_EQ(sink.calls[0].title, "注  意");

    WriteFile(dir.filePath("ext.tab"), "x");
    ParseAccntLine(config, line, accepted);
    EXPECT_EQ(config.text("TABLEFILE"), "EXT.TAB");
    // Still the one message from the first attempt: finding the file adds none.
    EXPECT_EQ(sink.calls.size(), 1);
}

class AccntFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        config.accntCfgPath = dir.filePath("Accnt.Cfg");
    }
    // Replaces the settings file, encoded as wire text, and loads it into the fixture's config, so
    // a second call within a test works on the same object. The result is the list of lines, or
    // nullopt when there is no file.
    std::optional<QStringList> read(const QString& text)
    {
        WriteFile(config.accntCfgPath, tavo::EncodeWireText(text));
        return LoadAccntDefaults(config);
    }
    QTemporaryDir dir;
    AccntConfig config;
};

TEST_F(AccntFileTest, OnlyTheElementsLinesAreSettings)
{
    const std::optional<QStringList> lines =
        read("FEEFILE=outside.rvl\r\n<计费参数>\r\nFEEFILE=myfee.rvl\r\nremark\r\nHOTELFILE=话费\r\n</计费参数>\r\n"
             "STATIONFILE=after.rvl\r\n");
    ASSERT_TRUE(lines);
    // The list holds lines, not settings: the remark appears although it sets nothing, and the
    // lines before and after the element are left out.
    EXPECT_EQ(*lines, QStringList({"FEEFILE=myfee.rvl", "remark", "HOTELFILE=话费"}));
    EXPECT_EQ(config.feeFile(), "MYFEE.RVL");
    EXPECT_EQ(config.text("HOTELFILE"), Padded("话费", 20));
    EXPECT_EQ(config.stationFile(), "STATION.RVL");
}

TEST_F(AccntFileTest, AnEmptyLinePastTheTenthEndsTheReading)
{
    QString body;
    // Every third line is left blank, so seven of the first ten hold settings. The blank added
    // after them is the eleventh and stops the reading, so STAMINLENG=5 is not reached and the
    // value stays 3.
    for (int n = 1; n <= 10; ++n)
        body += n % 3 == 0 ? QStringLiteral("\r\n") : QStringLiteral("DISCOUNT=%1\r\n").arg(n);
    body += "\r\nSTAMINLENG=5\r\n";
    const std::optional<QStringList> lines = read("<计费参数>" + body + "</计费参数>");
    ASSERT_TRUE(lines);
    EXPECT_EQ(lines->size(), 7);  // lines 3, 6 and 9 skipped
    EXPECT_EQ(config.staMinLeng(), 3);
}

TEST_F(AccntFileTest, LinesMayEndWithLineFeedsAlone)
{
    const std::optional<QStringList> lines = read("<计费参数>\nSTAMINLENG=4\nSTAMAXLENG=6\n</计费参数>\n");
    ASSERT_TRUE(lines);
    EXPECT_EQ(*lines, QStringList({"STAMINLENG=4", "STAMAXLENG=6"}));
    EXPECT_EQ(config.staMinLeng(), 4);
    EXPECT_EQ(config.staMaxLeng(), 6);
}

TEST_F(AccntFileTest, NoSettingsListOneBlankLineAndAMissingFileNone)
{
    for (const QString& text : {QStringLiteral("<计费参数></计费参数>"), QStringLiteral("no element")})
        EXPECT_EQ(read(text), QStringList({" "})) << text.toStdString();

    // Puts 1003 in the first entry so that the load below has something to undo: the defaults
    // return even though there is no file to read.
    QString line = "HALFDEF=1003";
    int accepted = 0;
    ParseAccntLine(config, line, accepted);
    QFile::remove(config.accntCfgPath);
    EXPECT_EQ(LoadAccntDefaults(config), std::nullopt);
    EXPECT_EQ(config.halfDef[0], 0);  // the defaults stand

    // A folder of that name cannot be read: a file without settings.
    ASSERT_TRUE(QDir().mkpath(config.accntCfgPath));
    EXPECT_EQ(LoadAccntDefaults(config), QStringList({" "}));
}

TEST_F(AccntFileTest, TheFileLiesBesideTheClientConfiguration)
{
    AppPaths::setConfigFileInUse(dir.filePath("Hotel.Cfg"));
    // The path is worked out from the configuration file's folder and is the same before and after
    // Accnt.Cfg exists.
    EXPECT_EQ(AccntCfgFile(), dir.filePath("Accnt.Cfg"));
    WriteFile(dir.filePath("Accnt.Cfg"), "<计费参数></计费参数>");
    EXPECT_EQ(AccntCfgFile(), dir.filePath("Accnt.Cfg"));
    // The file in use is shared by the whole process, so it is cleared here; otherwise later tests
    // would be pointed at a temporary folder that is gone.
    AppPaths::setConfigFileInUse(QString());
}

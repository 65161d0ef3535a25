/*
 * Checks the parameter table as plain data: the built-in values, which entries take an edit, the
 * two bounds and the lookup other services read through. Most tests build a ParameterSet of their
 * own, so an edit in one can't reach the next. The last test edits the set behind Parameters() and
 * swaps the source behind ParaTexts(), which both outlive it, so it puts both back before it ends.
 */
#include "client/core/ParameterSet.h"

#include <gtest/gtest.h>

using namespace hostra;

namespace {

// The members are char16_t literals, so the table needs no QString built before main; the test
// converts both with QString::fromUtf16.
struct Default {
    const char16_t* name;
    const char16_t* value;
};

// A sample from every tab, a folder, a file, a sound and a time band.
const Default kDefaults[] = {
    {u"XtsjLj", u"Tavo\\"},      {u"KfxxLj", u"kfxx\\"},          {u"SysLog", u"BglogRec\\"},
    {u"JhrwDBlj", u"Jhrw\\"},    {u"Flmcxx", u"Flmcxx.Rvl"},      {u"FwmxDb", u"Kffwmx.Rvl"},
    {u"Cymxd", u"cymxd.Rvl"},    {u"YgJmxx", u"YgJmxx.RVL"},      {u"YskDB", u"ysk.RVL"},
    {u"Yhdwmc", u"示例宾馆"},    {u"DogFile", u"wave\\狗叫.wav"}, {u"JeGs", u"#0.0"},
    {u"XYtks", u"06:00"},        {u"Bjsx2", u"12:00"},            {u"GzrDB", u"gzrdy.rvl"},
    {u"KqxxPath", u"Kqxx\\"},    {u"Ygsr", u"Wave\\生日歌.mid"},
};

TEST(ParameterSetTest, DefaultsAreReadWithoutAnyWindow)
{
    const ParameterSet set;
    for (const Default& d : kDefaults)
        EXPECT_EQ(set.text(QString::fromUtf16(d.name)), QString::fromUtf16(d.value)) << QString::fromUtf16(d.name).toStdString();
    for (const char* name : {"AutoFy", "KqQdSx", "ErrPause"})
        EXPECT_EQ(set.option(QString::fromLatin1(name)), 1) << name;
    EXPECT_EQ(set.text(QStringLiteral("Unknown")), QString());
    // A text entry asked for as an option gives 0, the same answer as an option that is switched
    // off, so option() alone can't tell the two apart.
    EXPECT_EQ(set.option(QStringLiteral("XtsjLj")), 0);
    EXPECT_EQ(set.MaxItemCount, 100);
    EXPECT_EQ(set.MaxRecordCount, 1000);
}

TEST(ParameterSetTest, OnlyTheEditableEntriesChangeAndOnlyForThisSet)
{
    ParameterSet set;
    // These edits fail for different reasons. XtsjLj and XYtks are read-only, AutoFy is editable
    // but is an option and takes no text, KqxxPath holds a text and can't be set as an option, and
    // the last name isn't in the set.
    EXPECT_FALSE(set.setText(QStringLiteral("XtsjLj"), QStringLiteral("x\\")));
    EXPECT_FALSE(set.setText(QStringLiteral("XYtks"), QStringLiteral("07:00")));
    EXPECT_FALSE(set.setText(QStringLiteral("AutoFy"), QStringLiteral("0")));
    EXPECT_FALSE(set.setOption(QStringLiteral("KqxxPath"), false));
    EXPECT_FALSE(set.setText(QStringLiteral("Unknown"), QStringLiteral("x")));
    // A refused edit has to leave the old value standing, not just return false.
    EXPECT_EQ(set.text(QStringLiteral("XtsjLj")), QStringLiteral("Tavo\\"));
    EXPECT_EQ(set.text(QStringLiteral("XYtks")), QStringLiteral("06:00"));

    EXPECT_TRUE(set.setOption(QStringLiteral("AutoFy"), false));
    EXPECT_TRUE(set.setText(QStringLiteral("GzrDB"), QStringLiteral("gzr2.rvl")));
    EXPECT_EQ(set.option(QStringLiteral("AutoFy")), 0);
    EXPECT_EQ(set.text(QStringLiteral("GzrDB")), QStringLiteral("gzr2.rvl"));

    // A set built after the edits still has the defaults, so an edit lives in its own object and
    // not in a table the sets share.
    const ParameterSet fresh;
    EXPECT_EQ(fresh.option(QStringLiteral("AutoFy")), 1);
    EXPECT_EQ(fresh.text(QStringLiteral("GzrDB")), QStringLiteral("gzrdy.rvl"));
}

TEST(ParameterSetTest, EditableEntriesAreAutoFyAndTheWholeFifthTab)
{
    const ParameterSet set;
    QStringList editable;
    for (const ParameterEntry& e : set.entries()) {
        EXPECT_GE(e.tab, 1);
        EXPECT_LE(e.tab, 5);
        if (e.editable)
            editable.append(e.name);
        // Compared as an equality, so it catches a read-only entry on the fifth tab as well as an
        // editable one elsewhere.
        EXPECT_EQ(e.editable, e.tab == 5 || e.name == QLatin1String("AutoFy")) << e.name.toStdString();
    }
    // The nine entries of the fifth tab and AutoFy make ten. An entry added to that tab changes
    // this number and the sum below.
    EXPECT_EQ(editable.size(), 10);
    EXPECT_EQ(set.entries().size(), 18 + 20 + 15 + 11 + 9);
    EXPECT_EQ(set.entry(QStringLiteral("Bjsx1"))->tooltip,
              QStringLiteral("早上入住的客人，在此时间之前结算算半天。超过后算一天。"));
}

TEST(ParameterSetTest, BoundsBelowTenAreRestoredOthersKept)
{
    ParameterSet set;
    // 5 and 9 are both below ten, and 9 is the largest value that gets replaced. The defaults 100
    // and 1000 come back, not the nearest allowed value.
    set.MaxItemCount = 5;
    set.MaxRecordCount = 9;
    set.RestoreBounds();
    EXPECT_EQ(set.MaxItemCount, 100);
    EXPECT_EQ(set.MaxRecordCount, 1000);
    // 10 is the smallest value that is kept, and 2000 shows that a bound above its default isn't
    // pulled down to it.
    set.MaxItemCount = 10;
    set.MaxRecordCount = 2000;
    set.RestoreBounds();
    EXPECT_EQ(set.MaxItemCount, 10);
    EXPECT_EQ(set.MaxRecordCount, 2000);
}

}  // namespace

TEST(ParameterSetTest, TheSharedServicesReadTheProgramsSetUnlessTestsBindOtherTexts)
{
    // An edit in the parameter window is what every shared service reads next.
    ParameterSet& program = Parameters();
    // Parameters() gives a reference to the shared set, so the old text is kept here and written
    // back in the last line.
    const QString before = program.text(QStringLiteral("GzrDB"));
    ASSERT_TRUE(program.setText(QStringLiteral("GzrDB"), QStringLiteral("gzr2.rvl")));
    EXPECT_EQ(ParaTexts().Text(QStringLiteral("GzrDB")), QStringLiteral("gzr2.rvl"));
    EXPECT_EQ(ParaTexts().Text(QStringLiteral("Unknown")), QString());
    EXPECT_EQ(ParaTexts().Text(QStringLiteral("AutoFy")), QString());  // an option is no text

    // A bound map starts with the set's texts and changes read-only ones too.
    ParameterTextMap map;
    // The map is made after the edit and still equals a fresh set, so it starts from the defaults
    // and not from the program's current texts: GzrDB is gzrdy.rvl in it while the program's set
    // holds gzr2.rvl.
    const ParameterSet fresh;
    for (const ParameterEntry& e : fresh.entries())
        EXPECT_EQ(map.Text(e.name), fresh.text(e.name)) << e.name.toStdString();
    map.set(QStringLiteral("XtsjLj"), QStringLiteral("Other\\"));
    SetParaTexts(&map);
    EXPECT_EQ(ParaTexts().Text(QStringLiteral("XtsjLj")), QStringLiteral("Other\\"));
    EXPECT_EQ(ParaTexts().Text(QStringLiteral("GzrDB")), QStringLiteral("gzrdy.rvl"));
    // The map is a local handed over by address, so the binding is undone before the test ends.
    // Null leads back to the program's set, whose edit is still there.
    SetParaTexts(nullptr);
    EXPECT_EQ(ParaTexts().Text(QStringLiteral("GzrDB")), QStringLiteral("gzr2.rvl"));
    program.setText(QStringLiteral("GzrDB"), before);
}

// The employee record both personnel editors load and save: its layout, the
// other editor's forms it reads, what it keeps that no editor shows, the
// rows past the shown limit and the deposit figures.
#include "client/personnel/rules/EmployeeRecord.h"
#include "client/personnel/rules/EmployeeRecordBuilder.h"
#include "client/personnel/rules/EmployeeSummaryRecord.h"
#include "shared/text/TaggedText.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace hostra;

namespace {

// Takes an employee record through its round trip: stored tagged text is parsed, an editor's
// values are laid over the record, and the text written from it is compared. The helpers build
// stored and expected texts alike, so a test states cells and rows and leaves row numbers and line
// ends to them. Most tests go through FromText, BuildEmployeeRecord and toText in that order; a
// few skip the builder to see what the record class does by itself. The tests share only the
// helpers, so each can run alone.
const QString kCrLf = QStringLiteral("\r\n");

// The line end stands between the lines and not after the last one, so a comparison with a whole
// written text also fails on a trailing line end.
QString Joined(const QStringList& lines)
{
    return lines.join(kCrLf);
}

QString Element(const QString& name, const QString& value)
{
    // The value goes in as it stands, which lets a caller nest further elements in it.
    return tavo::OpenTag(name) + value + tavo::CloseTag(name);
}

// A sub-table value of rows 01… from the rows' own texts.
QString Rows(const QStringList& rows)
{
    QStringList elements;
    // Row tags count from 1 while the list counts from 0: the entry at index 0 becomes row 01.
    for (int i = 0; i < rows.size(); ++i)
        elements << Element(EmployeeRowTag(i + 1), rows.at(i));
    return elements.join(kCrLf);
}

// The top-level element names of a text, in order.
QStringList Names(const QString& text)
{
    // Rows and cells inside a sub-table do not appear here, so an expected list of names covers
    // the record's own layout only.
    QStringList names;
    for (const TaggedElement& e : TopLevelElements(text))
        names << e.name;
    return names;
}

QString Material(const QString& amount, const QString& collected)
{
    QStringList cells{Element("物资品种", "工作服"), Element("合计金额", amount)};
    // An empty collected amount leaves the cell out altogether, which gives the deposit sums a row
    // with no such cell to cope with.
    if (!collected.isEmpty())
        cells << Element("已收保证金", collected);
    return cells.join(kCrLf);
}

}  // namespace

TEST(EmployeeRecord, TheTableEditorsFormIsReadAndWrittenInTheCardsWithNothingLost)
{
    // The history cells here are named 经历开始 and 经历结束, 备用编码 stands ahead of the sub-tables, and the
    // material row has the extra cell 备注. Each of these has to survive the rewrite in its own way:
    // renamed, moved to the end, or kept in its row.
    const QString stored = Joined({
        "<编号>0012</编号>",
        "<姓名>张三</姓名>",
        "<应收保证金余额>500.00</应收保证金余额>",
        "<应收保证金>800</应收保证金>",
        "<已收保证金>300</已收保证金>",
        "<备用编码>X1</备用编码>",
        "<个人简历><01><经历开始>1998-09-01</经历开始>",
        "<经历结束>2001-07-01</经历结束>",
        "<相关单位>一中</相关单位></01>",
        "<02><经历开始>2001-09-01</经历开始>",
        "<经历结束>2005-07-01</经历结束></02></个人简历>",
        "<物资领用><01><物资品种>手机</物资品种>",
        "<合计金额>800.00</合计金额>",
        "<备注>旧</备注></01></物资领用>",
    });
    // The builder is left out on purpose: parsing and writing alone must not recompute the
    // deposits. The collected figure stays 300 although no material row has a collected amount.
    const QString written = EmployeeRecord::FromText(stored).toText();

    EXPECT_EQ(Names(written), QStringList({"编号", "姓名", "应收保证金余额", "应收保证金", "已收保证金", "个人简历",
                                           "物资领用", "备用编码"}));
    EXPECT_EQ(tavo::GetTagValue(written, "应收保证金"), "800");
    EXPECT_EQ(tavo::GetTagValue(written, "已收保证金"), "300");
    // Both date cells come out under the longer names ending in 时间. The second row has no 相关单位 and
    // gets no empty element for it.
    EXPECT_EQ(tavo::GetTagValue(written, "个人简历"),
              Rows({Joined({"<经历开始时间>1998-09-01</经历开始时间>", "<经历结束时间>2001-07-01</经历结束时间>",
                            "<相关单位>一中</相关单位>"}),
                    Joined({"<经历开始时间>2001-09-01</经历开始时间>", "<经历结束时间>2005-07-01</经历结束时间>"})}));
    EXPECT_TRUE(written.endsWith("</物资领用>\r\n<备用编码>X1</备用编码>"));
    // The unknown cell stays in its row, after the row's known cells.
    EXPECT_EQ(tavo::GetTagValue(written, "物资领用"),
              Rows({Joined({"<物资品种>手机</物资品种>", "<合计金额>800.00</合计金额>", "<备注>旧</备注>"})}));
}

TEST(EmployeeRecord, DepositsCountEveryMaterialRowAsExactDecimals)
{
    QStringList rows;
    for (int i = 0; i < 100; ++i)
        rows << Material("10.00", "2");
    rows << Material("100.00", QString());
    // The stored balance of 5 disagrees with the rows, so the 900.00 found further down can only
    // come from a new calculation.
    const QString stored = Joined({"<编号>0001</编号>", "<应收保证金余额>5</应收保证金余额>",
                                   Element("物资领用", Rows(rows))});
    const EmployeeRecord loaded = EmployeeRecord::FromText(stored);
    ASSERT_EQ(loaded.table(EmployeeTable::Materials).shownRows().size(), 100);

    // The 101st row is past the shown limit but still counts: 100 × 10.00 + 100.00 = 1100.00
    // receivable, 100 × 2 = 200.00 collected, and 900.00 is left as the balance.
    const MaterialDeposits d = loaded.deposits();
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.receivable.toString(), "1100.00");
    EXPECT_EQ(d.collected.toString(), "200.00");
    EXPECT_EQ(d.balance.toString(), "900.00");

    // Empty editor values replace no rows, yet the builder still writes all three deposit figures
    // anew from the loaded rows.
    const QString written = BuildEmployeeRecord(loaded, {}).toText();
    EXPECT_EQ(tavo::GetTagValue(written, "应收保证金余额"), "900.00");
    EXPECT_EQ(tavo::GetTagValue(written, "应收保证金"), "1100.00");
    EXPECT_EQ(tavo::GetTagValue(written, "已收保证金"), "200.00");

    // Cents that a binary fraction would blur add up exactly.
    const EmployeeRecord cents = EmployeeRecord::FromText(
        Element("物资领用", Rows({Material("0.10", "0.10"), Material("0.20", "0.05"), Material("0.30", "")})));
    // The sum 0.60 equals 6000 units, so one unit is a ten-thousandth. With 0.10 + 0.05 = 0.15
    // collected, the balance is 0.45.
    EXPECT_EQ(cents.deposits().receivable, tavo::Money::FromUnits(6000));
    EXPECT_EQ(cents.deposits().balance.toString(), "0.45");

    // A total past what money holds is refused, and the stored figures stay.
    const EmployeeRecord huge = EmployeeRecord::FromText(
        Joined({"<应收保证金余额>5</应收保证金余额>",
                Element("物资领用", Rows({Material("900000000000000", ""), Material("900000000000000", "")}))}));
    // Counted in ten-thousandths, one row is 9 × 10^18 and the two together are 1.8 × 10^19, while
    // a signed 64-bit number ends near 9.22 × 10^18.
    EXPECT_FALSE(huge.deposits().ok);
    // The refused total does not stop the build; the record is written with the balance it was
    // loaded with.
    EXPECT_EQ(tavo::GetTagValue(BuildEmployeeRecord(huge, {}).toText(), "应收保证金余额"), "5");
}

TEST(EmployeeRecord, RowsPastTheShownLimitComeBackUnchangedAfterTheShownOnes)
{
    QStringList rows;
    // The quantity has a blank on either side, so a hidden row that was trimmed or rebuilt on the
    // way would no longer match its stored text.
    for (int i = 1; i <= 130; ++i)
        rows << Joined({Element("物资品种", QStringLiteral("品%1").arg(i)), Element("数量", QStringLiteral(" %1 ").arg(i))});
    const QString before = Element("物资领用", Rows(rows));
    const EmployeeRecord loaded = EmployeeRecord::FromText(before);

    QList<EmployeeRow> shown = loaded.table(EmployeeTable::Materials).shownRows();
    ASSERT_EQ(shown.size(), 100);
    ASSERT_EQ(loaded.table(EmployeeTable::Materials).hiddenRows().size(), 30);
    // Index 6 is row 07. The change is made in a local list and reaches the written record only
    // through the editor values below.
    ASSERT_TRUE(shown[6].setCell("领用状态", "归还"));
    EmployeeEditorValues values;
    values.shownRows[EmployeeTable::Materials] = shown;
    const QString table = tavo::GetTagValue(BuildEmployeeRecord(loaded, values).toText(), "物资领用");

    const EmployeeSubTable after = EmployeeSubTable::Parse(EmployeeTable::Materials, table);
    ASSERT_EQ(after.rows().size(), 130);
    // Row tags have at least two digits and grow to three from row 100 on.
    EXPECT_EQ(Names(table).constLast(), "130");
    EXPECT_EQ(after.rows().at(6).cell("领用状态"), "归还");
    // Rows 101 to 130 are compared as raw text, blanks included, and not cell by cell.
    for (int i = 101; i <= 130; ++i) {
        const QString tag = EmployeeRowTag(i);
        EXPECT_EQ(TopLevelValue(table, tag), TopLevelValue(Rows(rows), tag)) << i;
    }

    // Only the rows an editor shows are replaced: with one shown row left,
    // the hidden ones follow it as rows 02…31.
    EmployeeEditorValues fewer;
    fewer.shownRows[EmployeeTable::Materials] = {shown.at(0)};
    const EmployeeSubTable kept = BuildEmployeeRecord(loaded, fewer).table(EmployeeTable::Materials);
    ASSERT_EQ(kept.rows().size(), 31);
    // One shown row plus 30 hidden ones make 31, and the first hidden row, once 101, now stands at
    // index 1 as row 02.
    EXPECT_EQ(kept.rows().at(1).cell("物资品种"), "品101");
}

TEST(EmployeeRecord, RowsAfterAGapAreKeptAfterTheShownOnesAndTheTableEditorFillsItsDefaultGaps)
{
    const QString welfare02 = "<福利种类>失业保险</福利种类><状态>已办理</状态>";
    const QString work02 = "<工作单位>某厂</工作单位>";
    const QString material03 = "<物资品种>工作服</物资品种>";
    const QString shift = "<班次名称>%1</班次名称>";
    struct Case {
        EmployeeTable table;
        QString stored;       // the sub-table's value
        int cardShown;        // rows the card shows (no default rows)
        QString cardWritten;  // written back by the card, nothing changed
        QStringList tableFirstCells;  // the table editor's rows, first cell
        QString tableWritten;
    };
    // In the first case the card stops at once because row 01 is missing, so it shows nothing and
    // writes the kept row 02 as 01. The table editor fills the gaps from its default rows instead
    // and shows three, the stored row staying second. Work history has two blank default rows; the
    // blank one is not written, so the stored row moves up to 01. Shifts 01 and 04 become 01 and
    // 03: the free number 02 keeps the row after the gap out of attendance.
    const Case cases[] = {
        {EmployeeTable::Welfare, Element("02", welfare02), 0, Element("01", welfare02),
         {"养老保险", "失业保险", "医疗保险"},
         Joined({"<01><福利种类>养老保险</福利种类></01>", Element("02", welfare02),
                 "<03><福利种类>医疗保险</福利种类></03>"})},
        {EmployeeTable::WorkHistory, Element("02", work02), 0, Element("01", work02), {"", ""},
         Element("01", work02)},
        {EmployeeTable::Materials, Element("03", material03), 0, Element("01", material03),
         {"手机领用", "小灵通领用", "工作服"},
         Joined({"<01><物资品种>手机领用</物资品种></01>", "<02><物资品种>小灵通领用</物资品种></02>",
                 Element("03", material03)})},
        // A gap past the default rows ends the shown rows in both editors.
        {EmployeeTable::Welfare, Joined({Element("01", welfare02), Element("05", welfare02)}), 1,
         Joined({Element("01", welfare02), Element("02", welfare02)}), {"失业保险", "失业保险", "医疗保险"},
         Joined({Element("01", welfare02), "<02><福利种类>失业保险</福利种类></02>",
                 "<03><福利种类>医疗保险</福利种类></03>", Element("04", welfare02)})},
        // Attendance ends the shifts at the gap: they are written back past one.
        {EmployeeTable::Shifts, Joined({Element("01", shift.arg("早班")), Element("04", shift.arg("夜班"))}), 1,
         Joined({Element("01", shift.arg("早班")), Element("03", shift.arg("夜班"))}), {"早班"},
         Joined({Element("01", shift.arg("早班")), Element("03", shift.arg("夜班"))})},
    };
    for (const Case& c : cases) {
        const QString tag = EmployeeTableSpecOf(c.table).tag;
        const QString record = Element(tag, c.stored);
        SCOPED_TRACE(record.toStdString());
        // Stands for an editor that saves: the shown rows are handed over as given and the value
        // of the one sub-table is read back.
        const auto written = [&](const EmployeeRecord& loaded, QList<EmployeeRow> shown) {
            EmployeeEditorValues values;
            values.shownRows[c.table] = shown;
            return tavo::GetTagValue(BuildEmployeeRecord(loaded, values).toText(), tag);
        };

        const EmployeeRecord card = EmployeeRecord::FromText(record);
        EXPECT_EQ(card.table(c.table).shownRows().size(), c.cardShown);
        EXPECT_EQ(written(card, card.table(c.table).shownRows()), c.cardWritten);

        // The same text is loaded a second time, now with the default rows that fill gaps among
        // the first rows. The card's load above passes none.
        const EmployeeRecord sheet = EmployeeRecord::FromText(record, TableEditorDefaultRows());
        const QList<EmployeeRow> shown = sheet.table(c.table).shownRows();
        QStringList firstCells;
        // The first column is enough to tell default rows from stored ones. It is empty for both
        // work history rows, since the stored one has only 工作单位.
        for (const EmployeeRow& row : shown)
            firstCells << row.cell(EmployeeTableSpecOf(c.table).columns.constFirst());
        EXPECT_EQ(firstCells, c.tableFirstCells);
        EXPECT_EQ(written(sheet, shown), c.tableWritten);
    }
}

TEST(EmployeeRecord, WrittenRowsAreNumberedWithoutGaps)
{
    EmployeeRecord record;
    auto family = [](const QString& relation, const QString& name) {
        EmployeeRow row(EmployeeTable::Family);
        row.setCell("关系", relation);
        row.setCell("亲属姓名", name);
        return row;
    };
    EmployeeEditorValues values;
    // The second relative has a name but no 关系 and is dropped on writing, so 丙 moves up from the
    // third place to row 02.
    values.shownRows[EmployeeTable::Family] = {family("父亲", "甲"), family("", "乙"), family("母亲", "丙")};
    EmployeeRow blank(EmployeeTable::Rewards);
    EmployeeRow reward(EmployeeTable::Rewards);
    reward.setCell("奖惩名称", "先进员工");  // no 获得时间: written all the same
    // The blank row in front is dropped as well, which makes the reward row 01.
    values.shownRows[EmployeeTable::Rewards] = {blank, reward};
    const QString written = BuildEmployeeRecord(record, values).toText();

    EXPECT_EQ(tavo::GetTagValue(written, "家庭情况"),
              Rows({Joined({"<关系>父亲</关系>", "<亲属姓名>甲</亲属姓名>"}),
                    Joined({"<关系>母亲</关系>", "<亲属姓名>丙</亲属姓名>"})}));
    EXPECT_EQ(tavo::GetTagValue(written, "奖惩纪录"), Rows({"<奖惩名称>先进员工</奖惩名称>"}));
}

TEST(EmployeeRecord, ReadersStopAtTheFirstMissingRowAndScalarsAreTopLevelOnly)
{
    const QString stored = Joined({"<编号>0003</编号>",
                                   Element("福利待遇", Rows({Joined({"<福利种类>养老保险</福利种类>", "<状态>停止</状态>"})})),
                                   Element("考勤时段", Joined({"<01><班次名称>早班</班次名称></01>",
                                                              "<02><班次名称>中班</班次名称></02>",
                                                              "<04><班次名称>夜班</班次名称></04>"}))});
    const EmployeeRecord record = EmployeeRecord::FromText(stored);
    // The only 状态 in this text belongs to a welfare row. A lookup that went into sub-tables would
    // report 停止 as the employee's own status.
    EXPECT_EQ(record.scalar("状态"), "");
    EXPECT_EQ(record.table(EmployeeTable::Welfare).rows().at(0).cell("状态"), "停止");
    // Shifts 01, 02 and 04 are stored; counting ends at the missing 03, so two remain, and the
    // summary made from the record gives the same two.
    EXPECT_EQ(record.table(EmployeeTable::Shifts).leadingRows().size(), 2);
    EXPECT_EQ(EmployeeSummaryRecord::FromDetail(record).shiftRows().size(), 2);
    EXPECT_EQ(EmployeeSummaryRecord::FromDetail(record).field("状态"), "");
    EXPECT_FALSE(EmployeeSummaryRecord::FromDetailText(stored).toText().contains("状态"));

    // A text at the lookup bound reads as empty, as every lookup does.
    EmployeeRecord big;
    // The blanks alone are as long as the bound, and the element in front adds ten characters. The
    // parse returns false and leaves the record empty.
    EXPECT_FALSE(big.parse("<编号>1</编号>" + QString(tavo::kMaxLookupLength, QLatin1Char(' '))));
    EXPECT_EQ(big.toText(), "");
}

TEST(EmployeeRecord, TypedTextCannotOpenOrCloseAnElementAndTagsComeFromTheTables)
{
    EmployeeRecord record;
    ASSERT_TRUE(record.setScalar("姓名", "王<五>"));
    // Written as typed, this text would put a 识别卡号 element into the record. The call still
    // succeeds, because angle brackets are turned into their full-width forms and not refused.
    ASSERT_TRUE(record.setScalar("其他情况", "</识别卡号><识别卡号>999"));
    EmployeeRow row(EmployeeTable::Training);
    ASSERT_TRUE(row.setCell("培训单位", "<b>甲</b>"));
    record.table(EmployeeTable::Training).setShownRows({row});
    const QString written = record.toText();

    EXPECT_EQ(tavo::GetTagValue(written, "姓名"), "王＜五＞");
    EXPECT_EQ(tavo::GetTagValue(written, "识别卡号"), "");
    EXPECT_TRUE(written.contains("<培训单位>＜b＞甲＜/b＞</培训单位>"));

    // A tag outside the known ones can come in with a stored text and is then kept, but it cannot
    // be set. The same holds for a cell name that the row's table does not have.
    EXPECT_FALSE(record.setScalar("备用编码", "X"));
    EXPECT_FALSE(record.setScalar("a><b", "X"));
    EXPECT_FALSE(row.setCell("备注", "X"));
    // The refused calls above have left no trace in the record.
    EXPECT_EQ(record.toText(), written);
}

TEST(EmployeeRecordBuilder, TheCardsWorkedExampleWithTheDepositFigures)
{
    EmployeeEditorValues v;
    v.texts = {{"编号", "0007"}, {"工号", ""}, {"姓名", "示例"}, {"状态", "全职聘用"}, {"政治面貌", "团员"},
               {"性别", "男"}, {"服役情况", ""}, {"驾驶技能", ""}, {"劳动合同号", ""}};
    // All seven dates have a value, but only two are written. 参加工作 has no condition and 入党团时间 goes
    // with 团员; the birthday is the value that means none, and the other four depend on service,
    // driving or contract texts that are empty here.
    v.dates = {{"参加工作", QDate(2005, 3, 1)}, {"生日", kNoBirthday}, {"入党团时间", QDate(2001, 5, 4)},
               {"复转时间", QDate(2002, 1, 1)}, {"取证时间", QDate(2003, 1, 1)}, {"合同生效", QDate(2004, 1, 1)},
               {"合同截止", QDate(2006, 1, 1)}};
    EmployeeRow reward(EmployeeTable::Rewards);
    reward.setCell("获得时间", "2006-12-30");
    reward.setCell("奖惩名称", "先进员工");
    v.shownRows[EmployeeTable::Rewards] = {reward};

    // The order comes from the record's layout, which mixes dates among the texts. The empty 工号
    // takes the number 0007, and without material rows the deposit figures are written as 0.00.
    EXPECT_EQ(BuildEmployeeRecord(EmployeeRecord(), v).toText(),
              Joined({"<编号>0007</编号>", "<工号>0007</工号>", "<姓名>示例</姓名>", "<状态>全职聘用</状态>",
                      "<参加工作>2005-03-01</参加工作>", "<政治面貌>团员</政治面貌>", "<性别>男</性别>",
                      "<入党团时间>2001-05-04</入党团时间>", "<应收保证金余额>0.00</应收保证金余额>",
                      "<应收保证金>0.00</应收保证金>", "<已收保证金>0.00</已收保证金>",
                      "<奖惩纪录><01><获得时间>2006-12-30</获得时间>", "<奖惩名称>先进员工</奖惩名称></01></奖惩纪录>"}));
}

TEST(EmployeeRecordBuilder, TrimmingAndTheDateConditions)
{
    struct Case {
        const char* what;
        QHash<QString, QString> texts;
        QHash<QString, QDate> dates;
        QHash<QString, QString> expected;  // tag -> value written ("" = absent)
    };
    const QDate d(2010, 2, 3);
    // Trimming differs by tag: postal address, identity number, number and work number lose their
    // outer blanks, while home address and contract number stay as typed. The contract dates ask
    // only whether the number is empty, so two blanks count as a number.
    const QList<Case> cases = {
        {"postal address trimmed, home address as typed",
         {{"通讯地址", " 北京 "}, {"家庭住址", " 北京 "}, {"身份证号", "\t110\u3000"}},
         {},
         {{"通讯地址", "北京"}, {"家庭住址", " 北京 "}, {"身份证号", "110"}}},
        {"number and work number trimmed; an empty work number takes the number",
         {{"编号", " 0012 "}, {"工号", ""}},
         {},
         {{"编号", "0012"}, {"工号", "0012"}}},
        {"both empty: neither written", {{"编号", ""}, {"工号", ""}}, {}, {{"编号", ""}, {"工号", ""}}},
        {"a blank-only contract number writes both dates and its blanks",
         {{"劳动合同号", "  "}},
         {{"合同生效", d}, {"合同截止", d.addYears(1)}},
         {{"劳动合同号", "  "}, {"合同生效", "2010-02-03"}, {"合同截止", "2011-02-03"}}},
        {"no contract number: no contract dates, whatever the status",
         {{"劳动合同号", ""}, {"劳动合同", "已签"}},
         {{"合同生效", d}, {"合同截止", d}},
         {{"合同生效", ""}, {"合同截止", ""}, {"劳动合同", "已签"}}},
        {"预备党员 writes the joining date", {{"政治面貌", "预备党员"}}, {{"入党团时间", d}}, {{"入党团时间", "2010-02-03"}}},
        {"群众 writes none", {{"政治面貌", "群众"}}, {{"入党团时间", d}}, {{"入党团时间", ""}}},
        {"service 无 writes the discharge date", {{"服役情况", "无"}}, {{"复转时间", d}}, {{"复转时间", "2010-02-03"}}},
        {"no driving: no licence date", {{"驾驶技能", ""}}, {{"取证时间", d}}, {{"取证时间", ""}}},
        {"birthday 1900-01-01 is none", {}, {{"生日", kNoBirthday}}, {{"生日", ""}}},
        {"birthday 1900-01-02 is written", {}, {{"生日", QDate(1900, 1, 2)}}, {{"生日", "1900-01-02"}}},
        {"first employment always", {}, {{"参加工作", d}}, {{"参加工作", "2010-02-03"}}},
    };
    for (const Case& c : cases) {
        EmployeeEditorValues v;
        v.texts = c.texts;
        v.dates = c.dates;
        // Each case starts from an empty record, so a value found afterwards comes from the editor
        // values alone.
        const EmployeeRecord built = BuildEmployeeRecord(EmployeeRecord(), v);
        for (auto it = c.expected.cbegin(); it != c.expected.cend(); ++it)
            EXPECT_EQ(built.scalar(it.key()), it.value()) << c.what << ": " << it.key().toStdString();
    }
}

TEST(EmployeeRecordBuilder, WhatAnEditorDoesNotShowStaysAsLoaded)
{
    const QString stored = Joined({"<编号>0005</编号>", "<姓名>李四</姓名>", "<政治面貌>党员</政治面貌>",
                                   "<入党团时间>1999-07-01</入党团时间>", "<照片>李四0005.jpg</照片>",
                                   Element("考勤时段", Rows({"<班次名称>早班</班次名称>"})), "<备用编码>X1</备用编码>"});
    const EmployeeRecord loaded = EmployeeRecord::FromText(stored);
    // With no 政治面貌 among the values, the condition on the joining date is not applied and the
    // stored date stays.
    EXPECT_EQ(BuildEmployeeRecord(loaded, {}).scalar("入党团时间"), "1999-07-01");

    EmployeeEditorValues v;
    // The editor passes the joining date along with 群众; the status decides, and the date loaded
    // before is removed too.
    v.texts = {{"姓名", "李四"}, {"政治面貌", "群众"}};
    v.dates = {{"入党团时间", QDate(1999, 7, 1)}};
    const EmployeeRecord built = BuildEmployeeRecord(loaded, v);

    EXPECT_EQ(built.scalar("照片"), "李四0005.jpg");
    EXPECT_EQ(built.scalar("编号"), "0005");
    // The joining date's condition no longer holds.
    EXPECT_EQ(built.scalar("入党团时间"), "");
    // No shown rows were given for the shifts, which leaves the loaded table alone. An empty list
    // would instead say that no shown row is left.
    EXPECT_EQ(built.table(EmployeeTable::Shifts).rows().size(), 1);
    EXPECT_EQ(built.extraElements().size(), 1);
    EXPECT_TRUE(built.toText().endsWith("<备用编码>X1</备用编码>"));
}

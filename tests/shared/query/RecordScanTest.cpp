// The record scan of 字段查找 and 查找记录 on database file texts: the listed
// keys, the aggregate winners, the closing messages and the pieces of the list.
#include "shared/query/RecordScan.h"
#include "tests/shared/query/QueryTestText.h"

#include <gtest/gtest.h>

namespace tavo {
namespace {

using test::Conditions;
using test::Element;
using test::FileText;
using test::Record;
using test::Row;

const QString kItem = QStringLiteral("客人");

// The whole record list as the client gets it: the two tags with one key per line between them,
// each line ended by CR LF. No keys give just the two tags, which the scan sends also when it ends
// with an error.
QString List(const QStringList& keys)
{
    QString text = QStringLiteral("<记录清单>\r\n");
    for (const QString& k : keys)
        text += k + QStringLiteral("\r\n");
    return text + QStringLiteral("</记录清单>\r\n");
}

QString Success(const QString& message)
{
    // A closing block is compared as exact text, so the line breaks around the message count as
    // well.
    return QStringLiteral("<SUCCESS>\r\n") + message + QStringLiteral("\r\n</SUCCESS>\r\n");
}

QString Error(const QString& message)
{
    return QStringLiteral("<ERROR>\r\n") + message + QStringLiteral("\r\n</ERROR>\r\n");
}

// What one query sends: the list in the pieces the scan handed out, and the closing block it
// returned. The pieces stay separate because the long-list test measures them; the other tests
// compare them joined.
struct Reply {
    QStringList pieces;
    QString closing;
    QString list() const { return pieces.join(QString()); }
};

Reply FieldQuery(const QString& file, const QString& item, const QString& conditions)
{
    Reply r;
    // The callback only collects the list text. The closing block is the return value, so a wrong
    // message cannot hide in the list or the other way round.
    r.closing = RunFieldQueryOnText(file, item, conditions, [&](const QString& p) { r.pieces.append(p); });
    return r;
}

// The same collection for a key search, whose three word sets take the place of the condition
// rows.
Reply KeySearch(const QString& file, const QString& item, const QString& required, const QString& optional,
                const QString& excluded)
{
    Reply r;
    r.closing = FindRecordsInItemText(file, item, required, optional, excluded,
                                      [&](const QString& p) { r.pieces.append(p); });
    return r;
}

QString Guest(const QString& key, const QString& name, const QString& dept)
{
    // The elements stand side by side without a line break; Record adds breaks only around the
    // whole field text.
    return Record(key, Element(QStringLiteral("姓名"), name) + Element(QStringLiteral("部门"), dept));
}

// A failing 并且 row ends the record, whatever the rows behind it say. 002 is 李四 but in 客房, so row
// 01 stops it before row 02 could accept it. 003 passes row 01 and is accepted by row 02. 004
// passes row 01 too, but neither 或者 row holds for it, so it stays out.
TEST(FieldQueryScan, OrAndAndRowsListExactlyTheMatches)
{
    const QString file = FileText(kItem, {Guest("001", "张三", "前厅"), Guest("002", "李四", "客房"),
                                          Guest("003", "李四", "前厅"), Guest("004", "王五", "前厅"),
                                          Guest("005", "张三", "前厅")});
    const Reply r = FieldQuery(file, kItem,
                               Conditions({{"或者", "姓名", "等于", "张三"},
                                           {"并且", "部门", "等于", "前厅"},
                                           {"或者", "姓名", "等于", "李四"}}));
    EXPECT_EQ(r.list(), List({"001", "003", "005"}));
    EXPECT_EQ(r.closing, Success(QStringLiteral("找到 3个记录")));
}

// The keys are compared as numbers: as texts 9 would come after 10 and win. An item without
// records has no winner, which is still a success with the count 0, not an error.
TEST(FieldQueryScan, NumericMaximumOfTheKeyListsOnlyTheWinner)
{
    const QString c = Conditions({{"或者", "记录名", "数值最大", ""}});
    const Reply r = FieldQuery(FileText(kItem, {Record("9", ""), Record("10", ""), Record("2", "")}), kItem, c);
    EXPECT_EQ(r.list(), List({"10"}));
    EXPECT_EQ(r.closing, Success(QStringLiteral("找到 1个记录")));

    const Reply empty = FieldQuery(FileText(kItem, {}), kItem, c);
    EXPECT_EQ(empty.list(), List({}));
    EXPECT_EQ(empty.closing, Success(QStringLiteral("找到 0个记录")));
}

QString Member(const QString& key, const QString& amount, const QString& kind)
{
    return Record(key, Element(QStringLiteral("金额"), amount) + Element(QStringLiteral("类别"), kind));
}

// The winner is known only when the last record has been read, so it comes behind the matches
// instead of in file order. In the first case A and C match as they pass, and B follows with 80.
TEST(FieldQueryScan, AggregateWinnerIsListedOnceAfterTheMatches)
{
    const QString c = Conditions({{"或者", "金额", "数值最大", ""}, {"或者", "类别", "等于", "会员"}});
    struct Case {
        const char* what;
        QStringList records;
        QStringList listed;
    } cases[] = {
        {"winner is not a match",
         {Member("A", "50", "会员"), Member("B", "80", "普通"), Member("C", "30", "会员")},
         {"A", "C", "B"}},
        {"winner is a match: not repeated",
         {Member("A", "100", "会员"), Member("B", "80", "普通")},
         {"A"}},
        {"a later larger value still wins",
         {Member("A", "100", "会员"), Member("B", "80", "普通"), Member("C", "120", "普通")},
         {"A", "C"}},
    };
    for (const Case& k : cases) {
        const Reply r = FieldQuery(FileText(kItem, k.records), kItem, c);
        EXPECT_EQ(r.list(), List(k.listed)) << k.what;
        // The count includes a winner that was added to the matches: the first case has two
        // matches but reports 3.
        EXPECT_EQ(r.closing, Success(QStringLiteral("找到 %1个记录").arg(k.listed.size()))) << k.what;
    }
}

// Joined with 并且, the aggregate discards the matches of the row before it: A and C are 会员, yet
// only B with the largest amount 80 is listed, though B is no 会员 itself.
TEST(FieldQueryScan, AggregateRowJoinedWithAndLeavesOnlyTheWinner)
{
    const QStringList records = {Member("A", "50", "会员"), Member("B", "80", "普通"), Member("C", "30", "会员")};
    const Reply andRow = FieldQuery(FileText(kItem, records), kItem,
                                    Conditions({{"或者", "类别", "等于", "会员"}, {"并且", "金额", "数值最大", ""}}));
    EXPECT_EQ(andRow.list(), List({"B"}));

    // As row 00 the aggregate leaves the other rows to decide.
    const Reply first = FieldQuery(FileText(kItem, records), kItem,
                                   Conditions({{"并且", "金额", "数值最小", ""}, {"或者", "类别", "等于", "会员"}}));
    // The smallest amount is C with 30, but the list is not cut down to C, and A stays in it.
    EXPECT_EQ(first.list(), List({"A", "C"}));
}

// C has the largest amount, 900, but fails 在住 in row 01 and so never reaches the ranking. Of the
// records that pass that row, B leads with 500 and follows the match A. Ranking before the 并且 row
// is checked would list C here.
TEST(FieldQueryScan, RecordsStoppedByAFailingAndRowAreNotRanked)
{
    auto guest = [](const char* key, const char* kind, const char* state, const char* amount) {
        return Record(key, Element(QStringLiteral("类别"), kind) + Element(QStringLiteral("状态"), state) +
                               Element(QStringLiteral("金额"), amount));
    };
    const QString file = FileText(kItem, {guest("A", "会员", "在住", "100"), guest("B", "普通", "在住", "500"),
                                          guest("C", "普通", "离店", "900")});
    const Reply r = FieldQuery(file, kItem,
                               Conditions({{"或者", "类别", "等于", "会员"},
                                           {"并且", "状态", "等于", "在住"},
                                           {"或者", "金额", "数值最大", ""}}));
    EXPECT_EQ(r.list(), List({"A", "B"}));
}

TEST(FieldQueryScan, ConditionsWithoutRowZeroListNothing)
{
    const QString file = FileText(kItem, {Guest("001", "张三", "前厅")});
    // The single row is numbered 01 and would accept any record with a key. Without a row 00 it is
    // not used, and the reply is an empty success.
    const Reply r = FieldQuery(file, kItem, test::RowText(1, {"或者", "记录名", "非空", ""}));
    EXPECT_EQ(r.list(), List({}));
    EXPECT_EQ(r.closing, Success(QStringLiteral("找到 0个记录")));
}

// Record Ki is accepted by row i alone, so the listed keys show which rows were used: rows 0 to 99
// list K0 to K99, and K100 to K149 find no row.
TEST(FieldQueryScan, OnlyTheFirstHundredRowsTakePart)
{
    QStringList records;
    QString conditions;
    for (int i = 0; i < 150; ++i) {
        records.append(Record(QStringLiteral("K%1").arg(i), QString()));
        // The row number is padded to two digits, so from row 100 on the tags have three.
        conditions += test::RowText(i, {"或者", "记录名", "等于", QStringLiteral("K%1").arg(i)});
    }
    const Reply r = FieldQuery(FileText(kItem, records), kItem, conditions);
    EXPECT_EQ(r.closing, Success(QStringLiteral("找到 100个记录")));
    // The line breaks around K99 make sure that a whole key line is found, not a part of a longer
    // key.
    EXPECT_TRUE(r.list().contains(QStringLiteral("\r\nK99\r\n")));
    EXPECT_FALSE(r.list().contains(QStringLiteral("K100")));
}

// With no item name the scan works one level higher: the items of the file are the records and
// their names the keys. The guest 001 lies inside the value of 客人 and is not reached.
TEST(FieldQueryScan, EmptyItemNameSearchesTheItemsOfTheWholeFile)
{
    const QString file = FileText(kItem, {Guest("001", "张三", "前厅")});
    const Reply r = FieldQuery(file, QString(), Conditions({{"或者", "记录名", "非空", ""}}));
    EXPECT_EQ(r.list(), List({"库说明", "客人"}));
    EXPECT_EQ(r.closing, Success(QStringLiteral("找到 2个记录")));
}

// The scan names the exact reason, and FieldQueryReplyClosing then turns it into the general error
// of 字段查找. The list tags are sent in either case, so the client can read the list before it knows
// of the error.
TEST(FieldQueryScan, MissingItemGivesAnEmptyListAndTheError)
{
    const Reply r = FieldQuery(FileText(kItem, {Guest("001", "张三", "前厅")}), QStringLiteral("房间"),
                               Conditions({{"或者", "记录名", "非空", ""}}));
    EXPECT_EQ(r.list(), List({}));
    EXPECT_EQ(r.closing, Error(QStringLiteral("指定的项目不存在")));
    EXPECT_EQ(FieldQueryReplyClosing(r.closing), Error(QStringLiteral("记录查找错误！")));

    // An empty file text gives the same error as a file that lacks the item.
    const Reply none = FieldQuery(QString(), kItem, Conditions({{"或者", "记录名", "非空", ""}}));
    EXPECT_EQ(none.closing, Error(QStringLiteral("指定的项目不存在")));
}

// Damage is reported only if it is the last thing the scan meets; the records around it are still
// listed. The closing is an error only if nothing was listed, otherwise a success with the damage
// appended to the count.
TEST(FieldQueryScan, DamagedItems)
{
    // Accepts keys that begin with A, so names with B or Q can stand in the texts without being
    // listed.
    const QString c = Conditions({{"或者", "记录名", "首部等于", "A"}});
    const QString a = Record("A1", Element(QStringLiteral("x"), QStringLiteral("1")));
    // A name of 301 characters, to show that long tags are matched in full. The closing tag with
    // an x added to this name must not close it.
    const QString longName = QStringLiteral("A") + QString(300, QLatin1Char('b'));
    const QString longOpen = QLatin1Char('<') + longName + QLatin1Char('>');
    const QString longClose = QStringLiteral("</") + longName + QLatin1Char('>');
    struct Case {
        const char* what;
        QString item;
        QStringList listed;
        // An unclosed tag in the middle is skipped by itself, not with what follows: behind A2 the
        // scan goes on with A3, B and A4. A closed element is taken whole, so A8 inside A7 is not
        // listed.
        QString closing;
    } cases[] = {
        {"ends with an unclosed tag", a + QStringLiteral("<A9>"), {"A1"},
         Success(QStringLiteral("找到 1个记录,记录A9无结束标志错误"))},
        {"text after the unclosed tag makes the last step 'no more tags'", a + QStringLiteral("<A9>\r\n"),
         {"A1"}, Success(QStringLiteral("找到 1个记录"))},
        {"unclosed tag, nothing listed", QStringLiteral("<B1>x</B1><A9>"), {},
         Error(QStringLiteral("没有找到记录,记录A9无结束标志错误"))},
        {"ends with a stray closing tag", a + QStringLiteral("</A7>"), {"A1"},
         Success(QStringLiteral("找到 1个记录,记录/A7无开始标志错误"))},
        {"stray closing tag, nothing listed", QStringLiteral("</Z>"), {},
         Error(QStringLiteral("没有找到记录,记录/Z无开始标志错误"))},
        {"unclosed tag in the middle: its elements are scanned as records",
         QStringLiteral("<A2><A3>1</A3><B>2</B><A4>3</A4>") + a, {"A3", "A4", "A1"},
         Success(QStringLiteral("找到 3个记录"))},
        {"damage followed by a good record leaves no trace", QStringLiteral("</A0>") + a, {"A1"},
         Success(QStringLiteral("找到 1个记录"))},
        {"text without a closing bracket", a + QStringLiteral("<A5"), {"A1"},
         Success(QStringLiteral("找到 1个记录"))},
        {"repeated unclosed tags", QStringLiteral("<A6><A6><A6>") + a + QStringLiteral("<A6>"), {"A1"},
         Success(QStringLiteral("找到 1个记录,记录A6无结束标志错误"))},
        {"closing tags only behind an opening tag after earlier damage",
         QStringLiteral("<Q0></A5><A5><A6>1</A6><A7><A8>x</A8></A7>") + a, {"A6", "A7", "A1"},
         Success(QStringLiteral("找到 3个记录"))},
        {"long names after earlier damage",
         QStringLiteral("<Q0>") + longOpen + QStringLiteral("1") + longClose + QStringLiteral("</") + longName +
             QStringLiteral("x>") + a + longOpen + longOpen,
         {longName, "A1"}, Success(QStringLiteral("找到 2个记录,记录") + longName + QStringLiteral("无结束标志错误"))},
    };
    for (const Case& k : cases) {
        // The item text goes in unchanged, with nothing between its last character and the closing
        // tag of the item. This matters because a mere line break at the end already changes the
        // last step and with it the message.
        const QString file = QStringLiteral("<%1>%2</%1>\r\n").arg(kItem, k.item);
        const Reply r = FieldQuery(file, kItem, c);
        EXPECT_EQ(r.list(), List(k.listed)) << k.what;
        EXPECT_EQ(r.closing, k.closing) << k.what;
    }
}

// Error blocks are replaced whatever their text, while a success passes unchanged, even one that
// carries a note about damage.
TEST(FieldQueryScan, ReplyClosingReplacesEveryError)
{
    EXPECT_EQ(FieldQueryReplyClosing(DatabaseMissingBlock(QStringLiteral("a.rvl"))),
              Error(QStringLiteral("记录查找错误！")));
    EXPECT_EQ(DatabaseMissingBlock(QStringLiteral("a.rvl")), Error(QStringLiteral("数据库a.rvl不存在")));
    const QString ok = Success(QStringLiteral("找到 1个记录,记录A9无结束标志错误"));
    EXPECT_EQ(FieldQueryReplyClosing(ok), ok);
}

// Without its closing tag 客人 reaches to the end of the file, so the next item 房间 counts as one of
// its records. R1 lies inside that record and is not listed.
TEST(FieldQueryScan, ItemWithoutClosingTagRunsToTheEndOfTheFile)
{
    const QString file = QStringLiteral("<客人>") + Guest("001", "张三", "前厅") + QStringLiteral("<房间><R1>x</R1></房间>");
    const Reply r = FieldQuery(file, kItem, Conditions({{"或者", "记录名", "非空", ""}}));
    EXPECT_EQ(r.list(), List({"001", "房间"}));
}

TEST(FieldQueryScan, LongListArrivesInPiecesThatJoinToTheWholeList)
{
    QStringList records;
    QStringList keys;
    for (int i = 0; i < 5000; ++i) {
        // Padding gives the keys one length: R00000 and its line break make 8 characters, the
        // margin the check on the piece size relies on.
        keys.append(QStringLiteral("R%1").arg(i, 5, 10, QLatin1Char('0')));
        records.append(Record(keys.last(), Element(QStringLiteral("a"), QStringLiteral("1"))));
    }
    const Reply r = FieldQuery(FileText(kItem, records), kItem, Conditions({{"或者", "a", "等于", "1"}}));
    ASSERT_GE(r.pieces.size(), 3);
    // The last piece is left out, since it holds just what remains and may be short. The others
    // are sent as soon as a key line takes them past kListPieceLength, so they exceed it by at
    // most that line.
    for (qsizetype i = 0; i + 1 < r.pieces.size(); ++i) {
        EXPECT_GT(r.pieces[i].size(), kListPieceLength);
        EXPECT_LE(r.pieces[i].size(), kListPieceLength + 8);  // one more key line at most
    }
    EXPECT_EQ(r.list(), List(keys));
    EXPECT_EQ(r.closing, Success(QStringLiteral("找到 5000个记录")));
}

// Looking up the range first and scanning it afterwards must give what the search by item name
// gives. The range ends before the closing tag of the item, so that tag is never read as a stray
// one.
TEST(FieldQueryScan, ScanOnAnIndexedRangeMatchesTheTextualOne)
{
    const QString file = FileText(kItem, {Guest("001", "张三", "前厅"), Guest("002", "李四", "客房")});
    const ItemRange range = FindItemRange(file, kItem);
    ASSERT_TRUE(range.found);
    EXPECT_EQ(file.mid(range.end, 4), QStringLiteral("</客人"));
    FieldQueryTest t(Conditions({{"或者", "部门", "等于", "客房"}}));
    QString list;
    const ScanOutcome out = ScanRecords(file, range, t, [&](const QString& p) { list += p; });
    EXPECT_EQ(list, List({"002"}));
    EXPECT_EQ(out.count, 1);
    EXPECT_EQ(out.lastStep, ScanStep::NoMoreTags);  // the line break after the last record
    EXPECT_FALSE(FindItemRange(file, QStringLiteral("无此项")).found);
}

// ---- 查找记录 ----

QString Person(const char* key, const char* fields)
{
    return Record(QString::fromUtf8(key), QString::fromUtf8(fields));
}

// The records differ so that each set has something to separate: 004 contains 张三 only as part of
// 张三丰, 002 alone has 离店, and 003 alone is in 客房.
const QStringList kPeople = {
    Person("001", "<姓名>张三</姓名><部门>前厅</部门><类别>会员</类别>"),
    Person("002", "<姓名>张三</姓名><部门>前厅</部门><类别>贵宾</类别><状态>离店</状态>"),
    Person("003", "<姓名>张三</姓名><部门>客房</部门><类别>会员</类别>"),
    Person("004", "<姓名>张三丰</姓名><部门>前厅</部门><类别>普通</类别>"),
};

// Each set is a list of words divided by commas and searched as plain text in the record, key and
// tags included. A record needs all required words, at least one optional word and no excluded
// word. With 张三,前厅, then 会员,贵宾, then 离店, the required words leave 001, 002 and 004, the optional
// ones drop 004, and the excluded one drops 002.
TEST(KeySetScan, RequiredOptionalAndExcludedSets)
{
    struct Case {
        const char* required;
        const char* optional;
        const char* excluded;
        // An empty set sets no condition, but an empty word between two commas is found in any
        // text. It therefore does nothing among the required words, satisfies the optional ones
        // and excludes all records among the excluded ones.
        QStringList listed;
    } cases[] = {
        {"", "", "", {"001", "002", "003", "004"}},
        {"张三,前厅", "", "", {"001", "002", "004"}},
        {"张三,前厅", "会员,贵宾", "", {"001", "002"}},
        {"张三,前厅", "会员,贵宾", "离店", {"001"}},
        {"<姓名>张三</姓名>", "", "", {"001", "002", "003"}},
        {"<姓名>张三", "", "", {"001", "002", "003", "004"}},
        {"002", "", "", {"002"}},
        {"前厅,,张三", "", "", {"001", "002", "004"}},  // an empty element changes nothing
        {"", "无此词,,另一词", "", {"001", "002", "003", "004"}},  // always passes
        {"", "", "无此词,,另一词", {}},  // excludes every record
        {"前厅,会员,", "", "", {"001"}},
        {"", "贵宾,普通", "", {"002", "004"}},
        {"前厅 ", "", "", {}},  // blanks are part of the word
    };
    for (const Case& k : cases) {
        const Reply r = KeySearch(FileText(kItem, kPeople), kItem, QString::fromUtf8(k.required),
                                  QString::fromUtf8(k.optional), QString::fromUtf8(k.excluded));
        EXPECT_EQ(r.list(), List(k.listed)) << k.required << " | " << k.optional << " | " << k.excluded;
        EXPECT_EQ(r.closing, Success(QStringLiteral("找到 %1个记录").arg(k.listed.size())));
    }
}

// Unlike the field query, the key search passes its errors on in their own words, so the client
// sees which record is damaged.
TEST(KeySetScan, ErrorsReachTheClientUnchanged)
{
    const Reply missing = KeySearch(FileText(kItem, kPeople), QStringLiteral("房间"), "张三", "", "");
    EXPECT_EQ(missing.list(), List({}));
    EXPECT_EQ(missing.closing, Error(QStringLiteral("指定的项目不存在")));

    // The unclosed 005 stands directly before the closing tag of the item, so it is the last step
    // of the scan and gets reported.
    const QString damaged = QStringLiteral("<客人>") + kPeople[0] + QStringLiteral("<005></客人>");
    const Reply none = KeySearch(damaged, kItem, "离店", "", "");
    EXPECT_EQ(none.closing, Error(QStringLiteral("没有找到记录,记录005无结束标志错误")));
    const Reply some = KeySearch(damaged, kItem, "张三", "", "");
    EXPECT_EQ(some.list(), List({"001"}));
    EXPECT_EQ(some.closing, Success(QStringLiteral("找到 1个记录,记录005无结束标志错误")));
}

// An item is tested with its whole value. One guest with 离店 is enough to exclude 客人 altogether,
// and only the description item remains.
TEST(KeySetScan, EmptyItemNameTestsEachItemAsOneText)
{
    const Reply r = KeySearch(FileText(kItem, kPeople), QString(), "", "", "离店");
    EXPECT_EQ(r.list(), List({"库说明"}));
}

}  // namespace
}  // namespace tavo

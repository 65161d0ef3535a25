// The rights list of the account editor.
#include "client/core/RightsList.h"
#include "shared/text/TaggedText.h"

#include <gtest/gtest.h>

using namespace hostra;

namespace {

// Builds one flag per entry, in the order of PrivListEntries. Captions must be spelled as in the
// list, leading blank included, and a caption listed twice is flagged only at its first place.
QList<bool> Select(const QStringList& entries)
{
    QList<bool> selected(PrivListEntries().size(), false);
    for (const QString& entry : entries) {
        const qsizetype at = PrivListEntries().indexOf(entry);
        EXPECT_GE(at, 0) << entry.toStdString();
        selected[at] = true;
    }
    return selected;
}

// Goes back from flags to captions, in list order whatever order they were chosen in; a caption
// flagged at both of its places appears twice.
QStringList Selected(const QList<bool>& selection)
{
    QStringList entries;
    for (qsizetype i = 0; i < selection.size(); ++i) {
        if (selection.at(i))
            entries.append(PrivListEntries().at(i));
    }
    return entries;
}

}  // namespace

TEST(RightsList, HoldsTheFiftyFiveEntriesInMenuOrder)
{
    const QStringList& entries = PrivListEntries();
    // Stops the test on a wrong size, since the fixed positions read below need the full list.
    ASSERT_EQ(entries.size(), 55);
    EXPECT_EQ(entries.first(), "密码设定");
    EXPECT_EQ(entries.at(1), "前台接待");
    EXPECT_EQ(entries.at(2), " 入住接待");
    EXPECT_EQ(entries.at(20), " 用户管理");
    EXPECT_EQ(entries.last(), " 打印格式");
    // The same caption stands at two places, so a caption alone does not identify an entry.
    EXPECT_EQ(entries.count(" 住客查询"), 2);
    // Ten groups without a blank; every function caption has exactly one.
    EXPECT_EQ(std::count_if(entries.begin(), entries.end(), [](const QString& e) { return !e.startsWith(' '); }), 10);
    for (const QString& entry : entries)
        EXPECT_FALSE(entry.startsWith("  ")) << entry.toStdString();
}

TEST(RightsList, SelectionNeedsTheCaptionFollowedByCrLf)
{
    struct Case {
        QString rights;
        QStringList selected;
    };
    // The order within the rights text does not matter, 日期调整 matches no entry and is passed over,
    // and one " 住客查询" line selects both entries of that caption.
    const Case cases[] = {
        {"前台接待\r\n 入住接待\r\n", {"前台接待", " 入住接待"}},
        {" 住客查询\r\n", {" 住客查询", " 住客查询"}},
        {" 余额查验\r\n收银结算\r\n日期调整\r\n", {"收银结算", " 余额查验"}},
        {"收银结算", {}},            // no line end
        {"收银结算\n", {}},          // LF alone
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Selected(SelectionFromRights(c.rights)), c.selected) << c.rights.toStdString();
}

TEST(RightsList, TextFromSelectionIsInListOrderAndKeepsRightsGrantedElsewhere)
{
    EXPECT_EQ(RightsFromSelection(Select({" 入住接待", "前台接待"}), QString()), "前台接待\r\n 入住接待\r\n");

    // Two rights from the list, out of list order, and two that the list does not hold.
    const QString former = " 余额查验\r\n收银结算\r\n日期调整\r\n整理计划\r\n";
    // The former list entries follow the selection; the others are kept after it.
    EXPECT_EQ(RightsFromSelection(SelectionFromRights(former), former),
              "收银结算\r\n 余额查验\r\n日期调整\r\n整理计划\r\n");
    // List entries no longer selected are dropped from the former rights; only the two outside the
    // list stay.
    EXPECT_EQ(RightsFromSelection(Select({"密码设定"}), former), "密码设定\r\n日期调整\r\n整理计划\r\n");
    EXPECT_EQ(RightsFromSelection(QList<bool>(55, false), former), "日期调整\r\n整理计划\r\n");
}

/*
 * Compares the client's menu table with expected values written out here, and tests the small
 * rules that go with it. The catalogue is walked group by group for totals, words and captions,
 * and looked up by button name for single entries. The rights words tie the parts together: a
 * function names the word it needs, and HasRight looks for that word in an operator's rights text.
 * The night audit hours and the deletion of picture files are tested on their own; the latter
 * works on real files in a temporary folder.
 */
#include "client/core/MenuCatalogue.h"
#include "client/core/Rights.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace hostra;

namespace {

// The account editor's rights list, group by group (function words without
// their leading blank). The menu must test exactly these words.
const QList<QPair<QString, QStringList>> kVocabulary = {
    {QStringLiteral("前台接待"), {"入住接待", "住客查询", "客人换房", "前台监控"}},
    {QStringLiteral("客房中心"), {"房态信息", "客房维护", "失物招领", "住客查询", "定时提醒"}},
    {QStringLiteral("收银结算"), {"账号管理", "费用查询", "夜审统计", "结账退房", "余额查验", "营业报表"}},
    {QStringLiteral("经理办公"), {"用户管理", "客房参数", "前厅照片", "操作记录"}},
    {QStringLiteral("销售预定"), {"预定管理", "铺面参数", "铺面销售", "团队会议", "应收管理"}},
    {QStringLiteral("商务餐娱"), {"签单记账", "电话计费", "话单分拣", "宽带计费", "网费分拣"}},
    {QStringLiteral("人事管理"), {"部门设定", "员工信息", "员工考勤", "考勤修订", "考勤统计", "考勤查询"}},
    {QStringLiteral("资料信息"), {"供应商", "群发邮件", "群发短信", "打印封签"}},  // 供应信息 is not tested
    {QStringLiteral("系统管理"), {"分类名称", "系统参数", "数据浏览", "系统维护", "打印格式"}},
};

// Drops order and repeats, so two word lists are equal when they hold the same words in any order.
QSet<QString> ToSet(const QStringList& list)
{
    return QSet<QString>(list.begin(), list.end());
}

}  // namespace

TEST(MenuCatalogueTest, GroupsAndFunctionWordsMatchTheRightsVocabulary)
{
    const QList<MenuGroup>& groups = MenuCatalogue::Groups();
    // Must stop the test on a mismatch, because the loop uses the same index for both lists. It
    // also means that groups are matched by position, so their order counts.
    ASSERT_EQ(groups.size(), kVocabulary.size());
    int functions = 0;
    int gated = 0;
    QStringList ungated;
    QStringList noAction;
    // Reaches 46 only if no two functions share a button name, which the lookup by button name
    // relies on.
    QSet<QString> buttons;
    for (int i = 0; i < groups.size(); ++i) {
        const MenuGroup& g = groups.at(i);
        EXPECT_EQ(g.right, kVocabulary.at(i).first) << g.button.toStdString();
        QStringList words;
        for (const MenuFunction& f : g.functions) {
            ++functions;
            EXPECT_FALSE(f.label.isEmpty());
            buttons.insert(f.button);
            // A function that is always enabled needs no word, so it is listed by button and kept
            // out of the comparison with the vocabulary. The totals fit: 44 gated and 2 ungated
            // make 46.
            if (f.alwaysEnabled())
                ungated.append(f.button);
            else {
                ++gated;
                words.append(f.right);
            }
            if (f.noAction())
                noAction.append(f.button);
        }
        // The set comparison alone would miss a word used twice in one group. The total of 44
        // gated functions closes that gap, since the vocabulary's nine lists also add up to 44
        // words.
        EXPECT_EQ(ToSet(words), ToSet(kVocabulary.at(i).second)) << g.button.toStdString();
    }
    EXPECT_EQ(functions, 46);
    EXPECT_EQ(buttons.size(), 46);
    EXPECT_EQ(gated, 44);
    // Both lists are compared in menu order, so moving one of these functions can break the check
    // even if its flags stay the same.
    EXPECT_EQ(ungated, (QStringList{"Gzjh_cmd", "Gyxx_cmd"}));
    EXPECT_EQ(noAction, (QStringList{"Pmxs_cmd", "Kdjf_cmd", "Wffj_cmd", "Xtwh_cmd"}));
}

TEST(MenuCatalogueTest, GroupCaptionsCarryTheirAccessKeys)
{
    QStringList captions;
    for (const MenuGroup& g : MenuCatalogue::Groups())
        captions.append(g.caption);
    EXPECT_EQ(captions, (QStringList{"[&Q].前台接待", "[&K].客房中心", "[&S].收银结算", "[&J].经理办公", "[&Y].销售预定",
                                     "[&W].商务餐娱", "[&H].人事管理", "[&Z].业务资料", "[&X].系统管理"}));
    // This group is captioned 业务资料 but tested with the word 资料信息, so a caption cannot stand in for
    // the right.
    EXPECT_EQ(MenuCatalogue::FindGroup(QStringLiteral("Zlxx_cmd"))->right, QStringLiteral("资料信息"));
}

// The label is what the user sees and the right is what gets tested. Fycx_cmd shows 费用签单 yet needs
// 费用查询, so changing one must not change the other.
TEST(MenuCatalogueTest, LabelsThatDifferFromTheirRightWords)
{
    struct Case {
        const char* button;
        const char* label;
        const char* right;
    };
    for (const Case& c : {Case{"Fycx_cmd", "费用签单", "费用查询"}, Case{"Tdkh_cmd", "团队客户", "团队会议"},
                          Case{"Zkcx_cmd", "住客查询", "住客查询"}, Case{"ZxZkcx_cmd", "住客查询", "住客查询"}}) {
        const MenuFunction* f = MenuCatalogue::FindFunction(QString::fromUtf8(c.button));
        ASSERT_NE(f, nullptr) << c.button;
        EXPECT_EQ(f->label, QString::fromUtf8(c.label));
        EXPECT_EQ(f->right, QString::fromUtf8(c.right));
    }
    // Both guest-query buttons run the same built-in query.
    EXPECT_EQ(MenuCatalogue::FindFunction(QStringLiteral("ZxZkcx_cmd"))->target, QStringLiteral("Zkcx_cmd_Click"));
}

TEST(MenuCatalogueTest, LogRecordsWrittenBeforeOpening)
{
    struct Case {
        const char* button;
        const char* content;
        const char* remark;
    };
    // The logged content need not be unique: Bmsd_cmd and Ygxx_cmd both write 人事管理 and differ only
    // in the remark. An empty remark is a valid entry.
    const QList<Case> logged = {
        {"Kfwh_cmd", "客房维修", ""},
        {"Swzl_cmd", "失物招领", ""},
        {"Ystj_cmd", "夜审", "处理房间数据，生成报表"},
        {"Kq_cmd", "开始考勤", "启动考勤功能"},
        {"Kqxd_cmd", "考勤修订", "检查修正考勤中的错误纪录"},
        {"Kqtj_cmd", "考勤统计", "根据修订过的考勤日统计分析信息，生成某时段考勤统计表"},
        {"Kqcx_cmd", "考勤查询", "详细查询历史考勤纪录"},
        {"Bmsd_cmd", "人事管理", "单位部门设定"},
        {"Ygxx_cmd", "人事管理", "员工详细信息操作"},
    };
    int withLog = 0;
    for (const MenuGroup& g : MenuCatalogue::Groups()) {
        for (const MenuFunction& f : g.functions)
            withLog += f.logs ? 1 : 0;
    }
    // Together with the lookups below, the equal count shows that no function outside this list
    // writes a log record.
    EXPECT_EQ(withLog, logged.size());
    for (const Case& c : logged) {
        const MenuFunction* f = MenuCatalogue::FindFunction(QString::fromUtf8(c.button));
        ASSERT_NE(f, nullptr) << c.button;
        EXPECT_TRUE(f->logs) << c.button;
        EXPECT_EQ(f->logContent, QString::fromUtf8(c.content)) << c.button;
        EXPECT_EQ(f->logRemark, QString::fromUtf8(c.remark)) << c.button;
    }
    EXPECT_FALSE(MenuCatalogue::FindFunction(QStringLiteral("Hdfj_cmd"))->hourglass);
}

TEST(RightsTest, AWordIsGrantedAsAnExactContiguousSubstring)
{
    struct Case {
        const char* rights;
        const char* word;
        bool granted;
    };
    // Because a match inside longer text counts, 系统管理员 grants 系统管理; a new right word that contains
    // an old one would grant both. The empty word needs its own refusal, since QString::contains
    // finds an empty string in any text.
    for (const Case& c : {
             Case{"经理办公\r\n 操作记录\r\n", "经理办公", true},
             Case{"经理办公\r\n 操作记录\r\n", "操作记录", true},
             Case{"系统管理员", "系统管理", true},      // inside longer text
             Case{"前台接待处\r\n", "前台接待", true},
             Case{"前台 接待", "前台接待", false},      // not contiguous
             Case{"abc", "ABC", false},                 // no case folding
             Case{"", "前台接待", false},
             Case{"前台接待", "", false},
         }) {
        EXPECT_EQ(HasRight(QString::fromUtf8(c.rights), QString::fromUtf8(c.word)), c.granted)
            << c.rights << " / " << c.word;
    }
}

TEST(MenuCatalogueTest, NightAuditOpensFromTenAtNightToBeforeEight)
{
    // The open span crosses midnight, so it is two ranges joined by "or": 22 and 23, then 0 to 7.
    // Hours 8 and 21 are the nearest closed ones.
    for (int hour = 0; hour < 24; ++hour)
        EXPECT_EQ(MenuCatalogue::NightAuditOpen(hour), hour <= 7 || hour >= 22) << hour;
}

TEST(MenuCatalogueTest, DeletesOnlyPicturesOfTheFolderInAnyLetterCase)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Four names should go: a.jpg, b.GIF, c.Bmp and d.JPG. The others are near misses: another
    // extension, a name without a dot, and a picture one folder down.
    const QStringList files = {"a.jpg", "b.GIF", "c.Bmp", "d.JPG", "keep.txt", "keep.jpeg", "jpg", "sub/e.jpg"};
    // Opening a file for writing does not create its folder, so sub must exist before the loop
    // reaches sub/e.jpg.
    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    for (const QString& name : files) {
        QFile f(QDir(dir.path()).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    EXPECT_EQ(DeletePictureFiles(dir.path()), 4);
    QStringList left = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(left, (QStringList{"jpg", "keep.jpeg", "keep.txt"}));
    EXPECT_TRUE(QFile::exists(QDir(dir.path()).filePath(QStringLiteral("sub/e.jpg"))));
    // QDir takes an empty path as the current directory, so an unset folder must delete nothing
    // instead of clearing pictures from wherever the program runs.
    EXPECT_EQ(DeletePictureFiles(QString()), 0);
}

// The operator's recent-access lists against the in-memory store.
#include "client/common/rules/RecentList.h"
#include "shared/text/TaggedText.h"
#include "tests/support/FakeRvlStore.h"

#include <gtest/gtest.h>

using namespace hostra;

namespace {

// Saves grids as one operator's recent-access list and reads the stored record back from the
// in-memory store. Each entry is an element named by the first column with the second as its
// value, which is why names and values are checked differently. The fixture logs in 张三 and
// prepares that operator's database before each test.
const QString kList = QStringLiteral("供应商信息管理的最近访问记录");

class RecentListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        login.setUserName(QStringLiteral("张三"));
        store.setDatabase(db);
        store.putItem(db, kRecentListItem, {});
    }
    QList<QStringList> Rows(int count) const
    {
        // Row 0 is the heading, so rows[n] holds 客户n. The brackets in the second column test the
        // escaping of values.
        QList<QStringList> rows = {{QStringLiteral("名称"), QStringLiteral("编号")}};
        for (int r = 1; r <= count; ++r)
            rows.append({QStringLiteral("客户%1").arg(r), QStringLiteral("K<%1>").arg(r)});
        return rows;
    }
    std::optional<QString> Saved(const QString& list) const { return store.record(db, kRecentListItem, list); }

    FakeRvlStore store;
    MemoryLoginState login;
    const QString db = RecentListDatabase(QStringLiteral("张三"));
};

}  // namespace

TEST_F(RecentListTest, FiftyRowsAtMostAndNoForgedNames)
{
    QList<QStringList> rows = Rows(60);
    SaveRecentList(store, login, rows, kList);
    const auto value = Saved(kList);
    ASSERT_TRUE(value.has_value());
    // Sixty rows are offered; entry 50 is the last one stored and there is no entry 51.
    EXPECT_EQ(tavo::ClientTag::GetTagNameAt(*value, 50), QStringLiteral("客户50"));
    EXPECT_TRUE(tavo::ClientTag::GetTagNameAt(*value, 51).isEmpty());
    EXPECT_EQ(tavo::GetTagValue(*value, QStringLiteral("客户1")), QStringLiteral("K＜1＞"));

    store.clearRequests();
    // A name becomes a tag, so one holding a bracket stops the whole save. The request log was
    // cleared first so that the earlier write is not counted.
    rows[3][0] = QStringLiteral("a<b");
    SaveRecentList(store, login, rows, QStringLiteral("供应信息管理的最近访问记录"));
    EXPECT_EQ(store.requestCount(QStringLiteral("修改记录")), 0);
}

TEST_F(RecentListTest, TheListEndsAtTheFirstRowWithoutAKey)
{
    QList<QStringList> rows = Rows(8);
    // Row 5 loses its key, so the list ends with 客户4 although rows 7 and 8 are complete.
    rows[5][1].clear();
    rows[6][0] = QStringLiteral("a b");  // below the end: never looked at
    SaveRecentList(store, login, rows, kList);
    const auto value = Saved(kList);
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(tavo::ClientTag::GetTagNameAt(*value, 4), QStringLiteral("客户4"));
    EXPECT_TRUE(tavo::ClientTag::GetTagNameAt(*value, 5).isEmpty());
    const FakeRvlStore::Request& write = store.requests().last();
    EXPECT_EQ(write.arg(QStringLiteral("库文件名")), QStringLiteral("张三\\最近访问记录.RVL"));
    EXPECT_EQ(write.arg(QStringLiteral("记录")), kList);
}

TEST(RecentListDatabaseTest, TheFullNameIsOneFolderName)
{
    struct Case {
        const char* name;
        const char* database;
    };
    // Backslashes, blanks and the dots of these names become underscores one for one: ..\USER
    // gives ___USER, so the name cannot climb to another folder.
    for (const Case& c : {Case{"张三", "张三\\最近访问记录.RVL"},
                          Case{"a\\b", "a_b\\最近访问记录.RVL"},
                          Case{"..\\USER", "___USER\\最近访问记录.RVL"},
                          Case{"..", "__\\最近访问记录.RVL"},
                          Case{"王 五", "王_五\\最近访问记录.RVL"}}) {
        const QString database = RecentListDatabase(QString::fromUtf8(c.name));
        EXPECT_EQ(database, QString::fromUtf8(c.database)) << c.name;
        EXPECT_FALSE(database.section(QLatin1Char('\\'), 0, 0).contains(QStringLiteral(".."))) << c.name;
    }
}

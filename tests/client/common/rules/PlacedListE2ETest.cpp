// A list stored whole only over the list a window knows, against the
// server's compare-and-set on the item: the same list in another layout (a
// desk's own revision spliced in) is stored over; another desk's change is
// never stored over; an empty list leaves the item there and empty.
#include "tests/client/common/rules/LoggedInClient.h"

#include "client/common/rules/PlacedList.h"
#include "client/common/rules/ReadChecked.h"
#include "client/core/LoginState.h"

using namespace hostra;
using namespace hostra::test;

namespace {

const QString kDb = QStringLiteral("Kqxx\\3105\\310505.rvl");
const QString kItem = QStringLiteral("缺勤记录");
const QString kStored = QStringLiteral("<1><编号>0003</编号><缺勤说明>旧</缺勤说明></1>\r\n<2><编号>0002</编号></2>\r\n");

using PlacedListE2E = LoggedInClient;

TEST_F(PlacedListE2E, AListIsStoredOnlyOverTheListTheWindowKnows)
{
    struct Case {
        const char* name;
        QString known;        // the list the window knows
        QString elsewhere;    // another desk's store meanwhile ("" none)
        QString list;         // the list stored
        GuardedOutcome outcome;
        QString stands;       // the item's elements afterwards
    };
    const QString mine = QStringLiteral("<1><编号>0002</编号></1>");
    const QList<Case> cases{
        {"the list as loaded", kStored, QString(), mine, GuardedOutcome::Written, mine},
        {"the same list in another layout, a revision of its own spliced in",
         ListWithElement(QStringLiteral("<1><编号>0003</编号><缺勤说明>旧</缺勤说明></1><2><编号>0002</编号></2>"),
                         QStringLiteral("1"), QStringLiteral("<编号>0003</编号><缺勤说明>新</缺勤说明>")),
         QStringLiteral("<1><编号>0003</编号><缺勤说明>新</缺勤说明></1>\r\n<2><编号>0002</编号></2>"), mine,
         GuardedOutcome::Written, mine},
        {"another desk's delete meanwhile", kStored, QStringLiteral("<1><编号>0002</编号></1>"),
         QStringLiteral("<1><编号>0003</编号></1>"), GuardedOutcome::Refused, QStringLiteral("<1><编号>0002</编号></1>")},
        {"another desk's revision meanwhile", kStored,
         QStringLiteral("<1><编号>0003</编号><缺勤说明>别处</缺勤说明></1>\r\n<2><编号>0002</编号></2>"), mine,
         GuardedOutcome::Refused, QStringLiteral("<1><编号>0003</编号><缺勤说明>别处</缺勤说明></1>\r\n<2><编号>0002</编号></2>")},
        {"the last absence deleted", kStored, QString(), QString(), GuardedOutcome::Written, QString()},
    };
    MemoryLoginState login;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        api.DeleteItem(kDb, kItem);
        api.CreateDatabase(kDb);
        ASSERT_EQ(api.CreateItem(kDb, kItem, QString()), 0);
        ASSERT_EQ(api.WriteRecord(kDb, QString(), kItem, kStored), 0);
        if (!c.elsewhere.isEmpty())
            ASSERT_EQ(api.WriteRecord(kDb, QString(), kItem, c.elsewhere), 0);
        const ListStore stored = StoreListOver(api, login, kDb, kItem, c.known, c.list);
        EXPECT_EQ(stored.outcome, c.outcome);
        const CheckedRead now = ReadChecked(api, kDb, QString(), kItem);
        ASSERT_TRUE(now.found());  // the item stays, empty or not
        EXPECT_TRUE(SameList(now.value, c.stands)) << now.value.toStdString();
        EXPECT_EQ(tavo::TrimBlanks(now.value).isEmpty(), c.stands.isEmpty());
    }
}

}  // namespace

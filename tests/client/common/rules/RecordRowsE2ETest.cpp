// Moving records against the real server, through the client core's
// procedures.
#include "tests/client/common/rules/LoggedInClient.h"

#include "client/common/rules/RecordRows.h"
#include "shared/text/TextUtil.h"

using namespace hostra;
using namespace hostra::test;

namespace {

const QString kItem = QStringLiteral("客房");

using RecordRowsE2E = LoggedInClient;

}  // namespace

TEST_F(RecordRowsE2E, MoveRecordLeavesTheRecordOnlyAtTheTarget)
{
    // A record that is gone comes back as error text rather than an empty string, so the check
    // after the move looks for the error tag.
    const auto read = [this](const QString& db, const QString& key) {
        return tavo::TrimBlanks(client.api.ReadRecord(db, kItem, key));
    };
    ASSERT_EQ(client.api.WriteRecord(kDb, kItem, "101", "<房型>大床</房型>"), 0);
    EXPECT_EQ(MoveRecord(api, kDb, kItem, "101", QStringLiteral("archive.rvl"), kItem, "101"), 0);
    EXPECT_TRUE(read(kDb, "101").contains(QStringLiteral("<ERROR>")));
    EXPECT_EQ(read(QStringLiteral("archive.rvl"), "101"), QStringLiteral("<房型>大床</房型>"));
    // The two names differ only in case, so source and target are one record. Copying and then
    // deleting would lose it, so the move answers -1 and the record stays.
    EXPECT_EQ(MoveRecord(api, QStringLiteral("ARCHIVE.RVL"), kItem, "101", QStringLiteral("archive.rvl"), kItem, "101"), -1);
    EXPECT_EQ(read(QStringLiteral("archive.rvl"), "101"), QStringLiteral("<房型>大床</房型>"));
}

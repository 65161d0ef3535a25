// RegisterFolios puts the folio register and the fee window in place of the
// front desk's stand-ins: what check-in and room changes hand over now
// reaches the register, and the menu opens the folio windows.
#include "client/common/ui/ProtocolTreeStore.h"
#include "client/core/ClientLink.h"
#include "client/folios/rules/FolioPaths.h"
#include "client/folios/ui/Register.h"
#include "client/frontdesk/rules/FolioRegisterApi.h"
#include "client/folios/ui/JzhxxFrm.h"
#include "client/frontdesk/ui/ChargesWindowLauncher.h"
#include "client/frontdesk/ui/Register.h"
#include "client/shell/WindowRegistry.h"
#include "tests/client/folios/rules/FoliosTestSupport.h"

#include <gtest/gtest.h>

using namespace hostra;
using namespace hostra::test;

TEST(RegisterFolios, TheFrontDeskEntersGuestsIntoTheRegister)
{
    FakeRvlStore store;
    SetProtocol(&store);
    WindowRegistry windows;
    ProtocolTreeStore serverTree(Serv());
    RegisterFrontdesk(windows);
    RegisterFolios(windows, serverTree);
    // The menu's buttons open the folio windows, and the front desk opens
    // the fee window instead of its stand-in.
    EXPECT_TRUE(windows.has(QStringLiteral("FyxxFrm")));
    EXPECT_TRUE(windows.has(QStringLiteral("Jzhfrm")));
    EXPECT_TRUE(windows.has(QStringLiteral("QdjzFrm")));
    EXPECT_TRUE(windows.has(QStringLiteral("Yecy_cmd_Click")));
    EXPECT_TRUE(windows.has(QStringLiteral("YstjFrm")));
    EXPECT_EQ(dynamic_cast<MenuChargesLauncher*>(&ChargesLauncher()), nullptr);
    EXPECT_EQ(JzhxxFrm::FolioTreeStore(), &serverTree);

    const QString folio = QStringLiteral("261214093000");
    const QString stay = QStringLiteral("<客人01>") + Guest(QStringLiteral("张三"), folio, QStringLiteral("1"), QStringLiteral("1")) +
                         QStringLiteral("</客人01>");
    EXPECT_EQ(FolioRegister().UpdateJzhByRmRec(stay, QStringLiteral("101")), 0);
    EXPECT_EQ(FolioRegister().LoadJzhQd(), QStringList{folio});
    const QString record = Stored(store, folios::FolioRegisterDb(), folios::kRegisterItem, folio);
    EXPECT_TRUE(record.startsWith(QStringLiteral("<101>")));
    EXPECT_TRUE(record.contains(QStringLiteral("<基本信息>")));

    // A failed entry is reported to the caller.
    store.scriptReply(tavo::protocol::cmd::kReadRecord, kTimeoutReply);
    EXPECT_EQ(FolioRegister().UpdateJzhByRmRec(stay, QStringLiteral("102")), 1);

    FolioRegister().DelRmFromJzh(folio, QStringLiteral("101"));
    const QString left = Stored(store, folios::FolioRegisterDb(), folios::kRegisterItem, folio);
    EXPECT_TRUE(left.startsWith(QStringLiteral("<基本信息>")));
    EXPECT_FALSE(left.contains(QStringLiteral("<101>")));
    SetFolioRegister(nullptr);
    SetChargesLauncher(nullptr);
    JzhxxFrm::SetFolioTreeStore(nullptr);
    SetProtocol(nullptr);
}

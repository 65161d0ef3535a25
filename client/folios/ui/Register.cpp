#include "client/folios/ui/Register.h"

#include "client/common/rules/KeptSettling.h"
#include "client/common/ui/ProtocolTreeStore.h"
#include "client/core/ProtocolApi.h"
#include "client/folios/rules/ChargeLedger.h"
#include "client/folios/rules/FolioRegister.h"
#include "client/folios/ui/FolioBalanceList.h"
#include "client/folios/ui/FyxxFrm.h"
#include "client/folios/ui/JzhxxFrm.h"
#include "client/folios/ui/Jzhfrm.h"
#include "client/folios/ui/JztfFrm.h"
#include "client/folios/ui/QdjzFrm.h"
#include "client/folios/ui/YstjFrm.h"
#include "client/frontdesk/rules/FolioRegisterApi.h"
#include "client/frontdesk/ui/ChargesWindowLauncher.h"
#include "client/shell/WindowRegistry.h"

#include <QComboBox>

namespace hostra {

namespace {

// Opens the fee window on a folio: setting its folio field loads it.
class FeeWindowLauncher final : public ChargesWindowLauncher {
public:
    void OpenCharges(const QString& folio, QWidget* owner) override
    {
        Q_UNUSED(owner);  // the fee window outlives every owner
        FyxxFrm& window = FyxxFrm::Instance();
        if (!folio.isEmpty())
            window.Jzh()->setEditText(folio);
        ShowOnScreen(&window);
    }
};

}  // namespace

void RegisterFolios(WindowRegistry& windows, ProtocolTreeStore& serverTree)
{
    // Check-in and room changes now enter their guests into the register,
    // and the registration form lists the open folios.
    static folios::FrontdeskFolioRegister folioRegister;
    SetFolioRegister(&folioRegister);
    // At each login: the postings the clerk left unconfirmed on folios
    // settled since, and the journal copies still owed.
    SetKeptLoginSettler(QStringLiteral("folios"), [](ProtocolApi& api, LoginState& login, ClockService& clock) {
        return folios::SettleFolioKeptAtLogin(api, login, clock);
    });
    // A keeper file moved aside at start names the journal copies it owed.
    SetHeldWriteNamer(QStringLiteral("folios"), folios::HeldJournalCopyName);
    JzhxxFrm::SetFolioTreeStore(&serverTree);
    // The one fee window: shown again, hidden, after it was closed; found
    // however it was opened (the check-in desk and the balance list hand
    // over to it), so that it is unloaded when its operator leaves.
    windows.registerWindow(
        QStringLiteral("FyxxFrm"), [](QWidget*) { return &FyxxFrm::Instance(); },
        []() -> QWidget* { return FyxxFrm::Loaded() ? &FyxxFrm::Instance() : nullptr; });
    windows.registerWindow(QStringLiteral("Jzhfrm"),
                           [&serverTree](QWidget* owner) { return new Jzhfrm(serverTree, owner); });
    windows.registerWindow(QStringLiteral("QdjzFrm"),
                           [](QWidget* owner) { return new QdjzFrm(Protocol(), JzhxxFrm::Instance(), owner); });
    windows.registerAction(QStringLiteral("Yecy_cmd_Click"), [](QWidget*) { Yecy_cmd_Click(); });
    static FeeWindowLauncher launcher;
    SetChargesLauncher(&launcher);
    windows.registerWindow(QStringLiteral("JztfFrm"), [](QWidget* owner) {
        auto* window = new JztfFrm(owner);
        // Each opening lists the open folios afresh.
        window->setAttribute(Qt::WA_DeleteOnClose);
        return window;
    });
    windows.registerWindow(QStringLiteral("YstjFrm"), [](QWidget* owner) {
        auto* window = new YstjFrm(owner);
        // Each opening runs the audit afresh.
        window->setAttribute(Qt::WA_DeleteOnClose);
        return window;
    });
}

}  // namespace hostra

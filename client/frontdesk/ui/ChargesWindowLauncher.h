// Opening the charges window on a folio, owned by the calling window. The
// folios subsystem binds its own launcher when it registers; until then the
// stand-in opens the main menu's entry for the charges window (a placeholder
// while that window is not part of the program), without the folio.
#pragma once

#include <QString>

class QWidget;

namespace hostra {

class ChargesWindowLauncher {
public:
    virtual ~ChargesWindowLauncher() = default;
    // Shows the charges window modeless on that folio number.
    virtual void OpenCharges(const QString& folio, QWidget* owner) = 0;
};

// The stand-in: MenuWindows().open("FyxxFrm", "费用签单", owner).
class MenuChargesLauncher final : public ChargesWindowLauncher {
public:
    void OpenCharges(const QString& folio, QWidget* owner) override;
};

// The program's launcher: the one last bound, else a MenuChargesLauncher.
// Binding nullptr restores the stand-in; a bound object must outlive its
// binding.
ChargesWindowLauncher& ChargesLauncher();
void SetChargesLauncher(ChargesWindowLauncher* launcher);

}  // namespace hostra

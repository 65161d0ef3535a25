// The room-price window "最新房价表": the PriceTable in its grid FjxxQd, the
// price source the front-desk windows read cell by cell (Rows, Cols,
// TextMatrix). One instance for the client, built once when first used: it
// shows the category as it was then.
//
// Closing it while it is shown only hides it; owners that unload ask
// RequestUnload, which is refused while the table is being built, hides a
// visible window and unloads a hidden, idle one.
#pragma once

#include "client/common/ui/WindowBusy.h"
#include "client/frontdesk/rules/PriceTable.h"

#include <QWidget>

namespace hostra {

class FlexGrid;
class ProtocolApi;

class Fjxxfrm : public QWidget {
    Q_OBJECT
public:
    // The instance, loaded (and its table built through the procedures
    // given, else Protocol()) on first use; not shown. A table whose read
    // got no answer is read again here, at the next use.
    static Fjxxfrm& Instance(ProtocolApi* api = nullptr);
    static bool Loaded();
    // Shows the window modeless, raised.
    static void ShowFor(QWidget* owner);
    // An owner unloading: true when the window was unloaded.
    static bool RequestUnload();

    explicit Fjxxfrm(ProtocolApi& api);
    ~Fjxxfrm() override;

    FlexGrid* FjxxQd() const { return m_fjxxQd; }
    const PriceTable& Table() const { return m_table; }
    bool Busy() const { return m_busy; }

    // Builds the table and sizes the window to it, inside the screen.
    void Form_Load();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void SizeToTable();

    ProtocolApi& m_api;
    PriceTable m_table;
    FlexGrid* m_fjxxQd = nullptr;
    WindowBusyFlag m_busy{this};
};

}  // namespace hostra

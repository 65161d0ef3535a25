// The folio register as the front desk uses it: entering a room's registered
// guests into their folios, taking a room out of a folio, the open folio
// numbers and where a folio number stands. The folios subsystem implements it
// and binds its own when it registers; until then the stand-in enters nothing
// and lists no folio.
#pragma once

#include <QString>
#include <QStringList>

namespace hostra {

// Where a folio number stands: in the register (open), never registered (a
// new folio), settled and out of the register (closed), or not known (the
// register could not be read).
enum class FolioStanding { Open, Unused, Closed, Unknown };

class FolioRegisterApi {
public:
    virtual ~FolioRegisterApi() = default;
    // Enters each complete guest block of the stay record (客人01..客人10)
    // into its folio under the room; the callers do not use the result.
    virtual int UpdateJzhByRmRec(const QString& stay, const QString& room) = 0;
    // Removes the room from the folio; nothing is reported.
    virtual void DelRmFromJzh(const QString& folio, const QString& room) = 0;
    // The open folio numbers, in the order the server lists them.
    virtual QStringList LoadJzhQd() = 0;
    // Where the folio stands now.
    virtual FolioStanding FolioStatus(const QString& folio) = 0;
};

// The stand-in: nothing is entered, no folio is listed.
class NoFolioRegister final : public FolioRegisterApi {
public:
    int UpdateJzhByRmRec(const QString&, const QString&) override { return 0; }
    void DelRmFromJzh(const QString&, const QString&) override {}
    QStringList LoadJzhQd() override { return {}; }
    FolioStanding FolioStatus(const QString&) override { return FolioStanding::Unused; }
};

// The program's register: the one last bound, else a NoFolioRegister.
// Binding nullptr restores the stand-in; a bound object must outlive its
// binding.
FolioRegisterApi& FolioRegister();
void SetFolioRegister(FolioRegisterApi* folios);

}  // namespace hostra

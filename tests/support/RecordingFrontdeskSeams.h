// Recording fakes of the front desk's seams to the folios subsystem: the
// folio register and the charges-window launcher. Header only, over the
// libraries their tests link (hostra_frontdesk).
#pragma once

#include "tests/support/RecordingFolioRegister.h"
#include "client/frontdesk/ui/ChargesWindowLauncher.h"

#include <QList>
#include <QPair>
#include <QPointer>
#include <QStringList>
#include <QWidget>

namespace hostra::test {

class RecordingChargesLauncher final : public ChargesWindowLauncher {
public:
    struct Opened {
        QString folio;
        QPointer<QWidget> owner;
    };
    QList<Opened> opened;

    RecordingChargesLauncher() { SetChargesLauncher(this); }
    ~RecordingChargesLauncher() override { SetChargesLauncher(nullptr); }

    void OpenCharges(const QString& folio, QWidget* owner) override { opened.append({folio, owner}); }
};

}  // namespace hostra::test

// Recording fakes of the front desk's seams to the folios subsystem: the
// folio register and the charges-window launcher. Header only, over the
// libraries their tests link (hostra_frontdesk).
#pragma once

#include "client/frontdesk/rules/FolioRegisterApi.h"
#include "client/frontdesk/ui/ChargesWindowLauncher.h"

#include <QList>
#include <QPair>
#include <QPointer>
#include <QStringList>
#include <QWidget>

namespace hostra::test {

class RecordingFolioRegister final : public FolioRegisterApi {
public:
    QList<QPair<QString, QString>> entered;  // (stay record, room)
    QList<QPair<QString, QString>> removed;  // (folio, room)
    QStringList folios;                      // what LoadJzhQd lists

    RecordingFolioRegister() { SetFolioRegister(this); }
    ~RecordingFolioRegister() override { SetFolioRegister(nullptr); }

    int UpdateJzhByRmRec(const QString& stay, const QString& room) override
    {
        entered.append({stay, room});
        return 0;
    }
    void DelRmFromJzh(const QString& folio, const QString& room) override { removed.append({folio, room}); }
    QStringList LoadJzhQd() override { return folios; }
};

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

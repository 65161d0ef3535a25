// What the registration sheet prints from a registration in progress: the
// data cells of its section 表芯, the room list and the first folio number.
// The window prints them into the stored format; nothing here is written.
#pragma once

#include "client/frontdesk/rules/RegistrationBuffer.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

namespace hostra {

struct RegistrationSheetData {
    bool empty = true;  // nothing to print: no check-in registration
    QString rooms;      // the buffer's rooms joined by ","
    QString folio;      // the first 结账号 of the buffer
    // (cell number, text) in print order.
    QList<QPair<int, QString>> cells;
    // The operation-log remark: the folio, ",", the room list.
    QString logRemark() const { return folio + QLatin1Char(',') + rooms; }
};

// The sheet's data: room list (cells 35, 39), date (37, 52), time (38),
// folio (34, 41), then the complete guests among the first two elements of
// the first room in slots 1 and 2, and cell 54 the 接待 of the last guest
// printed. A buffer of another driver counts as empty.
RegistrationSheetData BuildRegistrationSheet(const RegistrationBuffer& buffer, const QDateTime& now);

}  // namespace hostra

// The fee window's copy of the room-service details (RoomServiceDetailList):
// the item 客房服务明细信息 of XtsjLj & FwmxDb, one element per room-service
// category. It is read when the window loads and the categories changed in
// this run are written back when it closes; the others are left as the
// store holds them, so another terminal's changes to them survive.
#pragma once

#include "client/core/ProtocolApi.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace hostra::folios {

inline const QString kRoomServiceDetailItem = QStringLiteral("客房服务明细信息");
// The categories a write-back walks at most.
inline constexpr int kRoomServiceCategoryLimit = 2000;

// XtsjLj & FwmxDb.
QString RoomServiceDetailDb();

class RoomServiceDetailList {
public:
    // Reads the item. One that cannot be read (or whose answer is an error)
    // is held as empty and marked not loaded. Returns loaded().
    bool load(ProtocolApi& api);
    bool loaded() const { return m_loaded; }

    // The whole text and one category's details ("" when absent).
    const QString& text() const { return m_text; }
    QString value(const QString& category) const;
    // Changes one category's details; false (nothing changed) for a name
    // that cannot be a tag.
    bool setValue(const QString& category, const QString& value);
    // The categories whose details differ from what was read, in order.
    QStringList edited() const;

    // Writes each edited category whose details differ from what the store
    // holds now; a refused write creates the database and the item and is
    // sent once more. Nothing for a list that was not loaded. Returns the
    // number of categories that could not be written.
    int writeBack(ProtocolApi& api);

private:
    QString m_text;
    QHash<QString, QString> m_read;  // each category as read
    QStringList m_categories;        // categories read or set, in order
    bool m_loaded = false;
};

}  // namespace hostra::folios

// The rows of the folio view: one per top-level element of a folio's
// register record (or, for a closed folio, of its last snapshot), 基本信息
// first, each with the guest fields found inside it. The folio view shows
// them and the fee window takes its default guest and room from them.
#pragma once

#include "client/core/ProtocolApi.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace hostra::folios {

inline const QString kBasicInfoElement = QStringLiteral("基本信息");
// The top-level elements the rows take from one record, and the tags of one
// element that may add a column.
inline constexpr int kFolioViewElementLimit = 1000;
inline constexpr int kFolioViewColumnScan = 20;
// Columns of the rows the fee window reads.
inline constexpr int kViewLabelCol = 0;
inline constexpr int kViewGuestCol = 1;
inline constexpr int kViewPayingCol = 7;
inline constexpr int kViewPhotoCol = 8;

// "", 客人姓名, 证件号码, 散住, 入住时间, 入住日期, 预计离店, 付费客人, 人像照片.
const QStringList& FolioViewHeaders();

struct FolioViewTable {
    QStringList headers;       // the given ones, with the columns the record added behind them
    QList<QStringList> rows;   // one cell per header; column 0 the element's name
};

// The rows of the record, over the headers already shown (columns added by an
// earlier folio stay). An element whose value is empty gives no row. A tag of
// an element's value adds a column when no header bears its name and its
// value holds no "<"; a cell is the first element named like its header
// anywhere inside the element's value.
FolioViewTable FolioViewRows(const QString& record, const QStringList& headers = FolioViewHeaders());

// Where the rows of a folio come from.
enum class FolioSource {
    Register,  // the folio is open: its register record
    Snapshot,  // closed: its last 结账号基本信息 record
    None,      // neither: a number never used (or a closed folio without history)
    Failed,    // a read failed: nothing is known
};

struct FolioViewSource {
    FolioSource source = FolioSource::Failed;
    QString record;
    // "失效" for a folio that is not in the register, else "".
    QString tag() const;
};

// Reads the register record, else the last snapshot. An empty register
// record counts as missing. Looking for a snapshot leaves an empty database
// with the item 结账号基本信息 behind for a number never used.
FolioViewSource LoadFolioViewSource(ProtocolApi& api, const QString& folio);

// The guest and room proposed for new entries: the first row gives the
// guest, every later row of a paying guest (付费客人 above 0) replaces the
// guest, and the room with it when its label is a room number.
struct DefaultGuest {
    QString guest;
    QString room;
};
DefaultGuest FindDefaultGuest(const QList<QStringList>& rows);

}  // namespace hostra::folios

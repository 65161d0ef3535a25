/*
 * Turns a folio's tagged record into a table and picks a default guest and room from such rows.
 * The record comes from the register or, when the register has none or a blank one, from the
 * folio's last snapshot. Row building walks the record's top-level elements and lets the headers
 * grow as it goes, so short rows are filled up at the end. The default guest is then read by
 * column position, which ties it to the header order.
 */
#include "client/folios/rules/FolioViewRows.h"

#include "client/common/rules/ReadChecked.h"
#include "client/folios/rules/FolioPaths.h"
#include "client/folios/rules/FolioRegister.h"
#include "client/frontdesk/rules/FolioNumber.h"
#include "shared/text/ElementWalker.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"

namespace hostra::folios {

namespace {

struct TopElement {
    QString name;
    QString value;
};

// Names are trimmed but values are cut out as they stand, nested tags included. Repeated names
// stay separate entries, and the walk ends once `limit` elements are held.
QList<TopElement> TopElements(const QString& text, int limit)
{
    QList<TopElement> elements;
    tavo::ElementWalk walk;
    walk.trimNames = true;
    tavo::ForEachElement(
        QStringView(text), {},
        [&](const tavo::Element& e) {
            elements.append({e.name.toString(), text.mid(e.valueStart, e.valueEnd - e.valueStart)});
            return elements.size() < limit;
        },
        walk);
    return elements;
}

void AddRow(FolioViewTable& table, const TopElement& element)
{
    // Headers grow before the cells are taken, so a new column is already filled in the row that
    // brings it.
    for (const TopElement& tag : TopElements(element.value, kFolioViewColumnScan)) {
        if (!tag.name.isEmpty() && !table.headers.contains(tag.name) && !tag.value.contains(QLatin1Char('<')))
            table.headers.append(tag.name);
    }
    QStringList cells{element.name};
    for (int c = 1; c < table.headers.size(); ++c)
        cells.append(tavo::GetTagValue(element.value, table.headers.at(c)));
    table.rows.append(cells);
}

}  // namespace

const QStringList& FolioViewHeaders()
{
    // The order is bound to the kView...Col constants: the guest must stay at 1, the paying flag
    // at 7 and the photo at 8.
    static const QStringList headers{QString(),
                                     QStringLiteral("客人姓名"),
                                     QStringLiteral("证件号码"),
                                     QStringLiteral("散住"),
                                     QStringLiteral("入住时间"),
                                     QStringLiteral("入住日期"),
                                     QStringLiteral("预计离店"),
                                     QStringLiteral("付费客人"),
                                     QStringLiteral("人像照片")};
    return headers;
}

FolioViewTable FolioViewRows(const QString& record, const QStringList& headers)
{
    FolioViewTable table{headers, {}};
    if (table.headers.isEmpty())
        table.headers = FolioViewHeaders();
    const QList<TopElement> elements = TopElements(record, kFolioViewElementLimit);
    // 基本信息 leads whatever its place in the record.
    for (const TopElement& e : elements) {
        if (e.name == kBasicInfoElement) {
            if (!e.value.isEmpty())
                AddRow(table, e);
            // Only the first such element counts, even when empty; the loop below skips any
            // repeats.
            break;
        }
    }
    for (const TopElement& e : elements) {
        if (e.name != kBasicInfoElement && !e.value.isEmpty())
            AddRow(table, e);
    }
    // Rows built before a column was added get its cell too.
    for (QStringList& row : table.rows) {
        // If the second row raises the headers from 9 to 10, the first row still has 9 cells and
        // gets one empty cell here.
        while (row.size() < table.headers.size())
            row.append(QString());
    }
    return table;
}

QString FolioViewSource::tag() const
{
    return source == FolioSource::Register ? QString() : QStringLiteral("失效");
}

FolioViewSource LoadFolioViewSource(ProtocolApi& api, const QString& folio)
{
    if (!FolioNumber::valid(folio))
        return {FolioSource::None, {}};
    const CheckedRead registered = ReadChecked(api, FolioRegisterDb(), kRegisterItem, folio);
    // Going on to the snapshot after a failed read could show an open folio as closed.
    if (registered.outcome == ReadOutcome::Failed)
        return {FolioSource::Failed, {}};
    if (registered.outcome == ReadOutcome::Found && !tavo::TrimBlanks(registered.value).isEmpty())
        return {FolioSource::Register, registered.value};
    const CheckedRead snapshot = FolioRegister(api).LoadJzhLastRec(folio, kSnapshotItem);
    if (snapshot.outcome == ReadOutcome::Failed)
        return {FolioSource::Failed, {}};
    if (snapshot.outcome == ReadOutcome::Found && !tavo::TrimBlanks(snapshot.value).isEmpty())
        return {FolioSource::Snapshot, snapshot.value};
    return {FolioSource::None, {}};
}

DefaultGuest FindDefaultGuest(const QList<QStringList>& rows)
{
    DefaultGuest found;
    for (const QStringList& row : rows) {
        const QString label = row.value(kViewLabelCol);
        // With rows (基本信息, A, 1), (301, B, 0), (302, C, 1), A is taken without a room, B is passed
        // over, and C replaces A with room 302. A paying row whose label is no number changes the
        // guest but keeps the room found before.
        if (tavo::Val(row.value(kViewPayingCol)) > 0 || found.guest.isEmpty()) {
            found.guest = row.value(kViewGuestCol);
            if (tavo::Val(label) > 0)
                found.room = label;
        }
    }
    return found;
}

}  // namespace hostra::folios

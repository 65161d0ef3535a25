/*
 * Keeps a grid of recently used records in step with a stored list of their keys. Only keys are
 * read from the list, under two-digit labels; the contents are read afresh from the records' own
 * databases, with the grid's captions as tags. Load has to run first, since WriteBack writes
 * nothing unless the list could be read. Moving a key to the top reads its record before it
 * changes the grid, so a failed read leaves the rows alone.
 */
#include "client/partners/ui/RecentAccessList.h"

#include "client/common/rules/ReadChecked.h"
#include "client/common/rules/RecentList.h"
#include "client/common/rules/SettledWrite.h"
#include "client/common/ui/GridFit.h"
#include "client/common/ui/RecordGridIo.h"
#include "client/partners/rules/GroupCustomer.h"
#include "client/widgets/FlexGrid.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"

namespace hostra {

namespace {

// Serves both as the row's caption and as the tag of the key in the stored list, so row 3 is
// stored under "03"; another padding would no longer find lists already stored.
QString Label(int row)
{
    return QStringLiteral("%1").arg(row, 2, 10, QLatin1Char('0'));
}

}  // namespace

RecentAccessList::Storage RecentAccessList::CustomerStorage(const QString& userName)
{
    return {partners::CustomerRecentDatabase(), partners::CustomerRecentItem(userName), partners::kCustomerRecentKey,
            partners::CustomerDatabase(), partners::kCustomerItem, false, {}};
}

RecentAccessList::Storage RecentAccessList::OperatorStorage(const QString& userName, const QString& listName,
                                                            const QString& recordDatabase,
                                                            const QString& recordItem)
{
    return {RecentListDatabase(userName), kRecentListItem, listName, recordDatabase, recordItem, true, {}};
}

// Holds the grid by reference, so the grid has to outlive this object.
RecentAccessList::RecentAccessList(FlexGrid& grid, Storage storage) : m_grid(grid), m_storage(std::move(storage)) {}

void RecentAccessList::FillRow(int row, const QString& key, const QString& record)
{
    for (int col = 1; col < m_grid.Cols(); ++col)
        m_grid.SetTextMatrix(row, col, tavo::GetTagValue(record, m_grid.TextMatrix(0, col)));
    // A record that could not be read, or has no number field, still shows its key, so the row can
    // be opened and written back.
    if (m_grid.TextMatrix(row, 1).isEmpty())
        m_grid.SetTextMatrix(row, 1, key);
}

QString RecentAccessList::RecordDatabase(const QString& key) const
{
    return m_storage.recordDatabaseOf ? m_storage.recordDatabaseOf(key) : m_storage.recordDatabase;
}

void RecentAccessList::Load()
{
    ProtocolApi& api = Protocol();
    const Storage& s = m_storage;
    if (api.CreateDatabase(s.listDatabase) == 0)
        api.CreateItem(s.listDatabase, s.listItem, QString());
    const CheckedRead list = ReadChecked(api, s.listDatabase, s.listItem, s.listKey);
    // A list that does not exist yet counts as loaded, so the first WriteBack can create it; only
    // a failed read bars writing.
    m_loaded = list.outcome != ReadOutcome::Failed;
    m_grid.SetRows(1);
    for (int i = 1; i <= kRecentListMax && list.outcome == ReadOutcome::Found; ++i) {
        const QString key = tavo::GetTagValue(list.value, Label(i)).trimmed();
        if (key.isEmpty())
            break;
        // A key that is no valid tag name or names no database keeps this value and is dropped
        // like a record that is gone.
        CheckedRead record{ReadOutcome::Missing, {}};
        const QString database = RecordDatabase(key);
        if (tavo::IsValidTagName(key) && !database.isEmpty())
            record = ReadChecked(api, database, s.recordItem, key);
        // A failed read does not end here but keeps its row with the key alone, so a passing fault
        // does not cost the entry its place when the list is written back.
        if (record.outcome == ReadOutcome::Missing)
            continue;
        // Numbered by the grid, not by the stored label: with A, B and C stored and B gone, C
        // moves up to row 2.
        const int row = m_grid.Rows();
        m_grid.SetRows(row + 1);
        m_grid.SetTextMatrix(row, 0, Label(row));
        FillRow(row, key, record.outcome == ReadOutcome::Found ? record.value : QString());
    }
    AutoFitGrid(m_grid);
}

bool RecentAccessList::MoveToTop(const QString& key)
{
    return Refresh(key, true);
}

bool RecentAccessList::MoveToTopInPlace(const QString& key)
{
    return Refresh(key, false);
}

bool RecentAccessList::Refresh(const QString& key, bool addRows)
{
    const QString database = RecordDatabase(key);
    if (!tavo::IsValidTagName(key) || database.isEmpty())
        return false;
    const CheckedRead record = ReadChecked(Protocol(), database, m_storage.recordItem, key);
    if (record.outcome != ReadOutcome::Found)
        return false;
    int target = 0;
    // Searches from the bottom, so of two rows with the same key the lower one is replaced and the
    // upper one stays.
    for (int row = m_grid.Rows() - 1; row >= 1 && target == 0; --row) {
        if (m_grid.TextMatrix(row, 1) == key)
            target = row;
    }
    // A grid of captions only has no row to reuse: the header stays.
    if (target == 0 && (addRows ? m_grid.Rows() < kRecentListMax + 1 : m_grid.Rows() < 2)) {
        const int row = m_grid.Rows();
        m_grid.SetRows(row + 1);
        m_grid.SetTextMatrix(row, 0, Label(row));
    }
    // No row holds the key and none was added, so the last row, the one used longest ago, is given
    // up.
    if (target == 0)
        target = m_grid.Rows() - 1;
    // Runs from the bottom up so that each row is copied before it is overwritten. With A, B, C
    // and C reopened, row 3 takes B, row 2 takes A and row 1 is then filled with C. Column 0 is
    // left out, so the labels stay in order.
    for (int row = target; row >= 2; --row) {
        for (int col = 1; col < m_grid.Cols(); ++col)
            m_grid.SetTextMatrix(row, col, m_grid.TextMatrix(row - 1, col));
    }
    FillRow(1, key, record.value);
    AutoFitGrid(m_grid);
    m_grid.SetRow(1);
    m_grid.SetCol(1);
    m_grid.SetRowSel(1);
    m_grid.SetColSel(m_grid.Cols() - 1);
    return true;
}

void RecentAccessList::WriteBack()
{
    // After a failed read the grid does not show what is stored, and writing it would replace the
    // list with a shorter one.
    if (!m_loaded)
        return;
    if (m_storage.operatorList) {
        SaveRecentList(Protocol(), CurrentLogin(), m_grid, m_storage.listKey);
        return;
    }
    m_grid.SetBusy(true);
    QString text;
    for (int row = 1; row < m_grid.Rows() && row <= kRecentListMax; ++row) {
        const QString key = m_grid.TextMatrix(row, 1);
        // Ends at the first blank row, as Load ends at the first empty label; a key below a gap
        // would not be read back.
        if (key.isEmpty())
            break;
        text = tavo::ClientTag::SetTagValue(text, Label(row), tavo::SanitizeFieldText(key));
    }
    // Nothing is told of the list: a write whose answer was lost is read
    // back, and one refused gets its second try, as every write.
    WriteSettled(Protocol(), m_storage.listDatabase, m_storage.listItem, m_storage.listKey, text);
    m_grid.SetBusy(false);
}

}  // namespace hostra

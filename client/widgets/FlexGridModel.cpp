/*
 * Stores a grid's texts, looks and hidden row data in parallel per-row vectors and serves them to
 * Qt's item views. Callers address cells in grid coordinates; when there is a fixed row, grid row
 * 0 goes out through headerData and the other rows through data, one Qt row lower. Changes of size
 * or fixed counts are bracketed by Qt's insert, remove or reset calls, while changes of content
 * pass through dataChanged and headerDataChanged. The three row vectors must keep the same length,
 * since methods check a row against Rows() alone and then index any of them.
 */
#include "client/widgets/FlexGridModel.h"

#include "shared/text/CellOrder.h"

#include <QGuiApplication>
#include <QPalette>
#include <algorithm>
#include <numeric>

namespace hostra {

namespace {

using tavo::ReadsAsNumber;

// Codes 0 to 8 run down the vertical positions first: code / 3 picks the horizontal part and code
// % 3 the vertical one. Code 7 gives 7 / 3 = 2 (right) and 7 % 3 = 1 (centre). Codes outside that
// range depend on the cell's text, so one column can mix both sides.
Qt::Alignment AlignmentOf(int code, const QString& text)
{
    if (code < 0 || code > 8)
        return Qt::AlignVCenter | (ReadsAsNumber(text) ? Qt::AlignRight : Qt::AlignLeft);
    static const Qt::Alignment horizontal[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    static const Qt::Alignment vertical[] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};
    return horizontal[code / 3] | vertical[code % 3];
}

}  // namespace

FlexGridModel::FlexGridModel(QObject* parent) : QAbstractTableModel(parent) {}

void FlexGridModel::SetRows(int rows)
{
    rows = std::max(rows, 0);
    // Read before the resize, because Rows() is the size of m_cells and changes with it.
    const int old = Rows();
    if (rows == old)
        return;
    if (rows > old) {
        // Qt wants the first and last new row in its own coordinates. Growing from 2 to 5 rows
        // with a header announces Qt rows 1 to 3.
        beginInsertRows(QModelIndex(), ToModelRow(old), ToModelRow(rows - 1));
        m_cells.resize(size_t(rows), std::vector<QString>(size_t(m_cols)));
        m_look.resize(size_t(rows));
        m_rowData.resize(size_t(rows));
        endInsertRows();
        return;
    }
    // Cutting into the fixed rows also changes m_fixedRows, and at 0 rows the header goes too,
    // which shifts the row mapping. A plain row removal can't express that, so the model is reset.
    if (rows < m_fixedRows) {
        beginResetModel();
        m_cells.resize(size_t(rows));
        m_look.resize(size_t(rows));
        m_rowData.resize(size_t(rows));
        m_fixedRows = rows;
        endResetModel();
        emit FixedChanged();
        return;
    }
    beginRemoveRows(QModelIndex(), ToModelRow(rows), ToModelRow(old - 1));
    m_cells.resize(size_t(rows));
    m_look.resize(size_t(rows));
    m_rowData.resize(size_t(rows));
    endRemoveRows();
}

void FlexGridModel::SetCols(int cols)
{
    cols = std::max(cols, 0);
    const int old = m_cols;
    if (cols == old)
        return;
    const auto resize = [&] {
        for (auto& row : m_cells)
            row.resize(size_t(cols));
        // Looks are keyed by column, so shortening the text rows doesn't touch them. Left in
        // place, an old colour would show up again once the column was added back.
        for (auto& row : m_look)
            row.removeIf([cols](const auto& cell) { return cell.key() >= cols; });
        // Surviving columns keep their width and alignment; only new ones get the defaults.
        m_colWidth.resize(size_t(cols), kDefaultColWidth);
        m_colAlignment.resize(size_t(cols), kAlignGeneral);
        m_cols = cols;
    };
    if (cols > old) {
        beginInsertColumns(QModelIndex(), old, cols - 1);
        resize();
        endInsertColumns();
    } else {
        beginRemoveColumns(QModelIndex(), cols, old - 1);
        resize();
        endRemoveColumns();
    }
    // Comes after the removal has ended: SetFixedCols clamps against the new m_cols and runs a
    // model reset of its own, which must not nest inside the removal.
    if (m_fixedCols > cols)
        SetFixedCols(cols);
}

void FlexGridModel::SetFixedRows(int rows)
{
    rows = std::clamp(rows, 0, Rows());
    if (rows == m_fixedRows)
        return;
    // Going from 0 to 1 fixed row turns grid row 0 into the header, so 5 grid rows become 4 Qt
    // rows and each index means another row. Between 1 and 2 the mapping stays, but the flags and
    // colours of cells change.
    beginResetModel();
    m_fixedRows = rows;
    endResetModel();
    emit FixedChanged();
}

void FlexGridModel::SetFixedCols(int cols)
{
    cols = std::clamp(cols, 0, m_cols);
    if (cols == m_fixedCols)
        return;
    beginResetModel();
    m_fixedCols = cols;
    endResetModel();
    emit FixedChanged();
}

QString FlexGridModel::TextMatrix(int row, int col) const
{
    if (row < 0 || row >= Rows() || col < 0 || col >= m_cols)
        return QString();
    return m_cells[size_t(row)][size_t(col)];
}

void FlexGridModel::SetTextMatrix(int row, int col, const QString& text)
{
    if (row < 0 || row >= Rows() || col < 0 || col >= m_cols)
        return;
    QString& cell = m_cells[size_t(row)][size_t(col)];
    if (cell == text)
        return;
    cell = text;
    // The header row has no Qt index (it would be row -1), so its change is announced as a header
    // section instead.
    if (row < HeaderRows()) {
        emit headerDataChanged(Qt::Horizontal, col, col);
    } else {
        const QModelIndex i = index(ToModelRow(row), col);
        emit dataChanged(i, i);
    }
}

void FlexGridModel::SetRowTexts(int row, const QStringList& texts)
{
    if (row < 0 || row >= Rows())
        return;
    auto& cells = m_cells[size_t(row)];
    // Texts beyond the last column are ignored; the row never grows wider than m_cols.
    for (int c = 0; c < m_cols; ++c)
        cells[size_t(c)] = c < texts.size() ? texts[c] : QString();
    EmitRowsChanged(row, row);
}

QStringList FlexGridModel::RowTexts(int row) const
{
    if (row < 0 || row >= Rows())
        return QStringList(m_cols);
    const auto& cells = m_cells[size_t(row)];
    return QStringList(cells.begin(), cells.begin() + m_cols);
}

QList<QStringList> FlexGridModel::Texts() const
{
    QList<QStringList> rows;
    rows.reserve(Rows());
    for (int r = 0; r < Rows(); ++r)
        rows.append(RowTexts(r));
    return rows;
}

void FlexGridModel::Clear()
{
    for (auto& row : m_cells)
        std::fill(row.begin(), row.end(), QString());
    for (auto& row : m_look)
        row.clear();
    std::fill(m_rowData.begin(), m_rowData.end(), QString());
    // On a grid without rows the range is 0 to -1, which EmitRowsChanged ignores.
    EmitRowsChanged(0, Rows() - 1);
}

QString FlexGridModel::RowData(int row) const
{
    return row >= 0 && row < Rows() ? m_rowData[size_t(row)] : QString();
}

void FlexGridModel::SetRowData(int row, const QString& data)
{
    if (row >= 0 && row < Rows())
        m_rowData[size_t(row)] = data;
}

QColor FlexGridModel::CellBackColor(int row, int col) const
{
    if (row < 0 || row >= Rows() || col < 0 || col >= m_cols)
        return QColor();
    return m_look[size_t(row)].value(col).back;
}

void FlexGridModel::SetCellBackColor(int row, int col, const QColor& colour)
{
    ChangeLook(row, col, [&colour](CellLook& look) { look.back = colour.isValid() ? colour : QColor(); });
}

// Works on a copy of the look, or on a plain one if the cell has none, and then stores or removes
// it. This keeps the hash down to cells that have a colour or picture, and lets the colour and
// picture setters each leave the other's value alone.
void FlexGridModel::ChangeLook(int row, int col, const std::function<void(CellLook&)>& change)
{
    if (row < 0 || row >= Rows() || col < 0 || col >= m_cols)
        return;
    auto& cells = m_look[size_t(row)];
    CellLook look = cells.value(col);
    change(look);
    if (look.isPlain())
        cells.remove(col);
    else
        cells.insert(col, look);
    EmitRowsChanged(row, row);
}

QIcon FlexGridModel::CellPicture(int row, int col) const
{
    if (row < 0 || row >= Rows() || col < 0 || col >= m_cols)
        return QIcon();
    return m_look[size_t(row)].value(col).picture;
}

void FlexGridModel::SetCellPicture(int row, int col, const QIcon& picture)
{
    ChangeLook(row, col, [&picture](CellLook& look) { look.picture = picture; });
}

int FlexGridModel::ColWidth(int col) const
{
    return col >= 0 && col < m_cols ? m_colWidth[size_t(col)] : 0;
}

QList<int> FlexGridModel::ColWidths() const
{
    return QList<int>(m_colWidth.begin(), m_colWidth.begin() + m_cols);
}

void FlexGridModel::SetColWidth(int col, int twips)
{
    if (col < 0 || col >= m_cols)
        return;
    // Replaced before the comparison, so a negative width on a column already at the default emits
    // nothing.
    if (twips < 0)
        twips = kDefaultColWidth;
    if (m_colWidth[size_t(col)] == twips)
        return;
    m_colWidth[size_t(col)] = twips;
    emit ColWidthChanged(col);
}

int FlexGridModel::ColAlignment(int col) const
{
    return col >= 0 && col < m_cols ? m_colAlignment[size_t(col)] : kAlignGeneral;
}

void FlexGridModel::SetColAlignment(int col, int alignment)
{
    if (col < 0 || col >= m_cols || m_colAlignment[size_t(col)] == alignment)
        return;
    m_colAlignment[size_t(col)] = alignment;
    // With no Qt rows, index(0, col) would be invalid and there is nothing to repaint.
    if (rowCount() > 0)
        emit dataChanged(index(0, col), index(rowCount() - 1, col), {Qt::TextAlignmentRole});
}

// Sorts a list of row offsets by keys built once per row, then moves texts, looks and row data in
// that order. Fixed rows inside the range are sorted like the rest, so the caller must leave them
// out.
void FlexGridModel::SortRows(int first, int last, int col, int mode)
{
    first = std::max(first, 0);
    last = std::min(last, Rows() - 1);
    if (mode < 1 || mode > 6 || col < 0 || col >= m_cols || last <= first)
        return;
    const size_t n = size_t(last - first + 1);
    std::vector<tavo::CellSortKey> keys;
    keys.reserve(n);
    for (size_t i = 0; i < n; ++i)
        keys.push_back(tavo::MakeCellSortKey(m_cells[size_t(first) + i][size_t(col)], mode));
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), size_t(0));
    const bool descending = mode % 2 == 0;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const int c = tavo::CompareCellSortKeys(keys[a], keys[b], mode);
        // Descending flips the comparison rather than reversing the result, so equal rows keep
        // their order. Texts 10, 9, 10 in mode 2 give offsets 0, 2, 1; reversing the ascending 1,
        // 0, 2 would swap the two tens.
        return descending ? c > 0 : c < 0;
    });
    std::vector<std::vector<QString>> sorted;
    std::vector<QHash<int, CellLook>> looks;
    std::vector<QString> data;
    sorted.reserve(n);
    looks.reserve(n);
    data.reserve(n);
    // Rows are gathered in temporary vectors first, since writing straight into place would
    // overwrite rows still to be moved.
    for (const size_t i : order) {
        sorted.push_back(std::move(m_cells[size_t(first) + i]));
        looks.push_back(std::move(m_look[size_t(first) + i]));
        data.push_back(std::move(m_rowData[size_t(first) + i]));
    }
    std::move(sorted.begin(), sorted.end(), m_cells.begin() + first);
    std::move(looks.begin(), looks.end(), m_look.begin() + first);
    std::move(data.begin(), data.end(), m_rowData.begin() + first);
    EmitRowsChanged(first, last);
}

// With 4 rows, row 1 deleted and keptCol 0, rows 1 and 2 take over the cells of rows 2 and 3,
// while column 0 keeps its first three texts and loses the fourth. This suits a column whose
// content belongs to the position, not to the record.
void FlexGridModel::DeleteRowKeeping(int row, int keptCol)
{
    const int rows = Rows();
    if (row < 0 || row >= rows)
        return;
    for (int r = row; r < rows - 1; ++r) {
        // Row data follows the record whatever keptCol is.
        m_rowData[size_t(r)] = std::move(m_rowData[size_t(r) + 1]);
        for (int c = 0; c < m_cols; ++c) {
            if (c == keptCol)
                continue;
            m_cells[size_t(r)][size_t(c)] = std::move(m_cells[size_t(r) + 1][size_t(c)]);
            // A cell without a look must clear the one above it, or the deleted row's colour would
            // stay behind.
            const auto below = m_look[size_t(r) + 1].constFind(c);
            if (below != m_look[size_t(r) + 1].cend())
                m_look[size_t(r)].insert(c, *below);
            else
                m_look[size_t(r)].remove(c);
        }
    }
    // Deleting the last row makes this range empty, and only the removal in SetRows is announced.
    EmitRowsChanged(row, rows - 2);
    SetRows(rows - 1);
}

void FlexGridModel::EmitRowsChanged(int firstGridRow, int lastGridRow)
{
    if (lastGridRow < firstGridRow || m_cols == 0)
        return;
    if (firstGridRow < HeaderRows())
        emit headerDataChanged(Qt::Horizontal, 0, m_cols - 1);
    // With a header, grid row 0 maps to -1 and is raised to 0. If it is the only row in the range,
    // bottom stays -1 and no dataChanged follows.
    const int top = std::max(ToModelRow(firstGridRow), 0);
    const int bottom = ToModelRow(lastGridRow);
    if (bottom >= top)
        emit dataChanged(index(top, 0), index(bottom, m_cols - 1));
}

int FlexGridModel::rowCount(const QModelIndex& parent) const
{
    // Qt expects a table to report no children below a valid index.
    return parent.isValid() ? 0 : Rows() - HeaderRows();
}

int FlexGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_cols;
}

QVariant FlexGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const int row = ToGridRow(index.row());
    const int col = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return TextMatrix(row, col);
    case Qt::TextAlignmentRole:
        return int(AlignmentOf(ColAlignment(col), TextMatrix(row, col)));
    case Qt::BackgroundRole:
        // Fixed cells take the button colour even if they have a back colour of their own; that
        // colour stays stored and shows once the cell is no longer fixed.
        if (IsFixed(row, col))
            return QGuiApplication::palette().button();
        if (const QColor own = CellBackColor(row, col); own.isValid())
            return own;
        return QVariant();
    case Qt::DecorationRole:
        if (const QIcon picture = CellPicture(row, col); !picture.isNull())
            return picture;
        return QVariant();
    case Qt::ForegroundRole:
        // Fixed cells are not enabled (so never selected), but read as normal text.
        if (IsFixed(row, col))
            return QGuiApplication::palette().buttonText();
        return QVariant();
    default:
        return QVariant();
    }
}

QVariant FlexGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && HeaderRows() > 0)
        return TextMatrix(0, section);
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return ToGridRow(section);
    return QVariant();
}

Qt::ItemFlags FlexGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid() || IsFixed(ToGridRow(index.row()), index.column()))
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

}  // namespace hostra

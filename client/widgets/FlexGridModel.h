// The text matrix behind a FlexGrid: Rows x Cols cells, fixed rows and
// columns included, with the per-column width (twips) and alignment.
//
// Two coordinate systems meet here:
//  - grid coordinates (Rows, TextMatrix, ...): row 0 is the first row of the
//    matrix, whatever is fixed; every caller of the grid uses these;
//  - Qt model coordinates (rowCount, data, ...): what the QTableView sees.
//    With FixedRows >= 1, grid row 0 is served as the horizontal header and
//    Qt row i is grid row i + 1; with FixedRows 0 they are the same.
// Cells are plain QStrings in row vectors: no item object per cell, since
// result grids reach tens of thousands of rows.
#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QIcon>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace hostra {

class FlexGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Width of a column that nobody sized yet, in twips.
    static constexpr int kDefaultColWidth = 1200;
    // ColAlignment values: 0..8 are left/centre/right x top/centre/bottom
    // (left-top, left-centre, left-bottom, centre-top, ...); 9 is general:
    // numbers to the right, other text to the left.
    static constexpr int kAlignGeneral = 9;

    explicit FlexGridModel(QObject* parent = nullptr);

    int Rows() const { return int(m_cells.size()); }
    // Adds empty rows at the end or drops rows from the end; FixedRows is
    // lowered when it would exceed the new count.
    void SetRows(int rows);
    int Cols() const { return m_cols; }
    void SetCols(int cols);
    int FixedRows() const { return m_fixedRows; }
    void SetFixedRows(int rows);  // clamped to 0..Rows
    int FixedCols() const { return m_fixedCols; }
    void SetFixedCols(int cols);  // clamped to 0..Cols

    // Out-of-range cells read as "" and ignore writes.
    QString TextMatrix(int row, int col) const;
    void SetTextMatrix(int row, int col, const QString& text);
    // Replaces the texts of one row from column 0 on (missing ones become "").
    void SetRowTexts(int row, const QStringList& texts);
    // The Cols texts of one row ("" each for a row outside the grid), and of
    // every row: the rows the shared rules take (row 0 the captions).
    QStringList RowTexts(int row) const;
    QList<QStringList> Texts() const;
    // Empties every cell and drops every cell colour and row data; sizes stay.
    void Clear();

    // The classic RowData: a hidden text kept with a row ("" for a new row).
    // It moves with its row when rows are sorted or deleted.
    QString RowData(int row) const;
    void SetRowData(int row, const QString& data);

    // A cell's own back colour (the classic CellBackColor); an invalid colour
    // is the grid's default. Colours move with their rows when rows are
    // sorted or deleted.
    QColor CellBackColor(int row, int col) const;
    void SetCellBackColor(int row, int col, const QColor& colour);
    // A cell's picture (the classic CellPicture), shown beside its text in
    // fixed cells too; a null icon removes it. Pictures move with their rows
    // like the colours.
    QIcon CellPicture(int row, int col) const;
    void SetCellPicture(int row, int col, const QIcon& picture);

    // Twips; a negative width restores the default; 0 hides the column.
    int ColWidth(int col) const;
    void SetColWidth(int col, int twips);
    // Every column's width, in order.
    QList<int> ColWidths() const;
    int ColAlignment(int col) const;
    void SetColAlignment(int col, int alignment);

    // Stable sort of rows first..last (whole rows move) by the texts of column
    // col. Modes: 1/2 generic ascending/descending (cells that read as numbers
    // first, by value; the others by their GBK bytes, case-sensitive),
    // 3/4 numeric by VB's Val, 5/6 text ignoring case. Other modes do nothing.
    void SortRows(int first, int last, int col, int mode);

    // Moves the cells of rows row+1.. up by one, except those of keptCol
    // (negative: every column moves), and drops the last row.
    void DeleteRowKeeping(int row, int keptCol);

    // Grid row <-> Qt model row.
    int HeaderRows() const { return m_fixedRows > 0 ? 1 : 0; }
    int ToGridRow(int modelRow) const { return modelRow + HeaderRows(); }
    int ToModelRow(int gridRow) const { return gridRow - HeaderRows(); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    void ColWidthChanged(int col);
    // FixedRows or FixedCols changed (after the model reset that goes with it).
    void FixedChanged();

private:
    bool IsFixed(int gridRow, int col) const { return gridRow < m_fixedRows || col < m_fixedCols; }
    void EmitRowsChanged(int firstGridRow, int lastGridRow);
    // What a cell shows besides its text.
    struct CellLook {
        QColor back;
        QIcon picture;
        bool isPlain() const { return !back.isValid() && picture.isNull(); }
    };
    // Changes one cell's look; a look with nothing left is dropped.
    void ChangeLook(int row, int col, const std::function<void(CellLook&)>& change);

    std::vector<std::vector<QString>> m_cells;
    // Per row, the columns that have a colour or picture of their own (most
    // have none).
    std::vector<QHash<int, CellLook>> m_look;
    std::vector<QString> m_rowData;
    int m_cols = 0;
    int m_fixedRows = 0;
    int m_fixedCols = 0;
    std::vector<int> m_colWidth;
    std::vector<int> m_colAlignment;
};

}  // namespace hostra

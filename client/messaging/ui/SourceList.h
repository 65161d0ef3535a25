// The source list of the bulk-messaging windows: an address list in a grid
// (SrcList) whose column titles are field names, with its file box (TxtFile,
// LocateFile), its counters (TxtLine, TxtLen) and, in the SMS window, the
// separator box of delimited files (SepFlg) and the title box (Bt). Row 0
// holds the titles, rows 1.. the addressees; column 0 holds data.
//
// Both windows use the same widget; what differs is in the settings. The
// list is edited by keys only (the grid has no edit box), is never saved,
// and fills message templates ("{联系人}") row by row.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace hostra {

class FlexGrid;

struct SourceListSettings {
    // LocateFile reads a delimited list file cut at SepFlg's separator and
    // titles the columns from Bt's entries; otherwise it picks a fixed-width
    // text file to load as Enter in TxtFile does.
    bool delimitedFiles = false;
    // The title box Bt, which also names the standard titles.
    bool titleBox = false;
    // TxtLen shows the longest value of a column whose title was clicked.
    bool lengthCounter = false;
    // TxtLine counts the selected rows on mouse actions in the list.
    bool selectionCount = false;

    static SourceListSettings ForSms();
    static SourceListSettings ForEmail();
};

class SourceList : public QWidget {
    Q_OBJECT
public:
    explicit SourceList(const SourceListSettings& settings, QWidget* parent = nullptr);

    const SourceListSettings& Settings() const { return m_settings; }
    QLineEdit* TxtFile() const { return m_txtFile; }
    QPushButton* LocateFile() const { return m_locateFile; }
    QComboBox* SepFlg() const { return m_sepFlg; }  // nullptr without delimited files
    QComboBox* Bt() const { return m_bt; }          // nullptr without the title box
    QLabel* TxtLine() const { return m_txtLine; }
    QLabel* TxtLen() const { return m_txtLen; }     // nullptr without the length counter
    FlexGrid* SrcList() const { return m_srcList; }

    // The template filled from one row: "{title}" becomes the row's cell of
    // each column titled so (the grid layer's ExpandTemplate).
    QString Expand(const QString& tmpl, int row) const;
    // The selected rows, top to bottom (current row to selection end row).
    int FirstTargetRow() const;
    int LastTargetRow() const;

public slots:
    // Enter and Esc in TxtFile.
    void LoadTxtFile();
    void ClearList();
    void LocateFile_Click();
    void SrcList_Click();
    void SrcList_KeyPress(int key);
    // The selection count in TxtLine.
    void SelectionCount();
    void Bt_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FitColumns();
    QStringList StandardTitles() const;

    SourceListSettings m_settings;
    QLineEdit* m_txtFile;
    QPushButton* m_locateFile;
    QComboBox* m_sepFlg = nullptr;
    QComboBox* m_bt = nullptr;
    QLabel* m_txtLine;
    QLabel* m_txtLen = nullptr;
    FlexGrid* m_srcList;
    bool m_mouseDown = false;
};

// The cell editor's text step for the current cell (row, col) of a list:
// writes the key's new text (client/messaging/rules/CellEditKey.h) into the
// cell; Ctrl+V appends the clipboard's text, Ctrl+C puts the cell's text on
// the clipboard.
void ApplyCellKey(FlexGrid& grid, int row, int col, int key);

// The brace check of a template box, run on every change and when the box
// gets the focus: while a placeholder brace is open the list-building button
// is disabled and the length label (when there is one) shows "{}"; otherwise
// the button is enabled and the label shows the length of the literal text.
void ApplyTemplateBraces(const QString& text, QWidget* button, QLabel* length);

}  // namespace hostra

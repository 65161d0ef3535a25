// The print dialog: offers the pages the preview counted, prints the chosen
// range and shows its progress. Unloading it, however it happens, sets
// PrtStopFlag, which stops a print run at its next page mark.
// Control names follow the window's design: tPag, sPag, ePag, Command1,
// Command3, Command4, tBar (the progress bar's frame), pBar (the growing bar).
#pragma once

#include <QDialog>

class QComboBox;
class QFrame;
class QLineEdit;
class QPushButton;

namespace hostra {

class PrtPageSink;

class PrtSet : public QDialog {
    Q_OBJECT
public:
    static PrtSet* loaded();
    // Loads the dialog when it is not loaded, filled from the preview's pages
    // with the whole job chosen.
    static PrtSet& load();
    static void unload();

    QLineEdit* tPag() const { return m_tPag; }
    QComboBox* sPag() const { return m_sPag; }
    QComboBox* ePag() const { return m_ePag; }
    QPushButton* Command1() const { return m_command1; }
    QPushButton* Command3() const { return m_command3; }
    QPushButton* Command4() const { return m_command4; }
    QFrame* tBar() const { return m_tBar; }
    QFrame* pBar() const { return m_pBar; }

    // Prints the pages from sPag to ePag on the program's printer, or into
    // the sink; a first page above the last prints nothing. The run unloads
    // the dialog when it ends.
    void Command1_Click();
    void Command1_Click(PrtPageSink& sink);
    // Narrows the range to the page the preview shows.
    void Command4_Click();
    // The printer set-up; cancelling changes nothing.
    void Command3_Click();

    ~PrtSet() override;

public slots:
    void done(int result) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    PrtSet();
    void fillPages();
    // The last page is pulled up to the first, never the first down.
    void keepRangeInOrder();
    void print(PrtPageSink* sink);

    QLineEdit* m_tPag;
    QComboBox* m_sPag;
    QComboBox* m_ePag;
    QPushButton* m_command1;
    QPushButton* m_command3;
    QPushButton* m_command4;
    QFrame* m_tBar;
    QFrame* m_pBar;
};

// The printer set-up of the preview and the print dialog: the operator
// chooses the program's printer (or a PDF file when none is installed);
// cancelling or a failure changes nothing.
void ShowPrtPrinterSetup(QWidget* parent);

}  // namespace hostra

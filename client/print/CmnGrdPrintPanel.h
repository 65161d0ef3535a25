// The print, print-settings and save buttons of the result window CmnGrd and
// the settings they read from its panel PrtPar. The window cannot use the
// print library, so Install() attaches this to every new result window
// through CmnGrd's attach hook; the program calls it at start-up.
#pragma once

#include "client/print/PrtGrid.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLineEdit;
class QWidget;

namespace hostra {

class CmnGrd;
class FlexGridModel;

// What a print job of the result window reads from its panel.
struct CmnGrdPrintSettings {
    float paperWidth = 21, paperHeight = 28;                         // wd, ht
    float marginLeft = 1.5f, marginRight = 1.0f, marginTop = 1.5f, marginBottom = 1.0f;  // lm, rm, tm, bm
    QString title;                                                   // Bt
    QString titleFont;                                               // font3
    float titleSize = 12;                                            // fsiz3
    bool titleBold = true;                                           // fbld
    float bottomGap = 0.5f;                                          // Bgap
    QString headFont;                                                // font1
    float headSize = 10;                                             // fsiz1
    int headLineWidth = 2;                                           // lw1
    QString bodyFont;                                                // font2
    float bodySize = 8;                                              // fsiz2
    int bodyLineWidth = 1;                                           // lw2
    bool fit = false;                                                // AutoAdj
    QString headText;                                                // ym
    QString footText;                                                // yj
    QStringList alignList;                                           // AligList's entries
};

// How a job ended: the pages written and, when a page call left its row
// where it was, that page (0 when none did).
struct GridPrintOutcome {
    int pages = 0;
    int failedPage = 0;
};

// Writes the job into the print buffer: opens it on the settings' paper with
// their margins, then per page the head text, the title at (1.0, 0.5), one
// page of the view through `printer` and the foot "第p页" (with the foot text
// on the left when there is one). Stops once the next row reaches `rows`, or
// after a page whose call did not move the row, so no page repeats.
// `progress` gets the next row and the page after every completed page.
GridPrintOutcome WriteGridPrintJob(const CmnGrdPrintSettings& settings, const FlexGridModel& view, int rows,
                                   const PrtGridPrinter& printer,
                                   const std::function<void(int nextRow, int page)>& progress);

class CmnGrdPrintPanel : public QObject {
    Q_OBJECT
public:
    // Attaches a panel to every result window created from now on.
    static void Install();
    // The panel of a window, or nullptr.
    static CmnGrdPrintPanel* Of(const CmnGrd& window);

    explicit CmnGrdPrintPanel(CmnGrd& window);

    // The settings as the panel's controls hold them now.
    CmnGrdPrintSettings Settings() const;

    // Loads the printer fonts into the three font lists once, then shows or
    // hides the panel.
    void PrtSet_Click();
    // Prints the view and shows the preview.
    void Print_cmd_Click();
    // Saves the view as a text file in the layout SepFlg names.
    void FileSave_Click();

    // Test seams: the two grid printers the print button chooses from (empty
    // functions restore PrintPrtGrid and PrintPrtGridFit), and the message
    // window's DispMsg and PopupMsg (empty functions restore the real ones).
    static void SetGridPrintersForTests(PrtGridPrinter plain, PrtGridPrinter fit);
    using DispMsgCall = std::function<void(const QString& message, int seconds, const QString& prompt)>;
    using PopupMsgCall = std::function<void(QWidget* owner, const QString& style, const QString& message,
                                            const QString& seconds, const QString& title)>;
    static void SetNoticesForTests(DispMsgCall dispMsg, PopupMsgCall popupMsg);

private:
    QLineEdit* AddBox(QWidget* parent, QGridLayout* layout, int row, const char* name, const QString& label,
                      const QString& value, bool unit);

    QPointer<CmnGrd> m_window;
    QLineEdit* m_wd;
    QLineEdit* m_ht;
    QLineEdit* m_lm;
    QLineEdit* m_rm;
    QLineEdit* m_tm;
    QLineEdit* m_bm;
    QLineEdit* m_fsiz3;
    QCheckBox* m_fbld;
    QLineEdit* m_bgap;
    QLineEdit* m_fsiz1;
    QLineEdit* m_lw1;
    QLineEdit* m_fsiz2;
    QLineEdit* m_lw2;
    QCheckBox* m_autoAdj;
    QComboBox* m_sepFlg;
    QLineEdit* m_ym;
    QLineEdit* m_yj;
};

}  // namespace hostra

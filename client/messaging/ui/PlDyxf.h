// The envelope and label window "批量打印信封标签": an address list read
// from a delimited file (OpenCmd, Sfile, SepFlg, Sline) into the grid YbsjQd,
// its columns titled with the standard titles (Bt), three closing lines
// (Sgline1, SgLine2, SgLine3) and a default value (Default) with the
// operator's own phrase lists, and a label format chosen in DygsQd (framed by
// DygsXz) from the label format database.
//
// Every label is a print job of its own that ends in the modal preview:
// cmdSinglePrint prints the grid's current row, Pldy_cmd the rows Bline to
// Eline. During a batch the window is busy and CmdStop is enabled; a click on
// it (it gets through while the window waits for the server) ends the batch
// once the current label's preview has closed.
#pragma once

#include "client/common/ui/WindowBusy.h"

#include <QWidget>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace hostra {

class FlexGrid;
class ImageButton;
class LoginState;
class PhraseComboController;
class ProtocolApi;

class PlDyxf : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTarget = QStringLiteral("PlDyxf");
    static inline const QString kCaption = QStringLiteral("批量打印信封标签");

    explicit PlDyxf(QWidget* owner = nullptr);
    PlDyxf(ProtocolApi& api, LoginState& login, QWidget* owner = nullptr);

    FlexGrid* YbsjQd() const { return m_ybsjQd; }
    QPushButton* OpenCmd() const { return m_openCmd; }
    QLineEdit* Sfile() const { return m_sfile; }
    QComboBox* SepFlg() const { return m_sepFlg; }
    QLineEdit* Sline() const { return m_sline; }
    QComboBox* Bt() const { return m_bt; }
    QLineEdit* Bline() const { return m_bline; }
    QLineEdit* Eline() const { return m_eline; }
    QComboBox* Sgline1() const { return m_sgline1; }
    QComboBox* SgLine2() const { return m_sgLine2; }
    QComboBox* SgLine3() const { return m_sgLine3; }
    QComboBox* Default() const { return m_default; }
    QGroupBox* DygsXz() const { return m_dygsXz; }
    QComboBox* DygsQd() const { return m_dygsQd; }
    ImageButton* Pldy_cmd() const { return m_pldyCmd; }
    ImageButton* cmdSinglePrint() const { return m_cmdSinglePrint; }
    ImageButton* CmdStop() const { return m_cmdStop; }

    // The phrase list of one of the four phrase boxes (nullptr for others).
    PhraseComboController* Phrases(QComboBox* box) const;

    // True for the length of a batch (also shown as the wait cursor).
    bool Busy() const { return m_busy; }

public slots:
    void OpenCmd_Click();
    void Pldy_cmd_Click();
    void cmdSinglePrint_Click();
    void CmdStop_Click();
    void Bt_Click();
    void DygsQd_DblClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    // Fills the chooser when it is empty and shows it.
    void AskFormat();
    void HideFormatChooser();
    // The chosen format's text once the titles allow printing; empty after
    // the message that says why not.
    QString CheckedFormat();
    // One label for the row; false when its format could not be read.
    bool PrintLabel(int row);
    QStringList RowTexts(int row) const;

    ProtocolApi& m_api;
    LoginState& m_login;
    FlexGrid* m_ybsjQd = nullptr;
    QPushButton* m_openCmd = nullptr;
    QLineEdit* m_sfile = nullptr;
    QComboBox* m_sepFlg = nullptr;
    QLineEdit* m_sline = nullptr;
    QComboBox* m_bt = nullptr;
    QLineEdit* m_bline = nullptr;
    QLineEdit* m_eline = nullptr;
    QComboBox* m_sgline1 = nullptr;
    QComboBox* m_sgLine2 = nullptr;
    QComboBox* m_sgLine3 = nullptr;
    QComboBox* m_default = nullptr;
    QGroupBox* m_dygsXz = nullptr;
    QComboBox* m_dygsQd = nullptr;
    ImageButton* m_pldyCmd = nullptr;
    ImageButton* m_cmdSinglePrint = nullptr;
    ImageButton* m_cmdStop = nullptr;
    WindowBusyFlag m_busy{this};
};

}  // namespace hostra

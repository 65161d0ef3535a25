// The task-detail card "计划任务详细内容": the contact details of a task's
// outside unit and free notes, with the date and operator of entry. The
// work-plan window opens it modally with the task's detail text; the save
// button ("关闭") builds the text anew from the fields, the close box leaves
// it as it was. The card never reads or writes a task itself; it prints the
// contact details on the stored format "任务信息打印".
#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace hostra {

class ClockService;
class PrtPageSink;
class ProtocolApi;

class gzjhxx : public QDialog {
    Q_OBJECT
public:
    static inline const QString kCaption = QStringLiteral("计划任务详细内容");
    static inline const QString kPrintDatabase = QStringLiteral("format\\Gyxxdy.rvl");
    static inline const QString kPrintFormat = QStringLiteral("任务信息打印");

    // operatorName fills 录入操作员 at opening; today comes from the clock.
    gzjhxx(ProtocolApi& api, const ClockService& clock, const QString& operatorName, QWidget* owner = nullptr);

    QLineEdit* Dw() const { return m_dw; }
    QLineEdit* lxr() const { return m_lxr; }
    QLineEdit* dh() const { return m_dh; }
    QLineEdit* cz() const { return m_cz; }
    QLineEdit* dz() const { return m_dz; }
    QLineEdit* Yzbm() const { return m_yzbm; }
    QLineEdit* yx() const { return m_yx; }
    QLineEdit* cjrq() const { return m_cjrq; }
    QLineEdit* czy() const { return m_czy; }
    QPlainTextEdit* Smxx() const { return m_smxx; }
    QPushButton* cmdSinglePrint() const { return m_cmdSinglePrint; }
    QPushButton* bc_cmd() const { return m_bcCmd; }

    // The detail text from the fields, written into the given text (kept
    // whatever it holds): the ten elements in order, an empty field
    // removing its element; every field's text is sanitised.
    QString ModRec(const QString& text) const;
    // The fields from a detail text; an empty text opens with today and the
    // operator as date and operator of entry.
    void SetGyByRec(const QString& text);

    // What the save button built; nothing while the card was not saved.
    bool Saved() const { return m_saved; }
    QString SavedText() const { return m_savedText; }

    // Prints the contact details; into the sink when given, else to the
    // preview. False when the format is missing.
    bool PrintCard(PrtPageSink* sink = nullptr);

public slots:
    void bc_cmd_Click();
    void cmdSinglePrint_Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ProtocolApi& m_api;
    const ClockService& m_clock;
    QString m_operator;
    bool m_saved = false;
    QString m_savedText;

    QLineEdit* m_dw = nullptr;
    QLineEdit* m_lxr = nullptr;
    QLineEdit* m_dh = nullptr;
    QLineEdit* m_cz = nullptr;
    QLineEdit* m_dz = nullptr;
    QLineEdit* m_yzbm = nullptr;
    QLineEdit* m_yx = nullptr;
    QLineEdit* m_cjrq = nullptr;
    QLineEdit* m_czy = nullptr;
    QPlainTextEdit* m_smxx = nullptr;
    QPushButton* m_cmdSinglePrint = nullptr;
    QPushButton* m_bcCmd = nullptr;
};

}  // namespace hostra

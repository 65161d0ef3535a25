// The mass SMS window "群发短信": turns rows of an address list into an SMS
// list, one message per mobile number, and writes it to the file an outside
// SMS sender picks up (the client sends nothing itself).
//
// Page "目标号码信息": the source list (SourceList) and SortCmd, which sorts
// the list by 手机号码 and removes repeated numbers. Page "短信息内容": the
// template SmsFmt with its literal length SmsMsgLen, the template history
// SmsHist and MakeSms. Page "发送结果清单": the SMS list SmsList (手机,
// 短信内容), the file name SmsFile, the counters SmsNum and SmsMaxLen,
// FileSave and Clear_cmd.
//
// The history of templates is kept in "smshist.log" in the work folder: read
// when the window opens, written when it closes.
#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace hostra {

class FlexGrid;
class SourceList;

class QfdxFrm : public QWidget {
    Q_OBJECT
public:
    explicit QfdxFrm(QWidget* owner = nullptr);
    ~QfdxFrm() override;

    // The history file: "smshist.log" in the work folder.
    static QString HistoryPath();

    QTabWidget* SSTab1() const { return m_ssTab1; }
    SourceList* Source() const { return m_source; }
    FlexGrid* SrcList() const;
    QPushButton* SortCmd() const { return m_sortCmd; }
    QPlainTextEdit* SmsFmt() const { return m_smsFmt; }
    QLabel* SmsMsgLen() const { return m_smsMsgLen; }
    QListWidget* SmsHist() const { return m_smsHist; }
    QPushButton* MakeSms() const { return m_makeSms; }
    FlexGrid* SmsList() const { return m_smsList; }
    QLineEdit* SmsFile() const { return m_smsFile; }
    QLabel* SmsNum() const { return m_smsNum; }
    QLabel* SmsMaxLen() const { return m_smsMaxLen; }
    QPushButton* FileSave() const { return m_fileSave; }
    QPushButton* Clear_cmd() const { return m_clearCmd; }

public slots:
    void MakeSms_Click();
    void SortCmd_Click();
    void FileSave_Click();
    void Clear_cmd_Click();
    void SmsHist_Click();
    void SmsList_Click();
    void SmsList_KeyPress(int key);
    void SmsFmt_Change();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LoadHistory();
    // Writes the history when it has entries; false when that failed.
    bool SaveHistory();
    void ShowSmsNum();
    void FitSmsList();
    QStringList MessageTexts() const;

    QTabWidget* m_ssTab1;
    SourceList* m_source;
    QPushButton* m_sortCmd;
    QPlainTextEdit* m_smsFmt;
    QLabel* m_smsMsgLen;
    QListWidget* m_smsHist;
    QPushButton* m_makeSms;
    FlexGrid* m_smsList;
    QLineEdit* m_smsFile;
    QLabel* m_smsNum;
    QLabel* m_smsMaxLen;
    QPushButton* m_fileSave;
    QPushButton* m_clearCmd;
    bool m_historySaved = false;
};

}  // namespace hostra

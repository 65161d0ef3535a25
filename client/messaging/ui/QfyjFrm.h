// The mass e-mail window "群发电子邮件": one personal mail per address of the
// source list, subject and body filled from the addressee's row, every mail
// with the same attachments, sent in batches with one mail session each.
//
// Page "目标信箱信息": the source list (SourceList) and MakeEmail, which
// collects the addresses of its "邮箱" column. Page "电子邮件内容": the
// subject EmailZt, the body EmailZw and the attachments EmailFj with FindAtt.
// Page "邮件任务信息": the address list EmailList (邮箱, 状态, 发送时间) with
// EmailNum, the options BatchSend, BatchNum, CurrSendFlg, AutoReceive and
// BatchSave, SendEmail, SendStop and Clear_cmd, and the task file EmailFile
// with FileSave and FileLoad.
//
// Mail leaves through the relay or the outbox of Hotel.Cfg's <邮件发送>
// (MakeMailTransport), read at each send. A row is marked "发送" only when
// the transport accepted its message; a refused one reads "发送失败" and is
// sent again by the next send.
#pragma once

#include <QHash>
#include <QSet>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace hostra {

class FlexGrid;
class SourceList;

class QfyjFrm : public QWidget {
    Q_OBJECT
public:
    // The statuses of EmailList's column "状态".
    static const QString kSent;      // "发送"
    static const QString kFailed;    // "发送失败": counts as still to be sent
    static const QString kLost;      // "原信息丢失"
    static const QString kInvalid;   // "地址无效"

    explicit QfyjFrm(QWidget* owner = nullptr);

    QTabWidget* SSTab1() const { return m_ssTab1; }
    SourceList* Source() const { return m_source; }
    FlexGrid* SrcList() const;
    QPushButton* MakeEmail() const { return m_makeEmail; }
    QLineEdit* EmailZt() const { return m_emailZt; }
    QPlainTextEdit* EmailZw() const { return m_emailZw; }
    QComboBox* EmailFj() const { return m_emailFj; }
    QPushButton* FindAtt() const { return m_findAtt; }
    FlexGrid* EmailList() const { return m_emailList; }
    QLabel* EmailNum() const { return m_emailNum; }
    QCheckBox* BatchSend() const { return m_batchSend; }
    QLineEdit* BatchNum() const { return m_batchNum; }
    QCheckBox* CurrSendFlg() const { return m_currSendFlg; }
    QCheckBox* AutoReceive() const { return m_autoReceive; }
    QCheckBox* BatchSave() const { return m_batchSave; }
    QPushButton* SendEmail() const { return m_sendEmail; }
    QPushButton* SendStop() const { return m_sendStop; }
    QPushButton* Clear_cmd() const { return m_clearCmd; }
    QLineEdit* EmailFile() const { return m_emailFile; }
    QPushButton* FileSave() const { return m_fileSave; }
    QPushButton* FileLoad() const { return m_fileLoad; }

    // The number of address rows still to be sent (empty or "发送失败").
    int PendingCount() const;

public slots:
    void MakeEmail_Click();
    void SendEmail_Click();
    void SendStop_Click();
    void Clear_cmd_Click();
    void EmailList_Click();
    void FindAtt_Click();
    void EmailFj_KeyDown(int key);
    void FileSave_Click();
    void FileLoad_Click();
    void EmailFile_KeyDown(int key);
    void EmailZt_Change();
    // Writes the task file (the name as it stands).
    void SaveMailTask(const QString& fileName);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool IsPending(int row) const;
    // Sets the row's status when it cannot be sent (invalid address, no
    // source row) and returns the source row to fill it from, or -1.
    int ResolveRow(int row);
    void ShowPendingCount();
    void ShowMethod();
    // The name check of FileSave and Enter in EmailFile: false after the
    // extension message or for a name too short to consider.
    bool CheckTaskName(const QString& name);

    QTabWidget* m_ssTab1;
    SourceList* m_source;
    QPushButton* m_makeEmail;
    QLineEdit* m_emailZt;
    QPlainTextEdit* m_emailZw;
    QComboBox* m_emailFj;
    QPushButton* m_findAtt;
    FlexGrid* m_emailList;
    QLabel* m_emailNum;
    QCheckBox* m_batchSend;
    QLineEdit* m_batchNum;
    QCheckBox* m_currSendFlg;
    QCheckBox* m_autoReceive;
    QCheckBox* m_batchSave;
    QPushButton* m_sendEmail;
    QPushButton* m_sendStop;
    QPushButton* m_clearCmd;
    QLineEdit* m_emailFile;
    QPushButton* m_fileSave;
    QPushButton* m_fileLoad;

    int m_mailCol = -1;         // the source column titled "邮箱" at the last build
    QHash<int, int> m_sources;  // address row -> source row, during one send
    QSet<int> m_tried;          // address rows tried during one send
};

}  // namespace hostra

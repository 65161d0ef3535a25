// The message window "系统提示": the client's one window for short notices
// that need no answer. It shows a prompt word and a message for a few seconds
// above all other windows, passes notices that arrive while it shows through
// a ring so that the newest replaces the one on screen at once, and keeps the
// history of every notice, which the operator can browse and save. It also
// hands alerts and balloons to the pop-up notifier and records them.
//
// Other windows use PromptWindowApi, which reaches the one instance here.
#pragma once

#include "client/common/ui/PromptWindowApi.h"

#include <QPlainTextEdit>
#include <QWidget>

class QComboBox;
class QLabel;
class QTimer;

namespace hostra {

class ImageButton;

// The message text box: typed characters above code 32 are refused, whether
// they come as keys or as input-method commits; space and control keys pass.
class NoticeTextBox : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit NoticeTextBox(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
};

class WaitFrm : public QWidget {
    Q_OBJECT
public:
    // The one instance, created hidden on first use. Deleting it (tests do)
    // makes the next use create a fresh one.
    static WaitFrm& Instance();

    void DispMsg(const QString& message, int seconds, const QString& prompt);
    void MsgBack(const QString& text);
    void InputBack(const QString& list);
    void PopupMsg(QWidget* owner, const QString& style, const QString& message, const QString& seconds,
                  const QString& title);
    void PromptMsg(QWidget* owner, const QString& message, double seconds, const QString& title);

    // Timer1's tick: shows the oldest waiting notice, or with none waiting
    // stops the countdown and hides the window.
    void CountdownStep();

    const NoticeRing& Ring() const { return m_ring; }
    const QStringList& History() const { return m_history.Lines(); }
    const QString& BackText() const { return m_backText; }
    const QString& FirstInput() const { return m_firstInput; }
    const QString& LastInput() const { return m_lastInput; }

protected:
    bool event(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    WaitFrm();

    void ShowOnTop();
    void ShowNotice(const QString& prompt, const QString& message);
    void AddHistory(const QString& line);

    QLabel* m_prmpt;
    NoticeTextBox* m_msg;
    QComboBox* m_loglist;
    ImageButton* m_command1;
    ImageButton* m_command2;
    ImageButton* m_command3;
    QTimer* m_timer1;

    NoticeRing m_ring;
    NoticeHistory m_history;
    QString m_backText;
    QString m_firstInput;
    QString m_lastInput;
};

}  // namespace hostra

/*
 * Runs the single message window that shows timed notices, and passes alerts and balloons to the
 * popup notifier. A notice for a hidden window is shown directly; one for a visible window goes
 * through the ring, from which CountdownStep takes the next. The timer, loss of activation and
 * loss of focus lead to that same step, which shows a waiting notice or hides the window. Notices,
 * alerts and balloons share one history, mirrored in the combo box.
 */
#include "client/common/ui/WaitFrm.h"

#include "client/common/ui/PopupNotifier.h"
#include "client/widgets/ImageButton.h"
#include "shared/text/TextUtil.h"
#include "shared/ui/MessageSink.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

namespace hostra {

namespace {

// A typed character: anything above code 32 except DEL, which arrives with
// the Delete key and, like the other control keys, passes.
bool IsTypedChar(QChar c)
{
    return c.unicode() > 32 && c.unicode() != 127;
}

// The nearest whole number, halves to even; out-of-range values are held at
// the ends of the int range.
int RoundToInt(double value)
{
    // clamp would let a NaN through, and casting one to int is undefined.
    if (std::isnan(value))
        return 0;
    // Under the default rounding mode 2.5 becomes 2 and 3.5 becomes 4.
    const double r = std::nearbyint(value);
    // Clamped while still a double, because casting a value outside the int range is undefined;
    // 1e12 ends as 2147483647.
    return static_cast<int>(
        std::clamp(r, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

QString ProgramTitle()
{
    return QGuiApplication::applicationDisplayName();
}

void ReportNotifierError(const PopupError& error, QWidget* parent)
{
    using namespace tavo::ui;
    const int n = error.number();
    if (n == 5 || n == 429)
        Messages().showMessage(QStringLiteral("调用PopUp.DLL时出现调用内部错误:%1！").arg(n),
                               QStringLiteral("请联系开发者"), MsgButtons::Ok, MsgIcon::None, parent);
    else
        Messages().showMessage(
            QStringLiteral("调用PopUp.DLL时出现调用内部错误！Err:%1  %2").arg(n).arg(error.description()),
            ProgramTitle(), MsgButtons::Ok, MsgIcon::None, parent);
}

}  // namespace

NoticeTextBox::NoticeTextBox(QWidget* parent) : QPlainTextEdit(parent) {}

void NoticeTextBox::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text();
    // An accepted event goes no further, so the character neither changes the text nor reaches the
    // parent. Keys without text, such as the arrows, go to the base class, and the notice can
    // still be scrolled and selected.
    if (std::any_of(text.begin(), text.end(), IsTypedChar)) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

// Text from an input method arrives here and not as key presses, so it needs the same filter. A
// commit of "好 " keeps just the blank.
void NoticeTextBox::inputMethodEvent(QInputMethodEvent* event)
{
    const QString commit = event->commitString();
    QString kept;
    for (QChar c : commit)
        if (!IsTypedChar(c))
            kept += c;
    // Also true for an empty commit, the usual case while a composition is still under way.
    if (kept == commit) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    // Keep the composition going but drop the refused characters.
    QInputMethodEvent filtered(event->preeditString(), event->attributes());
    filtered.setCommitString(kept);
    QPlainTextEdit::inputMethodEvent(&filtered);
    event->accept();
}

WaitFrm& WaitFrm::Instance()
{
    // The window has no parent to delete it. Should it be destroyed all the same, the pointer
    // turns null and the next call builds a new one.
    static QPointer<WaitFrm> instance;
    if (!instance)
        instance = new WaitFrm;
    return *instance;
}

WaitFrm::WaitFrm() : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("WaitFrm"));
    setWindowTitle(QStringLiteral("系统提示"));

    m_prmpt = new QLabel(this);
    m_prmpt->setObjectName(QStringLiteral("Prmpt"));
    m_prmpt->setTextFormat(Qt::PlainText);  // callers' prompts may carry data
    m_msg = new NoticeTextBox(this);
    m_msg->setObjectName(QStringLiteral("Msg"));
    m_loglist = new QComboBox(this);
    m_loglist->setObjectName(QStringLiteral("Loglist"));
    // Keeps a long history line from widening the box, and with it the window.
    m_loglist->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_loglist->setMinimumContentsLength(20);

    auto* picture1 = new QWidget(this);
    picture1->setObjectName(QStringLiteral("Picture1"));
    QStyle* st = style();
    m_command1 = new ImageButton(st->standardIcon(QStyle::SP_MediaPause), QStringLiteral("停止打印"), picture1);
    m_command1->setObjectName(QStringLiteral("Command1"));
    m_command2 = new ImageButton(st->standardIcon(QStyle::SP_MediaStop), QStringLiteral("停止队列显示"), picture1);
    m_command2->setObjectName(QStringLiteral("Command2"));
    m_command3 = new ImageButton(st->standardIcon(QStyle::SP_DialogSaveButton),
                                 QStringLiteral("将清单保存为文本文件，供其它软件引用或导入．"), picture1);
    m_command3->setObjectName(QStringLiteral("Command3"));
    auto* buttons = new QHBoxLayout(picture1);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addWidget(m_command1);
    buttons->addWidget(m_command2);
    buttons->addWidget(m_command3);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_loglist, 1);
    bottom->addWidget(picture1);
    auto* column = new QVBoxLayout(this);
    column->addWidget(m_prmpt);
    column->addWidget(m_msg, 1);
    column->addLayout(bottom);
    resize(420, 220);

    // The timer repeats by default; CountdownStep either stops it or restarts it with the next
    // notice's time.
    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    connect(m_timer1, &QTimer::timeout, this, &WaitFrm::CountdownStep);

    // The message on screen stays until the window is left or a notice comes.
    connect(m_command1, &QAbstractButton::clicked, m_timer1, &QTimer::stop);
    // Waiting notices are dropped; the one on screen runs out its time.
    connect(m_command2, &QAbstractButton::clicked, this, [this] { m_ring.Clear(); });
    connect(m_command3, &QAbstractButton::clicked, this, [this] { SaveNoticeHistory(m_history.Lines(), this); });
    // The activated signal comes from the user's choice and not from items changed in code, so
    // AddHistory does not disturb the notice on screen. Choosing a line replaces the text but
    // leaves the prompt and the running time as they are.
    connect(m_loglist, &QComboBox::activated, this,
            [this](int index) { m_msg->setPlainText(m_loglist->itemText(index)); });
}

void WaitFrm::DispMsg(const QString& message, int seconds, const QString& prompt)
{
    // A hidden window takes the notice at once, past the ring. When message and prompt are both
    // empty, the window still opens and its time runs, with the earlier texts in place and no
    // history line.
    if (!isVisible()) {
        ShowOnTop();
        if (!message.isEmpty() || !prompt.isEmpty()) {
            ShowNotice(prompt, message);
            AddHistory(prompt + QLatin1Char(':') + message);
        }
        m_timer1->start(NoticeDisplayMs(seconds, false));
        return;
    }
    m_ring.Put({message, prompt, NoticeDisplayMs(seconds, true)});
    AddHistory(prompt + QLatin1Char(':') + message);
    // The new notice is the oldest waiting one: it replaces the one on screen.
    CountdownStep();
}

void WaitFrm::MsgBack(const QString& text)
{
    m_backText = text;
}

void WaitFrm::InputBack(const QString& list)
{
    std::tie(m_firstInput, m_lastInput) = InputParts(list);
}

void WaitFrm::PopupMsg(QWidget* owner, const QString& style, const QString& message, const QString& seconds,
                       const QString& title)
{
    // Recorded before the notifier is called, so the line is kept even when the alert fails.
    AddHistory(title + QLatin1Char(':') + message);
    try {
        // Seconds arrive as text and leave as whole milliseconds: "2.5" gives 2500.
        Notifier().DisplayAlert(owner, AlertText(title, message), RoundToInt(tavo::Val(seconds) * 1000.0),
                                RoundToInt(tavo::Val(style)));
    } catch (const PopupError& error) {
        ReportNotifierError(error, owner);
    }
}

void WaitFrm::PromptMsg(QWidget* owner, const QString& message, double seconds, const QString& title)
{
    AddHistory(title + QLatin1Char(':') + message);
    try {
        PopupNotifier& notifier = Notifier();
        // Cleared before the balloon opens, so that what MsgBack and InputBack store from then on
        // does not mix with earlier answers. If Notifier() throws, the old values remain.
        m_backText.clear();
        m_firstInput.clear();
        m_lastInput.clear();
        const QString answer =
            notifier.PopUpBalloon(message, title, 64, true, seconds, 10, QStringLiteral("宋体"), true, 0, 0, false,
                                  QString(), false, QString(), false, QString(), owner, false, 0,
                                  QStringLiteral("Balloon"));
        if (!answer.isEmpty())
            tavo::ui::Messages().showMessage(answer, ProgramTitle(), tavo::ui::MsgButtons::Ok,
                                             tavo::ui::MsgIcon::None, owner);
    } catch (const PopupError& error) {
        ReportNotifierError(error, owner);
    }
}

void WaitFrm::CountdownStep()
{
    // Taking the notice removes it from the ring, so each step moves on by one. A step caused by
    // leaving the window therefore cuts short the time of the notice on screen.
    const std::optional<NoticeRing::Notice> notice = m_ring.Take();
    if (!notice) {
        m_timer1->stop();
        // Hiding can deactivate the window, which leads back into this step; the test keeps that
        // inner pass from hiding it again.
        if (!isHidden())
            hide();
        return;
    }
    ShowOnTop();
    ShowNotice(notice->prompt, notice->message);
    // Starting a running timer begins its time anew, so the notice gets its full time whichever
    // path led here.
    m_timer1->start(notice->displayMs);
}

bool WaitFrm::event(QEvent* event)
{
    // The base class handles the event first, so the step runs when the window already knows it is
    // inactive.
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::WindowDeactivate)
        CountdownStep();
    return handled;
}

// Concerns focus held by the window itself; focus leaving the text box or the combo box does not
// come here.
void WaitFrm::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    CountdownStep();
}

void WaitFrm::closeEvent(QCloseEvent* event)
{
    // The one message window lives as long as the program.
    event->ignore();
    // Ring and timer are left alone, so a waiting notice can still bring the window back.
    hide();
}

void WaitFrm::ShowOnTop()
{
    // Stays on top by its window flag; raising and activating neither moves
    // nor resizes it, and the activation arms the deactivation rule.
    show();
    raise();
    activateWindow();
}

void WaitFrm::ShowNotice(const QString& prompt, const QString& message)
{
    m_prmpt->setText(prompt + QLatin1Char(':'));
    m_msg->setPlainText(message);
}

void WaitFrm::AddHistory(const QString& line)
{
    // When the history reports that it dropped its oldest line, the first entry of the combo box
    // goes too, which keeps the two lists in step.
    if (m_history.Add(line))
        m_loglist->removeItem(0);
    m_loglist->addItem(line);
}

}  // namespace hostra

// The Qt message sink, offscreen: each modal dialog is answered by a timer
// the way an operator would answer it.
#include "shared/ui/qt/QtMessageSink.h"
#include "shared/ui/qt/QtTranslation.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QWindow>
#include <QTest>
#include <gtest/gtest.h>
#include <functional>

using namespace tavo::ui;

namespace {

// Acts on the next modal dialog as soon as it is shown.
void WhenModalShows(std::function<void(QWidget*)> act)
{
    // Showing a modal dialog blocks its caller in a nested event loop, so the answer has to come
    // from a timer running in that loop. For the same reason this function must be called before
    // the call that opens the dialog.
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        QWidget* modal = QApplication::activeModalWidget();
        // The timer may fire before the dialog is up; it then simply tries again 5 ms later.
        if (!modal)
            return;
        // Stopped before `act`, so that one dialog gets one answer even when `act` processes
        // events itself. The timer is still emitting its signal here, hence deleteLater instead of
        // delete.
        poll->stop();
        poll->deleteLater();
        act(modal);
    });
    poll->start();
}

// Runs `act` once the modal dialog has the keyboard; gives up after two
// seconds (the dialog then is rejected, and `act` never runs).
void WhenItHasTheKeyboard(QWidget* modal, std::function<void()> act)
{
    auto* poll = new QTimer;
    poll->setInterval(5);
    auto* waited = new QElapsedTimer;
    waited->start();
    QObject::connect(poll, &QTimer::timeout, [poll, waited, modal, act] {
        // Two conditions, because keys are later sent to the focus window: the dialog must be the
        // active window and its native window must also hold the focus.
        const bool active = QApplication::activeWindow() == modal && QGuiApplication::focusWindow() == modal->windowHandle();
        // Keeps polling while the dialog is not active and less than two seconds have passed;
        // either condition ending the wait leads to the single final run below.
        if (!active && waited->elapsed() < 2000)
            return;
        poll->stop();
        poll->deleteLater();
        delete waited;
        // Uses the state read at the top of this run. Rejecting in the other case ends the
        // dialog's event loop, so the blocked caller returns and the test fails on its checks
        // instead of hanging.
        if (active)
            act();
        else
            qobject_cast<QDialog*>(modal)->reject();
    });
    poll->start();
}

// What keeps the keyboard whatever comes up (as a program keeps it with a
// window reading cards).
class KeepingSink final : public QtMessageSink {
protected:
    // The sink asks this hook about the keyboard; answering true for each widget makes the case
    // independent of which windows are open.
    bool keyboardKept(const QWidget*) const override { return true; }
};

}  // namespace

TEST(QtMessageSink, TheButtonPressedOrTheCloseIsTheAnswer)
{
    // The last two rows close the box without a button: a box with only OK then answers Ok, and
    // one that has Cancel answers Cancel.
    const struct {
        const char* name;
        MsgButtons buttons;
        QMessageBox::StandardButton press;  // NoButton: the box is closed
        MsgAnswer answer;
    } cases[] = {
        {"ok", MsgButtons::Ok, QMessageBox::Ok, MsgAnswer::Ok},
        {"cancel", MsgButtons::OkCancel, QMessageBox::Cancel, MsgAnswer::Cancel},
        {"no", MsgButtons::YesNo, QMessageBox::No, MsgAnswer::No},
        {"yes of three", MsgButtons::YesNoCancel, QMessageBox::Yes, MsgAnswer::Yes},
        {"retry", MsgButtons::RetryCancel, QMessageBox::Retry, MsgAnswer::Retry},
        {"ignore", MsgButtons::AbortRetryIgnore, QMessageBox::Ignore, MsgAnswer::Ignore},
        {"plain box closed", MsgButtons::Ok, QMessageBox::NoButton, MsgAnswer::Ok},
        {"question closed", MsgButtons::YesNoCancel, QMessageBox::NoButton, MsgAnswer::Cancel},
    };
    QtMessageSink qt;
    // C++ takes default arguments from the static type of the object, so calls through this
    // reference use those declared in MessageSink, as the program's callers of the interface do.
    MessageSink& sink = qt;  // the defaults of the seam
    for (const auto& c : cases) {
        QString shownText;
        // Capturing by reference works because showMessage below does not return until this has
        // answered the box, so the locals are still alive.
        WhenModalShows([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            shownText = box->text();
            if (c.press == QMessageBox::NoButton)
                box->reject();
            else
                box->button(c.press)->click();
        });
        EXPECT_EQ(sink.showMessage(QStringLiteral("真的要结束服务!"), QStringLiteral("注意"), c.buttons, MsgIcon::Question),
                  c.answer)
            << c.name;
        EXPECT_EQ(shownText, QStringLiteral("真的要结束服务!")) << c.name;
    }
}

TEST(QtMessageSink, AQuestionClosedWithoutAnAnswerSaysSoOnlyWhenAskedToTell)
{
    // Sent straight to the box, so this row does not depend on which widget has the focus.
    const auto escape = [](QMessageBox* box) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(box, &press);
    };
    const auto titleBarClose = [](QMessageBox* box) { box->close(); };
    const auto yes = [](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); };
    const auto no = [](QMessageBox* box) { box->button(QMessageBox::No)->click(); };
    const struct {
        const char* name;
        std::function<void(QMessageBox*)> act;
        MsgAnswer told;   // askYesNoOrClose
        MsgAnswer plain;  // showMessage with Yes and No
    } cases[] = {
        {"yes", yes, MsgAnswer::Yes, MsgAnswer::Yes},
        {"no", no, MsgAnswer::No, MsgAnswer::No},
        {"Esc", escape, MsgAnswer::Closed, MsgAnswer::No},
        {"the title bar's close", titleBarClose, MsgAnswer::Closed, MsgAnswer::No},
    };
    QtMessageSink qt;
    MessageSink& sink = qt;  // the defaults of the seam
    for (const auto& c : cases) {
        // Each action is tried on both calls, as the same gesture has to give different answers:
        // Esc is Closed from askYesNoOrClose but No from showMessage.
        for (const bool tell : {true, false}) {
            QString shownText;
            QStringList buttons;
            WhenModalShows([&](QWidget* modal) {
                auto* box = qobject_cast<QMessageBox*>(modal);
                ASSERT_NE(box, nullptr);
                shownText = box->text();
                for (QAbstractButton* b : box->buttons())
                    buttons << b->text();
                c.act(box);
            });
            const MsgAnswer answer =
                tell ? sink.askYesNoOrClose(QStringLiteral("保存当前新员工记录吗？"), QStringLiteral("确认"))
                     : sink.showMessage(QStringLiteral("保存当前新员工记录吗？"), QStringLiteral("确认"),
                                        MsgButtons::YesNo, MsgIcon::Question);
            EXPECT_EQ(answer, tell ? c.told : c.plain) << c.name << (tell ? " (told)" : " (plain)");
            EXPECT_EQ(shownText, QStringLiteral("保存当前新员工记录吗？")) << c.name;
            // Both forms show just Yes and No; the Closed answer must not come at the price of a
            // third button.
            EXPECT_EQ(buttons.size(), 2) << c.name;
        }
    }
}

// A question whose Yes would store something a second time: Enter takes its
// default No, Esc and the title bar's close answer No, and only its Yes
// button answers Yes. A key goes where the platform delivers it: to the
// application's focus widget, the box's own once it is shown.
TEST(QtMessageSink, AQuestionWhoseDefaultIsNoAnswersNoToEnterEscAndClose)
{
    // Builds an action for one key. The key is captured by value because the returned function
    // runs long after this call has ended.
    const auto key = [](Qt::Key k) {
        return [k](QMessageBox* box) {
            QWidget* target = QApplication::focusWidget();
            // Without a focus widget, or with one in another window, the key goes to the box
            // itself, so it cannot end up in an unrelated window.
            if (!target || target->window() != box)
                target = box;
            QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
            QApplication::sendEvent(target, &press);
            // A full stroke is press and release, as a keyboard gives it, so the answer holds
            // whichever of the two a widget acts on.
            QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier);
            QApplication::sendEvent(target, &release);
        };
    };
    const struct {
        const char* name;
        std::function<void(QMessageBox*)> act;
        MsgAnswer answer;
    } cases[] = {
        {"Enter", key(Qt::Key_Return), MsgAnswer::No},
        {"Esc", key(Qt::Key_Escape), MsgAnswer::No},
        {"the title bar's close", [](QMessageBox* box) { box->close(); }, MsgAnswer::No},
        {"no", [](QMessageBox* box) { box->button(QMessageBox::No)->click(); }, MsgAnswer::No},
        {"yes", [](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); }, MsgAnswer::Yes},
    };
    QtMessageSink qt;
    MessageSink& sink = qt;
    const QString text = QStringLiteral("上次未确认的中餐 80.00已经保存（操作员：张三）。本次是否另记一笔？");
    for (const auto& c : cases) {
        QString shownText;
        bool noIsDefault = false;
        WhenModalShows([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            shownText = box->text();
            // Read before the action closes the box. The cast brings both sides to the same
            // pointer type, since defaultButton gives a QPushButton and button a QAbstractButton.
            noIsDefault = static_cast<QAbstractButton*>(box->defaultButton()) == box->button(QMessageBox::No);
            c.act(box);
        });
        EXPECT_EQ(sink.askNoByDefault(text, QStringLiteral("请确认")), c.answer) << c.name;
        EXPECT_EQ(shownText, text) << c.name;
        // Checked apart from the answer, because the rows that close the box or click a button
        // would pass with another default too.
        EXPECT_TRUE(noIsDefault) << c.name;
    }
}

TEST(QtMessageSink, DialogsBelongToTheNearestWidgetOfTheirOwner)
{
    QWidget window;
    window.show();
    QObject helper(&window);  // no widget: its window is the owner
    EXPECT_EQ(OwnerWidget(&helper), &window);
    EXPECT_EQ(OwnerWidget(&window), &window);
    // An object with no widget among its parents has no owner window, and neither has a null
    // pointer; both give null.
    QObject loose;
    EXPECT_EQ(OwnerWidget(&loose), nullptr);
    EXPECT_EQ(OwnerWidget(nullptr), nullptr);

    QtMessageSink qt;
    MessageSink& sink = qt;  // the defaults of the seam
    QWidget* parent = nullptr;
    WhenModalShows([&](QWidget* modal) {
        // The parent is noted while the box is open and compared after the call, when the box may
        // be gone.
        parent = modal->parentWidget();
        qobject_cast<QMessageBox*>(modal)->button(QMessageBox::Ok)->click();
    });
    sink.showMessage(QStringLiteral("x"), QStringLiteral("t"), MsgButtons::Ok, MsgIcon::None, &helper);
    EXPECT_EQ(parent, &window);

    // A pop-up is a label over the owner's window that closes by itself.
    sink.popup(QStringLiteral("代理服务器"), QStringLiteral("不是SOCK5代理"), 50, &helper);
    // The window has no labels of its own, so the one label found under it must be the pop-up.
    const QList<QLabel*> labels = window.findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_TRUE(labels[0]->text().contains(QStringLiteral("不是SOCK5代理")));
    // A QPointer turns null when its object is destroyed, which lets the loop below notice that
    // the label has gone without touching a dead pointer.
    QPointer<QLabel> label = labels[0];
    QElapsedTimer waited;
    waited.start();
    // The pop-up call does not block, so the test has to run the events that let the label's time
    // pass. The label is due after 50 ms; the limit of two seconds only keeps a failure from
    // looping for ever.
    while (label && waited.elapsed() < 2000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(label.isNull());
}

TEST(QtMessageSink, AnInputBoxOffersTheDefaultAndACancelGivesNothing)
{
    QtMessageSink qt;
    MessageSink& sink = qt;  // the defaults of the seam
    QString offered;
    WhenModalShows([&](QWidget* modal) {
        auto* dialog = qobject_cast<QInputDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        // Read before the new text is set, otherwise the default offered could not be told from
        // the answer typed.
        offered = dialog->textValue();
        dialog->setTextValue(QStringLiteral("b.txt"));
        dialog->accept();
    });
    EXPECT_EQ(sink.inputBox(QStringLiteral("文件名"), QStringLiteral("输入"), QStringLiteral("a.txt")),
              std::optional<QString>(QStringLiteral("b.txt")));
    EXPECT_EQ(offered, QStringLiteral("a.txt"));

    // A cancelled box must give nullopt, not an empty string or the default "a.txt", so that a
    // caller can tell a cancel from an empty entry.
    WhenModalShows([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
    EXPECT_EQ(sink.inputBox(QStringLiteral("文件名"), QStringLiteral("输入"), QStringLiteral("a.txt")), std::nullopt);
}

TEST(QtMessageSink, AMessageBoxIsWideEnoughForItsTitle)
{
    QtMessageSink sink;
    const QString title = QStringLiteral("用户名与密码不匹配也有可能是未经许可的地址还应保持和服务器时间相近请核对后重试");
    // Both widths are taken while the box is up, since the box is gone once showMessage returns.
    int width = 0;
    int needed = 0;
    WhenModalShows([&](QWidget* modal) {
        width = modal->width();
        // A title bar draws its text bold and keeps about 100 pixels for its
        // icon and buttons.
        QFont bold = modal->font();
        bold.setBold(true);
        needed = QFontMetrics(bold).horizontalAdvance(title) + 100;
        qobject_cast<QMessageBox*>(modal)->button(QMessageBox::Ok)->click();
    });
    // The text is a single letter, so the width has to come from the long title and not from the
    // message.
    sink.showMessage(QStringLiteral("x"), title, MsgButtons::Ok, MsgIcon::None, nullptr);
    // Guards the comparison below: if the font measured the title as 0 pixels, needed would be
    // exactly 100 and a box of ordinary width would pass without proving anything.
    ASSERT_GT(needed, 100);
    EXPECT_GE(width, needed);
}

TEST(QtMessageSink, DataIsShownAsPlainTextWithoutLinks)
{
    // A relay's refusal that carries a link: shown verbatim, nothing to open.
    const QString relay = QStringLiteral("550 <a href=\"http://evil.test/\">点此处重新登录</a>");
    QtMessageSink qt;
    MessageSink& sink = qt;
    QStringList texts;
    QList<Qt::TextFormat> formats;
    // Picks the labels that hold the refusal by a piece of its link, so that other labels of a
    // dialog, such as one for an icon, are not counted.
    const auto take = [&](QWidget* modal) {
        for (QLabel* label : modal->findChildren<QLabel*>()) {
            if (label->text().contains(QStringLiteral("evil.test"))) {
                texts.append(label->text());
                formats.append(label->textFormat());
            }
        }
    };
    WhenModalShows([&](QWidget* modal) {
        take(modal);
        qobject_cast<QMessageBox*>(modal)->button(QMessageBox::Ok)->click();
    });
    sink.showMessage(relay, QStringLiteral("发送失败"), MsgButtons::Ok, MsgIcon::Warning);
    WhenModalShows([&](QWidget* modal) {
        take(modal);
        qobject_cast<QDialog*>(modal)->reject();
    });
    sink.inputBox(relay, QStringLiteral("输入"), QString());
    QWidget owner;
    owner.show();
    // Five seconds keep the pop-up alive while its label is read just below; the test does not
    // wait for it to close.
    sink.popup(QStringLiteral("提示"), relay, 5000, &owner);
    for (QLabel* label : owner.findChildren<QLabel*>()) {
        texts.append(label->text());
        formats.append(label->textFormat());
    }
    // One label each from the message box, the input box and the pop-up, in that order. An
    // assertion, because the indexes below need all three.
    ASSERT_EQ(texts.size(), 3);
    EXPECT_EQ(texts[0], relay);
    EXPECT_EQ(texts[1], relay);
    // The pop-up's label may carry its title before the message, so only the end of its text is
    // compared.
    EXPECT_TRUE(texts[2].endsWith(relay));
    for (const Qt::TextFormat format : formats)
        EXPECT_EQ(format, Qt::PlainText);
}

// A box holding long data stays within the screen with its buttons on it:
// its text, kept whole and plain, scrolls. A short one keeps its usual form.
TEST(QtMessageSink, ABoxOfLongDataStaysWithinTheScreenAndItsTextScrolls)
{
    QStringList names;
    // Runs from guest 1 in room 1001 to guest 300 in room 1300.
    for (int i = 0; i < 300; ++i)
        names.append(QStringLiteral("客人%1号（房间%2）").arg(i + 1).arg(1001 + i));
    // The long texts differ in where a line can break: nowhere in the one word of letters, at each
    // line end in the lists, and after the separators in the row of names. The short message is
    // the counter-case that must get no scroll area.
    const struct {
        const char* name;
        QString text;
        bool question;
        bool scrolls;
    } cases[] = {
        {"one name of 20,000 characters", QStringLiteral("以下客人未能结账：") + QString(20000, QChar(0x5F20)), false, true},
        {"one word of 20,000 letters", QStringLiteral("Name: ") + QString(20000, QLatin1Char('W')), false, true},
        {"300 names, a line each", QStringLiteral("以下客人未能结账：\n") + names.join(QLatin1Char('\n')), false, true},
        {"300 names in a row", QStringLiteral("以下客人未能结账：") + names.join(QStringLiteral("、")), false, true},
        {"300 names in a question", QStringLiteral("要删除以下客人吗？\n") + names.join(QLatin1Char('\n')), true, true},
        {"a short message", QStringLiteral("真的要结束服务!"), false, false},
    };
    QtMessageSink qt;
    MessageSink& sink = qt;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Shows that the checks inside the timer really ran; without it, a box that was no
        // QMessageBox would leave nothing but the cast's failure to go by.
        bool checked = false;
        WhenModalShows([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            checked = true;
            // Lets pending layout and resize events finish, so that the geometry read below is the
            // final one.
            QApplication::processEvents();
            // The usable part of the screen, without task bars and the like; the frame with its
            // title bar has to fit into it, not just the box's contents.
            const QRect area = box->screen()->availableGeometry();
            EXPECT_TRUE(area.contains(box->frameGeometry()))
                << box->frameGeometry().width() << "x" << box->frameGeometry().height() << " on " << area.width()
                << "x" << area.height();
            EXPECT_LE(box->height(), area.height());
            EXPECT_EQ(box->text(), c.text);
            EXPECT_EQ(box->textFormat(), Qt::PlainText);
            EXPECT_EQ(box->windowTitle(), QStringLiteral("提示"));
            const QList<QAbstractButton*> buttons = box->buttons();
            ASSERT_FALSE(buttons.isEmpty());
            for (QAbstractButton* button : buttons) {
                EXPECT_TRUE(button->isVisible());
                const QRect onScreen(button->mapToGlobal(QPoint()), button->size());
                // Being visible is not enough: a button can be laid out beyond the edge of its
                // box. Its rectangle is therefore checked in the box's coordinates and then in the
                // screen's.
                EXPECT_TRUE(box->rect().contains(QRect(button->mapTo(box, QPoint()), button->size())));
                EXPECT_TRUE(area.contains(onScreen));
            }
            // Qt gives the text label of a QMessageBox this object name. Finding it shows that the
            // long text still sits in the box's own label.
            auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->text(), c.text);
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
            EXPECT_TRUE(label->isVisible());
            // The visible region leaves out what the scroll area clips, so this asks for at least
            // one full line of text in view.
            EXPECT_GE(label->visibleRegion().boundingRect().height(), label->fontMetrics().height());
            auto* scroll = box->findChild<QScrollArea*>();
            EXPECT_EQ(scroll != nullptr, c.scrolls);
            if (scroll) {
                // The label itself must be what scrolls, not a copy of its text in another widget.
                EXPECT_EQ(scroll->widget(), label);
                // The text takes what the screen leaves, not a sliver.
                EXPECT_GE(scroll->viewport()->height(), std::min(label->height(), area.height() / 2));
                // Either direction will do, since a text that cannot wrap runs off to the side and
                // one with many lines runs off below.
                EXPECT_TRUE(scroll->verticalScrollBar()->maximum() > 0 || scroll->horizontalScrollBar()->maximum() > 0);
            }
            // Any button will do to end the box; the answer is not looked at in this test.
            buttons.first()->click();
        });
        if (c.question)
            sink.askYesNoOrClose(c.text, QStringLiteral("提示"));
        else
            sink.showMessage(c.text, QStringLiteral("提示"), MsgButtons::Ok, MsgIcon::Warning);
        EXPECT_TRUE(checked);
    }
}

TEST(QtTranslation, QtsOwnButtonsSpeakChinese)
{
    // Done before the box is built, so that its Cancel button gets its text with the translation
    // already in place.
    ASSERT_TRUE(InstallQtChinese(*QCoreApplication::instance()));
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("注意"), QStringLiteral("x"), QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QStringLiteral("取消"));
}

// A box comes in front of the program's windows, those kept on top included
// (a window shown above the others without the keyboard, as the transport
// window a reconnection brings up), and takes the keyboard: a key typed as
// the platform gives it, once the box shows, answers the box.
TEST(QtMessageSink, ABoxComesInFrontOfWindowsKeptOnTopWithTheKeyboard)
{
    QWidget work;
    work.setWindowTitle(QStringLiteral("work"));
    work.show();
    QApplication::setActiveWindow(&work);
    // The rival window: it stays above the others but does not take the keyboard, so a box that
    // was merely active could still be hidden behind it.
    QWidget onTop(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
    onTop.setAttribute(Qt::WA_ShowWithoutActivating);
    onTop.show();
    QtMessageSink qt;
    MessageSink& sink = qt;
    const struct {
        const char* name;
        // The question is kept as a function so that it is asked inside the loop, after the timer
        // that answers it has been started.
        std::function<MsgAnswer()> ask;
        Qt::Key key;
        MsgAnswer answer;
    } cases[] = {
        {"a message, Enter", [&] { return sink.showMessage(QStringLiteral("与服务器的登录已失效"), QStringLiteral("注意")); },
         Qt::Key_Return, MsgAnswer::Ok},
        {"a question whose default is No, Enter",
         [&] { return sink.askNoByDefault(QStringLiteral("另记一笔？"), QStringLiteral("确认")); }, Qt::Key_Return,
         MsgAnswer::No},
        {"a question closed by Esc",
         [&] { return sink.askYesNoOrClose(QStringLiteral("保存吗？"), QStringLiteral("确认")); }, Qt::Key_Escape,
         MsgAnswer::Closed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Gives the keyboard back to the work window before each case, so that every box has to
        // take it anew.
        QApplication::setActiveWindow(&work);
        bool inFront = false;
        bool keyTyped = false;
        WhenModalShows([&](QWidget* modal) {
            inFront = modal->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            // A box that has just been shown may not be active yet, so typing waits for the
            // keyboard instead of following at once.
            WhenItHasTheKeyboard(modal, [&] {
                keyTyped = true;
                // The key goes to the focus window, not to a chosen widget, so Qt itself must
                // route it to the box's focus widget.
                QTest::sendKeyEvent(QTest::Click, QGuiApplication::focusWindow(), c.key, QString(), Qt::NoModifier);
            });
        });
        EXPECT_EQ(c.ask(), c.answer);
        // Needed beside the answer: a box rejected after the two seconds would give the same Ok,
        // No or Closed as the key, and the failure to get the keyboard would go unseen.
        EXPECT_TRUE(keyTyped);
        EXPECT_TRUE(inFront);
    }
}

// A program that keeps the keyboard where it is (a window reading cards has
// it) gets its box in front all the same, without the keyboard.
TEST(QtMessageSink, ABoxLeavesTheKeyboardWhereTheProgramKeepsIt)
{
    QWidget work;
    work.show();
    QApplication::setActiveWindow(&work);
    KeepingSink keeping;
    MessageSink& sink = keeping;
    bool inFront = false;
    bool withoutKeyboard = false;
    WhenModalShows([&](QWidget* modal) {
        inFront = modal->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        withoutKeyboard = modal->testAttribute(Qt::WA_ShowWithoutActivating);
        // Waits 200 ms so that a late activation would show. The box is captured by value, as the
        // outer function's parameter is gone when this runs, and as the timer's context it cancels
        // the call if it is destroyed first.
        QTimer::singleShot(200, modal, [&, modal] {
            // Both must hold: the attribute when the box came up, and the box still not being
            // active after the wait.
            withoutKeyboard = withoutKeyboard && QApplication::activeWindow() != modal;
            qobject_cast<QMessageBox*>(modal)->button(QMessageBox::Ok)->click();
        });
    });
    sink.showMessage(QStringLiteral("x"), QStringLiteral("t"));
    EXPECT_TRUE(inFront);
    EXPECT_TRUE(withoutKeyboard);
}

// A timed pop-up is a notice: the keyboard stays with the window in use.
TEST(QtMessageSink, ATimedPopupTakesNoKeyboard)
{
    QWidget work;
    work.show();
    QApplication::setActiveWindow(&work);
    // Makes sure that the work window really has the keyboard first; otherwise the last check
    // could fail for a reason that has nothing to do with the pop-up.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &work; }, 2000));
    QtMessageSink qt;
    MessageSink& sink = qt;
    sink.popup(QStringLiteral("提示"), QStringLiteral("已保存"), 500, &work);
    const QList<QLabel*> labels = work.findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 1);
    // At 100 of its 500 ms the pop-up is still up, but has had time to take the keyboard if it
    // were going to.
    QTest::qWait(100);
    EXPECT_TRUE(labels[0]->isVisible());
    EXPECT_EQ(QApplication::activeWindow(), &work);
}

// The main menu "mainfrm": nine group buttons, each showing its frame of
// function picture buttons; what an operator may click follows the rights
// string of the login window, read afresh at load and at every group click.
// The function buttons open the windows registered in a WindowRegistry. The
// exit button ends the operator's work at this desk (the windows he opened
// close, each as its own close does) and returns to the login window; so
// does the window's close box. Either, asked while a window waits for the
// server (its save), is held until that is over and made then.
#pragma once

#include <QHash>
#include <QString>
#include <QWidget>
#include <functional>

class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;

namespace hostra {

class ClientLink;
class ImageButton;
class Loginfrm;
class WindowRegistry;
struct MenuFunction;
struct MenuGroup;

// The ways an operator leaves the desk. Each ends his work through one seam
// (MenuContext::endWork), never inside a wait for the server: the power
// button and the close box asked during a save are held until it has ended
// (at most one of them), and another operator's login cannot start inside
// one. His windows close as their own closes do and are unloaded (the
// reminder window, which stays loaded, cleared), so that the next operator
// finds nothing of his.
enum class WayOut { PowerButton, CloseBox, AnotherLogin };
inline constexpr WayOut kWaysOut[] = {WayOut::PowerButton, WayOut::CloseBox, WayOut::AnotherLogin};

// What the menu takes from the program.
struct MenuContext {
    // The rights string of the login window, read at each test.
    std::function<QString()> rights;
    // One operation-log record through the login window.
    std::function<void(const QString& content, const QString& remark)> saveLog;
    // Shows the login window, modeless.
    std::function<void()> showLogin;
    WindowRegistry* windows = nullptr;
    // The folder of this session's temporary pictures, emptied of them at exit.
    QString pictureFolder;
    // The hotel's name; unset, the parameter Yhdwmc.
    std::function<QString()> hotelName;
    // Told where the menu stood whenever it is hidden or closed.
    std::function<void(const QPoint& position)> leftAt;
    // Ends the operator's work at this desk, the way given: closes the
    // windows he opened and unloads them; false when one of them stayed
    // (the clerk kept it): the exit does not go ahead. Unset: nothing to end.
    std::function<bool(WayOut)> endWork;
};

class Mainfrm : public QWidget {
    Q_OBJECT
public:
    explicit Mainfrm(MenuContext context, QWidget* owner = nullptr);

    // Hides the welcome frame and the nine group frames.
    void FuWei();
    // The activation handler: the hotel name (parameter Yhdwmc) into Bgmc.
    void Form_Activate();
    // The load sequence: the welcome frame, the group states by the rights
    // of now, the reminder loaded when granted.
    void load();
    void groupClick(const MenuGroup& group);
    void functionClick(const MenuFunction& function);
    void exit_cmd_Click();

    QPushButton* groupButton(const QString& name) const { return m_groupButtons.value(name); }
    ImageButton* functionButton(const QString& name) const { return m_functionButtons.value(name); }
    QGroupBox* frame(const QString& name) const { return m_frames.value(name); }

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString rights() const;
    bool granted(const QString& word) const;
    void setShapeColour(const QColor& colour);
    QGroupBox* buildGroupFrame(const MenuGroup& group);

    MenuContext m_context;
    QHash<QString, QPushButton*> m_groupButtons;
    QHash<QString, ImageButton*> m_functionButtons;
    QHash<QString, QGroupBox*> m_frames;  // by frame name, "welcome_frm" included
    QLabel* m_bgmc = nullptr;
    ImageButton* m_exit = nullptr;
    QFrame* m_shape1 = nullptr;
};

// Binds the login window's hooks: a successful login unloads the old menu and
// shows a fresh one over the registry's windows, where the operator left the
// last one during the run; the password button opens SetPass over the login
// window; the menu's exit and close end the operator's work at the desk and
// show the login window again. After a lost session the operator who logs in
// again finds his menu and windows as he left them; another operator's
// login first ends the work of the one before him, and does not go ahead
// while a window of his is kept. The windows of an operator who left are
// unloaded, those of the registry and those kept for the whole run
// (KeptWindows.h) alike, but the windows that work without an operator and
// the reminder window, which runs on hidden and is cleared of what he typed:
// their next opening builds them anew. From the exit to the next login no
// operator works at the desk (OperatorAtDesk), and the password window's
// close brings no menu back.
void BindMenuHooks(Loginfrm& login, ClientLink& link, WindowRegistry& windows);

}  // namespace hostra

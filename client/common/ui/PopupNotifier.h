// The pop-up notifier the message window hands its alerts and balloons to.
// The program uses the in-process LocalPopupNotifier unless another one was
// installed; tests install a recording one (tests/support).
#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <exception>

class QWidget;

namespace hostra {

// A failed notifier call: the error number and its description.
class PopupError : public std::exception {
public:
    PopupError(int number, QString description) : m_number(number), m_description(std::move(description)) {}
    int number() const { return m_number; }
    const QString& description() const { return m_description; }
    const char* what() const noexcept override { return "pop-up notifier call failed"; }

private:
    int m_number;
    QString m_description;
};

class PopupNotifier {
public:
    virtual ~PopupNotifier() = default;

    // A timed alert near the owner; style 103 is a warning. Throws PopupError.
    virtual void DisplayAlert(QWidget* owner, const QString& text, int milliseconds, int style) = 0;

    // A balloon tip beside the owner for the given seconds; returns the text the
    // operator answered with, or the empty text. Throws PopupError.
    virtual QString PopUpBalloon(const QString& message, const QString& title, int icon, bool closeOnTimeout,
                                 double seconds, int fontSize, const QString& fontName, bool closeOnClick,
                                 int x, int y, bool showLink, const QString& linkText, bool showCheckBox,
                                 const QString& checkBoxText, bool showInput, const QString& inputText,
                                 QWidget* owner, bool modal, int flags, const QString& kind) = 0;
};

// The program's notifier: a LocalPopupNotifier unless one was installed.
PopupNotifier& Notifier();
// Installs a notifier (not owned); nullptr restores the in-process one.
// Returns the one installed before (nullptr for the in-process one).
PopupNotifier* SetNotifier(PopupNotifier* notifier);

// Draws alerts as a frameless toast at the bottom-right corner of the owner's
// screen and balloons as a small tip beside the owner; a new alert or balloon
// replaces the one still showing. Uses only the message, title, icon, seconds,
// font and owner of a balloon, and always answers it with the empty text.
class LocalPopupNotifier : public PopupNotifier {
public:
    // A time of 0 or less shows for this long, as the message window does.
    static constexpr int DefaultMs = 5000;
    static constexpr int WarningStyle = 103;

    void DisplayAlert(QWidget* owner, const QString& text, int milliseconds, int style) override;
    QString PopUpBalloon(const QString& message, const QString& title, int icon, bool closeOnTimeout,
                         double seconds, int fontSize, const QString& fontName, bool closeOnClick, int x, int y,
                         bool showLink, const QString& linkText, bool showCheckBox, const QString& checkBoxText,
                         bool showInput, const QString& inputText, QWidget* owner, bool modal, int flags,
                         const QString& kind) override;

    // The alert and balloon on screen (null once closed); for tests.
    QWidget* Alert() const { return m_alert; }
    QWidget* Balloon() const { return m_balloon; }

private:
    QPointer<QWidget> m_alert;
    QPointer<QWidget> m_balloon;
};

}  // namespace hostra

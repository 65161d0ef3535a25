// A pop-up notifier for tests of windows that alert: records every call and
// answers balloons with a scripted text; with failNumber set, every call
// throws PopupError(failNumber, failDescription) after being recorded, so
// that the callers' error boxes can be checked. Installs itself for its
// lifetime.
#pragma once

#include "client/common/ui/PopupNotifier.h"

namespace hostra {

class RecordingPopupNotifier : public PopupNotifier {
public:
    struct Alert {
        QWidget* owner;
        QString text;
        int milliseconds;
        int style;
    };
    struct Balloon {
        QString message, title;
        int icon;
        bool closeOnTimeout;
        double seconds;
        int fontSize;
        QString fontName;
        bool closeOnClick;
        int x, y;
        bool showLink;
        QString linkText;
        bool showCheckBox;
        QString checkBoxText;
        bool showInput;
        QString inputText;
        QWidget* owner;
        bool modal;
        int flags;
        QString kind;
    };

    QList<Alert> alerts;
    QList<Balloon> balloons;
    QString balloonAnswer;
    int failNumber = 0;
    QString failDescription;

    RecordingPopupNotifier() : m_previous(SetNotifier(this)) {}
    ~RecordingPopupNotifier() override
    {
        if (&Notifier() == this)
            SetNotifier(m_previous);
    }

    void DisplayAlert(QWidget* owner, const QString& text, int milliseconds, int style) override
    {
        alerts.append({owner, text, milliseconds, style});
        if (failNumber != 0)
            throw PopupError(failNumber, failDescription);
    }

    QString PopUpBalloon(const QString& message, const QString& title, int icon, bool closeOnTimeout,
                         double seconds, int fontSize, const QString& fontName, bool closeOnClick, int x, int y,
                         bool showLink, const QString& linkText, bool showCheckBox, const QString& checkBoxText,
                         bool showInput, const QString& inputText, QWidget* owner, bool modal, int flags,
                         const QString& kind) override
    {
        balloons.append({message, title, icon, closeOnTimeout, seconds, fontSize, fontName, closeOnClick, x, y,
                         showLink, linkText, showCheckBox, checkBoxText, showInput, inputText, owner, modal, flags,
                         kind});
        if (failNumber != 0)
            throw PopupError(failNumber, failDescription);
        return balloonAnswer;
    }

private:
    PopupNotifier* m_previous;
};

}  // namespace hostra

// The message seam with real dialogs: QMessageBox, QInputDialog, QFileDialog,
// a frameless timed label and Qt's print dialog. A program with a screen
// installs one in main.
//
// A message box, an input box and the print dialog come in front of every
// window of the program, those kept on top included (a window shown above
// the others without the keyboard), and take the keyboard, unless the
// program keeps it where it is (keyboardKept). A timed pop-up takes no
// keyboard.
#pragma once

#include "shared/ui/MessageSink.h"

class QDialog;
class QWidget;

namespace tavo::ui {

class QtMessageSink : public MessageSink {
public:
    MsgAnswer showMessage(const QString& text, const QString& title, MsgButtons buttons, MsgIcon icon,
                          QObject* parent) override;
    // Esc and the title bar's close answer Closed, not No.
    MsgAnswer askYesNoOrClose(const QString& text, const QString& title, MsgIcon icon, QObject* parent) override;
    // No is the default button and the escape button: Enter, Esc and the
    // title bar's close answer No.
    MsgAnswer askNoByDefault(const QString& text, const QString& title, MsgIcon icon, QObject* parent) override;
    std::optional<QString> inputBox(const QString& prompt, const QString& title, const QString& defaultText,
                                    QObject* parent) override;
    QString openFileName(const QString& caption, const QString& dir, const QString& filter,
                         QObject* parent) override;
    QString saveFileName(const QString& caption, const QString& proposed, const QString& filter,
                         QObject* parent) override;
    void popup(const QString& title, const QString& text, int durationMs, QObject* owner) override;
    // Qt's print dialog; with no printer installed it proposes PDF output to a
    // file in the documents folder.
    bool printerSetup(QPrinter& printer, QObject* parent) override;

protected:
    // Whether the window that has the keyboard keeps it when a dialog of
    // that owner comes up (it reads input nobody watches); the dialog then
    // comes in front without it. Never, unless a program says so.
    virtual bool keyboardKept(const QWidget* owner) const
    {
        Q_UNUSED(owner);
        return false;
    }

private:
    // Brings the dialog in front as it shows (see above).
    void bringInFront(QDialog& dialog) const;
};

// The widget a dialog of this owner belongs to: the owner itself or its
// nearest ancestor that is a widget; nullptr when there is none.
QWidget* OwnerWidget(QObject* owner);

}  // namespace tavo::ui

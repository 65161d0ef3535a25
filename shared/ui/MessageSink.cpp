#include "shared/ui/MessageSink.h"

#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>
#include <QTimer>

namespace tavo::ui {

namespace {

MessageSink*& Installed()
{
    static MessageSink* sink = nullptr;
    return sink;
}

QMessageBox::StandardButtons ButtonsOf(MsgButtons b)
{
    switch (b) {
    case MsgButtons::Ok: return QMessageBox::Ok;
    case MsgButtons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case MsgButtons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case MsgButtons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MsgButtons::RetryCancel: return QMessageBox::Retry | QMessageBox::Cancel;
    case MsgButtons::AbortRetryIgnore: return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    }
    return QMessageBox::Ok;
}

QMessageBox::Icon IconOf(MsgIcon i)
{
    switch (i) {
    case MsgIcon::None: return QMessageBox::NoIcon;
    case MsgIcon::Information: return QMessageBox::Information;
    case MsgIcon::Question: return QMessageBox::Question;
    case MsgIcon::Warning: return QMessageBox::Warning;
    case MsgIcon::Critical: return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

MsgAnswer AnswerOf(int button, MsgButtons buttons)
{
    switch (button) {
    case QMessageBox::Ok: return MsgAnswer::Ok;
    case QMessageBox::Yes: return MsgAnswer::Yes;
    case QMessageBox::No: return MsgAnswer::No;
    case QMessageBox::Retry: return MsgAnswer::Retry;
    case QMessageBox::Abort: return MsgAnswer::Abort;
    case QMessageBox::Ignore: return MsgAnswer::Ignore;
    case QMessageBox::Cancel: return MsgAnswer::Cancel;
    default: break;
    }
    // Closed without a button.
    switch (buttons) {
    case MsgButtons::Ok: return MsgAnswer::Ok;
    case MsgButtons::YesNo: return MsgAnswer::No;
    case MsgButtons::AbortRetryIgnore: return MsgAnswer::Abort;
    default: return MsgAnswer::Cancel;
    }
}

MsgAnswer FirstButton(MsgButtons buttons)
{
    switch (buttons) {
    case MsgButtons::Ok:
    case MsgButtons::OkCancel: return MsgAnswer::Ok;
    case MsgButtons::YesNo:
    case MsgButtons::YesNoCancel: return MsgAnswer::Yes;
    case MsgButtons::RetryCancel: return MsgAnswer::Retry;
    case MsgButtons::AbortRetryIgnore: return MsgAnswer::Abort;
    }
    return MsgAnswer::Ok;
}

}  // namespace

bool MessageSink::printerSetup(QPrinter&, QWidget*)
{
    return false;
}

MessageSink& Messages()
{
    static QtMessageSink qtSink;
    MessageSink* sink = Installed();
    return sink ? *sink : qtSink;
}

void SetMessages(MessageSink* sink)
{
    Installed() = sink;
}

MsgAnswer QtMessageSink::showMessage(const QString& text, const QString& title, MsgButtons buttons,
                                     MsgIcon icon, QWidget* parent)
{
    QMessageBox box(IconOf(icon), title, text, ButtonsOf(buttons), parent);
    return AnswerOf(box.exec(), buttons);
}

std::optional<QString> QtMessageSink::inputBox(const QString& prompt, const QString& title,
                                               const QString& defaultText, QWidget* parent)
{
    bool ok = false;
    const QString text = QInputDialog::getText(parent, title, prompt, QLineEdit::Normal, defaultText, &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

QString QtMessageSink::openFileName(const QString& caption, const QString& dir, const QString& filter,
                                    QWidget* parent)
{
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString QtMessageSink::saveFileName(const QString& caption, const QString& proposed, const QString& filter,
                                    QWidget* parent)
{
    return QFileDialog::getSaveFileName(parent, caption, proposed, filter);
}

void QtMessageSink::popup(const QString& title, const QString& text, int durationMs, QWidget* owner)
{
    auto* label = new QLabel(QStringLiteral("-- %1 --\n\n%2").arg(title, text), owner,
                             Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    label->setAttribute(Qt::WA_DeleteOnClose);
    label->setMargin(12);
    label->adjustSize();
    label->show();
    QTimer::singleShot(durationMs > 0 ? durationMs : 3000, label, &QWidget::close);
}

bool QtMessageSink::printerSetup(QPrinter& printer, QWidget* parent)
{
    // What the dialog may change, so that cancelling changes nothing.
    const QString name = printer.printerName();
    const QString file = printer.outputFileName();
    const QPageLayout layout = printer.pageLayout();
    const int copies = printer.copyCount();
    if (file.isEmpty() && QPrinterInfo::availablePrinterNames().isEmpty()) {
        const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QDir(docs.isEmpty() ? QDir::homePath() : docs).filePath(QStringLiteral("print.pdf")));
    }
    QPrintDialog dialog(&printer, parent);
    // The page range is chosen in the program's own print dialog.
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
    if (dialog.exec() == QDialog::Accepted)
        return true;
    if (!name.isEmpty())
        printer.setPrinterName(name);
    printer.setOutputFileName(file);
    printer.setPageLayout(layout);
    printer.setCopyCount(copies);
    return false;
}

RecordingMessageSink::RecordingMessageSink() : m_previous(Installed())
{
    SetMessages(this);
}

RecordingMessageSink::~RecordingMessageSink()
{
    if (Installed() == this)
        SetMessages(m_previous);
}

QList<RecordingMessageSink::Call> RecordingMessageSink::of(Kind kind) const
{
    QList<Call> out;
    for (const Call& c : calls)
        if (c.kind == kind)
            out.append(c);
    return out;
}

QStringList RecordingMessageSink::messageTexts() const
{
    QStringList out;
    for (const Call& c : calls)
        if (c.kind == Kind::Message)
            out.append(c.text);
    return out;
}

MsgAnswer RecordingMessageSink::showMessage(const QString& text, const QString& title, MsgButtons buttons,
                                            MsgIcon icon, QWidget*)
{
    calls.append({Kind::Message, text, title, QString(), buttons, icon, 0});
    return answers.isEmpty() ? FirstButton(buttons) : answers.takeFirst();
}

std::optional<QString> RecordingMessageSink::inputBox(const QString& prompt, const QString& title,
                                                      const QString& defaultText, QWidget*)
{
    calls.append({Kind::Input, prompt, title, defaultText, MsgButtons::OkCancel, MsgIcon::None, 0});
    return inputs.isEmpty() ? std::nullopt : inputs.takeFirst();
}

QString RecordingMessageSink::openFileName(const QString& caption, const QString& dir, const QString& filter,
                                           QWidget*)
{
    calls.append({Kind::OpenFile, filter, caption, dir, MsgButtons::OkCancel, MsgIcon::None, 0});
    return files.isEmpty() ? QString() : files.takeFirst();
}

QString RecordingMessageSink::saveFileName(const QString& caption, const QString& proposed,
                                           const QString& filter, QWidget*)
{
    calls.append({Kind::SaveFile, filter, caption, proposed, MsgButtons::OkCancel, MsgIcon::None, 0});
    return files.isEmpty() ? QString() : files.takeFirst();
}

void RecordingMessageSink::popup(const QString& title, const QString& text, int durationMs, QWidget*)
{
    calls.append({Kind::Popup, text, title, QString(), MsgButtons::Ok, MsgIcon::None, durationMs});
}

bool RecordingMessageSink::printerSetup(QPrinter& printer, QWidget*)
{
    calls.append({Kind::PrinterSetup, QString(), QString(), QString(), MsgButtons::OkCancel, MsgIcon::None, 0});
    return printerAnswer ? printerAnswer(printer) : false;
}

}  // namespace tavo::ui

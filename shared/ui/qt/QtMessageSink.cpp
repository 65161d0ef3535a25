#include "shared/ui/qt/QtMessageSink.h"

#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>
#include <QTimer>

namespace tavo::ui {

namespace {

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
    return ClosedAnswer(buttons);
}

// A Yes/No question that keeps Esc and the title bar's close apart from its
// No button (a plain box takes No for both).
class ClosableQuestion final : public QMessageBox {
public:
    using QMessageBox::QMessageBox;
    bool closedWithoutAnswer() const { return m_closed; }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->matches(QKeySequence::Cancel)) {
            m_closed = true;
            reject();
            return;
        }
        QMessageBox::keyPressEvent(event);
    }
    // Only a close from outside arrives here: a button's own close is not
    // delivered to the box.
    void closeEvent(QCloseEvent* event) override
    {
        m_closed = true;
        QMessageBox::closeEvent(event);
    }

private:
    bool m_closed = false;
};

// Room the title bar takes besides the title: the window icon and the
// buttons at its ends.
constexpr int kTitleBarExtra = 140;

// A box is sized by its text: a short text under a long title would cut the
// title off. The layout is widened, since a message box ignores a minimum width.
void WidenForTitle(QMessageBox& box, const QString& title)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid || title.isEmpty())
        return;
    QFont font = box.font();
    font.setBold(true);  // title bars commonly draw their text bold
    const int width = QFontMetrics(font).horizontalAdvance(title) + kTitleBarExtra;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

}  // namespace

QWidget* OwnerWidget(QObject* owner)
{
    for (QObject* o = owner; o; o = o->parent()) {
        if (o->isWidgetType())
            return static_cast<QWidget*>(o);
    }
    return nullptr;
}

namespace {

void SetUpBox(QMessageBox& box, const QString& text, const QString& title)
{
    // The text may carry data (a record value, a server's or relay's reply):
    // shown as it is, never as rich text with links to open.
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    WidenForTitle(box, title);
}

}  // namespace

MsgAnswer QtMessageSink::showMessage(const QString& text, const QString& title, MsgButtons buttons,
                                     MsgIcon icon, QObject* parent)
{
    QMessageBox box(IconOf(icon), title, QString(), ButtonsOf(buttons), OwnerWidget(parent));
    SetUpBox(box, text, title);
    return AnswerOf(box.exec(), buttons);
}

MsgAnswer QtMessageSink::askYesNoOrClose(const QString& text, const QString& title, MsgIcon icon, QObject* parent)
{
    ClosableQuestion box(IconOf(icon), title, QString(), QMessageBox::Yes | QMessageBox::No, OwnerWidget(parent));
    SetUpBox(box, text, title);
    box.exec();
    if (box.closedWithoutAnswer())
        return MsgAnswer::Closed;
    return box.clickedButton() == box.button(QMessageBox::Yes) ? MsgAnswer::Yes : MsgAnswer::No;
}

std::optional<QString> QtMessageSink::inputBox(const QString& prompt, const QString& title,
                                               const QString& defaultText, QObject* parent)
{
    QInputDialog dialog(OwnerWidget(parent));
    dialog.setWindowTitle(title);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setLabelText(prompt);
    dialog.setTextValue(defaultText);
    for (QLabel* label : dialog.findChildren<QLabel*>())
        label->setTextFormat(Qt::PlainText);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

QString QtMessageSink::openFileName(const QString& caption, const QString& dir, const QString& filter,
                                    QObject* parent)
{
    return QFileDialog::getOpenFileName(OwnerWidget(parent), caption, dir, filter);
}

QString QtMessageSink::saveFileName(const QString& caption, const QString& proposed, const QString& filter,
                                    QObject* parent)
{
    return QFileDialog::getSaveFileName(OwnerWidget(parent), caption, proposed, filter);
}

void QtMessageSink::popup(const QString& title, const QString& text, int durationMs, QObject* owner)
{
    auto* label = new QLabel(QStringLiteral("-- %1 --\n\n%2").arg(title, text), OwnerWidget(owner),
                             Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    label->setTextFormat(Qt::PlainText);
    label->setAttribute(Qt::WA_DeleteOnClose);
    label->setMargin(12);
    label->adjustSize();
    label->show();
    QTimer::singleShot(durationMs > 0 ? durationMs : 3000, label, &QWidget::close);
}

bool QtMessageSink::printerSetup(QPrinter& printer, QObject* parent)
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
    QPrintDialog dialog(&printer, OwnerWidget(parent));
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

}  // namespace tavo::ui

#include "shared/ui/qt/QtMessageSink.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPointer>
#include <QPrinterInfo>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QStyle>
#include <QTimer>
#include <QWindow>

#include <algorithm>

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

// Room kept between a box's frame and the screen's edges.
constexpr int kScreenMargin = 8;
// The least height its text keeps when the box must scroll it.
constexpr int kLeastTextHeight = 48;

// A message box that stays within the screen: one holding long data (a name
// of thousands of characters, hundreds of names) would grow past the screen
// with its buttons off it, so its text then scrolls inside the box.
class ScreenBoundBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override
    {
        // Qt sizes the box by its whole text here, then places it.
        QMessageBox::showEvent(event);
        keepWithinScreen();
    }
    bool event(QEvent* event) override
    {
        // Qt sizes a box by its text again at each change of its layout,
        // which would undo the scrolling text's size.
        if (m_textScrolls && event->type() == QEvent::LayoutRequest)
            return QDialog::event(event);
        return QMessageBox::event(event);
    }

private:
    void keepWithinScreen();
    bool m_textScrolls = false;
};

void ScreenBoundBox::keepWithinScreen()
{
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // The frame is known once the window manager has framed the box, which
    // may come after this: at least a title bar is reckoned with.
    QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    frame.setTop(std::max(frame.top(), style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this)));
    const int most = area.height() - frame.top() - frame.bottom() - 2 * kScreenMargin;
    const int widest = area.width() - frame.left() - frame.right() - 2 * kScreenMargin;
    if (height() <= most && width() <= widest)
        return;

    auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    auto* grid = qobject_cast<QGridLayout*>(layout());
    const int at = grid && label ? grid->indexOf(label) : -1;
    if (at < 0)
        return;
    int row = 0;
    int column = 0;
    int rows = 0;
    int columns = 0;
    grid->getItemPosition(at, &row, &column, &rows, &columns);
    m_textScrolls = true;
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("messageTextScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    grid->removeWidget(label);
    // Wrapped as Qt decided for a long text (anywhere within a long word);
    // narrowed for the screen, it wraps too.
    if (width() > widest && !label->wordWrap())
        label->setWordWrap(true);
    scroll->setWidget(label);
    scroll->viewport()->setAutoFillBackground(false);
    label->setAutoFillBackground(false);
    scroll->setMinimumWidth(0);
    grid->addWidget(scroll, row, column, rows, columns);
    scroll->show();  // the box's other widgets are shown already

    // The box keeps its width (within the screen) and what it holds beside
    // its text; the text gets the height that is left, or what it needs.
    const int boxWidth = std::min(width(), widest);
    const auto boxHeight = [&](int textHeight) {
        scroll->setFixedHeight(textHeight);
        grid->invalidate();
        return grid->totalMinimumSize().height();
    };
    int textHeight = std::max(kLeastTextHeight, most - boxHeight(0));
    setFixedSize(boxWidth, boxHeight(textHeight));
    grid->setGeometry(rect());  // the text's column takes its width
    const int barWidth = scroll->verticalScrollBar()->sizeHint().width();
    const int textWidth = std::max(1, scroll->width() - barWidth);
    const int needed = label->hasHeightForWidth() ? label->heightForWidth(textWidth) : label->sizeHint().height();
    const int barHeight =
        label->minimumSizeHint().width() > scroll->width() ? scroll->horizontalScrollBar()->sizeHint().height() : 0;
    textHeight = std::min(textHeight, needed + barHeight);
    setFixedSize(boxWidth, boxHeight(textHeight));

    // Placed again for its new size: over its window, else in the middle of
    // the screen, the frame inside the screen.
    QRect placed(QPoint(), size());
    placed.moveCenter(parentWidget() ? parentWidget()->window()->frameGeometry().center() : area.center());
    const int left = area.left() + frame.left() + kScreenMargin;
    const int top = area.top() + frame.top() + kScreenMargin;
    move(std::clamp(placed.left(), left, std::max(left, area.right() + 1 - frame.right() - kScreenMargin - width())),
         std::clamp(placed.top(), top, std::max(top, area.bottom() + 1 - frame.bottom() - kScreenMargin - height())));
}

// A Yes/No question that keeps Esc and the title bar's close apart from its
// No button (a plain box takes No for both).
class ClosableQuestion final : public ScreenBoundBox {
public:
    using ScreenBoundBox::ScreenBoundBox;
    bool closedWithoutAnswer() const { return m_closed; }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->matches(QKeySequence::Cancel)) {
            m_closed = true;
            reject();
            return;
        }
        ScreenBoundBox::keyPressEvent(event);
    }
    // Only a close from outside arrives here: a button's own close is not
    // delivered to the box.
    void closeEvent(QCloseEvent* event) override
    {
        m_closed = true;
        ScreenBoundBox::closeEvent(event);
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

// Raises and activates its dialog once the dialog is shown (and the window
// system has it): a window shown later on top of the others must not lie
// over a question, nor keep the keys meant for it.
class FrontOnShow final : public QObject {
public:
    explicit FrontOnShow(QWidget* dialog) : QObject(dialog), m_dialog(dialog) { dialog->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_dialog && event->type() == QEvent::Show) {
            QTimer::singleShot(0, this, [this] {
                if (!m_dialog->isVisible())
                    return;
                m_dialog->raise();
                m_dialog->activateWindow();
            });
        }
        return false;
    }

private:
    QWidget* m_dialog;
};

// Gives the keyboard back to the window that had it when its dialog, shown
// without the keyboard, is activated all the same as it shows (by a window
// manager or platform that does not honour that); an activation after that
// is the operator's own.
class KeyboardBack final : public QObject {
public:
    KeyboardBack(QWidget* dialog, QWidget* inUse) : QObject(dialog), m_dialog(dialog), m_inUse(inUse)
    {
        dialog->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_dialog)
            return false;
        if (event->type() == QEvent::Show && !m_shown.isValid())
            m_shown.start();
        if (event->type() == QEvent::WindowActivate && m_shown.isValid() && m_shown.elapsed() < kWatchMs && m_inUse &&
            m_inUse->isVisible())
            m_inUse->activateWindow();
        return false;
    }

private:
    static constexpr int kWatchMs = 500;
    QWidget* m_dialog;
    QPointer<QWidget> m_inUse;
    QElapsedTimer m_shown;
};

}  // namespace

void QtMessageSink::bringInFront(QDialog& dialog) const
{
    // Above the windows kept on top as well: it comes up after them.
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    if (keyboardKept(dialog.parentWidget())) {
        dialog.setAttribute(Qt::WA_ShowWithoutActivating, true);
        if (QWidget* inUse = QApplication::activeWindow())
            new KeyboardBack(&dialog, inUse);
        return;
    }
    new FrontOnShow(&dialog);
}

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
    ScreenBoundBox box(IconOf(icon), title, QString(), ButtonsOf(buttons), OwnerWidget(parent));
    SetUpBox(box, text, title);
    bringInFront(box);
    return AnswerOf(box.exec(), buttons);
}

MsgAnswer QtMessageSink::askYesNoOrClose(const QString& text, const QString& title, MsgIcon icon, QObject* parent)
{
    ClosableQuestion box(IconOf(icon), title, QString(), QMessageBox::Yes | QMessageBox::No, OwnerWidget(parent));
    SetUpBox(box, text, title);
    bringInFront(box);
    box.exec();
    if (box.closedWithoutAnswer())
        return MsgAnswer::Closed;
    return box.clickedButton() == box.button(QMessageBox::Yes) ? MsgAnswer::Yes : MsgAnswer::No;
}

MsgAnswer QtMessageSink::askNoByDefault(const QString& text, const QString& title, MsgIcon icon, QObject* parent)
{
    ScreenBoundBox box(IconOf(icon), title, QString(), QMessageBox::Yes | QMessageBox::No, OwnerWidget(parent));
    SetUpBox(box, text, title);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    bringInFront(box);
    box.exec();
    // Only the Yes button itself says Yes; a close from outside leaves no
    // button clicked.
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
    bringInFront(dialog);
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
    // A notice: the keyboard stays where the operator types.
    label->setAttribute(Qt::WA_ShowWithoutActivating);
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
    bringInFront(dialog);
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

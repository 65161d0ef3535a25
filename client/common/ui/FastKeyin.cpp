/*
 * Narrows a list of quick-phrase lines by typed beginnings until one is left or chosen, and leaves
 * its content in the tag. Keys pressed in the list go through eventFilter and lst_KeyPress into
 * one of two filter boxes. The change of text runs Filter, which deletes the lines that do not
 * match and ends in Timer1_Timer, all within the same key press. A finished picker is hidden, not
 * destroyed, so its list, boxes and tag keep their values until they are set again.
 */
#include "client/common/ui/FastKeyin.h"

#include "client/common/rules/QuickPhrase.h"
#include "client/common/ui/KeptWindows.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QScreen>

namespace hostra {

namespace {

// Becomes null by itself when the window is destroyed, so Loaded stays right and the next Instance
// call builds a new picker.
QPointer<fast_keyin> g_instance;

// A twip is 1/1440 inch. At 96 dpi a pixel is 15 twips, which makes this minimum 250 pixels.
constexpr int kMinListTwips = 3750;
constexpr int kListPaddingTwips = 250;
constexpr int kMarginTwips = 120;

int Dpi(const QWidget* w)
{
    const int dpi = w->logicalDpiX();
    // Form_Activate divides by this value, so it must not be zero.
    return dpi > 0 ? dpi : 96;
}

}  // namespace

fast_keyin& fast_keyin::Instance()
{
    if (!g_instance) {
        g_instance = new fast_keyin;
        // Nothing of one operator's use is shown to the next.
        UnloadWhenOperatorLeaves(g_instance);
    }
    return *g_instance;
}

bool fast_keyin::Loaded()
{
    return !g_instance.isNull();
}

fast_keyin::fast_keyin()
{
    setObjectName(QStringLiteral("fast_keyin"));
    setWindowTitle(QStringLiteral("快速输入"));
    setModal(true);

    m_lst = new QListWidget(this);
    m_lst->setObjectName(QStringLiteral("lst"));
    m_label1 = new QLabel(QStringLiteral("快捷键:"), this);
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_keyIn = new QLineEdit(this);
    m_keyIn->setObjectName(QStringLiteral("key_in"));
    m_label2 = new QLabel(QStringLiteral("编码:"), this);
    m_label2->setObjectName(QStringLiteral("Label2"));
    m_keyCode = new QLineEdit(this);
    m_keyCode->setObjectName(QStringLiteral("Key_code"));

    auto* layout = new QGridLayout(this);
    layout->addWidget(m_lst, 0, 0, 1, 4);
    layout->addWidget(m_label1, 1, 0);
    layout->addWidget(m_keyIn, 1, 1);
    layout->addWidget(m_label2, 1, 2);
    layout->addWidget(m_keyCode, 1, 3);

    m_lst->installEventFilter(this);
    // The second argument is the part of the line to compare, counted from 1: 2 is the number, 3
    // the shortcut. textChanged also fires for text set by code, so filling a box filters at once,
    // even while the picker is hidden.
    connect(m_keyCode, &QLineEdit::textChanged, this, [this] { Filter(m_keyCode, 2); });
    connect(m_keyIn, &QLineEdit::textChanged, this, [this] { Filter(m_keyIn, 3); });
    connect(m_lst, &QListWidget::itemDoubleClicked, this, [this] { lst_DblClick(); });
}

QStringList fast_keyin::Lines() const
{
    QStringList lines;
    for (int i = 0; i < m_lst->count(); ++i)
        lines << m_lst->item(i)->text();
    return lines;
}

void fast_keyin::Form_Activate()
{
    const QFontMetrics metrics(m_lst->font());
    int widest = 0;
    for (int i = 0; i < m_lst->count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(m_lst->item(i)->text()));
    if (m_lst->count() > 0)
        m_lst->setCurrentRow(0);
    const int dpi = Dpi(this);
    // At 96 dpi a widest line of 300 pixels gives 4500 + 250 = 4750 twips. Integer division turns
    // that into 316 pixels for the list, and three margins of 8 pixels make the window 340 wide.
    m_listWidthTwips = std::max(widest * 1440 / dpi + kListPaddingTwips, kMinListTwips);
    const int listPx = m_listWidthTwips * dpi / 1440;
    m_lst->setMinimumWidth(listPx);
    resize(listPx + 3 * kMarginTwips * dpi / 1440, height());
}

void fast_keyin::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Each show measures again, because the lines may have changed since the last one.
    Form_Activate();
}

void fast_keyin::Filter(QLineEdit* box, int part)
{
    const QString f = box->text();
    // Leaving here also skips Timer1_Timer, so emptying a box neither takes a single line nor
    // hides the window.
    if (f.isEmpty())
        return;
    m_lst->clearSelection();
    // i moves on only when a line stays, since a removal shifts the next line into its place.
    for (int i = 0; i < m_lst->count();) {
        QString content, number, code;
        SplitKeyEntry(m_lst->item(i)->text(), content, number, code);
        // The comparison is case-sensitive. Keys from the list arrive as capitals, but text set in
        // a box by other means is compared as it stands.
        if (!(part == 2 ? number : code).startsWith(f))
            delete m_lst->takeItem(i);
        else
            ++i;
    }
    if (m_lst->count() > 0)
        m_lst->setCurrentRow(0);
    Timer1_Timer();
}

void fast_keyin::Timer1_Timer()
{
    if (m_lst->count() == 0) {
        if (isVisible())
            hide();
    } else if (m_lst->count() == 1) {
        QString content, number, code;
        SplitKeyEntry(m_lst->item(0)->text(), content, number, code);
        // The tag is set even while the picker is hidden, so a filter run before showing can
        // already give the result.
        m_tag = content;
        if (isVisible())
            hide();
    }
}

void fast_keyin::Choose()
{
    // A line that is current but not selected is no choice: the picker hides and the tag stays as
    // it was.
    if (QListWidgetItem* item = m_lst->currentItem(); item && item->isSelected()) {
        QString content, number, code;
        SplitKeyEntry(item->text(), content, number, code);
        if (!content.isEmpty())
            m_tag = content;
    }
    hide();
}

bool fast_keyin::lst_KeyPress(const QString& typed)
{
    // Keys without text, such as the arrows, fall out here and go on to the list.
    if (typed.size() != 1)
        return false;
    const QChar c = typed.at(0);
    if (c == u'\x1b' || c == u'\b') {
        hide();
        return true;
    }
    if (c == u'\r') {
        Choose();
        return true;
    }
    const bool letter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
    const bool digit = c >= u'0' && c <= u'9';
    if (!letter && !digit)
        return false;
    const QString up = typed.toUpper();
    // The first character picks the box and later ones follow it: "A" then "1" makes "A1" in
    // key_in, "1" then "A" makes "1A" in Key_code. If both hold text, key_in goes first.
    if (!m_keyIn->text().isEmpty())
        m_keyIn->setText(m_keyIn->text() + up);
    else if (!m_keyCode->text().isEmpty())
        m_keyCode->setText(m_keyCode->text() + up);
    else if (letter)
        m_keyIn->setText(up);
    else
        m_keyCode->setText(up);
    // The key itself still reaches the list (its own keyboard search).
    return false;
}

void fast_keyin::lst_DblClick()
{
    if (m_lst->currentItem() && m_lst->currentItem()->isSelected())
        Choose();
    else
        hide();
}

bool fast_keyin::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_lst && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        QString typed = key->text();
        // These keys are recognised by key code, so Return and keypad Enter both arrive as "\r".
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            typed = QStringLiteral("\r");
        else if (key->key() == Qt::Key_Escape)
            typed = QStringLiteral("\x1b");
        else if (key->key() == Qt::Key_Backspace)
            typed = QStringLiteral("\b");
        // Visibility is asked after lst_KeyPress because its typing may have hidden the picker
        // through the filter. The key must then not act on the list any more.
        if (lst_KeyPress(typed) || !isVisible())
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace hostra

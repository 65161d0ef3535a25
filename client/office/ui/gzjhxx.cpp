/*
 * Shows a task's contact details and notes in editable boxes and turns them back into tagged text.
 * SetGyByRec spreads a text over the boxes, the operator edits them, and bc_cmd_Click has ModRec
 * collect them into m_savedText, while the close box leaves that text and m_saved alone. Both ways
 * only hide the dialog, so the caller tells them apart through Saved(). Printing takes whatever
 * the boxes hold at that moment, saved or not.
 */
#include "client/office/ui/gzjhxx.h"

#include "client/common/ui/BoxKeyFilters.h"
#include "client/common/ui/WindowHelpers.h"
#include "client/core/ClockService.h"
#include "client/print/PrtFormat.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"

#include <QCloseEvent>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace hostra {

namespace {

const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

// The ten elements of a detail text, in order.
enum DetailField { kUnit, kContact, kPhone, kFax, kAddress, kPostCode, kMail, kEntryDate, kEntryBy, kNotes, kFields };
const QStringList& DetailElements()
{
    // Indexed by DetailField, so a change here needs the same change in the enum and in ModRec's
    // values. These names are the ones stored in the text; the window labels two of them
    // differently (建立日期 appears as 录入日期).
    static const QStringList elements = {
        QStringLiteral("单位"), QStringLiteral("联系人"), QStringLiteral("电话"),     QStringLiteral("传真"),
        QStringLiteral("地址"), QStringLiteral("邮编"),   QStringLiteral("邮箱"),     QStringLiteral("建立日期"),
        QStringLiteral("操作员"), QStringLiteral("说明信息")};
    return elements;
}

QLineEdit* Line(const char* name, QWidget* parent)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

}  // namespace

gzjhxx::gzjhxx(ProtocolApi& api, const ClockService& clock, const QString& operatorName, QWidget* owner)
    : QDialog(owner), m_api(api), m_clock(clock), m_operator(operatorName)
{
    setObjectName(QStringLiteral("gzjhxx"));
    setWindowTitle(kCaption);
    if (owner)
        setWindowIcon(owner->windowIcon());

    auto* tabs = new QTabWidget(this);
    auto* page = new QWidget(tabs);
    tabs->addTab(page, QStringLiteral("详细资料"));
    m_dw = Line("Dw", page);
    m_lxr = Line("lxr", page);
    m_dh = Line("dh", page);
    m_cz = Line("cz", page);
    m_dz = Line("dz", page);
    m_yzbm = Line("Yzbm", page);
    m_yx = Line("yx", page);
    m_cjrq = Line("cjrq", page);
    m_czy = Line("czy", page);
    m_smxx = new QPlainTextEdit(page);
    m_smxx->setObjectName(QStringLiteral("Smxx"));
    auto* form = new QGridLayout(page);
    const QList<QPair<QString, QLineEdit*>> fields = {
        {QStringLiteral("单位"), m_dw},   {QStringLiteral("联系人"), m_lxr}, {QStringLiteral("电话"), m_dh},
        {QStringLiteral("传真"), m_cz},   {QStringLiteral("地址"), m_dz},   {QStringLiteral("邮编"), m_yzbm},
        {QStringLiteral("邮箱"), m_yx},   {QStringLiteral("录入日期"), m_cjrq}, {QStringLiteral("录入操作员"), m_czy}};
    for (int i = 0; i < fields.size(); ++i) {
        form->addWidget(new QLabel(fields[i].first, page), i, 0);
        form->addWidget(fields[i].second, i, 1);
    }
    form->addWidget(new QLabel(QStringLiteral("说明信息"), page), int(fields.size()), 0);
    form->addWidget(m_smxx, int(fields.size()), 1);
    for (QLineEdit* box : {m_cz, m_dh, m_lxr, m_dz, m_yx, m_yzbm})
        box->installEventFilter(this);

    m_cmdSinglePrint = new QPushButton(QStringLiteral("打印"), this);
    m_cmdSinglePrint->setObjectName(QStringLiteral("cmdSinglePrint"));
    // Buttons in a QDialog are auto-default otherwise, and Enter in a box without the event
    // filter, such as Dw, would press one of them.
    m_cmdSinglePrint->setAutoDefault(false);
    m_bcCmd = new QPushButton(QStringLiteral("关闭"), this);
    m_bcCmd->setObjectName(QStringLiteral("bc_cmd"));
    m_bcCmd->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cmdSinglePrint);
    buttons->addWidget(m_bcCmd);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addLayout(buttons);

    connect(m_bcCmd, &QPushButton::clicked, this, &gzjhxx::bc_cmd_Click);
    connect(m_cmdSinglePrint, &QPushButton::clicked, this, &gzjhxx::cmdSinglePrint_Click);
    m_czy->setText(m_operator);
}

QString gzjhxx::ModRec(const QString& text) const
{
    // The text as given, whatever marks it holds: it is data.
    QString record = text;
    QString entryDate = m_cjrq->text();
    // Only a date in this form is rewritten, which strips the spaces around it: " 2024-03-05 "
    // becomes "2024-03-05". Anything else goes on as typed.
    const QDate day = QDate::fromString(entryDate.trimmed(), kDateFormat);
    if (day.isValid())
        entryDate = day.toString(kDateFormat);
    // The order must match DetailElements, as the loop pairs both by index up to kFields, which is
    // 10.
    const QStringList values = {m_dw->text(), m_lxr->text(), m_dh->text(), m_cz->text(), m_dz->text(),
                                m_yzbm->text(), m_yx->text(), entryDate, m_czy->text(), m_smxx->toPlainText()};
    for (int i = 0; i < kFields; ++i)
        record = tavo::ClientTag::SetTagValue(record, DetailElements().at(i), tavo::SanitizeFieldText(values.at(i)));
    return record;
}

void gzjhxx::SetGyByRec(const QString& text)
{
    const auto value = [&text](int field) { return tavo::GetTagValue(text, DetailElements().at(field)); };
    m_dw->setText(value(kUnit));
    m_lxr->setText(value(kContact));
    m_dh->setText(value(kPhone));
    m_cz->setText(value(kFax));
    m_dz->setText(value(kAddress));
    m_yzbm->setText(value(kPostCode));
    m_yx->setText(value(kMail));
    m_cjrq->setText(value(kEntryDate));
    m_czy->setText(value(kEntryBy));
    m_smxx->setPlainText(value(kNotes));
    // Comes after the boxes were filled, since the empty text has just blanked these two. A text
    // that is not empty but lacks the date or operator leaves that box blank, so an old entry is
    // not given today's date.
    if (text.isEmpty()) {
        m_cjrq->setText(m_clock.today().toString(kDateFormat));
        m_czy->setText(m_operator);
    }
}

void gzjhxx::bc_cmd_Click()
{
    // Starts from an empty text, so the result holds just the ten card elements and nothing else
    // from the text loaded before. hide() ends a modal exec() without an accepted result, hence
    // the m_saved flag.
    m_savedText = ModRec(QString());
    m_saved = true;
    hide();
}

void gzjhxx::closeEvent(QCloseEvent* event)
{
    // The close box cancels: the card hides and nothing is saved.
    if (isVisible()) {
        // Ignoring the event keeps Qt from closing the dialog itself; a close that arrives while
        // it is already hidden goes to the base class.
        event->ignore();
        hide();
        return;
    }
    QDialog::closeEvent(event);
}

bool gzjhxx::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* box = qobject_cast<QLineEdit*>(watched);
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Enter is left out here so that it reaches the focus move below. For the other keys
        // KeyDigitsOnly gives the filter's answer, and true keeps the key from the box.
        if (box == m_yzbm && !enter) {
            // Esc empties the post code and does not close the card.
            if (key->key() == Qt::Key_Escape) {
                box->clear();
                return true;
            }
            return KeyDigitsOnly(key->text(), box);
        }
        if (box && enter) {
            FocusNext(box);
            return true;
        }
    } else if (event->type() == QEvent::InputMethod && watched == m_yzbm) {
        // Text committed by an input method arrives without key presses, so the post code needs
        // this second check.
        const auto* input = static_cast<QInputMethodEvent*>(event);
        return KeyDigitsOnly(input->commitString(), m_yzbm);
    }
    return QDialog::eventFilter(watched, event);
}

bool gzjhxx::PrintCard(PrtPageSink* sink)
{
    const QString title = QStringLiteral("标题");
    const QString head = QStringLiteral("表头");
    const QString body = QStringLiteral("表芯");
    // The numbers select cells in the body section of the stored format and must agree with it;
    // entry date, operator and notes are not printed.
    const QList<QPair<int, QString>> cells = {{1, m_dw->text()},  {8, m_dz->text()},  {9, m_lxr->text()},
                                              {11, m_yzbm->text()}, {13, m_dh->text()}, {14, m_cz->text()},
                                              {15, m_yx->text()}};
    const auto writePage = [&](const QString& formatText, int) {
        // y and height are local to the page callback, so each page starts again at 0.
        float y = 0;
        PrintPrtSection(formatText, y, title);
        PrintPrtSection(formatText, y, head);
        float height = 0;
        for (const auto& [cell, text] : cells)
            PrintPrtCell(cell, text, formatText, y, height, body);
    };
    if (sink)
        return PrtSequence(m_api, kPrintDatabase, kPrintFormat, 1, writePage, *sink);
    return PrtSequence(m_api, kPrintDatabase, kPrintFormat, 1, writePage, PrtOutput::Preview);
}

void gzjhxx::cmdSinglePrint_Click()
{
    PrintCard();
}

}  // namespace hostra

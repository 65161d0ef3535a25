/*
 * Mirrors a connection's Transport in a window and decides how that window comes up. Transport
 * signals fill the boxes, the event line and the two traces; what the clerk types or ticks goes
 * straight back into the transport's fields. EntryOf keeps one WindowOfLink per transport, from
 * which the functions at the end find, create, show or bind the window. Showing goes through
 * WindowPlacement: under the login while that is visible, on top of the other windows otherwise.
 */
#include "client/shell/Wck_comm.h"

#include "client/core/ClientLink.h"
#include "client/core/Transport.h"
#include "client/shell/WindowPlacement.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace hostra {

namespace {

// Heights of the trace boxes (the focused one grows, the other shrinks).
constexpr int kBoxNormal = 107;
constexpr int kBoxLarge = 160;
constexpr int kBoxSmall = 53;

// The shell's transport windows, one per connection.
struct WindowOfLink {
    QPointer<Wck_comm> window;
    bool showsOnReconnect = false;
};

WindowOfLink& EntryOf(ClientLink& link)
{
    static QHash<const Transport*, WindowOfLink> entries;
    Transport* transport = &link.transport;
    // The check also keeps the destroyed connection to one per transport, since the entry is added
    // below on the first call.
    if (!entries.contains(transport)) {
        // The window reads the transport: it goes with it.
        QObject::connect(transport, &QObject::destroyed, [transport] {
            // The entry leaves the hash before its window dies. By now the Transport part of the
            // object is gone, so nothing run by this delete may use m_transport.
            delete entries.take(transport).window.data();
        });
    }
    return entries[transport];
}

QLineEdit* Field(QWidget* parent, const char* name, bool readOnly = false)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setReadOnly(readOnly);
    return edit;
}

QCheckBox* Check(QWidget* parent, const char* name, const QString& caption)
{
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

}  // namespace

Wck_comm::Wck_comm(Transport& transport, QWidget* parent) : QWidget(parent), m_transport(transport)
{
    setObjectName(QStringLiteral("Wck_comm"));
    setWindowTitle(QStringLiteral("数据通讯"));
    // It appears on a connection error while a clerk may be typing elsewhere.
    setAttribute(Qt::WA_ShowWithoutActivating);

    m_ipAddr = Field(this, "IPaddr");
    m_port = Field(this, "Port");
    m_proxyMode = Check(this, "ProxyMode", QStringLiteral("通过SOCK5代理连接"));
    m_proxyIp = Field(this, "ProxyIP");
    m_proxyPort = Field(this, "ProxyPort");
    m_prodId = Field(this, "ProdID", true);
    m_prodId->setEchoMode(QLineEdit::Password);  // held, never shown
    m_hardMacNo = Field(this, "HardMacNo", true);
    m_localIp = Field(this, "localIP", true);
    m_userName = Field(this, "UserName", true);
    m_aliveKp = Check(this, "AliveKp", QStringLiteral("保持连接"));
    m_aliveGap = Field(this, "AliveGap");
    m_traceChk = Check(this, "TraceChk", QStringLiteral("跟踪调试"));
    m_stat = new QComboBox(this);
    m_stat->setObjectName(QStringLiteral("stat"));
    m_stat->setEditable(true);
    // The edit line shows the latest event; NoInsert keeps text entered there out of the list.
    m_stat->setInsertPolicy(QComboBox::NoInsert);
    m_recv = new QPlainTextEdit(this);
    m_recv->setObjectName(QStringLiteral("Recv"));
    m_send = new QPlainTextEdit(this);
    m_send->setObjectName(QStringLiteral("Send"));
    for (QPlainTextEdit* box : {m_recv, m_send}) {
        box->setReadOnly(true);
        box->installEventFilter(this);
    }

    auto* form = new QGridLayout;
    int row = 0;
    const auto addRow = [&](const QString& label, QWidget* left, const QString& label2 = {}, QWidget* right = nullptr) {
        form->addWidget(new QLabel(label, this), row, 0);
        form->addWidget(left, row, 1);
        if (right) {
            form->addWidget(new QLabel(label2, this), row, 2);
            form->addWidget(right, row, 3);
        }
        ++row;
    };
    addRow(QStringLiteral("服务器地址"), m_ipAddr, QStringLiteral("端口"), m_port);
    form->addWidget(m_proxyMode, row++, 0, 1, 4);
    addRow(QStringLiteral("代理地址"), m_proxyIp, QStringLiteral("代理端口"), m_proxyPort);
    addRow(QStringLiteral("本机地址"), m_localIp, QStringLiteral("机器码"), m_hardMacNo);
    addRow(QStringLiteral("用户"), m_userName, QStringLiteral("特许标识"), m_prodId);
    form->addWidget(m_aliveKp, row, 0);
    form->addWidget(m_aliveGap, row, 1);
    form->addWidget(m_traceChk, row++, 2, 1, 2);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_stat);
    layout->addWidget(m_recv);
    layout->addWidget(m_send);
    layout->addStretch();
    sizeTraceBoxes(nullptr);

    showFields();
    TransportFields& f = m_transport.fields();
    // textEdited fires for typing only, not for setText, so showFields cannot write back through
    // these boxes. toggled fires for setChecked too, which is why setCheck blocks it.
    connect(m_ipAddr, &QLineEdit::textEdited, this, [&f](const QString& t) { f.IPaddr = t; });
    connect(m_port, &QLineEdit::textEdited, this, [&f](const QString& t) { f.Port = t; });
    connect(m_proxyMode, &QCheckBox::toggled, this, [&f](bool on) { f.ProxyMode = on; });
    connect(m_proxyIp, &QLineEdit::textEdited, this, [&f](const QString& t) { f.ProxyIP = t; });
    connect(m_proxyPort, &QLineEdit::textEdited, this, [&f](const QString& t) { f.ProxyPort = t; });
    connect(m_aliveKp, &QCheckBox::toggled, this, [&f](bool on) { f.AliveKp = on; });
    connect(m_aliveGap, &QLineEdit::textEdited, this, [&f](const QString& t) { f.AliveGap = t; });
    connect(m_traceChk, &QCheckBox::toggled, this, [&f](bool on) { f.TraceChk = on; });

    connect(&m_transport, &Transport::fieldsChanged, this, &Wck_comm::showFields);
    connect(&m_transport, &Transport::eventLine, this, &Wck_comm::addEventLine);
    connect(&m_transport, &Transport::traceSent, this, [this](const QString& t) { AddTraceText(m_send, t); });
    connect(&m_transport, &Transport::traceReceived, this, [this](const QString& t) { AddTraceText(m_recv, t); });
    m_transport.setMessageOwner(this);
}

void Wck_comm::showFields()
{
    const TransportFields& f = m_transport.fields();
    const auto setText = [](QLineEdit* edit, const QString& text) {
        // setText moves the cursor to the end, so an unchanged box is left alone: a refresh must
        // not disturb a clerk typing in the middle of it.
        if (edit->text() != text) {
            const QSignalBlocker block(edit);
            edit->setText(text);
        }
    };
    const auto setCheck = [](QCheckBox* box, bool on) {
        const QSignalBlocker block(box);
        box->setChecked(on);
    };
    setText(m_ipAddr, f.IPaddr);
    setText(m_port, f.Port);
    setCheck(m_proxyMode, f.ProxyMode);
    setText(m_proxyIp, f.ProxyIP);
    setText(m_proxyPort, f.ProxyPort);
    setText(m_prodId, f.ProdID);
    setText(m_hardMacNo, f.HardMacNo);
    setText(m_localIp, f.localIP);
    setText(m_userName, f.UserName);
    setCheck(m_aliveKp, f.AliveKp);
    setText(m_aliveGap, f.AliveGap);
    setCheck(m_traceChk, f.TraceChk);
}

void Wck_comm::addEventLine(const QString& line, bool listed)
{
    if (listed) {
        // Tested before the add, so the list settles one above the limit: with a limit of 100, a
        // count of 101 drops to 100 and the new line makes it 101 again.
        if (m_stat->count() > Transport::kSoftListLimit)
            m_stat->removeItem(0);
        m_stat->addItem(line);
    }
    // Set last, as removing or adding an item can change the current one and its text. An unlisted
    // line shows only here.
    m_stat->setEditText(line);
}

void Wck_comm::AddTraceText(QPlainTextEdit* box, const QString& text)
{
    // Only the old text is cut: 20000 characters plus a new piece of 100 leave 16384 + 100 =
    // 16484.
    box->setPlainText(box->toPlainText().right(kTraceKeep) + text);
    // setPlainText puts the cursor back at the start; moving it to the end brings the newest text
    // into view.
    QTextCursor cursor = box->textCursor();
    cursor.movePosition(QTextCursor::End);
    box->setTextCursor(cursor);
}

// Null stands for no focused box. The two heights add up to nearly the same either way, 107 + 107
// = 214 and 160 + 53 = 213, so the rest of the layout hardly moves.
void Wck_comm::sizeTraceBoxes(QPlainTextEdit* focused)
{
    if (!focused) {
        m_recv->setFixedHeight(kBoxNormal);
        m_send->setFixedHeight(kBoxNormal);
        return;
    }
    focused->setFixedHeight(kBoxLarge);
    (focused == m_recv ? m_send : m_recv)->setFixedHeight(kBoxSmall);
}

bool Wck_comm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_recv || watched == m_send) {
        // Moving from one box to the other gives FocusOut, then FocusIn, so the new box ends up
        // large. The event is passed on either way.
        if (event->type() == QEvent::FocusIn)
            sizeTraceBoxes(static_cast<QPlainTextEdit*>(watched));
        else if (event->type() == QEvent::FocusOut)
            sizeTraceBoxes(nullptr);
    }
    return QWidget::eventFilter(watched, event);
}

Wck_comm& TransportWindow(ClientLink& link)
{
    WindowOfLink& entry = EntryOf(link);
    if (!entry.window)
        entry.window = new Wck_comm(link.transport);
    return *entry.window;
}

namespace {

// The login window while it is shown: the clerk types there.
QWidget* ShownLoginWindow()
{
    // Found by object name, so this depends on the login window keeping the name loginfrm; a
    // minimised login does not count as shown.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("loginfrm") && w->isVisible() && !w->isMinimized())
            return w;
    }
    return nullptr;
}

}  // namespace

void ShowTransportWindow(ClientLink& link)
{
    Wck_comm& window = TransportWindow(link);
    // Over the login the clerk would type blind into a window he cannot see:
    // the transport window comes up under it, the login keeping the keyboard.
    if (QWidget* login = ShownLoginWindow()) {
        if (!window.isVisible() || window.windowFlags().testFlag(Qt::WindowStaysOnTopHint))
            ShowUnder(&window, login);
        return;
    }
    if (window.isVisible())
        return;
    // ShownFor::Desk skips the check for an operator at the desk, so the window shows even when
    // OperatorAtDesk() is false.
    ShowWithoutActivating(&window, ShownFor::Desk);
}

void EndTransportOnTop(ClientLink& link)
{
    // Reads the entry rather than calling TransportWindow, which would create a window just to
    // lower it.
    if (Wck_comm* window = EntryOf(link).window)
        EndOnTop(window);
}

void ShowTransportWindowOnReconnect(ClientLink& link)
{
    WindowOfLink& entry = EntryOf(link);
    if (entry.showsOnReconnect)
        return;
    // The flag sits in the transport's entry and is set before the one connection is made. The
    // slot holds link by reference, so link must stay alive while its exchange can still signal.
    entry.showsOnReconnect = true;
    // The operator sees a reconnection happen.
    QObject::connect(&link.exchange, &CommandExchange::reconnecting, &link.exchange,
                     [&link] { ShowTransportWindow(link); });
}

}  // namespace hostra

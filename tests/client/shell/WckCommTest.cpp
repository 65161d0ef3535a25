// The transport window, offscreen, and the shell's one window per connection.
#include "tests/client/core/ClientTestSupport.h"

#include "client/core/ClientLink.h"
#include "client/shell/Wck_comm.h"
#include "shared/auth/LoginHash.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>

using namespace hostra;
using namespace hostra::test;

namespace {

// The lookup goes by object name and type. A miss is a non-fatal failure that still returns null,
// so calls that drop the result work as existence checks, while a call that uses the pointer needs
// the control to be there.
template <typename T>
T* Control(QWidget& w, const char* name)
{
    T* control = w.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(control, nullptr) << name;
    return control;
}

// The transport windows over that transport.
QList<Wck_comm*> WindowsOver(const Transport& transport)
{
    QList<Wck_comm*> found;
    // topLevelWidgets lists hidden windows too, so an empty result means that no window was
    // created, not merely that none is visible. Comparing the transport's address keeps windows of
    // other links out of the count.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* window = qobject_cast<Wck_comm*>(w);
        if (window && &window->transport() == &transport)
            found.append(window);
    }
    return found;
}

}  // namespace

TEST(Wck_comm, ControlsCarryTheFieldNamesAndTheProductIdentifierIsNeverShown)
{
    Transport transport(FastTiming(), false);
    Wck_comm window(transport);
    for (const char* name : {"IPaddr", "Port", "ProxyIP", "ProxyPort", "ProdID", "HardMacNo", "localIP", "UserName", "AliveGap"})
        Control<QLineEdit>(window, name);
    for (const char* name : {"ProxyMode", "AliveKp", "TraceChk"})
        Control<QCheckBox>(window, name);
    Control<QComboBox>(window, "stat");
    Control<QPlainTextEdit>(window, "Recv");
    Control<QPlainTextEdit>(window, "Send");
    EXPECT_EQ(Control<QLineEdit>(window, "Port")->text(), QStringLiteral("6801"));
    EXPECT_EQ(Control<QLineEdit>(window, "AliveGap")->text(), QStringLiteral("600"));
    EXPECT_EQ(Control<QCheckBox>(window, "ProxyMode")->text(), QStringLiteral("通过SOCK5代理连接"));
    // displayText gives what the operator sees under the box's echo mode, where text() would give
    // the real content even when it is masked.
    EXPECT_FALSE(Control<QLineEdit>(window, "ProdID")->displayText().contains(transport.fields().ProdID));

    // Edits reach the transport; changes made in code reach the controls.
    Control<QCheckBox>(window, "AliveKp")->setChecked(true);
    EXPECT_TRUE(transport.fields().AliveKp);
    transport.fields().IPaddr = QStringLiteral("10.0.0.5");
    // The field was written directly in the struct; touchFields announces the change, and the
    // control is read only after it.
    transport.touchFields();
    EXPECT_EQ(Control<QLineEdit>(window, "IPaddr")->text(), QStringLiteral("10.0.0.5"));
}

TEST(Wck_comm, ATracedLoginShowsStarsForItsPasswordBothWays)
{
    TestServer server;
    ASSERT_TRUE(server.start());
    TestClient client;
    Wck_comm window(client.transport);
    window.show();
    // Tracing has to be on before connecting, or the login exchange would be missing from the
    // boxes read below.
    Control<QCheckBox>(window, "TraceChk")->setChecked(true);
    ASSERT_EQ(client.exchange.ConnectServer(QStringLiteral("127.0.0.1"), server.port()), 0);
    ASSERT_EQ(Login(client.exchange, kUser, kPassword), 0);
    // The digest is worked out from the same product identifier, user, password and day as the
    // login's, so the check below can show that it does not appear in the trace either.
    const QString digest = *tavo::LoginDigest(client.transport.fields().ProdID, kUser, kPassword, Clock().today());
    const QString sent = Control<QPlainTextEdit>(window, "Send")->toPlainText();
    EXPECT_TRUE(sent.contains(QStringLiteral("<密码>***</密码>"))) << sent.toStdString();
    EXPECT_TRUE(sent.contains(QStringLiteral("<用户名>ADMIN</用户名>")));
    EXPECT_FALSE(sent.contains(digest));
    EXPECT_EQ(Control<QLineEdit>(window, "UserName")->text(), kUser);

    // The operator's record comes back with the plain password in it.
    ASSERT_TRUE(client.api.ReadUserRecord(kUser).contains(kPassword));
    // The caller has just received the record with its real password, so the stars belong to the
    // displayed trace and not to the data handed on.
    const QString received = Control<QPlainTextEdit>(window, "Recv")->toPlainText();
    EXPECT_TRUE(received.contains(QStringLiteral("<密码>***</密码>"))) << received.toStdString();
    EXPECT_FALSE(received.contains(kPassword));
}

TEST(Wck_comm, TheEventListKeeps501LinesWhileTracing)
{
    FixedClock clock(QDateTime(QDate(2024, 3, 5), QTime(10, 0, 0, 500)));
    // The fixed time makes the stamps predictable: 500 ms is shown as .50. The clock is a local
    // object, so SetClock(nullptr) at the end must take it out of use before it is destroyed.
    SetClock(&clock);
    Transport transport(FastTiming(), false);
    Wck_comm window(transport);
    QComboBox* stat = Control<QComboBox>(window, "stat");

    transport.setTraceSerial(7);
    transport.AddCommLog(QStringLiteral("untraced"));
    // With tracing off the event shows as the current text only and adds no entry to the list.
    EXPECT_EQ(stat->count(), 0);
    EXPECT_EQ(stat->currentText(), QStringLiteral("10:00:00.50 007 untraced"));

    Control<QCheckBox>(window, "TraceChk")->setChecked(true);
    for (int i = 0; i < 600; ++i) {
        transport.setTraceSerial(i % 256);
        transport.AddCommLog(QStringLiteral("line %1").arg(i));
    }
    ASSERT_EQ(stat->count(), 501);
    EXPECT_EQ(stat->itemText(0), QStringLiteral("10:00:00.50 099 line 99"));
    EXPECT_EQ(stat->itemText(500), QStringLiteral("10:00:00.50 087 line 599"));
    EXPECT_EQ(stat->currentText(), stat->itemText(500));
    const QRegularExpression form(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d \\d{3} line \\d+$"));
    for (int i = 0; i < stat->count(); ++i)
        EXPECT_TRUE(form.match(stat->itemText(i)).hasMatch()) << stat->itemText(i).toStdString();
    SetClock(nullptr);
}

TEST(Wck_comm, TraceBoxesKeepTheirLast16384CharactersBeforeEachAddition)
{
    Transport transport(FastTiming(), false);
    Wck_comm window(transport);
    QPlainTextEdit* box = Control<QPlainTextEdit>(window, "Recv");
    // The cut comes before the addition, so this first text stays whole at 20000 characters. The
    // second call cuts it to 16384 and then adds three, leaving 16387.
    Wck_comm::AddTraceText(box, QString(20000, QLatin1Char('a')));
    Wck_comm::AddTraceText(box, QStringLiteral("end"));
    EXPECT_EQ(box->toPlainText(), QString(16384, QLatin1Char('a')) + QStringLiteral("end"));
}

TEST(TransportWindow, CreatedAtTheFirstReconnectionOnePerLinkAndGoneWithTheLink)
{
    TestServer server;
    ASSERT_TRUE(server.start());
    // Declared outside the block so that it outlives the link; QPointer turns null by itself when
    // the window is destroyed.
    QPointer<Wck_comm> window;
    {
        ClientLink link(FastTiming());
        ShowTransportWindowOnReconnect(link);
        ShowTransportWindowOnReconnect(link);  // binding twice changes nothing
        EXPECT_TRUE(WindowsOver(link.transport).isEmpty());

        link.transport.fields().Port = QString::number(server.port());
        // Nothing has called ConnectServer on this link, so the command must bring the connection
        // up itself, and that is what makes the window appear.
        EXPECT_TRUE(link.exchange.SendCommand(QStringLiteral("<命令>用户清单</命令>\r\n")).contains(kUser));
        const QList<Wck_comm*> shown = WindowsOver(link.transport);
        ASSERT_EQ(shown.size(), 1);
        window = shown[0];
        EXPECT_TRUE(window->isVisible());
        // TransportWindow returns the window that the reconnection made; a second one here would
        // break the rule of one per link.
        EXPECT_EQ(&TransportWindow(link), window.data());

        // Another link has a window of its own.
        ClientLink other(FastTiming());
        EXPECT_NE(&TransportWindow(other), window.data());
        EXPECT_EQ(WindowsOver(other.transport).size(), 1);
    }
    EXPECT_TRUE(window.isNull());
}

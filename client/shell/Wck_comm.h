// The transport window: the connection settings, the identity fields, the
// keep-alive and trace switches, the event line with its list, and the two
// trace boxes. Normally hidden; it shows itself when a reconnection starts.
// Controls carry the field names as object names. The shell holds one per
// connection (TransportWindow); the transport reports to it through signals.
#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;

namespace hostra {

class ClientLink;
class Transport;

class Wck_comm : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTraceKeep = 16384;

    explicit Wck_comm(Transport& transport, QWidget* parent = nullptr);

    Transport& transport() { return m_transport; }

    // Appends text to a trace box, keeping the last 16384 characters before it.
    static void AddTraceText(QPlainTextEdit* box, const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showFields();
    void addEventLine(const QString& line, bool listed);
    void sizeTraceBoxes(QPlainTextEdit* focused);

    Transport& m_transport;
    QLineEdit* m_ipAddr;
    QLineEdit* m_port;
    QCheckBox* m_proxyMode;
    QLineEdit* m_proxyIp;
    QLineEdit* m_proxyPort;
    QLineEdit* m_prodId;
    QLineEdit* m_hardMacNo;
    QLineEdit* m_localIp;
    QLineEdit* m_userName;
    QCheckBox* m_aliveKp;
    QLineEdit* m_aliveGap;
    QCheckBox* m_traceChk;
    QComboBox* m_stat;
    QPlainTextEdit* m_recv;
    QPlainTextEdit* m_send;
};

// The link's one transport window, created on first use; it goes when the
// link's transport goes.
Wck_comm& TransportWindow(ClientLink& link);
// Shows the link's transport window without taking the focus from the
// window that has it; while the login window is shown, under the login.
void ShowTransportWindow(ClientLink& link);
// The link's transport window, when shown on top, ends its stay on top: the
// login window comes in front of it.
void EndTransportOnTop(ClientLink& link);
// From now on the link's transport window shows itself whenever a
// reconnection starts (binding twice changes nothing).
void ShowTransportWindowOnReconnect(ClientLink& link);

}  // namespace hostra

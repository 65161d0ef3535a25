// The mail tests' SMTP server: tests/support/smtp_fixture.py (Debian's
// python3-aiosmtpd) on a free loopback port, started with QProcess and
// stopped with the object. It offers STARTTLS with a certificate made at
// start, accepts the one login below only after TLS, refuses
// reject@hotel.test at RCPT and closes the connection in DATA for
// drop@hotel.test. Messages and the commands seen are read back from its
// folder.
#pragma once

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>

#ifndef TAVO_SMTP_FIXTURE
#error "TAVO_SMTP_FIXTURE names the fixture script"
#endif

namespace tavo::test {

class SmtpFixture {
public:
    static inline const QString kPython = QStringLiteral("/usr/bin/python3");
    static inline const QString kUser = QStringLiteral("mailer");
    static inline const QString kPassword = QStringLiteral("Fx7-unseen-Secret");

    struct Message {
        int session = 0;
        int number = 0;
        QByteArray bytes;
    };

    // false (with the reason in error()) when the server did not come up;
    // the tests fail then, they do not skip.
    bool start(double delaySeconds = 0.0)
    {
        // The port is free when probed, yet another test may bind it before
        // the script does: the script says so and a new port is taken.
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (startOnce(delaySeconds))
                return true;
            if (!m_output.contains(kPortInUse))
                return false;
            m_output.clear();
        }
        return false;
    }

private:
    static inline const QByteArray kPortInUse = "PORT_IN_USE";

    bool startOnce(double delaySeconds)
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        m_port = probe.serverPort();
        probe.close();
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(kPython, {QStringLiteral(TAVO_SMTP_FIXTURE), QStringLiteral("--port"), QString::number(m_port),
                                  QStringLiteral("--folder"), m_dir.path(), QStringLiteral("--user"), kUser,
                                  QStringLiteral("--password"), kPassword, QStringLiteral("--delay"),
                                  QString::number(delaySeconds)});
        if (!m_process.waitForStarted(5000)) {
            m_error = QStringLiteral("cannot start ") + kPython;
            return false;
        }
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 30000) {
            m_output += m_process.readAll();
            if (m_output.contains("READY"))
                return true;
            if (m_process.state() == QProcess::NotRunning)
                break;
            m_process.waitForReadyRead(100);
        }
        m_output += m_process.readAll();
        m_error = QString::fromUtf8(m_output);
        m_process.waitForFinished(3000);
        return false;
    }

public:
    ~SmtpFixture()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(3000))
                m_process.kill();
            m_process.waitForFinished(3000);
        }
    }

    quint16 port() const { return m_port; }
    QString certFile() const { return QDir(m_dir.path()).filePath(QStringLiteral("cert.pem")); }
    const QString& error() const { return m_error; }

    // The stored messages, by session and then in arrival order.
    QList<Message> messages() const
    {
        QList<Message> list;
        const QDir dir(m_dir.path());
        for (const QString& name : dir.entryList({QStringLiteral("*.eml")}, QDir::Files)) {
            const QStringList parts = name.chopped(4).split(QLatin1Char('-'));
            QFile file(dir.filePath(name));
            if (parts.size() != 2 || !file.open(QIODevice::ReadOnly))
                continue;
            list.append({parts[0].toInt(), parts[1].toInt(), file.readAll()});
        }
        std::sort(list.begin(), list.end(), [](const Message& a, const Message& b) {
            return a.session != b.session ? a.session < b.session : a.number < b.number;
        });
        return list;
    }

    // The commands seen: "<session> <VERB ...> tls=<0|1>", in order.
    QStringList log() const
    {
        QFile file(QDir(m_dir.path()).filePath(QStringLiteral("log.txt")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QByteArray m_output;
    QString m_error;
    quint16 m_port = 0;
};

}  // namespace tavo::test

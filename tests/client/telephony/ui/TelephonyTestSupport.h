// Shared set-up of the call-accounting window tests: a temporary root for the
// client's folders with the client configuration's folder in it, where a
// test writes Accnt.Cfg; and keys typed into a grid.
#pragma once

#include "client/core/AppPaths.h"
#include "client/widgets/FlexGrid.h"
#include "shared/text/WireCodec.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace hostra::test {

class TelephonyFolders {
public:
    TelephonyFolders()
    {
        EXPECT_TRUE(m_root.isValid());
        AppPaths::setRootForTests(m_root.path());
        QDir().mkpath(configDir());
        AppPaths::setConfigFileInUse(QDir(configDir()).filePath(QStringLiteral("Hotel.Cfg")));
    }
    ~TelephonyFolders()
    {
        AppPaths::setConfigFileInUse(QString());
        AppPaths::setRootForTests(QString());
    }

    QString root() const { return m_root.path(); }
    QString configDir() const { return QDir(m_root.path()).filePath(QStringLiteral("config")); }

    // Accnt.Cfg beside the client configuration, with these lines in its
    // element 计费参数.
    void writeAccntCfg(const QStringList& lines) const
    {
        QString text = QStringLiteral("<计费参数>\r\n");
        for (const QString& line : lines)
            text += line + QStringLiteral("\r\n");
        text += QStringLiteral("</计费参数>\r\n");
        QFile file(QDir(configDir()).filePath(QStringLiteral("Accnt.Cfg")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(tavo::EncodeWireText(text));
    }

private:
    QTemporaryDir m_root;
};

// What the operator types: one key event per character; "\r" is Enter,
// "\x1b" Esc and "\b" Backspace.
inline void TypeKeys(FlexGrid& grid, const QString& keys)
{
    for (const QChar ch : keys) {
        int key = Qt::Key_A;
        if (ch == QLatin1Char('\r'))
            key = Qt::Key_Return;
        else if (ch == QLatin1Char('\x1b'))
            key = Qt::Key_Escape;
        else if (ch == QLatin1Char('\b'))
            key = Qt::Key_Backspace;
        else if (ch == QLatin1Char(' '))
            key = Qt::Key_Space;
        else if (ch.isDigit())
            key = Qt::Key_0 + ch.digitValue();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(&grid, &press);
    }
}

}  // namespace hostra::test

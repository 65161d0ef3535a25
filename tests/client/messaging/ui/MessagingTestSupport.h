// Shared set-up of the bulk-messaging window tests: a temporary root for the
// client's folders, a scripted message sink, and GBK files to read.
#pragma once

#include "client/core/AppPaths.h"
#include "shared/text/WireCodec.h"
#include "tests/support/RecordingMessageSink.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace hostra::test {

inline void WriteFileBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

inline QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class MessagingTest : public ::testing::Test {
protected:
    MessagingTest() { AppPaths::setRootForTests(root.path()); }
    ~MessagingTest() override { AppPaths::setRootForTests(QString()); }

    // A GBK file in the temporary root.
    QString GbkFile(const QString& name, const QString& text)
    {
        const QString path = root.filePath(name);
        WriteFileBytes(path, tavo::EncodeWireText(text));
        return path;
    }

    QTemporaryDir root;
    tavo::ui::RecordingMessageSink sink;
};

}  // namespace hostra::test

// Shared set-up of the print engine tests: a private work folder, a fresh
// engine state, the recording message sink and the buffer read back.
#pragma once

#include "client/core/AppPaths.h"
#include "client/print/PrtEngine.h"
#include "client/print/PrtPageSink.h"
#include "client/print/PrtPrev.h"
#include "client/print/PrtSet.h"
#include "shared/text/WireCodec.h"
#include "tests/support/RecordingMessageSink.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace hostra::test {

class PrtTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        AppPaths::setRootForTests(m_root.path());
        PrtEngine() = PrtEngineState{};
        SetPrtPrinterInstalledForTests(false);
    }
    void TearDown() override
    {
        PrtPrev::unload();
        PrtSet::unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SetPrtPrinterInstalledForTests(std::nullopt);
        AppPaths::setRootForTests(QString());
    }

    static QByteArray BufferBytes()
    {
        QFile f(PrtBufferPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The buffer's lines; fails the test when a line is not ended by CR LF.
    static QStringList BufferLines()
    {
        const QByteArray bytes = BufferBytes();
        QStringList lines;
        qsizetype start = 0;
        while (start < bytes.size()) {
            const qsizetype end = bytes.indexOf("\r\n", start);
            if (end < 0) {
                ADD_FAILURE() << "last line not ended by CR LF";
                break;
            }
            const QByteArray line = bytes.mid(start, end - start);
            EXPECT_FALSE(line.contains('\n') || line.contains('\r')) << line.constData();
            lines.append(tavo::DecodeGbk(line));
            start = end + 2;
        }
        return lines;
    }

    // Writes the lines as a buffer file of their own (GBK, CR LF).
    static void WriteBuffer(const QStringList& lines)
    {
        QFile f(PrtBufferPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        for (const QString& l : lines)
            f.write(tavo::EncodeWireText(l) + "\r\n");
    }

    QTemporaryDir m_root;
    tavo::ui::RecordingMessageSink m_messages;
};

}  // namespace hostra::test

/*
 * Checks that WriteAllBytes writes a whole buffer even if the system takes it in parts, and that
 * it reports a failed write.
 */
#include "shared/text/FileBytes.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <thread>
#include <unistd.h>

using tavo::WriteAllBytes;

TEST(FileBytes, WritesEveryByteThroughShortPipeWrites)
{
    // A pipe takes 64 KB at a time, so a 1 MB buffer needs many partial writes.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    QByteArray bytes(1 << 20, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7);
    QByteArray received;
    // The reader must run beside the writer: once the pipe is full, a write waits until someone
    // reads.
    std::thread reader([&] {
        char buf[4096];
        ssize_t n;
        while ((n = ::read(fds[0], buf, sizeof buf)) > 0)
            received.append(buf, n);
    });
    const bool ok = WriteAllBytes(fds[1], bytes);
    ::close(fds[1]);
    // The reader ends only when the write end is closed; joining it before that would wait
    // forever.
    reader.join();
    ::close(fds[0]);
    EXPECT_TRUE(ok);
    EXPECT_EQ(received, bytes);
}

TEST(FileBytes, AFailedWriteIsReported)
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath("r"));
    QFile f(dir.filePath("r"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // Opened for reading only, so the system refuses a write to it.
    const int fd = ::open(path.constData(), O_RDONLY);
    ASSERT_GE(fd, 0);
    EXPECT_FALSE(WriteAllBytes(fd, "x"));
    ::close(fd);
    EXPECT_TRUE(WriteAllBytes(fd, ""));  // nothing to write never touches the descriptor
}

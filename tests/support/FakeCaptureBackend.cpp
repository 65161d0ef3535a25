/*
 * Connects to numbered drivers and writes stills, failing where the test has asked for it. A
 * successful connect sets the index without which a capture fails; a disconnect clears it. A
 * capture draws a picture, encodes it in memory, fits it to the planned size and only then writes
 * the file.
 */
#include "tests/support/FakeCaptureBackend.h"

#include "client/core/ClockService.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QSaveFile>

namespace hostra {

FakeCaptureBackend::FakeCaptureBackend(int driverCount) : drivers(driverCount) {}

FakeCaptureBackend::~FakeCaptureBackend()
{
    if (m_video && !m_video->parent())
        delete m_video;
}

bool FakeCaptureBackend::connectDriver(int index)
{
    connectCalls.append(index);
    // A refused connect leaves an earlier connection as it was.
    if (index < 0 || index >= drivers || failingConnects.contains(index))
        return false;
    m_connected = index;
    return true;
}

void FakeCaptureBackend::disconnectDriver()
{
    ++disconnects;
    m_connected = -1;
}

bool FakeCaptureBackend::captureToFile(const QString& path, QString* error)
{
    captures.append(path);
    if (m_connected < 0 || failingCaptures > 0) {
        // A planned failure is used up even when no driver is connected.
        if (failingCaptures > 0)
            --failingCaptures;
        if (error)
            *error = captureError;
        return false;
    }
    QImage picture(pictureSize, QImage::Format_RGB32);
    picture.fill(QColor(40, 90, 160));
    {
        QPainter painter(&picture);
        painter.setPen(Qt::white);
        painter.drawText(picture.rect(), Qt::AlignCenter,
                         Clock().now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPG");
    if (!fileSizes.isEmpty()) {
        // Bytes after the end of the picture are ignored by readers.
        const qint64 size = fileSizes.value(m_written, fileSizes.last());
        if (size > bytes.size())
            bytes.append(QByteArray(size - bytes.size(), '\0'));
        else
            bytes.truncate(size);
    }
    ++m_written;
    // QSaveFile puts the file in place only on commit, so a failed write leaves no half-written
    // picture at the path.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = QStringLiteral("照片文件无法写出");
        return false;
    }
    return true;
}

void FakeCaptureBackend::formatDialog(QWidget* parent)
{
    Q_UNUSED(parent);
    ++formatDialogs;
}

QWidget* FakeCaptureBackend::videoWidget()
{
    if (!m_video) {
        m_video = new QLabel;
        m_video->setText(QStringLiteral("VIDEO"));
    }
    return m_video;
}

}  // namespace hostra

// Small JPEG pictures for the photo tests: as bytes, or as a file to upload.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QSize>
#include <QString>

namespace hostra::test {

inline QByteArray JpegBytes(QSize size = QSize(8, 6), QColor colour = Qt::red)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

// false when the file could not be written.
inline bool WriteJpegFile(const QString& path, QSize size = QSize(40, 30), QColor colour = Qt::blue)
{
    QFile file(path);
    const QByteArray bytes = JpegBytes(size, colour);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}  // namespace hostra::test

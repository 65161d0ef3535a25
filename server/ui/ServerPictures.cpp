/*
 * Paints the server's button pictures, icon and splash with QPainter, so no image files are
 * loaded. DrawButtonPicture picks one of two painters by kind, and both take their background from
 * Fill, which maps the state to a shared blue. ServerIcon reuses two of those blues, and
 * SplashPicture puts that icon beside the caption. Each call draws anew and keeps nothing, and as
 * pixmaps are involved, a QGuiApplication must exist first.
 */
#include "server/ui/ServerPictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace tavo {

namespace {

const QColor kNormal(0x2f, 0x5d, 0x8a);
const QColor kHover(0x3f, 0x86, 0xc8);
const QColor kPressed(0x1d, 0x3c, 0x5a);

QColor Fill(PictureState state)
{
    switch (state) {
    case PictureState::Hover:
        return kHover;
    case PictureState::Pressed:
        return kPressed;
    case PictureState::Normal:
        break;
    }
    return kNormal;
}

// A small square button: minimize bar or close cross.
QPixmap SmallPicture(PictureKind kind, PictureState state)
{
    QPixmap pixmap(22, 18);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // The close button turns red for both hover and pressed; the other kinds keep the blues of
    // Fill.
    p.setBrush(kind == PictureKind::Close && state != PictureState::Normal ? QColor(0xc8, 0x3a, 0x3a) : Fill(state));
    // The half pixel inset keeps the smoothed edge inside the 22 by 18 pixmap.
    p.drawRoundedRect(QRectF(0.5, 0.5, 21, 17), 3, 3);
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
    if (kind == PictureKind::Minimize) {
        p.drawLine(QPointF(6, 12), QPointF(16, 12));
    } else {
        p.drawLine(QPointF(7, 5), QPointF(15, 13));
        p.drawLine(QPointF(15, 5), QPointF(7, 13));
    }
    return pixmap;
}

// A wider button with a symbol and a short caption.
QPixmap WidePicture(PictureKind kind, PictureState state)
{
    QPixmap pixmap(96, 30);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Fill(state));
    p.drawRoundedRect(QRectF(0.5, 0.5, 95, 29), 5, 5);

    p.setPen(QPen(Qt::white, 1.6));
    p.setBrush(Qt::NoBrush);
    if (kind == PictureKind::SaveConfig) {
        // A disk: body, label and shutter.
        p.drawRoundedRect(QRectF(7, 6, 18, 18), 2, 2);
        p.drawRect(QRectF(11, 6, 10, 6));
        p.drawRect(QRectF(10, 16, 12, 8));
    } else {
        // Two people.
        p.drawEllipse(QPointF(13, 11), 3.5, 3.5);
        // Arc angles count in sixteenths of a degree, so 180 * 16 is the upper half of the
        // ellipse: shoulders from y 16 down to y 22.
        p.drawArc(QRectF(6, 16, 14, 12), 0, 180 * 16);
        p.drawEllipse(QPointF(21, 10), 3, 3);
        p.drawArc(QRectF(16, 14, 12, 10), 0, 180 * 16);
    }
    QFont font = p.font();
    // Sized in pixels, not points, because the box for the caption is a fixed 62 pixels wide
    // whatever the screen's resolution.
    font.setPixelSize(12);
    p.setFont(font);
    p.setPen(Qt::white);
    const QString text = kind == PictureKind::SaveConfig ? QStringLiteral("保存配置") : QStringLiteral("用户设置");
    p.drawText(QRectF(30, 0, 62, 30), Qt::AlignCenter, text);
    return pixmap;
}

}  // namespace

QPixmap DrawButtonPicture(PictureKind kind, PictureState state)
{
    if (kind == PictureKind::Minimize || kind == PictureKind::Close)
        return SmallPicture(kind, state);
    return WidePicture(kind, state);
}

QIcon ServerIcon()
{
    QIcon icon;
    for (int size : {16, 32, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal s = size;
        // A stack of three discs: the record server.
        for (int i = 2; i >= 0; --i) {
            // Drawn from the bottom up, so each disc overlaps the one beneath it. At size 64 the
            // lowest (i = 2) starts at y 39.68 and the top one, in the lighter blue, at y 11.52.
            const QRectF disc(s * 0.15, s * (0.18 + 0.22 * i), s * 0.7, s * 0.3);
            p.setPen(QPen(QColor(0xe8, 0xf0, 0xf8), s / 24));
            p.setBrush(i == 0 ? kHover : kNormal);
            p.drawEllipse(disc);
        }
        icon.addPixmap(pixmap);
    }
    return icon;
}

QPixmap SplashPicture(const QString& caption)
{
    QPixmap pixmap(360, 200);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 200);
    sky.setColorAt(0, QColor(0x1d, 0x3c, 0x5a));
    sky.setColorAt(1, QColor(0x3f, 0x86, 0xc8));
    // The gradient covers the whole pixmap, which is why it needs no transparent fill beforehand.
    p.fillRect(pixmap.rect(), sky);
    p.drawPixmap(24, 60, ServerIcon().pixmap(64, 64));
    p.setPen(Qt::white);
    QFont font = p.font();
    font.setPixelSize(22);
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRect(100, 60, 250, 36), Qt::AlignLeft | Qt::AlignVCenter, caption);
    font.setPixelSize(13);
    font.setBold(false);
    p.setFont(font);
    p.drawText(QRect(100, 96, 250, 28), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("记录数据库服务器"));
    return pixmap;
}

}  // namespace tavo

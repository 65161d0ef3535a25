// The server window's pictures, drawn at run time: the window and tray icon,
// the picture buttons in their three states and the start-up splash.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace tavo {

enum class PictureKind { Minimize, Close, SaveConfig, UserSettings };
enum class PictureState { Normal, Hover, Pressed };

QPixmap DrawButtonPicture(PictureKind kind, PictureState state);
QIcon ServerIcon();
QPixmap SplashPicture(const QString& caption);

}  // namespace tavo

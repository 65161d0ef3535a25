// The window's font: an installed family that draws every Chinese caption,
// so no caption falls back to boxes on a machine whose default font lacks them.
#pragma once

#include <QFont>
#include <QString>

namespace tavo {

// An installed family whose glyphs cover every character of sample: a known
// CJK family when present, else the first Simplified Chinese family that does;
// "" when none covers it.
QString PickCjkFamily(const QString& sample);

// The application font with that family (unchanged when there is none).
QFont CjkFont(const QString& sample);

// True when the font resolves to an installed family that holds every
// character of text.
bool FontCovers(const QFont& font, const QString& text);

}  // namespace tavo

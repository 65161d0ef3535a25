// Measuring text for the layout writers, in twips.
#pragma once

#include <QImage>
#include <QString>

namespace hostra {

class PrtMeasure {
public:
    virtual ~PrtMeasure() = default;
    // Each call realises the font first: fontName and fontSize become the name
    // and size actually in use.
    // Width: the sum of the widths of the single characters, rounded to the
    // nearest twip, halves to even; 0 for an empty text.
    virtual int TextWidth(const QString& text, QString& fontName, float& fontSize, bool bold) = 0;
    // Height of the whole text (its lines), rounded the same way.
    virtual int TextHeight(const QString& text, QString& fontName, float& fontSize, bool bold) = 0;
    // Realises name and size without touching the weight.
    virtual void MatchFont(QString& fontName, float& fontSize) = 0;
};

// The measure the writers use: a QtPrtMeasure unless one was installed.
PrtMeasure& PrtMeasurer();
// Installs a measure (not owned); nullptr restores the Qt one.
void SetPrtMeasure(PrtMeasure* measure);

// Qt's font metrics on a 1 x 1 image of 1440 dpi, so one pixel is one twip.
class QtPrtMeasure : public PrtMeasure {
public:
    QtPrtMeasure();
    int TextWidth(const QString& text, QString& fontName, float& fontSize, bool bold) override;
    int TextHeight(const QString& text, QString& fontName, float& fontSize, bool bold) override;
    void MatchFont(QString& fontName, float& fontSize) override;

private:
    QImage m_device;
};

// Fixed metrics for tests, so that written lines can be compared exactly.
// Installs itself as the writers' measure for its lifetime.
class FakePrtMeasure : public PrtMeasure {
public:
    int narrowWidth = 100;  // a character of code below 128
    int wideWidth = 200;    // any other character
    int boldExtra = 10;     // added to every character's width when bold
    int height = 240;       // one line, regular
    int boldHeight = 260;   // one line, bold
    QString realisedName;   // name reported back; empty keeps the request

    FakePrtMeasure();
    ~FakePrtMeasure() override;

    int TextWidth(const QString& text, QString& fontName, float& fontSize, bool bold) override;
    int TextHeight(const QString& text, QString& fontName, float& fontSize, bool bold) override;
    void MatchFont(QString& fontName, float& fontSize) override;

private:
    PrtMeasure* m_previous = nullptr;
};

// Maps "黑体" and "宋体", the fonts print formats name, to the CJK fonts Debian
// installs. Called at start-up; later calls do nothing.
void InstallPrtFontSubstitutions();

// Rounds to the nearest whole number, halves to the even neighbour.
int RoundPrtHalfEven(double value);

// The characters of a text one by one (a surrogate pair stays whole).
QStringList PrtCharacters(const QString& text);

}  // namespace hostra

/*
 * Turns drawing calls given in centimetres from the page margins into command records, written
 * line by line to the print buffer. The horizontal writers settle the font, measure the text, and
 * write font lines followed by position and text. The vertical and justified writers only work out
 * where each character goes and pass it to PrintInLeft. Margins, paper size, default font and the
 * remembered head and foot texts live in PrtEngine(), so the page must be set up before anything
 * is written. For the horizontal writers y is the vertical centre of the text, not its top or
 * baseline.
 */
#include "client/print/PrtWriters.h"

#include "client/print/PrtEngine.h"
#include "client/print/PrtMeasure.h"
#include "shared/text/TextUtil.h"
#include "shared/ui/MessageSink.h"

#include <QStringList>

#include <vector>

namespace hostra {

namespace {

constexpr double kColumnPitch = 1.05;  // line pitch of the vertical writers, in character heights

float XTwips(float x)
{
    // Zero is the left margin, not the paper's edge: with a margin of 2 and x of 3 the result is 5
    // cm in twips. Negative values reach into the margin.
    return (PrtEngine().MarginLeft + x) * kPrtTwipsPerCm;
}

float YTwips(float y)
{
    return (PrtEngine().MarginTop + y) * kPrtTwipsPerCm;
}

// Top edge of a text whose vertical centre is y, in double precision.
double TextTop(float y, int height)
{
    // Dividing by 2.0 keeps the half twip: a height of 241 puts the top 120.5 above the centre.
    return double(YTwips(y)) - height / 2.0;
}

// Changes the caller's copies, so the font lines and the measuring calls that follow start from
// the same font.
void ApplyFontDefaults(QString& fontName, float& fontSize)
{
    const PrtEngineState& st = PrtEngine();
    if (fontName.isEmpty())
        fontName = st.DefaultFontName;
    if (fontSize <= 0)
        fontSize = st.DefaultFontSize;
}

void WriteFontLines(const QString& fontName, float fontSize, bool bold)
{
    WritePrtLine(QStringLiteral("#fontname"));
    WritePrtLine(fontName);
    WritePrtLine(QStringLiteral("#fontsize"));
    WritePrtLine(FormatPrtSingle(fontSize));
    WritePrtLine(QStringLiteral("#fontbold"));
    // The reader takes anything but "0" as bold.
    WritePrtLine(bold ? QStringLiteral("-1") : QStringLiteral("0"));
}

// Both coordinates are already in twips here. They must come before "#txt", because the reader
// draws at the position current when it meets the text.
void WriteTextGroup(double top, float x, const QString& text)
{
    WritePrtLine(QStringLiteral("#y"));
    WritePrtLine(FormatPrtDouble(top));
    WritePrtLine(QStringLiteral("#x"));
    WritePrtLine(FormatPrtSingle(x));
    WritePrtLine(QStringLiteral("#txt"));
    WritePrtLine(text);
}

void WriteCorners(float x1, float y1, float x2, float y2)
{
    WritePrtLine(FormatPrtSingle(x1));
    WritePrtLine(FormatPrtSingle(y1));
    WritePrtLine(FormatPrtSingle(x2));
    WritePrtLine(FormatPrtSingle(y2));
}

// Height and width of each character of a column, with the font as passed.
struct ColumnChar {
    QString c;
    int height;
    int width;
};

std::vector<ColumnChar> MeasureColumn(const QString& text, const QString& fontName, float fontSize, bool bold)
{
    std::vector<ColumnChar> out;
    for (const QString& c : PrtCharacters(text)) {
        // The measuring calls take name and size by reference and can change them, so each call
        // gets fresh copies of the font as passed.
        QString name = fontName;
        float size = fontSize;
        const int h = GetPrtTextHeight(c, name, size, bold);
        name = fontName;
        size = fontSize;
        const int w = GetPrtTextWidth(c, name, size, bold);
        out.push_back({c, h, w});
    }
    return out;
}

// Writes the column with character i centred at x and centres[i] (cm).
void WriteColumn(float x, const std::vector<ColumnChar>& chars, const std::vector<double>& centres,
                 const QString& fontName, float fontSize, bool bold)
{
    // Widths are in twips and x is in centimetres, so half the width is converted before it is
    // taken off. PrintInLeft adds the margin itself.
    for (size_t i = 0; i < chars.size(); ++i)
        PrintInLeft(float(x - chars[i].width / 2.0 / kPrtTwipsPerCm), float(centres[i]), chars[i].c, fontName,
                    fontSize, bold);
}

// Centres for the pitch rule: the first half pitch, then whole pitches.
std::vector<double> PitchedCentres(const std::vector<ColumnChar>& chars, double start, double* total)
{
    std::vector<double> centres;
    double s = 0;
    double sum = 0;
    for (size_t i = 0; i < chars.size(); ++i) {
        // A height of 200 twips gives a pitch of 210. Two such characters are centred 105 and 315
        // below the start and have a total of 420. With mixed heights, the step to the next centre
        // is the pitch of the character just placed.
        const double p = kColumnPitch * chars[i].height / kPrtTwipsPerCm;
        if (i == 0)
            s = p / 2;
        centres.push_back(start + s);
        s += p;
        sum += p;
    }
    *total = sum;
    return centres;
}

enum class ColumnAlign { Top, Bottom, Centre };

void PrintColumn(ColumnAlign align, float x, float y, const QString& rawText, const QString& rawFont, float fontSize,
                 bool bold)
{
    const QString text = PrtOneLine(rawText);
    const QString fontName = PrtOneLine(rawFont);
    if (text.isEmpty())
        return;
    const auto chars = MeasureColumn(text, fontName, fontSize, bold);
    double total = 0;
    std::vector<double> centres = PitchedCentres(chars, y, &total);
    // The centres were laid out downwards from y. For a total of 4 cm, Bottom lifts them by 4 so
    // that the column ends at y, and Centre lifts them by 2.
    const double shift = align == ColumnAlign::Top ? 0 : align == ColumnAlign::Bottom ? -total : -total / 2;
    for (double& c : centres)
        c += shift;
    WriteColumn(x, chars, centres, fontName, fontSize, bold);
}

// The rule and the texts of a page head (head = true) or foot.
void WritePageTexts(bool head, const QString& leftArg, const QString& rightArg)
{
    PrtEngineState& st = PrtEngine();
    QString name = QStringLiteral("黑体");
    float size = 8;
    const int hp = GetPrtTextHeight(leftArg + rightArg, name, size, false);

    // Written ahead of the early return below, so a page without head texts still gets its start
    // mark.
    if (head)
        WritePrtLine(QStringLiteral("#startpage"));

    QString& storedLeft = head ? st.HeadLeft : st.FootLeft;
    QString& storedRight = head ? st.HeadRight : st.FootRight;
    // Two empty arguments repeat the remembered texts, which lets a head or foot carry over from
    // page to page. Arguments of nothing but spaces clear them. Otherwise both are replaced, so
    // passing only a left text also empties the right one.
    if (!(leftArg.isEmpty() && rightArg.isEmpty())) {
        const QString l = tavo::LeftTrimSpaces(leftArg);
        const QString r = tavo::LeftTrimSpaces(rightArg);
        if (l.isEmpty() && r.isEmpty()) {
            storedLeft.clear();
            storedRight.clear();
        } else {
            storedLeft = l;
            storedRight = r;
        }
    }
    if (storedLeft.isEmpty() && storedRight.isEmpty())
        return;

    const float printable = st.PaperWidth - st.MarginLeft - st.MarginRight;
    // The foot rule lies at the lower end of the printable area: a 29.7 cm sheet with margins of 2
    // and 2 puts it at 25.7. Both corners share this y, so the box collapses into a line.
    const float ruleY = head ? 0.0f : st.PaperHeight - st.MarginTop - st.MarginBottom;
    DrawPrtBox(0, ruleY, printable, ruleY, 2);

    const int h = GetPrtTextHeight(storedLeft, name, size, false);
    const bool equal = storedLeft == storedRight;
    float y;
    // Head texts get a negative y, which places them in the top margin above the rule. With h and
    // hp both 160 twips, differing texts are centred at -85 and end 5 twips above the rule, while
    // equal ones are centred at -170 and end 90 above it. Foot texts start 0.1 cm below their
    // rule.
    if (head)
        y = equal ? float(-(h + 10) / double(kPrtTwipsPerCm)) : float(-(h + 5 - hp / 2.0) / kPrtTwipsPerCm);
    else
        y = float(ruleY + 0.1 + hp / 2.0 / kPrtTwipsPerCm);
    const QString left = storedLeft;
    const QString right = storedRight;
    // Equal texts are written once, starting at half the printable width; differing ones go to the
    // left and right edges.
    if (equal) {
        PrintInLeft(printable / 2, y, left, name, size, false);
    } else {
        PrintInLeft(0, y, left, name, size, false);
        PrintInRight(printable, y, right, name, size, false);
    }
}

}  // namespace

int GetPrtTextWidth(const QString& text, QString& fontName, float& fontSize, bool bold)
{
    return PrtMeasurer().TextWidth(text, fontName, fontSize, bold);
}

int GetPrtTextHeight(const QString& text, QString& fontName, float& fontSize, bool bold)
{
    return PrtMeasurer().TextHeight(text, fontName, fontSize, bold);
}

void MatchPrtFont(QString& fontName, float& fontSize)
{
    PrtMeasurer().MatchFont(fontName, fontSize);
}

void PrintInLeft(float x, float y, const QString& rawText, const QString& rawFont, float fontSize, bool bold)
{
    const QString text = PrtOneLine(rawText);
    QString name = PrtOneLine(rawFont);
    float size = fontSize;
    ApplyFontDefaults(name, size);
    // Written before measuring, so the buffer gets the font as requested even if a measuring call
    // changes name or size.
    WriteFontLines(name, size, bold);

    float X = XTwips(x);
    const int h = GetPrtTextHeight(text, name, size, bold);
    const double top = TextTop(y, h);
    // Regular text goes out as one group, even when it is empty; empty bold text writes only the
    // font lines.
    if (!bold) {
        WriteTextGroup(top, X, text);
        return;
    }
    // Bold characters go one by one at the regular advance.
    for (const QString& c : PrtCharacters(text)) {
        WriteTextGroup(top, X, c);
        X += float(GetPrtTextWidth(c, name, size, false));
    }
}

void PrintInRight(float x, float y, const QString& rawText, const QString& rawFont, float fontSize, bool bold)
{
    const QString text = PrtOneLine(rawText);
    QString name = PrtOneLine(rawFont);
    float size = fontSize;
    ApplyFontDefaults(name, size);
    WriteFontLines(name, size, bold);

    // The start is found by going back from the right edge: an edge at 5000 twips and a text 720
    // wide give 4280. The regular width is used for bold text too, to match the advance in the
    // loop below.
    float X = XTwips(x) - float(GetPrtTextWidth(text, name, size, false));
    const int h = GetPrtTextHeight(text, name, size, bold);
    const double top = TextTop(y, h);
    for (const QString& c : PrtCharacters(text)) {
        WriteTextGroup(top, X, c);
        X += float(GetPrtTextWidth(c, name, size, false));
    }
}

void PrintInCen(float x, float y, const QString& rawText, const QString& rawFont, float fontSize, bool bold)
{
    const QString text = PrtOneLine(rawText);
    QString name = PrtOneLine(rawFont);
    float size = fontSize;
    ApplyFontDefaults(name, size);
    const int w = GetPrtTextWidth(text, name, size, bold);
    // Whole-number division: a width of 241 moves the start left by 120.
    const float X = XTwips(x) - float(w / 2);
    // A start left of the paper's edge is reported and nothing is written. The font lines
    // therefore come only after this test, unlike in PrintInLeft.
    if (X < 0) {
        tavo::ui::Messages().showMessage(QStringLiteral("坐标系统错误，可能没有设定合理的纸张大小，请调用初始化"),
                                         QStringLiteral("PrintInCen"), tavo::ui::MsgButtons::Ok,
                                         tavo::ui::MsgIcon::Critical);
        return;
    }
    WriteFontLines(name, size, bold);
    const int h = GetPrtTextHeight(text, name, size, bold);
    WriteTextGroup(TextTop(y, h), X, text);
}

void PrintInJustify(float x, float y, const QString& rawText, const QString& rawFont, float fontSize, bool bold,
                    float width)
{
    const QString text = PrtOneLine(rawText);
    const QString fontName = PrtOneLine(rawFont);
    const QStringList chars = PrtCharacters(text);
    const qsizetype n = chars.size();
    if (n == 0)
        return;
    QString name = fontName;
    float size = fontSize;
    // Only the last character's width matters: the first starts at x, and the last has to end at x
    // + width.
    const double wl = GetPrtTextWidth(chars.last(), name, size, bold) / double(kPrtTwipsPerCm);
    // Handled apart, since the step below divides by n - 1.
    if (n == 1) {
        PrintInLeft(float(x + (width - wl) / 2), y, text, fontName, fontSize, bold);
        return;
    }
    // A width of 5 cm, a last character of 0.5 and four characters give a step of 1.5, so the left
    // edges lie at 0, 1.5, 3 and 4.5 from x.
    const double s = (width - wl) / double(n - 1);
    for (qsizetype i = 0; i < n; ++i)
        PrintInLeft(float(x + i * s), y, chars.at(i), fontName, fontSize, bold);
}

// Here y is the upper end of the column; PrintInBottom takes it as the lower end and PrintInVCen
// as the middle.
void PrintInTop(float x, float y, const QString& text, const QString& fontName, float fontSize, bool bold)
{
    PrintColumn(ColumnAlign::Top, x, y, text, fontName, fontSize, bold);
}

void PrintInBottom(float x, float y, const QString& text, const QString& fontName, float fontSize, bool bold)
{
    PrintColumn(ColumnAlign::Bottom, x, y, text, fontName, fontSize, bold);
}

void PrintInVCen(float x, float y, const QString& text, const QString& fontName, float fontSize, bool bold)
{
    PrintColumn(ColumnAlign::Centre, x, y, text, fontName, fontSize, bold);
}

void PrintInVJustify(float x, float y, const QString& rawText, const QString& rawFont, float fontSize, bool bold,
                     float height)
{
    const QString text = PrtOneLine(rawText);
    const QString fontName = PrtOneLine(rawFont);
    if (text.isEmpty())
        return;
    const auto chars = MeasureColumn(text, fontName, fontSize, bold);
    const size_t n = chars.size();
    std::vector<double> centres;
    if (n == 1) {
        // A lone character sits in the middle of the span, as PrintInJustify
        // centres a lone character in its width.
        centres.push_back(y + height / 2.0);
    } else {
        const double half1 = chars.front().height / (2.0 * kPrtTwipsPerCm);
        const double halfN = chars.back().height / (2.0 * kPrtTwipsPerCm);
        // The first character's top lies at y and the last one's bottom at y + height. For a
        // height of 10, half heights of 0.25 and five characters, the step is 9.5 / 4 = 2.375, and
        // the centres run from 0.25 to 9.75.
        const double s = (height - half1 - halfN) / double(n - 1);
        for (size_t i = 0; i < n; ++i)
            centres.push_back(y + half1 + double(i) * s);
    }
    WriteColumn(x, chars, centres, fontName, fontSize, bold);
}

void DrawPrtBox(float x1, float y1, float x2, float y2, int lineWidth)
{
    // The reader keeps fill and colour from earlier records, so a hollow box has to reset them
    // itself.
    WritePrtLine(QStringLiteral("#fill"));
    WritePrtLine(QStringLiteral("1"));
    WritePrtLine(QStringLiteral("#color"));
    WritePrtLine(QStringLiteral("0"));
    // Without a positive width the box is drawn with whatever width was set last.
    if (lineWidth > 0) {
        WritePrtLine(QStringLiteral("#drawwidth"));
        WritePrtLine(QString::number(lineWidth));
    }
    WritePrtLine(QStringLiteral("#box"));
    WriteCorners(XTwips(x1), YTwips(y1), XTwips(x2), YTwips(y2));
    // This empty line is the colour argument. It must be written, because the reader counts six
    // lines after "#box" and would otherwise take the style for the colour.
    WritePrtLine(QString());
    WritePrtLine(QStringLiteral("B"));
}

void DrawPrtFillBox(float x1, float y1, float x2, float y2, qint32 colour, const QString& rawStyle, int lineWidth)
{
    const QString style = PrtOneLine(rawStyle);
    float X1 = XTwips(x1), Y1 = YTwips(y1), X2 = XTwips(x2), Y2 = YTwips(y2);
    if (lineWidth != 0) {
        // The border goes first and the filled part is then drawn in from it, 4 twips on each side
        // for a width of 2. The inset shrinks the box only if the first corner is the upper left
        // one.
        DrawPrtBox(x1, y1, x2, y2, lineWidth);
        const float inset = float(lineWidth + 2);
        X1 += inset;
        Y1 += inset;
        X2 -= inset;
        Y2 -= inset;
    }
    WritePrtLine(QStringLiteral("#fill"));
    WritePrtLine(QStringLiteral("1"));
    WritePrtLine(QStringLiteral("#color"));
    WritePrtLine(QStringLiteral("0"));
    // Sets the border's width back to 1, as the edge of the filled part is drawn with the current
    // width as well.
    if (lineWidth != 0) {
        WritePrtLine(QStringLiteral("#drawwidth"));
        WritePrtLine(QStringLiteral("1"));
    }
    WritePrtLine(QStringLiteral("#box"));
    WriteCorners(X1, Y1, X2, Y2);
    WritePrtLine(QString::number(colour));
    // The style decides how the reader uses the colour: "BF" fills with it, an empty style draws
    // the four sides in it, and "B" gives a black outline.
    WritePrtLine(style);
}

void DrawPrtLine(float x1, float y1, float x2, float y2, qint32 colour, int lineWidth)
{
    // The width has to stand before "#line", because the reader draws as soon as it has the four
    // coordinates.
    if (lineWidth > 0) {
        WritePrtLine(QStringLiteral("#drawwidth"));
        WritePrtLine(QString::number(lineWidth));
    }
    WritePrtLine(QStringLiteral("#color"));
    WritePrtLine(QString::number(colour));
    WritePrtLine(QStringLiteral("#line"));
    WriteCorners(XTwips(x1), YTwips(y1), XTwips(x2), YTwips(y2));
}

void StartPrtPage(const QString& leftText, const QString& rightText)
{
    WritePageTexts(true, PrtOneLine(leftText), PrtOneLine(rightText));
}

void EndPrtPage(const QString& leftText, const QString& rightText)
{
    // The foot comes before the end mark, so that it still belongs to this page.
    WritePageTexts(false, PrtOneLine(leftText), PrtOneLine(rightText));
    WritePrtLine(QStringLiteral("#endpage"));
    // PrtCommandReader has no such command and skips the line.
    WritePrtLine(QStringLiteral("#bufferfresh"));
}

}  // namespace hostra

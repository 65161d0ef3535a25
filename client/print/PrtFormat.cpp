/*
 * Prints forms whose layout is stored as tagged text on the server. RunSequence, behind the three
 * PrtSequence overloads, reads the format and the paper, opens the buffer, lets the caller's
 * writePage fill each page and then starts the preview or the print. Inside writePage the section
 * and cell functions cut a cell out of the format, merge it into a record kept in the engine state
 * and pass it to DrawPrtCell, which expands macros, fits the text and calls the layout writers.
 * Because those records outlive a call, the order in which cells are printed affects cells that
 * leave fields out.
 */
#include "client/print/PrtFormat.h"
#include "client/common/rules/ReadChecked.h"

#include "client/print/PrtEngine.h"
#include "client/print/PrtJob.h"
#include "client/print/PrtMeasure.h"
#include "client/print/PrtWriters.h"
#include "client/core/ProtocolApi.h"
#include "client/core/ClockService.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TextUtil.h"
#include "shared/ui/MessageSink.h"

#include <cmath>
#include <optional>

namespace hostra {

namespace {

// A default no stored text holds, to tell a missing tag from an empty one.
const QString kMissing = QStringLiteral("\uFFFF");

// An empty optional means the tag is missing; a tag that is there but empty gives an empty string
// and so overwrites the inherited value in ReadCell.
std::optional<QString> TagOf(const QString& text, const QString& tag)
{
    const QString v = GetPrtTagDef(text, tag, kMissing);
    if (v == kMissing)
        return std::nullopt;
    return v;
}

float NumberOf(const QString& text)
{
    const double v = tavo::Val(text);
    return std::isfinite(v) ? float(v) : 0.0f;
}

int WholeOf(const QString& text)
{
    return RoundPrtHalfEven(tavo::Val(text));
}

// Two digits at least: cell tags ("07") and the parts of dates and times.
QString TwoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// The geometry of a cell that its record does not keep.
struct CellBox {
    float width = 0;
    float height = 0;
    int lineWidth = 0;
    qint32 fillColour = 0;
};

// Reads a cell into the record: a field the cell leaves out keeps what the
// record holds from the cell before.
CellBox ReadCell(const QString& cell, PrtCellRecord& rec)
{
    if (const auto v = TagOf(cell, QStringLiteral("字体")))
        rec.fontName = *v;
    if (const auto v = TagOf(cell, QStringLiteral("字号")))
        rec.fontSize = NumberOf(*v);
    MatchPrtFont(rec.fontName, rec.fontSize);
    if (const auto v = TagOf(cell, QStringLiteral("左边界")))
        rec.left = NumberOf(*v);
    if (const auto v = TagOf(cell, QStringLiteral("上边界")))
        rec.top = NumberOf(*v);
    CellBox box;
    box.width = NumberOf(GetPrtTag(cell, QStringLiteral("单元宽")));
    box.height = NumberOf(GetPrtTag(cell, QStringLiteral("单元高")));
    if (const auto v = TagOf(cell, QStringLiteral("粗体")))
        rec.bold = WholeOf(*v);
    // Mode and text are never inherited: a cell without 文本 prints a blank unless the caller
    // supplies a text, and one without 方式 is drawn left-aligned. Width, height, line width and
    // fill also start from 0 for each cell.
    rec.mode = GetPrtTag(cell, QStringLiteral("方式"));
    rec.text = GetPrtTag(cell, QStringLiteral("文本"));
    box.lineWidth = WholeOf(GetPrtTag(cell, QStringLiteral("线宽")));
    box.fillColour = WholeOf(GetPrtTag(cell, QStringLiteral("填充色")));
    return box;
}

// y is added only for the drawing; rec.top stays relative to the section, so a cell that inherits
// it does not add y twice.
void DrawCell(const PrtCellRecord& rec, const CellBox& box, float y)
{
    DrawPrtCell(rec.mode, rec.left, rec.top + y, box.width, box.height, rec.text, rec.fontName, rec.fontSize,
                rec.bold, box.fillColour, box.lineWidth);
}

// A text written at a point: no frame, no fitting.
void DrawPointText(const QString& mode, float x, float y, float width, float height, const QString& text,
                   const QString& fontName, float fontSize, bool bold)
{
    // This runs when width or height is 0, yet the other one can still count: 匀齐 with width 5 and
    // height 0 spreads the text over 5 cm. Unknown and empty modes are written left-aligned.
    if (mode == QStringLiteral("上对齐"))
        PrintInTop(x, y, text, fontName, fontSize, bold);
    else if (mode == QStringLiteral("垂直居中"))
        PrintInVCen(x, y, text, fontName, fontSize, bold);
    else if (mode == QStringLiteral("下对齐"))
        PrintInBottom(x, y, text, fontName, fontSize, bold);
    else if (mode == QStringLiteral("右对齐"))
        PrintInRight(x, y, text, fontName, fontSize, bold);
    else if (mode == QStringLiteral("居中"))
        PrintInCen(x, y, text, fontName, fontSize, bold);
    else if (mode == QStringLiteral("垂直匀齐"))
        PrintInVJustify(x, y, text, fontName, fontSize, bold, height);
    else if (mode == QStringLiteral("匀齐"))
        PrintInJustify(x, y, text, fontName, fontSize, bold, width);
    else
        PrintInLeft(x, y, text, fontName, fontSize, bold);
}

// A text placed inside a box cell, 0.1 cm from its edges.
void DrawBoxText(const QString& mode, float x, float y, float width, float height, const QString& text,
                 const QString& fontName, float fontSize, bool bold)
{
    // For x 2 and width 4 the centre is 4, right-aligned text is anchored at 5.9, and 匀齐 starts at
    // 2.1 with 3.8 cm to fill.
    const float cx = x + width / 2;
    const float cy = y + height / 2;
    if (mode == QStringLiteral("上对齐"))
        PrintInTop(cx, y + 0.1f, text, fontName, fontSize, bold);
    else if (mode == QStringLiteral("垂直居中"))
        PrintInVCen(cx, cy, text, fontName, fontSize, bold);
    else if (mode == QStringLiteral("下对齐"))
        PrintInBottom(cx, y + height - 0.1f, text, fontName, fontSize, bold);
    else if (mode == QStringLiteral("垂直匀齐"))
        PrintInVJustify(cx, y + 0.1f, text, fontName, fontSize, bold, height - 0.2f);
    else if (mode == QStringLiteral("右对齐"))
        PrintInRight(x + width - 0.1f, cy, text, fontName, fontSize, bold);
    else if (mode == QStringLiteral("居中"))
        PrintInCen(cx, cy, text, fontName, fontSize, bold);
    else if (mode == QStringLiteral("匀齐"))
        PrintInJustify(x + 0.1f, cy, text, fontName, fontSize, bold, width - 0.2f);
    else
        PrintInLeft(x + 0.1f, cy, text, fontName, fontSize, bold);
}

// A text that fits at no size is spread over the cell instead of running out.
QString SpreadMode(const QString& mode)
{
    // Modes that belong to neither group are returned unchanged, so a text without a mode stays
    // left-aligned even when it does not fit.
    if (mode == QStringLiteral("上对齐") || mode == QStringLiteral("下对齐") || mode == QStringLiteral("垂直居中"))
        return QStringLiteral("垂直匀齐");
    if (mode == QStringLiteral("左对齐") || mode == QStringLiteral("右对齐") || mode == QStringLiteral("居中"))
        return QStringLiteral("匀齐");
    return mode;
}

// Codes are case-sensitive: in 2031 YY gives 2031 and yy gives 31, MM is the month and mm the
// minute. An empty result makes ExpandPrtMacros blank the dollar sign instead.
std::optional<QString> MacroValue(QStringView code)
{
    const QDateTime now = Clock().now();
    const QDate d = now.date();
    const QTime t = now.time();
    if (code == u"YY")
        return QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0'));
    if (code == u"yy")
        return TwoDigits(d.year() % 100);
    if (code == u"MM")
        return TwoDigits(d.month());
    if (code == u"DD")
        return TwoDigits(d.day());
    if (code == u"HH")
        return TwoDigits(t.hour());
    if (code == u"mm")
        return TwoDigits(t.minute());
    if (code == u"SS")
        return TwoDigits(t.second());
    // Fixed separators: the printout must not depend on the desktop's locale.
    if (code == u"DT")
        return QStringLiteral("%1/%2/%3").arg(d.year(), 4, 10, QLatin1Char('0')).arg(TwoDigits(d.month()), TwoDigits(d.day()));
    if (code == u"TM")
        return QStringLiteral("%1:%2:%3").arg(TwoDigits(t.hour()), TwoDigits(t.minute()), TwoDigits(t.second()));
    return std::nullopt;
}

void BlankAll(QString& text, const QString& pattern)
{
    const QString blanks(pattern.size(), QLatin1Char(' '));
    // The search resumes at p and not behind the match, since the blanks just written can begin
    // the next one: in " 0 0 " the first pass leaves "   0 ", whose last three characters match
    // again. The pattern must hold a non-blank character, or the loop would not end.
    for (qsizetype p = text.indexOf(pattern); p >= 0; p = text.indexOf(pattern, p))
        text.replace(p, pattern.size(), blanks);
}

}  // namespace

void GetPrtPaper(const QString& paperText, float& width, float& height, float& left, float& right, float& top,
                 float& bottom)
{
    width = 42.0f;
    height = 27.9f;
    left = right = top = bottom = 1.0f;
    const auto read = [&paperText](const char16_t* tag, float& value) {
        const float v = NumberOf(GetPrtTag(paperText, QString::fromUtf16(tag)));
        if (v > 0)
            value = v;
    };
    read(u"纸宽", width);
    read(u"纸高", height);
    read(u"左边界", left);
    read(u"右边界", right);
    read(u"上边界", top);
    read(u"下边界", bottom);
}

void PrintPrtSection(const QString& formatText, float& y, const QString& sectionName)
{
    if (sectionName.isEmpty())
        return;
    const QString section = GetPrtTag(formatText, sectionName);
    if (section.isEmpty())
        return;
    PrtCellRecord& rec = PrtEngine().SectionCell;
    // The section's font replaces whatever the record held, even when the tags are missing, but
    // left, top and bold still carry over from the cell printed last, possibly in another section
    // or job.
    rec.fontName = GetPrtTag(section, QStringLiteral("默认字体"));
    rec.fontSize = NumberOf(GetPrtTag(section, QStringLiteral("默认字号")));
    SetPrtFont(rec.fontName, rec.fontSize, false, 0);
    for (int n = 0; n <= 99; ++n) {
        const QString cell = GetPrtTag(section, TwoDigits(n));
        if (cell.isEmpty())
            break;
        const CellBox box = ReadCell(cell, rec);
        DrawCell(rec, box, y);
        // A following cell without 左边界 lands 1 cm to the right of this one's left edge, whatever
        // this one's width: after left 2 comes 3.
        rec.left += 1.0f;
    }
    y += NumberOf(GetPrtTag(section, QStringLiteral("高度")));
}

void PrintPrtCell(int cellNumber, const QString& text, const QString& formatText, float y, float& sectionHeight,
                  const QString& sectionName)
{
    if (sectionName.isEmpty())
        return;
    const QString section = GetPrtTag(formatText, sectionName);
    if (section.isEmpty())
        return;
    const QString cell = GetPrtTag(section, TwoDigits(cellNumber));
    if (!cell.isEmpty()) {
        // This record is separate from SectionCell, and the section's 默认字体 and 默认字号 are not read
        // here: a cell without a font takes that of the cell last printed through this function.
        PrtCellRecord& rec = PrtEngine().SingleCell;
        const CellBox box = ReadCell(cell, rec);
        if (!text.isEmpty())
            rec.text = text;
        DrawCell(rec, box, y);
        // Unlike in PrintPrtSection the next edge follows the width, so cells without 左边界 stand
        // side by side: left 2 and width 3 give 5.
        rec.left += box.width;
    }
    sectionHeight = NumberOf(GetPrtTag(section, QStringLiteral("高度")));
}

void PrintPrtCells(const QString& formatText, const QString& sectionName, int first, int last, float y)
{
    float height = 0;
    for (int cell = first; cell <= last; ++cell)
        PrintPrtCell(cell, QString(), formatText, y, height, sectionName);
}

void DrawPrtCell(const QString& mode, float x, float y, float width, float height, const QString& rawText,
                 const QString& fontName, float fontSize, int bold, qint32 fillColour, int lineWidth)
{
    // Macros are expanded before measuring, so the fit is worked out for the text that is really
    // printed.
    const QString text = ExpandPrtMacros(rawText.isEmpty() ? QStringLiteral(" ") : rawText);
    const bool isBold = bold != 0;
    // Tested before the zero check, because a line's width and height are the offsets to its other
    // end: height 0 is a horizontal line, not a text at a point.
    if (mode == QStringLiteral("直线")) {
        DrawPrtLine(x, y, x + width, y + height, fillColour, lineWidth);
        return;
    }
    if (width == 0 || height == 0) {
        DrawPointText(mode, x, y, width, height, text, fontName, fontSize, isBold);
        return;
    }

    // The frame goes first so that a fill does not cover the text. Colour 0 means no fill.
    if (fillColour != 0)
        DrawPrtFillBox(x, y, x + width, y + height, fillColour, QStringLiteral("BF"), lineWidth);
    else
        DrawPrtBox(x, y, x + width, y + height, lineWidth);

    // Smaller and smaller, 0.3 point a step, ten sizes at most and none
    // below 5 points; the last size measured is the one drawn.
    // The sizes are counted from the start, so that 12 points step to 9.3
    // and not to a value short of it.
    float size = fontSize;
    float drawSize = fontSize;
    bool fits = false;
    for (int i = 0; i < 10; ++i) {
        size = float(double(fontSize) - 0.3 * i);
        // The first size is tried even below 5 points. Starting from 5.5 the sizes are 5.5 and
        // 5.2; 4.9 ends the loop and 5.2 is drawn.
        if (i > 0 && size < 5)
            break;
        QString name = fontName;
        float measured = size;
        const int w = GetPrtTextWidth(text, name, measured, false);
        name = fontName;
        measured = size;
        const int h = GetPrtTextHeight(text, name, measured, false);
        drawSize = measured;
        // The width needs 0.15 cm to spare and the height none, both strictly: 1134 twips are 2
        // cm, so the cell must be wider than 2.15 cm. A measurement of 0 counts as not fitting.
        const double neededWidth = w / double(kPrtTwipsPerCm) + 0.15;
        const double neededHeight = h / double(kPrtTwipsPerCm);
        if (w > 0 && h > 0 && width > neededWidth && height > neededHeight) {
            fits = true;
            break;
        }
    }
    DrawBoxText(fits ? mode : SpreadMode(mode), x, y, width, height, text, fontName, drawSize, isBold);
}

QString ExpandPrtMacros(const QString& input)
{
    QString text = input;
    // Each pass removes one dollar sign and no macro value contains one, so searching from the
    // start again comes to an end.
    for (qsizetype p = text.indexOf(QLatin1Char('$')); p >= 0; p = text.indexOf(QLatin1Char('$'))) {
        const QStringView code = QStringView(text).mid(p + 1, 2);
        if (const auto value = code.size() == 2 ? MacroValue(code) : std::nullopt)
            text.replace(p, 3, *value);
        else
            text[p] = QLatin1Char(' ');
    }
    // Runs last, because a dollar sign blanked above can complete a pattern: "$0.00" becomes "
    // 0.00" and then five blanks, while " 10.00" is left alone.
    BlankAll(text, QStringLiteral(" 0.00"));
    BlankAll(text, QStringLiteral(" 0 "));
    return text;
}

QStringList GetPrtFormatNames(ProtocolApi& api, const QString& database, bool* answered)
{
    QStringList names;
    for (int n = 1;; ++n) {
        const QString name = api.GetItemName(database, n);
        if (name.isEmpty()) {
            // An empty name ends the list but can also come from a failed read, so the state of
            // this very read decides which it was.
            if (answered)
                *answered = Answered(api.LastRead());
            break;
        }
        if (name != QStringLiteral("纸张") && name != QStringLiteral("库说明"))
            names.append(name);
    }
    return names;
}

QString ReadPrtFormat(ProtocolApi& api, const QString& database, const QString& formatName)
{
    const CheckedRead read = ReadChecked(api, database, QString(), formatName);
    if (!read.answered()) {
        tavo::ui::Messages().showMessage(QStringLiteral("打印格式") + formatName + QStringLiteral("读取失败，请重试！"),
                                         QStringLiteral("错误"), tavo::ui::MsgButtons::Ok, tavo::ui::MsgIcon::None);
        return QString();
    }
    // A format is judged by its frame only: its cells may hold any text.
    if (tavo::TrimBlanks(read.value).isEmpty()) {
        tavo::ui::Messages().showMessage(QStringLiteral("打印格式") + formatName + QStringLiteral("不存在!"),
                                         QStringLiteral("注意"), tavo::ui::MsgButtons::Ok, tavo::ui::MsgIcon::None);
        return QString();
    }
    return read.value;
}

QString PrtFormatDatabase(const QString& folderParameter, const QString& fileParameter)
{
    return ParaTexts().Text(folderParameter) + ParaTexts().Text(fileParameter);
}

namespace {

bool RunSequence(ProtocolApi& api, const QString& database, const QString& formatName, int pages,
                 const std::function<void(const QString&, int)>& writePage, PrtOutput output, PrtPageSink* sink,
                 const QString& footLeft = QStringLiteral(" "), const QString& footRight = QStringLiteral(" "))
{
    // Every window checks its format first: printing without one would give
    // a blank official form.
    const QString formatText = ReadPrtFormat(api, database, formatName);
    if (formatText.isEmpty())
        return false;
    // Read before the buffer is opened, so a failure here leaves the buffer untouched. A paper
    // text answered but empty goes on with the defaults of GetPrtPaper.
    const CheckedRead paper = ReadChecked(api, database, QString(), QStringLiteral("纸张"));
    // A paper that could not be read is no default paper: nothing is printed.
    if (!paper.answered()) {
        tavo::ui::Messages().showMessage(QStringLiteral("打印纸张设定读取失败，请重试！"), QStringLiteral("错误"),
                                         tavo::ui::MsgButtons::Ok, tavo::ui::MsgIcon::None);
        return false;
    }
    const QString& paperText = paper.value;
    float width, height, left, right, top, bottom;
    GetPrtPaper(paperText, width, height, left, right, top, bottom);
    OpenPrtBuffer(width, height);
    SetPrtMargins(left, right, top, bottom);
    // With pages below 1 no page is written, yet the output step runs and the result is true.
    for (int page = 1; page <= pages; ++page) {
        // Blanks and not empty strings, which would keep the head texts already stored.
        StartPrtPage(QStringLiteral(" "), QStringLiteral(" "));
        writePage(formatText, page);
        EndPrtPage(footLeft, footRight);
    }
    if (output == PrtOutput::Preview)
        EndPrtDoc();
    else if (sink)
        PrintDirect(*sink);
    else
        PrintDirect();
    return true;
}

}  // namespace

bool PrtSequence(ProtocolApi& api, const QString& database, const QString& formatName, int pages,
                 const std::function<void(const QString& formatText, int page)>& writePage, PrtOutput output)
{
    return RunSequence(api, database, formatName, pages, writePage, output, nullptr);
}

bool PrtSequence(ProtocolApi& api, const QString& database, const QString& formatName, int pages,
                 const std::function<void(const QString& formatText, int page)>& writePage, PrtOutput output,
                 const QString& footLeft, const QString& footRight, PrtPageSink* sink)
{
    // Blank texts clear the stored foot; empty ones would keep the last job's.
    const QString left = footLeft.isEmpty() ? QStringLiteral(" ") : footLeft;
    const QString right = footRight.isEmpty() ? QStringLiteral(" ") : footRight;
    return RunSequence(api, database, formatName, pages, writePage, output, sink, left, right);
}

// Direct is fixed here, because RunSequence uses the sink for that output only.
bool PrtSequence(ProtocolApi& api, const QString& database, const QString& formatName, int pages,
                 const std::function<void(const QString& formatText, int page)>& writePage, PrtPageSink& sink)
{
    return RunSequence(api, database, formatName, pages, writePage, PrtOutput::Direct, &sink);
}

}  // namespace hostra

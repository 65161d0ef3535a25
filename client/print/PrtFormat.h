// Print formats: stored page layouts read from a print-format database on the
// server. A format is an item of sections (标题, 表头, 表芯, 表芯1, 表底), each
// holding its cells "00" to "99"; the item 纸张 holds the paper. Positions are
// centimetres from the margins; everything goes through the layout writers.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace hostra {

class ProtocolApi;
class PrtPageSink;

// The paper of a 纸张 text; a value missing, unreadable or not above 0 keeps
// its default (42.0 x 27.9 cm, margins 1.0 cm).
void GetPrtPaper(const QString& paperText, float& width, float& height, float& left, float& right, float& top,
                 float& bottom);

// Prints the cells of the section from "00" up to the first missing number,
// below y, makes the section's default font the engine's, and moves y down by
// the section's 高度. An empty or missing section prints nothing.
void PrintPrtSection(const QString& formatText, float& y, const QString& sectionName);

// Prints the one cell of the section, a non-empty text replacing its 文本, and
// sets sectionHeight to the section's 高度 (also when the cell is missing).
void PrintPrtCell(int cellNumber, const QString& text, const QString& formatText, float y, float& sectionHeight,
                  const QString& sectionName);

// Prints the cells first to last of the section with their stored texts,
// below y; numbers the format lacks print nothing.
void PrintPrtCells(const QString& formatText, const QString& sectionName, int first, int last, float y);

// Draws one cell: a 直线 line, a text at a point (a width or height of 0), or
// a framed box with its text fitted inside.
void DrawPrtCell(const QString& mode, float x, float y, float width, float height, const QString& text,
                 const QString& fontName, float fontSize, int bold, qint32 fillColour, int lineWidth);

// Replaces the "$" date and time codes from the program's clock and blanks
// the zero amounts " 0.00" and " 0 ".
QString ExpandPrtMacros(const QString& text);

// The formats of a print-format database: its items without 纸张 and 库说明.
// answered, when given, tells whether the list was read (a database that is
// not there has none); false leaves the names unknown.
QStringList GetPrtFormatNames(ProtocolApi& api, const QString& database, bool* answered = nullptr);

// A print-format database named by the parameter window: the folder text
// followed by the file text (for example "DygsLj" and "Bkyjpz").
QString PrtFormatDatabase(const QString& folderParameter, const QString& fileParameter);

// The text of a format, read whole, whatever text its cells hold; a missing
// or empty one is reported as "打印格式…不存在!", one whose read got no
// answer as "打印格式…读取失败，请重试！" (title "错误"); both give an empty
// text.
QString ReadPrtFormat(ProtocolApi& api, const QString& database, const QString& formatName);

enum class PrtOutput { Preview, Direct };

// The calling order of a printing window: reads the format (a missing one is
// reported as "打印格式…不存在!" and prints nothing) and the paper, opens the
// job on that paper with its margins, writes `pages` pages through writePage
// (page from 1, the running format text passed along) between page marks
// without head or foot texts, then shows the preview modally or prints
// directly. False when the format is missing or unread, or the paper is
// unread ("打印纸张设定读取失败，请重试！", title "错误"): nothing is printed.
bool PrtSequence(ProtocolApi& api, const QString& database, const QString& formatName, int pages,
                 const std::function<void(const QString& formatText, int page)>& writePage, PrtOutput output);
// The same with foot texts on every page (a card's firm name at the right,
// say); blank or empty texts give no foot. A direct print goes into the sink
// when there is one.
bool PrtSequence(ProtocolApi& api, const QString& database, const QString& formatName, int pages,
                 const std::function<void(const QString& formatText, int page)>& writePage, PrtOutput output,
                 const QString& footLeft, const QString& footRight, PrtPageSink* sink = nullptr);
// The same with the direct print going into the sink.
bool PrtSequence(ProtocolApi& api, const QString& database, const QString& formatName, int pages,
                 const std::function<void(const QString& formatText, int page)>& writePage, PrtPageSink& sink);

}  // namespace hostra

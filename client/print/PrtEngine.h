// The print engine's state and its page-description buffer.
//
// Writers never draw: every print job is recorded as command lines ("#box",
// "#txt", ...) in a buffer file in the private work folder, GBK, CR LF after
// every line, positions in twips from the paper's top-left corner. The
// renderers (PrtJob.h) read the file back for the preview and the printer.
#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

namespace hostra {

// Twips per centimetre, throughout the engine.
inline constexpr float kPrtTwipsPerCm = 567.0f;

// The cell a format routine printed last. A cell that leaves out its font,
// size, edges or weight takes them from here, across sections and jobs.
struct PrtCellRecord {
    QString text;
    QString fontName;
    float fontSize = 0;  // points
    int bold = 0;
    QString mode;
    float left = 0;  // cm
    float top = 0;   // cm
};

// One per process, kept for the whole run.
struct PrtEngineState {
    QString BufferFile = QStringLiteral("_$$_TEMP.TMP");
    float PaperWidth = 21.0f;    // cm
    float PaperHeight = 29.7f;   // cm
    QString DefaultFontName = QStringLiteral("黑体");
    float DefaultFontSize = 12.0f;
    bool DefaultFontBold = false;
    float DefaultFontExtra = 0.6f;
    float MarginLeft = 1.0f;
    float MarginRight = 1.0f;
    float MarginTop = 1.0f;
    float MarginBottom = 1.0f;

    // Lines written but not yet appended to the buffer file.
    QStringList LineStore;
    int LineCount = 0;
    // Set when a flush could not write the buffer; cleared when a job opens.
    bool BufferWriteFailed = false;

    // Kept from page to page by the page calls; emptied when a job opens.
    QString HeadLeft, HeadRight;
    QString FootLeft, FootRight;

    // The preview reader's page counter and the page it draws.
    int CurrentPage = 0;
    int WantedPage = 0;

    QElapsedTimer LastYield;  // monotonic; invalid until the first pump
    bool PrtStopFlag = false;

    // PrintPrtSection's and PrintPrtCell's records; never cleared.
    PrtCellRecord SectionCell;
    PrtCellRecord SingleCell;
};

PrtEngineState& PrtEngine();

// The largest number of lines held before they are flushed.
inline constexpr int kPrtMaxHeldLines = 1990;

// Deletes every "_$$_*.TMP" of the work folder (a file that cannot be deleted
// is skipped) and creates the empty buffer file.
void ClearPrtTempFiles();

// Each value of 0 or more replaces its margin; a negative value keeps it.
void SetPrtMargins(float left, float right, float top, float bottom);

void SetPrtFont(const QString& fontName, float fontSize, bool bold, float extra);

// Stores one line; "#bufferfresh" flushes the held lines instead of being
// stored, and so does the store passing kPrtMaxHeldLines lines.
void WritePrtLine(const QString& line);

// The private work folder, ending in the folder separator.
QString GetPrtWorkDir();
// Full path of the buffer file.
QString PrtBufferPath();

// The number at the start of the text, "," read as "."; 0 when none.
float ParsePrtNumber(const QString& text);

// The value between the first "<tag>" and the first "</tag>", or "".
QString GetPrtTag(const QString& text, const QString& tag);
// Like GetPrtTag, but the default where the tag is not found.
QString GetPrtTagDef(const QString& text, const QString& tag, const QString& def);

// Pumps pending window events when more than 0.3 s passed since the last pump.
void YieldPrtTime();

// Numbers as the buffer holds them: "." as decimal separator, no grouping, no
// trailing zeros; at most 7 significant digits for single precision and 15
// for double precision.
QString FormatPrtSingle(float value);
QString FormatPrtDouble(double value);

// The text with CR LF, CR, LF and every other line separator replaced by one
// blank, so that data written as an argument line stays one line.
QString PrtOneLine(const QString& text);

// Opens the buffer file without following a symbolic link; -1 on failure.
// flags are open(2) flags (O_RDONLY, O_WRONLY | O_APPEND | O_CREAT, ...).
int OpenPrtBufferFile(int flags);

}  // namespace hostra

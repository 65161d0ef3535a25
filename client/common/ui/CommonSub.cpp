/*
 * Holds stand-alone helpers for the client's windows, working directly on the grid, list or window
 * passed in; only the installed text measurer and the sort cycle outlast a call. Loading a text
 * file is the longest path: the caption line fixes the columns and their start positions, and
 * later lines are cut at those positions. Loading and waiting let events run in between, so a
 * loading grid is watched in case it is destroyed.
 */
#include "client/common/ui/CommonSub.h"

#include "client/common/ui/GbkTextFile.h"
#include "client/core/ClockService.h"
#include "shared/text/WireCodec.h"
#include "shared/ui/MessageSink.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QListWidget>
#include <QPointer>
#include <QPropertyAnimation>
#include <QStyle>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <vector>

namespace hostra {

namespace {

constexpr int kMaxFitRows = 2000;
constexpr int kMaxTextColumns = 100;
constexpr int kMaxLineWidth = 32767;

const TextMeasurer*& InstalledMeasurer()
{
    static const TextMeasurer* measurer = nullptr;
    return measurer;
}

int CharWidth(QChar c)
{
    return tavo::GbkCodeOf(c) != 0 ? 2 : 1;
}

// A caption that is a number written with 11 or more digits: a mobile number
// list without a caption line.
bool IsLongNumber(const QString& text)
{
    // The text must survive a round trip through a number padded to 11 digits: "12345678901" comes
    // back unchanged, while "1234567890" comes back as "01234567890" and fails, as does text with
    // letters or blanks.
    const double v = tavo::Val(text);
    QString formatted = QString::number(std::fabs(v), 'f', 0).rightJustified(11, QLatin1Char('0'));
    if (v < 0)
        formatted.prepend(QLatin1Char('-'));
    return formatted == text;
}

// Reads the caption line into row 0 and the start table (display column,
// from 1, where each caption begins). False when the line is unusable.
bool ReadCaptions(const QString& line, FlexGrid& grid, std::vector<int>& starts)
{
    // Positions are display columns, so a double-byte character advances by 2. For "AB  CD" the
    // starts become 1 and 5.
    int pos = 1;
    QString caption;
    bool gathering = false;
    const auto store = [&] {
        // The start was pushed when the caption began, so the last entry of starts already belongs
        // to this caption.
        const int col = int(starts.size()) - 1;
        if (col >= grid.Cols())
            grid.SetCols(col + 1);
        grid.SetTextMatrix(0, col, tavo::TrimSpaces(caption));
        caption.clear();
        gathering = false;
    };
    for (const QChar c : line) {
        if (c == QLatin1Char(' ')) {
            pos += 1;
            if (gathering)
                store();
        } else {
            if (!gathering) {
                if (int(starts.size()) == kMaxTextColumns)
                    return false;
                starts.push_back(pos);
                gathering = true;
            }
            caption += c;
            pos += CharWidth(c);
        }
        if (pos > kMaxLineWidth)
            return false;
    }
    // A caption running to the end of the line has no blank after it to store it.
    if (gathering)
        store();
    return true;
}

// Cuts a data line at the caption starts. A field ends with the character that
// reaches the next caption's start column, so a double-byte character
// straddling that column stays on the left. False when the line is unusable
// (the cells cut so far are kept).
bool CutLine(const QString& line, const std::vector<int>& starts, QStringList& cells)
{
    // With starts 1 and 5, "ab  xy" passes start 1 at "a" (k = 1), stores "ab" in cell 0 once the
    // second blank brings pos to 4 (k = 2), and leaves "xy" for cell 1. The cells list needs at
    // least as many entries as starts.
    int pos = 0;
    int k = 0;  // fields started so far
    QString text;
    for (const QChar c : line) {
        pos += CharWidth(c);
        if (pos > kMaxLineWidth)
            return false;
        text += c;
        if (k < int(starts.size()) && pos + 1 >= starts[size_t(k)]) {
            if (k + 1 >= kMaxTextColumns)
                return false;
            // Reaching the first start closes no field, so text standing before it stays in the
            // buffer and joins column 0.
            if (k > 0) {
                cells[k - 1] = tavo::TrimSpaces(text);
                text.clear();
            }
            ++k;
        }
    }
    text = tavo::TrimSpaces(text);
    if (!text.isEmpty())
        cells[std::max(k - 1, 0)] = text;  // a line ending before the first caption's start: column 0
    return true;
}

void YieldEvents()
{
    // User input stays queued meanwhile, so a click or key cannot start another action in the
    // middle of a load or wait.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace

void SetGridTextMeasurer(const TextMeasurer* measurer)
{
    // Only the pointer is kept, so the measurer must live until another one or nullptr is
    // installed.
    InstalledMeasurer() = measurer;
}

void AutoFitGrid(FlexGrid& grid)
{
    if (const TextMeasurer* installed = InstalledMeasurer()) {
        AutoFitGrid(grid, *installed);
        return;
    }
    // The 100 twips added to a fit are breathing room; the margins this style
    // draws around cell and caption texts belong to the measure itself.
    const QStyle* style = grid.style();
    const int cellPadding = 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1) + 1;
    const int headerPadding = 2 * style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, grid.horizontalHeader());
    // One measure serves captions and cells alike, so the larger of the two paddings is used.
    AutoFitGrid(grid, FontTextMeasurer(grid.LogicalDpi(), std::max(cellPadding, headerPadding)));
}

void AutoFitGrid(FlexGrid& grid, const TextMeasurer& measurer)
{
    const int rows = grid.Rows();
    if (rows > kMaxFitRows)
        return;
    const int top = grid.TopRow();
    const FlexGridModel& matrix = grid.Matrix();
    for (int c = 0; c < grid.Cols(); ++c) {
        int widest = 0;
        QString text;
        for (int r = 0; r < rows; ++r) {
            const QString cell = matrix.TextMatrix(r, c);
            // Display width picks the candidate cheaply, so the font is measured once per column
            // at most rather than for each cell.
            const int w = DisplayWidth(cell);
            if (w > widest) {
                widest = w;
                text = cell;
            }
        }
        const int width = widest == 0 ? 0 : int(std::nearbyint(measurer.TextTwips(text, grid.font()) + 100));
        if (std::abs(width - grid.ColWidth(c)) >= 11)
            grid.SetColWidth(c, width);
    }
    if (grid.TopRow() != top)
        grid.SetTopRow(top);
}

GridSortCycle& LastGridSort()
{
    static GridSortCycle cycle;
    return cycle;
}

void SortGridByHeader(FlexGrid& grid)
{
    const int col = grid.MouseCol();
    if (grid.MouseRow() != 0 || col < 0 || col >= grid.Cols())
        return;
    GridSortCycle& cycle = LastGridSort();
    if (col == cycle.col) {
        // Modes run 1 to 6 and wrap, 6 % 6 + 1 being 1. The initial state of column 0 and mode 0
        // also gives 1, so a first press on column 0 starts correctly.
        cycle.mode = cycle.mode % 6 + 1;
    } else {
        cycle.col = col;
        cycle.mode = 1;
    }
    // The cycle has already advanced here, even when there are no rows to sort.
    if (grid.Rows() < 2)
        return;
    grid.SetRow(1);
    grid.SetRowSel(grid.Rows() - 1);
    grid.SetCol(col);
    grid.Sort(cycle.mode);
}

void EnsureRowVisible(FlexGrid& grid)
{
    // With top row 10 and 8 visible rows, below is 7: row 20 moves the top to 13, and row 10 moves
    // it to 9. The floor of 0 covers a grid too small to show a row.
    const int below = std::max(grid.VisibleRows() - 1, 0);
    const int row = grid.Row();
    const int top = grid.TopRow();
    if (row > top + below)
        grid.SetTopRow(row - below);
    else if (row <= top && row - 1 >= grid.FixedRows())
        grid.SetTopRow(row - 1);
}

int FindGridCol(const FlexGrid& grid, const QString& caption)
{
    for (int c = 0; c < grid.Cols(); ++c)
        if (grid.TextMatrix(0, c) == caption)
            return c;
    return -1;
}

void LoadTextGrid(const QString& path, FlexGrid& grid)
{
    if (path.isEmpty() || path.contains(QLatin1Char('*')) || path.contains(QLatin1Char('?')))
        return;
    grid.SetRows(1);
    grid.SetCols(1);
    grid.Clear();

    const std::optional<QStringList> lines = ReadGbkLines(path);
    if (!lines || lines->isEmpty())
        return;
    std::vector<int> starts;
    if (!ReadCaptions(lines->first(), grid, starts) || grid.TextMatrix(0, 0).isEmpty())
        return;
    qsizetype first = 1;
    if (IsLongNumber(grid.TextMatrix(0, 0))) {
        grid.SetTextMatrix(0, 0, QStringLiteral("手机"));
        // The starts measured on this line stay in force, and the loop begins with the line itself
        // so that its number is not lost as a caption.
        first = 0;
    }

    QPointer<FlexGrid> alive(&grid);
    for (qsizetype i = first; i < lines->size(); ++i) {
        const QString& line = lines->at(i);
        if (!line.isEmpty()) {
            const int row = grid.Rows();
            grid.SetRows(row + 1);
            QStringList cells(grid.Cols());
            const bool ok = CutLine(line, starts, cells);
            // The cells are stored before the result is tested, so a line that ends the load still
            // leaves the fields cut so far.
            grid.Matrix().SetRowTexts(row, cells);
            if (!ok)
                return;
        }
        // The caption row is included in the count, so the first pause comes after 99 data rows.
        if (grid.Rows() % 100 == 0) {
            YieldEvents();
            if (!alive)
                return;
        }
    }
    tavo::ui::Messages().showMessage(QStringLiteral("加载完毕，共：%1行").arg(grid.Rows() - 1),
                                     QStringLiteral("提示"), tavo::ui::MsgButtons::Ok, tavo::ui::MsgIcon::None,
                                     grid.window());
}

QString ExpandTemplate(QString& tmpl, const FlexGrid& grid, int row)
{
    for (int c = 0; c < grid.Cols(); ++c) {
        const QString placeholder = QLatin1Char('{') + grid.TextMatrix(0, c) + QLatin1Char('}');
        const QString value = grid.TextMatrix(row, c);
        qsizetype from = 0;
        while ((from = tmpl.indexOf(placeholder, from)) >= 0) {
            tmpl.replace(from, placeholder.size(), value);
            // Stepping past the value also ends the loop when a cell contains its own placeholder.
            // With columns A and B, a cell A of "{B}" is still filled in on B's turn, but a cell B
            // of "{A}" stays as written.
            from += value.size();  // the inserted text is never searched for its own placeholder
        }
    }
    return tmpl;
}

int DisplayWidth(QStringView text)
{
    return tavo::GbkDisplayWidth(text);
}

QString DigitsOnly(const QString& text)
{
    QString digits;
    for (const QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(c);
    return digits;
}

void AddListUnique(QListWidget* list, const QString& text)
{
    // Trimming comes before the comparison, so " abc " is not added beside an existing "abc".
    const QString entry = tavo::TrimSpaces(text);
    if (!list || entry.isEmpty())
        return;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text() == entry)
            return;
    list->addItem(entry);
}

void AddListUnique(QComboBox* combo, const QString& text)
{
    const QString entry = tavo::TrimSpaces(text);
    if (!combo || entry.isEmpty())
        return;
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemText(i) == entry)
            return;
    combo->addItem(entry);
}

void SetComboDropHeight(QWidget* window, QComboBox* combo)
{
    Q_UNUSED(window);
    if (combo)
        combo->setMaxVisibleItems(15);
}

void ExplodeWindow(QWidget* window, int steps)
{
    if (!window)
        return;
    window->show();
    if (steps <= 0)
        return;
    const QRect full = window->geometry();
    // An 800 x 600 window with 20 steps starts at 40 x 30; the floor of 1 keeps the size positive
    // when steps exceed the width or height.
    QRect start(0, 0, std::max(full.width() / steps, 1), std::max(full.height() / steps, 1));
    start.moveCenter(full.center());
    auto* animation = new QPropertyAnimation(window, "geometry", window);
    // The steps double as milliseconds, capped at 250. The call returns while the animation is
    // still running.
    animation->setDuration(std::clamp(steps, 1, 250));
    animation->setStartValue(start);
    animation->setEndValue(full);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void DelayMs(int ms)
{
    const auto secondsOfDay = [] { return Clock().now().time().msecsSinceStartOfDay() / 1000.0; };
    const double start = secondsOfDay();
    const double limit = ms / 1000.0;
    for (;;) {
        const double passed = secondsOfDay() - start;
        // The time of day restarts at midnight, which makes passed negative; without this test the
        // wait could last almost a day. The comparison is strict, so even 0 ms waits until the
        // clock has moved.
        if (passed < 0 || passed > limit)
            return;  // done, or the clock passed midnight
        YieldEvents();
        QThread::msleep(2);  // pending events ran; no need to spin the processor
    }
}

void FocusNext(QWidget* control)
{
    if (!control)
        return;
    // Disabling the control that has the focus hands it to the next control in
    // tab order.
    control->setEnabled(false);
    // Enabling does not bring the focus back, and the control ends up enabled whatever its state
    // was before.
    control->setEnabled(true);
}

}  // namespace hostra

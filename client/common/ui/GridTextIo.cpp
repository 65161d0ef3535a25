#include "client/common/ui/GridTextIo.h"

#include "client/common/rules/ExportFileName.h"
#include "client/common/rules/GbkTextFile.h"
#include "client/common/rules/GridTextFile.h"
#include "shared/text/TextUtil.h"
#include "shared/text/WireCodec.h"
#include "shared/ui/MessageSink.h"

#include <QCoreApplication>
#include <QPointer>
#include <cmath>
#include <vector>

namespace hostra {

namespace {

constexpr int kMaxTextColumns = 100;
constexpr int kMaxLineWidth = 32767;

int CharWidth(QChar c)
{
    return tavo::GbkCodeOf(c) != 0 ? 2 : 1;
}

// A caption that is a number written with 11 or more digits: a mobile number
// list without a caption line.
bool IsLongNumber(const QString& text)
{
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
    int pos = 1;
    QString caption;
    bool gathering = false;
    const auto store = [&] {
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
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace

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
            grid.Matrix().SetRowTexts(row, cells);
            if (!ok)
                return;
        }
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

bool WriteGridText(const QString& path, const FlexGrid& grid)
{
    return GridTextFile::Write(path, grid.Matrix().Texts(), grid.Matrix().ColWidths());
}

QString ExportGridText(const FlexGrid& grid, const QString& title)
{
    return ExportGridText(grid, title, title + QStringLiteral("的存放文件名："));
}

QString ExportGridText(const FlexGrid& grid, const QString& title, const QString& prompt)
{
    if (grid.Rows() <= 1)
        return {};
    using namespace tavo::ui;
    QWidget* owner = grid.window();
    const std::optional<QString> answer =
        Messages().inputBox(prompt, QStringLiteral("保存文件提示"), ProposedExportPath(title), owner);
    if (!answer || answer->isEmpty())
        return {};
    const QString path = ExportTargetPath(*answer);
    if (!WriteGridText(path, grid)) {
        Messages().showMessage(QStringLiteral("文件无法生成!"), QStringLiteral("错误"), MsgButtons::Ok,
                               MsgIcon::None, owner);
        return {};
    }
    return path;
}

}  // namespace hostra

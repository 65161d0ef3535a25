/*
 * Turns notice requests into display times, bounded storage and display or file text, and passes
 * the window calls on to the single WaitFrm instance. NoticeRing hands notices out in arrival
 * order through two indexes, while NoticeHistory keeps a capped log whose lines SaveNoticeHistory
 * can write out. The PromptWindowApi methods hold no state of their own and forward their
 * arguments unchanged.
 */
#include "client/common/ui/PromptWindowApi.h"

#include "client/common/rules/GbkTextFile.h"
#include "client/common/ui/WaitFrm.h"
#include "client/core/AppPaths.h"
#include "client/core/ClockService.h"
#include "shared/ui/MessageSink.h"

#include <QDir>
#include <limits>

namespace hostra {

int NoticeDisplayMs(int seconds, bool queued)
{
    if (seconds == 0)
        return 5000;
    if (seconds < 0)
        return queued ? 10 : 5000;
    // The cap keeps the multiplication from overflowing: with a 32-bit int maxSeconds is 2147483,
    // so 3000000 seconds gives 2147483000 ms.
    constexpr int maxSeconds = std::numeric_limits<int>::max() / 1000;
    return seconds > maxSeconds ? maxSeconds * 1000 : seconds * 1000;
}

void NoticeRing::Put(Notice notice)
{
    m_slots[m_write] = std::move(notice);
    m_write = Next(m_write);
}

std::optional<NoticeRing::Notice> NoticeRing::Take()
{
    if (IsEmpty())
        return std::nullopt;
    Notice notice = std::move(m_slots[m_read]);
    // Resetting the slot lets go of the taken notice; Clear() only moves the indexes. A read at
    // slot 100 continues at 1.
    m_slots[m_read] = Notice();
    m_read = Next(m_read);
    return notice;
}

bool NoticeHistory::Add(const QString& line)
{
    // With 1000 lines held nothing is dropped and the list grows to 1001; with 1001 the first line
    // goes and the size stays 1001.
    const bool dropped = m_lines.size() > MaxLines - 1;
    if (dropped)
        m_lines.removeFirst();
    m_lines.append(line);
    return dropped;
}

QString AlertText(const QString& title, const QString& message)
{
    return QStringLiteral("-- ") + title + QStringLiteral(" --\r\n\r\n") + message;
}

std::pair<QString, QString> InputParts(const QString& list)
{
    // split returns at least one part, so first() and last() are valid even for the empty text;
    // "a," gives "a" and an empty part.
    const QStringList parts = list.split(QLatin1Char(','));
    return {parts.first(), parts.last()};
}

void SaveNoticeHistory(const QStringList& lines, QWidget* parent)
{
    if (lines.isEmpty())
        return;
    const QString proposed = QDir(AppPaths::exportDir())
                                 .filePath(Clock().today().toString(QStringLiteral("yyMMdd")) +
                                           QStringLiteral("清单.txt"));
    const QString path =
        tavo::ui::Messages().saveFileName(QString(), proposed, QString::fromUtf16(HistoryFileFilter), parent);
    if (path.isEmpty())
        return;
    if (!WriteGbkLines(path, lines))
        tavo::ui::Messages().showMessage(QStringLiteral("文件无法生成!"), QStringLiteral("错误"),
                                         tavo::ui::MsgButtons::Ok, tavo::ui::MsgIcon::None, parent);
}

void PromptWindowApi::DispMsg(const QString& message, int seconds, const QString& prompt)
{
    WaitFrm::Instance().DispMsg(message, seconds, prompt);
}

void PromptWindowApi::MsgBack(const QString& text)
{
    WaitFrm::Instance().MsgBack(text);
}

void PromptWindowApi::InputBack(const QString& list)
{
    WaitFrm::Instance().InputBack(list);
}

void PromptWindowApi::PopupMsg(QWidget* owner, const QString& style, const QString& message, const QString& seconds,
                               const QString& title)
{
    WaitFrm::Instance().PopupMsg(owner, style, message, seconds, title);
}

void PromptWindowApi::PromptMsg(QWidget* owner, const QString& message, double seconds, const QString& title)
{
    WaitFrm::Instance().PromptMsg(owner, message, seconds, title);
}

}  // namespace hostra

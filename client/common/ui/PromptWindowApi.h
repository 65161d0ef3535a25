// The message window's operations for every other window, and the rules
// behind them: the ring of waiting notices, the display times, the history
// and the texts handed to the pop-up notifier. Any window may call
// PromptWindowApi at any time; the one message window is created on first use.
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <utility>

class QWidget;

namespace hostra {

// How long a notice stays, in milliseconds: seconds x 1000 for positive
// seconds (also above 32), 5000 for 0, and for negative seconds 5000 when the
// window was hidden but 10 when the notice went through the ring.
int NoticeDisplayMs(int seconds, bool queued);

// The notices waiting to be shown: slots 1 to 100 and two indexes that wrap
// from 100 to 1. Empty when both indexes are equal.
class NoticeRing {
public:
    static constexpr int Slots = 100;
    struct Notice {
        QString message;
        QString prompt;
        int displayMs = 0;
    };

    // Stores the notice at the write index and advances it.
    void Put(Notice notice);
    // The notice at the read index, advancing it; nothing when empty.
    std::optional<Notice> Take();
    // Drops every waiting notice: both indexes back to 1.
    void Clear() { m_write = m_read = 1; }

    bool IsEmpty() const { return m_read == m_write; }
    int WriteIndex() const { return m_write; }
    int ReadIndex() const { return m_read; }

private:
    static int Next(int index) { return index == Slots ? 1 : index + 1; }

    std::array<Notice, Slots + 1> m_slots;  // slot 0 unused
    int m_write = 1;
    int m_read = 1;
};

// The history of notices, oldest first: before a line is added the oldest is
// dropped while more than 1000 are held, so at most 1001 lines remain.
class NoticeHistory {
public:
    static constexpr int MaxLines = 1001;
    // Adds the line; true when the oldest line was dropped to make room.
    bool Add(const QString& line);
    const QStringList& Lines() const { return m_lines; }
    bool IsEmpty() const { return m_lines.isEmpty(); }

private:
    QStringList m_lines;
};

// The alert text: "-- title --", two CR LF line breaks, then the message.
QString AlertText(const QString& title, const QString& message);

// The first and the last comma-separated part of the text ("a,b,c" gives a
// and c, "a" gives a twice, the empty text two empty parts).
std::pair<QString, QString> InputParts(const QString& list);

// Saves the history as a GBK text file, oldest line first, each ended by CR
// LF, through the program's save dialog proposing "yyMMdd清单.txt" in the
// export folder. An empty history opens no dialog; a cancelled dialog does
// nothing; a file that cannot be written is reported in a message box.
void SaveNoticeHistory(const QStringList& lines, QWidget* parent = nullptr);

// The save dialog's filter for the history.
inline constexpr const char16_t* HistoryFileFilter = u"(文本文档) (*.txt);;(所有文件) (*.*)";

class PromptWindowApi {
public:
    // Shows a notice for the given seconds in the message window; a notice on
    // screen is replaced at once.
    static void DispMsg(const QString& message, int seconds, const QString& prompt);
    // Keeps the text as the back text (cleared by the next PromptMsg).
    static void MsgBack(const QString& text);
    // Keeps the first and last comma-separated part (cleared by PromptMsg).
    static void InputBack(const QString& list);
    // Records the notice and shows it as a timed alert of the notifier; style
    // and seconds are read as numbers ("103", "3").
    static void PopupMsg(QWidget* owner, const QString& style, const QString& message, const QString& seconds,
                         const QString& title);
    // Records the notice and shows it as a balloon of the notifier; a text the
    // balloon answers with is shown in a message box.
    static void PromptMsg(QWidget* owner, const QString& message, double seconds, const QString& title);
};

}  // namespace hostra

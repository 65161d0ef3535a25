// Replies judged by their frame, never by text inside the data they carry.
//
// A record read is answered with the record's own element ("<key>…</key>")
// or with an error block; a write with a verdict block ("<SUCCESS>…" or
// "<ERROR>…") that ends the reply, after the element it may echo. A stored
// value can hold any text, verdict marks included (a room numbered ERROR is
// an element named ERROR), so a mark found somewhere inside a reply says
// nothing: only the frame does.
#pragma once

#include "client/core/ReadOutcome.h"

#include <QString>

namespace hostra {

// The verdict block that ends a reply: its kind, its message (blanks and line
// breaks at either end removed) and where its opening tag starts.
struct ReplyVerdict {
    enum class Kind { None, Success, Error };
    Kind kind = Kind::None;
    QString message;
    qsizetype at = -1;
    bool success() const { return kind == Kind::Success; }
    bool error() const { return kind == Kind::Error; }
};

// The reply's last element when it is a success or error block holding a
// plain message (no tag inside); None otherwise.
ReplyVerdict VerdictOf(const QString& reply);

// Whether the reply is one the client made up itself: the connection failed,
// the reply never came, or the request was refused before it was sent.
bool IsClientFailureReply(const QString& reply);

// The server's answers that a record, item or database is not there.
bool IsNotThereMessage(const QString& message);

// Whether the text opens with the key's element (blanks and line breaks
// before it aside; the key also without its blanks); value: its text.
bool LeadingElement(const QString& text, const QString& key, QString* value = nullptr);

// A 读取记录 or 缓冲读取记录 reply for that key, judged by its frame: Found
// when the reply is the key's element (value: the element's text, whatever
// length), Missing when it is an error block saying the record is not there,
// else Failed. An element named like the error block itself (key "ERROR") is
// the error block only when it holds a plain message.
ReadOutcome RecordReplyOutcome(const QString& reply, const QString& key, QString* value = nullptr);

// A list reply (记录清单, 项目清单, 数据库清单, a search's 记录清单): Found
// when it opens with the list element and no error says the item or database
// is not there; Missing when one does; Failed otherwise. An empty list read
// fine (an item without records) is Found.
ReadOutcome ListReplyOutcome(const QString& reply, const QString& listTag);

}  // namespace hostra

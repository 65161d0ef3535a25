/*
 * Checks the name of a mail task file, builds its tagged text and writes it. SaveMailTaskFile
 * takes its content from MailTaskText; it does not call CheckMailTaskName, so the caller has to
 * check the name first.
 */
#include "client/messaging/rules/MailTaskFile.h"

#include "client/common/rules/GbkTextFile.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"

namespace hostra {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

QString JoinLines(const QStringList& lines)
{
    QString text;
    // The break follows each line, the last included; an empty list gives an empty text.
    for (const QString& line : lines)
        text += line + kCrLf;
    return text;
}

}  // namespace

MailTaskName CheckMailTaskName(const QString& name)
{
    const QString trimmed = tavo::TrimSpaces(name);
    if (trimmed.size() <= 3)
        return MailTaskName::TooShort;
    // No dot is required: "xemt" is valid, while "emt" alone was already too short.
    return trimmed.right(3).toUpper() == QLatin1String("EMT") ? MailTaskName::Valid : MailTaskName::WrongExtension;
}

QString MailTaskText(const MailTask& task)
{
    using tavo::ClientTag::SetTagValue;
    // Each call receives the text built so far, so the results must be chained.
    QString text;
    text = SetTagValue(text, QStringLiteral("原信息文件"), task.sourceFile);
    text = SetTagValue(text, QStringLiteral("主题"), task.subject);
    text = SetTagValue(text, QStringLiteral("正文"), task.body);
    text = SetTagValue(text, QStringLiteral("附件"), JoinLines(task.attachments));
    text = SetTagValue(text, QStringLiteral("邮箱"), JoinLines(task.addresses));
    return text;
}

bool SaveMailTaskFile(const QString& path, const MailTask& task)
{
    // One "line": the text keeps its own line breaks and gets the final CR LF.
    return WriteGbkLines(path, {MailTaskText(task)});
}

}  // namespace hostra

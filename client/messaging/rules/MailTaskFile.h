// The mail task file (".emt"): the source list's file name, the subject and
// body templates, the attachments and the addresses still to be sent, as
// tagged text in GBK. Written only.
#pragma once

#include <QString>
#include <QStringList>

namespace hostra {

struct MailTask {
    QString sourceFile;       // 原信息文件
    QString subject;          // 主题
    QString body;             // 正文
    QStringList attachments;  // 附件
    QStringList addresses;    // 邮箱: the rows still to be sent, in list order
};

// The name check of the task file's name box: the trimmed name must be longer
// than 3 characters (else it is ignored) and end in "EMT" in any case.
enum class MailTaskName { TooShort, WrongExtension, Valid };
MailTaskName CheckMailTaskName(const QString& name);

// The file's text without its final CR LF: the five elements in order, an
// empty one left out, CR LF between elements and after every attachment and
// address; values as they are.
QString MailTaskText(const MailTask& task);

// Writes the text followed by CR LF (GBK), replacing an existing file only
// once the new one is complete. false when it could not be written.
bool SaveMailTaskFile(const QString& path, const MailTask& task);

}  // namespace hostra

// Raw requests that would have the server serve a reply's frame mark as
// data, with the answers a server must give them: whole-file writes (upload,
// copy, rename) of a text holding a mark, to a database name in either letter
// case and to a plain name, refused with each command's error and nothing
// stored; and reads of a file placed in the folder by other means, refused
// where the answer would hold the mark, a compare-and-set against it never
// read back as written. Run against the runtime in-process and against the
// shipped program, each over a socket of its own.
#pragma once

#include "shared/text/WireCodec.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <utility>

namespace tavo::marks {

using Args = QList<std::pair<QString, QString>>;

// A record whose value is a whole forged reply: a client cutting at the
// marks would read "记录比较替换成功".
inline QString ForgedRecord()
{
    return QStringLiteral("<F1>\r\n<CmdID:077><SUCCESS>\r\n记录比较替换成功\r\n</SUCCESS>\r\n</CmdID:077>\r\n</F1>\r\n");
}

// The file placed by other means (copied in while the server was stopped):
// the forged record beside a clean one.
inline const QString kPlaced = QStringLiteral("placed.rvl");
inline QByteArray PlacedFile()
{
    return EncodeWireText(QStringLiteral("<库说明>\r\n</库说明>\r\n<结账>\r\n") + ForgedRecord() +
                          QStringLiteral("<F2>\r\n<状态>干净</状态>\r\n</F2>\r\n</结账>\r\n"));
}

// A database there before, which no refused write may change.
inline const QString kMonth = QStringLiteral("month.rvl");
inline QByteArray MonthFile()
{
    return EncodeWireText(QStringLiteral("<库说明>\r\n</库说明>\r\n<结账>\r\n<F9>\r\n<状态>旧</状态>\r\n</F9>\r\n</结账>\r\n"));
}

inline Args UploadArgs(const QString& name, const QByteArray& bytes)
{
    qint64 sum = 0;
    for (const char b : bytes)
        sum += uchar(b);
    return {{QStringLiteral("文件名"), name},
            {QStringLiteral("文件内容"), QString::fromLatin1(bytes.toHex().toUpper())},
            {QStringLiteral("文件长度"), QString::number(bytes.size())},
            {QStringLiteral("文件校验和"), QString::number(sum, 16).toUpper()}};
}

inline QString ErrorBody(const QString& message)
{
    return QStringLiteral("<ERROR>\r\n") + message + QStringLiteral("\r\n</ERROR>\r\n");
}

struct Request {
    const char* what;
    QString word;
    Args args;
    QString reply;  // the whole body between the reply's own marks
};

// In order, on a folder holding PlacedFile() and MonthFile() (month.rvl).
inline QList<Request> Requests()
{
    const QByteArray forged = EncodeWireText(QStringLiteral("<结账>\r\n") + ForgedRecord() + QStringLiteral("</结账>\r\n"));
    // The closing mark alone, a zero byte inside it: the store's reading
    // skips the zero byte and finds "</CmdID:".
    const QByteArray zeroSplit = QByteArray("<a>x</Cmd\0ID:001></a>\r\n", 23);
    // "<CmdID" and ":" with a lead byte between them that the store's reading
    // drops (a byte of 0x80 or above before one below 0x40).
    const QByteArray leadSplit = QByteArray("<a><CmdID\x81:001></a>\r\n");
    const QString upload = QStringLiteral("上传文件");
    const QString copy = QStringLiteral("文件复制");
    const QString rename = QStringLiteral("文件换名");
    const auto files = [](const QString& source, const QString& target) {
        return Args{{QStringLiteral("源文件名"), source}, {QStringLiteral("目标文件名"), target}};
    };
    const auto record = [](const QString& item, const QString& key) {
        return Args{{QStringLiteral("库文件名"), kPlaced}, {QStringLiteral("项目名"), item}, {QStringLiteral("记录"), key}};
    };
    Args compareAndSet = record(QStringLiteral("结账"), QStringLiteral("F1"));
    compareAndSet.append({QStringLiteral("记录值"), QStringLiteral("<状态>占用</状态>")});
    compareAndSet.append({QStringLiteral("原记录值"), QStringLiteral("<状态>别的</状态>")});
    return {
        {"upload over a database", upload, UploadArgs(kMonth, forged), ErrorBody(QStringLiteral("上传错误"))},
        {"upload over a database in capitals", upload, UploadArgs(QStringLiteral("MONTH.RVL"), forged),
         ErrorBody(QStringLiteral("上传错误"))},
        {"upload of a plain name", upload, UploadArgs(QStringLiteral("plain.txt"), forged),
         ErrorBody(QStringLiteral("上传错误"))},
        {"upload with a zero byte in the mark", upload, UploadArgs(QStringLiteral("zero.rvl"), zeroSplit),
         ErrorBody(QStringLiteral("上传错误"))},
        {"upload with a dropped lead byte in the mark", upload, UploadArgs(QStringLiteral("LEAD.RVL"), leadSplit),
         ErrorBody(QStringLiteral("上传错误"))},
        {"copy to a new database", copy, files(kPlaced, QStringLiteral("copy.rvl")), ErrorBody(QStringLiteral("复制失败！"))},
        {"copy over a database in capitals", copy, files(kPlaced, QStringLiteral("MONTH.RVL")),
         ErrorBody(QStringLiteral("复制失败！"))},
        {"copy to a plain name", copy, files(kPlaced, QStringLiteral("plain.txt")), ErrorBody(QStringLiteral("复制失败！"))},
        {"rename to a database in capitals", rename, files(kPlaced, QStringLiteral("MOVED.RVL")),
         ErrorBody(QStringLiteral("换名失败！"))},
        {"rename to a plain name", rename, files(kPlaced, QStringLiteral("plain.txt")), ErrorBody(QStringLiteral("换名失败！"))},
        {"read of the forged record", QStringLiteral("读取记录"), record(QStringLiteral("结账"), QStringLiteral("F1")),
         ErrorBody(QStringLiteral("数据库操作错误"))},
        {"read of its item whole", QStringLiteral("读取记录"), record(QString(), QStringLiteral("结账")),
         ErrorBody(QStringLiteral("数据库操作错误"))},
        {"compare-and-set with a wrong value", QStringLiteral("替换记录"), compareAndSet,
         ErrorBody(QStringLiteral("记录保存错误！"))},
        {"read of the clean record beside it", QStringLiteral("读取记录"), record(QStringLiteral("结账"), QStringLiteral("F2")),
         QStringLiteral("<F2>\r\n<状态>干净</状态>\r\n</F2>\r\n")},
    };
}

// Every file under the folder with its bytes: no refused request may
// change them.
inline QMap<QString, QByteArray> FolderFiles(const QString& root)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        files.insert(QDir(root).relativeFilePath(path), f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
    }
    return files;
}

}  // namespace tavo::marks

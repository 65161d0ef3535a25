// The file commands: download, upload, rename and copy a file under the
// server's working folder. Contents travel as hexadecimal text: 文件内容 (two
// digits per byte), 文件长度 (the byte count) and 文件校验和 (the byte sum in
// capital hexadecimal).
//
// Every name goes through the record store's path resolver; a name that is
// refused or leaves the working folder gets the command's own error text.
// Which files no one may touch (the user database, the configuration, the
// logs) is the access policy's business, decided before a handler runs.
#pragma once

#include "server/store/PathResolver.h"

#include <QString>

namespace tavo {

class CommandContext;
class RecordStore;

// The largest file moved either way: a download of it still fits the
// client's receive buffer.
inline constexpr qsizetype kMaxTransferBytes = 2097152;
// Bytes per hexadecimal block of a download.
inline constexpr qsizetype kHexBlockBytes = 8192;

// Sends "<文件内容>" and the file's digits in blocks of 8192 bytes, then
// "</文件内容>" CRLF and the 文件长度 and 文件校验和 lines. False for a refused
// name, a missing, unreadable or too large file, having sent nothing.
bool SendFile(CommandContext& ctx, const ResolvedPath& source);

enum class UploadResult {
    Stored,
    BadData,  // data missing, too large, wrong length or checksum, or a text holding a frame mark
    BadName,  // the name is refused
    Failed,   // bad digits, or the file cannot be written
};

// Checks the request's 文件内容, 文件长度 and 文件校验和 and stores the file
// (StoreUploadedFile). The data are checked before the name.
UploadResult ReceiveFile(CommandContext& ctx, const QString& name);

// Stores the bytes as the file (missing folders made, an existing file
// replaced whole and atomically). Every file under the working folder reads
// as a database, whatever its name: bytes whose text (decoded as a file is
// read) holds a reply's frame mark are BadData, and nothing is stored.
UploadResult StoreUploadedFile(RecordStore& store, const QString& name, const QByteArray& bytes);

// Renames a regular file; fails when the target exists in any letter case
// or its folder is missing, or when the file's text holds a reply's frame
// mark (a file placed by other means).
bool RenameStoreFile(RecordStore& store, const QString& source, const QString& target);
// Copies a regular file, replacing an existing target atomically; the
// target's folder must exist. Fails, nothing written, when the file's text
// holds a reply's frame mark.
bool CopyStoreFile(RecordStore& store, const QString& source, const QString& target);

}  // namespace tavo

// The record store: database files (".rvl", GBK text with CR LF line ends) in
// the server's working folder, read through a whole-file cache and rewritten
// whole and safely. Plain class, one thread; the command handlers and the
// user editor call it and turn its results into replies.
//
// Names: every database name goes through the PathResolver (case-insensitive,
// confined to the working folder). A refused name is answered like a missing
// database, with each operation's own code or text.
//
// Writes: the new text goes to a temporary file in the same folder (same file
// mode as the file it replaces; 0600 for the user database), is synced, and is
// renamed over the original. With 生成BAK the previous bytes become the .BAK
// file first (same mode). A failed write leaves the original byte-identical.
//
// Names and values that would make a file read wrongly later are refused by
// the writers with their write-failure code, and nothing is written: an item
// name or record key holding "<", ">", CR or LF, or a value holding the
// record's own closing tag or its item's closing tag.
//
// Blanks trimmed from names and values are spaces (U+0020) only.
#pragma once

#include "server/store/FileSystem.h"
#include "server/store/PathResolver.h"
#include "server/store/StoreSettings.h"
#include "server/store/StoreText.h"

#include <QString>
#include <array>
#include <functional>
#include <memory>

namespace tavo {

// Receives the pieces of a long list as they are built (the channel's send).
using PieceSink = std::function<void(const QString& piece)>;

// Result codes of the writers (see each operation).
namespace AddItemResult {
enum : int { Added = 0, NoDatabase = 1, ItemExists = 2, WriteFailed = 3, ReadFailed = 4, EmptyName = 6 };
}
namespace DeleteItemResult {
enum : int { Removed = 0, NoDatabase = 1, ItemNotFound = 2, Failed = 4 };
}
namespace SetRecordResult {
enum : int { Replaced = 0, Created = 1, Deleted = 2, NoDatabase = 3, WriteFailed = 4, ItemCreated = 5 };
}
namespace DeleteRecordResult {
enum : int { Done = 0, ItemCreated = 1, Failed = 2 };
}
namespace CheckPathResult {
enum : int { Created = 0, Exists = 1, NotPresent = 2, Refused = 3 };
}

class RecordStore {
public:
    static constexpr int kCacheEntries = 11;
    static constexpr qsizetype kListPieceLength = 16385;
    static constexpr int kWriteAttempts = 101;

    // workDir: the server's working folder (must exist). The settings and
    // the file system must outlive the store; fs == nullptr uses the real one.
    RecordStore(const QString& workDir, const StoreSettings& settings, FileSystem* fs = nullptr);
    ~RecordStore();
    RecordStore(const RecordStore&) = delete;
    RecordStore& operator=(const RecordStore&) = delete;

    const PathResolver& resolver() const { return m_resolver; }
    FileSystem& fileSystem() { return *m_fs; }
    const StoreSettings& settings() const { return m_settings; }

    // ---- names ----
    // True when the name resolves to an existing regular file.
    bool DatabaseExists(const QString& database) const;
    // True when the name reaches the file named by 用户库 (in any spelling).
    bool IsUserDatabase(const QString& database) const;
    // The .BAK name: blanks trimmed; searched from the end, at the first "."
    // the name is cut after it and "BAK" appended; when "\" (or "/") comes
    // first or there is no ".", ".BAK" is appended. "" for an empty name.
    static QString MakeBakName(const QString& database);

    // ---- read cache ----
    // The whole text of an existing database, from the cache when the file is
    // unchanged (same nanosecond modification time, size and inode), else
    // from the disk. The cache has 11 entries keyed by the real path, so every
    // spelling of a name shares one entry; the entry used longest ago is
    // replaced. null when the name is refused, the file is missing or cannot
    // be read (no entry is left then).
    std::shared_ptr<const StoreText> ReadTextCached(const QString& database);
    // The same as plain text ("" on failure).
    QString ReadFileCached(const QString& database);
    // Forgets the cached text of the file (after a write that does not keep it).
    void DropCached(const QString& database);
    // Reads served from the disk / from a valid cache entry.
    qint64 ReadCount() const { return m_readCount; }
    qint64 ReadBuffCnt() const { return m_readBuffCnt; }
    // Called after every read with the two counters (the server window shows them).
    void setCounterListener(std::function<void(qint64 readCount, qint64 readBuffCnt)> listener);

    // ---- reading ----
    // The record's whole element followed by CR LF, or an error block
    // "<ERROR>" CRLF text CRLF "</ERROR>" CRLF with the text:
    //   "数据库不存在"          empty/refused name or no such file
    //   "数据库操作错误"        the file could not be read (or is empty)
    //   "没有找到记录或记录空"  item or record not found (or no closing tag)
    // Item empty: the first element of the key anywhere in the file (with the
    // item's name as key, the whole item). Names are taken exactly as given.
    QString ReadRecordInFile(const QString& database, const QString& item, const QString& key);

    // "<记录清单>" CRLF, one key per line, "</记录清单>" CRLF; after it an error
    // block "项目没有记录" (nothing listed in an existing item or file) or
    // "指定的项目不存在" (no such item). Item empty: the file's top-level
    // elements. Whenever the list so far reaches 16385 characters and a sink is
    // given, that piece goes to the sink and the returned text holds only the
    // rest. Empty/refused name or missing file: only the block "数据库操作错误".
    QString ListRecordsInFile(const QString& database, const QString& item, const PieceSink& sink = {});

    // "<检查结果>" + value + "</检查结果>", or "<ERROR>错误的功能号</ERROR>" for a
    // code (rounded numeric value of the text) outside 0..6. Value "-1" for an
    // empty/refused name or missing file; else by code: 0 size in bytes,
    // 1 lines, 2 top-level elements, 3 records, 4 modification date
    // "yyyy-MM-dd", 5 time "HH:mm:ss", 6 "yyyy-MM-dd HH:mm:ss" blank size.
    QString CheckDatabaseFile(const QString& database, const QString& functionCode);

    // Creates a database whose whole text is initialText + CR LF, making the
    // missing folders of its path. Codes (CheckPathResult): 0 created,
    // 1 already exists (in any letter case), 2 not present after writing,
    // 3 name refused or writing failed. The user database is made with mode 0600.
    int CheckDatabasePath(const QString& database, const QString& initialText);

    // Creates the missing folders of a relative file path (up to ten levels;
    // the last component is the file itself and is not made). Refused names
    // and failures are passed over.
    void MakePathFolders(const QString& path);

    // The line with its leading blanks replaced by the indentation. Every "<"
    // adds one step (缩进), every "</" takes one away; the new depth is kept
    // within 0..6 steps. A line that opens stands at the old depth, any other
    // at the new one; depth becomes the new depth. An empty line stays empty.
    QString IndentTagLine(int& depth, const QString& line) const;

    // ---- writing ----
    // Appends "<item>" CRLF, the initial value + CRLF (when not empty),
    // "</item>" CRLF at the end of the file. No .BAK. Codes (AddItemResult):
    // 0 added, 1 database missing/refused, 2 the item's opening tag occurs
    // anywhere in the file, 3 writing failed or name/value refused,
    // 4 reading failed, 6 empty item name.
    int AddItemToFile(const QString& database, const QString& item, const QString& initialValue);

    // Removes the item's first element (an empty line stays where it stood).
    // Codes (DeleteItemResult): 0 removed, 1 database missing/refused,
    // 2 item not found (opening tag, or a closing tag after it, missing),
    // 4 reading or writing failed, or the name was refused.
    int DeleteItemInFile(const QString& database, const QString& item);

    // Writes (value not empty) or deletes (value empty) a record; a new record
    // goes first in its item, a missing item is appended at the end of the
    // file. Codes (SetRecordResult): 0 replaced or nothing to do, 1 created
    // (or an empty old record filled), 2 deleted, 3 database missing/refused,
    // 4 writing failed or name/value refused, 5 the item was created.
    // oldValue: the text between the record's tags before ("" when none).
    // An unchanged text is not written (the file keeps its time).
    int SetRecordInFile(const QString& database, const QString& item, const QString& key,
                        const QString& value, QString* oldValue = nullptr);

    // SetRecordInFile without the old value, except: an empty key inserts the
    // value itself at the start of the item (at the end of the file when the
    // item name is empty too); a found record with a closing tag gives 0
    // whatever it held; one without its closing tag gives 1. Same codes.
    int CreateRecordInFile(const QString& database, const QString& item, const QString& key,
                           const QString& value);

    // SetRecordInFile with an empty value; codes (DeleteRecordResult):
    // 0 done (deleted or not there), 1 the item did not exist (and now exists
    // empty), 2 the file is missing/refused or could not be written.
    int DeleteRecordInFile(const QString& database, const QString& item, const QString& key);

private:
    struct CacheEntry;

    bool existingFile(const QString& database, ResolvedPath& target, FileStat* stat = nullptr) const;

    std::shared_ptr<const StoreText> readCached(const QString& realPath, const FileStat* known = nullptr);
    void storeCached(const QString& realPath, const QString& text);
    void dropCached(const QString& realPath);
    void countRead(bool fromDisk);

    int indentStep() const;
    int fileModeFor(const ResolvedPath& target, const FileStat& current) const;
    bool isUserDatabasePath(const QString& realPath) const;
    bool writeWhole(const ResolvedPath& target, const QString& text, bool keepBak, QString* written);
    bool makeBak(const ResolvedPath& target, const FileStat& current, int mode);
    int writeRecord(const QString& database, const QString& item, const QString& key,
                    const QString& value, bool create, QString* oldValue);

    PathResolver m_resolver;
    const StoreSettings& m_settings;
    std::unique_ptr<FileSystem> m_ownFs;
    FileSystem* m_fs;
    std::unique_ptr<std::array<CacheEntry, kCacheEntries>> m_cache;
    quint64 m_useClock = 0;
    qint64 m_readCount = 0;
    qint64 m_readBuffCnt = 0;
    std::function<void(qint64, qint64)> m_counterListener;
};

}  // namespace tavo

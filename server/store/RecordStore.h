// The record store: database files (".rvl", GBK text with CR LF line ends) in
// the server's working folder. A thin face over its parts: the PathResolver
// (names), the ReadCache (whole-file texts), the pure record edit
// (RecordEdit) and the SafeFileWriter (whole, synced, atomic writes with
// .BAK). Plain class, one thread. Every operation answers a typed result,
// never reply text: the command handlers and the user editor build their
// replies and messages from it.
//
// Names are taken exactly as given: callers normalise them once where they
// receive them. Every database name goes through the resolver
// (case-insensitive, confined to the working folder); a refused name is
// answered like a missing database.
//
// Names and values that would make a file read wrongly later are refused by
// the writers (StoreError::Refused) and nothing is written: an item name or
// record key holding "<", ">", CR or LF, a value holding the record's own
// closing tag or its item's closing tag, and a value that is not well-formed
// tagged text. So is anything that would put a reply's frame mark ("<CmdID:"
// or "</CmdID:") into a file or make a write depend on one: such a name
// (in its tags), value, initial text or compared value (SetRecordInFileIf),
// and any edit, a deletion included, whose text left would hold a mark it
// did not hold (the joints of the edit are looked at: SpliceAddsFrameMark).
// A refused edit changes neither the file nor its held text. A file placed
// by other means may hold marks: a read whose answer would hold one is
// Refused instead of answered.
#pragma once

#include "server/store/FileSystem.h"
#include "server/store/PathResolver.h"
#include "server/store/ReadCache.h"
#include "server/store/RecordEdit.h"
#include "server/store/SafeFileWriter.h"
#include "server/store/StoreResult.h"
#include "server/store/StoreSettings.h"
#include "server/store/StoreText.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace tavo {

class RecordStore {
public:
    static constexpr int kWriteAttempts = 101;
    // How far the buffered read runs past the record's closing tag.
    static constexpr qsizetype kBufferedReadTail = 4000;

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
    // Every operation that takes a database name resolves it first. A caller
    // that resolved it already for the same request (a command, whose access
    // policy looks at the real path) hands the ResolvedPath of this store's
    // resolver instead: the name is then not resolved again, and the file's
    // stat taken by the resolver stands for the file's state.
    ResolvedPath resolve(const QString& database) const { return m_resolver.resolve(database); }

    // True when the name resolves to an existing regular file.
    bool DatabaseExists(const QString& database) const;
    bool DatabaseExists(const ResolvedPath& target) const;
    static QString MakeBakName(const QString& database) { return SafeFileWriter::MakeBakName(database); }

    // ---- read cache ----
    // The whole text of an existing database through the cache (every
    // spelling of a name shares one entry). null when the name is refused,
    // the file is missing or cannot be read.
    std::shared_ptr<const StoreText> ReadTextCached(const QString& database);
    std::shared_ptr<const StoreText> ReadTextCached(const ResolvedPath& target);
    // The same as plain text ("" on failure).
    QString ReadFileCached(const QString& database);
    // Forgets the cached text of the file (after a change the store did not make).
    void DropCached(const QString& database);
    void DropCached(const ResolvedPath& target);
    // The cache's memory budget (ReadCache::kBudgetBytes); tests set a smaller one.
    void setCacheBudget(qint64 bytes) { m_cache.setBudget(bytes); }
    const ReadCache& cache() const { return m_cache; }
    qint64 ReadCount() const { return m_cache.readCount(); }
    qint64 ReadBuffCnt() const { return m_cache.readBuffCnt(); }
    void setCounterListener(std::function<void(qint64 readCount, qint64 readBuffCnt)> listener);

    // ---- reading ----
    // The record's whole element ("<key>" value "</key>" as stored). Errors:
    // NoDatabase (refused name or no such file), ReadFailed (unreadable or
    // empty file), NotFound (item or record missing, or no closing tag).
    // Item empty: the first element of the key anywhere in the file (with the
    // item's name as key, the whole item). Refused: the element holds a
    // reply's frame mark (a file placed by other means), and is not given.
    // The first record read in an item indexes that item's tags (StoreText),
    // never the rest of the file.
    StoreResult<QString> ReadRecordInFile(const QString& database, const QString& item, const QString& key);
    StoreResult<QString> ReadRecordInFile(const ResolvedPath& target, const QString& item, const QString& key);

    // The buffered read: the stored text from the record's opening tag to
    // kBufferedReadTail characters past the start of its closing tag, never
    // beyond the end of the item. Errors: NoDatabase (empty or refused name,
    // no such file), NotFound (also an unreadable file), Refused (the stretch
    // holds a frame mark).
    StoreResult<QString> ReadRecordFromCache(const QString& database, const QString& item, const QString& key);
    StoreResult<QString> ReadRecordFromCache(const ResolvedPath& target, const QString& item, const QString& key);

    // The keys of the item's records in file order: each element from its
    // opening tag to the first closing tag of its name within the item; the
    // list ends at the first element not closed there. Item empty: the file's
    // top-level elements. Errors: NoDatabase, ReadFailed, ItemNotFound (no
    // opening tag of the item, or no closing tag after it), Refused (a name
    // holds a frame mark).
    StoreResult<QStringList> ListRecordsInFile(const QString& database, const QString& item);
    StoreResult<QStringList> ListRecordsInFile(const ResolvedPath& target, const QString& item);

    // One figure of the file by the function code (rounded numeric value of
    // the text, 0..6; else BadFunctionCode): 0 size in bytes, 1 lines,
    // 2 top-level elements, 3 records, 4 modification date "yyyy-MM-dd",
    // 5 time "HH:mm:ss", 6 "yyyy-MM-dd HH:mm:ss" blank size. "-1" for a
    // refused name or a missing file.
    StoreResult<QString> CheckDatabaseFile(const QString& database, const QString& functionCode);
    StoreResult<QString> CheckDatabaseFile(const ResolvedPath& target, const QString& functionCode);

    // Creates a database whose whole text is initialText + CR LF, making the
    // missing folders of its path. Errors: Exists (in any letter case),
    // NotPresent (not there after writing), NameRefused, Refused (a text
    // holding a reply's frame mark), WriteFailed. The user database is made
    // with mode 0600.
    StoreError CheckDatabasePath(const QString& database, const QString& initialText);

    // Creates the missing folders of a relative file path (up to ten levels;
    // the last component is the file itself and is not made). Refused names
    // and failures are passed over.
    void MakePathFolders(const QString& path);

    // IndentTagLine with the setting 缩进.
    QString IndentTagLine(int& depth, const QString& line) const;

    // ---- writing ----
    // Appends "<item>" CRLF, the initial value + CRLF (when not empty),
    // "</item>" CRLF at the end of the file. No .BAK. Errors: NoDatabase,
    // ReadFailed, Exists (the item's opening tag occurs anywhere in the file),
    // EmptyName, Refused (a name or value the file could not hold), WriteFailed.
    StoreError AddItemToFile(const QString& database, const QString& item, const QString& initialValue);
    StoreError AddItemToFile(const ResolvedPath& target, const QString& item, const QString& initialValue);

    // Removes the item's first element (an empty line stays where it stood).
    // Errors: NoDatabase, NotFound (opening tag, or a closing tag after it,
    // missing), Refused (a name that cannot be a tag, or text around the
    // element that would join into a frame mark), ReadFailed, WriteFailed.
    StoreError DeleteItemInFile(const QString& database, const QString& item);
    StoreError DeleteItemInFile(const ResolvedPath& target, const QString& item);

    // Writes (value not empty) or deletes (value empty) a record by the
    // record edit and keeps the file safe. Errors: NoDatabase, Refused,
    // ReadFailed and WriteFailed (after kWriteAttempts attempts). An unchanged
    // text is not written (the file keeps its time).
    RecordWrite SetRecordInFile(const QString& database, const QString& item, const QString& key,
                                const QString& value);
    RecordWrite SetRecordInFile(const ResolvedPath& target, const QString& item, const QString& key,
                                const QString& value);
    // The same, only while the record holds the expected value, compared as
    // the store keeps values (SameRecordValue; an empty one: the record is
    // absent or empty); else Changed, with the value that stands as previous,
    // and nothing written. The compare and the write see one text. An
    // expected value holding a frame mark is Refused, and so is a record
    // whose value holds one (the value that stands is answered: it cannot be).
    RecordWrite SetRecordInFileIf(const ResolvedPath& target, const QString& item, const QString& key,
                                  const QString& value, const QString& expected);
    // SetRecordInFile for a writer that answers the value that stood: Refused,
    // nothing written, when that value holds a frame mark.
    RecordWrite ReplaceRecordInFile(const ResolvedPath& target, const QString& item, const QString& key,
                                    const QString& value);
    // The same in 创建记录's mode (RecordEditMode::Create).
    RecordWrite CreateRecordInFile(const QString& database, const QString& item, const QString& key,
                                   const QString& value);
    RecordWrite CreateRecordInFile(const ResolvedPath& target, const QString& item, const QString& key,
                                   const QString& value);
    // SetRecordInFile with an empty value.
    RecordWrite DeleteRecordInFile(const QString& database, const QString& item, const QString& key);
    RecordWrite DeleteRecordInFile(const ResolvedPath& target, const QString& item, const QString& key);

private:
    bool existingFile(const ResolvedPath& target, FileStat* stat = nullptr) const;
    bool isUserDatabasePath(const QString& realPath) const;
    bool writeText(const ResolvedPath& target, const QString& text, bool keepBak);
    RecordWrite writeRecord(const ResolvedPath& target, const QString& item, const QString& key,
                            const QString& value, RecordEditMode mode, const QString* expected = nullptr,
                            bool answersPrevious = false);

    PathResolver m_resolver;
    const StoreSettings& m_settings;
    std::unique_ptr<FileSystem> m_ownFs;
    FileSystem* m_fs;
    ReadCache m_cache;
    SafeFileWriter m_writer;
};

}  // namespace tavo

// The keeper's file at start: trusted only when it is the workstation
// user's own and whole. Each case below makes the file of a workstation
// that kept one unconfirmed write into what a damaged disk, a copy or
// restore with the wrong owner, or another account would leave; the
// program started on it moves the file aside whole (never deletes it),
// tells the clerk in one box that the unconfirmed saves could not be
// checked and where the file went, and goes on with an empty keeper whose
// next entry makes a file of its own that the next start trusts.
#include "client/common/rules/SettledWrite.h"
#include "client/common/rules/WriteKeeper.h"
#include "tests/support/RecordingMessageSink.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace hostra;

namespace {

const QString kDb = QStringLiteral("KZXX\\270309123000.RVL");
const QString kItem = QStringLiteral("费用信息");
const WriteScope kFolio{QStringLiteral("folio"), QStringLiteral("270309123000")};

struct stat Lstat(const QString& path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st;
}

void Rewrite(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray Bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One case: what is made of the workstation's file, and who starts the program.
struct KeeperFileCase {
    const char* name;
    std::function<void(const QString& path)> plant;
    KeeperFileFault fault;
    bool startedByAnotherUser = false;
};

const KeeperFileCase kCases[] = {
    {"cut in half", [](const QString& p) { Rewrite(p, Bytes(p).left(Bytes(p).size() / 2)); },
     KeeperFileFault::Invalid},
    {"empty", [](const QString& p) { Rewrite(p, QByteArray()); }, KeeperFileFault::Invalid},
    {"not JSON", [](const QString& p) { Rewrite(p, "Hostra.Unconfirmed\n"); }, KeeperFileFault::Invalid},
    {"JSON of another kind",
     [](const QString& p) { Rewrite(p, R"({"format": "Other", "version": 1, "entries": []})"); },
     KeeperFileFault::Invalid},
    {"an entry it cannot read",
     [](const QString& p) { Rewrite(p, Bytes(p).replace("\"operation\": \"claim\"", "\"operation\": \"copy\"")); },
     KeeperFileFault::Invalid},
    {"mode 000", [](const QString& p) { ASSERT_EQ(::chmod(QFile::encodeName(p).constData(), 0), 0); },
     KeeperFileFault::Unreadable},
    {"another owner", [](const QString&) {}, KeeperFileFault::OtherOwner, true},
    {"group-writable", [](const QString& p) { ASSERT_EQ(::chmod(QFile::encodeName(p).constData(), 0620), 0); },
     KeeperFileFault::OthersWrite},
    {"writable by others", [](const QString& p) { ASSERT_EQ(::chmod(QFile::encodeName(p).constData(), 0602), 0); },
     KeeperFileFault::OthersWrite},
    {"a link to another file",
     [](const QString& p) {
         const QString elsewhere = p + QStringLiteral(".elsewhere");
         ASSERT_TRUE(QFile::rename(p, elsewhere));
         ASSERT_EQ(::symlink(QFile::encodeName(elsewhere).constData(), QFile::encodeName(p).constData()), 0);
     },
     KeeperFileFault::NotAFile},
};

class KeeperFile : public ::testing::TestWithParam<KeeperFileCase> {
protected:
    QString path() const { return QDir(folder.path()).filePath(WriteKeeper::kFileName); }
    // The workstation kept one posting it could not confirm.
    void keepOne(WriteKeeper& keeper, const QString& key)
    {
        ASSERT_TRUE(UnconfirmedWrites(kFolio, &keeper)
                        .keep({kDb, kItem, key, QStringLiteral("<费用名称>中餐</费用名称><金额>80.00</金额>"), QString()},
                              KeptOperation::Claim, QStringLiteral("中餐 80.00")));
    }

    QTemporaryDir folder;
    tavo::ui::RecordingMessageSink sink;
};

TEST_P(KeeperFile, AFileThatIsNotTheWorkstationUsersOwnIsMovedAsideWholeAndToldAtStart)
{
    const KeeperFileCase& c = GetParam();
    {
        WriteKeeper keeper(path());
        keepOne(keeper, QStringLiteral("0001"));
    }
    c.plant(path());
    const struct stat planted = Lstat(path());

    const std::optional<uint> user =
        c.startedByAnotherUser ? std::optional<uint>(uint(::geteuid()) + 1) : std::nullopt;
    const std::unique_ptr<WriteKeeper> keeper = StartProgramWriteKeeper(path(), nullptr, user);

    // Told once, with the file's place and where it went.
    ASSERT_EQ(sink.calls.size(), 1);
    EXPECT_EQ(sink.calls.first().title, kKeeperFileUntrustedTitle);
    const QStringList moved = QDir(folder.path()).entryList({WriteKeeper::kFileName + QStringLiteral(".2*")},
                                                            QDir::Files | QDir::System | QDir::Hidden);
    ASSERT_EQ(moved.size(), 1) << moved.join(QLatin1Char(' ')).toStdString();
    const QString movedTo = QDir(folder.path()).filePath(moved.first());
    EXPECT_EQ(sink.calls.first().text, KeeperFileUntrustedText(path(), {true, c.fault, movedTo}));
    EXPECT_TRUE(sink.calls.first().text.contains(path()));
    EXPECT_TRUE(sink.calls.first().text.contains(movedTo));

    // Moved whole: the very file, untouched, and nothing left in its place.
    const struct stat aside = Lstat(movedTo);
    EXPECT_EQ(aside.st_ino, planted.st_ino);
    EXPECT_EQ(aside.st_size, planted.st_size);
    EXPECT_EQ(aside.st_mode, planted.st_mode);
    struct stat none {};
    EXPECT_NE(::lstat(QFile::encodeName(path()).constData(), &none), 0);

    // The program goes on with an empty keeper; what it keeps next is in a
    // file of its own, which the next start trusts and reads.
    EXPECT_TRUE(keeper->entries().isEmpty());
    keepOne(*keeper, QStringLiteral("0002"));
    EXPECT_TRUE(keeper->allInFile());
    EXPECT_EQ(Lstat(path()).st_mode & 07777, 0600u);
    const std::unique_ptr<WriteKeeper> next = StartProgramWriteKeeper(path());
    EXPECT_EQ(sink.calls.size(), 1);
    ASSERT_EQ(next->entries().size(), 1);
    EXPECT_EQ(next->entries().first().key, QStringLiteral("0002"));
}

INSTANTIATE_TEST_SUITE_P(Cases, KeeperFile, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<KeeperFileCase>& info) {
                             std::string name;
                             bool up = true;
                             for (const char* p = info.param.name; *p; ++p) {
                                 if (std::isalnum(static_cast<unsigned char>(*p))) {
                                     name += up ? char(std::toupper(static_cast<unsigned char>(*p))) : *p;
                                     up = false;
                                 } else {
                                     up = true;
                                 }
                             }
                             return name;
                         });

// The workstation's own file is taken as it stands, untold; one set aside
// in the same second as another keeps both, never one over the other.
TEST(KeeperFileStart, TheWorkstationsOwnFileIsReadUntoldAndNoSetAsideFileIsWrittenOver)
{
    QTemporaryDir folder;
    tavo::ui::RecordingMessageSink sink;
    const QString path = QDir(folder.path()).filePath(WriteKeeper::kFileName);
    EXPECT_TRUE(StartProgramWriteKeeper(path)->entries().isEmpty());  // none yet: nothing to tell
    {
        WriteKeeper keeper(path);
        ASSERT_TRUE(UnconfirmedWrites(kFolio, &keeper).keep({kDb, kItem, QStringLiteral("0001"), QStringLiteral("<a/>"), {}}));
    }
    EXPECT_EQ(StartProgramWriteKeeper(path)->entries().size(), 1);
    EXPECT_TRUE(sink.calls.isEmpty());

    QStringList aside;
    for (const QByteArray& bytes : {QByteArray("first"), QByteArray("second"), QByteArray("third")}) {
        Rewrite(path, bytes);
        const KeeperFileCheck check = CheckKeeperFileAtStart(path);
        EXPECT_EQ(check.fault, KeeperFileFault::Invalid);
        ASSERT_FALSE(check.movedTo.isEmpty());
        EXPECT_EQ(Bytes(check.movedTo), bytes);
        aside.append(check.movedTo);
    }
    aside.removeDuplicates();
    EXPECT_EQ(aside.size(), 3);
}

// A file that turns untrusted while the program runs (put there by another
// account) is neither read nor written over: the run's writes are held in
// memory and told as not noted.
TEST(KeeperFileStart, AFileThatIsNotTheUsersOwnMidRunIsNeitherReadNorWrittenOver)
{
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(WriteKeeper::kFileName);
    WriteKeeper keeper(path);
    UnconfirmedWrites folio(kFolio, &keeper);
    ASSERT_TRUE(folio.keep({kDb, kItem, QStringLiteral("0001"), QStringLiteral("<a/>"), {}}));
    {
        WriteKeeper other(path + QStringLiteral(".planted"));
        ASSERT_TRUE(UnconfirmedWrites(kFolio, &other).keep({kDb, kItem, QStringLiteral("9999"), QStringLiteral("<b/>"), {}}));
    }
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::rename(path + QStringLiteral(".planted"), path));
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0666), 0);
    const QByteArray planted = Bytes(path);

    EXPECT_FALSE(folio.keep({kDb, kItem, QStringLiteral("0002"), QStringLiteral("<c/>"), {}}));
    EXPECT_FALSE(keeper.allInFile());
    QStringList keys;
    for (const KeptWrite& e : keeper.entries())
        keys << e.key;
    EXPECT_EQ(keys, (QStringList{QStringLiteral("0001"), QStringLiteral("0002")}));
    EXPECT_EQ(Bytes(path), planted);
}

}  // namespace

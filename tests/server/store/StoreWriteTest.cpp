/*
 * Drives the record store's writing calls against real files in a temporary folder and compares
 * the resulting bytes, modes, times and folder entries with exact expectations. A typical test
 * prepares a file directly on the disk, sets options or failures on the fixture, calls the store,
 * and then reads the file back past the store. Refused and failed calls are held to a stricter
 * rule: the file must be byte for byte what it was, with no stray entry beside it. Settings and
 * failure flags are shared with the live store, so the point in a test where they change matters.
 */
#include "tests/server/store/StoreTestUtil.h"

#include <unistd.h>

namespace tavo::testing {
namespace {

// The description 创建数据库 writes, with an empty initial value.
const QString kDescription = QStringLiteral(
    "<库说明>\r\n    <创建人>admin</创建人>\r\n    <创建日期>07-15-2004</创建日期>\r\n"
    "    <创建时间>10:00:00</创建时间>\r\n\r\n</库说明>");
// Has no line break at either end: the store adds those around the value, as the expected layouts
// show.
const QString kRoomValue = QStringLiteral("<房号>8101</房号>\r\n<房价>280</房价>");

// Records the file's bytes and checks they are the same afterwards.
class StoreWriteTest : public StoreTest {
protected:
    const QString db = QStringLiteral("rooms.rvl");
    // Key 101 stands in both items and 102 in the first only, so a lookup that strays out of its
    // item finds the wrong record and shows in the result.
    void writeRooms()
    {
        writeFile(db, QStringLiteral("<库说明>\r\n</库说明>\r\n"
                                     "<客房>\r\n<101>\r\n<房型>标准</房型>\r\n</101>\r\n<102>\r\n<房型>套房</房型>\r\n</102>\r\n</客房>\r\n"
                                     "<早餐>\r\n<101>\r\n<份数>2</份数>\r\n</101>\r\n</早餐>\r\n"));
    }
};

TEST_F(StoreWriteTest, DatabaseItemAndRecordGiveTheDocumentedLayout)
{
    // Store names use backslashes. The two folders do not exist yet, so the first call has to make
    // them before it can write the file.
    const QString name = QStringLiteral("Kf\\Sub\\kf.rvl");
    ASSERT_EQ(store().CheckDatabasePath(name, kDescription), StoreError::None);
    ASSERT_EQ(store().AddItemToFile(name, QStringLiteral("客房基本信息"), QString()), StoreError::None);
    ASSERT_TRUE(Wrote(store().SetRecordInFile(name, QStringLiteral("客房基本信息"), QStringLiteral("8101"), kRoomValue),
                      RecordOutcome::Created));
    // The description gains a line end, the empty item becomes an opening and a closing line, and
    // the record goes between them without indentation. Only a record that brings its own item
    // along is indented, as the next test shows.
    const QString expected = kDescription
        + QStringLiteral("\r\n<客房基本信息>\r\n<8101>\r\n<房号>8101</房号>\r\n<房价>280</房价>\r\n</8101>\r\n</客房基本信息>\r\n");
    const QString file = QStringLiteral("Kf/Sub/kf.rvl");
    EXPECT_EQ(bytes(file), EncodeWireText(expected));

    // The same value again: nothing to write, the file keeps its time.
    ageFile(file);
    // The outcome is still Replaced although nothing is written, so a caller cannot tell from it
    // whether the file changed. The aged time is what proves that no write took place.
    EXPECT_TRUE(Wrote(store().SetRecordInFile(name, QStringLiteral("客房基本信息"), QStringLiteral("8101"), kRoomValue),
                      RecordOutcome::Replaced));
    EXPECT_EQ(mtimeSec(file), 1000000000);
    EXPECT_EQ(bytes(file), EncodeWireText(expected));
}

TEST_F(StoreWriteTest, RecordInAMissingItemAppendsTheIndentedItemAndKeepsTheBak)
{
    m_settings.bak = true;
    writeFile(db, kDescription + QStringLiteral("\r\n"));
    const QByteArray before = bytes(db);
    // The item is missing, so one call adds both item and record. The record's tags get two
    // spaces, while the value's own lines stay as they were given.
    ASSERT_TRUE(Wrote(store().SetRecordInFile(db, QStringLiteral("客房基本信息"), QStringLiteral("8101"), kRoomValue),
                      RecordOutcome::ItemCreated));
    EXPECT_EQ(text(db), kDescription + QStringLiteral("\r\n<客房基本信息>\r\n  <8101>\r\n") + kRoomValue
                            + QStringLiteral("\r\n  </8101>\r\n</客房基本信息>\r\n"));
    EXPECT_EQ(bytes(QStringLiteral("rooms.BAK")), before);

    // A second write keeps the previous bytes again.
    const QByteArray second = bytes(db);
    // The .BAK holds one generation: it now has the state after the first write, and the original
    // bytes are gone from it.
    ASSERT_TRUE(Wrote(store().SetRecordInFile(db, QStringLiteral("客房基本信息"), QStringLiteral("8101"), QStringLiteral("x")),
                      RecordOutcome::Replaced));
    EXPECT_EQ(bytes(QStringLiteral("rooms.BAK")), second);
}

TEST_F(StoreWriteTest, UserDatabaseAndItsBakStayPrivate)
{
    m_settings.bak = true;
    // The setting is in capitals while the file is created in lower case, so the private mode
    // depends on a comparison that ignores case.
    m_settings.userDb = QStringLiteral("USER.RVL");
    ASSERT_EQ(store().CheckDatabasePath(QStringLiteral("user.rvl"), QStringLiteral("<库说明>\r\n</库说明>")),
              StoreError::None);
    EXPECT_EQ(modeOf(QStringLiteral("user.rvl")), 0600u);

    const QString item = QStringLiteral("操作员定义");
    // The name in capitals must reach the existing user.rvl. Otherwise a second file would appear
    // and the listing further down would fail.
    ASSERT_TRUE(Wrote(store().SetRecordInFile(QStringLiteral("USER.RVL"), item, QStringLiteral("ADMIN"), QStringLiteral("<密码>1</密码>")),
                      RecordOutcome::ItemCreated));
    EXPECT_EQ(modeOf(QStringLiteral("user.rvl")), 0600u);
    EXPECT_EQ(modeOf(QStringLiteral("user.BAK")), 0600u);

    // The .BAK rotation by copy (where links fail) keeps the mode too.
    m_fs.failLink = true;
    ASSERT_TRUE(Wrote(store().SetRecordInFile(QStringLiteral("User.RVL"), item, QStringLiteral("ADMIN"), QStringLiteral("<密码>2</密码>")),
                      RecordOutcome::Replaced));
    EXPECT_EQ(modeOf(QStringLiteral("user.rvl")), 0600u);
    EXPECT_EQ(modeOf(QStringLiteral("user.BAK")), 0600u);
    // Exactly two entries: no temporary file from the copy, and no second spelling of either name.
    EXPECT_EQ(entries(work()), (QStringList{QStringLiteral("user.BAK"), QStringLiteral("user.rvl")}));

    // Other databases keep the mode they have.
    writeRooms();
    ::chmod(QFile::encodeName(path(db)).constData(), 0640);
    // failLink is still set, so this .BAK is a copy too. Its 0640 shows that the copy takes the
    // mode of the file it keeps and not the private one.
    ASSERT_TRUE(Wrote(store().SetRecordInFile(db, QStringLiteral("客房"), QStringLiteral("103"), QStringLiteral("x")),
                      RecordOutcome::Created));
    EXPECT_EQ(modeOf(db), 0640u);
    EXPECT_EQ(modeOf(QStringLiteral("rooms.BAK")), 0640u);
}

TEST_F(StoreWriteTest, FailingWritesLeaveTheOriginalUntouched)
{
    for (const bool bak : {false, true}) {
        SCOPED_TRACE(bak ? "with BAK" : "without BAK");
        m_settings.bak = bak;
        // Assigning a fresh object clears the flags and the counter of the previous round while
        // the address the store points at stays the same.
        m_fs = FaultyFileSystem();
        writeRooms();
        const QByteArray before = bytes(db);
        // Must be read before the writes are made to fail; it is compared at the end with what the
        // store hands out then.
        const QString old = store().ReadRecordInFile(db, QStringLiteral("客房"), QStringLiteral("101")).data;
        m_fs.failAllWrites();

        EXPECT_EQ(store().AddItemToFile(db, QStringLiteral("新项目"), QString()), StoreError::WriteFailed);
        EXPECT_EQ(store().DeleteItemInFile(db, QStringLiteral("客房")), StoreError::WriteFailed);
        EXPECT_TRUE(Failed(store().SetRecordInFile(db, QStringLiteral("客房"), QStringLiteral("101"), QStringLiteral("new")),
                           StoreError::WriteFailed));
        EXPECT_TRUE(Failed(store().CreateRecordInFile(db, QStringLiteral("客房"), QStringLiteral("101"), QStringLiteral("new")),
                           StoreError::WriteFailed));
        EXPECT_TRUE(Failed(store().DeleteRecordInFile(db, QStringLiteral("客房"), QStringLiteral("101")), StoreError::WriteFailed));
        // The name means folder new and file n.rvl, with no line break in it. The folder cannot be
        // made, which is reported as a refused name and not as a failed write, and no temporary
        // file is tried.
        EXPECT_EQ(store().CheckDatabasePath(QStringLiteral("new\\n.rvl"), QStringLiteral("x")), StoreError::NameRefused);
        // Adding and deleting an item try once each, which gives the 2. The three record calls
        // each use up kWriteAttempts.
        EXPECT_EQ(m_fs.tempWrites, 2 + 3 * RecordStore::kWriteAttempts);  // the record writers retried

        EXPECT_EQ(bytes(db), before);
        EXPECT_EQ(entries(work()), QStringList{db});  // no temporary file, no .BAK, no folder
        // The store must not keep the new text of a write that never reached the disk, or readers
        // would see a record the file does not hold.
        EXPECT_EQ(store().ReadRecordInFile(db, QStringLiteral("客房"), QStringLiteral("101")).data, old);
    }
}

TEST_F(StoreWriteTest, FailureAfterTheBakIsMadeStillKeepsTheOriginal)
{
    // Fails only the last step, the rename onto the database itself. Renames onto other names,
    // such as the .BAK, go through, so the write breaks off after the backup is in place.
    class RenameOntoFails : public FaultyFileSystem {
    public:
        QString target;
        bool renameFile(const QString& from, const QString& to) override
        {
            // Calls the real file system directly, so failRename has no effect in this class.
            return to != target && PosixFileSystem::renameFile(from, to);
        }
    } fs;
    // A second store on the same folder, because the fixture's store is tied to m_fs. It shares
    // m_settings, so turning on the .BAK afterwards still reaches it.
    RecordStore own(work(), m_settings, &fs);
    m_settings.bak = true;
    writeRooms();
    fs.target = path(db);
    const QByteArray before = bytes(db);
    EXPECT_TRUE(Failed(own.SetRecordInFile(db, QStringLiteral("客房"), QStringLiteral("101"), QStringLiteral("new")),
                       StoreError::WriteFailed));
    EXPECT_EQ(bytes(db), before);
    // The backup of a write that failed in the end stays behind. It equals the database, so
    // nothing is lost, and the temporary file is gone.
    EXPECT_EQ(bytes(QStringLiteral("rooms.BAK")), before);
    EXPECT_EQ(entries(work()), (QStringList{QStringLiteral("rooms.BAK"), db}));
    EXPECT_TRUE(own.ReadRecordInFile(db, QStringLiteral("客房"), QStringLiteral("101")).data.contains(QStringLiteral("标准")));
}

TEST_F(StoreWriteTest, UnreadableFileIsNeverRewritten)
{
    writeRooms();
    const QByteArray before = bytes(db);
    // The writers build the new file from the old text. If a failed read counted as an empty file,
    // the next write would replace the whole database with a single record.
    m_fs.failRead = true;
    EXPECT_TRUE(Failed(store().SetRecordInFile(db, QStringLiteral("客房"), QStringLiteral("103"), QStringLiteral("x")),
                       StoreError::ReadFailed));
    EXPECT_EQ(store().AddItemToFile(db, QStringLiteral("新"), QString()), StoreError::ReadFailed);
    EXPECT_EQ(store().DeleteItemInFile(db, QStringLiteral("客房")), StoreError::ReadFailed);
    EXPECT_EQ(bytes(db), before);
}

TEST_F(StoreWriteTest, NamesAndValuesThatWouldBreakTheFileAreRefused)
{
    writeRooms();
    const QByteArray before = bytes(db);
    const QString room = QStringLiteral("客房");
    const QString key = QStringLiteral("101");
    // The calls run while the array is being filled, in the order written, so the loop below only
    // compares their results. One refused call too few would show in the byte comparison after it.
    struct Case {
        const char* what;
        StoreError error;
    } cases[] = {
        {"item with <", store().SetRecordInFile(db, QStringLiteral("a<b"), key, QStringLiteral("v")).error},
        {"key with >", store().SetRecordInFile(db, room, QStringLiteral("k>1"), QStringLiteral("v")).error},
        {"key with line break", store().CreateRecordInFile(db, room, QStringLiteral("k\r\n1"), QStringLiteral("v")).error},
        {"value closing the record", store().SetRecordInFile(db, room, key, QStringLiteral("a</101>b")).error},
        {"value closing the item", store().SetRecordInFile(db, room, key, QStringLiteral("a</客房>")).error},
        {"bare value closing the item", store().CreateRecordInFile(db, room, QString(), QStringLiteral("</客房>")).error},
        {"value opening a later record", store().SetRecordInFile(db, room, key, QStringLiteral("note: <102> see next")).error},
        {"bare value opening a record", store().CreateRecordInFile(db, room, QString(), QStringLiteral("<102>")).error},
        {"delete with bad key", store().DeleteRecordInFile(db, room, QStringLiteral("<101>")).error},
        {"new item with >", store().AddItemToFile(db, QStringLiteral("x>y"), QString())},
        {"item value closing it", store().AddItemToFile(db, QStringLiteral("新"), QStringLiteral("</新>"))},
        {"delete item with <", store().DeleteItemInFile(db, QStringLiteral("客房<"))},
    };
    // Tags are found by plain search, so a value may not hold one that would be taken for
    // structure. With <102> inside record 101, the next lookup of 102 would stop in that value,
    // ahead of the real record.
    for (const Case& c : cases)
        EXPECT_EQ(c.error, StoreError::Refused) << c.what;
    EXPECT_EQ(bytes(db), before);
}

// A value holding the pieces of a reply's frame mark around records of its
// own is written; every store operation that would delete such a record
// (the store finds the first one of the name, inside the value) and so join
// the pieces is refused: the file keeps its bytes and its time, and its held
// text stays valid (no read from the disk after).
TEST_F(StoreWriteTest, NoDeletionJoinsAFrameMarkIntoTheFile)
{
    writeRooms();
    const QString room = QStringLiteral("客房");
    // Taking out <K1>z</K1> would leave x<CmdID:001>, and taking out <K2>z</K2> would leave
    // </CmdID:001>. As written, neither mark is whole, so the value itself is accepted.
    const QString value = QStringLiteral(
        "x<<K1>z</K1>CmdID:001><SUCCESS>\r\n记录比较替换成功\r\n</SUCCESS><<K2>z</K2>/CmdID:001>");
    ASSERT_TRUE(Wrote(store().SetRecordInFile(db, room, QStringLiteral("F1"), value), RecordOutcome::Created));
    // Ageing comes before the text is fetched and the reads are counted, so a read caused by the
    // changed time is not among those compared later.
    ageFile(db);
    const QByteArray before = bytes(db);
    const auto held = store().ReadTextCached(db);
    ASSERT_TRUE(held);
    const int reads = m_fs.reads;
    // SetRecordInFileIf takes a resolved path where the other calls take a name.
    const ResolvedPath target = store().resolve(db);
    // Each case reaches the same deletion by another route, since an empty value deletes the
    // record. The conditional one passes the value that stands, z, so its condition holds and the
    // refusal can come only from the mark.
    struct Case {
        const char* what;
        StoreError error;
    } cases[] = {
        {"删除记录 of the first piece's record", store().DeleteRecordInFile(db, room, QStringLiteral("K1")).error},
        {"删除记录 of the second one's", store().DeleteRecordInFile(db, room, QStringLiteral("K2")).error},
        {"修改记录 with an empty item and value", store().SetRecordInFile(db, QString(), QStringLiteral("K1"), QString()).error},
        {"替换记录 over the value that stands", store().SetRecordInFileIf(target, room, QStringLiteral("K2"), QString(),
                                                                     QStringLiteral("z")).error},
        {"创建记录 with an empty value", store().CreateRecordInFile(db, room, QStringLiteral("K1"), QString()).error},
        {"删除项目 named as the record", store().DeleteItemInFile(db, QStringLiteral("K2"))},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.error, StoreError::Refused) << c.what;
    EXPECT_EQ(bytes(db), before);
    EXPECT_EQ(mtimeSec(db), 1000000000);
    // A refused call must leave the held text in place: dropping it would cost a read, and
    // changing it would show readers a deletion that never happened.
    EXPECT_EQ(store().ReadTextCached(db), held);
    EXPECT_EQ(m_fs.reads, reads);

    // The record holding the pieces goes whole.
    EXPECT_TRUE(Wrote(store().DeleteRecordInFile(db, room, QStringLiteral("F1")), RecordOutcome::Deleted));
    // Deleting F1 removes both halves of each mark together, so nothing is left to join and the
    // call is allowed.
    EXPECT_FALSE(text(db).contains(QStringLiteral("CmdID")));
}

TEST_F(StoreWriteTest, RecordWritesFollowTheItemRules)
{
    writeRooms();
    const QString room = QStringLiteral("客房");
    // A key that exists only in a later item is created first in the named item.
    ASSERT_TRUE(Wrote(store().SetRecordInFile(db, QStringLiteral("客房"), QStringLiteral("103"), QStringLiteral(" \r\nabc\r\n ")),
                      RecordOutcome::Created));
    // Replacing keeps the place and hands back what stood between the tags.
    RecordWrite write = store().SetRecordInFile(db, room, QStringLiteral("102"), QStringLiteral("<房型>大床</房型>"));
    ASSERT_TRUE(Wrote(write, RecordOutcome::Replaced));
    // The previous value is the raw text between the tags, with the line breaks the store put
    // around it.
    EXPECT_EQ(write.previous, QStringLiteral("\r\n<房型>套房</房型>\r\n"));
    // An empty value turns the replacement into a deletion, and the outcome says so.
    write = store().SetRecordInFile(db, room, QStringLiteral("101"), QString());
    ASSERT_TRUE(Wrote(write, RecordOutcome::Deleted));
    EXPECT_EQ(write.previous, QStringLiteral("\r\n<房型>标准</房型>\r\n"));
    // Deleting a key that only a later item holds changes nothing.
    ageFile(db);
    // The lookup ends at the closing tag of the named item, so record 101 of the later item is out
    // of reach. A deletion that finds nothing reports Replaced and leaves the file's time alone.
    EXPECT_TRUE(Wrote(store().DeleteRecordInFile(db, QStringLiteral("客房"), QStringLiteral("101")), RecordOutcome::Replaced));
    EXPECT_EQ(mtimeSec(db), 1000000000);
    // Record 103 stands first because new records go right after the item's opening tag. Its value
    // was trimmed at both ends, from a space, line break, abc, line break and space down to abc.
    EXPECT_EQ(text(db), QStringLiteral("<库说明>\r\n</库说明>\r\n<客房>\r\n<103>\r\nabc\r\n</103>\r\n"
                                       "<102>\r\n<房型>大床</房型>\r\n</102>\r\n</客房>\r\n"
                                       "<早餐>\r\n<101>\r\n<份数>2</份数>\r\n</101>\r\n</早餐>\r\n"));

    // The whole-item form replaces the entire item in place.
    ASSERT_TRUE(Wrote(store().SetRecordInFile(db, QString(), room, QStringLiteral("<9>\r\nx\r\n</9>")), RecordOutcome::Replaced));
    // With an empty item name the key names a whole item, and the value replaces everything
    // between that item's tags. The later item is untouched.
    EXPECT_EQ(text(db), QStringLiteral("<库说明>\r\n</库说明>\r\n<客房>\r\n<9>\r\nx\r\n</9>\r\n</客房>\r\n"
                                       "<早餐>\r\n<101>\r\n<份数>2</份数>\r\n</101>\r\n</早餐>\r\n"));

    // An empty value into a missing item leaves the item, empty.
    EXPECT_TRUE(Wrote(store().DeleteRecordInFile(db, QStringLiteral("新项目"), QStringLiteral("1")), RecordOutcome::ItemCreated));
    // Even a deletion creates the missing item, so callers that expect no change must check the
    // outcome for ItemCreated.
    EXPECT_TRUE(text(db).endsWith(QStringLiteral("</早餐>\r\n<新项目>\r\n</新项目>\r\n")));
    // A missing item is created but a missing database is not: that is left to CheckDatabasePath.
    EXPECT_TRUE(Failed(store().SetRecordInFile(QStringLiteral("none.rvl"), room, QStringLiteral("1"), QStringLiteral("v")),
                       StoreError::NoDatabase));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("none.rvl"))));
}

TEST_F(StoreWriteTest, CreateRecordInFileInsertsBareValuesAndCountsDanglingRecordsAsNew)
{
    // Record 101 is closed but empty, while 102 is opened and never closed. The calls below must
    // tell these two apart.
    writeFile(db, QStringLiteral("<库说明>\r\n</库说明>\r\n<客房>\r\n<101>\r\n</101>\r\n<102>\r\nhalf\r\n</客房>\r\n"));
    EXPECT_TRUE(Wrote(store().CreateRecordInFile(db, QStringLiteral("客房"), QStringLiteral("101"), QStringLiteral("a")),
                      RecordOutcome::Replaced));  // closed, though empty before
    EXPECT_TRUE(Wrote(store().CreateRecordInFile(db, QStringLiteral("客房"), QStringLiteral("102"), QStringLiteral("b")),
                      RecordOutcome::Created));  // no closing tag: the dangling tag is dropped
    // With an empty key the value goes in bare, without tags, right after the item's opening line.
    EXPECT_TRUE(Wrote(store().CreateRecordInFile(db, QStringLiteral("客房"), QString(), QStringLiteral("<c>1</c>")),
                      RecordOutcome::Replaced));
    // With neither item nor key, the value is added at the end of the file with a line end of its
    // own.
    EXPECT_TRUE(Wrote(store().CreateRecordInFile(db, QString(), QString(), QStringLiteral("tail")), RecordOutcome::Replaced));
    // The new 102 takes the place of the dangling tag. The text half, which followed that tag, is
    // kept and now stands after the closed record.
    EXPECT_EQ(text(db), QStringLiteral("<库说明>\r\n</库说明>\r\n<客房>\r\n<c>1</c>\r\n<101>\r\na\r\n</101>\r\n"
                                       "<102>\r\nb\r\n</102>\r\nhalf\r\n</客房>\r\ntail\r\n"));
}

TEST_F(StoreWriteTest, ItemWritersAddAtTheEndAndLeaveAnEmptyLine)
{
    m_settings.bak = true;
    // Without a last line end the new item's tag would share a line with the closing description
    // tag, so the store has to add one first.
    writeFile(db, QStringLiteral("<库说明>\r\n</库说明>"));  // no line end at the end
    EXPECT_EQ(store().AddItemToFile(db, QStringLiteral("甲"), QString()), StoreError::None);
    // The value brings its own line end and the store adds another, which gives the empty line
    // before the closing tag in the text below.
    EXPECT_EQ(store().AddItemToFile(db, QStringLiteral("乙"), QStringLiteral("<1>\r\nx\r\n</1>\r\n")), StoreError::None);
    EXPECT_EQ(store().AddItemToFile(db, QStringLiteral("丙"), QString()), StoreError::None);
    // Adding an item makes no .BAK even with the setting on. Deleting one does, as checked further
    // down.
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("rooms.BAK"))));
    // The name is looked for as a tag anywhere in the file, so a record key inside another item
    // blocks it too.
    EXPECT_EQ(store().AddItemToFile(db, QStringLiteral("1"), QString()), StoreError::Exists);  // a record key
    EXPECT_EQ(store().AddItemToFile(db, QString(), QString()), StoreError::EmptyName);
    EXPECT_EQ(store().AddItemToFile(QStringLiteral("none.rvl"), QStringLiteral("甲"), QString()), StoreError::NoDatabase);
    // Taken after the refused additions, so it is the state just before the deletion and the one
    // the .BAK must hold.
    const QByteArray before = bytes(db);
    EXPECT_EQ(text(db), QStringLiteral("<库说明>\r\n</库说明>\r\n<甲>\r\n</甲>\r\n<乙>\r\n<1>\r\nx\r\n</1>\r\n\r\n</乙>\r\n<丙>\r\n</丙>\r\n"));

    EXPECT_EQ(store().DeleteItemInFile(db, QStringLiteral("乙")), StoreError::None);
    // Only the text from the opening to the closing tag goes. The line end behind it stays and
    // becomes the empty line between the two remaining items.
    EXPECT_EQ(text(db), QStringLiteral("<库说明>\r\n</库说明>\r\n<甲>\r\n</甲>\r\n\r\n<丙>\r\n</丙>\r\n"));
    EXPECT_EQ(bytes(QStringLiteral("rooms.BAK")), before);
    EXPECT_EQ(store().DeleteItemInFile(db, QStringLiteral("乙")), StoreError::NotFound);
    EXPECT_EQ(store().DeleteItemInFile(QStringLiteral("none.rvl"), QStringLiteral("甲")), StoreError::NoDatabase);
}

TEST_F(StoreWriteTest, CheckDatabasePathMakesFoldersAndReusesOtherSpellings)
{
    ASSERT_EQ(store().CheckDatabasePath(QStringLiteral("Jhrw\\Sub\\Jhrw.rvl"), QStringLiteral("<库说明>\r\n</库说明>")),
              StoreError::None);
    EXPECT_EQ(text(QStringLiteral("Jhrw/Sub/Jhrw.rvl")), QStringLiteral("<库说明>\r\n</库说明>\r\n"));
    // All three parts differ in case from what is on the disk. They must still lead to the
    // existing file, and the given text is not written over it.
    EXPECT_EQ(store().CheckDatabasePath(QStringLiteral("JHRW\\SUB\\JHRW.RVL"), QStringLiteral("x")), StoreError::Exists);
    // The existing folder is reused under its first spelling. A second folder jhrw would appear in
    // the listing below.
    EXPECT_EQ(store().CheckDatabasePath(QStringLiteral("jhrw\\other.rvl"), QStringLiteral("x")), StoreError::None);
    EXPECT_EQ(entries(work()), QStringList{QStringLiteral("Jhrw")});
    EXPECT_EQ(entries(path(QStringLiteral("Jhrw"))), (QStringList{QStringLiteral("Sub"), QStringLiteral("other.rvl")}));
    EXPECT_EQ(entries(path(QStringLiteral("Jhrw/Sub"))), QStringList{QStringLiteral("Jhrw.rvl")});
}

TEST_F(StoreWriteTest, NamesOutsideTheWorkingFolderAreRefusedEverywhere)
{
    // The file outside holds a valid item and record, so a store that followed the link or climbed
    // up would find data and the checks in the loop would fail.
    QFile secret(outer() + QStringLiteral("/secret.rvl"));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write(EncodeWireText(QStringLiteral("<客房>\r\n<1>\r\nx\r\n</1>\r\n</客房>\r\n")));
    secret.close();
    ASSERT_EQ(::symlink(QFile::encodeName(secret.fileName()).constData(),
                        QFile::encodeName(path(QStringLiteral("link.rvl"))).constData()), 0);
    // Taken after the preparation, so an entry that a refused call creates beside the working
    // folder shows as a difference.
    const QStringList outerBefore = entries(outer());

    // Five ways out: up through a subfolder, an absolute path, a drive prefix, a link inside the
    // folder that points outside, and straight up. In the first, one step up cancels the folder a
    // and the next leaves the working folder.
    for (const QString& name : {QStringLiteral("a\\..\\..\\x.rvl"), QStringLiteral("/etc/passwd"),
                                QStringLiteral("c:x.rvl"), QStringLiteral("link.rvl"), QStringLiteral("..\\secret.rvl")}) {
        SCOPED_TRACE(name.toStdString());
        // Only the creating call says that the name was refused. The other calls treat such a name
        // like a database that does not exist.
        EXPECT_EQ(store().CheckDatabasePath(name, QStringLiteral("<库说明>\r\n</库说明>")), StoreError::NameRefused);
        EXPECT_FALSE(store().DatabaseExists(name));
        EXPECT_EQ(store().ReadRecordInFile(name, QStringLiteral("客房"), QStringLiteral("1")).error, StoreError::NoDatabase);
        EXPECT_EQ(store().ReadRecordFromCache(name, QStringLiteral("客房"), QStringLiteral("1")).error, StoreError::NoDatabase);
        EXPECT_EQ(store().ListRecordsInFile(name, QString()).error, StoreError::NoDatabase);
        EXPECT_EQ(store().CheckDatabaseFile(name, QStringLiteral("0")).data, QStringLiteral("-1"));
        EXPECT_TRUE(Failed(store().SetRecordInFile(name, QStringLiteral("客房"), QStringLiteral("1"), QStringLiteral("y")),
                           StoreError::NoDatabase));
        EXPECT_TRUE(Failed(store().CreateRecordInFile(name, QStringLiteral("客房"), QStringLiteral("1"), QStringLiteral("y")),
                           StoreError::NoDatabase));
        EXPECT_EQ(store().AddItemToFile(name, QStringLiteral("新"), QString()), StoreError::NoDatabase);
        EXPECT_EQ(store().DeleteItemInFile(name, QStringLiteral("客房")), StoreError::NoDatabase);
        EXPECT_TRUE(Failed(store().DeleteRecordInFile(name, QStringLiteral("客房"), QStringLiteral("1")), StoreError::NoDatabase));
        // Hands back nothing that is checked here. The folder listings after the loop show that it
        // made none.
        store().MakePathFolders(name);
    }
    EXPECT_EQ(entries(outer()), outerBefore);
    EXPECT_EQ(entries(work()), QStringList{QStringLiteral("link.rvl")});
    // The names must be turned down before a file is opened, not after its content has been read.
    EXPECT_EQ(store().ReadCount(), 0);
}

TEST_F(StoreWriteTest, IndentTagLineFollowsTheDepth)
{
    // The setting is text and gives the number of spaces for one level. The cases show its
    // handling: 11 is cut to 4, a negative number and a word give 0, and 2.6 is rounded to 3.
    struct Step {
        const char* setting;
        int step;
    } steps[] = {{"2", 2}, {"4", 4}, {"11", 4}, {"-3", 0}, {"x", 0}, {"2.6", 3}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.setting);
        m_settings.indent = QString::fromUtf8(s.setting);
        const QString pad(s.step, QLatin1Char(' '));
        int depth = 0;
        // Spaces already in front are dropped before the new indentation goes on. The line itself
        // uses the old depth, and its opening tag then raises depth for the lines after it.
        EXPECT_EQ(store().IndentTagLine(depth, QStringLiteral("   <a>")), QStringLiteral("<a>"));
        EXPECT_EQ(depth, s.step);
        EXPECT_EQ(store().IndentTagLine(depth, QStringLiteral("<b>")), pad + QStringLiteral("<b>"));
        // A line that opens and closes its tag leaves the depth alone. With a step of 2 it gets
        // four spaces and depth stays at 4.
        EXPECT_EQ(store().IndentTagLine(depth, QStringLiteral("<c>x</c>")), pad + pad + QStringLiteral("<c>x</c>"));
        EXPECT_EQ(store().IndentTagLine(depth, QString()), QString());
        EXPECT_EQ(depth, 2 * s.step);
        // A closing tag lowers the depth before its line is indented, so it lines up with its
        // opening tag: 4 becomes 2, and the line gets two spaces.
        EXPECT_EQ(store().IndentTagLine(depth, QStringLiteral("</b>")), pad + QStringLiteral("</b>"));
        EXPECT_EQ(store().IndentTagLine(depth, QStringLiteral("</a>")), QStringLiteral("</a>"));
        // One closing tag too many must not take the depth below zero.
        EXPECT_EQ(store().IndentTagLine(depth, QStringLiteral("</a>")), QStringLiteral("</a>"));
        EXPECT_EQ(depth, 0);
        for (int i = 0; i < 7; ++i)
            store().IndentTagLine(depth, QStringLiteral("<n>"));
        // Seven opening tags count as six levels only: with a step of 2 the depth stops at 12 and
        // not at 14.
        EXPECT_EQ(depth, 6 * s.step);
    }
}

TEST(RecordStoreNames, MakeBakName)
{
    // The name is trimmed and its last extension replaced, so x.y.rvl keeps the y. A dot in a
    // folder name does not count, with either kind of slash, and a name without an extension gets
    // one added. A blank name stays empty and does not become a bare .BAK.
    const std::pair<const char*, const char*> cases[] = {
        {"a\\b.rvl", "a\\b.BAK"}, {" USER.RVL ", "USER.BAK"}, {"x.y.rvl", "x.y.BAK"},
        {"dir.d\\file", "dir.d\\file.BAK"}, {"dir.d/file", "dir.d/file.BAK"}, {"noext", "noext.BAK"},
        {"end.", "end.BAK"}, {"", ""}, {"   ", ""},
    };
    for (const auto& [name, bak] : cases)
        EXPECT_EQ(RecordStore::MakeBakName(QString::fromUtf8(name)), QString::fromUtf8(bak)) << name;
}

}  // namespace
}  // namespace tavo::testing

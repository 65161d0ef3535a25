/*
 * Holds the fixed list of commands and finds a row by its word. The constructor takes the rows
 * from Rows() and indexes each word by its position; lookup and handler replacement both go from
 * word to position to row. No method adds, removes or reorders rows afterwards, which keeps the
 * stored positions right.
 */
#include "server/core/CommandTable.h"

#include "server/core/CommandHandlers.h"
#include "shared/protocol/ProtocolWords.h"

namespace tavo {

namespace {

namespace cmd = protocol::cmd;
namespace arg = protocol::arg;

using Rule = UserDatabaseRule;
// The form is chosen per command: 创建数据库 trims its database name while 删除数据库 takes it as sent, so "
// a " is passed on as "a" by the first and with its blanks by the second.
constexpr NameForm kAsSent = NameForm::AsSent;
constexpr NameForm kTrimmed = NameForm::Trimmed;

// In the protocol's numbering. Commands that name no file are never refused
// by the policy and have no refusal texts.
QList<CommandSpec> Rows()
{
    const QStringList database{arg::kDatabase};
    // The order matters: the source is "%1" and the target "%2" in the log texts of 文件换名 and 文件复制.
    const QStringList twoFiles{arg::kSourceFile, arg::kTargetFile};
    // Values are matched to the fields of CommandSpec by position, so a field moved there must be
    // moved in every row here; the two refusal strings would swap without a compile error. Fields
    // left out at the end keep their defaults: 注销 gives only word and handler, and so needs a
    // login and names no files. In the row of 上传文件 the first true is movesFiles and the last is
    // largeRequest.
    return {
        {cmd::kUserList, UserListCommand, true},
        {cmd::kLogin, LoginCommand, true},
        {cmd::kLogOff, LogOffCommand},
        {cmd::kCreateDatabase, CreateDatabaseCommand, false, kTrimmed, database, false, Rule::Closed,
         QStringLiteral("数据库文件名非法！"), QStringLiteral("数据库文件名非法，创建失败！")},
        {cmd::kDeleteDatabase, DeleteDatabaseCommand, false, kAsSent, database, true, Rule::Closed,
         QStringLiteral("数据库无法删除！"), QStringLiteral("数据库无法删除！")},
        {cmd::kCreateItem, CreateItemCommand, false, kTrimmed, database, false, Rule::Admin,
         QStringLiteral("数据库不存在错误！"), QStringLiteral("创建错误！")},
        {cmd::kDeleteItem, DeleteItemCommand, false, kTrimmed, database, false, Rule::Closed,
         QStringLiteral("数据库不存在错误！"), QStringLiteral("删除错误！")},
        {cmd::kListItems, ListItemsCommand, false, kAsSent, database, false, Rule::Admin,
         QStringLiteral("数据库操作错误"), QStringLiteral("数据库错误！")},
        {cmd::kCreateRecord, CreateRecordCommand, false, kTrimmed, database, false, Rule::OwnPasswordWrite,
         QStringLiteral("记录增加错误！"), QStringLiteral("记录增加错误！")},
        {cmd::kListRecords, ListRecordsCommand, false, kAsSent, database, false, Rule::Admin,
         QStringLiteral("数据库操作错误"), QStringLiteral("数据库记录错误！")},
        {cmd::kReadRecord, ReadRecordCommand, false, kAsSent, database, false, Rule::OwnRecordRead,
         QStringLiteral("数据库操作错误"), QStringLiteral("记录读取错误！")},
        {cmd::kSetRecord, SetRecordCommand, false, kTrimmed, database, false, Rule::OwnPasswordWrite,
         QStringLiteral("记录保存错误！"), QStringLiteral("记录保存错误！")},
        {cmd::kDeleteRecord, DeleteRecordCommand, false, kTrimmed, database, false, Rule::Admin,
         QStringLiteral("记录设定错误！"), QStringLiteral("记录设定错误！")},
        {cmd::kFindRecords, FindRecordsCommand, false, kAsSent, database, false, Rule::Admin,
         QStringLiteral("数据库%1不存在"), QStringLiteral("记录查找错误！")},
        {cmd::kCheckDatabase, CheckDatabaseCommand, false, kTrimmed, database, false, Rule::Admin,
         QStringLiteral("数据库访问异常错误！"), QStringLiteral("数据库访问异常错误！")},
        {cmd::kFieldQuery, FieldQueryCommand, false, kAsSent, database, false, Rule::Admin,
         QStringLiteral("记录查找错误！"), QStringLiteral("记录查找错误！")},
        {cmd::kBufferedRead, BufferedReadCommand, false, kAsSent, database, false, Rule::OwnRecordStretch,
         QStringLiteral("数据库操作错误"), QStringLiteral("记录读取错误！")},
        {cmd::kListDatabases, ListDatabasesCommand, false, kTrimmed, {arg::kFolder}, false, Rule::Closed,
         QStringLiteral("操作错误"), QStringLiteral("路径或库名错误！")},
        {cmd::kReadTime, ReadTimeCommand},
        {cmd::kReadDate, ReadDateCommand},
        {cmd::kDownload, DownloadCommand, false, kAsSent, {arg::kFileName}, false, Rule::Closed,
         QStringLiteral("访问错误"), QStringLiteral("不能下载文件！")},
        {cmd::kUpload, UploadCommand, false, kAsSent, {arg::kFileName}, true, Rule::Closed,
         QStringLiteral("文件名错误"), QStringLiteral("文件上传失败！"), true},
        {cmd::kPeerAddress, PeerAddressCommand},
        {cmd::kUserFileName, UserFileNameCommand},
        // 替换记录 also takes the optional 原记录值: a compare-and-set.
        {cmd::kReplaceRecord, ReplaceRecordCommand, false, kTrimmed, database, false, Rule::OwnPasswordWrite,
         QStringLiteral("记录保存错误！"), QStringLiteral("记录保存错误！")},
        {cmd::kRenameFile, RenameFileCommand, false, kAsSent, twoFiles, true, Rule::Closed,
         QStringLiteral("换名失败！"), QStringLiteral("文件更名失败：%1->%2")},
        // 数据准备 has no failure text of its own: the buffered read's.
        {cmd::kPrepare, PrepareCommand, false, kAsSent, database, false, Rule::Admin,
         QStringLiteral("数据库操作错误"), QStringLiteral("数据库操作错误")},
        {cmd::kCopyFile, CopyFileCommand, false, kAsSent, twoFiles, true, Rule::Closed,
         QStringLiteral("复制失败！"), QStringLiteral("文件复制失败：%1->%2")},
    };
}

}  // namespace

CommandTable::CommandTable() : m_rows(Rows())
{
    // Positions are stored rather than pointers, as a QList may move its elements when it
    // detaches. 用户清单 gets 0, 登录 gets 1. Words must be unique: a repeated one would overwrite the
    // earlier position and hide that row from find().
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        m_index.insert(m_rows.at(i).word, i);
}

// The pointer leads into the table's own list, so it must not outlive the table.
const CommandSpec* CommandTable::find(const QString& word) const
{
    const auto it = m_index.constFind(word);
    return it == m_index.constEnd() ? nullptr : &m_rows.at(*it);
}

// Only the handler changes; the row keeps its name form, access rule and refusal texts. A word
// without a row is ignored silently.
void CommandTable::setHandler(const QString& word, CommandHandler handler)
{
    // The index is only read here; the write goes to the row, and a list copied earlier from
    // rows() keeps the old handler, because QList detaches before the change.
    const auto it = m_index.constFind(word);
    if (it != m_index.constEnd())
        m_rows[*it].handler = std::move(handler);
}

}  // namespace tavo

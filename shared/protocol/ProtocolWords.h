// The words of the client-server protocol: the command words, the tags of the
// request framing, the argument tags (the query condition's included), the
// reply tags and the marks of success and failure. Both programs spell them
// from here; a typo in a tag would otherwise fail silently as an empty value.
#pragma once

#include <QString>
#include <QStringList>

namespace tavo::protocol {

// A request: "<命令>" word "</命令>", its arguments, then "<命令流水号>" serial
// "</命令流水号>" as the last line.
inline const QString kCommandTag = QStringLiteral("命令");
inline const QString kSerialTag = QStringLiteral("命令流水号");

// The command words, in the protocol's numbering (1 to 28).
namespace cmd {
inline const QString kUserList = QStringLiteral("用户清单");
inline const QString kLogin = QStringLiteral("登录");
inline const QString kLogOff = QStringLiteral("注销");
inline const QString kCreateDatabase = QStringLiteral("创建数据库");
inline const QString kDeleteDatabase = QStringLiteral("删除数据库");
inline const QString kCreateItem = QStringLiteral("创建项目");
inline const QString kDeleteItem = QStringLiteral("删除项目");
inline const QString kListItems = QStringLiteral("项目清单");
inline const QString kCreateRecord = QStringLiteral("创建记录");
inline const QString kListRecords = QStringLiteral("记录清单");
inline const QString kReadRecord = QStringLiteral("读取记录");
inline const QString kSetRecord = QStringLiteral("修改记录");
inline const QString kDeleteRecord = QStringLiteral("删除记录");
inline const QString kFindRecords = QStringLiteral("查找记录");
inline const QString kCheckDatabase = QStringLiteral("检查数据库");
inline const QString kFieldQuery = QStringLiteral("字段查找");
inline const QString kBufferedRead = QStringLiteral("缓冲读取记录");
inline const QString kListDatabases = QStringLiteral("数据库清单");
inline const QString kReadTime = QStringLiteral("读取时间");
inline const QString kReadDate = QStringLiteral("读取日期");
inline const QString kDownload = QStringLiteral("下载文件");
inline const QString kUpload = QStringLiteral("上传文件");
inline const QString kPeerAddress = QStringLiteral("访客IP地址");
inline const QString kUserFileName = QStringLiteral("获取用户文件名");
inline const QString kReplaceRecord = QStringLiteral("替换记录");
inline const QString kRenameFile = QStringLiteral("文件换名");
inline const QString kPrepare = QStringLiteral("数据准备");
inline const QString kCopyFile = QStringLiteral("文件复制");
}  // namespace cmd

// All 28 command words in their numbering order.
const QStringList& CommandWords();

// Argument tags of the requests.
namespace arg {
inline const QString kDatabase = QStringLiteral("库文件名");
inline const QString kItem = QStringLiteral("项目名");
inline const QString kKey = QStringLiteral("记录");
inline const QString kValue = QStringLiteral("记录值");
// 替换记录's optional condition: the value the writer expects the record to
// hold (empty: the record must be absent).
inline const QString kExpectedValue = QStringLiteral("原记录值");
inline const QString kInitialValue = QStringLiteral("初始值");
// 登录's arguments; 密码 and MAC地址 are also the operator record's fields
// that the login checks them against.
inline const QString kUserName = QStringLiteral("用户名");
inline const QString kPassword = QStringLiteral("密码");
inline const QString kMachine = QStringLiteral("MAC地址");
// 查找记录's three comma-separated word sets.
inline const QString kRequired = QStringLiteral("记录必选项");
inline const QString kOptional = QStringLiteral("记录任选项");
inline const QString kExcluded = QStringLiteral("记录排除项");
inline const QString kFunctionCode = QStringLiteral("功能码");
inline const QString kConditions = QStringLiteral("记录查询条件");
inline const QString kFilePattern = QStringLiteral("库文件说明");
inline const QString kFolder = QStringLiteral("路径名");
inline const QString kFileName = QStringLiteral("文件名");
inline const QString kSourceFile = QStringLiteral("源文件名");
inline const QString kTargetFile = QStringLiteral("目标文件名");
// A file's contents, both ways: 上传文件's arguments and 下载文件's reply.
inline const QString kFileContent = QStringLiteral("文件内容");
inline const QString kFileLength = QStringLiteral("文件长度");
inline const QString kFileSum = QStringLiteral("文件校验和");
}  // namespace arg

// The rows "00" … "99" of 记录查询条件, and the saved query of the client's
// local query that holds them.
namespace cond {
inline const QString kRelation = QStringLiteral("关系");
inline const QString kField = QStringLiteral("对象");
inline const QString kOperator = QStringLiteral("条件");
inline const QString kTarget = QStringLiteral("目标");
inline const QString kQueryFields = QStringLiteral("记录查询字段");
}  // namespace cond

// Tags of the replies.
namespace reply {
inline const QString kRecordList = QStringLiteral("记录清单");
inline const QString kItemList = QStringLiteral("项目清单");
inline const QString kFileList = QStringLiteral("文件清单");
inline const QString kCheckResult = QStringLiteral("检查结果");
inline const QString kCurrentTime = QStringLiteral("当前时间");
inline const QString kCurrentDate = QStringLiteral("当前日期");
inline const QString kPeerAddress = QStringLiteral("访客IP地址");
inline const QString kUserFileName = QStringLiteral("用户文件名");
}  // namespace reply

// 替换记录 with 原记录值 answers texts of its own, so that a client tells a
// server that compared from one that ignored the condition: the success
// block's message, and the error block's when the record holds another value
// (that value comes first, in the record's tags, as a replaced one does).
namespace compare {
inline const QString kWritten = QStringLiteral("记录比较替换成功");
inline const QString kChanged = QStringLiteral("原记录值不符");
// 替换记录's answer (with or without the condition) for a missing database.
inline const QString kNoDatabase = QStringLiteral("库不存在错误！");
}  // namespace compare

// The marks clients look for: a writing command succeeded when its reply holds
// kSuccessMark, a reading one when its reply holds no kErrorMark.
inline const QString kSuccess = QStringLiteral("SUCCESS");
inline const QString kError = QStringLiteral("ERROR");
inline const QString kSuccessMark = QStringLiteral("<SUCCESS>");
inline const QString kErrorMark = QStringLiteral("<ERROR>");

}  // namespace tavo::protocol

#include "server/core/CommandTable.h"

#include <QHash>

namespace tavo {

namespace {

// In handler order: the word at index i is served by proc_cmd<i + 1>.
const std::array<QString, CommandTable::kCommandCount>& Words()
{
    static const std::array<QString, CommandTable::kCommandCount> words = {
        QStringLiteral("用户清单"),   QStringLiteral("登录"),       QStringLiteral("注销"),
        QStringLiteral("创建数据库"), QStringLiteral("删除数据库"), QStringLiteral("创建项目"),
        QStringLiteral("删除项目"),   QStringLiteral("项目清单"),   QStringLiteral("创建记录"),
        QStringLiteral("记录清单"),   QStringLiteral("读取记录"),   QStringLiteral("修改记录"),
        QStringLiteral("删除记录"),   QStringLiteral("查找记录"),   QStringLiteral("检查数据库"),
        QStringLiteral("字段查找"),   QStringLiteral("缓冲读取记录"), QStringLiteral("数据库清单"),
        QStringLiteral("读取时间"),   QStringLiteral("读取日期"),   QStringLiteral("下载文件"),
        QStringLiteral("上传文件"),   QStringLiteral("访客IP地址"), QStringLiteral("获取用户文件名"),
        QStringLiteral("替换记录"),   QStringLiteral("文件换名"),   QStringLiteral("数据准备"),
        QStringLiteral("文件复制"),
    };
    return words;
}

const QHash<QString, int>& Numbers()
{
    static const QHash<QString, int> numbers = [] {
        QHash<QString, int> map;
        const auto& words = Words();
        for (int i = 0; i < CommandTable::kCommandCount; ++i)
            map.insert(words[size_t(i)], i + 1);
        return map;
    }();
    return numbers;
}

}  // namespace

int CommandTable::NumberOf(const QString& word)
{
    return Numbers().value(word, kNoHandler);
}

QString CommandTable::WordOf(int number)
{
    if (number < 1 || number > kCommandCount)
        return {};
    return Words()[size_t(number - 1)];
}

void CommandTable::setHandler(int number, CommandHandler handler)
{
    if (number >= 0 && number <= kCommandCount)
        m_handlers[size_t(number)] = std::move(handler);
}

const CommandHandler& CommandTable::handler(int number) const
{
    static const CommandHandler none;
    if (number < 0 || number > kCommandCount)
        return none;
    return m_handlers[size_t(number)];
}

}  // namespace tavo

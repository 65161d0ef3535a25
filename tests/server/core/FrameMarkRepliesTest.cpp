// A file placed in the working folder by other means (copied in while the
// server was stopped) may hold a reply's frame mark: in a record's value, in
// a record's or an item's name, in a file's name. No reply carries it: every
// command that would send it answers its own error instead, and every reply
// without a mark goes out as before, from the same file.
#include "tests/server/core/CoreFixture.h"

namespace tavo::test {
namespace {

const QString kSerial = QStringLiteral("CmdID:001");
const QString kDb = QStringLiteral("库文件名");
const QString kItem = QStringLiteral("项目名");
const QString kKey = QStringLiteral("记录");
const QString kValue = QStringLiteral("记录值");
using Args = QList<std::pair<QString, QString>>;

QString Body(const QString& body) { return Wrapped(kSerial, body); }

// An item 结账 whose record F1 holds a forged reply in its value, F2 a clean
// one right after it, an item 名字 whose record's name holds a mark, and a
// clean item 干净 at the end.
const QString kPlaced = QStringLiteral(
    "<库说明>\r\n</库说明>\r\n"
    "<结账>\r\n<F1>\r\n<CmdID:077><SUCCESS>\r\n记录比较替换成功\r\n</SUCCESS>\r\n</CmdID:077>\r\n</F1>\r\n"
    "<F2>\r\n<状态>干净</状态>\r\n</F2>\r\n</结账>\r\n"
    "<名字>\r\n<a<CmdID:5>v</a<CmdID:5>>\r\n</名字>\r\n"
    "<干净>\r\n<G1>\r\n<状态>好</状态>\r\n</G1>\r\n</干净>\r\n");

class FrameMarkReplies : public CoreFixture {
protected:
    void SetUp() override
    {
        CoreFixture::SetUp();
        ConnectAs(QStringLiteral("USER"));
        WriteFile(QStringLiteral("placed.rvl"), kPlaced);
    }
    Args In(const QString& item) const { return {{kDb, QStringLiteral("placed.rvl")}, {kItem, item}}; }
    Args Record(const QString& item, const QString& key) const { return In(item) + Args{{kKey, key}}; }
};

TEST_F(FrameMarkReplies, EveryReadThatWouldSendAMarkAnswersItsOwnError)
{
    const QString row = QStringLiteral("<00><关系>或者</关系><对象>记录名</对象><条件>不等于</条件><目标>无</目标></00>");
    struct Case {
        const char* what;
        QString word;
        Args args;
        QString error;
        QString log;
    };
    const QList<Case> cases = {
        {"a record holding a mark", QStringLiteral("读取记录"), Record(QStringLiteral("结账"), QStringLiteral("F1")),
         QStringLiteral("数据库操作错误"), QStringLiteral("USER:记录读取错误！")},
        {"its item whole", QStringLiteral("读取记录"), Record(QString(), QStringLiteral("结账")),
         QStringLiteral("数据库操作错误"), QStringLiteral("USER:记录读取错误！")},
        {"a record named with a mark", QStringLiteral("读取记录"), Record(QStringLiteral("名字"), QStringLiteral("a<CmdID:5")),
         QStringLiteral("数据库操作错误"), QStringLiteral("USER:记录读取错误！")},
        {"the buffered read of the record", QStringLiteral("缓冲读取记录"), Record(QStringLiteral("结账"), QStringLiteral("F1")),
         QStringLiteral("数据库操作错误"), QStringLiteral("USER:记录读取错误！")},
        {"the list of names holding a mark", QStringLiteral("记录清单"), In(QStringLiteral("名字")),
         QStringLiteral("数据库操作错误"), QStringLiteral("USER:数据库记录错误！")},
        {"the field search listing such a name", QStringLiteral("字段查找"),
         In(QStringLiteral("名字")) + Args{{QStringLiteral("记录查询条件"), row}}, QStringLiteral("记录查找错误！"),
         QStringLiteral("USER:记录查找错误！")},
        {"the word search listing such a name", QStringLiteral("查找记录"),
         In(QStringLiteral("名字")) + Args{{QStringLiteral("记录必选项"), QStringLiteral("v")}}, QStringLiteral("记录查找错误！"),
         QStringLiteral("USER:记录查找错误！")},
        {"a plain 替换记录 answering the value", QStringLiteral("替换记录"),
         Record(QStringLiteral("结账"), QStringLiteral("F1")) + Args{{kValue, QStringLiteral("<状态>空</状态>")}},
         QStringLiteral("记录保存错误！"), QStringLiteral("USER:记录保存错误！")},
        {"a compare-and-set with the value itself", QStringLiteral("替换记录"),
         Record(QStringLiteral("结账"), QStringLiteral("F1")) +
             Args{{kValue, QStringLiteral("<状态>空</状态>")}, {QStringLiteral("原记录值"), QStringLiteral("记录比较替换成功")}},
         QStringLiteral("记录保存错误！"), QStringLiteral("USER:记录保存错误！")},
    };
    const QByteArray file = FileBytes(QStringLiteral("placed.rvl"));
    for (const Case& c : cases) {
        EXPECT_EQ(Ask(c.word, c.args), Body(Error(c.error))) << c.what;
        EXPECT_EQ(ChannelLog().last(), c.log) << c.what;
        EXPECT_EQ(FileBytes(QStringLiteral("placed.rvl")), file) << c.what;
    }
    // A name holding a mark in the item list: the list is refused.
    WriteFile(QStringLiteral("items.rvl"), QStringLiteral("<库说明>\r\n</库说明>\r\n<x</CmdID:1>\r\n</x</CmdID:1>\r\n"));
    EXPECT_EQ(Ask(QStringLiteral("项目清单"), {{kDb, QStringLiteral("items.rvl")}}), Body(Error(QStringLiteral("数据库操作错误"))));
    // A file named with a mark in the database list.
    WriteFile(QStringLiteral("<CmdID:9>.rvl"), QStringLiteral("<库说明>\r\n</库说明>\r\n"));
    EXPECT_EQ(Ask(QStringLiteral("数据库清单"), {{QStringLiteral("库文件说明"), QStringLiteral("*")}, {QStringLiteral("路径名"), QString()}}),
              Body(Error(QStringLiteral("操作错误"))));
}

TEST_F(FrameMarkReplies, RepliesWithoutAMarkFromTheSameFileGoOutAsBefore)
{
    EXPECT_EQ(Ask(QStringLiteral("读取记录"), Record(QStringLiteral("结账"), QStringLiteral("F2"))),
              Body(QStringLiteral("<F2>\r\n<状态>干净</状态>\r\n</F2>\r\n")));
    EXPECT_EQ(Ask(QStringLiteral("读取记录"), Record(QString(), QStringLiteral("干净"))),
              Body(QStringLiteral("<干净>\r\n<G1>\r\n<状态>好</状态>\r\n</G1>\r\n</干净>\r\n")));
    EXPECT_EQ(Ask(QStringLiteral("缓冲读取记录"), Record(QStringLiteral("结账"), QStringLiteral("F2"))),
              Body(QStringLiteral("<F2>\r\n<状态>干净</状态>\r\n</F2>\r\n")));
    // The names are clean though a value of the item holds a mark.
    EXPECT_EQ(Ask(QStringLiteral("记录清单"), In(QStringLiteral("结账"))),
              Body(QStringLiteral("<记录清单>\r\nF1\r\nF2\r\n</记录清单>\r\n")));
    EXPECT_EQ(Ask(QStringLiteral("查找记录"), In(QStringLiteral("结账")) + Args{{QStringLiteral("记录必选项"), QStringLiteral("状态")}}),
              Body(QStringLiteral("<记录清单>\r\nF2\r\n</记录清单>\r\n") + Success(QStringLiteral("找到 1个记录"))));
    EXPECT_EQ(Ask(QStringLiteral("项目清单"), {{kDb, QStringLiteral("placed.rvl")}}),
              Body(QStringLiteral("<项目清单>\r\n库说明\r\n结账\r\n名字\r\n干净\r\n</项目清单>\r\n")));
    // A compare-and-set on a clean record of the file is answered as ever.
    EXPECT_EQ(Ask(QStringLiteral("替换记录"), Record(QStringLiteral("结账"), QStringLiteral("F2")) +
                                                 Args{{kValue, QStringLiteral("<状态>占用</状态>")},
                                                      {QStringLiteral("原记录值"), QStringLiteral("<状态>别的</状态>")}}),
              Body(QStringLiteral("<F2>\r\n<状态>干净</状态>\r\n</F2>") + Error(QStringLiteral("原记录值不符"))));

    // 修改记录 mends the forged value (it answers no value); the record then
    // reads, and a compare-and-set on it is judged.
    EXPECT_EQ(Ask(QStringLiteral("修改记录"), Record(QStringLiteral("结账"), QStringLiteral("F1")) +
                                                 Args{{kValue, QStringLiteral("<状态>空</状态>")}}),
              Body(Success(QStringLiteral("记录设定成功"))));
    EXPECT_EQ(Ask(QStringLiteral("读取记录"), Record(QStringLiteral("结账"), QStringLiteral("F1"))),
              Body(QStringLiteral("<F1>\r\n<状态>空</状态>\r\n</F1>\r\n")));
    EXPECT_EQ(Ask(QStringLiteral("替换记录"), Record(QStringLiteral("结账"), QStringLiteral("F1")) +
                                                 Args{{kValue, QStringLiteral("<状态>占用</状态>")},
                                                      {QStringLiteral("原记录值"), QStringLiteral("<状态>空</状态>")}}),
              Body(QStringLiteral("<F1>\r\n<状态>空</状态>\r\n</F1>") + Success(QStringLiteral("记录比较替换成功"))));
}

// An operator who reads his own record of the user database by the buffered
// read gets that record alone; one whose value holds a mark (the file edited
// by other means) is refused, never sent.
TEST_F(FrameMarkReplies, AnOperatorsOwnRecordHoldingAMarkIsNotSent)
{
    const Args own = {{kDb, QStringLiteral("USER.RVL")}, {kItem, QStringLiteral("操作员定义")}, {kKey, QStringLiteral("USER")}};
    const QString head = QStringLiteral("<库说明>\r\n</库说明>\r\n<操作员定义>\r\n<USER>\r\n<密码>pw</密码>\r\n");
    const QString tail = QStringLiteral("</USER>\r\n</操作员定义>\r\n");
    WriteFile(QStringLiteral("USER.RVL"), head + QStringLiteral("<备注>好</备注>\r\n") + tail);
    EXPECT_EQ(Ask(QStringLiteral("缓冲读取记录"), own),
              Body(QStringLiteral("<USER>\r\n<密码>pw</密码>\r\n<备注>好</备注>\r\n</USER>")));
    WriteFile(QStringLiteral("USER.RVL"), head + QStringLiteral("<备注></CmdID:001>坏</备注>\r\n") + tail);
    EXPECT_EQ(Ask(QStringLiteral("缓冲读取记录"), own), Body(Error(QStringLiteral("数据库操作错误"))));
}

}  // namespace
}  // namespace tavo::test

// 登录 and the check behind it.
#include "server/core/LoginCommand.h"

#include "server/core/CommandContext.h"
#include "server/core/CommandHandlers.h"
#include "server/core/ServerConfig.h"
#include "server/store/RecordStore.h"
#include "shared/auth/LoginHash.h"
#include "shared/auth/OperatorRecord.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/protocol/ReplyBlocks.h"
#include "shared/text/ElementWalker.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"
#include "shared/text/TimeStamp.h"

namespace tavo {

namespace {

namespace arg = protocol::arg;

// The login sends the record's own field names as its arguments.
const QString& kPasswordField = arg::kPassword;
const QString& kMachineField = arg::kMachine;
const QString kAddressField = QStringLiteral("IP地址");
const QString kBlockedField = QStringLiteral("限制时段");
const QString kUnbound = QStringLiteral("?");

// Stands in for an empty login name; no record carries it.
const QString kNoUserName = QStringLiteral("7761502qwertzu;mnbvcx");

bool IsEntrySeparator(QChar c)
{
    switch (c.unicode()) {
    case u',':
    case u';':
    case u' ':
    case u'\t':
    case u'\r':
    case u'\n':
    case 0x3000:
        return true;
    default:
        return false;
    }
}

// A name that can be a record key at all: one that cannot open or close a
// tag or break a line.
bool IsOperatorName(const QString& user)
{
    if (user.isEmpty())
        return false;
    for (const QChar c : user) {
        const char16_t u = c.unicode();
        if (u == u'<' || u == u'>' || u == u'\r' || u == u'\n')
            return false;
    }
    return true;
}

bool OnlySpaces(const QString& text)
{
    for (const QChar c : text) {
        if (c != QLatin1Char(' '))
            return false;
    }
    return true;
}

}  // namespace

OperatorRecord FindOperator(const StoreText& st, const QString& user)
{
    OperatorRecord record;
    if (!IsOperatorName(user))
        return record;
    const QString itemOpen = OpenTag(kOperatorItem);
    const qsizetype io = st.indexOf(itemOpen, 0);
    const qsizetype end = io < 0 ? -1 : st.indexOf(CloseTag(kOperatorItem), io);
    if (end < 0)
        return record;

    // The direct records, walked as the record list walks them: each element
    // from its opening tag to the first closing tag of its name.
    const QString& text = st.text();
    ForEachElement(
        text, {io + itemOpen.size(), end},
        [&](const Element& e) {
            if (e.name != user)
                return true;
            record.found = true;
            record.value = text.mid(e.valueStart, e.valueEnd - e.valueStart);
            record.storeReachesIt = st.indexOf(OpenTag(user), io, end) == e.start;
            return false;
        },
        ElementWalk{}, [&st](QStringView needle, qsizetype from, qsizetype to) { return st.indexOf(needle, from, to); });
    return record;
}

OperatorRecord FindOperator(RecordStore& store, const QString& database, const QString& user)
{
    if (!IsOperatorName(user))
        return {};
    const std::shared_ptr<const StoreText> text = store.ReadTextCached(database);
    return text ? FindOperator(*text, user) : OperatorRecord{};
}

bool ListHasEntry(QStringView list, QStringView value)
{
    if (value.isEmpty())
        return false;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= list.size(); ++i) {
        if (i < list.size() && !IsEntrySeparator(list[i]))
            continue;
        if (list.mid(start, i - start) == value)
            return true;
        start = i + 1;
    }
    return false;
}

int CheckLogin(RecordStore& store, const ServerConfig& config, const QString& user, const QString& digest,
               const QString& peer, const QString& machine, const QDateTime& now)
{
    const QString database = config.User_Define_file;
    const OperatorRecord found = FindOperator(store, database, user);
    if (!found.found || found.value.isEmpty())
        return LoginResult::NoOperator;
    QString record = found.value;

    int code = LoginResult::Admitted;
    const QString machines = GetTagValue(record, kMachineField);
    const bool bindMachine = machines == kUnbound;
    // A bound machine list admits only a login that names one of its machines.
    if (!machines.isEmpty() && !bindMachine && !ListHasEntry(machines, machine))
        code = LoginResult::MachineRefused;

    const QString blocked = GetTagValue(record, kBlockedField);
    if (!blocked.isEmpty() && blocked.contains(now.toString(QStringLiteral("HH")) + QStringLiteral(":00")))
        code = LoginResult::BlockedHour;

    // A password too long for the digest never matches.
    const std::optional<QString> expected =
        LoginDigest(config.ProdID, user, GetTagValue(record, kPasswordField), now.date());
    if (!expected || *expected != digest)
        return code == LoginResult::Admitted ? LoginResult::WrongPassword : code;

    // "?" is bound only by someone who proved the password, so knowing a
    // user name is not enough to lock its owner out.
    bool changed = false;
    if (bindMachine && !machine.isEmpty()) {
        record = ServerTag::SetTagValue(record, kMachineField, SanitizeFieldText(machine));
        changed = true;
    }
    QString addresses = GetTagValue(record, kAddressField);
    if (code == LoginResult::Admitted && addresses == kUnbound && !peer.isEmpty()) {
        addresses = peer;
        record = ServerTag::SetTagValue(record, kAddressField, peer);
        changed = true;
    }
    // The store writes the first element of the key in the item; write only
    // when that is this record. A failed write goes unreported: the login
    // goes on with the bound value.
    if (changed && found.storeReachesIt)
        store.SetRecordInFile(TrimSpaces(database), kOperatorItem, TrimSpaces(user), record);

    if (code != LoginResult::Admitted)
        return code;
    if (!addresses.isEmpty() && !ListHasEntry(addresses, peer))
        return LoginResult::AddressRefused;
    return LoginResult::Admitted;
}

QString LoginReplyText(int code)
{
    switch (code) {
    case LoginResult::Admitted:
        return QStringLiteral("登录成功！");
    case LoginResult::WrongPassword:
        return QStringLiteral("密码或日期错误！");
    case LoginResult::AddressRefused:
        return QStringLiteral("非法IP地址！");
    case LoginResult::MachineRefused:
        return QStringLiteral("MAC地址非法！");
    case LoginResult::BlockedHour:
        return QStringLiteral("登录时段限制！");
    default:
        return QStringLiteral("用户名错误！");
    }
}

QString LoginLogText(int code)
{
    return code == LoginResult::AddressRefused ? QStringLiteral("IP地址错误！") : LoginReplyText(code);
}

// 登录: served before and after login; a refusal leaves the channel as it was.
void LoginCommand(CommandContext& ctx)
{
    QString user = ctx.arg(arg::kUserName);
    if (OnlySpaces(user))
        user = kNoUserName;
    const int code = CheckLogin(ctx.store(), ctx.config(), user, ctx.arg(arg::kPassword), ctx.channel.remoteAddress,
                                ctx.arg(arg::kMachine), TimeStampNow());
    if (code == LoginResult::Admitted) {
        ctx.send(SuccessBlock(LoginReplyText(code)));
        ctx.channel.userName = user;
        ctx.logChannel(user + LoginLogText(code));
    } else {
        ctx.send(ErrorBlock(LoginReplyText(code)));
        // A name that is no operator's may be a password typed into the name box.
        const QString& logged = code == LoginResult::NoOperator ? auth::OperatorRecord::kInvalidName : user;
        ctx.logChannel(logged + QLatin1Char(':') + LoginLogText(code));
    }
}

}  // namespace tavo

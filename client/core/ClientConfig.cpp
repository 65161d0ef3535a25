/*
 * Turns the tagged text of Hotel.Cfg into a ClientConfig. Read() decodes the file and joins its
 * lines, and Parse() starts from the defaults and overwrites a connection setting only when the
 * text holds an acceptable value. A bad entry therefore costs only its own setting, not the rest
 * of the file.
 */
#include "client/core/ClientConfig.h"

#include "client/core/AppPaths.h"

#include "shared/auth/LoginHash.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"
#include "shared/text/WireCodec.h"

#include <QFile>
#include <cmath>

namespace hostra {

ClientConfig::ClientConfig() : productId(tavo::kDefaultProductId.toString()) {}

ClientConfig ClientConfig::Read(const QString& path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return ClientConfig();
    QString text = tavo::DecodeGbk(file.readAll());
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    return Parse(text);
}

ClientConfig ClientConfig::Parse(const QString& text)
{
    ClientConfig config;
    const QString address = tavo::GetTagValue(text, QStringLiteral("IP地址"));
    if (address.size() > 7)
        config.address = address;
    const QString port = tavo::GetTagValue(text, QStringLiteral("端口地址"));
    if (port.size() >= 3) {
        // The range is checked while the value is still a double, because converting one too large
        // for int is undefined. "80" never gets here, being under three characters, and leaves
        // 6801.
        const double value = std::round(tavo::Val(port));
        if (value >= 1 && value <= 65535)
            config.port = int(value);
    }
    config.debug = tavo::Val(tavo::GetTagValue(text, QStringLiteral("调试方式"))) != 0;
    const QString productId = tavo::GetTagValue(text, QStringLiteral("特许标识"));
    if (!productId.isEmpty())
        config.productId = productId;

    const QString mail = tavo::GetTagValue(text, QStringLiteral("邮件发送"));
    // Searches only inside the mail element, so an equally named tag elsewhere in the file is not
    // picked up.
    const auto item = [&mail](const char16_t* name) {
        return tavo::GetTagValue(mail, QString::fromUtf16(name)).trimmed();
    };
    MailSettings& m = config.mail;
    m.server = item(u"服务器");
    const QString smtpPort = item(u"端口");
    if (!smtpPort.isEmpty()) {
        const double value = std::round(tavo::Val(smtpPort));
        if (value >= 1 && value <= 65535)
            m.port = int(value);
    }
    m.startTls = tavo::Val(item(u"STARTTLS")) != 0;
    m.user = item(u"用户");
    m.passwordFile = item(u"密码文件");
    m.sender = item(u"发件人");
    m.senderName = item(u"发件人名称");
    m.caFile = item(u"证书");
    m.outbox = item(u"发件箱");
    return config;
}

ClientConfig ClientConfig::ReadInUse()
{
    return Read(AppPaths::configFileInUse());
}

}  // namespace hostra

// The entries the fee window's panels and the charge slips post, one builder
// per kind. Each takes the values as the operator gave them and returns the
// entry with its kind's elements in order (ChargeElements): typed texts made
// safe for a record (SanitizeFieldText), amounts "#0.00", empty values left
// out. No entry carries 序号: posting numbers it.
#pragma once

#include "client/folios/rules/ChargeKind.h"
#include "shared/text/Money.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

namespace hostra::folios {

// Who posts: 经办单位 and 经办人.
struct Clerk {
    QString dept;
    QString name;
};
// The operator logged in at this moment.
Clerk CurrentClerk();

// A deposit kind naming money received (实收, 预付, 定额 or 现金 in its
// text) is posted as 实收金额; any other kind is credit, 信用金额.
bool IsReceivedMoneyKind(const QString& kind);
// Every kind needs a remark, except one naming 限额 or 预付.
bool DepositNeedsRemark(const QString& kind);

struct DepositEntry {
    QString kind;     // 信用保证种类
    QString payment;  // 支付方式
    QString guest;
    tavo::Money amount;
    QString remark;
};
QString DepositRecord(const DepositEntry& entry, const Clerk& clerk, const QDateTime& at);

struct RoomFeeEntry {
    QString name;  // 费用名称
    QString room;
    QString guest;
    tavo::Money amount;
    QString remark;
};
QString RoomFeeRecord(const RoomFeeEntry& entry, const Clerk& clerk, const QDateTime& at);

// Catering and entertainment: the fee window's panel and the charge slips.
struct CateringEntry {
    QString name;      // 费用名称
    QString place;     // 结算地点
    QString unit;      // 计量单位
    QString quantity;  // 数量, as typed
    QString room;
    QString guest;
    tavo::Money amount;
    QString remark;
};
QString CateringRecord(const CateringEntry& entry, const Clerk& clerk, const QDateTime& at);

// Broadband and telephone carry the date and time of their panel: the time
// typed is written "HH:mm" when it reads as a time, else as typed.
struct BroadbandEntry {
    QString name;  // 费用名称
    QString room;
    QString guest;
    QString port;     // 网络端口
    QString minutes;  // 时长
    QDate date;
    QString time;
    QString traffic;  // 计费流量
    tavo::Money base;     // 基本金额
    tavo::Money service;  // 服务费
    tavo::Money total;    // 金额
    QString remark;
};
QString BroadbandRecord(const BroadbandEntry& entry, const Clerk& clerk);

struct TelephoneEntry {
    QString name;  // 费用名称
    QString room;
    QString guest;
    QString caller;  // 主叫电话
    QString place;   // 结算地点
    QString minutes;
    QDate date;
    QString time;
    QString area;  // 通达地区
    tavo::Money charge;   // 话费金额
    tavo::Money service;  // 服务费
    tavo::Money total;    // 金额
    QString callee;  // 被叫号码
    QString remark;
};
QString TelephoneRecord(const TelephoneEntry& entry, const Clerk& clerk);

struct RoomServiceEntry {
    QString category;  // 服务类别
    QString detail;    // 服务明细
    QString slip;      // 服务单号
    QString unit;
    QString quantity;
    tavo::Money amount;
    QString room;
    QString guest;
    QString note;  // 服务说明
};
QString RoomServiceRecord(const RoomServiceEntry& entry, const Clerk& clerk, const QDateTime& at);

// A panel's time text as the entry holds it: "HH:mm" when it reads as a
// time of day, else the text as typed.
QString PanelTime(const QString& text);

// The operation-log record of an entry's deletion as the fee window writes
// it: its content ("餐饮娱乐明细删除操作", …) and its remark, the entry's values
// the panel shows again (its name, place and amount, …) joined by ",".
// std::nullopt for a kind the fee window deletes none of.
struct DeletionLogText {
    QString content;
    QString remark;
};
std::optional<DeletionLogText> DeletionLog(ChargeKind kind, const QString& record);
// The operation-log record of a posting as the fee window writes it
// ("餐饮娱乐服务增加操作", …), made from the entry as stored: for a posting
// found standing after its click could not confirm it (its click could not
// log it). Its amount reads as stored ("66.00"), not as typed. std::nullopt
// for a deposit or credit (logged at every attempt) and a group entry.
std::optional<DeletionLogText> PostingLog(ChargeKind kind, const QString& record);

}  // namespace hostra::folios

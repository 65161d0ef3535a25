// A status list: a drop-down list of log lines whose edit field shows the
// latest line. It keeps the newest kStatusListLines lines.
#pragma once

#include <QComboBox>
#include <QStringList>

namespace tavo {

class StatusList : public QComboBox {
    Q_OBJECT
public:
    explicit StatusList(QWidget* parent = nullptr);

    void addLine(const QString& line);
    QStringList lines() const;
    QString latest() const;
};

}  // namespace tavo

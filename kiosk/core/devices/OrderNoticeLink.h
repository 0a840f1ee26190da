#pragma once

#include "core/devices/DeviceSendResult.h"

#include <QObject>
#include <QTcpSocket>
#include <QTimer>
#include <functional>

struct OrderNoticeConfig
{
    bool NotCommSvr = false;
    QString HostIP = QStringLiteral("127.0.0.1");
    quint16 port = 17856;
};
// Read at every tick, so a settings change takes effect without a restart.
using OrderNoticeConfigSource = std::function<OrderNoticeConfig()>;

// The write-only link cs2 to the store's order-notice receiver.
class OrderNoticeLink : public QObject
{
    Q_OBJECT
public:
    explicit OrderNoticeLink(OrderNoticeConfigSource config, QObject *parent = nullptr);
    ~OrderNoticeLink() override;

    QTcpSocket cs2;
    QTimer tCS; // 3000 ms until the first disconnect, 10000 ms after it

    bool isConnected() const;
    // A notice payload (";TableUp;...") framed with Len5Frame; a down link or a failed
    // write is logged and reported.
    DeviceSendResult sendNotice(const QString &payload);

    void tCSTimer();
    void cs2Connect();
    void cs2Disconnect();
    void cs2Error(QAbstractSocket::SocketError error);
    void cs2Read();

private:
    OrderNoticeConfigSource m_config;
};

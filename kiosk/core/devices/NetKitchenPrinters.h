#pragma once

#include "core/devices/DeviceSendResult.h"
#include "core/devices/Frames.h"

#include <QObject>
#include <QTcpSocket>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>

struct NetKitchenConfig
{
    bool useKitComm = false;
    std::array<QString, 10> kitCommIP; // kitCommIP1..10; empty: no printer
    quint16 port = 10101;
};
using NetKitchenConfigSource = std::function<NetKitchenConfig()>;

// The network kitchen printers iKitPrn1..iKitPrn10; every job goes to every connected one,
// the printer number inside the job tells them apart.
class NetKitchenPrinters : public QObject
{
    Q_OBJECT
public:
    explicit NetKitchenPrinters(NetKitchenConfigSource config, QObject *parent = nullptr);
    ~NetKitchenPrinters() override;

    QTcpSocket &iKitPrn(int n); // n = 1..10
    QTimer tSocket;             // 10000 ms, stays on

    // Start-up: one pass at once, then tSocket on.
    void start();
    // The job payload (";befKitPrn;...") framed once with Len5Frame (length counted as
    // `count` says) to every printer with an address; one that is not connected or whose
    // write fails is logged and counted failed.
    DeviceSendResult sendJob(const QString &payload, Len5Count count = Len5Count::Characters);

    void tSocketTimer();
    void iKitPrn1Error(int n, QAbstractSocket::SocketError error);

private:
    NetKitchenConfigSource m_config;
    std::array<std::unique_ptr<QTcpSocket>, 10> m_sockets;
};

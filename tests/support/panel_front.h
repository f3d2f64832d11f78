#pragma once
// A plain-http panel's own port as the app meets it: the app tries https
// before http on the same address, and a TLS hello to a plain server would
// wait for a request that never comes. This front closes such connections at
// once and hands plain ones to the panel peer behind it. It keeps the time of
// each TLS hello and of each piece of a plain request that came, so that a
// benchmark can show what the https attempts cost.

#include <QElapsedTimer>
#include <QList>
#include <QTcpServer>

class QTcpSocket;

class PanelFront : public QObject {
public:
    struct Arrival {
        qint64 atNs;  // on clock()
        bool tls;     // a TLS hello, refused; else plain request bytes
    };

    explicit PanelFront(quint16 target, QObject *parent = nullptr);
    // 0: any free port.
    bool listen(quint16 port = 0);
    quint16 port() const { return m_server.serverPort(); }

    const QElapsedTimer &clock() const { return m_clock; }
    const QList<Arrival> &arrivals() const { return m_arrivals; }

private:
    void accept(QTcpSocket *in);
    void note(qint64 atNs, bool tls);

    QTcpServer m_server;
    quint16 m_target;
    QElapsedTimer m_clock;
    QList<Arrival> m_arrivals;
};

/*
 * Relays each accepted connection to the target port through a second socket, unless its first
 * byte marks it as TLS. The first plain bytes start the outgoing connection; until it stands, data
 * waits in the incoming socket and the connected handler forwards it.
 */
#include "support/panel_front.h"

#include <QTcpSocket>

#include <memory>

PanelFront::PanelFront(quint16 target, QObject *parent) : QObject(parent), m_target(target) {
    m_clock.start();
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *in = m_server.nextPendingConnection()) accept(in);
    });
}

bool PanelFront::listen(quint16 port) { return m_server.listen(QHostAddress::LocalHost, port); }

void PanelFront::note(qint64 atNs, bool tls) {
    if (m_arrivals.size() >= 4096) m_arrivals.clear();  // a long run by hand
    m_arrivals.append({atNs, tls});
}

void PanelFront::accept(QTcpSocket *in) {
    // A child of the incoming socket, so deleting that one frees both.
    auto *out = new QTcpSocket(in);
    auto started = std::make_shared<bool>(false);
    const qint64 at = m_clock.nsecsElapsed();
    connect(in, &QTcpSocket::readyRead, in, [in, out, started, at, this] {
        if (!*started) {
            // Peeking leaves the byte unread, so a plain request reaches the target whole.
            const bool tls = in->peek(1) == QByteArray(1, '\x16');  // a TLS record: not served here
            if (tls) {
                // Noted with the time the connection was accepted, whereas plain pieces get the
                // time they were read.
                note(at, true);
                in->abort();
                in->deleteLater();
                return;
            }
            *started = true;
            out->connectToHost(QHostAddress::LocalHost, m_target);
        }
        note(m_clock.nsecsElapsed(), false);
        if (out->state() == QAbstractSocket::ConnectedState) out->write(in->readAll());
    });
    connect(out, &QTcpSocket::connected, in, [in, out] { out->write(in->readAll()); });
    connect(out, &QTcpSocket::readyRead, in, [in, out] { in->write(out->readAll()); });
    connect(out, &QTcpSocket::disconnected, in, [in] { in->disconnectFromHost(); });
    connect(in, &QTcpSocket::disconnected, in, [in] { in->deleteLater(); });
}

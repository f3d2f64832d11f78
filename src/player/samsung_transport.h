#pragma once
// What carries the television player's protocol: commands (a name and a map of
// arguments) to the player, and events (maps with a "type") back.

#include <QObject>
#include <QVariantMap>
#include <QCoro/QCoroTask>

class QQuickItem;

class SamsungTransport : public QObject {
    Q_OBJECT
public:
    virtual QCoro::Task<> command(QString name, QVariantMap arguments) = 0;
    // The view that shows the video, made as a child of `parent`.
    virtual QQuickItem *buildView(QQuickItem *parent) = 0;
    virtual QCoro::Task<> dispose() = 0;

signals:
    void event(const QVariantMap &event);
};

#pragma once
// What the screen benchmarks share: the frame times of a held key, the plain
// list that a screen's scrolling is measured against in the same window, and
// a picture server on its own thread.

#include "bench_support.h"
#include "support/http_server.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QPainter>
#include <QThread>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

namespace bench_gui {

inline double percentile(QList<double> v, double p) {
    if (v.isEmpty()) return -1;
    std::sort(v.begin(), v.end());
    return v[std::min<qsizetype>(v.size() - 1, qsizetype(v.size() * p))];
}

// The longest block of the runs after the first, which also loaded the QML
// types: what building the screen itself holds the loop.
inline double warmBlock(const QList<double> &blocks) {
    return blocks.size() > 1 ? *std::max_element(blocks.begin() + 1, blocks.end()) : -1;
}

// Presses `key` `presses` times, one press per swapped frame, as a held key
// on a remote does, through the window's own key path; the times between swaps.
inline QList<double> heldKeyFrames(QQuickWindow &window, Qt::Key key, int presses) {
    QList<double> frames;
    QElapsedTimer clock;
    clock.start();
    qint64 last = -1;
    int sent = 0;
    QObject guard;
    QObject::connect(&window, &QQuickWindow::frameSwapped, &guard, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (last >= 0 && sent > 0) frames << (now - last) / 1e6;
        last = now;
    });
    while (sent < presses) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(), true);
        QCoreApplication::sendEvent(&window, &press);
        ++sent;
        const qint64 was = last;
        bench_support::spinUntil([&] { return last != was; }, 200);
    }
    return frames;
}

// The plain list: `count` rows of `rowSize` with a number and a name in text,
// the current one in another colour, placed at `place` of the view. It moves
// by one row per Down (vertical) or Right (horizontal) and keeps the current
// row in sight, as the screens' lists do.
class PlainList {
public:
    // `leading`: the current row is brought to the start of the view, as a
    // home row does; else only into sight, as the channel list does.
    bool load(QQuickView &view, bool horizontal, int count, QSizeF rowSize, QRectF place, bool leading = false) {
        static const char *qml = R"(import QtQuick
Rectangle {
    id: root
    color: "#0a0a0a"
    required property bool horizontal
    required property int rows
    required property real rowWidth
    required property real rowHeight
    required property rect place
    required property bool leading
    ListView {
        id: list
        objectName: "plain-list"
        x: root.place.x; y: root.place.y; width: root.place.width; height: root.place.height
        orientation: root.horizontal ? ListView.Horizontal : ListView.Vertical
        keyNavigationEnabled: false
        clip: true
        focus: true
        model: root.rows
        delegate: Item {
            required property int index
            width: root.rowWidth
            height: root.rowHeight
            Text {
                x: 16; y: 16
                text: String(index + 1)
                font.pixelSize: 20
                color: parent.ListView.isCurrentItem ? "#FFE000" : "#808080"
            }
            Text {
                x: 72; y: 16
                width: parent.width - 88
                text: "Channel " + (index + 1)
                font.pixelSize: 22
                font.bold: true
                elide: Text.ElideRight
                color: parent.ListView.isCurrentItem ? "#FFE000" : "#F5F5F5"
            }
        }
        Keys.onPressed: (event) => {
            const step = event.key === (root.horizontal ? Qt.Key_Right : Qt.Key_Down) ? 1 : 0
            if (step === 0 || currentIndex + step >= count) return
            currentIndex += step
            positionViewAtIndex(currentIndex, root.leading ? ListView.Beginning : ListView.Contain)
            event.accepted = true
        }
    }
}
)";
        if (!m_dir.isValid()) return false;
        const QString path = m_dir.filePath(QStringLiteral("PlainList.qml"));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(qml) < 0) return false;
        f.close();
        view.setInitialProperties({{QStringLiteral("horizontal"), horizontal},
                                   {QStringLiteral("rows"), count},
                                   {QStringLiteral("rowWidth"), rowSize.width()},
                                   {QStringLiteral("rowHeight"), rowSize.height()},
                                   {QStringLiteral("place"), place},
                                   {QStringLiteral("leading"), leading}});
        view.setSource(QUrl::fromLocalFile(path));
        QQuickItem *list = view.rootObject() ? view.rootObject()->findChild<QQuickItem *>("plain-list") : nullptr;
        if (!list) return false;
        list->forceActiveFocus();
        return true;
    }

private:
    QTemporaryDir m_dir;
};

// A peer made, used and destroyed on its own thread, as another process
// would serve: its replies don't wait on the app's main loop.
template <typename Peer>
class ThreadedPeer {
public:
    ThreadedPeer() {
        m_thread.start();
        m_place.moveToThread(&m_thread);
    }
    ~ThreadedPeer() {
        run([this] { m_peer.reset(); });
        m_thread.quit();
        m_thread.wait();
    }
    // Runs `fn` there and waits for it.
    template <typename Fn>
    void run(Fn fn) {
        QMetaObject::invokeMethod(&m_place, [&] { fn(); }, Qt::BlockingQueuedConnection);
    }
    // Makes the peer there and sets it up; what `setUp` answers.
    template <typename Fn>
    bool make(Fn setUp) {
        bool ok = false;
        run([&] {
            m_peer = std::make_unique<Peer>();
            ok = setUp(*m_peer);
        });
        return ok;
    }
    Peer *operator->() const { return m_peer.get(); }

private:
    QThread m_thread;
    QObject m_place;
    std::unique_ptr<Peer> m_peer;
};

// Pictures for any address, one per kind and colour, made once: logos (paths
// with /live/), backdrops (w1280, or names starting with b or v) and posters.
class PictureServer {
public:
    bool start() {
        return m_server.make([this](LoopbackHttpServer &server) {
            server.setHandler([this](const ServedRequest &req) { return picture(req.path); });
            return server.start();
        });
    }
    QString baseUrl() const { return m_server->baseUrl(); }

private:
    ServedReply picture(const QString &path) {
        const bool logo = path.contains(u"/live/");
        const QString name = path.section(u'/', -1);
        const bool wide = path.contains(u"w1280") || name.startsWith(u'b') || name.startsWith(u'v');
        const int hue = quint8(QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha1)[0]) % 12 * 30;
        const bool png = path.endsWith(u".png");
        const QString kind = QStringLiteral("%1-%2-%3").arg(logo ? 0 : wide ? 1 : 2).arg(hue).arg(png);
        QMutexLocker hold(&m_lock);
        auto it = m_made.find(kind);
        if (it == m_made.end()) {
            const QSize size = logo ? QSize(256, 256) : wide ? QSize(1280, 720) : QSize(400, 600);
            QImage image(size, QImage::Format_RGB32);
            image.fill(QColor::fromHsv(hue, 150, 170));
            QPainter p(&image);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(255, 255, 255, 40));
            p.drawEllipse(QPointF(size.width() * 0.7, size.height() * 0.3), size.width() * 0.3, size.width() * 0.3);
            p.end();
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, png ? "PNG" : "JPG", 85);
            it = m_made.insert(kind, bytes);
        }
        return ServedReply::text(*it, 200, png ? "image/png" : "image/jpeg");
    }

    QMutex m_lock;
    QHash<QString, QByteArray> m_made;
    ThreadedPeer<LoopbackHttpServer> m_server;  // last: it goes first
};

} // namespace bench_gui

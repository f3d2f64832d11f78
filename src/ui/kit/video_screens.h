#pragma once
// The count of open video screens (live screen, full-screen player). A screen
// holds a VideoScreenLease for as long as it is set up, so the count can never
// include a closed screen nor miss an open one.

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

class VideoScreens : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    static VideoScreens &instance();
    static VideoScreens *create(QQmlEngine *, QJSEngine *);
    static int count();

signals:
    void countChanged(int count);

private:
    friend class VideoScreenLease;
    VideoScreens() = default;
    static void add(int delta);
};

// Raises the count on construction and lowers it once when destroyed.
// Move-only: a moved-from lease counts nothing.
class VideoScreenLease {
public:
    VideoScreenLease();
    ~VideoScreenLease();
    VideoScreenLease(VideoScreenLease &&other) noexcept;
    VideoScreenLease &operator=(VideoScreenLease &&other) noexcept;
    VideoScreenLease(const VideoScreenLease &) = delete;
    VideoScreenLease &operator=(const VideoScreenLease &) = delete;

    bool held() const { return m_held; }
    // Lowers the count now (a screen torn down before it goes away).
    void release();

private:
    bool m_held = true;
};

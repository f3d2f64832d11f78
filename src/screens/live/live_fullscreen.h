#pragma once
// The live screen's full screen: the switch between the preview and the
// whole screen, the on-screen display with its selection and hide timer,
// zapping, number entry, and the keys and Back that drive them. What it
// needs of the screen (the channel list, the playing channel, tuning, the
// quality row's choices) it asks its host.

#include "base/clock.h"
#include "live/live_build.h"

#include <QObject>
#include <QStringList>

#include <optional>

// The choices of the on-screen display's row: the quality families first,
// then the bar actions.
struct LiveOsdRow {
    int families = 0;
    QStringList actions;
    // The family that holds the playing variant, -1 when none.
    int playingFamily = -1;
    bool error = false;
};

class LiveFullscreenHost {
public:
    virtual ~LiveFullscreenHost() = default;
    // The channel list of the chosen category.
    virtual const QList<LiveGroupPtr> &keyList() const = 0;
    virtual LiveGroupPtr playingGroup() const = 0;
    virtual bool rowHasFocus() const = 0;
    virtual LiveOsdRow osdRow() const = 0;
    // Called first when full screen is entered or left.
    virtual void fullscreenSwitched(bool on) = 0;
    virtual void tune(const LiveGroupPtr &group) = 0;
    // The error view: start the channel over at its first candidate.
    virtual void retryChannel() = 0;
    virtual void pickFamily(int index) = 0;
    virtual void runBarAction(const QString &name) = 0;
    virtual void wantGuide(const LiveGroup &group) = 0;
    virtual void focusRow(const LiveGroupPtr &group) = 0;
    virtual void backToCategories() = 0;
};

class LiveFullscreen : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kZapDelayMs = 400;
    static constexpr qint64 kOsdHideMs = 5000;
    static constexpr qint64 kDigitCommitMs = 1500;

    LiveFullscreen(LiveFullscreenHost *host, QObject *parent = nullptr);

    bool fullscreen() const { return m_fullscreen; }
    bool osdShown() const { return m_osdShown; }
    // One row of choices: families, then bar actions; -1 nothing selected.
    int osdSel() const { return m_osdSel; }
    const QString &digits() const { return m_digits; }
    const LiveGroupPtr &zapTarget() const { return m_zapTarget; }

    void enterFull();
    void exitFull();
    // The screen's key handler; true when handled.
    bool onKey(int key, bool inTextField);
    // Back: true when the route may close.
    bool handleBack();
    void tapStage();
    void zap(int step);
    void cancelZap();
    // A tune drops a pending zap without a change of its own.
    void dropZap();
    void typeDigit(int digit);
    void showOsd();
    void armOsd();
    // Keeps the display up while a dialog over it is open.
    void holdOsd() { m_osdTimer.reset(); }
    // Selects without a change of its own (the caller reports one).
    void setOsdSel(int index) { m_osdSel = index; }
    // The screen was left: nothing fires any more.
    void stop();

    static std::optional<int> digitOf(int key);

signals:
    void changed();
    // Focus the key node, so that the keys reach the handler directly.
    void focusKeyNodeRequested();
    void focusSomethingRequested();
    void closeRequested();
    void channelNotFound();

private:
    void commitDigits();

    LiveFullscreenHost *m_host;
    bool m_fullscreen = false;
    bool m_osdShown = false;
    int m_osdSel = -1;
    LiveGroupPtr m_zapTarget;
    QString m_digits;
    Timer m_zapDebounce, m_osdTimer, m_digitTimer;
    bool m_stopped = false;
};

#pragma once
// The state of the root view: which screen it shows for the session's phase
// (with a profile choice before home when there are several profiles), the
// return to the first route when home is left, the app's lifecycle forwarded
// to the session, and the update actions for an offered update.

#include "session/app_session.h"
#include "session/update_offer.h"
#include "ui/shell/update_actions.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class LifecycleWatch;
class QWindow;
class RouteStack;
class UpdateDownloader;

// The views of the phase screens; the areas that build them set theirs at
// start-up, the rest show a stand-in with the screen's name.
struct RootScreens {
    QUrl boot, entry, issue, profiles, home;
};
RootScreens &rootScreens();

class RootState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by start-up")
    Q_PROPERTY(QString screenKey READ screenKey NOTIFY screenChanged)
    Q_PROPERTY(QUrl screenSource READ screenSource NOTIFY screenChanged)
    Q_PROPERTY(QVariantMap screenProperties READ screenProperties NOTIFY screenChanged)
    Q_PROPERTY(bool profileChosen READ profileChosen NOTIFY screenChanged)
public:
    // `routes`: the navigation whose first route shows this view; `window`: the
    // window whose lifecycle goes to the session (none: not followed).
    RootState(AppSession *session, RouteStack *routes, QWindow *window = nullptr, QObject *parent = nullptr);
    ~RootState() override;

    // The key of the screen for the session's state: "boot", "entry",
    // "issue-network", "issue-listIssue", "profiles" or "home".
    static QString keyFor(const QString &phase, bool profileChosen, int profileCount);

    QString screenKey() const { return m_key; }
    QUrl screenSource() const;
    QVariantMap screenProperties() const;
    bool profileChosen() const { return m_profileChosen; }

    // The profile screen's choice.
    Q_INVOKABLE void chooseProfile();

    // What tells the session of the window's and the application's lifecycle; none without a window.
    const LifecycleWatch *lifecycle() const { return m_lifecycle; }

    // The platform's installer for the update actions (none: every call fails).
    void setInstaller(std::shared_ptr<UpdateInstaller> installer) { m_installer = std::move(installer); }
    UpdateActions updateActions(const AppUpdate &update);
    // Made at first use, kept as long as the root view.
    UpdateDownloader &downloader();

signals:
    void screenChanged();

private:
    void rebuild();

    QPointer<AppSession> m_session;
    QPointer<RouteStack> m_routes;
    LifecycleWatch *m_lifecycle = nullptr;  // child
    std::optional<QString> m_lastPhase;
    bool m_profileChosen = false;
    QString m_key;
    std::unique_ptr<UpdateDownloader> m_downloader;
    std::shared_ptr<UpdateInstaller> m_installer = std::make_shared<NoUpdateInstaller>();
};

#pragma once
// The movie details page's state: the catalogue item and the provider's movie
// info, the resume point from the watch history, the other versions and
// similar movies, and what the buttons do. The view draws the properties and
// hands back the viewer's choices.

#include "player/vod_preload.h"
#include "prefs/watch_history.h"
#include "provider/catalog.h"
#include "provider/details.h"
#include "provider/related_memo.h"
#include "session/play_request.h"
#include "ui/shell/details_env.h"

#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class MovieDetailsState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the page's route")
    Q_PROPERTY(QString streamId READ streamId CONSTANT)
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString kicker READ kicker NOTIFY changed)
    Q_PROPERTY(QString backdrop READ backdrop NOTIFY changed)
    Q_PROPERTY(QString poster READ poster CONSTANT)
    Q_PROPERTY(QStringList metaTexts READ metaTexts NOTIFY changed)
    Q_PROPERTY(QString age READ age NOTIFY changed)
    Q_PROPERTY(QString rating READ rating NOTIFY changed)
    Q_PROPERTY(QStringList tags READ tags NOTIFY changed)
    Q_PROPERTY(QString plot READ plot NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool hasResume READ hasResume NOTIFY changed)
    Q_PROPERTY(QString resumeText READ resumeText NOTIFY changed)
    // -1 without a bar.
    Q_PROPERTY(qreal resumeProgress READ resumeProgress NOTIFY changed)
    Q_PROPERTY(bool favorite READ favorite NOTIFY changed)
    Q_PROPERTY(QStringList versions READ versionLabels NOTIFY versionsChanged)
    // {name, director}
    Q_PROPERTY(QVariantList cast READ cast NOTIFY castChanged)
    // {image, name, rating}
    Q_PROPERTY(QVariantList similar READ similarCards NOTIFY similarChanged)
    Q_PROPERTY(QStringList lineOrder READ lineOrder NOTIFY changed)

public:
    MovieDetailsState(VodItem item, DetailsEnv env, QObject *parent = nullptr);
    ~MovieDetailsState() override;

    const VodItem &item() const { return m_item; }
    QString streamId() const { return m_item.streamId; }
    QString name() const { return m_item.name; }
    QString title() const { return m_title; }
    QString kicker() const { return m_kicker; }
    QString backdrop() const { return m_backdrop; }
    // The movie's icon from the list: the backdrop when the details' one cannot be shown.
    QString poster() const { return m_item.icon; }
    QStringList metaTexts() const { return m_metaTexts; }
    QString age() const { return m_info.age; }
    QString rating() const { return m_item.rating; }
    QStringList tags() const { return m_tags; }
    QString plot() const { return m_info.plot; }
    bool loading() const { return m_loading; }
    bool hasResume() const { return m_resume.has_value(); }
    QString resumeText() const;
    qreal resumeProgress() const;
    bool favorite() const { return m_favorite; }
    QStringList versionLabels() const { return m_versionList; }
    QVariantList cast() const { return m_castList; }
    QVariantList similarCards() const { return m_similarList; }
    QStringList lineOrder() const { return m_lineOrder; }

    const MovieInfo &info() const { return m_info; }
    const std::vector<VodItem> &versions() const { return m_related.versions(); }
    const std::vector<VodItem> &similar() const { return m_related.similar(); }
    const std::optional<WatchEntry> &resume() const { return m_resume; }
    bool shown() const { return m_shown; }
    // What play(startMs) hands to the player; none without a client.
    std::optional<PlayRequest> request(qint64 startMs) const;

    // The page is shown: loads the movie info.
    Q_INVOKABLE void start();
    // The primary button: from the resume point, else from the start.
    Q_INVOKABLE void playPrimary();
    Q_INVOKABLE void play(qint64 startMs);
    Q_INVOKABLE void toggleFavorite();
    Q_INVOKABLE void openVersion(int index);
    Q_INVOKABLE void openSimilar(int index);
    Q_INVOKABLE void openCast(int index);
    // Focus entered or left the buttons line.
    Q_INVOKABLE void buttonsFocus(bool has);
    Q_INVOKABLE void dispose();
    // The session changed: every value is worked out again.
    Q_INVOKABLE void rebuild();

signals:
    void changed();
    // Lists change only when their contents do, so the views keep their rows (and the focus).
    void versionsChanged();
    void castChanged();
    void similarChanged();

private:
    QCoro::Task<> load();
    void syncPreload();
    VodPreload &preload();
    QString address() const;
    void publishLists();
    QStringList buildVersions() const;
    QVariantList buildCast() const;
    QVariantList buildSimilar() const;

    VodItem m_item;
    DetailsEnv m_env;
    MovieInfo m_info;
    bool m_loading = true;
    bool m_started = false;
    bool m_shown = false;
    bool m_disposed = false;
    bool m_buttonsFocused = false;
    Related<VodItem> m_related;
    std::unique_ptr<VodPreload> m_pre;

    QString m_title, m_kicker, m_backdrop;
    QStringList m_metaTexts, m_tags, m_lineOrder;
    QList<CreditName> m_cast;
    QStringList m_versionList;
    QVariantList m_castList, m_similarList;

    std::optional<WatchEntry> m_resume;
    bool m_favorite = false;
};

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
#include "ui/shell/details_state.h"

#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class MovieDetailsState : public DetailsState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the page's route")
    Q_PROPERTY(QString streamId READ streamId CONSTANT)
    Q_PROPERTY(QString poster READ poster CONSTANT)
    Q_PROPERTY(QString age READ age NOTIFY changed)
    Q_PROPERTY(bool hasResume READ hasResume NOTIFY changed)
    Q_PROPERTY(QString resumeText READ resumeText NOTIFY changed)
    // -1 without a bar.
    Q_PROPERTY(qreal resumeProgress READ resumeProgress NOTIFY changed)

public:
    MovieDetailsState(VodItem item, DetailsEnv env, QObject *parent = nullptr);
    ~MovieDetailsState() override;

    const VodItem &item() const { return m_item; }
    QString streamId() const { return m_item.streamId; }
    // The movie's icon from the list: the backdrop when the details' one cannot be shown.
    QString poster() const { return m_item.icon; }
    QString age() const { return m_info.age; }
    bool loading() const override { return m_loading; }
    bool hasResume() const { return m_resume.has_value(); }
    QString resumeText() const;
    qreal resumeProgress() const;

    const MovieInfo &info() const { return m_info; }
    const std::vector<VodItem> &versions() const { return m_related.versions(); }
    const std::vector<VodItem> &similar() const { return m_related.similar(); }
    const std::optional<WatchEntry> &resume() const { return m_resume; }
    // What play(startMs) hands to the player; none without a client.
    std::optional<PlayRequest> request(qint64 startMs) const;

    // The primary button: from the resume point, else from the start.
    Q_INVOKABLE void playPrimary();
    Q_INVOKABLE void play(qint64 startMs);
    Q_INVOKABLE void rebuild() override;

private:
    void runLoad() override;
    void openRelated(int index, bool version) override;
    void syncPreload() override;
    void disposed() override;
    QCoro::Task<> load();
    QString address() const;

    VodItem m_item;
    MovieInfo m_info;
    bool m_loading = true;
    Related<VodItem> m_related;
    std::optional<WatchEntry> m_resume;
};

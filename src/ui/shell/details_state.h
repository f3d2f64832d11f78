#pragma once
// What the movie and series pages' states share: the header's lines, the
// favourite, the lines of other versions, cast and similar titles with what
// choosing in them opens, and the stream warming while the buttons hold the
// focus. Each page adds its own info, resume point and play requests.

#include "player/vod_preload.h"
#include "prefs/app_prefs.h"
#include "provider/catalog.h"
#include "provider/related_memo.h"
#include "provider/related_titles.h"
#include "provider/titles.h"
#include "ui/kit/details_text.h"
#include "ui/shell/details_env.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <vector>

class DetailsState : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString kicker READ kicker NOTIFY changed)
    Q_PROPERTY(QString backdrop READ backdrop NOTIFY changed)
    Q_PROPERTY(QStringList metaTexts READ metaTexts NOTIFY changed)
    Q_PROPERTY(QString rating READ rating NOTIFY changed)
    Q_PROPERTY(QStringList tags READ tags NOTIFY changed)
    Q_PROPERTY(QString plot READ plot NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool favorite READ favorite NOTIFY changed)
    Q_PROPERTY(QStringList versions READ versionLabels NOTIFY versionsChanged)
    // {name, director}
    Q_PROPERTY(QVariantList cast READ cast NOTIFY castChanged)
    // {image, name, rating}
    Q_PROPERTY(QVariantList similar READ similarCards NOTIFY similarChanged)
    Q_PROPERTY(QStringList lineOrder READ lineOrder NOTIFY changed)

public:
    ~DetailsState() override;

    QString name() const { return m_name; }
    QString title() const { return m_title; }
    QString kicker() const { return m_kicker; }
    QString backdrop() const { return m_backdrop; }
    QStringList metaTexts() const { return m_metaTexts; }
    QString rating() const { return m_rating; }
    QStringList tags() const { return m_tags; }
    QString plot() const { return m_plot; }
    virtual bool loading() const { return false; }
    bool favorite() const { return m_favorite; }
    QStringList versionLabels() const { return m_versionList; }
    QVariantList cast() const { return m_castList; }
    QVariantList similarCards() const { return m_similarList; }
    QStringList lineOrder() const { return m_lineOrder; }
    bool shown() const { return m_shown; }

    // The page is shown: loads the title's info.
    Q_INVOKABLE void start();
    Q_INVOKABLE void toggleFavorite();
    Q_INVOKABLE void openVersion(int index) { openRelated(index, true); }
    Q_INVOKABLE void openSimilar(int index) { openRelated(index, false); }
    // A search for the credited name.
    Q_INVOKABLE void openCast(int index);
    // Focus entered or left the buttons line.
    Q_INVOKABLE void buttonsFocus(bool has);
    Q_INVOKABLE void dispose();
    // The session changed: every value is worked out again.
    Q_INVOKABLE virtual void rebuild() {}

signals:
    void changed();
    // Lists change only when their contents do, so the views keep their rows (and the focus).
    void versionsChanged();
    void castChanged();
    void similarChanged();

protected:
    // `kind` is the watch history's and the favourites' ("movie", "series").
    DetailsState(DetailsEnv env, QString kind, QString id, QString name, QString rating, QObject *parent);

    virtual void runLoad() {}
    // Another version (replacing this page) or a similar title (over it).
    virtual void openRelated(int, bool) {}
    // The buttons hold the focus or the page's info changed: warm what they play.
    virtual void syncPreload() {}
    // Let go of what a later rebuild or a running job would touch.
    virtual void disposed() {}

    // The title and its version tags from the list's name; the year the name gives, if any.
    QString readName();
    // The favourite mark from the preferences.
    void readFavorite();
    void setCredits(const QString &director, const QString &cast);
    // The lines top to bottom: the buttons, the other versions, the cast,
    // `middle`, the similar titles; versions and similar only with `related`.
    void setLineOrder(bool related, bool versions, bool similar, const QStringList &middle = {});
    VodPreload &preload();

    // Works the other versions and similar titles out (a long list in slices,
    // rebuilding once done); false while the catalogue lacks their lists.
    template <typename Item>
    bool updateRelated(Related<Item> &related, const Item &item, typename Related<Item>::List items,
                       CategoryList categories, typename Related<Item>::Fields fields) {
        if (!items || !categories || !m_env.prefs) return false;
        QPointer<DetailsState> self(this);
        related.update(item, std::move(items), std::move(categories), fields, m_env.prefs->catalogOrder(m_kind),
                       m_env.prefs->hiddenCategories(m_kind), [self] {
                           if (self && self->m_shown) self->rebuild();
                       });
        return true;
    }

    // The lines' lists from `related`, the cast and the item's picture.
    template <typename Item>
    void publishLists(const Related<Item> &related, QString Item::*image) {
        QStringList versions;
        if (m_lineOrder.contains(QStringLiteral("versions")))
            for (const Item &v : related.versions()) versions << versionText(v.name);
        QVariantList similar;
        if (m_lineOrder.contains(QStringLiteral("similar")))
            for (const Item &v : related.similar())
                similar << QVariantMap{{"image", v.*image}, {"name", splitYear(v.name).first}, {"rating", v.rating}};
        setLists(std::move(versions), std::move(similar));
    }

    template <typename Item>
    static void openAt(const std::vector<Item> &items, int index, const std::function<void(Item, bool)> &open,
                       bool replace) {
        if (index < 0 || index >= int(items.size()) || !open) return;
        open(items[size_t(index)], replace);
    }

    DetailsEnv m_env;
    const QString m_kind, m_id, m_name, m_rating;
    bool m_started = false;
    bool m_shown = false;
    bool m_disposed = false;
    bool m_buttonsFocused = false;

    QString m_title, m_kicker, m_backdrop, m_plot;
    QStringList m_metaTexts, m_tags, m_lineOrder;
    QList<CreditName> m_cast;
    bool m_favorite = false;

private:
    void setLists(QStringList versions, QVariantList similar);

    std::unique_ptr<VodPreload> m_pre;
    QStringList m_versionList;
    QVariantList m_castList, m_similarList;
};

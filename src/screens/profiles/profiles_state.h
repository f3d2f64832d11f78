#pragma once
// The profiles screen's state: who is watching, as round avatars, and in
// manage mode the editor that renames, recolours, marks as kids, adds and
// deletes profiles. Shown by the root before home (it then hands the choice
// to the root and never closes on Back) or pushed from the header and the
// settings (a choice then returns to home).

#include "prefs/profiles.h"
#include "ui/kit/keyed_list.h"
#include "ui/shell/root_state.h"
#include "ui/shell/session_view.h"

#include <QColor>
#include <QPointer>
#include <QQuickItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>


// What the edit dialog changes while it is open.
class ProfileDraft : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the profiles screen")
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(int color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(bool kids READ kids WRITE setKids NOTIFY changed)
    Q_PROPERTY(bool isNew READ isNew CONSTANT)
    Q_PROPERTY(bool canDelete READ canDelete CONSTANT)
    Q_PROPERTY(QVariantList swatches READ swatches CONSTANT)
public:
    ProfileDraft(QString name, int color, bool kids, bool isNew, bool canDelete, QObject *parent = nullptr);

    QString name() const { return m_name; }
    void setName(const QString &name);
    int color() const { return m_color; }
    void setColor(int color);
    bool kids() const { return m_kids; }
    void setKids(bool kids);
    bool isNew() const { return m_isNew; }
    bool canDelete() const { return m_canDelete; }
    // The six avatar colours in index order.
    static QVariantList swatches();

signals:
    void changed();

private:
    QString m_name;
    int m_color = 0;
    bool m_kids = false;
    bool m_isNew = false;
    bool m_canDelete = false;
};

class ProfilesState : public SessionView {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool manage READ manage NOTIFY changed)
    // Shown by the root before home: a choice goes to the root.
    Q_PROPERTY(bool chooser READ chooser NOTIFY changed)
    Q_PROPERTY(RootState *root READ root WRITE setRoot NOTIFY changed)
    // Where the screen's navigation is found (its view).
    Q_PROPERTY(QQuickItem *view READ view WRITE setView NOTIFY changed)
    // The avatars, then the add tile while there is room: key (the view key),
    // id, initial, label, color, ink, kids, isAdd, current.
    Q_PROPERTY(KeyedList *tiles READ tiles CONSTANT)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString manageLabel READ manageLabel NOTIFY changed)
    Q_PROPERTY(QString manageIcon READ manageIcon NOTIFY changed)
public:
    static constexpr int kMaxProfiles = 6;
    static constexpr const char *kAddKey = "perfil-novo";

    explicit ProfilesState(QObject *parent = nullptr);
    ~ProfilesState() override;

    bool manage() const { return m_manage; }
    bool chooser() const { return bool(m_onChosen); }
    RootState *root() const { return m_root; }
    void setRoot(RootState *root);
    QQuickItem *view() const { return m_view; }
    void setView(QQuickItem *view);
    // Called once a profile is chosen; without it a choice returns to home.
    void setOnChosen(std::function<void()> onChosen);
    KeyedList *tiles() { return &m_tiles; }
    QString title() const;
    QString manageLabel() const;
    QString manageIcon() const;
    static QString keyOf(const QString &profileId) { return QStringLiteral("perfil-") + profileId; }

    // A tile was chosen (OK or a tap): its profile, or a new one for the add tile.
    Q_INVOKABLE void select(const QString &key);
    Q_INVOKABLE void toggleManage();
    // Back on this screen: true when it is dealt with here (the root's chooser
    // never closes); false lets the route close.
    Q_INVOKABLE bool back();

    // The flows behind the tiles, awaited by tests.
    QCoro::Task<> choose(Profile profile);
    QCoro::Task<> edit(std::optional<Profile> profile);
    // The draft of the edit dialog while it is open.
    ProfileDraft *draft() const { return m_draft; }

signals:
    // After the next frame: the avatar with this view key is to take the focus.
    void focusRequested(const QString &key);

protected:
    void rebuild() override;

private:
    QCoro::Task<bool> confirmDelete(Profile profile);
    void focusProfile(const QString &id);

    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    bool m_manage = false;
    std::function<void()> m_onChosen;
    QPointer<RootState> m_root;
    QPointer<QQuickItem> m_view;
    QPointer<ProfileDraft> m_draft;
    KeyedList m_tiles;
};

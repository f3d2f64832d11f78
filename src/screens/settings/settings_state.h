#pragma once
// The settings screen's state: the menu of items on the left, the panel of
// the selected item on the right (one or the other when the body is narrow),
// the focus and Back flow between them, and what each panel writes: the
// language, hidden categories, stream form and grouping, the parental PIN,
// the list in use, and the account's sign-out, removal and update check.
// Every preference written is followed by the session's notify, upon which
// every open screen rebuilds.

#include "live/live_url.h"
#include "session/update_offer.h"
#include "ui/kit/keyed_list.h"
#include "ui/shell/session_view.h"

#include <QColor>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroTask>

#include <memory>
#include <optional>


class SettingsState : public SessionView {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int selected READ selected NOTIFY changed)
    Q_PROPERTY(QString selectedName READ selectedName NOTIFY changed)
    Q_PROPERTY(bool panelOpen READ panelOpen NOTIFY changed)
    Q_PROPERTY(bool panelFocused READ panelFocused WRITE setPanelFocused NOTIFY changed)
    Q_PROPERTY(bool groupingFocused READ groupingFocused NOTIFY changed)
    // Set by the view: the body is at least 1450 wide.
    Q_PROPERTY(bool wide READ wide WRITE setWide NOTIFY changed)
    Q_PROPERTY(QQuickItem *view READ view WRITE setView NOTIFY changed)
    // Rows: key ("set-" + item name), item, icon, title, subtitle, value, selected.
    Q_PROPERTY(KeyedList *menu READ menu CONSTANT)
    // The hidden-categories panel's rows: key (category id), label, checked.
    Q_PROPERTY(KeyedList *categories READ categories CONSTANT)
    // The lists panel's rows: key (list id), label, selected.
    Q_PROPERTY(KeyedList *lists READ lists CONSTANT)
    Q_PROPERTY(QString lang READ lang NOTIFY changed)
    Q_PROPERTY(int streamFormat READ streamFormat NOTIFY changed)
    Q_PROPERTY(bool grouping READ grouping NOTIFY changed)
    Q_PROPERTY(QString updatedAt READ updatedAt NOTIFY changed)
    Q_PROPERTY(QString profileName READ profileName NOTIFY changed)
    Q_PROPERTY(QString profileInitial READ profileInitial NOTIFY changed)
    Q_PROPERTY(QColor profileColor READ profileColor NOTIFY changed)
    Q_PROPERTY(QColor profileInk READ profileInk NOTIFY changed)
    Q_PROPERTY(QString partnerLine READ partnerLine NOTIFY changed)
    Q_PROPERTY(QString macText READ macText NOTIFY changed)
    Q_PROPERTY(QString keyText READ keyText NOTIFY changed)
    Q_PROPERTY(QString versionText READ versionText NOTIFY changed)
    Q_PROPERTY(bool showLogout READ showLogout NOTIFY changed)
    Q_PROPERTY(bool showRemove READ showRemove NOTIFY changed)
    Q_PROPERTY(bool loggingOut READ loggingOut NOTIFY changed)
    Q_PROPERTY(bool removing READ removing NOTIFY changed)
    Q_PROPERTY(bool checkingUpdate READ checkingUpdate NOTIFY changed)
    Q_PROPERTY(QString accountNote READ accountNote NOTIFY changed)
    Q_PROPERTY(QString updateNote READ updateNote NOTIFY changed)
public:
    enum Item { language, parental, hideLive, hideMovies, hideSeries, live, video, history, refresh, lists_, account,
                profiles };
    Q_ENUM(Item)
    static constexpr qreal kWideFrom = 1450;
    static constexpr const char *kDefaultPin = "5831";

    explicit SettingsState(QObject *parent = nullptr);
    ~SettingsState() override;

    // ---- the menu ----
    // The items listed now, in order: never video; lists only with two or more.
    QList<Item> listedItems() const;
    static QString itemName(Item item);
    static QString menuKey(Item item) { return QStringLiteral("set-") + itemName(item); }
    int selected() const { return m_selected; }
    QString selectedName() const { return itemName(m_selected); }
    bool panelOpen() const { return m_panelOpen; }
    bool panelFocused() const { return m_panelFocused; }
    void setPanelFocused(bool on);
    bool groupingFocused() const { return m_groupingFocused; }
    bool wide() const { return m_wide; }
    void setWide(bool wide);
    QQuickItem *view() const { return m_view; }
    void setView(QQuickItem *view);
    KeyedList *menu() { return &m_menu; }
    KeyedList *categories() { return &m_categories; }
    KeyedList *lists() { return &m_lists; }
    // Remote mode or a television: focus follows the flow by itself.
    bool keyMode() const;

    // A menu row gained the focus: its item is selected.
    Q_INVOKABLE void focusItem(int item);
    // OK on a menu row: its panel opens, and in key mode the focus goes into it.
    Q_INVOKABLE void activateMenu(int item);
    // Back on the screen: true when dealt with here; false lets the route close.
    Q_INVOKABLE bool back();
    Q_INVOKABLE void returnToMenu();

    // ---- texts ----
    static QString hiddenLabel(int count);
    static QString formatShort(StreamFormat format);
    static QString updateText(UpdateCheckResult result);
    QString lang() const;
    int streamFormat() const;
    bool grouping() const;
    QString updatedAt() const;
    QString profileName() const;
    QString profileInitial() const;
    QColor profileColor() const;
    QColor profileInk() const;
    QString partnerLine() const;
    QString macText() const;
    QString keyText() const;
    QString versionText() const;
    // The two lines the copy button puts on the clipboard.
    QString accountCopyText() const;
    bool showLogout() const;
    bool showRemove() const;
    bool loggingOut() const { return m_loggingOut; }
    bool removing() const { return m_removing; }
    bool checkingUpdate() const { return m_checkingUpdate; }
    QString accountNote() const { return m_accountNote; }
    QString updateNote() const { return m_updateNote; }

    // ---- what the panels do ----
    Q_INVOKABLE void chooseLanguage(const QString &code);
    Q_INVOKABLE void toggleCategory(const QString &id);
    Q_INVOKABLE void chooseFormat(int format);
    Q_INVOKABLE void toggleGrouping();
    Q_INVOKABLE void focusFormat();
    Q_INVOKABLE void focusGrouping();
    Q_INVOKABLE void refreshList();
    Q_INVOKABLE void openProfiles();
    Q_INVOKABLE void changePin();
    Q_INVOKABLE void forgotPin();
    Q_INVOKABLE void copyAccount();
    Q_INVOKABLE void checkUpdate();
    Q_INVOKABLE void logout();
    Q_INVOKABLE void removeList();
    Q_INVOKABLE void chooseList(const QString &id);

    // The flows, awaited by tests.
    QCoro::Task<> setLanguage(QString code);
    // kind: "live", "movie" or "series".
    QCoro::Task<> flipCategory(QString kind, QString id);
    QCoro::Task<> setFormat(StreamFormat format);
    QCoro::Task<> flipGrouping();
    QCoro::Task<> runChangePin();
    QCoro::Task<> runForgotPin();
    QCoro::Task<> runCheckUpdate();
    QCoro::Task<> runLogout();
    QCoro::Task<> runRemoveList();

signals:
    // After the next frame: the focus goes to the panel's first control.
    void enterPanel();
    // After the next frame: the menu row with this key is scrolled into view
    // (centred when `centre`) and, when `focus`, takes the focus.
    void showMenuRow(const QString &key, bool focus, bool centre);
    // After the next frame: the update note is scrolled into view.
    void revealUpdateNote();

protected:
    void rebuild() override;

private:
    QString kindOfSelected() const;
    Item listedOr(Item item) const;

    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    Item m_selected = language;
    bool m_panelOpen = false;
    bool m_panelFocused = false;
    bool m_groupingFocused = false;
    bool m_wide = true;
    bool m_loggingOut = false;
    bool m_removing = false;
    bool m_checkingUpdate = false;
    QString m_accountNote;
    QString m_updateNote;
    QPointer<QQuickItem> m_view;
    KeyedList m_menu;
    KeyedList m_categories;
    KeyedList m_lists;
};

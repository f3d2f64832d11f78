#pragma once
// Lets Back first return from the lower part of a screen (the stage) to where
// the viewer was before entering it, and only the next Back leave the screen.
// Only with the remote: with touch or a mouse Back always leaves.

#include <QJSValue>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <functional>

class Route;

class StagedBack : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // The part of the screen from which Back first returns; a focused item inside it is staged.
    Q_PROPERTY(QQuickItem *stage READ stage WRITE setStage NOTIFY stageChanged)
    // Or a function (item) → bool deciding it, in place of `stage`.
    Q_PROPERTY(QJSValue isStage READ jsIsStage WRITE setJsIsStage NOTIFY stageChanged)
    Q_PROPERTY(bool staged READ staged NOTIFY stagedChanged)
public:
    explicit StagedBack(QQuickItem *parent = nullptr);
    ~StagedBack() override;

    QQuickItem *stage() const { return m_stage; }
    void setStage(QQuickItem *stage);
    QJSValue jsIsStage() const { return m_jsIsStage; }
    void setJsIsStage(const QJSValue &fn);
    void setIsStage(std::function<bool(QQuickItem *)> fn) { m_isStage = std::move(fn); }

    bool staged() const { return m_staged; }
    QQuickItem *remembered() const { return m_remembered; }

    // The Back this wrapper holds back: true when it was used here.
    bool interceptBack();

signals:
    void stageChanged();
    void stagedChanged();
    // Back returned from the stage (screens scroll back to the top here).
    void back();
    // The remembered place could not take the focus again.
    void fallback();

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void componentComplete() override;

private:
    void focusChanged();
    bool isStageItem(QQuickItem *item) const;
    void hookRoute();
    void setStaged(bool on);

    QPointer<QQuickItem> m_stage;
    QJSValue m_jsIsStage;
    std::function<bool(QQuickItem *)> m_isStage;
    QPointer<QQuickItem> m_remembered;
    QPointer<Route> m_route;
    QMetaObject::Connection m_focusConnection;
    bool m_staged = false;
};

#pragma once
// The building block of remote navigation: a tile that takes the focus, draws
// itself highlighted (its `highlighted` flag) only in remote mode or on a
// television, runs `activated` on OK or a tap, takes the focus under a moving
// mouse, and scrolls the lists around it so that it is seen.

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class Focusable : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool focused READ focused NOTIFY focusedChanged)
    Q_PROPERTY(bool highlighted READ highlighted NOTIFY highlightedChanged)
    Q_PROPERTY(bool autofocus MEMBER m_autofocus NOTIFY optionsChanged)
    Q_PROPERTY(qreal alignment MEMBER m_alignment NOTIFY optionsChanged)
    Q_PROPERTY(bool revealOnFocus MEMBER m_revealOnFocus NOTIFY optionsChanged)
    Q_PROPERTY(bool revealIfHidden MEMBER m_revealIfHidden NOTIFY optionsChanged)
    Q_PROPERTY(qreal margin MEMBER m_margin NOTIFY optionsChanged)
    Q_PROPERTY(bool alignLeading MEMBER m_alignLeading NOTIFY optionsChanged)
    Q_PROPERTY(bool inert READ inert WRITE setInert NOTIFY inertChanged)
public:
    explicit Focusable(QQuickItem *parent = nullptr);

    bool focused() const { return m_focused; }
    bool highlighted() const { return m_highlighted; }
    // Inert tiles take the focus but do nothing on OK or a tap. A tile is
    // inert when nothing handles `activated`, or when set so.
    bool inert() const;
    void setInert(bool inert);

    // OK on the focused tile, or a tap.
    Q_INVOKABLE void activate();
    // Scrolls the enclosing lists by the tile's rules (also run on focus).
    Q_INVOKABLE void reveal();

    // Whether anything listens to the named signal of this tile, a QML
    // handler included.
    Q_INVOKABLE bool handles(const QString &signal) const;

    // The Focusable that holds `item` (itself included), if any.
    static Focusable *around(QQuickItem *item);

signals:
    void activated();
    void focusGained();
    void focusedChanged();
    void highlightedChanged();
    void optionsChanged();
    void inertChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void componentComplete() override;
    void hoverEnterEvent(QHoverEvent *event) override;
    void hoverMoveEvent(QHoverEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void connectNotify(const QMetaMethod &signal) override;

private:
    void focusChange(bool focused);
    void updateHighlight();
    void updateCursor();
    void hovered(QHoverEvent *event);

    bool m_focused = false;
    bool m_highlighted = false;
    bool m_autofocus = false;
    qreal m_alignment = 0.5;
    bool m_revealOnFocus = true;
    bool m_revealIfHidden = true;
    qreal m_margin = 72;
    bool m_alignLeading = true;
    int m_inert = -1; // -1: follow whether `activated` is handled
};

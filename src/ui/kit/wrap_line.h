#pragma once
// Items in a line that wraps, like Flow, but with a gap of its own between
// lines and each item centred across its line (Flow uses one spacing for both
// and aligns the tops). Invisible children take no room.

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class WrapLine : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal spacing READ spacing WRITE setSpacing NOTIFY spacingChanged)
    Q_PROPERTY(qreal runSpacing READ runSpacing WRITE setRunSpacing NOTIFY runSpacingChanged)
public:
    explicit WrapLine(QQuickItem *parent = nullptr);

    qreal spacing() const { return m_spacing; }
    void setSpacing(qreal spacing);
    qreal runSpacing() const { return m_runSpacing; }
    void setRunSpacing(qreal spacing);

    // Lays the children out now rather than before the next frame.
    Q_INVOKABLE void layout();

signals:
    void spacingChanged();
    void runSpacingChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void updatePolish() override;
    void componentComplete() override;

private:
    void watch(QQuickItem *child);

    qreal m_spacing = 0;
    qreal m_runSpacing = 0;
    bool m_laying = false;
};

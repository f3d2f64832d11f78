#pragma once
// The lens's ring of text: the text in upper case and a star separator, set
// around a circle clockwise from its left, each glyph upright along the
// tangent. Painted once per text and size; the view only turns it.

#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

class OrbitText : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(qreal size READ size WRITE setSize NOTIFY sizeChanged)
public:
    explicit OrbitText(QQuickItem *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    qreal size() const { return m_size; }
    void setSize(qreal size);

    // The string set around the circle.
    static QString ringString(const QString &text);
    static constexpr int kCacheBound = 600;
    static int cachedGlyphs();

    void paint(QPainter *painter) override;

signals:
    void textChanged();
    void sizeChanged();

private:
    QString m_text;
    qreal m_size = 0;
};

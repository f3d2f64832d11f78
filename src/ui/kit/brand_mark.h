#pragma once
// The brand in use as the logo sees it: the name, the dot colour (yellow when
// the brand has none) and, when the brand has logo bytes that decode, the
// picture, decoded at `decodeHeight` pixels and drawn to fill the item.

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

class BrandMark : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name NOTIFY brandChanged)
    Q_PROPERTY(QColor dotColor READ dotColor NOTIFY brandChanged)
    Q_PROPERTY(int decodeHeight READ decodeHeight WRITE setDecodeHeight NOTIFY decodeHeightChanged)
    Q_PROPERTY(bool hasPicture READ hasPicture NOTIFY pictureChanged)
    Q_PROPERTY(qreal pictureAspect READ pictureAspect NOTIFY pictureChanged)
public:
    explicit BrandMark(QQuickItem *parent = nullptr);

    QString name() const;
    QColor dotColor() const;
    int decodeHeight() const { return m_decodeHeight; }
    void setDecodeHeight(int h);
    bool hasPicture() const { return !m_picture.isNull(); }
    // Width over height of the picture; 0 without one.
    qreal pictureAspect() const;

    // The logo bytes decoded at height h (the width follows); null when they
    // don't decode.
    static QImage decode(const QByteArray &bytes, int h);

    void paint(QPainter *painter) override;

signals:
    void brandChanged();
    void decodeHeightChanged();
    void pictureChanged();

private:
    void redecode();

    int m_decodeHeight = 0;
    QImage m_picture;
};

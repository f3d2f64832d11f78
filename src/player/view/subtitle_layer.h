#pragma once
// Subtitle lines drawn centred at the bottom of an area inside a padding:
// white, bold, over two soft dark shadows.

#include <QMarginsF>
#include <QQuickPaintedItem>
#include <QStringList>

class SubtitleLayer : public QQuickPaintedItem {
    Q_OBJECT
public:
    explicit SubtitleLayer(QQuickItem *parent = nullptr);

    void setLines(const QStringList &lines);
    void setPadding(const QMarginsF &padding);
    void setPixelSize(int size);
    QString text() const { return m_text; }
    QMarginsF padding() const { return m_padding; }

    void paint(QPainter *painter) override;

private:
    QString m_text;
    QMarginsF m_padding;
    int m_pixelSize = 36;
};

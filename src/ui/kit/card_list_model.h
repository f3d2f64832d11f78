#pragma once
// A list of title or channel cards for a view, keyed: a new list is applied
// row by row (changed rows tick, new ones are inserted, gone ones removed,
// moved ones moved), so the delegates of the rows that stay, the focused one
// among them, live on.

#include <QString>
#include <QtQml/qqmlregistration.h>

#include <vector>

#include "ui/kit/keyed_rows.h"

struct CardRow {
    QString key;       // stable per title or channel ("m12", "s7", a group key)
    QString image;
    QString title;
    QString year;
    QString rating;
    QString subtitle;
    QString kind;      // "movie", "series", "live"

    bool operator==(const CardRow &) const = default;
};

class CardListModel : public KeyedRows<CardRow> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the screens")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { KeyRole = Qt::UserRole + 1, ImageRole, TitleRole, YearRole, RatingRole, SubtitleRole, KindRole };
    explicit CardListModel(QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The row of `key`, -1 when none.
    Q_INVOKABLE int indexOf(const QString &key) const;

    // Applies `rows` (keys unique) row by row.
    void setRows(std::vector<CardRow> rows);

signals:
    void countChanged();

private:
    void countWasChanged() override { emit countChanged(); }
};

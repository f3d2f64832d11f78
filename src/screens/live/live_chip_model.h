#pragma once
// The chip row of the live screen: one row per category chip. A new list of
// the same keys only changes the rows, so the view keeps its chips and their
// focus. A list of other keys arrives in slices of a few ms of the view's
// work, one a frame, so that a provider with a hundred categories holds
// neither the loop nor a frame while its chips are made.

#include <QAbstractListModel>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroTask>

class LiveChipModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the live screen")
public:
    enum Role { KeyRole = Qt::UserRole + 1, LabelRole, AdultRole, IconRole };
    // Short: the frame that follows draws the slice's new chips on the main
    // loop as well, and neither may hold it for long.
    static constexpr qint64 kSliceNs = 4 * 1000000;
    // Rows handed to the view at a time, between two looks at the slice's clock.
    static constexpr int kBatch = 4;

    explicit LiveChipModel(QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Each chip a map with "key", "label", "adult" and "icon".
    void setChips(const QVariantList &chips);
    // All of the last list is in the rows.
    bool complete() const { return m_shown == m_chips.size(); }
    // The rest of the list at once, for a focus move into the row.
    void finish() { grant(m_chips.size()); }

private:
    QCoro::Task<> grow(int generation);
    void grant(qsizetype count);

    QVariantList m_chips;
    qsizetype m_shown = 0;
    int m_generation = 0;
};

// The live channel list alone, on a recording source: rows read the group and
// ask the source for the rest (the guide only when a row's blocks are read),
// the same channels under the same key tick the rows instead of resetting the
// list (the view keeps its focused delegate), and another list resets it.

#include "screens/live/live_channel_model.h"

#include <QSignalSpy>
#include <QtTest>

namespace {
struct Source : LiveRowSource {
    QStringList asked;
    QString playing;
    bool rowFavourite(const LiveGroup &g) const override { return g.key == QLatin1String("b"); }
    bool rowPlaying(const LiveGroup &g) const override { return g.key == playing; }
    QVariantList rowBlocks(const LiveGroup &g) override {
        asked << g.key;
        return {QVariantMap{{"title", g.name}}};
    }
    QString rowPlaceholder(const LiveGroup &) const override { return QStringLiteral("No guide"); }
    QStringList rowUpcoming(const LiveGroup &g) override {
        asked << g.key;
        return {};
    }
};

LiveGroupPtr group(const QString &key, const QString &num) {
    auto g = std::make_shared<LiveGroup>();
    g->key = key;
    g->name = QStringLiteral("Channel ") + key;
    LiveStream s;
    s.streamId = key;
    s.num = num;
    g->firstVariant = std::make_shared<LiveVariant>(s, QString(), 0);
    g->variants = {g->firstVariant};
    return g;
}
} // namespace

class TestLiveChannelModel : public QObject {
    Q_OBJECT
private slots:
    void rowsAskTheirSource() {
        Source src;
        LiveChannelModel m(&src, nullptr);
        const QList<LiveGroupPtr> list{group("a", "7"), group("b", "")};
        m.setList(list, QStringLiteral("1"));
        QCOMPARE(m.rowCount(), 2);
        const auto at = [&](int row, LiveChannelModel::Role role) { return m.data(m.index(row), role); };
        QCOMPARE(at(0, LiveChannelModel::NumRole).toString(), QStringLiteral("07"));
        QCOMPARE(at(1, LiveChannelModel::NumRole).toString(), QString());
        QCOMPARE(at(1, LiveChannelModel::FavouriteRole).toBool(), true);
        QVERIFY(src.asked.isEmpty());
        QCOMPARE(at(0, LiveChannelModel::BlocksRole).toList().size(), 1);
        QCOMPARE(src.asked, QStringList{"a"});
        QCOMPARE(at(0, LiveChannelModel::PlaceholderRole).toString(), QStringLiteral("No guide"));
    }

    void theSameChannelsTickInsteadOfResetting() {
        Source src;
        LiveChannelModel m(&src, nullptr);
        const QList<LiveGroupPtr> list{group("a", "1"), group("b", "2")};
        m.setList(list, QStringLiteral("1"));
        QSignalSpy resets(&m, &QAbstractItemModel::modelReset);
        QSignalSpy changes(&m, &QAbstractItemModel::dataChanged);
        src.playing = QStringLiteral("b");
        m.setList(QList<LiveGroupPtr>(list), QStringLiteral("1"));
        QCOMPARE(resets.size(), 0);
        QCOMPARE(changes.size(), 1);
        QCOMPARE(m.data(m.index(1), LiveChannelModel::PlayingRole).toBool(), true);
        // The same channels under another key, or other channels: a new list.
        m.setList(list, QStringLiteral("2"));
        QCOMPARE(resets.size(), 1);
        m.setList({group("c", "3")}, QStringLiteral("2"));
        QCOMPARE(resets.size(), 2);
        QCOMPARE(m.rowCount(), 1);
    }
};

QTEST_MAIN(TestLiveChannelModel)
#include "test_live_channel_model.moc"

/*
 * Tests the pure calculations behind the look of the app, and the count of screens that show
 * video. The layout tests turn a screen size into a scale, a logical size and side margins; the
 * date tests turn times and durations into text for the current language. Shadows, colours and
 * fonts are compared with fixed values, so a change of design must be made here too. The video
 * count is shared by the whole process and is therefore measured from its value at the start.
 */
#include "ui/kit/date_text.h"
#include "ui/kit/ui_strings.h"
#include "ui/kit/theme.h"
#include "ui/kit/video_screens.h"
#include "ui/kit/vyt_canvas.h"

#include <QSignalSpy>
#include <QtTest>

#include <optional>

class TestUiTheme : public QObject {
    Q_OBJECT
private slots:
    // The logical size is the screen divided by the scale. For 1280 by 720 the scale is 1280 /
    // 1920 = 0.6667, which gives 1920 by 1080.
    void scaleFor_data() {
        QTest::addColumn<QSizeF>("screen");
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<QSizeF>("logical");
        QTest::newRow("720p") << QSizeF(1280, 720) << 0.6667 << QSizeF(1920, 1080);
        QTest::newRow("4k clamps at 2") << QSizeF(3840, 2160) << 2.0 << QSizeF(1920, 1080);
        // The width decides here: 1000 / 1920 = 0.5208, not the height's 1000 / 1080. The logical
        // canvas grows taller instead.
        QTest::newRow("square desktop") << QSizeF(1000, 1000) << 0.5208 << QSizeF(1920, 1920);
        // 640 / 1920 would be 0.33, so the lower limit applies and the logical canvas shrinks to
        // 1280 by 720.
        QTest::newRow("tiny clamps at 0.5") << QSizeF(640, 360) << 0.5 << QSizeF(1280, 720);
        QTest::newRow("beyond 4k") << QSizeF(7680, 4320) << 2.0 << QSizeF(3840, 2160);
    }
    void scaleFor() {
        QFETCH(QSizeF, screen);
        QFETCH(qreal, scale);
        QFETCH(QSizeF, logical);
        const qreal s = VytCanvas::scaleFor(screen);
        // The table holds scales rounded to four decimals, so an exact comparison would fail for 2
        // / 3.
        QVERIFY2(qAbs(s - scale) < 0.0001, qPrintable(QString::number(s)));
        QVERIFY(qAbs(screen.width() / s - logical.width()) < 0.5);
        QVERIFY(qAbs(screen.height() / s - logical.height()) < 0.5);
    }

    void phonePortrait_data() {
        QTest::addColumn<bool>("tv");
        QTest::addColumn<qreal>("width");
        QTest::addColumn<bool>("phone");
        QTest::addColumn<qreal>("left");
        QTest::addColumn<qreal>("right");
        // The limit is exclusive: 599 is still a phone and 600 no longer is. A television never
        // is, however narrow.
        QTest::newRow("desktop 599") << false << 599.0 << true << 16.0 << 16.0;
        QTest::newRow("desktop 600") << false << 600.0 << false << 180.0 << 96.0;
        QTest::newRow("television narrow") << true << 320.0 << false << 180.0 << 96.0;
    }
    void phonePortrait() {
        QFETCH(bool, tv);
        QFETCH(qreal, width);
        QFETCH(bool, phone);
        QFETCH(qreal, left);
        QFETCH(qreal, right);
        QCOMPARE(VytCanvas::phonePortraitFor(tv, width), phone);
        QCOMPARE(VytCanvas::passesThrough(tv, width), phone);
        QCOMPARE(VytCanvas::contentLeftFor(phone), left);
        QCOMPARE(VytCanvas::contentRightFor(phone), right);
    }

    void dateTime_data() {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("date");
        const QDate sat(2026, 3, 7);
        // Portuguese uses a 24-hour clock with two-digit hours, so 9:05 is written 09:05.
        QTest::newRow("pt morning") << "pt" << QDateTime(sat, QTime(9, 5)) << "09:05" << "sáb., 7 mar.";
        QTest::newRow("pt past midnight") << "pt" << QDateTime(sat, QTime(0, 5)) << "00:05" << "sáb., 7 mar.";
        // The 12-hour clock has no hour 0: five past midnight is 12:05 AM, and noon below is 12:00
        // PM.
        QTest::newRow("en past midnight") << "en" << QDateTime(sat, QTime(0, 5)) << "12:05 AM" << "Sat, Mar 7";
        QTest::newRow("en noon") << "en" << QDateTime(sat, QTime(12, 0)) << "12:00 PM" << "Sat, Mar 7";
        QTest::newRow("pt noon") << "pt" << QDateTime(sat, QTime(12, 0)) << "12:00" << "sáb., 7 mar.";
        QTest::newRow("en half past noon") << "en" << QDateTime(sat, QTime(12, 30)) << "12:30 PM" << "Sat, Mar 7";
        QTest::newRow("en evening, Sunday") << "en" << QDateTime(QDate(2026, 3, 8), QTime(23, 59)) << "11:59 PM"
                                            << "Sun, Mar 8";
        QTest::newRow("other language is pt") << "es" << QDateTime(QDate(2026, 12, 31), QTime(13, 1)) << "13:01"
                                              << "qui., 31 dez.";
    }
    void dateTime() {
        QFETCH(QString, lang);
        QFETCH(QDateTime, when);
        QFETCH(QString, time);
        QFETCH(QString, date);
        const QString before = Strings::lang();
        Strings::setLang(lang);
        QCOMPARE(DateText::time(when), time);
        QCOMPARE(DateText::shortDate(when), date);
        Strings::setLang(before);
    }

    void clockAndDuration_data() {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("clock");
        QTest::addColumn<QString>("duration");
        QTest::newRow("7:03") << qint64(423000) << "7:03" << "7 min";
        // Both texts drop what is left over instead of rounding: 3599 seconds is 59:59, and 59 min
        // rather than an hour.
        QTest::newRow("just under an hour") << qint64(3599000) << "59:59" << "59 min";
        QTest::newRow("one hour") << qint64(3600000) << "1:00:00" << "1h 00min";
        QTest::newRow("61 min") << qint64(3660000) << "1:01:00" << "1h 01min";
        // 4023 seconds is 1 hour, 7 minutes and 3 seconds. From one hour on the minutes take two
        // digits; below it they don't, as in 7:03.
        QTest::newRow("1:07:03") << qint64(4023000) << "1:07:03" << "1h 07min";
        QTest::newRow("95 min") << qint64(5700000) << "1:35:00" << "1h 35min";
        QTest::newRow("zero") << qint64(0) << "0:00" << "0 min";
    }
    void clockAndDuration() {
        QFETCH(qint64, ms);
        QFETCH(QString, clock);
        QFETCH(QString, duration);
        QCOMPARE(DateText::clock(ms), clock);
        QCOMPARE(DateText::duration(ms), duration);
    }

    void shadowsWithMeaning() {
        // The colours are written as alpha, red, green, blue, so 0x80000000 is black at about half
        // opacity.
        QCOMPARE(Theme::focusShadow(), (ShadowStyle{QColor::fromRgba(0x80000000), QPointF(0, 6), 14, 0}));
        QCOMPARE(Theme::cardShadow(), (ShadowStyle{QColor::fromRgba(0x99000000), QPointF(0, 10), 24, 0}));
        QCOMPARE(Theme::artShadow(), (ShadowStyle{QColor::fromRgba(0x99000000), QPointF(0, 8), 16, 0}));
        // The ring is a shadow with no offset and no blur, so only the last value gives it its
        // width.
        QCOMPARE(Theme::focusRing(), (ShadowStyle{QColor::fromRgba(0xFFFFE000), QPointF(0, 0), 0, 4}));
        const QVariantMap card = Theme::cardShadow().toMap();
        QCOMPARE(card.value("color").value<QColor>().rgba(), 0x99000000u);
        QCOMPARE(card.value("y").toReal(), 10.0);
        QCOMPARE(card.value("blur").toReal(), 24.0);
    }

    void colours() {
        // rgb() leaves the alpha out, so the colour is compared exactly here and the opacity
        // separately below, with a tolerance because QColor stores it as an integer.
        QCOMPARE(C::b(0.84).rgb(), QColor(0x08, 0x08, 0x08).rgb());
        QVERIFY(qAbs(C::b(0.84).alphaF() - 0.84) < 0.01);
        QCOMPARE(C::w(1).rgba(), 0xFFF5F5F5u);
        QCOMPARE(C::k(0).alpha(), 0);
        QCOMPARE(Theme::textFont(20).family(), QString("Bricolage"));
        QCOMPARE(Theme::textFont(20).weight(), 600);
        // The spacing grows with the size: 0.18 of 20 is 3.6. The tolerance allows for rounding
        // inside QFont.
        QVERIFY(qAbs(Theme::monoFont(20).letterSpacing() - 0.18 * 20) < 0.02);
        // The 900 is passed as an axis value and must not change the font's own weight, which
        // stays 400.
        QCOMPARE(Theme::serifFont(40, {{"w", 900}}).weight(), 400);
    }

    // Each lease counts once, whatever happens to it.
    void videoScreensCountOncePerScreen() {
        QSignalSpy spy(&VideoScreens::instance(), &VideoScreens::countChanged);
        // Measured from here, so leases held elsewhere in the process don't disturb the test.
        const int base = VideoScreens::count();
        {
            VideoScreenLease live;
            QCOMPARE(VideoScreens::count(), base + 1);
            std::optional<VideoScreenLease> player;
            player.emplace();
            QCOMPARE(VideoScreens::count(), base + 2);
            // The move hands the claim over without changing the count. The emptied lease is then
            // destroyed by reset() and must not give the claim back a second time.
            VideoScreenLease moved = std::move(*player);
            player.reset();
            QCOMPARE(VideoScreens::count(), base + 2);
            moved.release();
            // A second release does nothing, so the count drops by one in all.
            moved.release();
            QCOMPARE(VideoScreens::count(), base + 1);
            VideoScreenLease other;
            // The new lease had a claim of its own, which made two. The assignment gives that one
            // up and takes over live's, leaving one.
            other = std::move(live);
            QCOMPARE(VideoScreens::count(), base + 1);
        }
        QCOMPARE(VideoScreens::count(), base);
        // Six changes: live and player taken, moved released, other taken, its own claim dropped
        // on assignment, and the last one given back at the end of the scope. Plain moves and the
        // repeated release emit nothing.
        QCOMPARE(spy.count(), 6);
    }
};

QTEST_GUILESS_MAIN(TestUiTheme)
#include "test_ui_theme.moc"

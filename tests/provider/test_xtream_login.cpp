/*
 * Table-driven checks of how XtreamLogin::fromUrl splits a playlist address into server, user name
 * and password. One function fills the table and the other runs once per row, reading the columns
 * by name. A row marked invalid only has to yield no login, so its three text columns stay empty
 * and are never read.
 */
#include "provider/xtream_login.h"

#include <QtTest>

class TestXtreamLogin : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs this with fromUrl through the _data suffix; the column types must match those
    // fetched there.
    void fromUrl_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("pass");

        QTest::newRow("get.php with a third pair")
            << "http://tv.example.com:8080/get.php?username=ana&password=pw1&type=m3u_plus" << true
            << "http://tv.example.com:8080" << "ana" << "pw1";
        QTest::newRow("trailing slashes before the query")
            << "http://tv.example.com///?username=ana&password=pw1" << true << "http://tv.example.com" << "ana"
            << "pw1";
        QTest::newRow("slash before get.php also goes")
            << "http://tv.example.com//get.php?username=a&password=b" << true << "http://tv.example.com" << "a"
            << "b";
        QTest::newRow("names in capitals") << "http://h/get.php?USERNAME=Ana&PassWord=X" << true << "http://h"
                                           << "Ana" << "X";
        QTest::newRow("later pair overrides") << "http://h?username=a&username=b&password=p" << true << "http://h"
                                              << "b" << "p";
        // Nothing is decoded: %40 stays three characters, so the user is a%40b and not a@b.
        QTest::newRow("percent kept as written") << "http://h/get.php?username=a%40b&password=x%20y" << true
                                                 << "http://h" << "a%40b" << "x%20y";
        // Only the first equals sign splits a pair, so "password=p=q" gives the value p=q.
        QTest::newRow("value keeps later equals signs") << "http://h?username=a&password=p=q" << true << "http://h"
                                                        << "a" << "p=q";
        QTest::newRow("GET.PHP is kept (case-sensitive)") << "http://h/GET.PHP?username=a&password=b" << true
                                                          << "http://h/GET.PHP" << "a" << "b";
        QTest::newRow("get.php only at the end") << "http://h/get.php/x/?username=a&password=b" << true
                                                 << "http://h/get.php/x" << "a" << "b";
        QTest::newRow("no query") << "http://h/get.php" << false << "" << "" << "";
        QTest::newRow("missing password") << "http://h/get.php?username=a" << false << "" << "" << "";
        QTest::newRow("empty password") << "http://h/get.php?username=a&password=" << false << "" << "" << "";
        QTest::newRow("empty user") << "http://h/get.php?username=&password=b" << false << "" << "" << "";
        // The later pair replaces the earlier one even when empty, which leaves no password and
        // rejects the address.
        QTest::newRow("later empty value wins") << "http://h?username=a&password=b&password=" << false << ""
                                                << "" << "";
        QTest::newRow("pieces without equals ignored") << "http://h?username&password&username=a&password=b"
                                                       << true << "http://h" << "a" << "b";
        QTest::newRow("empty text") << "" << false << "" << "" << "";
    }
    void fromUrl() {
        QFETCH(QString, address);
        QFETCH(bool, valid);
        const auto login = XtreamLogin::fromUrl(address);
        QCOMPARE(login.has_value(), valid);
        // An invalid row ends here because login holds no value to dereference.
        if (!valid) return;
        QTEST(login->server, "server");
        QTEST(login->username, "user");
        QTEST(login->password, "pass");
    }
};

QTEST_GUILESS_MAIN(TestXtreamLogin)
#include "test_xtream_login.moc"

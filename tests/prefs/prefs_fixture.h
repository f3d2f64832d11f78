#pragma once
// A preferences store in a temporary folder that a test can reopen as the next
// start of the app would.

#include "prefs/app_prefs.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

struct PrefsFixture {
    QTemporaryDir dir;
    std::unique_ptr<AppPrefs> prefs;

    PrefsFixture() { reopen(); }
    QString path() const { return dir.filePath(QStringLiteral("prefs.sqlite")); }
    AppPrefs &reopen() {
        const QString list = prefs ? prefs->listKey() : QString();
        prefs.reset();
        prefs = AppPrefs::open(nullptr, path());
        prefs->setListKey(list);
        return *prefs;
    }
    AppPrefs *operator->() { return prefs.get(); }
    KvStore &store() { return prefs->store(); }
    std::optional<QString> raw(const QString &key) { return prefs->store().text(key); }
    void putRaw(const QString &key, const QString &text) { QVERIFY(prefs->store().put(key, text)); }
};

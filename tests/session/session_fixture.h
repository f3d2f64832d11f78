#pragma once
// A session over the loopback panel and provider, an in-memory store and the
// fake clock, with helpers that drive it the way the app's loop would.

#include "base/app_log.h"
#include "base/clock.h"
#include "base/kv_store.h"
#include "base/tasks.h"
#include "panel/brand.h"
#include "prefs/app_prefs.h"
#include "provider/api_backoff.h"
#include "session/app_session.h"
#include "support/panel_peer.h"
#include "support/provider_peer.h"
#include "support/sync_wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>

using nlohmann::ordered_json;

// A port on 127.0.0.1 that nothing listens on.
inline quint16 closedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

inline ordered_json listJson(const QString &id, const QString &url, const QString &name = "List") {
    return {{"id", id.toStdString()}, {"url", url.toStdString()}, {"name", name.toStdString()}};
}

// The "data" of a "/playlist_information" answer.
inline ordered_json deviceData(ordered_json lists, bool own = true) {
    return {{"device_key", "K1"}, {"has_own_playlist", own}, {"urls", std::move(lists)}};
}

inline ordered_json success(ordered_json data) { return {{"status", "success"}, {"data", std::move(data)}}; }

// Runs a task to its end while the test keeps the loop turning; its result once done.
template <typename T>
struct Running {
    std::shared_ptr<std::optional<T>> value = std::make_shared<std::optional<T>>();
    bool done() const { return value->has_value(); }
    const T &get() const { return **value; }
};

template <typename T>
Running<T> launch(QCoro::Task<T> task) {
    Running<T> r;
    auto body = [](QCoro::Task<T> t, std::shared_ptr<std::optional<T>> out) -> QCoro::Task<> {
        T v = co_await std::move(t);
        out->emplace(std::move(v));
    };
    runDetached(body(std::move(task), r.value), QStringLiteral("test"));
    return r;
}

inline Running<bool> launch(QCoro::Task<> task) {
    Running<bool> r;
    auto body = [](QCoro::Task<> t, std::shared_ptr<std::optional<bool>> out) -> QCoro::Task<> {
        co_await std::move(t);
        out->emplace(true);
    };
    runDetached(body(std::move(task), r.value), QStringLiteral("test"));
    return r;
}

struct SessionFixture {
    FakeClockGuard guard;
    PanelPeer panel;
    ProviderPeer provider;
    QTemporaryDir dir;
    AppLog log;
    KvStore *store = nullptr;  // owned by the session's prefs
    std::unique_ptr<AppSession> session;
    AppSessionOptions options;

    explicit SessionFixture(bool tlsPanel = false) {
        if (panel.addBase(tlsPanel) < 0) qFatal("panel peer did not start");
        provider.start();
        provider.useGeneratedCatalog(CatalogSizes::small());
        // Answered, so that a ping never turns the base plain-only (an unscripted path answers 404).
        panel.script(0, "/ping", PanelScript::reply({{"status", "success"}}));
        options.panelBases = panel.bases();
        options.panelSsl = panel.clientSsl();
        options.brandSource.address.clear();
        currentBrand().reset();
    }
    ~SessionFixture() {
        // Let a cache write under way end before the folder goes (a part a
        // test keeps hanging never ends: that is no failure here).
        if (session && session->catalog()) backgroundEnded(5000);
        session.reset();
        currentBrand().reset();
        ApiBackoff::clearForTests();
    }

    FakeClock &clock() { return guard.clock; }

    // A store that already holds a confirmed installation unless `fresh`.
    std::unique_ptr<KvStore> newStore(bool fresh = false) {
        auto s = KvStore::inMemory();
        if (!fresh) s->put("session_ok", QStringLiteral("1"));
        return s;
    }
    AppSession &make(std::unique_ptr<KvStore> s) {
        store = s.get();
        auto prefs = std::make_unique<AppPrefs>(std::move(s));
        prefs->setDeviceLang([] { return QStringLiteral("en"); });
        session = std::make_unique<AppSession>(dir.path() + "/lists", log, PlatformInfo::desktop(),
                                               std::move(prefs), options);
        return *session;
    }
    AppSession &make(bool fresh = false) { return make(newStore(fresh)); }

    QString listUrl() const { return provider.listUrl(); }
    // The panel names one list of the provider.
    void answerLists(ordered_json data) {
        panel.script(0, "/playlist_information", PanelScript::reply(success(std::move(data))));
    }
    void answerOneList(const QString &id = "1") { answerLists(deviceData({listJson(id, listUrl())})); }

    // Requests for a path (an unscripted path answers 404, and the plain retry is not counted).
    int calls(const QString &path) const {
        int n = 0;
        for (const auto &c : panel.calls(0))
            if (c.path == path && c.v2) ++n;
        return n;
    }
    // The body of the last request for a path.
    ordered_json lastData(const QString &path) const {
        ordered_json out;
        for (const auto &c : panel.calls(0))
            if (c.path == path) out = c.data;
        return out;
    }

    // Turns the loop until `done`; the 350 ms pause before home passes on the
    // fake clock whenever the boot screen shows "ready".
    bool until(const std::function<bool()> &done, int realMs = 20000) {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > realMs) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
            if (session && session->phase() == Phase::boot &&
                session->steps().value("ready") == QLatin1String("1"))
                clock().advance(AppSession::kReadyPauseMs);
        }
        return true;
    }
    template <typename T>
    T finish(QCoro::Task<T> task) {
        auto r = launch(std::move(task));
        if (!until([&] { return r.done(); })) throw std::runtime_error("the flow did not finish");
        return r.get();
    }
    void finish(QCoro::Task<> task) {
        auto r = launch(std::move(task));
        if (!until([&] { return r.done(); })) throw std::runtime_error("the flow did not finish");
    }

    // Starts the session and waits for it to settle in a phase other than boot.
    void startSettled() {
        finish(session->start());
    }
    // Lets background work (movies, series, the cache write) end; work that
    // does not end in time fails the test.
    bool settleBackground(int realMs = 20000) {
        const bool settled = backgroundEnded(realMs);
        if (!settled) QTest::qFail("background work did not end in time", __FILE__, __LINE__);
        return settled;
    }
    bool backgroundEnded(int realMs) {
        return until([&] {
            auto c = session->catalog();
            return !c || (c->pending().isEmpty() && c->savedAt().has_value());
        }, realMs);
    }
};

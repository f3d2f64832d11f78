// Stored preference records: each key's stored text read through its getter.

#include "fuzz_input.h"
#include "base/kv_store.h"
#include "prefs/app_prefs.h"
#include "prefs/pref_json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzApplication();
    const FuzzChoice in = fuzzChoice(data, size);
    const QString text = QString::fromUtf8(in.rest);
    (void)PrefJson::parse(text);

    // The names ending in @k belong to the list key set on the preferences further down, so the
    // two must stay in step.
    static const char *keys[] = {"quality_tags", "home_live_channels", "home_featured", "msg_seen", "profiles",
                                 "live_form", "quality_choices", "watch_history@k", "episode_marks@k",
                                 "real_durations@k", "recent_live@k", "fav_live@k", "hidden_movie@k"};
    // A new store for each input, so nothing stored by an earlier one can change the outcome.
    auto store = KvStore::inMemory();
    // Only one of the thirteen keys gets the text and the other getters run on absent records. A
    // first byte of 20 gives 20 % 13 = 7, which is watch_history@k.
    store->put(QString::fromLatin1(keys[in.pick % std::size(keys)]), KvStore::Value(text));
    AppPrefs prefs(std::move(store));
    prefs.setListKey(QStringLiteral("k"));
    (void)prefs.qualityTags();
    (void)prefs.homeLiveChannels();
    (void)prefs.homeFeatured();
    (void)prefs.msgSeen();
    (void)prefs.profiles();
    (void)prefs.currentProfile();
    (void)prefs.liveForm();
    (void)prefs.qualityChoices();
    // Series ids that came out of the stored history are used for a lookup in that same history.
    for (const WatchEntry &e : prefs.history()) (void)prefs.findSeries(e.seriesId);
    (void)prefs.episodeMark(QStringLiteral("1"), QStringLiteral("2"));
    (void)prefs.realDurationMs(QStringLiteral("1"));
    (void)prefs.recentsLive();
    (void)prefs.favorites(QStringLiteral("live"));
    (void)prefs.hiddenCategories(QStringLiteral("movie"));
    return 0;
}

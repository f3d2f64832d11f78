/*
 * Turns the session's step map into the rows and the progress share of the boot screen. rebuild()
 * copies the map from the session and emits changed(), after which the properties are computed
 * afresh from that copy. A key's presence in the map marks its step as done, and its value is a
 * state word or a count to show beside the label.
 */
#include "screens/entry/boot_state.h"

#include "base/tasks.h"
#include "session/app_session.h"
#include "session/update_settings.h"
#include "ui/kit/dialog_service.h"
#include "ui/kit/ui_strings.h"

#include <QRegularExpression>

namespace {
struct Step {
    const char *key;
    const char *label;
};
constexpr Step kSteps[] = {{"server", "open_server"},
                           {"live", "open_live"},
                           {"movies", "movies"},
                           {"series", "series"},
                           {"cats", "open_categories"}};
} // namespace

QString BootState::countText(const QString &value, const QString &lang) {
    bool ok = false;
    value.toLongLong(&ok);
    if (!ok) return value;
    // Matches each place inside the number that has a multiple of three digits after it: "1234567"
    // becomes "1,234,567". The \B keeps a separator from the front, so "123456" does not become
    // ",123,456".
    static const QRegularExpression groups(QStringLiteral("\\B(?=([0-9]{3})+(?![0-9]))"));
    QString out = value;
    return out.replace(groups, lang == u"en" ? QStringLiteral(",") : QStringLiteral("."));
}

QString BootState::valueText(const QString &value) {
    // The leading "::" selects the global tr(); a plain tr() here would find the static member
    // inherited from QObject.
    if (value == u"connected") return ::tr(QStringLiteral("open_connected"));
    if (value == u"bg") return ::tr(QStringLiteral("open_background"));
    if (value == u"fail") return ::tr(QStringLiteral("open_not_loaded"));
    return countText(value, Strings::lang());
}

QList<BootState::Row> BootState::rowsFor(const QMap<QString, QString> &steps) {
    QList<Row> out;
    bool currentTaken = false;
    for (const Step &s : kSteps) {
        Row r;
        r.key = QString::fromLatin1(s.key);
        r.label = ::tr(QString::fromLatin1(s.label));
        r.done = steps.contains(r.key);
        // Only the first unfinished step is current, even when later ones finished earlier: with
        // "server" and "movies" done, "live" is the current row.
        if (!r.done && !currentTaken) {
            r.current = true;
            currentTaken = true;
        }
        if (r.done) r.value = valueText(steps.value(r.key));
        out << r;
    }
    return out;
}

QVariantList BootState::rows() const {
    QVariantList out;
    for (const Row &r : rowsFor(m_steps))
        out << QVariantMap{{"key", r.key}, {"label", r.label}, {"done", r.done}, {"current", r.current},
                           {"value", r.value}};
    return out;
}

qreal BootState::progress() const {
    // Counts the keys of kSteps only, so extra map entries such as "ready" cannot push the share
    // past 1. The divisor below is the length of kSteps and has to change with it.
    int done = 0;
    for (const Step &s : kSteps)
        if (m_steps.contains(QString::fromLatin1(s.key))) ++done;
    return done / 5.0;
}

QString BootState::version() const {
    return ::tr(QStringLiteral("version"), {{QStringLiteral("v"), appVersion()}});
}

void BootState::rebuild() {
    // Without a session the last copied steps stay on show.
    if (AppSession *s = session()) m_steps = s->steps();
    emit changed();
}

bool BootState::back() {
    // The question runs as a detached task, so the result is true whatever the user answers.
    runDetached(askExitApp(), QStringLiteral("boot back"));
    return true;
}

/*
 * Turns a request and its saved entry into the map the prompt displays, and separately tests
 * whether an entry merits one.
 */
#include "screens/playback/resume_prompt.h"

#include "ui/kit/date_text.h"
#include "ui/kit/ui_strings.h"

QVariantMap resumePromptOf(const PlayRequest &req, const WatchEntry &entry) {
    QStringList line;
    // Empty parts are left out so that the joined line has no stray separator.
    if (!req.title().isEmpty()) line << req.title();
    if (!req.subtitle().isEmpty()) line << req.subtitle();
    const QString at = DateText::duration(entry.posMs);
    QVariantMap prompt;
    prompt.insert(QStringLiteral("poster"), req.image());
    prompt.insert(QStringLiteral("title"), req.title());
    prompt.insert(QStringLiteral("heading"), ::tr(QStringLiteral("resume_title")));
    prompt.insert(QStringLiteral("line"), line.join(QStringLiteral(" · ")));
    prompt.insert(QStringLiteral("progress"), entry.progress());
    prompt.insert(QStringLiteral("stoppedAt"),
                  ::tr(QStringLiteral("stopped_at"), {{"t", at}, {"d", DateText::duration(entry.durMs)}}));
    prompt.insert(QStringLiteral("resumeLabel"), ::tr(QStringLiteral("resume_at"), {{"t", at}}));
    prompt.insert(QStringLiteral("startOverLabel"), ::tr(QStringLiteral("start_over")));
    return prompt;
}

// Both limits are strict: 10000 ms is too early, 10001 is enough, and a progress of exactly 0.9 is
// too late. The entry with zero duration that writeUpNext stores for an unstarted episode never
// qualifies.
bool worthAsking(const WatchEntry &entry) { return entry.durMs > 0 && entry.posMs > 10000 && entry.progress() < 0.9; }

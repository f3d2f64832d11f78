/*
 * Timer ticks and language changes both end in refresh, which formats the stored time and signals
 * only a different text, so most ticks within a minute stay silent.
 */
#include "ui/kit/clock_text.h"

#include "ui/kit/date_text.h"
#include "ui/kit/ui_strings.h"

ClockText::ClockText(QObject *parent) : QObject(parent) {
    connect(&Strings::instance(), &Strings::langChanged, this, &ClockText::refresh);
    read();
    m_timer = Clock::get().repeating(kTickMs, [this] { read(); }, this);
}

void ClockText::read() {
    m_time = Clock::get().now();
    refresh();
}

void ClockText::refresh() {
    const QString t = DateText::time(m_time);
    if (t == m_text) return;
    m_text = t;
    emit textChanged();
}

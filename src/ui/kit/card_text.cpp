/*
 * Passes each call to a free function; the `::` keeps ratingText from calling itself without end.
 */
#include "ui/kit/card_text.h"

#include "live/live_build.h"
#include "ui/kit/content_labels.h"

CardText *CardText::create(QQmlEngine *, QJSEngine *) { return new CardText; }

QString CardText::ratingText(const QString &rating, const QString &) const { return ::ratingText(rating); }

QString CardText::initials(const QString &name) const { return channelInitials(name); }

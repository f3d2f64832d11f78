/*
 * Answers whether an item sits in a television environment by walking up its parents at each read,
 * with no cached result. One shared notifier tells the attached objects to read again when a flag
 * changes.
 */
#include "ui/kit/vyt_env.h"

namespace {
VytEnvNotifier &notifierObject() {
    static VytEnvNotifier *n = new VytEnvNotifier;
    return *n;
}
} // namespace

VytEnv::VytEnv(QQuickItem *parent) : QQuickItem(parent) {}

void VytEnv::setIsTv(bool tv) {
    if (tv == m_isTv) return;
    m_isTv = tv;
    emit isTvChanged();
    emit notifierObject().changed();
}

bool VytEnv::of(const QQuickItem *item) {
    for (const QQuickItem *p = item; p; p = p->parentItem())
        if (auto env = qobject_cast<const VytEnv *>(p)) return env->isTv();
    return false;
}

VytEnvNotifier *VytEnv::notifier() { return &notifierObject(); }

VytEnvAttached *VytEnv::qmlAttachedProperties(QObject *object) { return new VytEnvAttached(object); }

VytEnvAttached::VytEnvAttached(QObject *owner) : QObject(owner), m_item(qobject_cast<QQuickItem *>(owner)) {
    // An attached object doesn't record which VytEnv it reads, so a change in any of them prompts
    // a reread, which may give the same value.
    connect(&notifierObject(), &VytEnvNotifier::changed, this, &VytEnvAttached::isTvChanged);
    if (m_item) connect(m_item, &QQuickItem::parentChanged, this, &VytEnvAttached::isTvChanged);
}

bool VytEnvAttached::isTv() const { return VytEnv::of(m_item); }

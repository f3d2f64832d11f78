/*
 * Runs jobs one at a time on a lasting worker thread and wakes the awaiting coroutine through a
 * latch set by a queued call.
 */
#include "base/background.h"

QThreadPool &backgroundPool() {
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool();
        p->setMaxThreadCount(1);
        p->setExpiryTimeout(-1);
        return p;
    }();
    return *pool;
}

QCoro::Task<> backgrounddetail::runJob(std::function<void()> work, std::shared_ptr<Job> job) {
    backgroundPool().start([work = std::move(work), job]() mutable {
        try {
            work();
        } catch (...) {
            // Kept in the job so that runInBackground can rethrow it after the await.
            job->error = std::current_exception();
        }
        // Hand the last worker-side reference to the main loop: the latch must die there.
        Latch *latch = &job->latch;
        QMetaObject::invokeMethod(latch, [job = std::move(job)] { job->latch.set(); }, Qt::QueuedConnection);
    });
    co_await job->latch;
}

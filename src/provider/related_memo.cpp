/*
 * Starts a task detached under the label "related", outside the template header.
 */
#include "provider/related_memo.h"

#include "base/tasks.h"

namespace relatedmemo {
void runJob(QCoro::Task<> &&task) {
    runDetached(std::move(task), QStringLiteral("related"));
}
} // namespace relatedmemo

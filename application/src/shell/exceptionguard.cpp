/*
 * Runs an action and turns a thrown Exception into a report and a false return; other exception
 * types pass on to the caller.
 */
#include "exceptionguard.h"

#include "exception.h"

bool runReportingExceptions(const std::function<void()> &action,
                            const std::function<void(const QString &message)> &report)
{
    try {
        action();
        return true;
    } catch (const Exception &e) {
        report(e.message);
        return false;
    }
}

/*
 * Turns a thrown Exception into a call of the caller's report function and a false result.
 */
#include "edition/exceptionguard.h"

#include "exception.h"

#include <QDebug>

bool runReportingExceptions(const std::function<void()> &action,
                            const std::function<void(const QString &message)> &report)
{
    try {
        action();
        return true;
    } catch (const Exception &e) {
        // Whatever report itself throws is not caught here.
        report(e.message);
        return false;
    }
}

void logException(const char *function, const QString &message)
{
    QMessageLogger(nullptr, 0, function).info() << "exception:" << message;
}

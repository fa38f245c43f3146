/*
 * Carries a failure from where it happened to where it is reported: capture stores what was
 * thrown, and of rethrows it to sort it by type.
 */
#include "failurereason.h"

#include "exception.h"

#include <new>

namespace FailureReason {

std::exception_ptr capture(const std::function<void()> &action)
{
    try {
        action();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

QString of(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const Exception &) {
        throw;
    } catch (const std::bad_alloc &) {
        // Must precede the handler of its base std::exception, which would report what() instead.
        return QStringLiteral("out of memory");
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("unknown failure");
    }
}

} // namespace FailureReason

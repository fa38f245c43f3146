// Small helpers shared by the library's tests (and the fuzz targets): hex
// byte strings, capturing what a dump prints, describing an operation's
// outcome as one text so that a single table column holds results and
// failures alike, the text stream that the line reader is checked against,
// and special directory entries.
#pragma once

#include "exception.h"

#include <QBuffer>
#include <QFile>
#include <QtGlobal>
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <future>
#include <thread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace testsupport {

// Returns the bytes written as hex pairs, blanks allowed: "02 00 ff".
inline QByteArray hex(const char *text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }

inline QString hexOf(const QByteArray &bytes) { return QString::fromLatin1(bytes.toHex(' ')); }

// Returns "ok", or the exception's class and message, for `action`.
inline QString outcome(const std::function<void()> &action)
{
    try {
        action();
        return QStringLiteral("ok");
    } catch (const KeyException &e) {
        return QStringLiteral("KeyException: ") + e.message;
    } catch (const SpecException &e) {
        return QStringLiteral("SpecException: ") + e.message;
    } catch (const FrontendException &e) {
        return QStringLiteral("FrontendException: ") + e.message;
    } catch (const Exception &e) {
        return QStringLiteral("Exception: ") + e.message;
    }
}

// Returns what `print` writes to the stream it is given.
inline QByteArray capture(const std::function<void(FILE *)> &print)
{
    char *buffer = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&buffer, &size);
    print(out);
    std::fclose(out);
    QByteArray result(buffer, int(size));
    std::free(buffer);
    return result;
}

// One line of a hex dump holding `count` bytes, padded to the full width.
inline QByteArray hexLine(const char *prefix, const char *offset, const char *bytes, int count, const char *chars)
{
    QByteArray line = QByteArray(prefix) + offset + "  " + bytes;
    for (int i = count; i < 16; ++i)
        line += (i == 8) ? "    " : "   ";
    return line + " |" + chars + "|\n";
}

// Returns the lines that a UTF-8 text stream over a file with `bytes` reads.
inline QStringList textStreamLines(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QTextStream stream(&buffer);
    stream.setCodec("UTF-8");
    QStringList lines;
    while (!stream.atEnd())
        lines.append(stream.readLine());
    return lines;
}

// Runs `action` on a thread of its own and passes on what it throws. One
// that has not returned after `seconds` (far more than it ever needs) hangs:
// the test program then ends as failed, naming `what`, instead of keeping a
// test run waiting for good; the hung thread still holds the test's objects,
// so the program cannot go on.
inline void finishesOrFails(int seconds, const char *what, const std::function<void()> &action)
{
    std::packaged_task<void()> task(action);
    std::future<void> done = task.get_future();
    std::thread thread(std::move(task));
    if (done.wait_for(std::chrono::seconds(seconds)) != std::future_status::ready)
        qFatal("%s did not return within %d s: it hangs", what, seconds);
    thread.join();
    done.get();
}

inline // Binds a Unix socket at `path`, which stays there after its descriptor closes.
bool makeSocket(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (size_t(name.size()) >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0;
    if (fd >= 0)
        ::close(fd);
    return bound;
}

} // namespace testsupport

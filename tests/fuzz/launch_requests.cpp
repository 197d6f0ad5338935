// Launch arguments and the hand-over line of a second start. Input: the
// arguments after the program's name, each ended by a newline (or by a NUL,
// when it has one); after a "--" line, a line as the running client
// receives it. Promises: the line a start writes
// is one line that the running client reads back to the start's request (so
// a second start always brings the window forward); a line the client reads
// writes back to a line that reads the same.

#include "fuzz_support.h"
#include "platform/launch_request.h"

#include <QStringList>

namespace {

QString describe(const std::optional<LaunchRequest> &request)
{
    if (!request)
        return QStringLiteral("(refused)");
    return QStringLiteral("link=%1 shortcut=%2")
        .arg(request->link ? QLatin1Char('"') + *request->link + QLatin1Char('"') : QStringLiteral("none"),
             request->shortcut ? QLatin1Char('"') + *request->shortcut + QLatin1Char('"') : QStringLiteral("none"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayList parts = fuzz::sections(fuzz::bytes(data, size), 2);

    // Each argument ends at a newline, a last one may go without; or, when
    // there is a NUL, at a NUL as in the kernel's command lines (an argument
    // can hold a newline, never a NUL).
    const QString list = QString::fromUtf8(parts.at(0));
    QStringList arguments = list.split(list.contains(QChar()) ? QChar() : QChar(u'\n'));
    if (arguments.constLast().isEmpty())
        arguments.removeLast();
    arguments.prepend(QStringLiteral("marlow"));
    const LaunchRequest request = LaunchRequest::fromArguments(arguments);
    const QByteArray line = request.toLine();
    FUZZ_CHECK(!line.contains('\n'), QString::fromUtf8(line));
    const std::optional<LaunchRequest> handedOver = LaunchRequest::fromLine(line);
    FUZZ_CHECK(handedOver == request, QStringLiteral("start: %1, line \"%2\", read: %3")
                                          .arg(describe(request), QString::fromUtf8(line), describe(handedOver)));

    const std::optional<LaunchRequest> received = LaunchRequest::fromLine(parts.at(1));
    if (received) {
        const QByteArray again = received->toLine();
        FUZZ_CHECK(
            LaunchRequest::fromLine(again) == received,
            QStringLiteral("read: %1, written back as \"%2\"").arg(describe(received), QString::fromUtf8(again)));
    }
    return 0;
}

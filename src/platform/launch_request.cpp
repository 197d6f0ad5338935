#include "launch_request.h"

#include <QStringDecoder>

namespace {

constexpr QLatin1StringView kShortcutOption("--shortcut");
constexpr QLatin1StringView kLinkWord("link ");
constexpr QLatin1StringView kShortcutWord("shortcut ");
constexpr QLatin1StringView kRaiseWord("raise");

// Whether a hand-over line can carry value after its word: one line, not
// empty, within the reader's limit. Any other value names nothing.
bool fitsLine(QLatin1StringView word, const QString &value)
{
    return !value.isEmpty() && !value.contains(QLatin1Char('\n')) && !value.contains(QChar())
           && word.size() + value.toUtf8().size() + 1 <= LaunchRequest::kMaxLineBytes;
}

// Options of ours that take the next argument as their value.
bool takesValue(const QString &argument)
{
    return argument == QLatin1String("--server") || argument == kShortcutOption;
}

} // namespace

LaunchRequest LaunchRequest::fromArguments(const QStringList &arguments)
{
    LaunchRequest request;
    for (int i = 1; i < arguments.size(); ++i) {
        // A value no line can carry names nothing: such a start only brings the window forward.
        const QString &argument = arguments.at(i);
        if (argument == kShortcutOption && i + 1 < arguments.size()) {
            if (fitsLine(kShortcutWord, arguments.at(i + 1)))
                request.shortcut = arguments.at(i + 1);
        } else if (argument.startsWith(kShortcutOption + QLatin1Char('='))) {
            const QString name = argument.mid(kShortcutOption.size() + 1);
            if (fitsLine(kShortcutWord, name))
                request.shortcut = name;
            continue;
        }
        if (takesValue(argument)) {
            ++i;
            continue;
        }
        if (!argument.startsWith(QLatin1Char('-')) && !request.link && fitsLine(kLinkWord, argument))
            request.link = argument;
    }
    // One request, as a second start hands it over: the shortcut, which the
    // main page would act on after the link, wins.
    if (request.shortcut)
        request.link.reset();
    return request;
}

QByteArray LaunchRequest::toLine() const
{
    // The reader takes no empty value, so none is written: an empty one is no request.
    if (shortcut && !shortcut->isEmpty())
        return QString(kShortcutWord + *shortcut).toUtf8();
    if (link && !link->isEmpty())
        return QString(kLinkWord + *link).toUtf8();
    return QByteArray(kRaiseWord.data(), kRaiseWord.size());
}

std::optional<LaunchRequest> LaunchRequest::fromLine(const QByteArray &line)
{
    if (line.size() + 1 > kMaxLineBytes || line.contains('\n') || line.contains('\0'))
        return std::nullopt;
    QStringDecoder decode(QStringDecoder::Utf8);
    const QString text = decode(line);
    if (decode.hasError())
        return std::nullopt;
    LaunchRequest request;
    if (text == kRaiseWord)
        return request;
    if (text.startsWith(kLinkWord) && text.size() > kLinkWord.size()) {
        request.link = text.mid(kLinkWord.size());
        return request;
    }
    if (text.startsWith(kShortcutWord) && text.size() > kShortcutWord.size()) {
        request.shortcut = text.mid(kShortcutWord.size());
        return request;
    }
    return std::nullopt;
}

LaunchRequests::LaunchRequests(LaunchRequest launching, QObject *parent)
    : QObject(parent)
    , m_launching(std::move(launching))
{}

std::optional<QString> LaunchRequests::takeLaunchingLink()
{
    return std::exchange(m_launching.link, std::nullopt);
}

std::optional<QString> LaunchRequests::takeLaunchingShortcut()
{
    return std::exchange(m_launching.shortcut, std::nullopt);
}

void LaunchRequests::deliver(const LaunchRequest &request)
{
    emit raiseRequested();
    if (request.link)
        emit linkArrived(*request.link);
    if (request.shortcut)
        emit shortcutArrived(*request.shortcut);
}

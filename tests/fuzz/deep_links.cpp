// Application links ("tessel://plans") as the launching start or a later
// one hands them to the main page. Input: a link text. Promises: a page is
// given only for a "tessel" or "assistant" link whose action names it; the
// same page's own link gives the same page; the link handed over by a
// second start still gives its page.

#include "fuzz_support.h"
#include "platform/launch_request.h"
#include "shell/deep_link_service.h"

#include <QUrl>

namespace {

using Action = DeepLinkSource::Action;

QString actionWord(Action action)
{
    switch (action) {
    case Action::VoiceRecord: return QStringLiteral("voice-record");
    case Action::Chat: return QStringLiteral("chat");
    case Action::Plans: return QStringLiteral("plans");
    case Action::Reminders: return QStringLiteral("reminders");
    }
    return {};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString link = QString::fromUtf8(fuzz::bytes(data, size));
    const std::optional<Action> action = DeepLinkService::parse(link);

    LaunchRequest start;
    start.link = link;
    const std::optional<LaunchRequest> handedOver = LaunchRequest::fromLine(start.toLine());
    if (handedOver && handedOver->link)
        FUZZ_CHECK(DeepLinkService::parse(*handedOver->link) == action, link);

    if (!action)
        return 0;
    const QUrl url(link, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    FUZZ_CHECK(scheme == QLatin1String("tessel") || scheme == QLatin1String("assistant"), link);
    const QString word = actionWord(*action);
    const QString host = url.host(QUrl::FullyDecoded).toLower();
    FUZZ_CHECK(
        host == word
            || (host.isEmpty()
                && (url.path(QUrl::FullyDecoded) == word || url.path(QUrl::FullyDecoded) == QLatin1Char('/') + word)),
        link);
    for (const QString &form : {scheme + QStringLiteral("://") + word, scheme + QStringLiteral(":/") + word})
        FUZZ_CHECK(DeepLinkService::parse(form) == action, form);
    return 0;
}

/*
 * Makes ApiErrors through factories that tie the kind to its texts, and turns caught exceptions
 * into text; message and description differ for raised alone, where "x" becomes message "x" and
 * description "Exception: x".
 */
#include "api_error.h"

// Members are initialised in the order the class declares them, so m_what must stay declared after
// m_description, which it encodes; what() points into m_what.
ApiError::ApiError(Kind kind, QString message, QString description, QNetworkReply::NetworkError code)
    : m_kind(kind)
    , m_message(std::move(message))
    , m_description(std::move(description))
    , m_networkError(code)
    , m_what(m_description.toUtf8())
{}

ApiError ApiError::raised(const QString &message)
{
    return ApiError(Kind::Raised, message, QStringLiteral("Exception: ") + message, QNetworkReply::NoError);
}

ApiError ApiError::transport(const QString &description, QNetworkReply::NetworkError code)
{
    return ApiError(Kind::Transport, description, description, code);
}

ApiError ApiError::decoding(const QString &description)
{
    const QString text = QStringLiteral("FormatException: ") + description;
    return ApiError(Kind::Transport, text, text, QNetworkReply::NoError);
}

ApiError ApiError::fault(const QString &description)
{
    return ApiError(Kind::Fault, description, description, QNetworkReply::NoError);
}

QString describeFailure(const std::exception &error)
{
    if (const auto *api = dynamic_cast<const ApiError *>(&error))
        return api->description();
    return QString::fromUtf8(error.what());
}

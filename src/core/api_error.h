#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QString>
#include <exception>

// The one failure type of server calls. Its description is what a page shows
// after its own prefix: "Exception: " + message for failures the client raises,
// the platform's text for transport and decoding failures.
class ApiError : public std::exception
{
public:
    enum class Kind {
        Raised,    // raised by a call with its own message
        Transport, // the network layer or the JSON decoder failed
        Fault,     // a reply value of the wrong kind, a required value missing
    };

    static ApiError raised(const QString &message);
    static ApiError transport(const QString &description,
                              QNetworkReply::NetworkError code = QNetworkReply::UnknownNetworkError);
    static ApiError decoding(const QString &description);
    static ApiError fault(const QString &description);

    Kind kind() const { return m_kind; }
    // The exceptions of a call: what sign-in passes through unwrapped.
    bool isException() const { return m_kind != Kind::Fault; }
    QString message() const { return m_message; }
    QString description() const { return m_description; }
    // Qt's error behind the failure, NoError when the network layer had none; kept through wrapping.
    QNetworkReply::NetworkError networkError() const { return m_networkError; }
    // The request ran out of time (ApiService's time-outs end it as cancelled).
    bool timedOut() const
    {
        return m_networkError == QNetworkReply::OperationCanceledError || m_networkError == QNetworkReply::TimeoutError;
    }
    ApiError withNetworkError(QNetworkReply::NetworkError code) const
    {
        ApiError copy = *this;
        copy.m_networkError = code;
        return copy;
    }
    // The HTTP status that made the call fail, 0 when none did; kept through wrapping.
    int httpStatus() const { return m_httpStatus; }
    ApiError withStatus(int status) const
    {
        ApiError copy = *this;
        copy.m_httpStatus = status;
        return copy;
    }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    ApiError(Kind kind, QString message, QString description, QNetworkReply::NetworkError code);

    Kind m_kind;
    QString m_message;
    QString m_description;
    QNetworkReply::NetworkError m_networkError;
    int m_httpStatus = 0;
    QByteArray m_what;
};

// Describes any failure the way the user sees it.
QString describeFailure(const std::exception &error);

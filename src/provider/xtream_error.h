#pragma once
// Errors raised by provider API requests. Their texts hold status codes and
// host names only, never a request address (it carries the list's credentials).

#include <QString>

#include <stdexcept>

// Any failure of the HTTP client itself: transport errors, oversize bodies and
// HTTP status errors of the provider API.
class HttpClientError : public std::runtime_error {
public:
    explicit HttpClientError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

// The connection failed: refused, reset, socket error, aborted request.
class HttpTransportError : public HttpClientError {
public:
    using HttpClientError::HttpClientError;
};

// The body grew past the cap set for the request.
class HttpBodyTooLargeError : public HttpClientError {
public:
    using HttpClientError::HttpClientError;
};

// The exchange did not complete within its time-out.
class HttpTimeoutError : public std::runtime_error {
public:
    explicit HttpTimeoutError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

// The request address cannot be used (no host, not http or https).
class HttpAddressError : public std::invalid_argument {
public:
    explicit HttpAddressError(const QString &message) : std::invalid_argument(message.toStdString()) {}
};

// An HTTP status of 400 or more from the provider API, or a request refused
// locally because the host is held after a 429: "HTTP <status>".
class XtreamHttpError : public HttpClientError {
public:
    explicit XtreamHttpError(int status)
        : HttpClientError(QStringLiteral("HTTP %1").arg(status)), m_status(status) {}
    int status() const { return m_status; }

private:
    int m_status;
};

#pragma once
// A list's provider server with its user name and password, read from the
// list address the panel gives ("http://host/get.php?username=..&password=..").

#include <QString>

#include <optional>

struct XtreamLogin {
    QString server;    // without a trailing "/"
    QString username;  // as written in the address, not percent-decoded
    QString password;  // as written in the address, not percent-decoded

    // None when the address lacks a "?" or a non-empty user name or password.
    static std::optional<XtreamLogin> fromUrl(const QString &listAddress);

    bool operator==(const XtreamLogin &) const = default;
};

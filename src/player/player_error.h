#pragma once
// Failures of player operations.

#include <QString>

#include <stdexcept>

class PlayerError : public std::runtime_error {
public:
    explicit PlayerError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// An operation the back end does not offer: "[PlatformPlayer.<op>] is not implemented".
class NotImplementedError : public PlayerError {
public:
    explicit NotImplementedError(const QString &op)
        : PlayerError(QStringLiteral("[PlatformPlayer.%1] is not implemented").arg(op)) {}
};

// Any operation on a libmpv back end after its dispose.
class PlayerDisposedError : public PlayerError {
public:
    PlayerDisposedError() : PlayerError(QStringLiteral("[Player] has been disposed")) {}
};

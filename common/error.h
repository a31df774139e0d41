#pragma once

#include <QString>
#include <stdexcept>

namespace ruduzav {

/// Base of every failure a command raises: carries the text the error box shows (UTF-8 inside).
class Failure : public std::runtime_error
{
public:
    explicit Failure(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

/// The program's own message, in Turkish and ending in "!", shown as it stands.
class Error : public Failure
{
public:
    using Failure::Failure;
};

/// A failure of a layer below the program (database, FTP, file), worded by that layer.
class LayerError : public Failure
{
public:
    using Failure::Failure;
};

} // namespace ruduzav

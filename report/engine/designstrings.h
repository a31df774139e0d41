#pragma once

#include <QByteArray>
#include <QString>
#include <utility>
#include <vector>

namespace ruduzav::report {

/// Strings as the designer stores them inside objects' binary data and attribute lists.
class DesignStrings
{
public:
    /// UTF-8 when the bytes are valid UTF-8, else the designer's code page.
    static QString decode(const QByteArray& bytes, int codePage);
    /// The Name="value" pairs of a string of XML attributes, character references decoded once.
    static std::vector<std::pair<QString, QString>> attributes(const QString& text);
    /// Decodes &#N; and the named XML entities once.
    static QString unescape(const QString& text);
};

} // namespace ruduzav::report

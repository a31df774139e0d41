#pragma once

#include <QString>

namespace ruduzav::test {

/// Text escaped for an XML attribute the way the designer writes it (line ends as character references).
inline QString xmlEscaped(QString text)
{
    text.replace(u'&', QLatin1String("&#38;"));
    text.replace(u'<', QLatin1String("&#60;"));
    text.replace(u'>', QLatin1String("&#62;"));
    text.replace(u'"', QLatin1String("&#34;"));
    text.replace(u'\n', QLatin1String("&#13;&#10;"));
    text.replace(u'\r', QLatin1String("&#13;"));
    return text;
}

} // namespace ruduzav::test

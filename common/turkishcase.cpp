#include "common/turkishcase.h"

namespace ruduzav {

namespace {

constexpr char16_t DottedCapitalI = u'\u0130';
constexpr char16_t DotlessSmallI = u'\u0131';

} // namespace

QString turkishUpper(QString text)
{
    // The rest of the letters map as everywhere else; ı becomes I there too.
    text.replace(QChar(u'i'), QChar(DottedCapitalI));
    return text.toUpper();
}

QString turkishLower(QString text)
{
    text.replace(QChar(u'I'), QChar(DotlessSmallI));
    text.replace(QChar(DottedCapitalI), QChar(u'i'));
    return text.toLower();
}

} // namespace ruduzav

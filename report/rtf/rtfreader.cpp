#include "report/rtf/rtfreader.h"

#include <QPainter>
#include <QTextDocument>

// Interim reader: shows report texts as plain text until the full RTF reader lands.
namespace ruduzav::rtf {

bool isRtf(QByteArrayView text)
{
    return text.startsWith("{\\rtf") || text.startsWith("{urtf");
}

bool isRtf(const QString& text)
{
    return text.startsWith(QLatin1String("{\\rtf")) || text.startsWith(QLatin1String("{urtf"));
}

bool readRtf(QByteArrayView rtf, QTextDocument* doc)
{
    doc->clear();
    if (!isRtf(rtf)) {
        return false;
    }
    doc->setPlainText(QString::fromLatin1(rtf.data(), rtf.size()));
    return true;
}

bool readRtf(const QString& rtf, QTextDocument* doc)
{
    doc->clear();
    if (!isRtf(rtf)) {
        return false;
    }
    doc->setPlainText(rtf);
    return true;
}

void loadReportText(QByteArrayView text, QTextDocument* doc)
{
    if (!readRtf(text, doc)) {
        doc->setPlainText(QString::fromLatin1(text.data(), text.size()));
    }
}

void loadReportText(const QString& text, QTextDocument* doc)
{
    if (!readRtf(text, doc)) {
        doc->setPlainText(text);
    }
}

QString plainText(QByteArrayView rtf)
{
    return QString::fromLatin1(rtf.data(), rtf.size());
}

QString plainText(const QString& rtf)
{
    return rtf;
}

void render(QPainter* painter, QTextDocument* doc, const QRectF& target, qreal scale)
{
    painter->save();
    painter->translate(target.topLeft());
    painter->scale(scale, scale);
    doc->drawContents(painter, QRectF(0, 0, target.width() / scale, target.height() / scale));
    painter->restore();
}

} // namespace ruduzav::rtf

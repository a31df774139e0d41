#include "app/rtfclipboard.h"

#include "common/sealedtextdocument.h"

#include <QColor>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFragment>

namespace ruduzav {

const char* const kWindowsRtfMime = "application/x-qt-windows-mime;value=\"Rich Text Format\"";
const char* const kRtfMime = "text/rtf";

namespace {

void appendEscaped(QByteArray& out, const QString& text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\\' || u == u'{' || u == u'}') {
            out += '\\';
            out += static_cast<char>(u);
        } else if (u == u'\t') {
            out += "\\tab ";
        } else if (u == 0x2028 || u == u'\n') {
            out += "\\line ";
        } else if (u == 0x00A0) {
            out += "\\~";
        } else if (u < 0x20) {
            // Object replacement and other control characters carry nothing a paste could use.
        } else if (u < 0x80) {
            out += static_cast<char>(u);
        } else {
            // \uN takes a signed 16-bit number; one "?" stands in for readers without Unicode.
            out += "\\u" + QByteArray::number(static_cast<qint16>(u)) + '?';
        }
    }
}

int indexOf(QList<QString>& list, const QString& value)
{
    int i = static_cast<int>(list.indexOf(value));
    if (i < 0) {
        list << value;
        i = static_cast<int>(list.size()) - 1;
    }
    return i;
}

} // namespace

QByteArray fragmentToRtf(const QTextDocumentFragment& fragment)
{
    SealedTextDocument doc;
    QTextCursor(&doc).insertFragment(fragment);

    QList<QString> fonts{doc.defaultFont().family()};
    QList<QString> colours;
    QByteArray body;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        body += "\\pard";
        const Qt::Alignment align = block.blockFormat().alignment();
        if (align & Qt::AlignHCenter) {
            body += "\\qc";
        } else if (align & Qt::AlignRight) {
            body += "\\qr";
        } else if (align & Qt::AlignJustify) {
            body += "\\qj";
        }
        body += ' ';
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment part = it.fragment();
            if (!part.isValid()) {
                continue;
            }
            const QTextCharFormat f = part.charFormat();
            body += '{';
            const QString family = f.fontFamilies().toStringList().value(0, doc.defaultFont().family());
            body += "\\f" + QByteArray::number(indexOf(fonts, family));
            const qreal points = f.fontPointSize() > 0 ? f.fontPointSize() : doc.defaultFont().pointSizeF();
            if (points > 0) {
                body += "\\fs" + QByteArray::number(qRound(points * 2));
            }
            if (f.fontWeight() >= QFont::Bold) {
                body += "\\b";
            }
            if (f.fontItalic()) {
                body += "\\i";
            }
            if (f.fontUnderline()) {
                body += "\\ul";
            }
            if (f.hasProperty(QTextFormat::ForegroundBrush)) {
                const QColor c = f.foreground().color();
                body += "\\cf" + QByteArray::number(indexOf(colours, c.name()) + 1);
            }
            body += ' ';
            appendEscaped(body, part.text());
            body += '}';
        }
        body += "\\par\r\n";
    }

    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1254\\deff0\\uc1{\\fonttbl";
    for (int i = 0; i < fonts.size(); ++i) {
        rtf += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset162 ";
        appendEscaped(rtf, fonts[i]);
        rtf += ";}";
    }
    rtf += "}\r\n{\\colortbl ;";
    for (const QString& name : colours) {
        const QColor c(name);
        rtf += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) + "\\blue" +
               QByteArray::number(c.blue()) + ';';
    }
    rtf += "}\r\n";
    rtf += body;
    rtf += "}\r\n";
    return rtf;
}

QMimeData* richTextMimeData(const QTextDocumentFragment& fragment)
{
    auto* mime = new QMimeData;
    const QByteArray rtf = fragmentToRtf(fragment);
    mime->setData(QString::fromLatin1(kWindowsRtfMime), rtf);
    mime->setData(QString::fromLatin1(kRtfMime), rtf);
    mime->setHtml(fragment.toHtml());
    mime->setText(fragment.toPlainText());
    return mime;
}

} // namespace ruduzav

#include "common/sealedtextdocument.h"

#include <QImage>
#include <QTextEdit>
#include <QUrl>

namespace ruduzav {

namespace {

QString shownName(const QUrl& name)
{
    QString text = name.toString();
    // A Windows path ("C:/...") reaches here as a URL whose one-letter scheme is the drive, lower-cased.
    if (name.scheme().size() == 1) {
        text[0] = text.at(0).toUpper();
    }
    return text.size() > 200 ? text.left(200) + QStringLiteral("…") : text;
}

} // namespace

SealedTextDocument::SealedTextDocument(QObject* parent) : QTextDocument(parent) {}

bool SealedTextDocument::wasRefused(const QUrl& name) const
{
    return m_refusedNames.contains(name.toString());
}

void SealedTextDocument::install(QTextEdit* edit)
{
    auto* doc = new SealedTextDocument(edit);
    doc->setDefaultFont(edit->document()->defaultFont());
    edit->setDocument(doc);
}

QVariant SealedTextDocument::loadResource(int type, const QUrl& name)
{
    // QTextDocument's own loader reads local files (also relative to the working directory, and UNC paths on
    // Windows) and data: URLs; none of that happens here.
    if (!m_refusedNames.contains(name.toString())) {
        m_refusedNames.insert(name.toString());
        if (m_refused.size() < kMaxRefused) {
            m_refused << shownName(name);
        }
    }
    if (type == QTextDocument::ImageResource) {
        // A null answer would make the image handler load the name as a file itself.
        static const QImage empty = [] {
            QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            return image;
        }();
        return empty;
    }
    if (type == QTextDocument::StyleSheetResource) {
        return QString();
    }
    return {};
}

} // namespace ruduzav

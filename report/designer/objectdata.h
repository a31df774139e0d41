#pragma once

#include <QByteArray>
#include <QString>

namespace ruduzav::report {

/// The binary property data the template keeps for pictures and rich texts (PropData hex), written the
/// way the engine reads it.
class ObjectData
{
public:
    /// A picture object's "Picture.PropData" for an image file. Only image files are taken, as large as a
    /// prepared report can hold (PreparedFile::kMaxImagePixels); PNG, JPEG, BMP and GIF are kept as they
    /// are, other image kinds become PNG. Throws ruduzav::Error naming the file and what is wrong.
    static QByteArray pictureFromFile(const QString& fileName);
    /// The same for image bytes already read; name is the file's name for the messages.
    static QByteArray pictureFromBytes(const QByteArray& bytes, const QString& name);

    /// A rich text object's "PropData" holding rtf: the old data with its RichEdit entry replaced (every
    /// other entry kept as it was), or data of its own when the old one has no such entry.
    static QByteArray richWithText(const QByteArray& oldPropData, const QByteArray& rtf);
    /// The RTF a rich text object's PropData holds (empty when none).
    static QByteArray richText(const QByteArray& propData);
};

} // namespace ruduzav::report

#pragma once

#include <QSet>
#include <QStringList>
#include <QTextDocument>

class QTextEdit;

namespace ruduzav {

/// A rich text document whose resources (pictures, style sheets) come only from the document itself: those
/// added with addResource(). Anything else a text names (a local path, a share, a pipe, a device, a URL, a data:
/// URL) is never opened; a picture is drawn as an empty 1 x 1 image and its name is kept as refused.
/// Every place that turns HTML or rich text from outside into a document uses this class.
class SealedTextDocument : public QTextDocument
{
    Q_OBJECT
public:
    explicit SealedTextDocument(QObject* parent = nullptr);

    /// Names asked for and not held, in the order first asked (at most kMaxRefused, each cut to 200 characters).
    QStringList refusedResources() const { return m_refused; }
    bool wasRefused(const QUrl& name) const;

    /// Gives the text edit a sealed document (owned by the edit) in place of its own.
    static void install(QTextEdit* edit);

    static constexpr int kMaxRefused = 100;

protected:
    QVariant loadResource(int type, const QUrl& name) override;

private:
    QStringList m_refused;
    QSet<QString> m_refusedNames;
};

} // namespace ruduzav

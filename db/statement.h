#pragma once

#include <QStringList>
#include <QVariant>
#include <utility>
#include <vector>

namespace ruduzav {

/// A database statement held as its lines; commands rewrite fixed line positions before a run.
class Statement
{
public:
    Statement() = default;
    explicit Statement(QStringList lines) : m_lines(std::move(lines)) {}

    const QStringList& lines() const { return m_lines; }
    /// Rewrites one line; the statement grows with empty lines when the position lies beyond its end.
    void setLine(int index, const QString& text);
    /// The lines joined with line breaks: the text sent to the database.
    QString text() const { return m_lines.join(u'\n'); }

private:
    QStringList m_lines;
};

/// Values bound to a statement's named parameters (written without the leading ":").
using Bindings = std::vector<std::pair<QString, QVariant>>;

} // namespace ruduzav

#pragma once

#include <QByteArray>
#include <memory>
#include <utility>
#include <vector>

namespace ruduzav::report {

/// One element of a template file: name, attributes with entities decoded (values stay bytes because
/// old files mix UTF-8 and ANSI), and child elements. Text between elements is not kept.
struct XmlElement
{
    QByteArray name;
    std::vector<std::pair<QByteArray, QByteArray>> attributes;
    std::vector<std::unique_ptr<XmlElement>> children;

    /// The attribute's value, or nullptr; names compare ASCII case-insensitively.
    const QByteArray* attribute(const char* attributeName) const;
};

struct XmlDocument
{
    QByteArray encoding;
    /// The declaration carried standalone="...": the designer's newer, all-UTF-8 format.
    bool hasStandalone = false;
    std::unique_ptr<XmlElement> root;
};

/// A small forgiving reader for the designer's XML: accepts any bytes inside attribute values, decodes
/// &#N; &#xN; and the five named entities once. Throws ruduzav::Error on input that is not such a file.
class XmlScanner
{
public:
    static XmlDocument parse(const QByteArray& data);
    /// Deepest element nesting accepted; deeper files are refused rather than risking the stack.
    static constexpr int kMaxDepth = 200;
};

} // namespace ruduzav::report

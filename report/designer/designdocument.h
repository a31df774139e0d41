#pragma once

#include "report/engine/inheritance.h"
#include "report/engine/templatemodel.h"
#include "report/engine/xmlscanner.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <set>

namespace ruduzav::report {

/// A print template open in the designer. The template stays the XML tree it was read as: every edit
/// changes attributes or moves elements of that tree, so whatever the designer does not understand
/// (attributes, objects, script text, data pages) is written back exactly as it was read.
class DesignDocument : public QObject
{
    Q_OBJECT

public:
    /// Throws ruduzav::Error when the bytes are not a template the engine can read. A template made from a
    /// parent template (root <inherited ParentReport=...>) shows the parent's pages, bands and objects with its
    /// own changes and additions when parents finds the parent; it is still written as such a template, with
    /// only what differs from the parent.
    static std::unique_ptr<DesignDocument> fromBytes(const QByteArray& data, const TemplateLoader& parents = {});
    /// A new report with one empty page.
    static std::unique_ptr<DesignDocument> newReport();
    /// A new page as the designer starts it: A4 portrait, 10 mm margins, Arial 10 point.
    static std::unique_ptr<XmlElement> newPageElement(const QString& name);

    /// The template in the file format: the original declaration, attributes in their order, values
    /// escaped as the designer's writer does. A template made from a parent is written as one: what differs
    /// from the parent, under <inherited> elements named after the parent's.
    QByteArray toBytes() const;
    /// What opening said: a parent template that cannot be found or read.
    const QStringList& warnings() const { return m_warnings; }
    /// The template shows a parent template's objects.
    bool hasParent() const { return m_parent != nullptr; }
    /// The element (a page, band or object) comes from the parent template: it may change, not go.
    bool fromParent(const XmlElement& element) const;
    /// The engine's reading of the current tree.
    Template toTemplate() const;

    XmlElement* root() const { return m_doc.root.get(); }
    std::vector<XmlElement*> pages() const;
    XmlElement* parentOf(const XmlElement* element) const;
    int indexOf(const XmlElement* element) const;

    static bool isPage(const XmlElement& element);
    static bool isBand(const XmlElement& element);
    static std::optional<BandKind> bandKind(const XmlElement& element);
    static const char* bandClass(BandKind kind);
    /// The band kind's name as the designer shows it.
    static QString bandTitle(BandKind kind);
    /// Objects of a band or of a page (outside any band).
    static std::vector<XmlElement*> objectsOf(const XmlElement& container);
    static std::vector<XmlElement*> bandsOf(const XmlElement& page);

    // Attribute values with the template's rules (comma or point decimals; UTF-8 or the designer's code page).
    QString text(const XmlElement& element, const char* name, const QString& fallback = QString()) const;
    static double number(const XmlElement& element, const char* name, double fallback);
    static QByteArray formatNumber(double value);
    static QByteArray formatColor(const QColor& color);

    /// The object as the engine reads it (fonts inherited from its band and page); empty for classes the
    /// engine does not draw.
    std::optional<View> viewOf(const XmlElement& object) const;
    /// The band as the engine reads it, without its objects.
    std::optional<Band> bandOf(const XmlElement& band) const;

    /// Dataset aliases with their component names, as the template lists them.
    std::vector<std::pair<QString, QString>> datasets() const;
    /// The component name the template uses for a dataset alias (the alias itself when not listed).
    QString datasetComponent(const QString& alias) const;
    /// A name no component of the template carries yet: prefix followed by the lowest free number.
    QString uniqueName(const QString& prefix, const std::set<QString>& alsoTaken = {}) const;
    QStringList allNames() const;

    // Changes: called by the undo commands only; each reports what it touched.
    void setAttribute(XmlElement* element, const QByteArray& name, const std::optional<QByteArray>& value);
    void setAttributes(XmlElement* element, std::vector<std::pair<QByteArray, QByteArray>> attributes);
    void insertChild(XmlElement* parent, int index, std::unique_ptr<XmlElement> child);
    std::unique_ptr<XmlElement> takeChild(XmlElement* parent, int index);

    static std::optional<QByteArray> rawAttribute(const XmlElement& element, const QByteArray& name);
    static std::unique_ptr<XmlElement> clone(const XmlElement& element);
    /// One element with its children in the file format (no declaration).
    static QByteArray elementBytes(const XmlElement& element);
    /// Elements written by elementBytes, read back; throws ruduzav::Error on bad input.
    static std::vector<std::unique_ptr<XmlElement>> parseFragment(const QByteArray& bytes);

Q_SIGNALS:
    /// An attribute of element changed.
    void attributeChanged(ruduzav::report::XmlElement* element);
    /// Elements were added or removed under parent.
    void structureChanged(ruduzav::report::XmlElement* parent);

private:
    DesignDocument() = default;
    QByteArray declaration() const;
    /// The start of a small template of our own: the declaration, the report element with its PropData and
    /// the dataset list; the engine reads such a template to show one object or to list the datasets.
    QByteArray miniReportHead() const;

    /// The differences of element from its parent's element of the same name (parent null: the root).
    std::unique_ptr<XmlElement> differences(const XmlElement& element, const XmlElement* parent) const;
    /// The template as it stands, whole (with the parent's objects).
    QByteArray wholeBytes() const;

    XmlDocument m_doc;
    int m_codePage = 1254;
    bool m_crlf = true;
    QStringList m_warnings;
    /// The parent template with its own parents merged, as it was read; null without one.
    std::unique_ptr<XmlElement> m_parent;
    QByteArray m_parentName;
    /// The parent's elements by their lower-case names.
    QHash<QByteArray, const XmlElement*> m_parentByName;
};

} // namespace ruduzav::report

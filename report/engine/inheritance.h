#pragma once

#include "report/engine/xmlscanner.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace ruduzav::report {

/// Finds a parent template by the name a template gives (ParentReport="RelBase.fr3"); nullopt when none.
using TemplateLoader = std::function<std::optional<QByteArray>(const QString& name)>;

/// Templates made from another one (root <inherited ParentReport="...">): the parent is loaded (its own parent
/// first) and the template's elements are laid over it as the designer does: an element whose Name the parent
/// has changes that object (attributes replaced, children merged the same way), new elements are added where
/// they sit, variables with an InheritedName change the parent's variable of that name.
class Inheritance
{
public:
    /// Merges doc over its parents. Returns false, with warnings, when a parent cannot be found or the chain
    /// comes back to a template already in it; doc then stays as it was.
    static bool resolve(XmlDocument& doc, const TemplateLoader& loader, QStringList* warnings);

    /// Parent templates looked up as files in folder: the name the template gives, then its file name alone.
    /// Only regular files of at most 32 MB are read.
    static TemplateLoader folderLoader(const QString& folder);

    /// Templates deeper than this chain of parents are refused.
    static constexpr int kMaxDepth = 8;
};

} // namespace ruduzav::report

#include "report/engine/inheritance.h"

#include "common/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <cstring>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace ruduzav::report {

namespace {

constexpr qint64 kMaxTemplateBytes = 32LL * 1024 * 1024;

bool sameText(const QByteArray& a, const char* b)
{
    const qsizetype n = qsizetype(std::strlen(b));
    return a.size() == n && qstrnicmp(a.constData(), b, n) == 0;
}

QByteArray nameOf(const XmlElement& element)
{
    const QByteArray* name = element.attribute("Name");
    return name ? name->trimmed().toLower() : QByteArray();
}

void setAttribute(XmlElement& element, const QByteArray& key, const QByteArray& value)
{
    for (auto& [name, existing] : element.attributes) {
        if (name.size() == key.size() && qstrnicmp(name.constData(), key.constData(), key.size()) == 0) {
            existing = value;
            return;
        }
    }
    element.attributes.emplace_back(key, value);
}

void index(XmlElement& element, QHash<QByteArray, XmlElement*>& byName)
{
    const QByteArray name = nameOf(element);
    if (!name.isEmpty() && !byName.contains(name)) {
        byName.insert(name, &element);
    }
    for (auto& child : element.children) {
        index(*child, byName);
    }
}

class Merger
{
public:
    Merger(XmlElement& parentRoot, QStringList* warnings) : m_warnings(warnings) { index(parentRoot, m_byName); }

    // Lays source's attributes and children over target.
    void merge(XmlElement& target, XmlElement& source, int depth)
    {
        for (const auto& [key, value] : source.attributes) {
            if (!sameText(key, "ParentReport") && !sameText(key, "InheritedName")) {
                setAttribute(target, key, value);
            }
        }
        if (!sameText(source.name, "inherited")) {
            target.name = source.name;
        }
        for (auto& child : source.children) {
            mergeChild(target, std::move(child), depth);
        }
    }

private:
    void mergeChild(XmlElement& container, std::unique_ptr<XmlElement> child, int depth)
    {
        if (depth > XmlScanner::kMaxDepth) {
            return;
        }
        if (sameText(child->name, "Datasets") || sameText(child->name, "Variables")) {
            mergeList(container, std::move(child));
            return;
        }
        const QByteArray name = nameOf(*child);
        XmlElement* existing = name.isEmpty() ? nullptr : m_byName.value(name);
        if (existing) {
            merge(*existing, *child, depth + 1);
            return;
        }
        if (sameText(child->name, "inherited")) {
            m_warnings->append(QStringLiteral("Türetilmiş şablonun değiştirdiği nesne üst şablonda yok: ") +
                               QString::fromUtf8(name));
            return;
        }
        index(*child, m_byName);
        container.children.push_back(std::move(child));
    }

    // The dataset and variable lists: items the parent has are changed, others added.
    void mergeList(XmlElement& container, std::unique_ptr<XmlElement> list)
    {
        XmlElement* target = nullptr;
        for (auto& existing : container.children) {
            if (sameText(existing->name, list->name.constData())) {
                target = existing.get();
                break;
            }
        }
        if (!target) {
            container.children.push_back(std::move(list));
            return;
        }
        const bool datasets = sameText(list->name, "Datasets");
        for (auto& item : list->children) {
            const char* keyName = datasets ? "DataSetName" : "Name";
            const QByteArray* key = item->attribute(datasets ? "DataSetName" : "InheritedName");
            if (!key && !datasets) {
                key = item->attribute("Name");
            }
            XmlElement* same = nullptr;
            for (auto& existing : target->children) {
                const QByteArray* other = existing->attribute(keyName);
                if (key && other && other->trimmed().compare(key->trimmed(), Qt::CaseInsensitive) == 0) {
                    same = existing.get();
                    break;
                }
            }
            if (same) {
                for (const auto& [k, v] : item->attributes) {
                    if (!sameText(k, "InheritedName")) {
                        setAttribute(*same, k, v);
                    }
                }
            } else {
                target->children.push_back(std::move(item));
            }
        }
    }

    QHash<QByteArray, XmlElement*> m_byName;
    QStringList* m_warnings;
};

bool resolveChain(XmlDocument& doc, const TemplateLoader& loader, QStringList* warnings, QStringList& chain)
{
    XmlElement& root = *doc.root;
    if (!sameText(root.name, "inherited")) {
        return true;
    }
    const QByteArray* parentAttribute = root.attribute("ParentReport");
    const QString parentName = parentAttribute ? QString::fromUtf8(parentAttribute->trimmed()) : QString();
    if (parentName.isEmpty()) {
        warnings->append(
            QStringLiteral("Türetilmiş şablon üst şablonunu adlandırmıyor; yalnız kendi nesneleri basıldı"));
        return false;
    }
    for (const QString& seen : chain) {
        if (seen.compare(parentName, Qt::CaseInsensitive) == 0) {
            warnings->append(
                QStringLiteral("Şablonlar birbirinden türetilmiş (%1); yalnız şablonun kendi nesneleri basıldı")
                    .arg(chain.join(QStringLiteral(" → ")) + QStringLiteral(" → ") + parentName));
            return false;
        }
    }
    if (chain.size() >= Inheritance::kMaxDepth) {
        warnings->append(
            QStringLiteral("Şablon zinciri çok uzun (%1 üst şablon); yalnız şablonun kendi nesneleri basıldı")
                .arg(chain.size()));
        return false;
    }
    const std::optional<QByteArray> bytes = loader ? loader(parentName) : std::nullopt;
    if (!bytes) {
        warnings->append(
            QStringLiteral("Üst şablon bulunamadı: %1; yalnız şablonun kendi nesneleri basıldı").arg(parentName));
        return false;
    }
    XmlDocument parent;
    try {
        parent = XmlScanner::parse(*bytes);
    } catch (const Failure& failure) {
        warnings->append(QStringLiteral("Üst şablon okunamadı: %1: %2").arg(parentName, failure.message()));
        return false;
    }
    if (!sameText(parent.root->name, "TfrxReport") && !sameText(parent.root->name, "inherited")) {
        warnings->append(QStringLiteral("Üst şablon bir rapor şablonu değil: ") + parentName);
        return false;
    }
    chain << parentName;
    if (!resolveChain(parent, loader, warnings, chain)) {
        return false;
    }
    Merger(*parent.root, warnings).merge(*parent.root, root, 0);
    parent.root->name = "TfrxReport";
    // The template's own header decides how its text was written.
    parent.encoding = doc.encoding;
    parent.hasStandalone = doc.hasStandalone;
    doc = std::move(parent);
    return true;
}

bool isRegularFile(const QString& path)
{
#ifdef Q_OS_UNIX
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
#else
    const QFileInfo info(path);
    return info.exists() && info.isFile() && !info.isSymLink();
#endif
}

} // namespace

bool Inheritance::resolve(XmlDocument& doc, const TemplateLoader& loader, QStringList* warnings)
{
    QStringList chain;
    return resolveChain(doc, loader, warnings, chain);
}

TemplateLoader Inheritance::folderLoader(const QString& folder)
{
    return [folder](const QString& name) -> std::optional<QByteArray> {
        QString wanted = name.trimmed();
        wanted.replace(u'\\', u'/');
        if (wanted.startsWith(QLatin1String("//")) || wanted.contains(QLatin1String("://"))) {
            return std::nullopt; // shares and addresses are never opened
        }
        const QString fileName = wanted.section(u'/', -1);
        QStringList candidates;
        if (!wanted.contains(u':') && !QDir::isAbsolutePath(wanted)) {
            candidates << QDir(folder).filePath(wanted);
        }
        candidates << QDir(folder).filePath(fileName);
        if (!fileName.contains(u'.')) {
            candidates << QDir(folder).filePath(fileName + QStringLiteral(".fr3"));
        }
        for (const QString& candidate : candidates) {
            if (!isRegularFile(candidate)) {
                continue;
            }
            QFile file(candidate);
            if (file.size() > kMaxTemplateBytes || !file.open(QIODevice::ReadOnly)) {
                continue;
            }
            return file.readAll();
        }
        return std::nullopt;
    };
}

} // namespace ruduzav::report

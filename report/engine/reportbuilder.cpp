#include "report/engine/reportbuilder.h"

#include "common/error.h"
#include "report/engine/bandlayout.h"
#include "report/engine/bandtree.h"
#include "report/engine/expression.h"
#include "report/engine/valueformat.h"

#include <map>

namespace ruduzav::report {

namespace {

constexpr double kEpsilon = 0.001;
/// Guards against templates that would never finish (a band taller than any page that cannot be cut).
constexpr int kMaxPages = 10000;

class Run : public NameResolver
{
public:
    Run(const Template& report, const std::vector<const DataSource*>& sources, const QDateTime& printTime,
        int totalPages)
        : m_template(report), m_sources(sources), m_printTime(printTime), m_totalPages(totalPages)
    {
        m_context.names = this;
        m_context.warn = [this](const QString& text) { warn(text); };
        m_context.field = [this](const QString& dataSet, const QString& field, QVariant* value) {
            return fieldValue(dataSet, field, value);
        };
        m_context.imageCache = &m_imageCache;
    }

    PreparedReport run()
    {
        for (size_t i = 0; i < m_template.pages.size(); ++i) {
            runTemplatePage(m_template.pages[i]);
        }
        m_result.warnings = m_warnings;
        return std::move(m_result);
    }

    bool usedTotalPages() const { return m_usedTotalPages; }

    bool resolve(const QString& name, QVariant* value) override
    {
        const QString trimmed = name.trimmed();
        // Dataset fields: alias."FIELD" (split at the first .") or alias.FIELD.
        qsizetype split = trimmed.indexOf(QLatin1String(".\""));
        QString alias;
        QString field;
        if (split > 0 && trimmed.endsWith(u'"')) {
            alias = trimmed.left(split);
            field = trimmed.mid(split + 2, trimmed.size() - split - 3);
        } else if ((split = trimmed.indexOf(u'.')) > 0) {
            alias = trimmed.left(split);
            field = trimmed.mid(split + 1);
        }
        if (!alias.isEmpty() && fieldValue(alias, field, value)) {
            return true;
        }
        if (sameName(trimmed, QStringLiteral("Date"))) {
            *value = QDateTime(m_printTime.date(), QTime(0, 0));
            return true;
        }
        if (sameName(trimmed, QStringLiteral("Time"))) {
            *value = m_printTime.time();
            return true;
        }
        if (sameName(trimmed, QStringLiteral("Page#")) || sameName(trimmed, QStringLiteral("Page"))) {
            *value = double(m_result.pages.size());
            return true;
        }
        if (sameName(trimmed, QStringLiteral("TotalPages#")) || sameName(trimmed, QStringLiteral("TotalPages"))) {
            m_usedTotalPages = true;
            *value = double(std::max(m_totalPages, int(m_result.pages.size())));
            return true;
        }
        if (sameName(trimmed, QStringLiteral("Line#")) || sameName(trimmed, QStringLiteral("Line"))) {
            *value = double(m_line);
            return true;
        }
        for (const auto& [variable, expression] : m_template.variables) {
            if (sameName(variable, trimmed)) {
                if (m_variableDepth > 8) {
                    return false;
                }
                ++m_variableDepth;
                QString error;
                const bool ok = expression.contains(u'\n') ? (*value = expression, true)
                                                           : Expression::evaluate(expression, *this, value, &error);
                --m_variableDepth;
                return ok;
            }
        }
        return false;
    }

private:
    void warn(const QString& text)
    {
        if (!m_warnings.contains(text)) {
            m_warnings << text;
        }
    }

    // The dataset the template enables under alias, when the host supplies it.
    const DataSource* source(const QString& alias)
    {
        auto cached = m_sourceByAlias.find(alias.toUpper());
        if (cached != m_sourceByAlias.end()) {
            return cached->second;
        }
        bool listed = false;
        for (const auto& [component, name] : m_template.datasets) {
            if (sameName(name, alias) || sameName(component, alias) || sameName(component.section(u'.', -1), alias)) {
                listed = true;
                break;
            }
        }
        const DataSource* found = nullptr;
        if (listed) {
            QString wanted = alias;
            for (const auto& [component, name] : m_template.datasets) {
                if (sameName(component, alias) || sameName(component.section(u'.', -1), alias)) {
                    wanted = name;
                }
            }
            for (const DataSource* candidate : m_sources) {
                if (sameName(candidate->name(), wanted)) {
                    found = candidate;
                    break;
                }
            }
        }
        m_sourceByAlias.emplace(alias.toUpper(), found);
        return found;
    }

    bool fieldValue(const QString& alias, const QString& field, QVariant* value)
    {
        const DataSource* ds = source(alias);
        if (!ds) {
            return false;
        }
        const int index = ds->fieldIndex(field);
        if (index < 0) {
            return false;
        }
        const int record = current(ds);
        *value = record < ds->recordCount() ? ds->value(record, index) : QVariant();
        return true;
    }

    int current(const DataSource* ds) const
    {
        const auto it = m_current.find(ds);
        return it == m_current.end() ? 0 : it->second;
    }

    // ---- pages ----

    double printableWidthMm() const { return m_page->paperWidth - m_page->leftMargin - m_page->rightMargin; }
    double printableHeightMm() const { return m_page->paperHeight - m_page->topMargin - m_page->bottomMargin; }
    double bottomLimit() const
    {
        double limit = printableHeightMm() - m_footerReserve;
        return std::max(limit, 1.0);
    }

    BandInstance layoutBand(const Band& band)
    {
        return BandLayout::layout(band, printableWidthMm() * kPxPerMm, m_context);
    }

    void emit(BandInstance& instance, double yMm)
    {
        instance.translate(m_page->leftMargin, m_page->topMargin + yMm);
        RenderedPage& page = m_result.pages.back();
        for (PageItem& item : instance.items) {
            page.items.push_back(std::move(item));
        }
    }

    void startPage()
    {
        if (int(m_result.pages.size()) >= kMaxPages) {
            throw Error(QStringLiteral("Rapor en çok %1 sayfa olabilir!").arg(kMaxPages));
        }
        RenderedPage page;
        page.paperMm = QSizeF(m_page->paperWidth, m_page->paperHeight);
        page.landscape = m_page->landscape;
        m_result.pages.push_back(std::move(page));
        m_y = 0.0;
        m_pageOfRun = int(m_result.pages.size());
        const bool first = m_result.pages.size() == size_t(m_firstPageOfTemplate);
        m_footerReserve = 0.0;
        if (m_tree.pageFooter && m_tree.pageFooter->visible) {
            m_footerReserve = m_tree.pageFooter->height / kPxPerMm;
        }
        if (m_tree.columnFooter && m_tree.columnFooter->visible) {
            m_footerReserve += m_tree.columnFooter->height / kPxPerMm;
        }
        if (!m_page->freeViews.empty()) {
            BandInstance free = BandLayout::layoutViews(m_page->freeViews, 0, printableWidthMm() * kPxPerMm, false,
                                                        QColor(), FrameSpec(), m_context);
            emit(free, 0.0);
        }
        m_inPageHeader = true;
        if (first && m_tree.reportTitle && m_page->titleBeforeHeader) {
            showBand(*m_tree.reportTitle);
        }
        if (m_tree.pageHeader && m_tree.pageHeader->visible && (!first || m_tree.pageHeader->printOnFirstPage)) {
            showBand(*m_tree.pageHeader);
        }
        if (first && m_tree.reportTitle && !m_page->titleBeforeHeader) {
            showBand(*m_tree.reportTitle);
        }
        if (m_tree.columnHeader && m_tree.columnHeader->visible) {
            showBand(*m_tree.columnHeader);
        }
        for (const Band* header : m_reprint) {
            showBand(*header);
        }
        m_inPageHeader = false;
        m_contentTop = m_y;
    }

    void finishPage(bool last)
    {
        const bool first = m_pageOfRun == m_firstPageOfTemplate;
        double y = printableHeightMm();
        const Band* footer = m_tree.pageFooter;
        if (footer && footer->visible && (!first || footer->printOnFirstPage) && (!last || footer->printOnLastPage)) {
            BandInstance instance = layoutBand(*footer);
            y -= instance.heightMm;
            emit(instance, y);
        }
        if (m_tree.columnFooter && m_tree.columnFooter->visible) {
            BandInstance instance = layoutBand(*m_tree.columnFooter);
            emit(instance, y - instance.heightMm);
        }
        if (m_tree.overlay && m_tree.overlay->visible) {
            BandInstance instance = layoutBand(*m_tree.overlay);
            emit(instance, 0.0);
        }
    }

    void newPage()
    {
        finishPage(false);
        startPage();
    }

    // Places a laid-out band at the current position, breaking it over pages where it does not fit.
    void place(BandInstance instance, bool allowSplit)
    {
        for (int guard = 0; guard < kMaxPages; ++guard) {
            const double free = bottomLimit() - m_y;
            if (instance.heightMm <= free + kEpsilon || m_inPageHeader) {
                emit(instance, m_y);
                m_y += instance.heightMm;
                return;
            }
            const bool freshPage = m_y <= m_contentTop + kEpsilon;
            if (freshPage && free < 1.0) {
                // Page header and footer leave no room: print the band as it is rather than make empty pages.
                emit(instance, m_y);
                m_y += instance.heightMm;
                return;
            }
            const double fullPage = bottomLimit() - m_contentTop;
            if (!freshPage && !allowSplit && instance.heightMm <= fullPage + kEpsilon) {
                newPage();
                continue;
            }
            double cut = instance.findBreak(free);
            if (cut <= kEpsilon) {
                if (!freshPage) {
                    newPage();
                    continue;
                }
                cut = std::max(free, 1.0); // nothing can be cut cleanly: clip at the page end
            }
            BandInstance rest = instance.splitAt(cut);
            emit(instance, m_y);
            m_y += instance.heightMm;
            newPage();
            instance = std::move(rest);
            if (instance.items.empty()) {
                return;
            }
        }
    }

    void showBand(const Band& band, int depth = 0)
    {
        if (band.visible) {
            if (band.startNewPage && !m_inPageHeader && m_y > m_contentTop + kEpsilon) {
                newPage();
            }
            // Like the designer's engine: a band moves to the next page whole unless it may split or is taller than a
            // page.
            place(layoutBand(band), band.allowSplit);
        }
        if (depth < 32) {
            if (const Band* child = BandTree::findBand(*m_page, band.childName)) {
                if (child != &band && child->kind == BandKind::Child) {
                    showBand(*child, depth + 1);
                }
            }
        }
    }

    QString groupValue(const Band& header)
    {
        QVariant value;
        QString error;
        if (header.condition.isEmpty()) {
            return {};
        }
        if (!Expression::evaluate(header.condition, *this, &value, &error)) {
            warn(QStringLiteral("Grup koşulu hesaplanamadı: ") + header.condition + QStringLiteral(": ") + error);
            return {};
        }
        return ValueFormat::defaultText(value);
    }

    void runData(const DataNode& node)
    {
        const Band& band = *node.band;
        const DataSource* ds = band.dataSetName.isEmpty() ? nullptr : source(band.dataSetName);
        int count = 0;
        if (ds) {
            count = ds->recordCount();
        } else if (band.rowCount > 0) {
            count = band.rowCount;
        } else {
            if (!band.dataSetName.isEmpty()) {
                warn(QStringLiteral("Veri kümesi bulunamadı: ") + band.dataSetName);
            }
            return;
        }
        if (count == 0) {
            return;
        }
        const size_t reprintBase = m_reprint.size();
        if (node.header) {
            showBand(*node.header);
            if (node.header->reprintOnNewPage) {
                m_reprint.push_back(node.header);
            }
        }
        std::vector<QString> values(node.groups.size());
        std::vector<size_t> groupReprint(node.groups.size(), m_reprint.size());
        const int savedLine = m_line;
        for (int record = 0; record < count; ++record) {
            if (ds) {
                m_current[ds] = record;
            }
            m_line = record + 1;
            // The outermost group whose value changed closes the inner ones first.
            size_t changed = node.groups.size();
            for (size_t g = 0; g < node.groups.size(); ++g) {
                const QString value = groupValue(*node.groups[g].header);
                if (record == 0 || value != values[g]) {
                    changed = std::min(changed, g);
                }
                values[g] = value;
            }
            if (record > 0 && changed < node.groups.size()) {
                if (ds) {
                    m_current[ds] = record - 1;
                }
                m_line = record;
                closeGroups(node, changed);
                m_reprint.resize(groupReprint[changed]);
                if (ds) {
                    m_current[ds] = record;
                }
                m_line = record + 1;
            }
            for (size_t g = changed; g < node.groups.size(); ++g) {
                groupReprint[g] = m_reprint.size();
                showBand(*node.groups[g].header);
                if (node.groups[g].header->reprintOnNewPage) {
                    m_reprint.push_back(node.groups[g].header);
                }
            }
            showBand(band);
            for (const DataNode& detail : node.details) {
                runData(detail);
            }
        }
        closeGroups(node, 0);
        m_reprint.resize(reprintBase);
        if (node.footer) {
            showBand(*node.footer);
        }
        m_line = savedLine;
    }

    void closeGroups(const DataNode& node, size_t from)
    {
        for (size_t g = node.groups.size(); g > from; --g) {
            if (const Band* footer = node.groups[g - 1].footer) {
                showBand(*footer);
            }
        }
    }

    void runTemplatePage(const TemplatePage& page)
    {
        m_page = &page;
        QStringList treeWarnings;
        m_tree = BandTree::build(page, &treeWarnings);
        for (const QString& w : treeWarnings) {
            warn(w);
        }
        const DataSource* pageSource = page.dataSetName.isEmpty() ? nullptr : source(page.dataSetName);
        if (!page.dataSetName.isEmpty() && !pageSource) {
            warn(QStringLiteral("Veri kümesi bulunamadı: ") + page.dataSetName);
        }
        const int repeats = pageSource ? pageSource->recordCount() : 1;
        for (int r = 0; r < repeats; ++r) {
            if (pageSource) {
                m_current[pageSource] = r;
            }
            m_firstPageOfTemplate = int(m_result.pages.size()) + 1;
            m_reprint.clear();
            startPage();
            for (const DataNode& master : m_tree.masters) {
                runData(master);
            }
            if (m_tree.reportSummary) {
                showBand(*m_tree.reportSummary);
            }
            finishPage(&page == &m_template.pages.back() && r == repeats - 1);
        }
    }

    const Template& m_template;
    const std::vector<const DataSource*>& m_sources;
    QDateTime m_printTime;
    int m_totalPages = 0;
    bool m_usedTotalPages = false;
    int m_variableDepth = 0;

    PreparedReport m_result;
    QStringList m_warnings;
    BandLayout::Context m_context;
    std::map<const View*, QImage> m_imageCache;
    std::map<QString, const DataSource*> m_sourceByAlias;
    std::map<const DataSource*, int> m_current;

    const TemplatePage* m_page = nullptr;
    BandTree m_tree;
    std::vector<const Band*> m_reprint;
    double m_y = 0.0;
    double m_contentTop = 0.0;
    double m_footerReserve = 0.0;
    bool m_inPageHeader = false;
    int m_line = 0;
    int m_pageOfRun = 0;
    int m_firstPageOfTemplate = 1;
};

} // namespace

ReportBuilder::ReportBuilder(const Template& report, std::vector<const DataSource*> sources)
    : m_template(report), m_sources(std::move(sources))
{
}

PreparedReport ReportBuilder::build() const
{
    const QDateTime now = m_printTime.isValid() ? m_printTime : QDateTime::currentDateTime();
    Run first(m_template, m_sources, now, 0);
    PreparedReport result = first.run();
    if (first.usedTotalPages()) {
        // Second pass with the page count known.
        Run second(m_template, m_sources, now, int(result.pages.size()));
        result = second.run();
    }
    return result;
}

} // namespace ruduzav::report

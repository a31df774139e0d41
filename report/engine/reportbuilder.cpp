#include "report/engine/reportbuilder.h"

#include "common/error.h"
#include "report/engine/bandlayout.h"
#include "report/engine/bandtree.h"
#include "report/engine/expression.h"
#include "report/engine/picturefile.h"
#include "report/engine/preparedfile.h"
#include "report/engine/scripthost.h"
#include "report/engine/valueformat.h"
#include "report/engine/verticalbands.h"
#include "report/script/host.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSet>
#include <map>
#include <optional>
#include <set>

namespace ruduzav::report {

namespace {

constexpr double kEpsilon = 0.001;
/// Guards against templates that would never finish (a band taller than any page that cannot be cut).
constexpr int kMaxPages = 10000;

class Run : public NameResolver
{
public:
    Run(const Template& report, const std::vector<const DataSource*>& sources, const QDateTime& printTime,
        std::vector<int> sectionTotals, ScriptHost* script = nullptr, Template* live = nullptr, bool finalPass = true)
        : m_template(report), m_sources(sources), m_printTime(printTime), m_sectionTotals(std::move(sectionTotals)),
          m_script(script), m_live(live), m_finalPass(finalPass)
    {
        m_context.names = this;
        m_context.warn = [this](const QString& text) { warn(text); };
        m_context.field = [this](const QString& dataSet, const QString& field, QVariant* value) {
            return fieldValue(dataSet, field, value);
        };
        m_context.imageCache = &m_imageCache;
        m_context.subreport = [this](const View& view, double widthPx) { return subreport(view, widthPx); };
        m_context.records = [this](const QString& name, bool band, const QStringList& expressions,
                                   std::vector<std::vector<QVariant>>* rows) {
            return records(name, band, expressions, rows);
        };
        m_context.pictureFile = [this](const View& view, const QString& link, const QSizeF& placeMm) {
            return pictureFile(view, link, placeMm);
        };
    }

    PreparedReport run()
    {
        QStringList placed;
        for (const TemplatePage& page : m_template.pages) {
            for (const Band& band : page.bands) {
                for (const View& view : band.views) {
                    if (view.kind == ViewKind::Subreport) {
                        placed << view.subreportPage.toUpper();
                    }
                }
            }
        }
        std::vector<const TemplatePage*> printed;
        for (const TemplatePage& page : m_template.pages) {
            if (!placed.contains(page.name.toUpper()) || m_template.pages.size() == 1) {
                printed.push_back(&page);
            }
        }
        if (printed.empty()) {
            // Pages that only place each other: print them in order rather than nothing.
            for (const TemplatePage& page : m_template.pages) {
                printed.push_back(&page);
            }
        }
        m_lastPrinted = printed.empty() ? nullptr : printed.back();
        if (m_script) {
            startScript();
        }
        for (const TemplatePage* page : printed) {
            runTemplatePage(*page);
        }
        if (m_script) {
            m_script->endPass();
        }
        for (size_t i = 0; i < m_sectionStarts.size(); ++i) {
            const int end = i + 1 < m_sectionStarts.size() ? m_sectionStarts[i + 1] : int(m_result.pages.size());
            m_sectionSizes.push_back(end - m_sectionStarts[i]);
        }
        m_result.warnings = m_warnings;
        for (const auto& [source, records] : m_used) {
            m_result.printedRecords.emplace_back(source->name(), std::vector<int>(records.begin(), records.end()));
        }
        return std::move(m_result);
    }

    bool usedTotalPages() const { return m_usedTotalPages; }

    /// Pages of each run of page numbers: a template page that resets the numbers starts a run.
    const std::vector<int>& sectionSizes() const { return m_sectionSizes; }

    // The script sees this run: its names, its datasets and the print position.
    void startScript()
    {
        ScriptHost::Run run;
        run.names = this;
        run.warn = [this](const QString& text) { warn(text); };
        run.field = [this](const QString& alias, const QString& field, QVariant* value) {
            return fieldValue(alias, field, value);
        };
        run.hasDataset = [this](const QString& alias) { return source(alias) != nullptr; };
        run.curY = [this] { return m_y * kPxPerMm; };
        run.setCurY = [this](double px) { m_y = std::clamp(px / kPxPerMm, 0.0, m_page ? bottomLimit() : 0.0); };
        run.freeSpace = [this] { return m_page ? (bottomLimit() - m_y) * kPxPerMm : 0.0; };
        run.pageHeight = [this] { return m_page ? printableHeightMm() * kPxPerMm : 0.0; };
        run.showBand = [this](const Band& band) { scriptShowsBand(band); };
        run.newPage = [this] { scriptBreaks(false); };
        run.newColumn = [this] { scriptBreaks(true); };
        run.dataset = [this](const QString& alias, const QString& what, QVariant* value) {
            return navigate(alias, what, value);
        };
        m_script->beginPass(*m_live, run, m_finalPass);
    }

    bool call(const QString& function, const std::vector<QVariant>& arguments, QVariant* value) override
    {
        return m_script && m_script->call(function, arguments, value);
    }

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
        if (!alias.isEmpty() && !field.isEmpty() && split + 1 < trimmed.size() && trimmed.at(split + 1) == u'"' &&
            source(alias)) {
            // A field reference (alias."FIELD") to a dataset that is there without that field: say which.
            throw script::Failure(QStringLiteral("%1 veri kümesinde %2 alanı yok").arg(alias, field));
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
            *value = double(int(m_result.pages.size()) - m_sectionStarts.back());
            return true;
        }
        if (sameName(trimmed, QStringLiteral("TotalPages#")) || sameName(trimmed, QStringLiteral("TotalPages"))) {
            m_usedTotalPages = true;
            const size_t section = m_sectionStarts.size() - 1;
            const int known = section < m_sectionTotals.size() ? m_sectionTotals[section] : 0;
            *value = double(std::max(known, int(m_result.pages.size()) - m_sectionStarts.back()));
            return true;
        }
        if (sameName(trimmed, QStringLiteral("Line#")) || sameName(trimmed, QStringLiteral("Line"))) {
            *value = double(m_line);
            return true;
        }
        if (m_script && m_script->variable(trimmed, value)) {
            return true;
        }
        for (const auto& [variable, expression] : m_template.variables) {
            if (sameName(variable, trimmed)) {
                if (m_variableDepth > 8) {
                    throw script::Failure(variable + QStringLiteral(" değişkeni kendine dayanıyor"));
                }
                ++m_variableDepth;
                QString error;
                const bool ok = expression.contains(u'\n') ? (*value = expression, true)
                                                           : Expression::evaluate(expression, *this, value, &error);
                --m_variableDepth;
                if (!ok) {
                    // the variable exists: say why it has no value rather than call it unknown
                    throw script::Failure(QStringLiteral("%1 değişkeni hesaplanamadı: %2").arg(variable, error));
                }
                return true;
            }
        }
        return m_script && m_script->global(trimmed, value);
    }

private:
    // ---- what scripts ask of the engine ----

    // Engine.ShowBand: the band (with its child bands) at the current position; a data band counts as a
    // printed record for the aggregates and Line#.
    void scriptShowsBand(const Band& band)
    {
        if (!m_page || m_pageChange > 0) {
            throw script::Failure(QStringLiteral("ShowBand: sayfa başlarken ya da biterken bant gösterilemez"));
        }
        if (m_showing.count(&band) || m_showing.size() >= 16) {
            throw script::Failure(QStringLiteral("ShowBand: bant kendi olayında gösterilemez: ") + band.name);
        }
        try {
            if (isDataBand(band.kind)) {
                ++m_manualLine;
                const int savedLine = m_line;
                m_line = m_manualLine;
                m_pendingFrom = m_printed.size();
                logPrinted(band);
                m_pendingBand = &band;
                showBand(band);
                m_pendingBand = nullptr;
                m_line = savedLine;
            } else {
                showBand(band);
            }
        } catch (const Error& e) {
            m_pendingBand = nullptr;
            throw script::Failure(e.message());
        }
    }

    // Engine.NewPage / Engine.NewColumn.
    void scriptBreaks(bool column)
    {
        if (!m_page || m_inPageHeader || m_collector || m_pageChange > 0) {
            throw script::Failure(QStringLiteral("burada yeni sayfa açılamaz"));
        }
        try {
            column ? nextColumn() : newPage();
        } catch (const Error& e) {
            throw script::Failure(e.message());
        }
    }

    // Dataset navigation for scripts: First, Next, Prior, Last move the record every band shows.
    bool navigate(const QString& alias, const QString& what, QVariant* value)
    {
        const DataSource* ds = source(alias);
        if (!ds) {
            return false;
        }
        const int count = ds->recordCount();
        int& at = m_current[ds];
        if (what == QLatin1String("FIRST")) {
            at = 0;
            m_bof[ds] = true;
        } else if (what == QLatin1String("NEXT")) {
            at = std::min(at + 1, count);
            m_bof[ds] = false;
        } else if (what == QLatin1String("PRIOR")) {
            m_bof[ds] = at == 0;
            at = std::max(at - 1, 0);
        } else if (what == QLatin1String("LAST")) {
            at = std::max(count - 1, 0);
            m_bof[ds] = false;
        } else if (what == QLatin1String("EOF")) {
            *value = at >= count;
        } else if (what == QLatin1String("BOF")) {
            *value = count == 0 || (at == 0 && m_bof.count(ds) ? m_bof[ds] : at == 0);
        } else if (what == QLatin1String("RECORDCOUNT")) {
            *value = qint64(count);
        } else if (what == QLatin1String("RECNO")) {
            *value = qint64(std::min(at, count) + 1);
        } else {
            return false;
        }
        return true;
    }

    // Each warning once, in a set so a script's message loop takes linear time; as many as a prepared file
    // holds, then one that says the rest were left out.
    void warn(const QString& text)
    {
        if (m_warnings.size() >= PreparedFile::kMaxWarnings || m_warningSet.contains(text)) {
            return;
        }
        m_warningSet.insert(text);
        m_warnings << (m_warnings.size() + 1 < PreparedFile::kMaxWarnings
                           ? text
                           : QStringLiteral("Uyarı sayısı %1 sınırına ulaştı; sonrakiler gösterilmiyor")
                                 .arg(PreparedFile::kMaxWarnings));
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
        if (m_quiet == 0 && record < ds->recordCount()) {
            m_used[ds].insert(record);
        }
        return true;
    }

    int current(const DataSource* ds) const
    {
        const auto it = m_current.find(ds);
        return it == m_current.end() ? 0 : it->second;
    }

    // A picture named by a file link, read once per report and path.
    QImage pictureFile(const View& view, const QString& link, const QSizeF& placeMm)
    {
        QString why;
        const QString path = PictureFile::resolve(link, QCoreApplication::applicationDirPath(), &why);
        QImage image;
        if (!path.isEmpty()) {
            const auto cached = m_fileImages.find(path);
            if (cached != m_fileImages.end()) {
                return cached->second;
            }
            image = PictureFile::load(path, placeMm, &m_fileImageBudget, &why);
            m_fileImages.emplace(path, image);
        }
        if (image.isNull()) {
            warn(QStringLiteral("Resim dosyası yüklenemedi: %1 (%2): %3").arg(view.name, link.trimmed(), why));
        }
        return image;
    }

    // ---- aggregates ----

    // What a data band printed (or passed over while invisible), with the records current at the time.
    struct Printed
    {
        const Band* band = nullptr;
        bool visible = true;
        int line = 0;
        std::vector<std::pair<const DataSource*, int>> records;
    };

    // One aggregate call of one band: the entries [from, upTo) of the printed list are in its value. It
    // starts again after its band printed, unless it is a running total.
    struct Accumulator
    {
        const Band* owner = nullptr;
        bool running = false;
        size_t resetAt = 0;
        size_t from = 0;
        size_t upTo = 0;
        double sum = 0;
        int count = 0;
        QVariant min;
        QVariant max;
    };

    // Entries that are on paper for a band printing now: a data band being placed counts for itself but not
    // yet for the page footer it pushes onto the next page.
    size_t printedEnd(const Band* owner) const
    {
        return m_pendingBand && owner != m_pendingBand ? m_pendingFrom : m_printed.size();
    }

    void logPrinted(const Band& band)
    {
        Printed entry;
        entry.band = &band;
        entry.visible = band.visible;
        entry.line = m_line;
        entry.records.assign(m_current.begin(), m_current.end());
        m_printed.push_back(std::move(entry));
    }

    void resetAggregates(const Band* owner)
    {
        for (auto& [key, accumulator] : m_accumulators) {
            if (accumulator.owner == owner && !accumulator.running) {
                accumulator.resetAt = printedEnd(owner);
            }
        }
    }

    const Band* findAnyBand(const QString& name) const
    {
        if (const Band* band = BandTree::findBand(*m_page, name)) {
            return band;
        }
        for (const TemplatePage& page : m_template.pages) {
            if (const Band* band = BandTree::findBand(page, name)) {
                return band;
            }
        }
        return nullptr;
    }

    // Without a band argument: the nearest data band above the band that shows the value, else the first.
    const Band* defaultDataBand() const
    {
        const Band* best = nullptr;
        const Band* first = nullptr;
        for (const Band& band : m_page->bands) {
            if (!isDataBand(band.kind)) {
                continue;
            }
            if (!first || band.top < first->top) {
                first = &band;
            }
            if (m_layingOut && band.top <= m_layingOut->top && (!best || band.top > best->top)) {
                best = &band;
            }
        }
        return best ? best : first;
    }

    static int compareValues(const QVariant& a, const QVariant& b)
    {
        double x = 0;
        double y = 0;
        if (ValueFormat::toNumber(a, &x) && ValueFormat::toNumber(b, &y)) {
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        const QDateTime da = ValueFormat::toDateTime(a);
        const QDateTime db = ValueFormat::toDateTime(b);
        if (da.isValid() && db.isValid()) {
            return da < db ? -1 : (da > db ? 1 : 0);
        }
        return QString::compare(a.toString(), b.toString());
    }

    bool aggregate(const QString& function, const QStringList& arguments, QVariant* value) override
    {
        const bool isCount = function == QLatin1String("COUNT");
        const qsizetype bandAt = isCount ? 0 : 1;
        if ((!isCount && arguments.isEmpty()) || arguments.size() > bandAt + 2) {
            return false;
        }
        const QString expression = isCount ? QString() : arguments.at(0);
        const QString bandName = arguments.value(bandAt).trimmed();
        int flags = 0;
        if (arguments.size() > bandAt + 1) {
            QVariant flagValue;
            QString error;
            double number = 0;
            if (!Expression::evaluate(arguments.at(bandAt + 1), *this, &flagValue, &error) ||
                !ValueFormat::toNumber(flagValue, &number)) {
                return false;
            }
            flags = int(number);
        }
        const Band* band = bandName.isEmpty() ? defaultDataBand() : findAnyBand(bandName);
        if (!band || !isDataBand(band->kind)) {
            warn(QStringLiteral("Toplam işlevinin veri bandı bulunamadı: ") + function + u'(' + arguments.join(u',') +
                 u')');
            return false;
        }
        if (aggregateAhead(function, expression, band, flags, value)) {
            return true;
        }
        const QString key = QString::number(quintptr(m_layingOut), 16) + u'|' + function + u'|' + arguments.join(u'|');
        auto found = m_accumulators.find(key);
        if (found == m_accumulators.end()) {
            Accumulator fresh;
            fresh.owner = m_layingOut;
            fresh.running = flags & 2;
            found = m_accumulators.emplace(key, fresh).first;
        }
        Accumulator& acc = found->second;
        const size_t end = printedEnd(m_layingOut);
        if (acc.from != acc.resetAt || end < acc.upTo) {
            acc.from = acc.upTo = acc.resetAt;
            acc.sum = 0;
            acc.count = 0;
            acc.min = acc.max = QVariant();
        }
        if (acc.upTo < end) {
            const auto savedCurrent = m_current;
            const int savedLine = m_line;
            ++m_quiet;
            for (size_t i = acc.upTo; i < end; ++i) {
                if (!addEntry(m_printed[i], band, flags, expression, isCount, acc)) {
                    --m_quiet;
                    m_current = savedCurrent;
                    m_line = savedLine;
                    acc.from = acc.upTo = acc.resetAt + 1; // start over next time
                    return false;
                }
            }
            --m_quiet;
            m_current = savedCurrent;
            m_line = savedLine;
            acc.upTo = end;
        }
        return aggregateValue(function, acc, value);
    }

    bool aggregateValue(const QString& function, const Accumulator& acc, QVariant* value) const
    {
        const bool isCount = function == QLatin1String("COUNT");
        if (isCount) {
            *value = double(acc.count);
        } else if (function == QLatin1String("SUM")) {
            *value = acc.sum;
        } else if (function == QLatin1String("AVG")) {
            *value = acc.count ? acc.sum / acc.count : 0.0;
        } else if (function == QLatin1String("MIN")) {
            *value = acc.min;
        } else {
            *value = acc.max;
        }
        return true;
    }

    // Adds one printed record to an aggregate; false when its expression cannot be evaluated.
    bool addEntry(const Printed& entry, const Band* band, int flags, const QString& expression, bool isCount,
                  Accumulator& acc)
    {
        if (entry.band != band || (!entry.visible && !(flags & 1))) {
            return true;
        }
        ++acc.count;
        if (isCount) {
            return true;
        }
        for (const auto& [source, record] : entry.records) {
            m_current[source] = record;
        }
        m_line = entry.line;
        QVariant item;
        QString error;
        if (!Expression::evaluate(expression, *this, &item, &error)) {
            return false;
        }
        double number = 0;
        if (item.isNull()) {
            return true; // a null adds nothing and is neither the least nor the greatest
        }
        if (ValueFormat::toNumber(item, &number)) {
            acc.sum += number;
        }
        if (!acc.min.isValid() || compareValues(item, acc.min) < 0) {
            acc.min = item;
        }
        if (!acc.max.isValid() || compareValues(item, acc.max) > 0) {
            acc.max = item;
        }
        return true;
    }

    // An aggregate in a band that prints before the records it names (a group header, a data band's
    // header, a master over its details) is computed over the records to come.
    bool aggregateAhead(const QString& function, const QString& expression, const Band* band, int flags,
                        QVariant* value)
    {
        const auto ahead = m_ahead.find(m_layingOut);
        if (ahead == m_ahead.end()) {
            return false;
        }
        const std::vector<Printed>& entries = ahead->second;
        if (std::none_of(entries.begin(), entries.end(), [band](const Printed& e) { return e.band == band; })) {
            return false;
        }
        Accumulator acc;
        const auto savedCurrent = m_current;
        const int savedLine = m_line;
        ++m_quiet;
        bool ok = true;
        for (const Printed& entry : entries) {
            if (!(ok = addEntry(entry, band, flags, expression, function == QLatin1String("COUNT"), acc))) {
                break;
            }
        }
        --m_quiet;
        m_current = savedCurrent;
        m_line = savedLine;
        return ok && aggregateValue(function, acc, value);
    }

    // ---- pages ----

    double printableWidthMm() const { return m_page->paperWidth - m_page->leftMargin - m_page->rightMargin; }
    double printableHeightMm() const { return m_page->paperHeight - m_page->topMargin - m_page->bottomMargin; }
    double bottomLimit() const
    {
        double limit = printableHeightMm() - m_footerReserve;
        return std::max(limit, 1.0);
    }

    int columnCount() const { return m_collector ? 1 : m_page->columns; }
    double columnWidthMm() const
    {
        if (columnCount() <= 1) {
            return printableWidthMm();
        }
        return m_page->columnWidth > 0 ? m_page->columnWidth : printableWidthMm() / columnCount();
    }
    double columnLeftMm(int column) const
    {
        if (size_t(column) < m_page->columnPositions.size()) {
            return m_page->columnPositions[size_t(column)];
        }
        return column * columnWidthMm();
    }
    // Width of the bands that flow with the data: a page column, a subreport object, or the printable width.
    double flowWidthMm() const
    {
        if (m_collector) {
            return m_collectorWidthMm;
        }
        return m_fullWidth ? printableWidthMm() : columnWidthMm();
    }

    BandInstance layoutBand(const Band& band, double widthMm = 0.0)
    {
        const Band* saved = m_layingOut;
        m_layingOut = &band;
        BandInstance instance = BandLayout::layout(band, (widthMm > 0 ? widthMm : flowWidthMm()) * kPxPerMm, m_context);
        if (!m_page->verticalBands.empty()) {
            VerticalBands::cross(*m_page, band, widthMm > 0 ? widthMm : flowWidthMm(), instance, m_context,
                                 [this](const Band& vertical, const std::function<bool()>& body) {
                                     return forEachRecord(vertical, body);
                                 });
        }
        m_layingOut = saved;
        return instance;
    }

    void emit(BandInstance& instance, double yMm)
    {
        if (m_collector) {
            instance.translate(0.0, yMm);
            m_collector->heightMm = std::max(m_collector->heightMm, yMm + instance.heightMm);
            for (PageItem& item : instance.items) {
                m_collector->items.push_back(std::move(item));
            }
            return;
        }
        instance.translate(m_page->leftMargin + (m_fullWidth ? 0.0 : m_columnX), m_page->topMargin + yMm);
        RenderedPage& page = m_result.pages.back();
        for (PageItem& item : instance.items) {
            page.items.push_back(std::move(item));
        }
    }

    // Page header, footer and page objects run while a page starts or ends: what their events ask of the
    // engine must not start or end a page again.
    struct PageChange
    {
        explicit PageChange(int& depth) : m_depth(depth) { ++m_depth; }
        ~PageChange() { --m_depth; }
        int& m_depth;
    };

    void startPage()
    {
        const PageChange change(m_pageChange);
        if (int(m_result.pages.size()) >= kMaxPages) {
            throw Error(QStringLiteral("Rapor en çok %1 sayfa olabilir!").arg(kMaxPages));
        }
        RenderedPage page;
        page.paperMm = QSizeF(m_page->paperWidth, m_page->paperHeight);
        page.landscape = m_page->landscape;
        page.marginsMm = QMarginsF(m_page->leftMargin, m_page->topMargin, m_page->rightMargin, m_page->bottomMargin);
        m_result.pages.push_back(std::move(page));
        if (m_groupResetsNumbers) {
            // A group that resets the page numbers begins here: this page is its first.
            m_groupResetsNumbers = false;
            startNumbering(int(m_result.pages.size()) - 1);
        }
        m_y = 0.0;
        m_column = 0;
        m_columnX = 0.0;
        m_pageOfRun = int(m_result.pages.size());
        const bool first = m_result.pages.size() == size_t(m_firstPageOfTemplate);
        m_footerReserve = 0.0;
        if (m_tree.pageFooter && m_tree.pageFooter->visible) {
            m_footerReserve = m_tree.pageFooter->height / kPxPerMm;
        }
        if (m_tree.columnFooter && m_tree.columnFooter->visible) {
            m_footerReserve += m_tree.columnFooter->height / kPxPerMm;
        }
        const bool savedFull = m_fullWidth;
        m_fullWidth = true;
        if (!m_page->freeViews.empty()) {
            const ScriptHost::Scope script(m_script, *m_page);
            BandInstance free = BandLayout::layoutViews(m_page->freeViews, 0, printableWidthMm() * kPxPerMm, false,
                                                        QColor(), FrameSpec(), m_context);
            emit(free, 0.0);
        }
        m_inPageHeader = true;
        if (first && m_tree.reportTitle && m_page->titleBeforeHeader && !m_manualPage) {
            showBand(*m_tree.reportTitle);
        }
        if (m_tree.pageHeader && m_tree.pageHeader->visible && (!first || m_tree.pageHeader->printOnFirstPage)) {
            showBand(*m_tree.pageHeader);
        }
        if (first && m_tree.reportTitle && !m_page->titleBeforeHeader && !m_manualPage) {
            showBand(*m_tree.reportTitle);
        }
        if (m_tree.columnHeader && m_tree.columnHeader->visible) {
            showBand(*m_tree.columnHeader);
        }
        m_fullWidth = savedFull;
        for (const Band* header : m_reprint) {
            showBand(*header);
        }
        m_inPageHeader = false;
        m_contentTop = m_y;
    }

    void finishPage(bool last)
    {
        const PageChange change(m_pageChange);
        const bool first = m_pageOfRun == m_firstPageOfTemplate;
        const bool savedFull = m_fullWidth;
        m_fullWidth = true;
        double y = printableHeightMm();
        const Band* footer = m_tree.pageFooter;
        const ScriptHost::Scope footerScript(m_script, footer);
        if (footer && footer->visible && (!first || footer->printOnFirstPage) && (!last || footer->printOnLastPage)) {
            BandInstance instance = layoutBand(*footer);
            y -= instance.heightMm;
            emit(instance, y);
            resetAggregates(footer);
        }
        if (m_tree.columnFooter && m_tree.columnFooter->visible) {
            const ScriptHost::Scope script(m_script, m_tree.columnFooter);
            BandInstance instance = layoutBand(*m_tree.columnFooter);
            emit(instance, y - instance.heightMm);
            resetAggregates(m_tree.columnFooter);
        }
        if (m_tree.overlay && m_tree.overlay->visible) {
            const ScriptHost::Scope script(m_script, m_tree.overlay);
            BandInstance instance = layoutBand(*m_tree.overlay);
            emit(instance, 0.0);
        }
        m_fullWidth = savedFull;
    }

    void newPage()
    {
        finishPage(false);
        startPage();
    }

    // Page# and TotalPages# count again from the page at index first.
    void startNumbering(int first)
    {
        if (first > m_sectionStarts.back()) {
            m_sectionStarts.push_back(first);
        }
    }

    // The next page column, or a new page after the last one.
    void nextColumn()
    {
        if (!m_fullWidth && m_column + 1 < columnCount()) {
            ++m_column;
            m_columnX = columnLeftMm(m_column);
            m_y = m_contentTop;
            return;
        }
        newPage();
    }

    // The first part of a placed band marks where its outline entry points.
    void emitPlaced(BandInstance& instance)
    {
        if (!m_placedAt) {
            m_placedAt = std::make_pair(int(m_result.pages.size()) - 1, m_page->topMargin + m_y);
        }
        emit(instance, m_y);
    }

    void addOutline(const Band& band)
    {
        QVariant value;
        QString error;
        QString text = band.outlineText;
        if (Expression::evaluate(band.outlineText, *this, &value, &error)) {
            text = ValueFormat::defaultText(value);
        }
        if (m_placedAt && !text.isEmpty()) {
            m_result.outline.push_back({text, m_placedAt->first, m_placedAt->second, m_outlineLevel});
        }
    }

    // Places a laid-out band at the current position, breaking it over pages where it does not fit.
    void place(BandInstance instance, bool allowSplit)
    {
        if (m_collector) {
            emit(instance, m_y);
            m_y += instance.heightMm;
            return;
        }
        for (int guard = 0; guard < kMaxPages; ++guard) {
            const double free = bottomLimit() - m_y;
            if (instance.heightMm <= free + kEpsilon || m_inPageHeader) {
                emitPlaced(instance);
                m_y += instance.heightMm;
                return;
            }
            const bool freshPage = m_y <= m_contentTop + kEpsilon;
            if (freshPage && free < 1.0) {
                // Page header and footer leave no room: print the band as it is rather than make empty pages.
                emitPlaced(instance);
                m_y += instance.heightMm;
                return;
            }
            const double fullPage = bottomLimit() - m_contentTop;
            if (!freshPage && !allowSplit && instance.heightMm <= fullPage + kEpsilon) {
                nextColumn();
                continue;
            }
            double cut = instance.findBreak(free);
            if (cut <= kEpsilon) {
                if (!freshPage) {
                    nextColumn();
                    continue;
                }
                cut = std::max(free, 1.0); // nothing can be cut cleanly: clip at the page end
            }
            BandInstance rest = instance.splitAt(cut);
            emitPlaced(instance);
            m_y += instance.heightMm;
            nextColumn();
            instance = std::move(rest);
            if (instance.items.empty()) {
                return;
            }
        }
    }

    void showBand(const Band& band, int depth = 0)
    {
        // A band being shown is not shown again from its own events.
        m_showing.insert(&band);
        struct Done
        {
            std::set<const Band*>& showing;
            const Band* band;
            ~Done() { showing.erase(band); }
        } done{m_showing, &band};
        const ScriptHost::Scope script(m_script, &band);
        const Band* child = depth < 32 ? BandTree::findBand(*m_page, band.childName) : nullptr;
        if (child && (child == &band || child->kind != BandKind::Child)) {
            child = nullptr;
        }
        bool printed = false;
        if (band.visible) {
            if (band.startNewPage && !m_inPageHeader && !m_collector && m_y > m_contentTop + kEpsilon) {
                newPage();
            }
            // Like the designer's engine: a band moves to the next page whole unless it may split or is taller than a
            // page.
            // A page header placed while this band breaks keeps its own mark.
            const auto outer = m_placedAt;
            m_placedAt.reset();
            BandInstance instance = layoutBand(band);
            double heightPx = instance.heightMm * kPxPerMm;
            if (!m_script || m_script->afterCalcHeight(band, &heightPx)) {
                // OnAfterCalcHeight may set the height the band takes on the page
                instance.heightMm = std::max(0.0, heightPx / kPxPerMm);
                if (band.keepChild && child && child->visible) {
                    double childHeight = 0.0;
                    {
                        const LookingAhead ahead(*this);
                        childHeight = layoutBand(*child).heightMm;
                    }
                    keepOnOnePage(instance.heightMm + childHeight);
                }
                printed = true;
                place(std::move(instance), band.allowSplit);
                resetAggregates(&band);
                if (!band.outlineText.isEmpty()) {
                    addOutline(band);
                }
            }
            m_placedAt = outer;
        }
        if (child && (printed || band.printChildIfInvisible)) {
            showBand(*child, depth + 1);
        }
    }

    QString groupValue(const Band& header)
    {
        QVariant value;
        QString error;
        if (header.condition.isEmpty()) {
            return {};
        }
        ++m_quiet;
        const bool ok = Expression::evaluate(header.condition, *this, &value, &error);
        --m_quiet;
        if (!ok) {
            warn(QStringLiteral("Grup koşulu hesaplanamadı: ") + header.condition + QStringLiteral(": ") + error);
            return {};
        }
        return ValueFormat::defaultText(value);
    }

    // A record the band's filter leaves out is neither printed nor counted. A filter that cannot be evaluated
    // is reported and leaves the records in, so nothing vanishes unnoticed.
    bool passesFilter(const Band& band)
    {
        if (band.filter.isEmpty()) {
            return true;
        }
        QVariant value;
        QString error;
        ++m_quiet;
        const bool ok = Expression::evaluate(band.filter, *this, &value, &error);
        --m_quiet;
        if (!ok) {
            warn(QStringLiteral("Bant süzgeci hesaplanamadı, kayıtlar süzülmeden basıldı: ") + band.name +
                 QStringLiteral(": ") + error);
            return true;
        }
        if (value.typeId() == QMetaType::Bool) {
            return value.toBool();
        }
        double number = 0;
        if (ValueFormat::toNumber(value, &number)) {
            return number != 0;
        }
        return value.toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    }

    // Records of a band printed side by side: one row of cells placed as one band.
    struct ColumnRow
    {
        std::vector<BandInstance> cells;
        size_t firstEntry = 0;
    };

    void flushRow(const Band& band, ColumnRow& row)
    {
        if (row.cells.empty()) {
            return;
        }
        const double cellWidth = bandColumnWidthMm(band);
        const double gap = band.columnGap / kPxPerMm;
        BandInstance combined;
        for (size_t c = 0; c < row.cells.size(); ++c) {
            BandInstance& cell = row.cells[c];
            cell.translate(double(c) * (cellWidth + gap), 0.0);
            combined.heightMm = std::max(combined.heightMm, cell.heightMm);
            for (PageItem& item : cell.items) {
                combined.items.push_back(std::move(item));
            }
        }
        row.cells.clear();
        m_pendingBand = &band;
        m_pendingFrom = row.firstEntry;
        place(std::move(combined), band.allowSplit);
        m_pendingBand = nullptr;
        resetAggregates(&band);
    }

    // One record of a band printed in columns, with its child bands under it in the same cell.
    BandInstance layoutCell(const Band& band)
    {
        const double width = bandColumnWidthMm(band);
        BandInstance cell = layoutBand(band, width);
        const Band* current = &band;
        for (int depth = 0; depth < 32; ++depth) {
            const Band* child = BandTree::findBand(*m_page, current->childName);
            if (!child || child == current || child->kind != BandKind::Child) {
                break;
            }
            if (child->visible) {
                BandInstance below = layoutBand(*child, width);
                below.translate(0.0, cell.heightMm);
                cell.heightMm += below.heightMm;
                for (PageItem& item : below.items) {
                    cell.items.push_back(std::move(item));
                }
            }
            current = child;
        }
        return cell;
    }

    double bandColumnWidthMm(const Band& band) const
    {
        if (band.columnWidth > 0) {
            return band.columnWidth / kPxPerMm;
        }
        const double gaps = (band.columns - 1) * band.columnGap / kPxPerMm;
        return std::max(1.0, (flowWidthMm() - gaps) / band.columns);
    }

    // The records a data band prints now: its dataset's records that pass its filter (with the masters'
    // records current), or its RowCount rows. False when the band has nothing to run on.
    bool recordsOf(const Band& band, const DataSource*& ds, std::vector<int>& records, bool report)
    {
        ds = band.dataSetName.isEmpty() ? nullptr : source(band.dataSetName);
        int count = 0;
        if (ds) {
            count = ds->recordCount();
        } else if (band.rowCount > 0) {
            count = band.rowCount;
        } else {
            if (report && !band.dataSetName.isEmpty()) {
                warn(QStringLiteral("Veri kümesi bulunamadı: ") + band.dataSetName);
            }
            return false;
        }
        const int before = ds ? current(ds) : 0;
        const int savedLine = m_line;
        records.clear();
        records.reserve(size_t(count));
        for (int record = 0; record < count; ++record) {
            if (ds) {
                m_current[ds] = record;
            }
            m_line = int(records.size()) + 1;
            if (passesFilter(band)) {
                records.push_back(record);
            }
        }
        if (ds) {
            m_current[ds] = before; // what follows must not show a record the filter left out
        }
        m_line = savedLine;
        return true;
    }

    // Work that looks at records before they print (measuring, aggregates ahead) leaves the current
    // records, Line# and the printed-records log as they were.
    class LookingAhead
    {
    public:
        explicit LookingAhead(Run& run) : m_run(run), m_current(run.m_current), m_line(run.m_line) { ++run.m_quiet; }
        ~LookingAhead()
        {
            --m_run.m_quiet;
            m_run.m_current = m_current;
            m_run.m_line = m_line;
        }

    private:
        Run& m_run;
        std::map<const DataSource*, int> m_current;
        int m_line;
    };

    // Records without a record in any of their detail bands are left out unless the band prints them
    // anyway; detail bands without data of their own do not count.
    void dropRecordsWithoutDetails(const DataNode& node, const DataSource* ds, std::vector<int>& records)
    {
        if (node.band->printIfDetailEmpty || node.details.empty()) {
            return;
        }
        const LookingAhead ahead(*this);
        std::vector<int> kept;
        for (size_t i = 0; i < records.size(); ++i) {
            if (ds) {
                m_current[ds] = records[i];
            }
            m_line = int(i) + 1;
            bool counted = false;
            bool any = false;
            for (const DataNode& detail : node.details) {
                const DataSource* detailSource = nullptr;
                std::vector<int> detailRecords;
                if (recordsOf(*detail.band, detailSource, detailRecords, false)) {
                    counted = true;
                    any = !detailRecords.empty();
                    if (any) {
                        break;
                    }
                }
            }
            if (!counted || any) {
                kept.push_back(records[i]);
            }
        }
        records.swap(kept);
    }

    // The entries the records [from, to) of a data band and their details would add to the printed log.
    void collect(const DataNode& node, const DataSource* ds, const std::vector<int>& records, size_t from, size_t to,
                 std::vector<Printed>& out)
    {
        for (size_t i = from; i < to; ++i) {
            if (ds) {
                m_current[ds] = records[i];
            }
            m_line = int(i) + 1;
            Printed entry;
            entry.band = node.band;
            entry.visible = node.band->visible;
            entry.line = m_line;
            entry.records.assign(m_current.begin(), m_current.end());
            out.push_back(std::move(entry));
            collectDetails(node, out);
        }
    }

    void collectDetails(const DataNode& node, std::vector<Printed>& out)
    {
        for (const DataNode& detail : node.details) {
            const DataSource* detailSource = nullptr;
            std::vector<int> detailRecords;
            if (recordsOf(*detail.band, detailSource, detailRecords, false)) {
                dropRecordsWithoutDetails(detail, detailSource, detailRecords);
                collect(detail, detailSource, detailRecords, 0, detailRecords.size(), out);
            }
        }
    }

    bool hasAggregate(const Band* band)
    {
        if (!band) {
            return false;
        }
        const auto cached = m_hasAggregate.find(band);
        if (cached != m_hasAggregate.end()) {
            return cached->second;
        }
        static const QRegularExpression call(QStringLiteral("\\b(SUM|COUNT|AVG|MIN|MAX)\\s*\\("),
                                             QRegularExpression::CaseInsensitiveOption);
        bool found = false;
        for (const View& view : band->views) {
            found = found || view.text.contains(call);
        }
        m_hasAggregate.emplace(band, found);
        return found;
    }

    // Aggregates in header computed over the records [from, to) of node (and their details) before they print.
    void prepareAhead(const Band* header, const DataNode& node, const DataSource* ds, const std::vector<int>& records,
                      size_t from, size_t to)
    {
        if (!hasAggregate(header)) {
            return;
        }
        const LookingAhead ahead(*this);
        std::vector<Printed> entries;
        collect(node, ds, records, from, to, entries);
        m_ahead[header] = std::move(entries);
    }

    // Height (mm) the records [from, to) of a data band take with their detail bands; stops past limit.
    double measure(const DataNode& node, const DataSource* ds, const std::vector<int>& records, size_t from, size_t to,
                   double limit)
    {
        double height = 0.0;
        for (size_t i = from; i < to && height <= limit; ++i) {
            if (ds) {
                m_current[ds] = records[i];
            }
            m_line = int(i) + 1;
            if (node.band->visible) {
                height += layoutBand(*node.band).heightMm;
            }
            for (const DataNode& detail : node.details) {
                const DataSource* detailSource = nullptr;
                std::vector<int> detailRecords;
                if (!recordsOf(*detail.band, detailSource, detailRecords, false)) {
                    continue;
                }
                dropRecordsWithoutDetails(detail, detailSource, detailRecords);
                if (detailRecords.empty()) {
                    continue;
                }
                if (detail.header && detail.header->visible) {
                    height += layoutBand(*detail.header).heightMm;
                }
                height += measure(detail, detailSource, detailRecords, 0, detailRecords.size(), limit - height);
                if (detail.footer && detail.footer->visible) {
                    height += layoutBand(*detail.footer).heightMm;
                }
            }
        }
        return height;
    }

    double bandHeight(const Band* band) { return band && band->visible ? layoutBand(*band).heightMm : 0.0; }

    double pageRoom() const { return bottomLimit() - m_contentTop; }

    // What does not fit on the rest of this page but fits on an empty one starts on the next column or page.
    void keepOnOnePage(double heightMm)
    {
        if (m_collector || m_inPageHeader || m_y <= m_contentTop + kEpsilon) {
            return;
        }
        if (heightMm > bottomLimit() - m_y + kEpsilon && heightMm <= pageRoom() + kEpsilon) {
            nextColumn();
        }
    }

    // A group that would not fit on the rest of this page but fits on an empty one starts on the next.
    void keepGroupTogether(const DataNode& node, size_t group, const std::vector<int>& records, size_t from, size_t to,
                           const DataSource* ds)
    {
        if (m_collector || m_y <= m_contentTop + kEpsilon) {
            return;
        }
        double height = 0.0;
        {
            const LookingAhead ahead(*this);
            height = bandHeight(node.groups[group].header);
            height += measure(node, ds, records, from, to, pageRoom());
            if (height <= pageRoom()) {
                height += bandHeight(node.groups[group].footer);
            }
        }
        keepOnOnePage(height);
    }

    void runData(const DataNode& node)
    {
        const Band& band = *node.band;
        const DataSource* ds = nullptr;
        std::vector<int> records;
        if (!recordsOf(band, ds, records, true)) {
            return;
        }
        dropRecordsWithoutDetails(node, ds, records);
        if (records.empty()) {
            return;
        }
        // Group values of every record up front, so a group can measure itself before it starts.
        std::vector<std::vector<QString>> values(records.size(), std::vector<QString>(node.groups.size()));
        for (size_t i = 0; i < records.size() && !node.groups.empty(); ++i) {
            if (ds) {
                m_current[ds] = records[i];
            }
            m_line = int(i) + 1;
            for (size_t g = 0; g < node.groups.size(); ++g) {
                values[i][g] = groupValue(*node.groups[g].header);
            }
        }
        // The end of the group g that starts at record i.
        auto groupEnd = [&](size_t i, size_t g) {
            size_t end = i + 1;
            while (end < records.size() &&
                   std::equal(values[end].begin(), values[end].begin() + qsizetype(g) + 1, values[i].begin())) {
                ++end;
            }
            return end;
        };
        const int savedLine = m_line;
        auto select = [&](size_t i) {
            if (ds) {
                m_current[ds] = records[i];
            }
            m_line = int(i) + 1;
        };
        select(0);
        const int savedLevel = m_outlineLevel;
        const size_t reprintBase = m_reprint.size();
        if (node.header) {
            if (band.keepHeader) {
                // the header goes to the next page with the first record (and the first groups' headers)
                double height = 0.0;
                {
                    const LookingAhead ahead(*this);
                    height = bandHeight(node.header);
                    for (const GroupNode& group : node.groups) {
                        height += bandHeight(group.header);
                    }
                    height += measure(node, ds, records, 0, 1, pageRoom());
                }
                keepOnOnePage(height);
            }
            prepareAhead(node.header, node, ds, records, 0, records.size());
            m_outlineLevel = savedLevel;
            showBand(*node.header);
            if (node.header->reprintOnNewPage) {
                m_reprint.push_back(node.header);
            }
        }
        std::vector<size_t> groupReprint(node.groups.size(), m_reprint.size());
        const bool columns = band.columns > 1;
        const bool footerEach = band.footerAfterEach && node.footer;
        ColumnRow row;
        for (size_t i = 0; i < records.size(); ++i) {
            select(i);
            // The outermost group whose value changed closes the inner ones first.
            size_t changed = node.groups.size();
            for (size_t g = 0; g < node.groups.size(); ++g) {
                if (i == 0 || values[i][g] != values[i - 1][g]) {
                    changed = g;
                    break;
                }
            }
            if (i > 0 && changed < node.groups.size()) {
                flushRow(band, row);
                select(i - 1);
                closeGroups(node, changed);
                m_reprint.resize(groupReprint[changed]);
                select(i);
            }
            for (size_t g = changed; g < node.groups.size(); ++g) {
                flushRow(band, row);
                const Band* header = node.groups[g].header;
                const size_t end = groupEnd(i, g);
                prepareAhead(header, node, ds, records, i, end);
                // A group that resets the page numbers counts from the page it begins: a new page it starts
                // (before that page's header prints), else the next page when it begins below another group's
                // bands.
                m_groupResetsNumbers = header->resetPageNumbers || m_groupResetsNumbers;
                if (header->keepTogether) {
                    keepGroupTogether(node, g, records, i, end, ds);
                    select(i);
                }
                groupReprint[g] = m_reprint.size();
                m_outlineLevel = savedLevel + int(g);
                const bool atTop = m_y <= m_contentTop + kEpsilon;
                const int pageBefore = int(m_result.pages.size()) - 1;
                showBand(*header);
                if (m_groupResetsNumbers && atTop && pageBefore == int(m_result.pages.size()) - 1) {
                    // it heads a page of its own that was already begun (the first group): this page is its first
                    m_groupResetsNumbers = false;
                    startNumbering(pageBefore);
                }
                if (header->reprintOnNewPage) {
                    m_reprint.push_back(header);
                }
            }
            m_outlineLevel = savedLevel + int(node.groups.size());
            if (!columns && (band.keepTogether || (band.keepFooter && node.footer && i + 1 == records.size()))) {
                // a record with its details on one page; the last one goes to the next page with the footer
                double height = 0.0;
                {
                    const LookingAhead ahead(*this);
                    height = measure(node, ds, records, i, i + 1, pageRoom());
                    if (band.keepFooter && i + 1 == records.size()) {
                        for (const GroupNode& group : node.groups) {
                            height += bandHeight(group.footer);
                        }
                        height += bandHeight(node.footer);
                    }
                }
                keepOnOnePage(height);
            }
            if (!node.details.empty() && hasAggregate(&band)) {
                const LookingAhead ahead(*this);
                std::vector<Printed> entries;
                collectDetails(node, entries);
                m_ahead[&band] = std::move(entries);
            }
            if (columns) {
                if (row.cells.empty()) {
                    row.firstEntry = m_printed.size();
                }
                logPrinted(band);
                const ScriptHost::Scope script(m_script, &band);
                if (band.visible) {
                    m_pendingBand = &band;
                    m_pendingFrom = row.firstEntry;
                    row.cells.push_back(layoutCell(band));
                    m_pendingBand = nullptr;
                }
                if (int(row.cells.size()) >= band.columns) {
                    flushRow(band, row);
                }
            } else {
                m_pendingFrom = m_printed.size();
                logPrinted(band);
                m_pendingBand = &band;
                showBand(band);
                m_pendingBand = nullptr;
            }
            if (!node.details.empty()) {
                flushRow(band, row);
                for (const DataNode& detail : node.details) {
                    m_outlineLevel = savedLevel + int(node.groups.size()) + 1;
                    runData(detail);
                }
            }
            if (footerEach) {
                flushRow(band, row);
                showBand(*node.footer);
            }
        }
        flushRow(band, row);
        closeGroups(node, 0);
        m_reprint.resize(reprintBase);
        if (node.footer && !footerEach) {
            showBand(*node.footer);
        }
        m_line = savedLine;
        m_outlineLevel = savedLevel;
    }

    void closeGroups(const DataNode& node, size_t from)
    {
        for (size_t g = node.groups.size(); g > from; --g) {
            if (const Band* footer = node.groups[g - 1].footer) {
                showBand(*footer);
            }
        }
    }

    const TemplatePage* findPage(const QString& name) const
    {
        for (const TemplatePage& page : m_template.pages) {
            if (sameName(page.name, name)) {
                return &page;
            }
        }
        return nullptr;
    }

    // The bands of the page a subreport object names, printed one under the other without page breaks; the
    // band that holds the object breaks over pages as a whole.
    BandInstance subreport(const View& view, double widthPx)
    {
        BandInstance content;
        const TemplatePage* page = findPage(view.subreportPage);
        if (!page) {
            warn(QStringLiteral("Alt raporun sayfası bulunamadı: ") + view.name + QStringLiteral(" (") +
                 view.subreportPage + u')');
            return content;
        }
        if (m_subreportDepth >= 4 || page == m_page) {
            warn(QStringLiteral("Alt rapor kendini içeriyor, basılmadı: ") + view.name);
            return content;
        }
        const TemplatePage* savedPage = m_page;
        BandInstance* savedCollector = m_collector;
        const double savedWidth = m_collectorWidthMm;
        const double savedY = m_y;
        const double savedTop = m_contentTop;
        const bool savedHeader = m_inPageHeader;
        const Band* savedPending = m_pendingBand;
        const size_t savedPendingFrom = m_pendingFrom;
        const Band* savedLayingOut = m_layingOut;
        std::vector<const Band*> savedReprint = std::move(m_reprint);
        m_reprint.clear();
        ++m_subreportDepth;
        m_page = page;
        m_collector = &content;
        m_collectorWidthMm = widthPx / kPxPerMm;
        m_y = 0.0;
        m_contentTop = 0.0;
        m_inPageHeader = false;
        m_pendingBand = nullptr;
        QStringList treeWarnings;
        const BandTree tree = BandTree::build(*page, &treeWarnings);
        for (const QString& w : treeWarnings) {
            warn(w);
        }
        if (tree.reportTitle) {
            showBand(*tree.reportTitle);
        }
        for (const DataNode& master : tree.masters) {
            runData(master);
        }
        if (tree.reportSummary) {
            showBand(*tree.reportSummary);
        }
        --m_subreportDepth;
        m_page = savedPage;
        m_collector = savedCollector;
        m_collectorWidthMm = savedWidth;
        m_y = savedY;
        m_contentTop = savedTop;
        m_inPageHeader = savedHeader;
        m_pendingBand = savedPending;
        m_pendingFrom = savedPendingFrom;
        m_layingOut = savedLayingOut;
        m_reprint = std::move(savedReprint);
        return content;
    }

    // ---- objects that read a dataset's records themselves (charts, cross-tabs, bands across) ----

    // The records a data band prints: its dataset through its filter, or its row count.
    bool forEachRecord(const Band& band, const std::function<bool()>& body)
    {
        const DataSource* ds = band.dataSetName.isEmpty() ? nullptr : source(band.dataSetName);
        if (!ds && band.rowCount <= 0) {
            return false;
        }
        const int count = ds ? ds->recordCount() : band.rowCount;
        const auto savedCurrent = m_current;
        const int savedLine = m_line;
        int line = 0;
        for (int record = 0; record < count; ++record) {
            if (ds) {
                m_current[ds] = record;
            }
            m_line = line + 1;
            if (passesFilter(band)) {
                ++line;
                m_line = line;
                if (!body()) {
                    break;
                }
            }
        }
        m_current = savedCurrent;
        m_line = savedLine;
        return true;
    }

    bool records(const QString& name, bool band, const QStringList& expressions,
                 std::vector<std::vector<QVariant>>* rows)
    {
        const Band* dataBand = band ? findAnyBand(name) : nullptr;
        if (band && (!dataBand || !isDataBand(dataBand->kind))) {
            return false;
        }
        if (!band) {
            const DataSource* ds = source(name);
            if (!ds) {
                return false;
            }
            Band whole; // every record, no filter
            whole.dataSetName = name;
            return collect(whole, expressions, rows);
        }
        return collect(*dataBand, expressions, rows);
    }

    bool collect(const Band& band, const QStringList& expressions, std::vector<std::vector<QVariant>>* rows)
    {
        ++m_quiet;
        const bool known = forEachRecord(band, [&] {
            std::vector<QVariant> row;
            row.reserve(size_t(expressions.size()));
            for (const QString& expression : expressions) {
                QVariant value;
                QString error;
                if (!expression.trimmed().isEmpty() && !Expression::evaluate(expression, *this, &value, &error)) {
                    // A bare field reference (alias."FIELD") is a value too.
                    try {
                        if (!resolve(expression, &value)) {
                            warn(QStringLiteral("İfade hesaplanamadı: ") + expression + QStringLiteral(": ") + error);
                        }
                    } catch (const script::Failure& failure) {
                        warn(QStringLiteral("İfade hesaplanamadı: ") + expression + QStringLiteral(": ") +
                             failure.message());
                    }
                }
                row.push_back(std::move(value));
            }
            rows->push_back(std::move(row));
            return true;
        });
        --m_quiet;
        return known;
    }

    void runTemplatePage(const TemplatePage& page)
    {
        m_page = &page;
        VerticalBands::checkCovered(page, m_context);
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
            if (page.resetPageNumbers && m_sectionStarts.back() != int(m_result.pages.size())) {
                m_sectionStarts.push_back(int(m_result.pages.size()));
            }
            m_reprint.clear();
            if (m_script) {
                m_script->pageStarts(page);
            }
            // A page that builds itself shows the bands its script names; page header and footer, column
            // header and footer and the overlay still come with every page.
            const bool manual = m_script && m_script->buildsManually(page);
            m_manualPage = manual;
            startPage();
            if (manual) {
                m_manualLine = 0;
                m_script->manualBuild(page);
            } else {
                for (const DataNode& master : m_tree.masters) {
                    runData(master);
                }
                if (m_tree.reportSummary) {
                    showBand(*m_tree.reportSummary);
                }
            }
            m_manualPage = false;
            finishPage(&page == m_lastPrinted && r == repeats - 1);
        }
    }

    const Template& m_template;
    const std::vector<const DataSource*>& m_sources;
    QDateTime m_printTime;
    /// Pages of each run of page numbers in the previous pass; empty in the first.
    std::vector<int> m_sectionTotals;
    /// Index of the first output page of each run of page numbers.
    std::vector<int> m_sectionStarts{0};
    /// A group header that resets the page numbers has printed and its numbering starts with the next page.
    bool m_groupResetsNumbers = false;
    std::vector<int> m_sectionSizes;
    bool m_usedTotalPages = false;
    int m_variableDepth = 0;
    ScriptHost* m_script = nullptr;
    Template* m_live = nullptr;
    bool m_finalPass = true;

    PreparedReport m_result;
    QStringList m_warnings;
    QSet<QString> m_warningSet;
    BandLayout::Context m_context;
    std::map<const View*, QImage> m_imageCache;
    std::map<QString, QImage> m_fileImages;
    qint64 m_fileImageBudget = PreparedFile::kMaxPictureBytes;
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
    /// The last page printed on its own (pages that subreports place are not).
    const TemplatePage* m_lastPrinted = nullptr;

    std::vector<Printed> m_printed;
    std::map<QString, Accumulator> m_accumulators;
    const Band* m_layingOut = nullptr;
    const Band* m_pendingBand = nullptr;
    size_t m_pendingFrom = 0;
    /// Evaluations that print nothing (filters, group conditions, aggregates) do not mark records as printed.
    int m_quiet = 0;
    std::map<const DataSource*, std::set<int>> m_used;

    int m_column = 0;
    double m_columnX = 0.0;
    bool m_fullWidth = false;
    BandInstance* m_collector = nullptr;
    double m_collectorWidthMm = 0.0;
    int m_subreportDepth = 0;
    std::optional<std::pair<int, double>> m_placedAt;
    /// A page built by its script: the bands it shows, and the Line# of its data bands.
    bool m_manualPage = false;
    int m_pageChange = 0;
    int m_manualLine = 0;
    std::set<const Band*> m_showing;
    std::map<const DataSource*, bool> m_bof;
    /// Records to come, for the aggregates of bands that print before them.
    std::map<const Band*, std::vector<Printed>> m_ahead;
    std::map<const Band*, bool> m_hasAggregate;
    /// Level of the next outline entry: groups nest their records, masters their details.
    int m_outlineLevel = 0;
};

} // namespace

ReportBuilder::ReportBuilder(const Template& report, std::vector<const DataSource*> sources)
    : m_template(report), m_sources(std::move(sources))
{
}

PreparedReport ReportBuilder::build() const
{
    const QDateTime now = m_printTime.isValid() ? m_printTime : QDateTime::currentDateTime();
    // A script works on a copy of the template made for each pass; its globals live across the passes.
    const std::unique_ptr<ScriptHost> script = ScriptHost::create(m_template);
    Template live;
    bool usedTotalPages = false;
    std::vector<int> sections;
    auto pass = [&](std::vector<int> totals, bool finalPass) {
        if (script) {
            live = m_template;
        }
        Run run(script ? live : m_template, m_sources, now, std::move(totals), script.get(), &live, finalPass);
        PreparedReport prepared = run.run();
        usedTotalPages = run.usedTotalPages();
        sections = run.sectionSizes();
        return prepared;
    };
    PreparedReport result = pass({}, !m_template.doublePass);
    if (m_template.doublePass || usedTotalPages) {
        // Second pass with the page count known. Without the designer's two-pass mode the script starts
        // afresh, as if this were the only pass.
        if (script && !m_template.doublePass) {
            script->restart();
        }
        const QStringList firstWarnings = result.warnings;
        result = pass(sections, true);
        QSet<QString> seen(result.warnings.cbegin(), result.warnings.cend());
        for (const QString& warning : firstWarnings) {
            if (result.warnings.size() < PreparedFile::kMaxWarnings && !seen.contains(warning)) {
                seen.insert(warning);
                result.warnings << warning;
            }
        }
    }
    return result;
}

} // namespace ruduzav::report

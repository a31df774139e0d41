/*
 * Connects a template's PascalScript program to the report engine. create() decides whether a
 * template needs a host at all. The constructor parses the script once, and beginPass numbers
 * every page, band and view of the live template, then Engine and Report. Scripts reach these
 * objects as ObjectRef (an id plus a member path), and getMember, setMember and callMethod
 * dispatch on the object's kind. Scope runs the before- and after-print events around a band or
 * page and then puts the objects back as they were designed. Text, bytes and bands shown are
 * charged against the interpreter's budgets, and routines that were stopped are not run again.
 */
#include "report/engine/scripthost.h"

#include "report/engine/datasource.h"
#include "report/engine/expression.h"
#include "report/engine/templatereader.h"
#include "report/engine/valueformat.h"
#include "report/script/functions.h"
#include "report/script/lexer.h"
#include "report/script/parser.h"
#include "report/script/values.h"

#include <cmath>

namespace ruduzav::report {

using script::Failure;
using script::Functions;
using script::ObjectRef;

namespace {

/// Longest text a script may give one object (Memo.Add in a loop stops here).
constexpr qsizetype kMaxText = 1 << 20;
/// Coordinates a script may set, in px either way.
constexpr double kMaxCoordinate = 100000.0;
/// Host work over a memo's text counts one interpreter step per this many characters.
constexpr qsizetype kCharsPerStep = 256;
/// Steps a band shown or a page started from a script counts (a manual build of 200,000 bands fits a run).
constexpr qint64 kStepsPerBand = 10;

// Limits shared by the whole process. The constructor hands them to each new interpreter, so
// setLimits affects only hosts created after it.
script::Interpreter::Limits& limits()
{
    static script::Interpreter::Limits value;
    return value;
}

// Names of objects, variables and routines are stored and looked up under this key, and member
// keys are compared below with upper-case words.
QString key(const QString& name)
{
    return script::identifierKey(name);
}

bool hasEvent(const ScriptEvents& events)
{
    return !events.empty();
}

bool viewsHaveEvents(const std::vector<View>& views)
{
    for (const View& v : views) {
        if (!v.events.empty()) {
            return true;
        }
    }
    return false;
}

// Red goes in the low byte: (0, 128, 255) gives 0 + 32768 + 16711680 = 16744448. An invalid or
// fully transparent color gives the marked value instead.
qint64 toTColor(const QColor& color)
{
    if (!color.isValid() || color.alpha() == 0) {
        return 0x1FFFFFFF; // clNone
    }
    return qint64(color.red()) | (qint64(color.green()) << 8) | (qint64(color.blue()) << 16);
}

// The integer is printed as decimal and read by the template's own color parser, so a script color
// is read the same way as a stored one.
QColor fromTColor(const QVariant& value)
{
    return TemplateReader::parseColor(QByteArray::number(Functions::toInteger(value)));
}

// A non-finite number is refused, and anything else is clamped: 250000 becomes 100000.
double coordinate(const QVariant& value)
{
    const double v = Functions::toNumber(value);
    if (!std::isfinite(v)) {
        throw Failure(QStringLiteral("geçersiz sayı"));
    }
    return std::clamp(v, -kMaxCoordinate, kMaxCoordinate);
}

// A set of flags given as a list is combined with OR: [1, 4] gives 5. A plain number is taken as
// the mask itself.
qint64 setMask(const QVariant& value)
{
    if (value.typeId() == QMetaType::QVariantList) {
        qint64 mask = 0;
        for (const QVariant& item : value.toList()) {
            mask |= Functions::toInteger(item);
        }
        return mask;
    }
    return Functions::toInteger(value);
}

// Enumerations are set by position, and anything outside [0, count) throws.
int ordinal(const QVariant& value, int count)
{
    const qint64 v = Functions::toInteger(value);
    if (v < 0 || v >= count) {
        throw Failure(QStringLiteral("geçersiz değer: %1").arg(v));
    }
    return int(v);
}

QString limited(const QString& text)
{
    if (text.size() > kMaxText) {
        throw Failure(QStringLiteral("metin çok uzun"));
    }
    return text;
}

// An empty text has no lines. CRLF is turned into LF before splitting, and a trailing newline
// yields an empty last line: "a\r\nb\n" gives a, b and an empty line.
QStringList linesOf(const QString& text)
{
    if (text.isEmpty()) {
        return {};
    }
    QString normal = text;
    normal.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return normal.split(u'\n');
}

// Lines are always joined with CRLF, so a memo edited through Lines is rewritten with CRLF
// endings.
QString joinLines(const QStringList& lines)
{
    return lines.join(QLatin1String("\r\n"));
}

} // namespace

// Returns nullptr for any language other than PascalScript (an empty name counts as PascalScript),
// and when there are no events and no script text. The second test needs the parsed program, so it
// runs after the host is built.
std::unique_ptr<ScriptHost> ScriptHost::create(const Template& design)
{
    bool events = hasEvent(design.events);
    for (const TemplatePage& page : design.pages) {
        events = events || hasEvent(page.events) || viewsHaveEvents(page.freeViews);
        for (const Band& band : page.bands) {
            events = events || hasEvent(band.events) || viewsHaveEvents(band.views);
        }
    }
    const QString language = design.scriptLanguage.trimmed();
    // The language name is compared without regard to case, after trimming.
    const bool pascal = language.isEmpty() || language.compare(QLatin1String("PascalScript"), Qt::CaseInsensitive) == 0;
    if (!pascal || (!events && design.script.trimmed().isEmpty())) {
        return nullptr;
    }
    auto host = std::make_unique<ScriptHost>(design);
    // Parse warnings keep the host alive, so start() can still report them.
    if (!events && !host->m_program->main && host->m_program->globals.empty() && host->m_program->warnings.isEmpty()) {
        return nullptr; // "begin end." and nothing that names a procedure
    }
    return host;
}

// The program is parsed once per host and shared with the interpreter, which calls back into this
// host for objects and functions.
ScriptHost::ScriptHost(const Template& design)
    : m_design(design), m_program(std::make_shared<script::Program>(script::Parser::parseProgram(design.script))),
      m_interpreter(nullptr, this)
{
    m_interpreter.setLimits(limits());
    m_interpreter.startReport(); // one host per report: its time budget starts now
}

void ScriptHost::setLimits(const script::Interpreter::Limits& value)
{
    limits() = value;
}

ScriptHost::~ScriptHost() = default;

// Two bytes per character of the name, plus the interpreter's own measure of the value.
qint64 ScriptHost::variableBytes(const QString& name, const QVariant& value)
{
    return qint64(name.size()) * 2 + script::Interpreter::textBytes(value);
}

// Report.Variables and Set(): what they keep counts against the script's byte budget.
void ScriptHost::storeVariable(const QString& name, const QVariant& value)
{
    const QString k = key(name);
    const auto old = m_variables.constFind(k);
    const qint64 before = old == m_variables.constEnd() ? 0 : variableBytes(k, old.value());
    m_interpreter.hold(variableBytes(k, value) - before);
    m_variables.insert(k, value);
}

// Lines of a memo's text without splitting it; a memo being filled line by line is counted once.
qint64 ScriptHost::lineCount(const View& view)
{
    if (view.text.isEmpty()) {
        return 0;
    }
    LineCount& cached = m_lineCounts[&view];
    if (cached.data != view.text.constData() || cached.size != view.text.size()) {
        m_interpreter.charge(view.text.size() / kCharsPerStep);
        cached = LineCount{view.text.constData(), view.text.size(), view.text.count(u'\n') + 1};
    }
    return cached.lines;
}

void ScriptHost::warn(const QString& text) const
{
    if (m_run.warn) {
        m_run.warn(text);
    }
}

// Releases the bytes held by every variable, forgets the stopped routines, and clears m_started,
// so the next beginPass runs the main block again.
void ScriptHost::restart()
{
    m_started = false;
    qint64 held = 0;
    for (auto it = m_variables.cbegin(); it != m_variables.cend(); ++it) {
        held += variableBytes(it.key(), it.value());
    }
    m_interpreter.hold(-held);
    m_variables.clear();
    m_stopped.clear();
}

// Ids are positions in m_objects, rebuilt on each pass. Each view follows its owner, so the views
// of a page or band have ids owner + 1 up to owner + count, and viewEvents relies on that. When
// two objects share a name, m_byName keeps the first one.
void ScriptHost::beginPass(Template& live, const Run& run, bool finalPass)
{
    m_live = &live;
    m_run = run;
    m_finalPass = finalPass;
    m_interpreter.setNames(run.names);
    m_objects.clear();
    m_byName.clear();
    m_byAddress.clear();
    // Unnamed objects get an id but cannot be found by name.
    auto add = [&](Object object) {
        const int id = int(m_objects.size());
        if (!object.name.isEmpty() && !m_byName.contains(key(object.name))) {
            m_byName.insert(key(object.name), id);
        }
        m_objects.push_back(std::move(object));
        return id;
    };
    for (TemplatePage& page : live.pages) {
        Object p;
        p.kind = Object::Kind::Page;
        p.name = page.name;
        p.page = &page;
        p.hasEvents = viewsHaveEvents(page.freeViews);
        m_byAddress.insert(&page, add(p));
        for (View& view : page.freeViews) {
            Object v;
            v.name = view.name;
            v.view = &view;
            add(v);
        }
        for (Band& band : page.bands) {
            Object b;
            b.kind = Object::Kind::Band;
            b.name = band.name;
            b.band = &band;
            b.hasEvents = hasEvent(band.events) || viewsHaveEvents(band.views);
            m_byAddress.insert(&band, add(b));
            for (View& view : band.views) {
                Object v;
                v.name = view.name;
                v.view = &view;
                v.band = &band;
                add(v);
            }
        }
    }
    // Engine and Report come after every template object, so a page, band or view already named
    // Engine or Report keeps that name.
    Object engine;
    engine.kind = Object::Kind::Engine;
    engine.name = QStringLiteral("Engine");
    m_engineId = add(engine);
    Object report;
    report.kind = Object::Kind::Report;
    report.name = QStringLiteral("Report");
    m_reportId = add(report);
    // The main block and the load run once until restart(), while OnStartReport runs on every
    // pass.
    if (!m_started) {
        start();
    }
    runEvent(m_design.events, "OnStartReport", m_reportId);
}

// Parse warnings, load errors and a failing main block are all reported through warn and nothing
// is thrown, so the report still builds.
void ScriptHost::start()
{
    m_started = true;
    for (const QString& w : m_program->warnings) {
        warn(w);
    }
    QStringList errors;
    m_interpreter.load(m_program, &errors);
    for (const QString& e : errors) {
        warn(e);
    }
    QString error;
    if (!m_interpreter.runMain(&error)) {
        warn(error);
    }
}

void ScriptHost::endPass()
{
    runEvent(m_design.events, "OnStopReport", m_reportId);
}

// Only the first entry whose event name matches, ignoring case, is used. The sender goes to the
// routine as an ObjectRef with an empty path. A routine the parser skipped is left silent, and any
// other missing routine is reported. A failed run is reported, and a run that was stopped also
// marks its routine so it never runs again until restart().
void ScriptHost::runEvent(const ScriptEvents& events, const char* event, int sender)
{
    for (const auto& [name, procedure] : events) {
        if (name.compare(QLatin1String(event), Qt::CaseInsensitive) != 0) {
            continue;
        }
        const QString routine = key(procedure);
        if (m_stopped.contains(routine)) {
            return;
        }
        if (!m_interpreter.hasRoutine(procedure)) {
            if (!m_program->skipped.contains(routine)) {
                warn(QStringLiteral("Betik yordamı bulunamadı: ") + procedure);
            }
            return;
        }
        QString error;
        bool stopped = false;
        if (!m_interpreter.run(procedure, {QVariant::fromValue(ObjectRef{sender, QString()})}, nullptr, &error,
                               &stopped)) {
            warn(error);
            if (stopped) {
                m_stopped.insert(routine); // an endless loop is not tried again on every record
            }
        }
        return;
    }
}

// Pages not numbered in this pass have id -1 and run nothing.
void ScriptHost::pageStarts(const TemplatePage& page)
{
    const int id = m_byAddress.value(&page, -1);
    if (id >= 0) {
        runEvent(page.events, "OnBeforePrint", id);
    }
}

// The first OnManualBuild entry decides. A routine that is missing or stopped means the page is
// not built by hand.
bool ScriptHost::buildsManually(const TemplatePage& page) const
{
    for (const auto& [name, procedure] : page.events) {
        if (name.compare(QLatin1String("OnManualBuild"), Qt::CaseInsensitive) == 0) {
            return m_interpreter.hasRoutine(procedure) && !m_stopped.contains(key(procedure));
        }
    }
    return false;
}

void ScriptHost::manualBuild(const TemplatePage& page)
{
    const int id = m_byAddress.value(&page, -1);
    if (id >= 0) {
        runEvent(page.events, "OnManualBuild", id);
    }
}

// Returns true, meaning the band prints, when the band is unknown or has no OnAfterCalcHeight.
// Otherwise the event sees the computed height in Height, and whatever it leaves there is passed
// back through heightPx.
bool ScriptHost::afterCalcHeight(const Band& band, double* heightPx)
{
    const int id = m_byAddress.value(&band, -1);
    if (id < 0) {
        return true;
    }
    // The caller's band may be const; the live band is reached through m_objects, which points to
    // the same band.
    Band& live = *m_objects[size_t(id)].band;
    bool has = false;
    for (const auto& [name, procedure] : live.events) {
        has = has || name.compare(QLatin1String("OnAfterCalcHeight"), Qt::CaseInsensitive) == 0;
    }
    if (!has) {
        return true;
    }
    // Height reads as the computed height while the event runs; the band is put back after it printed.
    live.height = *heightPx;
    runEvent(live.events, "OnAfterCalcHeight", id);
    *heightPx = live.height;
    return live.visible;
}

// The text the layout would print for a memo: its field formatted, or its expressions expanded.
QString ScriptHost::printedText(const View& view)
{
    if (view.kind != ViewKind::Memo) {
        return view.text;
    }
    if (!view.dataField.isEmpty() && !view.dataSetName.isEmpty()) {
        QVariant value;
        if (m_run.field && m_run.field(view.dataSetName, view.dataField, &value)) {
            return ValueFormat::format(value, view.format, view.hideZeros);
        }
        return {};
    }
    if (!view.allowExpressions || !m_run.names) {
        return view.text;
    }
    QStringList failures;
    const QString text = TextExpander::expand(
        view.text, view.openDelimiter, view.closeDelimiter, *m_run.names,
        [&view, index = size_t(0)](const QVariant& value) mutable {
            const size_t i = index++;
            const bool own = i < view.formats.size() && view.formats[i].kind != DisplayFormat::Kind::Text;
            return ValueFormat::format(value, own ? view.formats[i] : view.format, view.hideZeros);
        },
        &failures);
    for (const QString& failure : failures) {
        warn(QStringLiteral("İfade hesaplanamadı: ") + failure);
    }
    return text;
}

// Objects' events in the designer's order: each object's OnBeforePrint, then its data, then OnAfterData;
// on the way out every OnAfterPrint.
void ScriptHost::viewEvents(std::vector<View>& views, int firstId, bool before)
{
    for (size_t i = 0; i < views.size(); ++i) {
        View& view = views[i];
        if (view.events.empty() || !view.visible) {
            continue;
        }
        const int id = firstId + int(i);
        if (!before) {
            runEvent(view.events, "OnAfterPrint", id);
            continue;
        }
        runEvent(view.events, "OnBeforePrint", id);
        bool afterData = false;
        for (const auto& [name, procedure] : view.events) {
            afterData = afterData || name.compare(QLatin1String("OnAfterData"), Qt::CaseInsensitive) == 0;
        }
        // Visibility is checked again because OnBeforePrint may have hidden the view.
        if (afterData && view.visible && view.kind == ViewKind::Memo) {
            // the data is in the text from here on; what the event does to it is what prints
            view.text = printedText(view);
            // The field and expressions are switched off, so the text frozen here is what prints
            // and the data is not read again.
            view.dataField.clear();
            view.allowExpressions = false;
            runEvent(view.events, "OnAfterData", id);
        }
    }
}

// Only bands numbered in this pass that have events of their own or in their views get a scope;
// for all others the destructor does nothing. OnBeforePrint of the band runs first, then the
// events of its views.
ScriptHost::Scope::Scope(ScriptHost* host, const Band* band)
{
    if (!host || !band) {
        return;
    }
    const int id = host->m_byAddress.value(band, -1);
    if (id < 0 || !host->m_objects[size_t(id)].hasEvents) {
        return;
    }
    m_host = host;
    m_owner = id;
    m_band = host->m_objects[size_t(id)].band;
    // The band is kept in two parts so that putting it back keeps its objects where they are.
    std::vector<View> views;
    // The views are moved aside while the band is copied, so m_savedBand holds no views. They are
    // then swapped back, which keeps the vector's storage, and the View pointers kept in m_objects
    // and m_lineCounts stay valid.
    views.swap(m_band->views);
    m_savedBand = *m_band;
    m_band->views.swap(views);
    m_savedViews = m_band->views;
    host->runEvent(m_band->events, "OnBeforePrint", id);
    host->viewEvents(m_band->views, id + 1, true);
}

// Covers the page's free views only; the page's own OnBeforePrint is run by pageStarts.
ScriptHost::Scope::Scope(ScriptHost* host, const TemplatePage& page)
{
    if (!host) {
        return;
    }
    const int id = host->m_byAddress.value(&page, -1);
    if (id < 0 || !host->m_objects[size_t(id)].hasEvents) {
        return;
    }
    m_host = host;
    m_owner = id;
    m_views = &host->m_objects[size_t(id)].page->freeViews;
    m_savedViews = *m_views;
    host->viewEvents(*m_views, id + 1, true);
}

// The after-print events run first, the views' before the band's. The band's fields are then
// restored while the live views vector is kept, and the saved views are copied into it element by
// element, so the addresses other objects hold are not moved.
ScriptHost::Scope::~Scope()
{
    if (!m_host) {
        return;
    }
    std::vector<View>& views = m_band ? m_band->views : *m_views;
    m_host->viewEvents(views, m_owner + 1, false);
    if (m_band) {
        m_host->runEvent(m_band->events, "OnAfterPrint", m_owner);
        std::vector<View> kept;
        kept.swap(m_band->views);
        *m_band = m_savedBand;
        m_band->views.swap(kept);
    }
    // Copying stops at the shorter of the two vectors.
    for (size_t i = 0; i < views.size() && i < m_savedViews.size(); ++i) {
        views[i] = m_savedViews[i];
    }
}

bool ScriptHost::variable(const QString& name, QVariant* value) const
{
    const auto it = m_variables.constFind(key(name));
    if (it == m_variables.constEnd()) {
        return false;
    }
    *value = it.value();
    return true;
}

bool ScriptHost::global(const QString& name, QVariant* value) const
{
    return m_interpreter.global(name, value);
}

// Returns false when no routine has this name, so the caller can try other meanings. A stopped
// routine, or a run that fails, throws Failure instead. A run that was stopped is also marked, so
// later calls fail at once.
bool ScriptHost::call(const QString& function, const std::vector<QVariant>& arguments, QVariant* value)
{
    if (!m_interpreter.hasRoutine(function)) {
        return false;
    }
    const QString routine = key(function);
    if (m_stopped.contains(routine)) {
        throw Failure(function + QStringLiteral(" durduruldu"));
    }
    QString error;
    bool stopped = false;
    if (!m_interpreter.run(function, arguments, value, &error, &stopped)) {
        if (stopped) {
            m_stopped.insert(routine);
        }
        throw Failure(error);
    }
    return true;
}

// Datasets are not numbered by beginPass. They are added on first use and stay in m_byName until
// the next beginPass clears the tables.
int ScriptHost::findObject(const QString& name)
{
    const int id = m_byName.value(key(name), -1);
    if (id >= 0) {
        return id;
    }
    if (m_run.hasDataset && m_run.hasDataset(name)) {
        Object dataset;
        dataset.kind = Object::Kind::Dataset;
        dataset.name = name;
        m_objects.push_back(dataset);
        m_byName.insert(key(name), int(m_objects.size()) - 1);
        return int(m_objects.size()) - 1;
    }
    return -1;
}

// Serves both reads and writes: a non-null set means write, and otherwise the value goes to get.
// Nested members are reached in two steps: FONT returns a reference with path FONT, and getMember
// then joins the next member into FONT.SIZE. Returns false for unknown keys, for writes to
// read-only keys, and for keys that do not apply to this kind of view.
bool ScriptHost::viewMember(View& view, const QString& k, const std::vector<QVariant>& index, QVariant* get,
                            const QVariant* set, int id)
{
    auto part = [&](const char* path) {
        *get = QVariant::fromValue(ObjectRef{id, QLatin1String(path)});
        return true;
    };
    if (k == QLatin1String("VISIBLE")) {
        set ? void(view.visible = script::Values::truthy(*set)) : void(*get = view.visible);
    } else if (k == QLatin1String("PRINTABLE")) {
        set ? void(view.printable = script::Values::truthy(*set)) : void(*get = view.printable);
    } else if (k == QLatin1String("TEXT") || k == QLatin1String("MEMO.TEXT") || k == QLatin1String("LINES.TEXT")) {
        if (set) {
            view.text = limited(Functions::toText(*set));
        } else {
            *get = view.text;
        }
    } else if (k == QLatin1String("MEMO") || k == QLatin1String("LINES") || k == QLatin1String("MEMO.STRINGS") ||
               k == QLatin1String("LINES.STRINGS")) {
        // Without an index, MEMO and LINES give a reference, so Memo.Count, Memo.Add and similar
        // names can be resolved on it. Writing to the memo itself is refused.
        if (index.empty()) {
            return set ? false : part(k.startsWith(QLatin1String("MEMO")) ? "MEMO" : "LINES");
        }
        // Each indexed access splits the whole text again, so it is charged in proportion to the
        // text's length.
        m_interpreter.charge(view.text.size() / kCharsPerStep);
        QStringList lines = linesOf(view.text);
        const qint64 i = Functions::toInteger(index[0]);
        if (i < 0 || i >= lines.size()) {
            throw Failure(QStringLiteral("satır numarası sınır dışında: %1").arg(i));
        }
        if (set) {
            // The new line may itself contain line breaks, which changes the line count once the
            // text is joined again.
            lines[qsizetype(i)] = Functions::toText(*set);
            view.text = limited(joinLines(lines));
        } else {
            *get = lines.at(qsizetype(i));
        }
    } else if (k == QLatin1String("MEMO.COUNT") || k == QLatin1String("LINES.COUNT")) {
        if (set) {
            return false;
        }
        *get = lineCount(view);
    } else if (k == QLatin1String("FONT")) {
        return set ? false : part("FONT");
    } else if (k == QLatin1String("FONT.NAME")) {
        set ? void(view.font.family = Functions::toText(*set).left(100)) : void(*get = view.font.family);
    } else if (k == QLatin1String("FONT.SIZE")) {
        // Sizes are kept in points between 1 and 400, and a read returns the size rounded.
        if (set) {
            view.font.pointSize = std::clamp(Functions::toNumber(*set), 1.0, 400.0);
        } else {
            *get = qint64(std::lround(view.font.pointSize));
        }
    } else if (k == QLatin1String("FONT.HEIGHT")) {
        // The height is in pixels at 96 dpi and reads as negative: 12 pt reads -16. Writing -16 or
        // 16 gives 16 * 72 / 96 = 12 pt.
        if (set) {
            view.font.pointSize = std::clamp(std::abs(Functions::toNumber(*set)) * 72.0 / 96.0, 1.0, 400.0);
        } else {
            *get = qint64(-std::lround(view.font.pointSize * 96.0 / 72.0));
        }
    } else if (k == QLatin1String("FONT.STYLE")) {
        // Bit 1 is bold, 2 italic, 4 underline and 8 strike-out, so [1, 2] sets bold and italic.
        if (set) {
            const qint64 style = setMask(*set);
            view.font.bold = style & 1;
            view.font.italic = style & 2;
            view.font.underline = style & 4;
            view.font.strikeOut = style & 8;
        } else {
            *get = qint64((view.font.bold ? 1 : 0) | (view.font.italic ? 2 : 0) | (view.font.underline ? 4 : 0) |
                          (view.font.strikeOut ? 8 : 0));
        }
    } else if (k == QLatin1String("FONT.COLOR")) {
        if (set) {
            const QColor color = fromTColor(*set);
            // An unreadable font color becomes black, whereas an unreadable fill stays invalid.
            view.font.color = color.isValid() ? color : QColor(Qt::black);
        } else {
            *get = toTColor(view.font.color);
        }
    } else if (k == QLatin1String("COLOR") || k == QLatin1String("FILL.BACKCOLOR")) {
        set ? void(view.fill = fromTColor(*set)) : void(*get = toTColor(view.fill));
    } else if (k == QLatin1String("FILL")) {
        return set ? false : part("FILL");
    } else if (k == QLatin1String("FRAME")) {
        return set ? false : part("FRAME");
    } else if (k == QLatin1String("FRAME.TYP")) {
        // Only the four side bits are kept.
        set ? void(view.frame.sides = int(setMask(*set) & 15)) : void(*get = qint64(view.frame.sides));
    } else if (k == QLatin1String("FRAME.WIDTH")) {
        set ? void(view.frame.widthPx = std::clamp(Functions::toNumber(*set), 0.0, 100.0))
            : void(*get = view.frame.widthPx);
    } else if (k == QLatin1String("FRAME.COLOR")) {
        if (set) {
            const QColor color = fromTColor(*set);
            view.frame.color = color.isValid() ? color : QColor(Qt::black);
        } else {
            *get = toTColor(view.frame.color);
        }
    } else if (k == QLatin1String("LEFT") || k == QLatin1String("TOP") || k == QLatin1String("WIDTH") ||
               k == QLatin1String("HEIGHT")) {
        QRectF& g = view.geometry;
        if (!set) {
            *get = k == QLatin1String("LEFT")    ? g.left()
                   : k == QLatin1String("TOP")   ? g.top()
                   : k == QLatin1String("WIDTH") ? g.width()
                                                 : g.height();
            return true;
        }
        // Left and Top move the view and keep its size. Width and Height cannot go below zero,
        // except on lines, whose extent may be negative.
        double v = coordinate(*set);
        if (k == QLatin1String("LEFT")) {
            g.moveLeft(v);
        } else if (k == QLatin1String("TOP")) {
            g.moveTop(v);
        } else {
            if (view.kind != ViewKind::Line) {
                v = std::max(0.0, v);
            }
            k == QLatin1String("WIDTH") ? g.setWidth(v) : g.setHeight(v);
        }
    } else if (k == QLatin1String("HALIGN")) {
        static const HAlign values[] = {HAlign::Left, HAlign::Right, HAlign::Center, HAlign::Block};
        set ? void(view.hAlign = values[ordinal(*set, 4)]) : void(*get = qint64(int(view.hAlign)));
    } else if (k == QLatin1String("VALIGN")) {
        static const VAlign values[] = {VAlign::Top, VAlign::Bottom, VAlign::Center};
        set ? void(view.vAlign = values[ordinal(*set, 3)]) : void(*get = qint64(int(view.vAlign)));
    } else if (k == QLatin1String("STRETCHMODE")) {
        static const StretchMode values[] = {StretchMode::DontStretch, StretchMode::ActualHeight,
                                             StretchMode::MaxHeight};
        set ? void(view.stretchMode = values[ordinal(*set, 3)]) : void(*get = qint64(int(view.stretchMode)));
    } else if (k == QLatin1String("WORDWRAP")) {
        set ? void(view.wordWrap = script::Values::truthy(*set)) : void(*get = view.wordWrap);
    } else if (k == QLatin1String("HIDEZEROS")) {
        set ? void(view.hideZeros = script::Values::truthy(*set)) : void(*get = view.hideZeros);
    } else if (k == QLatin1String("CLIPPED")) {
        set ? void(view.clipped = script::Values::truthy(*set)) : void(*get = view.clipped);
    } else if (k == QLatin1String("ALLOWEXPRESSIONS")) {
        set ? void(view.allowExpressions = script::Values::truthy(*set)) : void(*get = view.allowExpressions);
    } else if (k == QLatin1String("FILELINK") && view.kind == ViewKind::Picture) {
        set ? void(view.fileLink = Functions::toText(*set).left(4096)) : void(*get = view.fileLink);
    } else if (k == QLatin1String("PICTURE") && view.kind == ViewKind::Picture && !set) {
        return part("PICTURE");
    } else if (k == QLatin1String("DATAFIELD")) {
        set ? void(view.dataField = Functions::toText(*set)) : void(*get = view.dataField);
    } else if (k == QLatin1String("DATASETNAME")) {
        set ? void(view.dataSetName = Functions::toText(*set)) : void(*get = view.dataSetName);
    } else if (k == QLatin1String("NAME") && !set) {
        *get = view.name;
    } else {
        return false;
    }
    return true;
}

// Works like viewMember for bands. Height is clamped to [0, kMaxCoordinate], while Name and Top
// can only be read.
bool ScriptHost::bandMember(Band& band, const QString& k, QVariant* get, const QVariant* set, int id)
{
    if (k == QLatin1String("VISIBLE")) {
        set ? void(band.visible = script::Values::truthy(*set)) : void(*get = band.visible);
    } else if (k == QLatin1String("HEIGHT")) {
        set ? void(band.height = std::clamp(Functions::toNumber(*set), 0.0, kMaxCoordinate)) : void(*get = band.height);
    } else if (k == QLatin1String("STARTNEWPAGE")) {
        set ? void(band.startNewPage = script::Values::truthy(*set)) : void(*get = band.startNewPage);
    } else if (k == QLatin1String("STRETCHED")) {
        set ? void(band.stretched = script::Values::truthy(*set)) : void(*get = band.stretched);
    } else if (k == QLatin1String("ALLOWSPLIT")) {
        set ? void(band.allowSplit = script::Values::truthy(*set)) : void(*get = band.allowSplit);
    } else if (k == QLatin1String("COLOR") || k == QLatin1String("FILL.BACKCOLOR")) {
        set ? void(band.fill = fromTColor(*set)) : void(*get = toTColor(band.fill));
    } else if (k == QLatin1String("FILL") || k == QLatin1String("FRAME")) {
        // FILL and FRAME give a reference whose path is the key itself, so Band.Frame.Typ resolves
        // to FRAME.TYP.
        if (set) {
            return false;
        }
        *get = QVariant::fromValue(ObjectRef{id, k});
    } else if (k == QLatin1String("FRAME.TYP")) {
        set ? void(band.frame.sides = int(setMask(*set) & 15)) : void(*get = qint64(band.frame.sides));
    } else if (k == QLatin1String("NAME") && !set) {
        *get = band.name;
    } else if (k == QLatin1String("TOP") && !set) {
        *get = band.top;
    } else {
        return false;
    }
    return true;
}

// Ids outside m_objects give false. The key joins the reference's path and the member.
bool ScriptHost::getMember(const ObjectRef& object, const QString& member, const std::vector<QVariant>& index,
                           QVariant* value)
{
    if (object.id < 0 || size_t(object.id) >= m_objects.size()) {
        return false;
    }
    Object& o = m_objects[size_t(object.id)];
    const QString k = object.path.isEmpty() ? key(member) : object.path + u'.' + key(member);
    switch (o.kind) {
    case Object::Kind::View:
        return viewMember(*o.view, k, index, value, nullptr, object.id);
    case Object::Kind::Band:
        return bandMember(*o.band, k, value, nullptr, object.id);
    case Object::Kind::Page:
        if (k == QLatin1String("NAME")) {
            *value = o.page->name;
            return true;
        }
        return false;
    case Object::Kind::Engine:
        // Engine values read 0.0 when the run supplies no callback for them.
        if (k == QLatin1String("CURY")) {
            *value = m_run.curY ? m_run.curY() : 0.0;
        } else if (k == QLatin1String("FINALPASS")) {
            *value = m_finalPass;
        } else if (k == QLatin1String("FREESPACE")) {
            *value = m_run.freeSpace ? m_run.freeSpace() : 0.0;
        } else if (k == QLatin1String("PAGEHEIGHT")) {
            *value = m_run.pageHeight ? m_run.pageHeight() : 0.0;
        } else if (k == QLatin1String("PAGENO") || k == QLatin1String("TOTALPAGES")) {
            // PageNo and TotalPages are taken from the names Page# and TotalPages# of the run.
            return m_run.names && m_run.names->resolve(k == QLatin1String("PAGENO") ? QStringLiteral("Page#")
                                                                                    : QStringLiteral("TotalPages#"),
                                                       value);
        } else {
            return false;
        }
        return true;
    case Object::Kind::Report:
        // Report.Variables[name] looks first in the script's variables, then in the run's names,
        // and otherwise yields an empty value and true, so reading an unknown variable never
        // fails.
        if (k == QLatin1String("VARIABLES") && index.size() == 1) {
            const QString name = Functions::toText(index[0]);
            return variable(name, value) || (m_run.names && m_run.names->resolve(name, value)) ||
                   (*value = QVariant(), true);
        }
        return false;
    case Object::Kind::Dataset:
        if (index.empty() && (k == QLatin1String("EOF") || k == QLatin1String("BOF") ||
                              k == QLatin1String("RECORDCOUNT") || k == QLatin1String("RECNO"))) {
            return m_run.dataset && m_run.dataset(o.name, k, value);
        }
        if ((k == QLatin1String("VALUE") || k == QLatin1String("FIELDVALUES")) && index.size() == 1) {
            const QString field = Functions::toText(index[0]);
            // A field that cannot be read throws, naming the dataset and the field.
            if (!m_run.field || !m_run.field(o.name, field, value)) {
                throw Failure(QStringLiteral("alan bulunamadı: ") + o.name + QStringLiteral(".\"") + field + u'"');
            }
            return true;
        }
        return false;
    }
    return false;
}

// A Failure from a member is thrown again with the object's name and the member in front: a bad
// size on Memo1 reads "Memo1.Size: " followed by the message. Only views, bands, Engine.CurY and
// Report.Variables can be written.
bool ScriptHost::setMember(const ObjectRef& object, const QString& member, const std::vector<QVariant>& index,
                           const QVariant& value)
{
    if (object.id < 0 || size_t(object.id) >= m_objects.size()) {
        return false;
    }
    Object& o = m_objects[size_t(object.id)];
    const QString k = object.path.isEmpty() ? key(member) : object.path + u'.' + key(member);
    QVariant ignored;
    try {
        switch (o.kind) {
        case Object::Kind::View:
            return viewMember(*o.view, k, index, &ignored, &value, object.id);
        case Object::Kind::Band:
            return bandMember(*o.band, k, &ignored, &value, object.id);
        case Object::Kind::Engine:
            if (k == QLatin1String("CURY") && m_run.setCurY) {
                m_run.setCurY(coordinate(value));
                return true;
            }
            return false;
        case Object::Kind::Report:
            if (k == QLatin1String("VARIABLES") && index.size() == 1) {
                storeVariable(Functions::toText(index[0]), value);
                return true;
            }
            return false;
        default:
            return false;
        }
    } catch (const Failure& f) {
        throw Failure(o.name + u'.' + member + QStringLiteral(": ") + f.message());
    }
}

// Engine calls go to engineMethod. The dataset moves First, Next, Prior and Last take no arguments
// and go to the run's dataset callback. Everything else needs a view.
bool ScriptHost::callMethod(const ObjectRef& object, const QString& method, const std::vector<QVariant>& arguments,
                            QVariant* result)
{
    if (object.id < 0 || size_t(object.id) >= m_objects.size()) {
        return false;
    }
    Object& o = m_objects[size_t(object.id)];
    const QString k = object.path.isEmpty() ? key(method) : object.path + u'.' + key(method);
    if (o.kind == Object::Kind::Engine) {
        return engineMethod(k, arguments);
    }
    if (o.kind == Object::Kind::Dataset) {
        static const char* const moves[] = {"FIRST", "NEXT", "PRIOR", "LAST"};
        for (const char* move : moves) {
            if (k == QLatin1String(move) && arguments.empty()) {
                QVariant ignored;
                return m_run.dataset && m_run.dataset(o.name, k, &ignored);
            }
        }
        return false;
    }
    if (o.kind != Object::Kind::View) {
        return false;
    }
    View& view = *o.view;
    if (view.kind == ViewKind::Picture && arguments.size() == 1 &&
        (k == QLatin1String("PICTURE.LOADFROMFILE") || k == QLatin1String("LOADFROMFILE"))) {
        // Read when the picture prints, with the same rules as a file link; the stored picture gives way.
        view.fileLink = Functions::toText(arguments[0]).left(4096);
        view.imageData.clear();
        return true;
    }
    // The last part of the key is the verb, so Memo.Add, Lines.Add and Memo.Strings.Add all reach
    // the same code.
    const bool lines = k.startsWith(QLatin1String("MEMO.")) || k.startsWith(QLatin1String("LINES."));
    const QString verb = k.section(u'.', -1);
    if (lines && verb == QLatin1String("ADD") && arguments.size() == 1) {
        // Appended in place, and counted from the last count: filling a memo line by line takes linear time.
        const QString line = Functions::toText(arguments[0]);
        const bool first = view.text.isEmpty();
        // The size is checked before anything changes, so a text that would be too long is left as
        // it was.
        if (view.text.size() + 2 + line.size() > kMaxText) {
            throw Failure(QStringLiteral("metin çok uzun"));
        }
        const qint64 before = lineCount(view);
        if (!first) {
            view.text += QLatin1String("\r\n");
        }
        view.text += line;
        // The new count is worked out from the old one instead of counting again. For "a\r\nb" (2
        // lines), Add("c") gives 3 and returns index 2. Adding an empty line to an empty memo
        // leaves it empty, with count 0 and result -1.
        const qint64 after = view.text.isEmpty() ? 0 : before + (first ? 1 : 1 + line.count(u'\n'));
        // The cache is refreshed with the new data pointer and size, so the next lineCount trusts
        // it without counting.
        m_lineCounts[&view] = LineCount{view.text.constData(), view.text.size(), after};
        *result = after - 1;
        return true;
    }
    if (lines && verb == QLatin1String("CLEAR") && arguments.empty()) {
        // The line-count cache needs no update, because the changed size makes the next lineCount
        // count again.
        view.text.clear();
        return true;
    }
    if (lines && verb == QLatin1String("DELETE") && arguments.size() == 1) {
        m_interpreter.charge(view.text.size() / kCharsPerStep);
        QStringList all = linesOf(view.text);
        const qint64 i = Functions::toInteger(arguments[0]);
        if (i < 0 || i >= all.size()) {
            throw Failure(QStringLiteral("satır numarası sınır dışında: %1").arg(i));
        }
        all.removeAt(qsizetype(i));
        view.text = joinLines(all);
        return true;
    }
    return false;
}

// Engine.ShowBand(band), Engine.NewPage, Engine.NewColumn: what a manual build (or an event) asks of the engine.
bool ScriptHost::engineMethod(const QString& k, const std::vector<QVariant>& arguments)
{
    if (k == QLatin1String("SHOWBAND") && arguments.size() == 1) {
        const Band* band = nullptr;
        if (script::isObject(arguments[0])) {
            const ObjectRef ref = arguments[0].value<ObjectRef>();
            if (ref.id >= 0 && size_t(ref.id) < m_objects.size() && ref.path.isEmpty()) {
                band = m_objects[size_t(ref.id)].band && m_objects[size_t(ref.id)].kind == Object::Kind::Band
                           ? m_objects[size_t(ref.id)].band
                           : nullptr;
            }
        } else {
            const int id = m_byName.value(key(Functions::toText(arguments[0])), -1);
            band = id >= 0 && m_objects[size_t(id)].kind == Object::Kind::Band ? m_objects[size_t(id)].band : nullptr;
        }
        if (!band) {
            throw Failure(QStringLiteral("ShowBand: bant bekleniyordu"));
        }
        m_interpreter.charge(kStepsPerBand); // laying a band out costs more than a statement
        if (m_run.showBand) {
            m_run.showBand(*band);
        }
        return true;
    }
    if (k == QLatin1String("NEWPAGE") && arguments.empty()) {
        m_interpreter.charge(kStepsPerBand);
        if (m_run.newPage) {
            m_run.newPage();
        }
        return true;
    }
    if (k == QLatin1String("NEWCOLUMN") && arguments.empty()) {
        if (m_run.newColumn) {
            m_run.newColumn();
        }
        return true;
    }
    return false;
}

// Returns false for any other name, so the interpreter can look elsewhere.
bool ScriptHost::callFunction(const QString& name, const std::vector<QVariant>& arguments, QVariant* result)
{
    if (name == QLatin1String("SHOWMESSAGE")) {
        if (arguments.size() != 1) {
            throw Failure(QStringLiteral("ShowMessage: bağımsız değişken sayısı yanlış"));
        }
        const QString message = QStringLiteral("Betik iletisi: ") + Functions::toText(arguments[0]);
        // The message is held against the byte budget, so a loop of messages runs into the
        // script's limit.
        m_interpreter.hold(qint64(message.size()) * 2); // kept with the report's warnings until it ends
        warn(message);
        return true;
    }
    if (name == QLatin1String("SET")) {
        if (arguments.size() != 2) {
            throw Failure(QStringLiteral("Set: bağımsız değişken sayısı yanlış"));
        }
        QVariant value = arguments[1];
        // Like the designer: a text value is an expression ('''metin''' is a text); text that is no
        // expression is kept as it is.
        if (value.typeId() == QMetaType::QString && m_run.names) {
            QVariant evaluated;
            QString error;
            // When the evaluation fails, the text is stored as it stands.
            if (Expression::evaluate(value.toString(), *m_run.names, &evaluated, &error)) {
                value = evaluated;
            }
        }
        storeVariable(Functions::toText(arguments[0]), value);
        return true;
    }
    if (name == QLatin1String("GET")) {
        if (arguments.size() != 1) {
            throw Failure(QStringLiteral("Get: bağımsız değişken sayısı yanlış"));
        }
        const QString variableName = Functions::toText(arguments[0]);
        // Script variables come first, then the run's names; a name found in neither throws.
        if (!variable(variableName, result) && !(m_run.names && m_run.names->resolve(variableName, result))) {
            throw Failure(QStringLiteral("bilinmeyen değişken: ") + variableName);
        }
        return true;
    }
    return false;
}

} // namespace ruduzav::report

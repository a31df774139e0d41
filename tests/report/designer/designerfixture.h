/*
 * Shared helpers for the designer tests. They read template files, aborting the run when one is
 * missing, and build three in-memory datasets. They prepare a report with a fixed print time and
 * describe the first difference between two prepared reports or two XML trees as a short string,
 * where an empty string means the two are equal. A typical test builds a Datasets object, passes
 * template bytes and that object to prepareBytes, then inspects the result with pageDifference or
 * itemsWithText; findNamed locates a template element by its Name attribute. Datasets::all hands
 * out pointers to its own members, so the Datasets object must stay alive while they are in use.
 */
#pragma once

#include "report/designer/designdocument.h"
#include "report/engine/datasource.h"
#include "report/engine/pagemodel.h"
#include "report/engine/reportengine.h"
#include "report/engine/xmlscanner.h"
#include "tests/support/testsupport.h"

#include <QFile>
#include <QTextDocument>
#include <functional>
#include <memory>

namespace ruduzav::test {

// Opens the file read-only; if it cannot be opened, qFatal ends the test run at once instead of
// letting a test continue with empty bytes.
inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qFatal("fixture missing: %s", qPrintable(path));
    }
    return file.readAll();
}

// The demo printing form, resolved against the source tree by sourcePath.
inline QByteArray demoTemplate()
{
    return readFile(sourcePath(QStringLiteral("demo/templates/HBS_RAPOR_YAZDIR.fr3")));
}

/// The datasets every fixture may use: the printing form's two and the engine tests' "liste".
struct Datasets
{
    // Records are positional: each value passed to addRecord lines up with this column list by
    // index, so a new column needs a value at the same place in the constructor's records.
    report::MemoryDataSource hasta{QStringLiteral("hastaraporu"),
                                   {QStringLiteral("KODU"), QStringLiteral("ADISOYADI"), QStringLiteral("H_PROTOKOL"),
                                    QStringLiteral("TCKIMLIK_NO"), QStringLiteral("DOGUM_TARIHI"),
                                    QStringLiteral("RAPOR"), QStringLiteral("MAKROSKOPI")}};
    report::MemoryDataSource doktor{QStringLiteral("imzadoktor"),
                                    {QStringLiteral("ADISOYADI"), QStringLiteral("DIPLOMA_NO")}};
    report::MemoryDataSource liste{
        QStringLiteral("liste"),
        {QStringLiteral("ADI"), QStringLiteral("GRUP"), QStringLiteral("METIN"), QStringLiteral("SAYI")}};

    Datasets()
    {
        // One patient record: numbers are stored as doubles, the birth date as a midnight
        // QDateTime, and RAPOR holds RTF text while MAKROSKOPI is plain.
        hasta.addRecord({1001.0, QStringLiteral("AYŞE GÜL ÇİFTÇİOĞLU"), QStringLiteral("P-2024-77"), 12345678901.0,
                         QDateTime(QDate(1975, 3, 14), QTime(0, 0)),
                         QStringLiteral("{\\rtf1\\ansi Kronik iltihap.\\par}"), QStringLiteral("Doku parçası.")});
        doktor.addRecord({QStringLiteral("Şebnem Işık"), QStringLiteral("DP-77123")});
        // 120 rows, so that list reports run over several pages; GRUP changes every ten rows (i /
        // 10: rows 0 to 9 give G0 and rows 110 to 119 give G11), which makes twelve groups.
        for (int i = 0; i < 120; ++i) {
            liste.addRecord({QStringLiteral("Kayıt %1").arg(i), QStringLiteral("G%1").arg(i / 10),
                             QStringLiteral("Metin"), double(i)});
        }
    }
    // Pointers into this object, in the order hasta, doktor, liste.
    std::vector<const report::DataSource*> all() const { return {&hasta, &doktor, &liste}; }
};

// Loads the bytes, attaches the datasets and pins the print time, then prepares. The engine is
// local, so the returned PreparedReport is all that outlives the call. The fixed time makes any
// printed date or time the same on every run, so two preparations can be compared item by item.
inline report::PreparedReport prepareBytes(const QByteArray& bytes, const Datasets& data)
{
    report::ReportEngine engine;
    engine.loadFromBytes(bytes);
    engine.setDataSources(data.all());
    engine.setPrintTime(QDateTime(QDate(2024, 5, 6), QTime(14, 30, 5)));
    return engine.prepare();
}

/// Describes the first difference of two page lists; empty when they are the same. skip leaves items out
/// of the comparison (on both sides).
inline QString pageDifference(const report::PreparedReport& a, const report::PreparedReport& b,
                              const std::function<bool(const report::PageItem&)>& skip = {})
{
    // Page counts are compared before anything else, so the per-page loop below can index both
    // lists with the same p.
    if (a.pages.size() != b.pages.size()) {
        return QStringLiteral("page count %1 vs %2").arg(a.pages.size()).arg(b.pages.size());
    }
    // Coordinates and pen widths are compared with an absolute tolerance of 0.001, so
    // floating-point noise from the layout does not count as a difference.
    auto near = [](double x, double y) { return std::abs(x - y) < 0.001; };
    auto sameRect = [&](const QRectF& x, const QRectF& y) {
        return near(x.left(), y.left()) && near(x.top(), y.top()) && near(x.width(), y.width()) &&
               near(x.height(), y.height());
    };
    for (size_t p = 0; p < a.pages.size(); ++p) {
        // Skipped items are filtered out before indexing. This keeps the remaining items paired by
        // position even when one side has extra skipped items.
        std::vector<const report::PageItem*> ia;
        std::vector<const report::PageItem*> ib;
        for (const auto& item : a.pages[p].items) {
            if (!skip || !skip(item)) {
                ia.push_back(&item);
            }
        }
        for (const auto& item : b.pages[p].items) {
            if (!skip || !skip(item)) {
                ib.push_back(&item);
            }
        }
        // Counts are compared after filtering; only the items that take part must match in number.
        if (ia.size() != ib.size()) {
            return QStringLiteral("page %1: %2 vs %3 items").arg(p).arg(ia.size()).arg(ib.size());
        }
        // Paper sizes are compared exactly, not with the tolerance used for item rectangles.
        if (a.pages[p].paperMm != b.pages[p].paperMm) {
            return QStringLiteral("page %1: paper size").arg(p);
        }
        for (size_t i = 0; i < ia.size(); ++i) {
            const report::PageItem& x = *ia[i];
            const report::PageItem& y = *ib[i];
            // The message names the item by the text of the first report's item.
            const QString where = QStringLiteral("page %1 item %2 (%3): ").arg(p).arg(i).arg(x.text);
            if (x.kind != y.kind || !sameRect(x.rect, y.rect)) {
                return where + QStringLiteral("kind or place");
            }
            if (x.text != y.text || x.fill != y.fill || x.frameSides != y.frameSides || x.pen.color != y.pen.color ||
                !near(x.pen.widthMm, y.pen.widthMm)) {
                return where + QStringLiteral("text, fill or frame");
            }
            if (x.style.font.family != y.style.font.family || !near(x.style.font.pointSize, y.style.font.pointSize) ||
                x.style.font.bold != y.style.font.bold || x.style.hAlign != y.style.hAlign) {
                return where + QStringLiteral("font or alignment");
            }
            // Pictures are compared only by pixel size, not by content.
            if (x.image.size() != y.image.size() || x.line != y.line || x.shape != y.shape) {
                return where + QStringLiteral("picture, line or shape");
            }
            // Rich text must be present on both sides or on neither; when present, only the plain
            // text is compared, so formatting differences pass.
            if ((x.document == nullptr) != (y.document == nullptr) ||
                (x.document && x.document->toPlainText() != y.document->toPlainText())) {
                return where + QStringLiteral("rich text");
            }
        }
    }
    return {};
}

/// Describes the first difference of two XML trees (names, attributes in order with their bytes,
/// children); empty when they are the same.
inline QString treeDifference(const report::XmlElement& a, const report::XmlElement& b, const QString& path = {})
{
    // The path grows by one "/name" per level, e.g. "/TfrxReport/TfrxReportPage/TfrxMemoView", and
    // locates the difference in the message.
    const QString here = path + u'/' + QString::fromLatin1(a.name);
    if (a.name != b.name) {
        return here + QStringLiteral(": element ") + QString::fromLatin1(b.name);
    }
    // Attributes form an ordered list. The loop reports the first index where they differ or where
    // one list ends, naming a's attribute if a has one there and b's otherwise. For example, if a
    // has three attributes and b has a's first two, index 2 reports a's third name.
    if (a.attributes != b.attributes) {
        for (size_t i = 0; i < std::max(a.attributes.size(), b.attributes.size()); ++i) {
            if (i >= a.attributes.size() || i >= b.attributes.size() || a.attributes[i] != b.attributes[i]) {
                return here + QStringLiteral(": attribute ") +
                       QString::fromLatin1(i < a.attributes.size() ? a.attributes[i].first : b.attributes[i].first);
            }
        }
    }
    // Child counts are checked before recursing, so the recursion can pair children by index; the
    // walk is depth-first and stops at the first difference.
    if (a.children.size() != b.children.size()) {
        return here + QStringLiteral(": %1 vs %2 children").arg(a.children.size()).arg(b.children.size());
    }
    for (size_t i = 0; i < a.children.size(); ++i) {
        const QString difference = treeDifference(*a.children[i], *b.children[i], here);
        if (!difference.isEmpty()) {
            return difference;
        }
    }
    return {};
}

/// Items of a page whose text is exactly text.
inline std::vector<const report::PageItem*> itemsWithText(const report::RenderedPage& page, const QString& text)
{
    std::vector<const report::PageItem*> found;
    for (const report::PageItem& item : page.items) {
        // Only plain Text items count; RichText items with the same words are not returned.
        if (item.kind == report::PageItem::Kind::Text && item.text == text) {
            found.push_back(&item);
        }
    }
    return found;
}

// Depth-first pre-order search: the element itself is tested before its children, and the first
// match wins. The Name value is decoded as UTF-8 before comparison, and nullptr comes back when no
// element matches. The element passed in must not be null.
inline report::XmlElement* findNamed(report::XmlElement* element, const QString& name)
{
    if (const QByteArray* value = element->attribute("Name"); value && QString::fromUtf8(*value) == name) {
        return element;
    }
    for (const auto& child : element->children) {
        if (report::XmlElement* found = findNamed(child.get(), name)) {
            return found;
        }
    }
    return nullptr;
}

} // namespace ruduzav::test

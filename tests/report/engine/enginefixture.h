/*
 * Shared helpers for the engine tests: templateBytes reads a template from the test data folder,
 * listDataset builds an in-memory "liste" dataset, and prepare runs a ReportEngine over both with
 * a fixed print time; itemsWithText and near then inspect what the rendered pages hold.
 */
#pragma once

#include "report/engine/reportengine.h"
#include "tests/support/testsupport.h"
#include "tests/support/xmlescape.h"

#include <QFile>
#include <QTest>
#include <memory>

namespace ruduzav::test {

inline QByteArray templateBytes(const QString& name)
{
    QFile file(dataPath(QStringLiteral("templates/") + name));
    if (!file.open(QIODevice::ReadOnly)) {
        // A missing template aborts the whole test run rather than returning empty bytes.
        qFatal("fixture missing: %s", qPrintable(name));
    }
    return file.readAll();
}

/// A "liste" dataset with ADI, GRUP, METIN and SAYI, one record per name.
inline std::unique_ptr<report::MemoryDataSource> listDataset(const QStringList& names, const QStringList& groups = {},
                                                             const QString& text = QString())
{
    auto source = std::make_unique<report::MemoryDataSource>(
        QStringLiteral("liste"),
        QStringList{QStringLiteral("ADI"), QStringLiteral("GRUP"), QStringLiteral("METIN"), QStringLiteral("SAYI")});
    for (int i = 0; i < names.size(); ++i) {
        // Missing groups read as empty strings through value(i); SAYI counts from 1, so the third
        // name gets 3.
        source->addRecord({names.at(i), groups.value(i), text, double(i + 1)});
    }
    return source;
}

inline report::PreparedReport prepare(const QString& fixture, const report::DataSource* source)
{
    report::ReportEngine engine;
    engine.loadFromBytes(templateBytes(fixture));
    engine.setDataSources({source});
    // A fixed print time keeps any printed date and time the same on every run.
    engine.setPrintTime(QDateTime(QDate(2024, 5, 6), QTime(14, 30, 5)));
    return engine.prepare();
}

/// Items of a page whose text is exactly text.
inline std::vector<const report::PageItem*> itemsWithText(const report::RenderedPage& page, const QString& text)
{
    std::vector<const report::PageItem*> found;
    for (const report::PageItem& item : page.items) {
        if (item.kind == report::PageItem::Kind::Text && item.text == text) {
            found.push_back(&item);
        }
    }
    return found;
}

inline bool near(double a, double b)
{
    return std::abs(a - b) <= 0.1;
}

} // namespace ruduzav::test

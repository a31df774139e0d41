#include "app/layoutmemory.h"

#include "app/reportgrid.h"
#include "app/reportlistmodel.h"

#include <QHeaderView>
#include <QMainWindow>
#include <QSettings>
#include <QSplitter>
#include <QStringList>
#include <memory>

namespace ruduzav {

namespace {

std::unique_ptr<QSettings> layoutSettings()
{
    // The user's profile, never the program's folder: several users may share one workstation.
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("OV Yazilim"),
                                       QStringLiteral("RUduzav"));
}

} // namespace

LayoutMemory::LayoutMemory(QMainWindow& window, QSplitter& splitter, ReportGrid& grid)
    : m_window(window), m_splitter(splitter), m_grid(grid)
{
}

QString LayoutMemory::group()
{
    return QStringLiteral("AnaPencere");
}

void LayoutMemory::save() const
{
    const auto settings = layoutSettings();
    settings->beginGroup(group());
    settings->setValue(QStringLiteral("pencere"), m_window.saveGeometry());
    settings->setValue(QStringLiteral("durum"), m_window.saveState());
    settings->setValue(QStringLiteral("bolucu"), m_splitter.saveState());
    settings->setValue(QStringLiteral("sutunlar"), m_grid.horizontalHeader()->saveState());
    QStringList setByHand;
    for (int c = 0; c < ReportListModel::kColumnCount; ++c) {
        if (m_grid.isWidthSetByUser(c)) {
            setByHand << QString::number(c);
        }
    }
    settings->setValue(QStringLiteral("elleGenislik"), setByHand.join(u','));
    settings->endGroup();
    settings->sync();
}

bool LayoutMemory::restore()
{
    const auto settings = layoutSettings();
    settings->beginGroup(group());
    const QByteArray columns = settings->value(QStringLiteral("sutunlar")).toByteArray();
    QHeaderView* header = m_grid.horizontalHeader();
    if (!columns.isEmpty() && header->restoreState(columns)) {
        for (int c = 0; c < ReportListModel::kColumnCount; ++c) {
            m_grid.setWidthSetByUser(c, false);
        }
        const QStringList setByHand =
            settings->value(QStringLiteral("elleGenislik")).toString().split(u',', Qt::SkipEmptyParts);
        for (const QString& column : setByHand) {
            // A damaged entry marks no column.
            bool number = false;
            const int c = column.toInt(&number);
            if (number) {
                m_grid.setWidthSetByUser(c, true);
            }
        }
        m_grid.listModel()->sort(header->sortIndicatorSection(), header->sortIndicatorOrder());
    }
    m_splitter.restoreState(settings->value(QStringLiteral("bolucu")).toByteArray());
    const QByteArray geometry = settings->value(QStringLiteral("pencere")).toByteArray();
    m_window.restoreState(settings->value(QStringLiteral("durum")).toByteArray());
    return !geometry.isEmpty() && m_window.restoreGeometry(geometry);
}

} // namespace ruduzav

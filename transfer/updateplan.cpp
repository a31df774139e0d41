#include "transfer/updateplan.h"

#include "common/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace ruduzav::update {

namespace {

// The name the create step of the main window clears at the next start.
const QString AsideName = QStringLiteral("RUduzav.TMP");

QString nameOf(const QString& path)
{
    return QFileInfo(path).fileName();
}

bool perform(const SwapStep& step)
{
    switch (step.action) {
    case SwapStep::Action::Remove:
    case SwapStep::Action::TryRemove:
        return !QFileInfo::exists(step.source) || QFile::remove(step.source);
    case SwapStep::Action::Rename:
        return QFile::rename(step.source, step.target);
    case SwapStep::Action::Copy:
        return QFile::copy(step.source, step.target);
    case SwapStep::Action::CopyPermissions:
        return QFileInfo::exists(step.source) && QFile::setPermissions(step.target, QFile::permissions(step.source));
    }
    return false;
}

QString describe(const SwapStep& step)
{
    switch (step.action) {
    case SwapStep::Action::Remove:
    case SwapStep::Action::TryRemove:
        return QStringLiteral("%1 silinemedi").arg(nameOf(step.source));
    case SwapStep::Action::Rename:
        return QStringLiteral("%1 dosyası %2 adına taşınamadı").arg(nameOf(step.source), nameOf(step.target));
    case SwapStep::Action::Copy:
        return QStringLiteral("%1 dosyası %2 üzerine kopyalanamadı").arg(nameOf(step.source), nameOf(step.target));
    case SwapStep::Action::CopyPermissions:
        return QStringLiteral("%1 dosyasına çalıştırma izni verilemedi").arg(nameOf(step.target));
    }
    return {};
}

/// Puts the executable that was moved to movedTo back under its own name.
bool restore(const UpdatePaths& paths, const QString& movedTo)
{
    if (QFileInfo::exists(paths.executable) && !QFile::remove(paths.executable)) {
        return false;
    }
    if (QFile::rename(movedTo, paths.executable)) {
        return true;
    }
    // A folder that refuses the rename back may still take a copy.
    return QFile::copy(movedTo, paths.executable) &&
           QFile::setPermissions(paths.executable, QFile::permissions(movedTo));
}

} // namespace

UpdatePaths updatePaths(const QString& executablePath)
{
    const QFileInfo info(executablePath);
    UpdatePaths paths;
    paths.folder = info.absolutePath();
    paths.executable = info.absoluteFilePath();
    paths.exeName = info.fileName();
    QString base = paths.exeName;
    const int dot = int(base.lastIndexOf(QLatin1Char('.')));
    if (dot > 0) {
        base.truncate(dot);
    }
    const QDir folder(paths.folder);
    paths.download = folder.filePath(base + QStringLiteral(".BAK"));
    paths.aside = folder.filePath(AsideName);
    return paths;
}

SwapPlan planSwap(const UpdatePaths& paths, const DownloadFacts& facts)
{
    SwapPlan plan;
    if (!facts.downloadExists) {
        plan.refusal = QStringLiteral("Güncelleme dosyası indirilemedi, program değiştirilmedi!");
        return plan;
    }
    if (facts.downloadSize <= 0) {
        plan.refusal = QStringLiteral("İndirilen güncelleme dosyası boş, program değiştirilmedi!");
        return plan;
    }
    if (facts.reportedSize >= 0 && facts.downloadSize != facts.reportedSize) {
        plan.refusal = QStringLiteral("Güncelleme dosyası eksik indirildi, program değiştirilmedi!");
        return plan;
    }
    using A = SwapStep::Action;
    if (facts.asideExists) {
        // A rename does not replace an existing file on every platform.
        plan.steps << SwapStep{A::Remove, paths.aside, {}};
    }
    plan.steps << SwapStep{A::Rename, paths.executable, paths.aside}
               << SwapStep{A::Copy, paths.download, paths.executable}
               << SwapStep{A::CopyPermissions, paths.aside, paths.executable}
               // A download left behind is cleared before the next update.
               << SwapStep{A::TryRemove, paths.download, {}}
               // Fails while the old program runs from it on Windows; the next start removes it.
               << SwapStep{A::TryRemove, paths.aside, {}};
    return plan;
}

DownloadFacts inspectDownload(const UpdatePaths& paths, qint64 reportedSize)
{
    const QFileInfo download(paths.download);
    DownloadFacts facts;
    facts.downloadExists = download.isFile();
    facts.downloadSize = facts.downloadExists ? download.size() : 0;
    facts.reportedSize = reportedSize;
    facts.asideExists = QFileInfo::exists(paths.aside);
    return facts;
}

void runSwap(const SwapPlan& plan, const UpdatePaths& paths)
{
    if (!plan.refusal.isEmpty()) {
        throw Error(plan.refusal);
    }
    QString movedTo; // where the executable is while it is not under its own name
    for (const SwapStep& step : plan.steps) {
        if (perform(step)) {
            if (step.action == SwapStep::Action::Rename && step.source == paths.executable) {
                movedTo = step.target;
            }
            continue;
        }
        if (step.action == SwapStep::Action::TryRemove) {
            continue;
        }
        const QString failed = QStringLiteral("Güncelleme uygulanamadı: ") + describe(step);
        if (movedTo.isEmpty()) {
            throw Error(failed + QStringLiteral("; program değiştirilmedi!"));
        }
        if (restore(paths, movedTo)) {
            throw Error(failed + QStringLiteral("; eski program geri yüklendi!"));
        }
        throw Error(failed + QStringLiteral("; eski program %1 adıyla duruyor!").arg(nameOf(movedTo)));
    }
}

void prepareFolder(const UpdatePaths& paths)
{
    {
        QTemporaryFile probe(QDir(paths.folder).filePath(QStringLiteral("RUduzav.XXXXXX.yeni")));
        if (!probe.open()) {
            throw Error(QStringLiteral("Program klasörüne yazılamıyor, güncelleme yapılamaz!"));
        }
    }
    for (const QString& leftover : {paths.aside, paths.download}) {
        if (QFileInfo::exists(leftover) && !QFile::remove(leftover)) {
            throw Error(QStringLiteral("Önceki güncellemeden kalan %1 silinemedi!").arg(nameOf(leftover)));
        }
    }
}

} // namespace ruduzav::update

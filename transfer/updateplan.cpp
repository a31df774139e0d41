#include "transfer/updateplan.h"

#include "transfer/executablecheck.h"
#include "transfer/selfcheck.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryFile>
#include <QTimer>
#include <QUuid>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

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

QByteArray readSignature(const QString& path)
{
    QFile file(path);
    // A signature is 64 bytes; anything much larger is not one and need not be read whole.
    return file.open(QIODevice::ReadOnly) ? file.read(4096) : QByteArray();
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
    paths.signatureName = base + QStringLiteral(".sig");
    paths.signature = folder.filePath(paths.signatureName);
    return paths;
}

SwapPlan planSwap(const UpdatePaths& paths, const DownloadFacts& facts)
{
    SwapPlan plan;
    if (!facts.downloadExists) {
        plan.refusal = QStringLiteral("indirilen dosya program klasöründe yok");
        plan.refusalStep = UpdateStep::Download;
        return plan;
    }
    if (facts.downloadSize <= 0) {
        plan.refusal = QStringLiteral("sunucudaki güncelleme dosyası boş");
        plan.refusalStep = UpdateStep::Check;
        return plan;
    }
    if (facts.reportedSize >= 0 && facts.downloadSize != facts.reportedSize) {
        plan.refusal = QStringLiteral("dosya eksik indirildi, sunucu %1 bayt bildirdi, %2 bayt geldi")
                           .arg(facts.reportedSize)
                           .arg(facts.downloadSize);
        plan.refusalStep = UpdateStep::Download;
        return plan;
    }
    using A = SwapStep::Action;
    if (facts.asideExists) {
        // A rename does not replace an existing file on every platform.
        plan.steps << SwapStep{A::Remove, paths.aside, {}};
    }
    plan.steps << SwapStep{A::Rename, paths.executable, paths.aside}
               << SwapStep{A::Rename, paths.download, paths.executable}
               << SwapStep{A::CopyPermissions, paths.aside, paths.executable};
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
        throw UpdateFailure(plan.refusalStep, plan.refusal);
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
        if (movedTo.isEmpty()) {
            throw UpdateFailure(UpdateStep::Swap, describe(step));
        }
        if (restore(paths, movedTo)) {
            throw UpdateFailure(UpdateStep::Swap, describe(step), OldProgram::PutBack);
        }
        throw UpdateFailure(UpdateStep::Swap, describe(step), OldProgram::SetAside, nameOf(movedTo));
    }
}

QString confirmStarts(const QString& executable, int timeoutMs)
{
    const QString token = QUuid::createUuid().toString(QUuid::Id128);
    const QByteArray expected = QByteArray(SelfCheckAnswer) + ' ' + token.toLatin1();
    QProcess process;
    process.setWorkingDirectory(QFileInfo(executable).absolutePath());
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
#ifdef Q_OS_WIN
    // The new program inherits this error mode: a crash of a broken download ends it at once instead of
    // holding it in Windows' crash report window (or Wine's debugger) until the wait is over.
    const UINT errorMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
#endif
    process.start(executable, {QLatin1String(SelfCheckArgument) + u'=' + token});
    const bool started = process.waitForStarted(qMax(1000, timeoutMs));
#ifdef Q_OS_WIN
    SetErrorMode(errorMode);
#endif
    if (!started) {
        return QStringLiteral("yeni program çalıştırılamadı (%1)").arg(process.errorString());
    }
    // Short waits with the window's painting and timers in between; no input reaches the window meanwhile.
    while (process.state() != QProcess::NotRunning && clock.elapsed() < timeoutMs) {
        if (!process.waitForFinished(50)) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
    }
    if (process.state() != QProcess::NotRunning) {
        // Windows cannot remove a running program: it must have ended before the old one is put back.
        process.kill();
        process.waitForFinished(10000);
        return QStringLiteral("yeni program %1 saniye içinde çalıştığını bildirmedi").arg((timeoutMs + 999) / 1000);
    }
    const QByteArray answer = process.readAllStandardOutput();
    bool crashed = process.exitStatus() == QProcess::CrashExit;
#ifdef Q_OS_WIN
    // An exception nobody handled ends a Windows program with its code (0xC0000005 and the like).
    crashed = crashed || (quint32(process.exitCode()) & 0xC0000000u) == 0xC0000000u;
#endif
    if (crashed) {
        return QStringLiteral("yeni program açılırken çöktü");
    }
    if (!answer.contains(expected)) {
        return QStringLiteral("yeni program çalıştığını bildirmedi (çıkış kodu %1)").arg(process.exitCode());
    }
    if (process.exitCode() != 0) {
        return QStringLiteral("yeni program hata koduyla bitti (%1)").arg(process.exitCode());
    }
    return {};
}

bool rollBack(const UpdatePaths& paths)
{
    return restore(paths, paths.aside);
}

void install(const SwapPlan& plan, const UpdatePaths& paths, int confirmTimeoutMs)
{
    runSwap(plan, paths);
    const QString problem = confirmStarts(paths.executable, confirmTimeoutMs);
    if (!problem.isEmpty()) {
        if (rollBack(paths)) {
            throw UpdateFailure(UpdateStep::Start, problem, OldProgram::PutBack);
        }
        throw UpdateFailure(UpdateStep::Start, problem, OldProgram::SetAside, nameOf(paths.aside));
    }
    // Fails while the old program runs from it on Windows; the next start removes it.
    QFile::remove(paths.aside);
}

QString downloadProblem(const UpdatePaths& paths, const QByteArray& key)
{
    const QString problem = executableProblem(paths.download);
    if (!problem.isEmpty() || key.isEmpty()) {
        return problem;
    }
    if (!QFileInfo(paths.signature).isFile()) {
        return QStringLiteral("sunucuda imza dosyası (%1) yok, bu program yalnız üreticinin imzaladığı "
                              "güncellemeleri kurar")
            .arg(paths.signatureName);
    }
    return signatureProblem(paths.download, readSignature(paths.signature), key);
}

void prepareFolder(const UpdatePaths& paths)
{
    {
        QTemporaryFile probe(QDir(paths.folder).filePath(QStringLiteral("RUduzav.XXXXXX.yeni")));
        if (!probe.open()) {
            throw UpdateFailure(UpdateStep::Write,
                                QStringLiteral("program klasörüne (%1) yazılamıyor: %2")
                                    .arg(QDir::toNativeSeparators(paths.folder), probe.errorString()));
        }
    }
    for (const QString& leftover : {paths.aside, paths.download, paths.signature}) {
        if (QFileInfo::exists(leftover) && !QFile::remove(leftover)) {
            throw UpdateFailure(UpdateStep::Write,
                                QStringLiteral("önceki güncellemeden kalan %1 silinemedi").arg(nameOf(leftover)));
        }
    }
}

void removeDownload(const UpdatePaths& paths)
{
    QFile::remove(paths.download);
    QFile::remove(paths.signature);
}

void removeAsideSoon(const QString& folder)
{
    const QString aside = QDir(folder).filePath(AsideName);
    if (!QFileInfo::exists(aside) || QFile::remove(aside)) {
        return;
    }
    auto* retry = new QTimer(QCoreApplication::instance());
    auto* clock = new QElapsedTimer;
    clock->start();
    QObject::connect(retry, &QTimer::timeout, retry, [retry, clock, aside] {
        if (!QFileInfo::exists(aside) || QFile::remove(aside) || clock->elapsed() > 15000) {
            delete clock;
            retry->deleteLater();
            retry->stop();
        }
    });
    retry->start(500);
}

} // namespace ruduzav::update

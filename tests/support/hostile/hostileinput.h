#pragma once

#include "report/engine/pagemodel.h"
#include "tests/support/xmlescape.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstddef>
#include <functional>

namespace ruduzav::test {

/// Pieces the hostile-input tests, the hostile benchmark and the fuzz targets share: hostile files as they
/// are built, a template's script prepared under the program's real budgets, and what a child reports of its
/// memory and stack.
namespace hostile {

/// A picture as PNG bytes.
QByteArray pngOf(const QImage& image);

/// A prepared file (.fp3) with one page whose one rich text item shows html; resources: <resource> elements.
QByteArray preparedFileWithHtml(const QString& html, const QByteArray& resources = {});
/// A prepared file with one rich text item read from RTF bytes (the file keeps the RTF it was made from).
QByteArray preparedFileWithRtf(const QByteArray& rtf);

/// A template with one data band over the data set "liste" whose OnBeforePrint runs the script's procedure
/// Olay; the band shows the record's ADI in MemoAdi and has an empty memo MemoGrup.
QByteArray scriptTemplate(const QString& script);
/// Script lines that put a megabyte of text into the local s (in 20 steps).
QString megabyteScript();

/// Prepares templateBytes over "liste" with records records ("Kayıt 0", ...) under the program's own script
/// budgets (the interpreter's default limits, as a clerk's report runs).
report::PreparedReport prepareWithRealBudgets(const QByteArray& templateBytes, int records);

/// This process's peak resident size in KB (Linux VmHWM; -1 elsewhere).
qint64 peakResidentKb();

/// How deep work ran on a thread of a given stack size.
struct StackUse
{
    bool ran = false;
    /// Bytes of the thread's stack the work touched, thread start-up included (-1: not measured here).
    qint64 bytes = -1;
};

/// Runs work on a thread whose stack is exactly stackBytes (the size another platform gives its main
/// thread, for example) and measures the stack it touched: on Linux the stack is painted before the work
/// and read back after it. Work that overflows the stack ends the process.
StackUse runOnStack(std::size_t stackBytes, const std::function<void()>& work);

} // namespace hostile

} // namespace ruduzav::test

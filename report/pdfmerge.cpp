#include "report/pdfmerge.h"

#include "common/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

// Only std::shared_ptr is used with qpdf here, never its older PointerHolder.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <exception>
#include <list>
#include <memory>

namespace ruduzav {

void mergePdfFiles(const QStringList& inputs, const QString& target,
                   const std::function<void(int filesRead)>& filesRead)
{
    QByteArray merged;
    try {
        QPDF output;
        output.emptyPDF();
        QPDFPageDocumentHelper pages(output);
        // The sources stay open until the output is written: copied pages refer to their objects. Each is
        // read through Qt and handed over in memory, so a Turkish file name reads the same on every system
        // (qpdf takes a name as bytes, which Windows would read in another code page).
        std::list<QByteArray> contents;
        std::list<QPDF> sources;
        for (const QString& input : inputs) {
            QFile file(input);
            const QString shown = QDir::toNativeSeparators(input);
            if (!file.open(QIODevice::ReadOnly)) {
                throw Error(QStringLiteral("PDF dosyası okunamadı: %1!").arg(shown));
            }
            contents.push_back(file.readAll());
            sources.emplace_back();
            try {
                const QByteArray name = shown.toUtf8();
                sources.back().processMemoryFile(name.constData(), contents.back().constData(),
                                                 size_t(contents.back().size()));
            } catch (const std::exception&) {
                throw Error(QStringLiteral("PDF dosyası okunamadı: %1!").arg(shown));
            }
            for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(sources.back()).getAllPages()) {
                pages.addPage(page, false);
            }
            if (filesRead) {
                filesRead(int(sources.size()));
            }
        }
        QPDFWriter writer(output);
        writer.setOutputMemory();
        writer.write();
        const std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
        merged =
            QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()), static_cast<qsizetype>(buffer->getSize()));
    } catch (const Failure&) {
        throw;
    } catch (const std::exception& error) {
        throw Error(QStringLiteral("PDF dosyaları birleştirilemedi: %1!").arg(QString::fromLocal8Bit(error.what())));
    }
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || file.write(merged) != merged.size() || !file.commit()) {
        throw Error(QStringLiteral("Birleştirilmiş PDF yazılamadı: %1!").arg(QDir::toNativeSeparators(target)));
    }
}

} // namespace ruduzav

#include "report/pdfmerge.h"

#include "common/error.h"
#include "common/qpdfapi.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <list>
#include <vector>

namespace ruduzav {
namespace {

/// The documents of one merge, released however it ends.
class Documents
{
public:
    explicit Documents(const QpdfApi& qpdf) : m_qpdf(qpdf) {}
    ~Documents()
    {
        for (qpdf_data& document : m_documents) {
            m_qpdf.cleanup(&document);
        }
    }
    Documents(const Documents&) = delete;
    Documents& operator=(const Documents&) = delete;

    qpdf_data open()
    {
        qpdf_data document = m_qpdf.init();
        m_qpdf.silenceErrors(document);
        m_documents.push_back(document);
        return document;
    }

private:
    const QpdfApi& m_qpdf;
    std::vector<qpdf_data> m_documents;
};

} // namespace

void mergePdfFiles(const QStringList& inputs, const QString& target,
                   const std::function<void(int filesRead)>& filesRead)
{
    const QpdfApi& qpdf = QpdfApi::get();
    const auto failure = [&qpdf](qpdf_data document) {
        const QString reason = qpdf.hasError(document)
                                   ? QString::fromLocal8Bit(qpdf.errorText(document, qpdf.getError(document)))
                                   : QString();
        return Error(QStringLiteral("PDF dosyaları birleştirilemedi: %1!").arg(reason));
    };
    QByteArray merged;
    {
        Documents documents(qpdf);
        const qpdf_data output = documents.open();
        if (qpdf.emptyPdf(output) & QPDF_ERRORS) {
            throw failure(output);
        }
        // The sources stay open until the output is written: copied pages refer to their objects, and qpdf
        // reads each from the memory handed to it. Each is read through Qt, so a Turkish file name reads the
        // same on every system (qpdf takes a name as bytes, which Windows would read in another code page).
        std::list<QByteArray> contents;
        for (const QString& input : inputs) {
            QFile file(input);
            const QString shown = QDir::toNativeSeparators(input);
            if (!file.open(QIODevice::ReadOnly)) {
                throw Error(QStringLiteral("PDF dosyası okunamadı: %1!").arg(shown));
            }
            contents.push_back(file.readAll());
            const qpdf_data source = documents.open();
            const QByteArray name = shown.toUtf8();
            if (qpdf.readMemory(source, name.constData(), contents.back().constData(),
                                static_cast<unsigned long long>(contents.back().size()), nullptr) &
                QPDF_ERRORS) {
                throw Error(QStringLiteral("PDF dosyası okunamadı: %1!").arg(shown));
            }
            const int count = qpdf.getNumPages(source);
            if (count < 0) {
                throw failure(source);
            }
            for (int i = 0; i < count; ++i) {
                if (qpdf.addPage(output, source, qpdf.getPageN(source, size_t(i)), QPDF_FALSE) & QPDF_ERRORS) {
                    throw failure(output);
                }
            }
            if (filesRead) {
                filesRead(int(contents.size()));
            }
        }
        if ((qpdf.initWriteMemory(output) & QPDF_ERRORS) || (qpdf.write(output) & QPDF_ERRORS)) {
            throw failure(output);
        }
        merged = QByteArray(reinterpret_cast<const char*>(qpdf.getBuffer(output)),
                            static_cast<qsizetype>(qpdf.getBufferLength(output)));
    }
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || file.write(merged) != merged.size() || !file.commit()) {
        throw Error(QStringLiteral("Birleştirilmiş PDF yazılamadı: %1!").arg(QDir::toNativeSeparators(target)));
    }
}

} // namespace ruduzav

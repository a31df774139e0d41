#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

namespace ruduzav::demo {

/// Escapes text for RTF as a Windows rich edit control writes it: Windows-1254 bytes as \'hh,
/// characters outside the code page as \uN?.
QByteArray rtfEscape(const QString& text);

/// One pathology report text in rich edit's RTF: bold headings, paragraphs and a table of findings.
struct ReportText
{
    QString patient;
    QString protocol;
    QString macroscopy;
    QString microscopy;
    QString diagnosis;
    QString heading;
    int sizeMm = 0;
    int blocks = 0;
};
QByteArray reportRtf(const ReportText& text);

/// A doctor's signature block: a drawn signature as a PNG picture above the name.
QByteArray signatureRtf(const QString& name, const QString& title, const QImage& signature);
QImage drawSignature(const QString& name, int seed);

extern const QStringList kFirstNames;
extern const QStringList kSurnames;
extern const QStringList kPlaces;
extern const QStringList kMacroscopy;
extern const QStringList kMicroscopy;
extern const QStringList kDiagnoses;

} // namespace ruduzav::demo

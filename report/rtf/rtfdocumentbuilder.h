#pragma once

#include "report/rtf/rtfmodel.h"

#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>

#include <array>

class QTextDocument;
class QTextTable;

namespace ruduzav::rtf {

/// Builds a QTextDocument from the parser's runs: one insert per run, tables as QTextTable, pictures as
/// image resources of the document.
class DocumentBuilder : public Sink
{
public:
    explicit DocumentBuilder(QTextDocument* doc);
    ~DocumentBuilder() override;

    void text(const QString& text, const CharProps& chr, bool inTable) override;
    void picture(const Picture& pic, const CharProps& chr, bool inTable) override;
    void paragraphEnd(const ParaProps& para) override;
    void pageBreak() override;
    void cellEnd(const ParaProps& para, const RowDef& row) override;
    void rowEnd(const RowDef& row) override;
    void finish(const ParaProps& para) override;

private:
    void beginContent(bool inTable);
    void openRow();
    void closeRow(const RowDef& row);
    void leaveTable();
    void mergeVertically(int column);
    void enterCell();
    void formatBlock(const ParaProps& para);
    QTextCharFormat charFormat(const CharProps& chr);
    QTextBlockFormat blockFormat(const ParaProps& para, bool pageBreak) const;

    QTextDocument* m_doc;
    bool m_undoWasEnabled;
    QTextCursor m_cursor;
    bool m_pendingBreak = false;
    bool m_pageBreakNext = false;

    ParaProps m_blockProps; ///< what the current block is formatted with
    bool m_blockPageBreak = false;

    QTextTable* m_table = nullptr;
    int m_row = -1;
    int m_spareRows = 0; ///< rows appended ahead at the table's end, removed when the table ends
    int m_col = 0;
    bool m_rowOpen = false;
    bool m_rowEnded = false;
    struct VerticalMerge
    {
        int start = -1;
        int end = -1;
    };
    std::vector<VerticalMerge> m_vMerges; ///< open vertical merge per column

    int m_pictures = 0;

    struct CachedFormat
    {
        CharProps props;
        QTextCharFormat format;
        bool used = false;
    };
    std::array<CachedFormat, 8> m_formats;
    size_t m_nextFormat = 0;
};

/// Collects the plain text: paragraphs end with "\n", table cells with a tab, rows with "\n".
class PlainTextBuilder : public Sink
{
public:
    void text(const QString& text, const CharProps& chr, bool inTable) override;
    void picture(const Picture& pic, const CharProps& chr, bool inTable) override;
    void paragraphEnd(const ParaProps& para) override;
    void pageBreak() override {}
    void cellEnd(const ParaProps& para, const RowDef& row) override;
    void rowEnd(const RowDef& row) override;
    void finish(const ParaProps& para) override;

    QString result() const { return m_text; }

private:
    void beginContent();

    QString m_text;
    bool m_pendingBreak = false;
    bool m_inRow = false;
};

} // namespace ruduzav::rtf

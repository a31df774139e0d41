#pragma once

#include "report/rtf/rtfcodepage.h"
#include "report/rtf/rtfmodel.h"
#include "report/rtf/rtfpicture.h"

#include <QByteArrayView>
#include <QString>

#include <string_view>
#include <vector>

namespace ruduzav::rtf {

struct PictureBudget;

/// Single pass reader of RTF bytes that hands runs of formatted text, pictures and table structure to a sink.
/// Bounded: group nesting beyond kMaxSavedStates shares the innermost saved state, and every buffer it keeps
/// is at most about the size of the input.
class Parser
{
public:
    static constexpr int kMaxSavedStates = 256;
    /// Estimated height of one table beyond which the reader stops (px).
    static constexpr double kMaxTableHeight = 500'000.0;

    /// utf8Text: bytes above 0x7F outside escapes are UTF-8 (text taken from a database column) instead of
    /// bytes of the current code page.
    Parser(QByteArrayView input, bool utf8Text, Sink* sink);

    /// Stops reading once the estimated height of the text laid out on a narrow page passes limitPx. Qt's text
    /// layout stops terminating for documents several million pixels high (giant fonts or line spacing), which
    /// real reports never approach; the document then ends where the limit was reached.
    void setHeightLimit(double limitPx) { m_heightLimit = limitPx; }
    /// Pictures also count against budget (shared with other documents); null: only this document's own.
    void setSharedPictureBudget(PictureBudget* budget) { m_sharedBudget = budget; }

    /// False when the input does not open as RTF ("{\rtf" or "{\urtf"); the sink is then left untouched.
    bool parse();

    const DocumentTables& tables() const { return m_tables; }

private:
    /// The table of control words (rtfcontrolwords.cpp) acts on the parser's state.
    friend struct ControlWords;

    enum class Dest : std::uint8_t { Text, Discard, FontTable, ColorTable, Picture, FieldInst };

    struct State
    {
        CharProps chr;
        ParaProps para;
        int uc = 1;
        int field = -1;
        Dest dest = Dest::Text;
    };

    struct Field
    {
        QString instruction;
        int link = -2; ///< -2: not looked at yet, -1: not a hyperlink
    };

    void openGroup();
    void closeGroup();
    void popState();
    void skipGroup();
    void controlWord();
    void controlSymbol(unsigned char c);
    void dispatch(std::string_view name, bool hasParam, int param);
    bool handleDestination(int destination, bool ignorable);
    void textBytes(const unsigned char* begin, const unsigned char* end);
    void hexByte(unsigned char byte);
    void appendChar(char16_t c);
    void appendUnicode(int code);
    void emitChar(char16_t c);
    void dropPendingSurrogate();
    void prepareRun();
    void flushRun();
    void paragraphEnd();
    static double lineHeight(const CharProps& chr, const ParaProps& para);
    double pageWidth() const;
    void commitFont();
    void commitColor();
    void finishPicture();
    void finishFontTable();
    int codePageForFont(int number) const;
    int fontNameCodePage() const;
    void setAnsiCodePage(int codePage);
    int fieldLink(int field);
    Border* borderTarget();
    void appendSanitized(QStringView text, QString& out);

    const unsigned char* m_begin;
    const unsigned char* m_p;
    const unsigned char* m_end;
    bool m_utf8;
    Sink* m_sink;

    State m_state;
    std::vector<State> m_saved;
    qint64 m_depth = 0;
    qint64 m_overflow = 0;
    bool m_done = false;
    bool m_starPending = false;
    int m_ucSkip = 0;
    char16_t m_pendingHigh = 0;

    int m_ansiCodePage = 1252;
    DocumentTables m_tables;
    ByteDecoder m_decoder;

    QString m_run;
    CharProps m_runProps;
    bool m_runInTable = false;

    FontEntry m_font;
    bool m_fontPending = false;
    int m_red = -1;
    int m_green = -1;
    int m_blue = -1;

    RowDef m_row;
    CellDef m_cell;
    int m_cellIndex = 0;     ///< cell of the current row that text goes to
    int m_borderTarget = -1; ///< 0..3 cell sides, 10..15 row sides, -1 none

    int m_tabType = QTextOption::LeftTab;

    std::vector<Field> m_fields;

    PictureFormat m_picFormat = PictureFormat::Unknown;
    QByteArray m_picData;
    int m_picNibble = -1;
    int m_picW = 0;
    int m_picH = 0;
    int m_picGoalW = 0;
    int m_picGoalH = 0;
    int m_picScaleX = 100;
    int m_picScaleY = 100;
    qint64 m_pixelBudget;
    PictureBudget* m_sharedBudget = nullptr;
    double m_heightLimit = 0;
    double m_height = 0;
    double m_tableHeight = 0; ///< estimated height of the table being read
    ParaProps m_runParaProps;
};

} // namespace ruduzav::rtf

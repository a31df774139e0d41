#include "report/designer/richtexteditor.h"

#include "report/engine/documentrtf.h"
#include "report/engine/preparedfile.h"
#include "report/engine/richtext.h"

#include <QAction>
#include <QActionGroup>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFontDatabase>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>
#include <cmath>

namespace ruduzav::report {

namespace {

/// The editor's text field. HTML pasted or dropped into it comes from anywhere (a web page, another program):
/// nested deeper than a prepared report may hold, it would stall the layout for hours (each level of tables
/// inside tables doubles it) and the page could not be reopened once saved. Such HTML comes in as its plain
/// text.
class RichTextField : public QTextEdit
{
public:
    using QTextEdit::QTextEdit;

protected:
    void insertFromMimeData(const QMimeData* source) override
    {
        if (source && source->hasHtml()) {
            const RichText::HtmlNesting nesting = RichText::htmlNesting(source->html());
            if (nesting.elements > PreparedFile::kMaxElementDepth || nesting.tables > PreparedFile::kMaxTableDepth) {
                textCursor().insertText(source->text());
                ensureCursorVisible();
                return;
            }
        }
        QTextEdit::insertFromMimeData(source);
    }
};

} // namespace

RichTextEditor::RichTextEditor(const QByteArray& rtf, double widthPx, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmZenginMetin"));
    setWindowTitle(QStringLiteral("Zengin Metin"));

    m_edit = new RichTextField(this);
    m_edit->setObjectName(QStringLiteral("edZenginMetin"));
    m_edit->setAcceptRichText(true);
    // The document as the engine reads it, pictures and tables included; lines break where they print.
    const std::shared_ptr<QTextDocument> source = RichText::fromBytes(rtf);
    QTextDocument* doc = source->clone(m_edit);
    doc->setModified(false);
    m_edit->setDocument(doc);
    if (widthPx > 10) {
        m_edit->setLineWrapMode(QTextEdit::FixedPixelWidth);
        m_edit->setLineWrapColumnOrWidth(int(std::lround(widthPx)));
    }

    auto* tools = new QToolBar(this);
    tools->setObjectName(QStringLiteral("tbZenginMetin"));
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_family = new QComboBox(tools);
    m_family->setObjectName(QStringLiteral("cbZmYaziTipi"));
    m_family->setEditable(true);
    m_family->setInsertPolicy(QComboBox::NoInsert);
    m_family->addItems(QFontDatabase::families());
    m_family->setMinimumContentsLength(14);
    tools->addWidget(m_family);
    m_size = new QDoubleSpinBox(tools);
    m_size->setObjectName(QStringLiteral("edZmPunto"));
    m_size->setRange(1, 400);
    m_size->setDecimals(1);
    m_size->setKeyboardTracking(false);
    tools->addWidget(m_size);
    auto addToggle = [&](const char* name, const QString& text, const QKeySequence& key) {
        QAction* action = tools->addAction(text);
        action->setObjectName(QLatin1String(name));
        action->setCheckable(true);
        action->setShortcut(key);
        return action;
    };
    m_bold = addToggle("actZmKalin", QStringLiteral("Kalın"), QKeySequence::Bold);
    m_italic = addToggle("actZmItalik", QStringLiteral("İtalik"), QKeySequence::Italic);
    m_underline = addToggle("actZmAltiCizili", QStringLiteral("Altı çizili"), QKeySequence::Underline);
    tools->addSeparator();
    auto* alignments = new QActionGroup(this);
    const std::pair<const char*, QString> aligns[] = {{"actZmSola", QStringLiteral("Sola")},
                                                      {"actZmOrtaya", QStringLiteral("Ortaya")},
                                                      {"actZmSaga", QStringLiteral("Sağa")},
                                                      {"actZmIkiYana", QStringLiteral("İki yana")}};
    const Qt::Alignment flags[] = {Qt::AlignLeft | Qt::AlignAbsolute, Qt::AlignHCenter,
                                   Qt::AlignRight | Qt::AlignAbsolute, Qt::AlignJustify};
    for (int i = 0; i < 4; ++i) {
        m_align[i] = addToggle(aligns[i].first, aligns[i].second, QKeySequence());
        alignments->addAction(m_align[i]);
        const Qt::Alignment flag = flags[i];
        connect(m_align[i], &QAction::triggered, this, [this, flag] { m_edit->setAlignment(flag); });
    }
    tools->addSeparator();
    m_color = new QPushButton(QStringLiteral("Renk..."), tools);
    m_color->setObjectName(QStringLiteral("btnZmRenk"));
    tools->addWidget(m_color);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnTamam"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnIptal"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tools);
    layout->addWidget(m_edit, 1);
    layout->addWidget(buttons);
    resize(std::max(760, int(widthPx) + 80), 480);

    connect(m_family, &QComboBox::activated, this, [this] {
        QTextCharFormat format;
        format.setFontFamilies({m_family->currentText()});
        merge(format);
    });
    connect(m_family->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        QTextCharFormat format;
        format.setFontFamilies({m_family->currentText().trimmed()});
        merge(format);
    });
    connect(m_size, &QDoubleSpinBox::editingFinished, this, [this] {
        if (std::abs(m_edit->currentCharFormat().fontPointSize() - m_size->value()) > 0.05) {
            QTextCharFormat format;
            format.setFontPointSize(m_size->value());
            merge(format);
        }
    });
    connect(m_bold, &QAction::triggered, this, [this](bool on) {
        QTextCharFormat format;
        format.setFontWeight(on ? QFont::Bold : QFont::Normal);
        merge(format);
    });
    connect(m_italic, &QAction::triggered, this, [this](bool on) {
        QTextCharFormat format;
        format.setFontItalic(on);
        merge(format);
    });
    connect(m_underline, &QAction::triggered, this, [this](bool on) {
        QTextCharFormat format;
        format.setFontUnderline(on);
        merge(format);
    });
    connect(m_color, &QPushButton::clicked, this, [this] {
        const QColor chosen = QColorDialog::getColor(m_edit->textColor(), this, QStringLiteral("Yazı rengi"));
        if (chosen.isValid()) {
            QTextCharFormat format;
            format.setForeground(chosen);
            merge(format);
        }
    });
    connect(m_edit, &QTextEdit::currentCharFormatChanged, this, [this] { showFormat(); });
    connect(m_edit, &QTextEdit::cursorPositionChanged, this, [this] { showFormat(); });
    showFormat();
    m_edit->setFocus();
}

void RichTextEditor::merge(const QTextCharFormat& format)
{
    QTextCursor cursor = m_edit->textCursor();
    if (!cursor.hasSelection()) {
        cursor.select(QTextCursor::WordUnderCursor);
    }
    cursor.mergeCharFormat(format);
    m_edit->mergeCurrentCharFormat(format);
    m_edit->setFocus();
}

void RichTextEditor::showFormat()
{
    const QTextCharFormat format = m_edit->currentCharFormat();
    const QSignalBlocker blockFamily(m_family);
    const QSignalBlocker blockSize(m_size);
    const QStringList families = format.fontFamilies().toStringList();
    m_family->setEditText(families.isEmpty() ? m_edit->document()->defaultFont().family() : families.front());
    const double points = format.fontPointSize();
    m_size->setValue(points > 0 ? points : m_edit->document()->defaultFont().pointSizeF());
    m_bold->setChecked(format.fontWeight() >= QFont::DemiBold);
    m_italic->setChecked(format.fontItalic());
    m_underline->setChecked(format.fontUnderline());
    const Qt::Alignment align = m_edit->alignment();
    const int index = (align & Qt::AlignHCenter)   ? 1
                      : (align & Qt::AlignRight)   ? 2
                      : (align & Qt::AlignJustify) ? 3
                                                   : 0;
    m_align[index]->setChecked(true);
}

bool RichTextEditor::changed() const
{
    return m_edit->document()->isModified();
}

QByteArray RichTextEditor::rtf() const
{
    return DocumentRtf::file(*m_edit->document());
}

std::optional<QByteArray> RichTextEditor::edit(QWidget* parent, const QByteArray& rtf, double widthPx)
{
    RichTextEditor editor(rtf, widthPx, parent);
    if (editor.exec() != QDialog::Accepted || !editor.changed()) {
        return std::nullopt;
    }
    return editor.rtf();
}

} // namespace ruduzav::report

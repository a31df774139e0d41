#pragma once

#include <QByteArray>
#include <QDialog>
#include <optional>

class QAction;
class QComboBox;
class QDoubleSpinBox;
class QPushButton;
class QTextCharFormat;
class QTextEdit;

namespace ruduzav::report {

/// A small editor for a rich text object's content: the text as it prints (tables, indents and pictures
/// included), with font, size, bold, italic, underline, colour and paragraph alignment for the selection.
/// Lines wrap at the object's width.
class RichTextEditor : public QDialog
{
    Q_OBJECT

public:
    /// widthPx: the width the text has on the page (design px, 96 per inch).
    RichTextEditor(const QByteArray& rtf, double widthPx, QWidget* parent = nullptr);

    QTextEdit* editor() const { return m_edit; }
    /// The text was changed.
    bool changed() const;
    /// The text as RTF.
    QByteArray rtf() const;

    /// Shows the editor; the new RTF when the user changed the text and accepted, else nothing.
    static std::optional<QByteArray> edit(QWidget* parent, const QByteArray& rtf, double widthPx);

private:
    void merge(const QTextCharFormat& format);
    /// The tools show the format where the cursor is.
    void showFormat();

    QTextEdit* m_edit = nullptr;
    QComboBox* m_family = nullptr;
    QDoubleSpinBox* m_size = nullptr;
    QAction* m_bold = nullptr;
    QAction* m_italic = nullptr;
    QAction* m_underline = nullptr;
    QAction* m_align[4] = {};
    QPushButton* m_color = nullptr;
};

} // namespace ruduzav::report

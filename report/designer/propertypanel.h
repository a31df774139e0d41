#pragma once

#include "report/designer/designcommands.h"
#include "report/designer/designdocument.h"

#include <QWidget>
#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QUndoStack;

namespace ruduzav::report {

class PageProperties;

/// The properties of the selected objects or band that the engine understands: position, size, text,
/// font, alignment, frame, fill, data field, display format, visibility, stretch; a band's height and
/// dataset; a picture loaded from a file; a rich text's content in its own editor; a page's paper,
/// orientation and margins. Every change is one undoable step for all selected elements.
class PropertyPanel : public QWidget
{
    Q_OBJECT

public:
    PropertyPanel(DesignDocument& doc, QUndoStack& undo, QWidget* parent = nullptr);

    /// The selected objects or band, or one page; empty shows nothing.
    void setElements(std::vector<XmlElement*> elements);
    const std::vector<XmlElement*>& elements() const { return m_elements; }
    /// Shows the elements' current values again.
    void reload();
    /// Fields offered for each dataset alias.
    void setFieldLists(std::vector<std::pair<QString, QStringList>> fields);

private:
    QWidget* addRow(const QString& label, QWidget* editor);
    /// Names the datasets and fields the text refers to ("ds."FIELD"") that the data does not have.
    void checkText();
    void apply(const QString& text, const std::function<void(XmlElement*, std::vector<AttributeChange>&)>& make);
    void applyNumber(const char* attribute, double mm);
    void applyFont();
    void applyFrame();
    void applyColor(const char* which);
    void applyDataset();
    void setRowVisible(QWidget* editor, bool visible);
    void fillFieldCombo();
    /// "Dosyadan yükle": a picture file for every selected picture object.
    void loadPicture();
    /// Opens the rich text editor on the selected rich text object.
    void editRichText();

    DesignDocument& m_doc;
    QUndoStack& m_undo;
    std::vector<XmlElement*> m_elements;
    std::vector<std::pair<QString, QStringList>> m_fields;
    bool m_loading = false;

    QFormLayout* m_form = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_textCheck = nullptr;
    QLineEdit* m_name = nullptr;
    QDoubleSpinBox* m_left = nullptr;
    QDoubleSpinBox* m_top = nullptr;
    QDoubleSpinBox* m_width = nullptr;
    QDoubleSpinBox* m_height = nullptr;
    QPlainTextEdit* m_text = nullptr;
    QPushButton* m_applyText = nullptr;
    /// Editable: the template's family name stays as written where this machine substitutes another.
    QComboBox* m_font = nullptr;
    QDoubleSpinBox* m_fontSize = nullptr;
    QCheckBox* m_bold = nullptr;
    QCheckBox* m_italic = nullptr;
    QCheckBox* m_underline = nullptr;
    QPushButton* m_fontColor = nullptr;
    QComboBox* m_hAlign = nullptr;
    QComboBox* m_vAlign = nullptr;
    QCheckBox* m_frameSides[4] = {};
    QDoubleSpinBox* m_frameWidth = nullptr;
    QPushButton* m_frameColor = nullptr;
    QPushButton* m_fill = nullptr;
    QCheckBox* m_transparent = nullptr;
    QComboBox* m_dataset = nullptr;
    QComboBox* m_field = nullptr;
    QComboBox* m_formatKind = nullptr;
    QLineEdit* m_format = nullptr;
    QCheckBox* m_visible = nullptr;
    QComboBox* m_stretch = nullptr;
    QComboBox* m_shapeKind = nullptr;
    QComboBox* m_barType = nullptr;
    QLineEdit* m_barData = nullptr;
    QWidget* m_pictureBox = nullptr;
    QLabel* m_pictureInfo = nullptr;
    QPushButton* m_clearPicture = nullptr;
    QPushButton* m_editRich = nullptr;
    PageProperties* m_pageProperties = nullptr;
    /// Rows every object and band shows.
    std::vector<QWidget*> m_commonRows;
    std::vector<QWidget*> m_objectRows;
    std::vector<QWidget*> m_textRows;
};

} // namespace ruduzav::report

#include "report/designer/propertypanel.h"

#include "common/dialogs.h"
#include "common/error.h"
#include "report/designer/designcommands.h"
#include "report/designer/objectdata.h"
#include "report/designer/pageproperties.h"
#include "report/designer/richtexteditor.h"
#include "report/engine/propdata.h"
#include "report/engine/richtext.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QUndoStack>
#include <algorithm>
#include <cmath>

namespace ruduzav::report {

namespace {

QDoubleSpinBox* mmSpin(const char* name, QWidget* parent)
{
    auto* spin = new QDoubleSpinBox(parent);
    spin->setObjectName(QLatin1String(name));
    spin->setRange(-2000, 5000);
    spin->setDecimals(2);
    spin->setSuffix(QStringLiteral(" mm"));
    spin->setKeyboardTracking(false);
    return spin;
}

template <typename W> W* named(W* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

void showColor(QPushButton* button, const QColor& color)
{
    if (color.isValid()) {
        button->setText(color.name(QColor::HexRgb).toUpper());
        button->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: %2; }")
                .arg(color.name(), color.lightness() > 128 ? QStringLiteral("black") : QStringLiteral("white")));
    } else {
        button->setText(QStringLiteral("Saydam"));
        button->setStyleSheet(QString());
    }
    button->setProperty("renk", color);
}

const char* const kHAlign[] = {"haLeft", "haRight", "haCenter", "haBlock"};
const char* const kVAlign[] = {"vaTop", "vaBottom", "vaCenter"};
const char* const kFormatKinds[] = {"fkText", "fkNumeric", "fkDateTime", "fkBoolean"};
const char* const kStretch[] = {"smDontStretch", "smActualHeight", "smMaxHeight"};

} // namespace

PropertyPanel::PropertyPanel(DesignDocument& doc, QUndoStack& undo, QWidget* parent)
    : QWidget(parent), m_doc(doc), m_undo(undo)
{
    setObjectName(QStringLiteral("nesneDenetcisi"));
    m_form = new QFormLayout(this);
    m_form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    m_form->setContentsMargins(4, 4, 4, 4);
    m_title = named(new QLabel(this), "lbNesne");
    m_title->setWordWrap(true);
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_form->addRow(m_title);

    m_name = named(new QLineEdit(this), "edAd");
    m_commonRows.push_back(addRow(QStringLiteral("Ad"), m_name));
    connect(m_name, &QLineEdit::editingFinished, this, [this] {
        if (m_elements.size() != 1 || m_name->text().trimmed().isEmpty()) {
            return;
        }
        const QString name = m_name->text().trimmed();
        if (name.compare(m_doc.text(*m_elements.front(), "Name"), Qt::CaseInsensitive) != 0 &&
            m_doc.allNames().contains(name, Qt::CaseInsensitive)) {
            m_name->setText(m_doc.text(*m_elements.front(), "Name"));
            return;
        }
        apply(QStringLiteral("Ad"), [&](XmlElement* e, std::vector<AttributeChange>& c) {
            c.push_back({e, "Name", std::nullopt, name.toUtf8()});
        });
    });

    m_left = mmSpin("edSol", this);
    m_top = mmSpin("edUst", this);
    m_width = mmSpin("edGenislik", this);
    m_height = mmSpin("edYukseklik", this);
    m_width->setMinimum(0);
    m_height->setMinimum(0);
    m_objectRows.push_back(addRow(QStringLiteral("Sol"), m_left));
    m_objectRows.push_back(addRow(QStringLiteral("Üst"), m_top));
    m_objectRows.push_back(addRow(QStringLiteral("Genişlik"), m_width));
    m_commonRows.push_back(addRow(QStringLiteral("Yükseklik"), m_height));
    connect(m_left, &QDoubleSpinBox::editingFinished, this, [this] { applyNumber("Left", m_left->value()); });
    connect(m_top, &QDoubleSpinBox::editingFinished, this, [this] { applyNumber("Top", m_top->value()); });
    connect(m_width, &QDoubleSpinBox::editingFinished, this, [this] { applyNumber("Width", m_width->value()); });
    connect(m_height, &QDoubleSpinBox::editingFinished, this, [this] { applyNumber("Height", m_height->value()); });

    auto* textBox = new QWidget(this);
    auto* textLayout = new QVBoxLayout(textBox);
    textLayout->setContentsMargins(0, 0, 0, 0);
    m_text = named(new QPlainTextEdit(textBox), "edMetin");
    m_text->setTabChangesFocus(true);
    m_text->setMaximumHeight(90);
    m_applyText = named(new QPushButton(QStringLiteral("Metni uygula"), textBox), "btnMetinUygula");
    textLayout->addWidget(m_text);
    m_textCheck = named(new QLabel(textBox), "lbMetinDenetimi");
    m_textCheck->setStyleSheet(QStringLiteral("color: #b00000;"));
    m_textCheck->setWordWrap(true);
    m_textCheck->hide();
    textLayout->addWidget(m_textCheck);
    textLayout->addWidget(m_applyText, 0, Qt::AlignRight);
    connect(m_text, &QPlainTextEdit::textChanged, this, &PropertyPanel::checkText);
    m_textRows.push_back(addRow(QStringLiteral("Metin"), textBox));
    connect(m_applyText, &QPushButton::clicked, this, [this] {
        // Lines are kept with the CR LF pairs the templates store.
        QString text = m_text->toPlainText();
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(u'\n', QStringLiteral("\r\n"));
        apply(QStringLiteral("Metin"), [&](XmlElement* e, std::vector<AttributeChange>& c) {
            if (!DesignDocument::isBand(*e)) {
                c.push_back({e, "Text", std::nullopt, text.toUtf8()});
            }
        });
    });

    m_font = named(new QComboBox(this), "cbYaziTipi");
    m_font->setEditable(true);
    m_font->setInsertPolicy(QComboBox::NoInsert);
    m_font->addItems(QFontDatabase::families());
    m_fontSize = named(new QDoubleSpinBox(this), "edPunto");
    m_fontSize->setRange(1, 400);
    m_fontSize->setDecimals(2);
    m_fontSize->setKeyboardTracking(false);
    auto* styleBox = new QWidget(this);
    auto* styleLayout = new QHBoxLayout(styleBox);
    styleLayout->setContentsMargins(0, 0, 0, 0);
    m_bold = named(new QCheckBox(QStringLiteral("Kalın"), styleBox), "chKalin");
    m_italic = named(new QCheckBox(QStringLiteral("İtalik"), styleBox), "chItalik");
    m_underline = named(new QCheckBox(QStringLiteral("Altı çizili"), styleBox), "chAltiCizili");
    styleLayout->addWidget(m_bold);
    styleLayout->addWidget(m_italic);
    styleLayout->addWidget(m_underline);
    m_fontColor = named(new QPushButton(this), "btnYaziRengi");
    m_textRows.push_back(addRow(QStringLiteral("Yazı tipi"), m_font));
    m_textRows.push_back(addRow(QStringLiteral("Punto"), m_fontSize));
    m_textRows.push_back(addRow(QStringLiteral("Biçem"), styleBox));
    m_textRows.push_back(addRow(QStringLiteral("Yazı rengi"), m_fontColor));
    connect(m_font, &QComboBox::activated, this, [this] { applyFont(); });
    connect(m_font->lineEdit(), &QLineEdit::editingFinished, this, [this] { applyFont(); });
    connect(m_fontSize, &QDoubleSpinBox::editingFinished, this, [this] { applyFont(); });
    for (QCheckBox* box : {m_bold, m_italic, m_underline}) {
        connect(box, &QCheckBox::clicked, this, [this] { applyFont(); });
    }
    connect(m_fontColor, &QPushButton::clicked, this, [this] {
        const QColor chosen =
            QColorDialog::getColor(m_fontColor->property("renk").value<QColor>(), this, QStringLiteral("Yazı rengi"));
        if (chosen.isValid()) {
            showColor(m_fontColor, chosen);
            applyFont();
        }
    });

    m_hAlign = named(new QComboBox(this), "cbYatayHiza");
    m_hAlign->addItems(
        {QStringLiteral("Sola"), QStringLiteral("Sağa"), QStringLiteral("Ortaya"), QStringLiteral("İki yana")});
    m_vAlign = named(new QComboBox(this), "cbDikeyHiza");
    m_vAlign->addItems({QStringLiteral("Üste"), QStringLiteral("Alta"), QStringLiteral("Ortaya")});
    m_textRows.push_back(addRow(QStringLiteral("Yatay hizalama"), m_hAlign));
    m_textRows.push_back(addRow(QStringLiteral("Dikey hizalama"), m_vAlign));
    connect(m_hAlign, &QComboBox::activated, this, [this](int index) {
        apply(QStringLiteral("Hizalama"), [&](XmlElement* e, std::vector<AttributeChange>& c) {
            c.push_back({e, "HAlign", std::nullopt, QByteArray(kHAlign[std::clamp(index, 0, 3)])});
        });
    });
    connect(m_vAlign, &QComboBox::activated, this, [this](int index) {
        apply(QStringLiteral("Hizalama"), [&](XmlElement* e, std::vector<AttributeChange>& c) {
            c.push_back({e, "VAlign", std::nullopt, QByteArray(kVAlign[std::clamp(index, 0, 2)])});
        });
    });

    auto* frameBox = new QWidget(this);
    auto* frameLayout = new QHBoxLayout(frameBox);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    const char* sideNames[] = {"chCerceveSol", "chCerceveSag", "chCerceveUst", "chCerceveAlt"};
    const char* sideLabels[] = {"Sol", "Sağ", "Üst", "Alt"};
    for (int i = 0; i < 4; ++i) {
        m_frameSides[i] = named(new QCheckBox(QString::fromUtf8(sideLabels[i]), frameBox), sideNames[i]);
        frameLayout->addWidget(m_frameSides[i]);
        connect(m_frameSides[i], &QCheckBox::clicked, this, [this] { applyFrame(); });
    }
    m_frameWidth = named(new QDoubleSpinBox(this), "edCerceveKalinlik");
    m_frameWidth->setRange(0, 20);
    m_frameWidth->setDecimals(2);
    m_frameWidth->setSuffix(QStringLiteral(" px"));
    m_frameWidth->setKeyboardTracking(false);
    m_frameColor = named(new QPushButton(this), "btnCerceveRengi");
    m_objectRows.push_back(addRow(QStringLiteral("Çerçeve"), frameBox));
    m_objectRows.push_back(addRow(QStringLiteral("Çerçeve kalınlığı"), m_frameWidth));
    m_objectRows.push_back(addRow(QStringLiteral("Çerçeve rengi"), m_frameColor));
    connect(m_frameWidth, &QDoubleSpinBox::editingFinished, this, [this] { applyFrame(); });
    connect(m_frameColor, &QPushButton::clicked, this, [this] {
        const QColor chosen = QColorDialog::getColor(m_frameColor->property("renk").value<QColor>(), this,
                                                     QStringLiteral("Çerçeve rengi"));
        if (chosen.isValid()) {
            showColor(m_frameColor, chosen);
            applyFrame();
        }
    });

    auto* fillBox = new QWidget(this);
    auto* fillLayout = new QHBoxLayout(fillBox);
    fillLayout->setContentsMargins(0, 0, 0, 0);
    m_fill = named(new QPushButton(fillBox), "btnDolguRengi");
    m_transparent = named(new QCheckBox(QStringLiteral("Saydam"), fillBox), "chSaydam");
    fillLayout->addWidget(m_fill, 1);
    fillLayout->addWidget(m_transparent);
    m_commonRows.push_back(addRow(QStringLiteral("Dolgu"), fillBox));
    connect(m_fill, &QPushButton::clicked, this, [this] {
        QColor start = m_fill->property("renk").value<QColor>();
        const QColor chosen =
            QColorDialog::getColor(start.isValid() ? start : QColor(Qt::white), this, QStringLiteral("Dolgu rengi"));
        if (chosen.isValid()) {
            showColor(m_fill, chosen);
            applyColor("fill");
        }
    });
    connect(m_transparent, &QCheckBox::clicked, this, [this](bool on) {
        if (on) {
            showColor(m_fill, QColor());
        }
        applyColor("fill");
    });

    m_dataset = named(new QComboBox(this), "cbVeriKumesi");
    m_field = named(new QComboBox(this), "cbVeriAlani");
    m_field->setEditable(true);
    m_commonRows.push_back(addRow(QStringLiteral("Veri kümesi"), m_dataset));
    m_objectRows.push_back(addRow(QStringLiteral("Veri alanı"), m_field));
    connect(m_dataset, &QComboBox::activated, this, [this] {
        fillFieldCombo();
        applyDataset();
    });
    connect(m_field, &QComboBox::activated, this, [this] { applyDataset(); });
    connect(m_field->lineEdit(), &QLineEdit::editingFinished, this, [this] { applyDataset(); });

    m_formatKind = named(new QComboBox(this), "cbBicimTuru");
    m_formatKind->addItems(
        {QStringLiteral("Metin"), QStringLiteral("Sayı"), QStringLiteral("Tarih/saat"), QStringLiteral("Mantıksal")});
    m_format = named(new QLineEdit(this), "edBicim");
    m_textRows.push_back(addRow(QStringLiteral("Görüntü biçimi"), m_formatKind));
    m_textRows.push_back(addRow(QStringLiteral("Biçim dizgesi"), m_format));
    auto applyFormat = [this] {
        const QByteArray kind = kFormatKinds[std::clamp(m_formatKind->currentIndex(), 0, 3)];
        const QByteArray format = m_format->text().toUtf8();
        apply(QStringLiteral("Görüntü biçimi"), [&](XmlElement* e, std::vector<AttributeChange>& c) {
            c.push_back({e, "DisplayFormat.Kind", std::nullopt, kind});
            c.push_back({e, "DisplayFormat.FormatStr", std::nullopt,
                         format.isEmpty() ? std::optional<QByteArray>() : std::optional<QByteArray>(format)});
        });
    };
    connect(m_formatKind, &QComboBox::activated, this, applyFormat);
    connect(m_format, &QLineEdit::editingFinished, this, applyFormat);

    m_visible = named(new QCheckBox(QStringLiteral("Görünür"), this), "chGorunur");
    m_commonRows.push_back(addRow(QString(), m_visible));
    connect(m_visible, &QCheckBox::clicked, this, [this](bool on) {
        apply(QStringLiteral("Görünürlük"), [&](XmlElement* e, std::vector<AttributeChange>& c) {
            c.push_back({e, "Visible", std::nullopt,
                         on ? std::optional<QByteArray>() : std::optional<QByteArray>(QByteArray("False"))});
        });
    });

    m_stretch = named(new QComboBox(this), "cbUzama");
    m_stretch->addItems(
        {QStringLiteral("Uzamaz"), QStringLiteral("Metin kadar uzar"), QStringLiteral("Bant boyunca uzar")});
    m_textRows.push_back(addRow(QStringLiteral("Uzama"), m_stretch));
    connect(m_stretch, &QComboBox::activated, this, [this](int index) {
        apply(QStringLiteral("Uzama"), [&](XmlElement* e, std::vector<AttributeChange>& c) {
            c.push_back({e, "StretchMode", std::nullopt, QByteArray(kStretch[std::clamp(index, 0, 2)])});
        });
    });

    // A shape's kind.
    m_shapeKind = named(new QComboBox(this), "cbSekilTuru");
    m_shapeKind->addItems({QStringLiteral("Dikdörtgen"), QStringLiteral("Yuvarlak köşeli dikdörtgen"),
                           QStringLiteral("Elips"), QStringLiteral("Üçgen"), QStringLiteral("Eşkenar dörtgen"),
                           QStringLiteral("Çapraz çizgi (sol alttan)"), QStringLiteral("Çapraz çizgi (sol üstten)")});
    addRow(QStringLiteral("Şekil"), m_shapeKind);
    connect(m_shapeKind, &QComboBox::activated, this, [this](int index) {
        static const char* const kinds[] = {"skRectangle", "skRoundRectangle", "skEllipse",  "skTriangle",
                                            "skDiamond",   "skDiagonal1",      "skDiagonal2"};
        apply(QStringLiteral("Şekil"), [&](XmlElement* e, std::vector<AttributeChange>& c) {
            if (e->name == "TfrxShapeView") {
                c.push_back({e, "Shape", std::nullopt, QByteArray(kinds[std::clamp(index, 0, 6)])});
            }
        });
    });

    // A barcode's kind and the data it encodes.
    m_barType = named(new QComboBox(this), "cbBarkodTuru");
    m_barType->addItems({QStringLiteral("bcCode128"), QStringLiteral("bcCode39"), QStringLiteral("bcCode93"),
                         QStringLiteral("bcCodeEAN13"), QStringLiteral("bcCodeEAN8"), QStringLiteral("bcCodeUPC_A"),
                         QStringLiteral("bcCode_2_5_interleaved"), QStringLiteral("bcCodeCodabar")});
    m_barType->setEditable(true);
    m_barType->setInsertPolicy(QComboBox::NoInsert);
    m_barData = named(new QLineEdit(this), "edBarkodVerisi");
    addRow(QStringLiteral("Barkod türü"), m_barType);
    addRow(QStringLiteral("Barkod verisi"), m_barData);
    auto applyBarcode = [this](const char* attribute, const QString& value) {
        if (m_loading) {
            return;
        }
        apply(QStringLiteral("Barkod"), [&](XmlElement* e, std::vector<AttributeChange>& c) {
            if (e->name.compare("TfrxBarcodeView", Qt::CaseInsensitive) == 0) {
                c.push_back({e, attribute, std::nullopt, value.toUtf8()});
            }
        });
    };
    connect(m_barType, &QComboBox::activated, this,
            [this, applyBarcode] { applyBarcode("BarType", m_barType->currentText().trimmed()); });
    connect(m_barData, &QLineEdit::editingFinished, this, [this, applyBarcode] {
        if (m_barData->isModified()) {
            applyBarcode("Text", m_barData->text());
            m_barData->setModified(false);
        }
    });

    // A picture from a file.
    m_pictureBox = new QWidget(this);
    auto* pictureColumn = new QVBoxLayout(m_pictureBox);
    pictureColumn->setContentsMargins(0, 0, 0, 0);
    auto* pictureLayout = new QHBoxLayout;
    pictureColumn->addLayout(pictureLayout);
    auto* loadPicture = named(new QPushButton(QStringLiteral("Dosyadan yükle..."), m_pictureBox), "btnResimYukle");
    m_clearPicture = named(new QPushButton(QStringLiteral("Temizle"), m_pictureBox), "btnResimTemizle");
    m_pictureInfo = named(new QLabel(m_pictureBox), "lbResimBilgi");
    pictureLayout->addWidget(loadPicture);
    pictureLayout->addWidget(m_clearPicture);
    pictureLayout->addStretch(1);
    pictureColumn->addWidget(m_pictureInfo);
    addRow(QStringLiteral("Resim"), m_pictureBox);
    connect(loadPicture, &QPushButton::clicked, this, &PropertyPanel::loadPicture);
    connect(m_clearPicture, &QPushButton::clicked, this, [this] {
        apply(QStringLiteral("Resmi temizle"), [&](XmlElement* e, std::vector<AttributeChange>& c) {
            c.push_back({e, "Picture.PropData", std::nullopt, std::nullopt});
        });
    });

    // A rich text's content.
    m_editRich = named(new QPushButton(QStringLiteral("Zengin metni düzenle..."), this), "btnZenginMetin");
    addRow(QStringLiteral("İçerik"), m_editRich);
    connect(m_editRich, &QPushButton::clicked, this, &PropertyPanel::editRichText);

    // A page's paper, orientation and margins.
    m_pageProperties = new PageProperties(m_doc, m_undo, this);
    m_form->addRow(m_pageProperties);
    setElements({});
}

void PropertyPanel::loadPicture()
{
    const QString file =
        Dialogs::openFileName(this, QStringLiteral("Resim yükle"),
                              QStringLiteral("Resim dosyaları (*.png *.jpg *.jpeg *.bmp *.gif);;Tüm dosyalar (*)"));
    if (file.isEmpty()) {
        return;
    }
    QByteArray data;
    try {
        data = ObjectData::pictureFromFile(file);
    } catch (const Failure& failure) {
        Dialogs::showError(this, failure.message());
        return;
    }
    apply(QStringLiteral("Resim yükle"), [&](XmlElement* e, std::vector<AttributeChange>& c) {
        if (e->name.compare("TfrxPictureView", Qt::CaseInsensitive) == 0) {
            c.push_back({e, "Picture.PropData", std::nullopt, data});
        }
    });
}

void PropertyPanel::editRichText()
{
    if (m_elements.size() != 1 || m_elements.front()->name.compare("TfrxRichView", Qt::CaseInsensitive) != 0) {
        return;
    }
    XmlElement* rich = m_elements.front();
    const QByteArray oldData = DesignDocument::rawAttribute(*rich, "PropData").value_or(QByteArray());
    const double gapX = DesignDocument::number(*rich, "GapX", 2);
    const double width = DesignDocument::number(*rich, "Width", 0) - 2 * gapX;
    const std::optional<QByteArray> rtf = RichTextEditor::edit(this, ObjectData::richText(oldData), width);
    if (!rtf) {
        return;
    }
    const QByteArray data = ObjectData::richWithText(oldData, *rtf);
    // An object of fixed height prints only the lines that fit in it: text the clerk added below them would
    // be left out of the page without a word. Its own text only; a data field's text takes its place.
    std::optional<QByteArray> height;
    const bool ownText = m_doc.text(*rich, "DataField").isEmpty();
    const bool stretches =
        m_doc.text(*rich, "StretchMode").compare(QLatin1String("smActualHeight"), Qt::CaseInsensitive) == 0;
    if (ownText && !stretches) {
        const double gapY = DesignDocument::number(*rich, "GapY", 1);
        const std::shared_ptr<QTextDocument> text = RichText::fromBytes(*rtf);
        // The text is drawn below the top gap down to the object's bottom; grown, it gets both gaps, as an
        // object that grows with its text does.
        const double textHeight = RichText::layout(text.get(), std::max(1.0, width));
        const double needed = std::ceil(textHeight + 2 * gapY);
        if (textHeight + gapY > DesignDocument::number(*rich, "Height", 0) + 0.5 &&
            Dialogs::ask(this, QStringLiteral("Metin nesneye sığmıyor; sığmayan satırlar yazdırılmaz.\n\n"
                                              "Nesne metne göre uzatılsın mı?"))) {
            height = DesignDocument::formatNumber(needed);
        }
    }
    apply(QStringLiteral("Zengin metin"), [&](XmlElement* e, std::vector<AttributeChange>& c) {
        c.push_back({e, "PropData", std::nullopt, data});
        if (height) {
            c.push_back({e, "Height", std::nullopt, *height});
        }
    });
}

void PropertyPanel::checkText()
{
    QStringList problems;
    if (!m_fields.empty()) {
        static const QRegularExpression reference(
            QStringLiteral("([A-Za-z_\\x{00C0}-\\x{024F}][\\w ]*)\\.\"([^\"]+)\""));
        const QString text = m_text->toPlainText();
        for (auto it = reference.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            const QString alias = match.captured(1).trimmed();
            const QString field = match.captured(2);
            const auto dataset = std::find_if(m_fields.begin(), m_fields.end(), [&](const auto& entry) {
                return entry.first.compare(alias, Qt::CaseInsensitive) == 0;
            });
            const QString problem =
                dataset == m_fields.end()
                    ? QStringLiteral("%1 adında veri kümesi yok").arg(alias)
                    : (dataset->second.contains(field, Qt::CaseInsensitive)
                           ? QString()
                           : QStringLiteral("%1 veri kümesinde %2 alanı yok").arg(dataset->first, field));
            if (!problem.isEmpty() && !problems.contains(problem)) {
                problems << problem;
            }
        }
    }
    m_textCheck->setText(problems.join(u'\n'));
    m_textCheck->setVisible(!problems.isEmpty());
}

QWidget* PropertyPanel::addRow(const QString& label, QWidget* editor)
{
    m_form->addRow(label, editor);
    return editor;
}

void PropertyPanel::setRowVisible(QWidget* editor, bool visible)
{
    m_form->setRowVisible(editor, visible);
}

void PropertyPanel::setFieldLists(std::vector<std::pair<QString, QStringList>> fields)
{
    m_fields = std::move(fields);
    reload();
}

void PropertyPanel::setElements(std::vector<XmlElement*> elements)
{
    m_elements = std::move(elements);
    reload();
}

void PropertyPanel::fillFieldCombo()
{
    const QString current = m_field->currentText();
    m_field->clear();
    m_field->addItem(QString());
    for (const auto& [alias, fields] : m_fields) {
        if (alias.compare(m_dataset->currentText(), Qt::CaseInsensitive) == 0) {
            m_field->addItems(fields);
        }
    }
    m_field->setEditText(current);
}

void PropertyPanel::reload()
{
    m_loading = true;
    const bool any = !m_elements.empty();
    setEnabled(any);
    const XmlElement* first = any ? m_elements.front() : nullptr;
    const bool isPage = first && DesignDocument::isPage(*first);
    // With nothing selected the inspector shows nothing; a page shows its name and paper.
    for (int row = 1; row < m_form->rowCount(); ++row) {
        m_form->setRowVisible(row, false);
    }
    m_pageProperties->setPage(isPage ? m_elements.front() : nullptr);
    if (isPage) {
        m_form->setRowVisible(m_name, true);
        m_form->setRowVisible(m_pageProperties, true);
        m_name->setEnabled(true);
        m_name->setText(m_doc.text(*first, "Name"));
        m_title->setText(m_doc.text(*first, "Name") + QStringLiteral(" (Sayfa)"));
        m_loading = false;
        return;
    }
    for (QWidget* row : m_commonRows) {
        setRowVisible(row, first != nullptr);
    }
    const bool isBand = first && DesignDocument::isBand(*first);
    std::optional<View> view = first && !isBand ? m_doc.viewOf(*first) : std::nullopt;
    const bool textual = view && (view->kind == ViewKind::Memo);

    // With nothing selected the inspector shows nothing.
    for (QWidget* row : m_objectRows) {
        setRowVisible(row, first && !isBand);
    }
    for (QWidget* row : m_textRows) {
        setRowVisible(row, first && !isBand && (textual || !view));
    }
    if (!first) {
        m_title->setText(QStringLiteral("Seçili nesne yok"));
        m_loading = false;
        return;
    }
    QString cls = QString::fromLatin1(first->name);
    if (cls.startsWith(QLatin1String("Tfrx"))) {
        cls = cls.mid(4);
    }
    m_title->setText(m_elements.size() > 1 ? QStringLiteral("%1 nesne seçili").arg(m_elements.size())
                                           : m_doc.text(*first, "Name") + QStringLiteral(" (") + cls + u')');
    m_name->setEnabled(m_elements.size() == 1);
    m_name->setText(m_doc.text(*first, "Name"));
    m_left->setValue(DesignDocument::number(*first, "Left", 0) / kPxPerMm);
    m_top->setValue(DesignDocument::number(*first, "Top", 0) / kPxPerMm);
    m_width->setValue(DesignDocument::number(*first, "Width", 0) / kPxPerMm);
    m_height->setValue(DesignDocument::number(*first, "Height", 0) / kPxPerMm);
    QString text = m_doc.text(*first, "Text");
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Several objects share a text only when it is the same in all: one object's text is never offered
    // for the others.
    const bool sharedText = std::all_of(m_elements.begin(), m_elements.end(), [&](const XmlElement* e) {
        return DesignDocument::rawAttribute(*e, "Text") == DesignDocument::rawAttribute(*first, "Text");
    });
    m_text->setPlainText(sharedText ? text : QString());
    m_text->setPlaceholderText(sharedText ? QString() : QStringLiteral("Seçili nesnelerin metinleri farklı"));
    m_text->setEnabled(sharedText);
    m_applyText->setEnabled(sharedText);

    const View shown = view ? *view : View();
    m_font->setEditText(shown.font.family);
    m_fontSize->setValue(shown.font.pointSize);
    m_bold->setChecked(shown.font.bold);
    m_italic->setChecked(shown.font.italic);
    m_underline->setChecked(shown.font.underline);
    showColor(m_fontColor, shown.font.color);
    m_hAlign->setCurrentIndex(int(shown.hAlign));
    m_vAlign->setCurrentIndex(int(shown.vAlign));
    for (int i = 0; i < 4; ++i) {
        m_frameSides[i]->setChecked(shown.frame.sides & (1 << i));
    }
    m_frameWidth->setValue(shown.frame.widthPx);
    showColor(m_frameColor, shown.frame.color);
    QColor fill = shown.fill;
    if (isBand) {
        if (std::optional<Band> band = m_doc.bandOf(*first)) {
            fill = band->fill;
        }
    }
    showColor(m_fill, fill);
    m_transparent->setChecked(!fill.isValid());

    m_dataset->clear();
    m_dataset->addItem(QString());
    for (const auto& [component, alias] : m_doc.datasets()) {
        m_dataset->addItem(alias);
    }
    QString alias = m_doc.text(*first, "DataSetName");
    if (alias.isEmpty() && first->attribute("DataSet")) {
        const QString component = m_doc.text(*first, "DataSet");
        for (const auto& [comp, name] : m_doc.datasets()) {
            if (comp.compare(component, Qt::CaseInsensitive) == 0) {
                alias = name;
            }
        }
    }
    m_dataset->setCurrentIndex(std::max(0, m_dataset->findText(alias, Qt::MatchFixedString)));
    m_field->setEditText(QString());
    fillFieldCombo();
    m_field->setEditText(m_doc.text(*first, "DataField"));
    m_formatKind->setCurrentIndex(int(shown.format.kind));
    m_format->setText(shown.format.formatStr);
    m_visible->setChecked(m_doc.text(*first, "Visible").compare(QLatin1String("False"), Qt::CaseInsensitive) != 0);
    m_stretch->setCurrentIndex(int(shown.stretchMode));
    const bool shapes = std::all_of(m_elements.begin(), m_elements.end(),
                                    [](const XmlElement* e) { return e->name == "TfrxShapeView"; });
    setRowVisible(m_shapeKind, shapes);
    m_shapeKind->setCurrentIndex(int(shown.shape));
    const bool barcodes = std::all_of(m_elements.begin(), m_elements.end(), [](const XmlElement* e) {
        return e->name.compare("TfrxBarcodeView", Qt::CaseInsensitive) == 0;
    });
    setRowVisible(m_barType, barcodes);
    setRowVisible(m_barData, barcodes);
    const bool pictures = std::all_of(m_elements.begin(), m_elements.end(), [](const XmlElement* e) {
        return e->name.compare("TfrxPictureView", Qt::CaseInsensitive) == 0;
    });
    setRowVisible(m_pictureBox, pictures);
    if (pictures) {
        const QImage image = view && !view->imageData.isEmpty() ? QImage::fromData(view->imageData) : QImage();
        m_pictureInfo->setText(m_elements.size() > 1 ? QString()
                               : image.isNull()
                                   ? QStringLiteral("Resim yok")
                                   : QStringLiteral("%1 × %2 piksel").arg(image.width()).arg(image.height()));
        m_clearPicture->setEnabled(std::any_of(m_elements.begin(), m_elements.end(), [](const XmlElement* e) {
            return e->attribute("Picture.PropData") != nullptr;
        }));
    }
    setRowVisible(m_editRich, m_elements.size() == 1 && first->name.compare("TfrxRichView", Qt::CaseInsensitive) == 0);
    if (barcodes) {
        m_barType->setEditText(m_doc.text(*first, "BarType", QStringLiteral("bcCode39")));
        const bool sameData = std::all_of(m_elements.begin(), m_elements.end(), [&](const XmlElement* e) {
            return DesignDocument::rawAttribute(*e, "Text") == DesignDocument::rawAttribute(*first, "Text");
        });
        m_barData->setText(sameData ? m_doc.text(*first, "Text") : QString());
        m_barData->setModified(false);
    }
    m_loading = false;
}

void PropertyPanel::apply(const QString& text,
                          const std::function<void(XmlElement*, std::vector<AttributeChange>&)>& make)
{
    if (m_loading || m_elements.empty()) {
        return;
    }
    std::vector<AttributeChange> changes;
    for (XmlElement* element : m_elements) {
        make(element, changes);
    }
    auto command = std::make_unique<SetAttributesCommand>(m_doc, std::move(changes), text);
    if (!command->isEmpty()) {
        m_undo.push(command.release());
    }
    reload();
}

void PropertyPanel::applyNumber(const char* attribute, double mm)
{
    apply(QStringLiteral("Konum ve boyut"), [&](XmlElement* e, std::vector<AttributeChange>& c) {
        // The value shown is rounded to 0.01 mm: a field left as it was does not move the object.
        const double current = DesignDocument::number(*e, attribute, 0);
        if (std::abs(current / kPxPerMm - mm) >= 0.005) {
            c.push_back({e, attribute, std::nullopt, DesignDocument::formatNumber(mm * kPxPerMm)});
        }
    });
}

void PropertyPanel::applyFont()
{
    const QByteArray family = m_font->currentText().trimmed().toUtf8();
    const QByteArray height = QByteArray::number(-qRound(m_fontSize->value() * 96.0 / 72.0));
    const int style =
        (m_bold->isChecked() ? 1 : 0) | (m_italic->isChecked() ? 2 : 0) | (m_underline->isChecked() ? 4 : 0);
    const QColor color = m_fontColor->property("renk").value<QColor>();
    // Leaving a field untouched writes nothing (an object that takes its band's font keeps doing so).
    if (m_elements.size() == 1) {
        if (const std::optional<View> view = m_doc.viewOf(*m_elements.front())) {
            const FontSpec& f = view->font;
            if (f.family == QString::fromUtf8(family) && std::abs(f.pointSize - m_fontSize->value()) <= 0.05 &&
                f.bold == m_bold->isChecked() && f.italic == m_italic->isChecked() &&
                f.underline == m_underline->isChecked() && f.color == color) {
                return;
            }
        }
    }
    apply(QStringLiteral("Yazı tipi"), [&](XmlElement* e, std::vector<AttributeChange>& c) {
        if (DesignDocument::isBand(*e)) {
            return;
        }
        const std::optional<View> view = m_doc.viewOf(*e);
        const int oldStyle = view ? (view->font.bold ? 1 : 0) | (view->font.italic ? 2 : 0) |
                                        (view->font.underline ? 4 : 0) | (view->font.strikeOut ? 8 : 0)
                                  : 0;
        if (!e->attribute("Font.Charset")) {
            c.push_back({e, "Font.Charset", std::nullopt, QByteArray("1")});
        }
        c.push_back({e, "Font.Color", std::nullopt, DesignDocument::formatColor(color.isValid() ? color : Qt::black)});
        // The point size shown is the engine's reading of the stored height; an untouched size stays as stored.
        if (!view || std::abs(view->font.pointSize - m_fontSize->value()) > 0.05) {
            c.push_back({e, "Font.Height", std::nullopt, height});
        } else if (!e->attribute("Font.Height")) {
            c.push_back({e, "Font.Height", std::nullopt, height});
        }
        c.push_back({e, "Font.Name", std::nullopt, family});
        c.push_back({e, "Font.Style", std::nullopt, QByteArray::number((oldStyle & 8) | style)});
        c.push_back({e, "ParentFont", std::nullopt, QByteArray("False")});
    });
}

void PropertyPanel::applyFrame()
{
    int sides = 0;
    for (int i = 0; i < 4; ++i) {
        sides |= m_frameSides[i]->isChecked() ? (1 << i) : 0;
    }
    const QByteArray width = DesignDocument::formatNumber(m_frameWidth->value());
    const QColor color = m_frameColor->property("renk").value<QColor>();
    apply(QStringLiteral("Çerçeve"), [&](XmlElement* e, std::vector<AttributeChange>& c) {
        if (DesignDocument::isBand(*e)) {
            return;
        }
        c.push_back({e, "Frame.Typ", std::nullopt, QByteArray::number(sides)});
        if (e->attribute("Frame.Width") || std::abs(m_frameWidth->value() - 1.0) > 1e-6) {
            c.push_back({e, "Frame.Width", std::nullopt, width});
        }
        if (color.isValid() && (e->attribute("Frame.Color") || color != QColor(Qt::black))) {
            c.push_back({e, "Frame.Color", std::nullopt, DesignDocument::formatColor(color)});
        }
    });
}

void PropertyPanel::applyColor(const char* which)
{
    Q_UNUSED(which);
    const QColor color = m_transparent->isChecked() ? QColor() : m_fill->property("renk").value<QColor>();
    if (color.isValid()) {
        m_transparent->setChecked(false);
    }
    const QByteArray value = DesignDocument::formatColor(color);
    apply(QStringLiteral("Dolgu"), [&](XmlElement* e, std::vector<AttributeChange>& c) {
        // Older templates fill with Color, newer ones with Fill.BackColor; the one the object has is kept.
        if (e->attribute("Fill.BackColor") || !e->attribute("Color")) {
            if (!e->attribute("FillType")) {
                c.push_back({e, "FillType", std::nullopt, QByteArray("ftBrush")});
            }
            c.push_back({e, "Fill.BackColor", std::nullopt, value});
        }
        if (e->attribute("Color") && !DesignDocument::isBand(*e) && !e->name.endsWith("LineView")) {
            c.push_back({e, "Color", std::nullopt, value});
        }
    });
}

void PropertyPanel::applyDataset()
{
    const QString alias = m_dataset->currentText();
    const QString field = m_field->currentText().trimmed();
    apply(QStringLiteral("Veri"), [&](XmlElement* e, std::vector<AttributeChange>& c) {
        const bool band = DesignDocument::isBand(*e);
        if (band && !isDataBand(DesignDocument::bandKind(*e).value_or(BandKind::Header))) {
            return;
        }
        if (alias.isEmpty()) {
            c.push_back({e, "DataSet", std::nullopt, std::nullopt});
            c.push_back({e, "DataSetName", std::nullopt, std::nullopt});
            if (!band) {
                c.push_back({e, "DataField", std::nullopt, std::nullopt});
            }
            return;
        }
        c.push_back({e, "DataSet", std::nullopt, m_doc.datasetComponent(alias).toUtf8()});
        c.push_back({e, "DataSetName", std::nullopt, alias.toUtf8()});
        if (band) {
            return;
        }
        if (field.isEmpty()) {
            c.push_back({e, "DataField", std::nullopt, std::nullopt});
        } else {
            c.push_back({e, "DataField", std::nullopt, field.toUtf8()});
            // The designer keeps the text as a mirror of the field, as the engine expects.
            if (e->name.endsWith("MemoView")) {
                c.push_back({e, "Text", std::nullopt,
                             (u'[' + alias + QStringLiteral(".\"") + field + QStringLiteral("\"]")).toUtf8()});
            }
        }
    });
}

} // namespace ruduzav::report

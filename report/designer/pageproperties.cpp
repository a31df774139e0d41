#include "report/designer/pageproperties.h"

#include "common/dialogs.h"
#include "report/designer/designcommands.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QUndoStack>
#include <cmath>

namespace ruduzav::report {

namespace {

constexpr int kCustomPaper = 256;
const char* const kMarginNames[] = {"LeftMargin", "RightMargin", "TopMargin", "BottomMargin"};

QDoubleSpinBox* mmField(const char* name, double low, double high, QWidget* parent)
{
    auto* spin = new QDoubleSpinBox(parent);
    spin->setObjectName(QLatin1String(name));
    spin->setRange(low, high);
    spin->setDecimals(1);
    spin->setSuffix(QStringLiteral(" mm"));
    spin->setKeyboardTracking(false);
    return spin;
}

bool near(double a, double b)
{
    return std::abs(a - b) < 0.5;
}

} // namespace

const std::vector<PageProperties::Paper>& PageProperties::papers()
{
    static const std::vector<Paper> list = {
        {9, "A4", 210, 297},         {8, "A3", 297, 420},        {11, "A5", 148, 210},        {13, "B5", 182, 257},
        {1, "Letter", 215.9, 279.4}, {5, "Legal", 215.9, 355.6}, {kCustomPaper, "Özel", 0, 0}};
    return list;
}

PageProperties::PageProperties(DesignDocument& doc, QUndoStack& undo, QWidget* parent)
    : QWidget(parent), m_doc(doc), m_undo(undo)
{
    setObjectName(QStringLiteral("sayfaOzellikleri"));
    auto* form = new QFormLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    m_paper = new QComboBox(this);
    m_paper->setObjectName(QStringLiteral("cbKagit"));
    for (const Paper& paper : papers()) {
        m_paper->addItem(paper.code == kCustomPaper
                             ? QString::fromUtf8(paper.name)
                             : QStringLiteral("%1 (%2 × %3 mm)")
                                   .arg(QString::fromUtf8(paper.name), QLocale().toString(paper.widthMm),
                                        QLocale().toString(paper.heightMm)),
                         paper.code);
    }
    m_width = mmField("edKagitGenislik", 10, 5000, this);
    m_height = mmField("edKagitYukseklik", 10, 5000, this);
    m_orientation = new QComboBox(this);
    m_orientation->setObjectName(QStringLiteral("cbYon"));
    m_orientation->addItems({QStringLiteral("Dikey"), QStringLiteral("Yatay")});
    form->addRow(QStringLiteral("Kâğıt"), m_paper);
    form->addRow(QStringLiteral("Kâğıt genişliği"), m_width);
    form->addRow(QStringLiteral("Kâğıt yüksekliği"), m_height);
    form->addRow(QStringLiteral("Yön"), m_orientation);
    const char* marginFields[] = {"edKenarSol", "edKenarSag", "edKenarUst", "edKenarAlt"};
    const char* marginLabels[] = {"Sol kenar boşluğu", "Sağ kenar boşluğu", "Üst kenar boşluğu", "Alt kenar boşluğu"};
    for (int i = 0; i < 4; ++i) {
        m_margins[i] = mmField(marginFields[i], 0, 1000, this);
        form->addRow(QString::fromUtf8(marginLabels[i]), m_margins[i]);
        connect(m_margins[i], &QDoubleSpinBox::editingFinished, this,
                [this] { apply(m_paper->currentData().toInt()); });
    }

    connect(m_paper, &QComboBox::activated, this, [this] {
        const int code = m_paper->currentData().toInt();
        for (const Paper& paper : papers()) {
            if (paper.code == code && code != kCustomPaper) {
                const bool landscape = m_orientation->currentIndex() == 1;
                const QSignalBlocker w(m_width);
                const QSignalBlocker h(m_height);
                m_width->setValue(landscape ? paper.heightMm : paper.widthMm);
                m_height->setValue(landscape ? paper.widthMm : paper.heightMm);
            }
        }
        apply(code);
    });
    // A size typed in is a paper of its own unless it is one of the list's.
    auto sizeTyped = [this] { apply(kCustomPaper); };
    connect(m_width, &QDoubleSpinBox::editingFinished, this, sizeTyped);
    connect(m_height, &QDoubleSpinBox::editingFinished, this, sizeTyped);
    // Turning the page swaps its width and height.
    connect(m_orientation, &QComboBox::activated, this, [this] {
        const bool landscape = m_orientation->currentIndex() == 1;
        const double w = m_width->value();
        const double h = m_height->value();
        if ((landscape && h > w) || (!landscape && w > h)) {
            const QSignalBlocker bw(m_width);
            const QSignalBlocker bh(m_height);
            m_width->setValue(h);
            m_height->setValue(w);
        }
        apply(m_paper->currentData().toInt());
    });
    setPage(nullptr);
}

void PageProperties::setPage(XmlElement* page)
{
    m_page = page;
    reload();
}

void PageProperties::reload()
{
    setEnabled(m_page != nullptr);
    if (!m_page) {
        return;
    }
    m_loading = true;
    const double width = std::clamp(DesignDocument::number(*m_page, "PaperWidth", 210), 10.0, 5000.0);
    const double height = std::clamp(DesignDocument::number(*m_page, "PaperHeight", 297), 10.0, 5000.0);
    const bool landscape =
        m_doc.text(*m_page, "Orientation").compare(QLatin1String("poLandscape"), Qt::CaseInsensitive) == 0;
    const QSignalBlocker bw(m_width);
    const QSignalBlocker bh(m_height);
    m_width->setValue(width);
    m_height->setValue(height);
    m_orientation->setCurrentIndex(landscape ? 1 : 0);
    // The named paper whose size this is, in either orientation; else a paper of its own.
    int index = m_paper->findData(kCustomPaper);
    const int code = int(DesignDocument::number(*m_page, "PaperSize", kCustomPaper));
    for (int i = 0; i < int(papers().size()); ++i) {
        const Paper& paper = papers()[size_t(i)];
        const bool sameSize = (near(width, paper.widthMm) && near(height, paper.heightMm)) ||
                              (near(width, paper.heightMm) && near(height, paper.widthMm));
        if (paper.code != kCustomPaper && sameSize && (code == paper.code || code == kCustomPaper || code == 0)) {
            index = i;
            break;
        }
    }
    m_paper->setCurrentIndex(index);
    for (int i = 0; i < 4; ++i) {
        const QSignalBlocker block(m_margins[i]);
        m_margins[i]->setValue(std::clamp(DesignDocument::number(*m_page, kMarginNames[i], 10), 0.0, 1000.0));
    }
    m_loading = false;
}

void PageProperties::apply(int paperCode)
{
    if (m_loading || !m_page) {
        return;
    }
    const double width = m_width->value();
    const double height = m_height->value();
    const double margins[4] = {m_margins[0]->value(), m_margins[1]->value(), m_margins[2]->value(),
                               m_margins[3]->value()};
    if (margins[0] + margins[1] > width - 5 || margins[2] + margins[3] > height - 5) {
        Dialogs::showError(this, QStringLiteral("Kenar boşlukları %1 × %2 mm kâğıda sığmıyor!")
                                     .arg(QLocale().toString(width), QLocale().toString(height)));
        reload();
        return;
    }
    // A typed size that is a named paper's is that paper.
    if (paperCode == kCustomPaper) {
        for (const Paper& paper : papers()) {
            if (paper.code != kCustomPaper && ((near(width, paper.widthMm) && near(height, paper.heightMm)) ||
                                               (near(width, paper.heightMm) && near(height, paper.widthMm)))) {
                paperCode = paper.code;
            }
        }
    }
    const bool landscape = m_orientation->currentIndex() == 1;
    std::vector<AttributeChange> changes;
    auto set = [&](const char* name, const QByteArray& value) {
        changes.push_back({m_page, name, std::nullopt, value});
    };
    auto number = [&](const char* name, double value) {
        // A value left as it was keeps its spelling.
        if (std::abs(DesignDocument::number(*m_page, name, -1) - value) > 0.0005) {
            set(name, DesignDocument::formatNumber(value));
        }
    };
    number("PaperWidth", width);
    number("PaperHeight", height);
    if (int(DesignDocument::number(*m_page, "PaperSize", -1)) != paperCode) {
        set("PaperSize", QByteArray::number(paperCode));
    }
    if (landscape) {
        set("Orientation", "poLandscape");
    } else if (m_page->attribute("Orientation")) {
        set("Orientation", "poPortrait");
    }
    for (int i = 0; i < 4; ++i) {
        number(kMarginNames[i], margins[i]);
    }
    // Bands as wide as the old printable area take the new one.
    const double oldPrintable =
        (std::clamp(DesignDocument::number(*m_page, "PaperWidth", 210), 10.0, 5000.0) -
         DesignDocument::number(*m_page, "LeftMargin", 10) - DesignDocument::number(*m_page, "RightMargin", 10)) *
        kPxPerMm;
    const double newPrintable = (width - margins[0] - margins[1]) * kPxPerMm;
    for (XmlElement* band : DesignDocument::bandsOf(*m_page)) {
        if (std::abs(DesignDocument::number(*band, "Width", -1) - oldPrintable) < 1.0 &&
            std::abs(oldPrintable - newPrintable) > 0.0005) {
            changes.push_back({band, "Width", std::nullopt, DesignDocument::formatNumber(newPrintable)});
        }
    }
    auto command = std::make_unique<SetAttributesCommand>(m_doc, std::move(changes), QStringLiteral("Sayfa"));
    if (!command->isEmpty()) {
        m_undo.push(command.release());
    }
    reload();
}

} // namespace ruduzav::report

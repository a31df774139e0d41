/*
 * Turns a barcode object's type, data and box into page items. The type resolves to a zint
 * symbology, data for fixed-length kinds is normalised, and the library's vector output is scaled
 * into the box. Rectangles become filled rectangle shapes merged column by column; hexagons and
 * bullseye circles become ellipses; linear codes may add a line of human-readable text under the
 * bars. Rotation by 90, 180 or 270 maps the unrotated layout into the box, and failures return an
 * empty list with a message in error.
 */
#include "report/engine/barcode.h"

#include "report/engine/zintapi.h"

#include <QTransform>
#include <algorithm>
#include <cmath>
#include <memory>

namespace ruduzav::report {

namespace {

// One entry of the type tables: the designer's name, the zint symbology it encodes with, and its
// fixed length.
struct Kind
{
    const char* name;
    int symbology;
    int digits; ///< the kinds of fixed length: digits without the check digit (0: any data)
};

// The 1D kinds in the designer's order, so that ordinals read from old files find theirs.
const Kind kLinear[] = {
    {"bcCode_2_5_interleaved", BARCODE_C25INTER, 0},
    {"bcCode_2_5_industrial", BARCODE_C25IND, 0},
    {"bcCode_2_5_matrix", BARCODE_C25STANDARD, 0},
    {"bcCode39", BARCODE_CODE39, 0},
    {"bcCode39Extended", BARCODE_EXCODE39, 0},
    {"bcCode128A", BARCODE_CODE128, 0},
    {"bcCode128B", BARCODE_CODE128, 0},
    {"bcCode128C", BARCODE_CODE128, 0},
    {"bcCode93", BARCODE_CODE93, 0},
    {"bcCode93Extended", BARCODE_CODE93, 0},
    {"bcCodeMSI", BARCODE_MSI_PLESSEY, 0},
    {"bcCodePostNet", BARCODE_POSTNET, 0},
    {"bcCodeCodabar", BARCODE_CODABAR, 0},
    {"bcCodeEAN8", BARCODE_EANX, 7},
    {"bcCodeEAN13", BARCODE_EANX, 12},
    {"bcCodeUPC_A", BARCODE_UPCA, 11},
    {"bcCodeUPC_E0", BARCODE_UPCE, 7},
    {"bcCodeUPC_E1", BARCODE_UPCE, 7},
    {"bcCodeUPC_Supp2", BARCODE_EANX, 2},
    {"bcCodeUPC_Supp5", BARCODE_EANX, 5},
    {"bcCodeEAN128", BARCODE_GS1_128, 0},
    {"bcCodeEAN128A", BARCODE_GS1_128, 0},
    {"bcCodeEAN128B", BARCODE_GS1_128, 0},
    {"bcCodeEAN128C", BARCODE_GS1_128, 0},
    // Names of later designer versions, after the ordinals.
    {"bcCode128", BARCODE_CODE128, 0},
    {"bcGS1Code128", BARCODE_GS1_128, 0},
    {"bcCodeUSPSIntelligentMail", BARCODE_USPS_IMAIL, 0},
    {"bcCodeITF14", BARCODE_ITF14, 0},
};

const Kind kMatrix[] = {
    {"bcCodePDF417", BARCODE_PDF417, 0}, {"bcCodeDataMatrix", BARCODE_DATAMATRIX, 0}, {"bcCodeQR", BARCODE_QRCODE, 0},
    {"bcCodeAztec", BARCODE_AZTEC, 0},   {"bcCodeMaxiCode", BARCODE_MAXICODE, 0},
};

// A numeric type is an ordinal: with twoD it indexes kMatrix, otherwise only the first 24 entries
// of kLinear, so the later linear names are found by name alone. An ordinal out of range gives
// null without a name search. Names match case-insensitively, the linear table first, whatever
// twoD says, and isMatrix is left untouched on null.
const Kind* findKind(const QString& type, bool twoD, bool* isMatrix)
{
    const QString name = type.trimmed();
    bool numeric = false;
    const int ordinal = name.toInt(&numeric);
    if (numeric) {
        if (twoD && ordinal >= 0 && ordinal < int(std::size(kMatrix))) {
            *isMatrix = true;
            return &kMatrix[ordinal];
        }
        if (!twoD && ordinal >= 0 && ordinal < 24) {
            *isMatrix = false;
            return &kLinear[ordinal];
        }
        return nullptr;
    }
    for (const Kind& kind : kLinear) {
        if (name.compare(QLatin1String(kind.name), Qt::CaseInsensitive) == 0) {
            *isMatrix = false;
            return &kind;
        }
    }
    for (const Kind& kind : kMatrix) {
        if (name.compare(QLatin1String(kind.name), Qt::CaseInsensitive) == 0) {
            *isMatrix = true;
            return &kind;
        }
    }
    return nullptr;
}

struct SymbolDeleter
{
    const ZintApi* zint;
    void operator()(zint_symbol* symbol) const { zint->destroy(symbol); }
};

// Turns a zint status into a Turkish message and appends the library's own text in parentheses
// when it is not blank.
QString reason(int code, const char* libraryText)
{
    QString text;
    switch (code) {
    case ZINT_ERROR_TOO_LONG:
        text = QStringLiteral("veri bu barkod için çok uzun ya da boyu uygun değil");
        break;
    case ZINT_ERROR_INVALID_DATA:
        text = QStringLiteral("veride bu barkodun kodlayamadığı karakter var");
        break;
    case ZINT_ERROR_INVALID_CHECK:
        text = QStringLiteral("denetim hanesi yanlış");
        break;
    case ZINT_ERROR_INVALID_OPTION:
        text = QStringLiteral("barkod ayarı geçersiz");
        break;
    default:
        text = QStringLiteral("barkod oluşturulamadı");
        break;
    }
    const QString detail = QString::fromUtf8(libraryText).trimmed();
    return detail.isEmpty() ? text : text + QStringLiteral(" (") + detail + u')';
}

struct Box
{
    double x, y, w, h;
};

// Bars of equal left edge and width that touch vertically become one (the stacked rows of PDF417, the
// columns of a matrix code's finder patterns).
std::vector<Box> mergeColumns(std::vector<Box> boxes)
{
    // Sorting by x, then width, then y puts the bars of one column next to each other from top to
    // bottom, so a single pass can merge them.
    std::sort(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) {
        if (a.x != b.x) {
            return a.x < b.x;
        }
        if (a.w != b.w) {
            return a.w < b.w;
        }
        return a.y < b.y;
    });
    std::vector<Box> merged;
    merged.reserve(boxes.size());
    for (const Box& b : boxes) {
        if (!merged.empty()) {
            Box& last = merged.back();
            if (last.x == b.x && last.w == b.w && std::abs(last.y + last.h - b.y) < 1e-4) {
                last.h = b.y + b.h - last.y;
                continue;
            }
        }
        merged.push_back(b);
    }
    return merged;
}

// For 90 degrees, a frame point (x, y) goes to (right - y, top + x), so the frame's width runs
// down the rect's height. This is why layout swaps frameW and frameH when turned.
QTransform frameToBand(const QRectF& rect, int rotation)
{
    switch (rotation) {
    case 90:
        return QTransform(0, 1, -1, 0, rect.right(), rect.top());
    case 180:
        return QTransform(-1, 0, 0, -1, rect.right(), rect.bottom());
    case 270:
        return QTransform(0, -1, 1, 0, rect.left(), rect.bottom());
    default:
        return QTransform::fromTranslate(rect.left(), rect.top());
    }
}

PageItem filled(const QRectF& rect, const QColor& color, ShapeKind shape)
{
    PageItem item;
    item.kind = PageItem::Kind::Shape;
    item.shape = shape;
    item.rect = rect;
    item.fill = color;
    item.pen.widthMm = 0.0;
    return item;
}

bool hasCheckDigit(int symbology)
{
    return symbology == BARCODE_EANX || symbology == BARCODE_UPCA;
}

// The EAN/UPC check digit of digits (without it): weights 3 and 1 from the right; null when not all digits.
QChar checkDigit(const QString& digits)
{
    // Example: "123" gives 3·3 + 2·1 + 1·3 = 14, so the check digit is (10 - 4) % 10 = 6. The
    // outer % 10 turns a sum ending in 0 into '0'.
    int sum = 0;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        const QChar c = digits.at(digits.size() - 1 - i);
        if (c < u'0' || c > u'9') {
            return {};
        }
        sum += (c.unicode() - u'0') * (i % 2 == 0 ? 3 : 1);
    }
    return QChar(u'0' + (10 - sum % 10) % 10);
}

} // namespace

// Names resolve the same on either pass, so only numeric ordinals depend on the linear table being
// tried first. twoD, when not null, tells which table matched, and 0 means unknown.
int Barcode::symbology(const QString& type, bool* twoD)
{
    for (const bool matrixFirst : {false, true}) {
        bool matrix = false;
        if (const Kind* kind = findKind(type, matrixFirst, &matrix)) {
            if (twoD) {
                *twoD = matrix;
            }
            return kind->symbology;
        }
    }
    return 0;
}

// Gives the table's name, so an ordinal or a differently cased name comes back in the designer's
// spelling. An unknown type comes back unchanged.
QString Barcode::typeName(const QString& type, bool twoD)
{
    bool matrix = false;
    const Kind* kind = findKind(type, twoD, &matrix);
    return kind ? QString::fromLatin1(kind->name) : type;
}

std::vector<PageItem> Barcode::layout(const BarcodeSpec& def, const QString& data, const QRectF& rectMm,
                                      const FontSpec& font, QString* error, QString* warning)
{
    std::vector<PageItem> items;
    bool matrix = false;
    const Kind* kind = findKind(def.type, def.twoD, &matrix);
    // A type not found under the object's own dimension is tried in the other table. For example,
    // ordinal 10 on a two-dimensional object has no matrix entry and becomes bcCodeMSI.
    if (!kind) {
        kind = findKind(def.type, !def.twoD, &matrix);
    }
    if (!kind) {
        *error = QStringLiteral("barkod türü desteklenmiyor: ") + def.type.left(60);
        return items;
    }
    // Empty data or an empty box draws nothing and is not an error. error is written without a
    // null check, while warning may be null.
    if (data.isEmpty() || rectMm.width() <= 0 || rectMm.height() <= 0) {
        return items;
    }

    QString loadError;
    const ZintApi* zint = ZintApi::get(&loadError);
    if (!zint) {
        *error = QStringLiteral("barkod kitaplığı yüklenemedi (") + loadError + u')';
        return items;
    }
    std::unique_ptr<zint_symbol, SymbolDeleter> symbol(zint->create(), SymbolDeleter{zint});
    if (!symbol) {
        *error = reason(ZINT_ERROR_MEMORY, "");
        return items;
    }
    symbol->symbology = kind->symbology;
    // The library draws no text of its own because text is placed here, and dropping quiet zones
    // lets the bars fill the box.
    symbol->input_mode = UNICODE_MODE;
    symbol->show_hrt = 0;
    symbol->output_options |= BARCODE_NO_QUIET_ZONES;
    QString input = data;
    if (kind->digits > 0) {
        // The fixed-length kinds take the digits with or without their check digit; shorter numbers are
        // padded with zeros as the kinds' numbering does.
        input = input.trimmed();
        // Example: bcCodeEAN13 takes 12 digits, so "12345" is padded to "000000012345".
        if (input.size() < kind->digits) {
            input = input.rightJustified(kind->digits, u'0');
        } else if (input.size() == kind->digits + 1 && hasCheckDigit(kind->symbology) && kind->digits > 5) {
            // A stored check digit that is wrong: the code prints with the right one, and the caller is told.
            const QChar right = checkDigit(input.left(kind->digits));
            // checkDigit is null when the data holds a non-digit. In that case, or when the digit
            // is right, the _CHK symbology has the library verify the stored digit. A wrong digit
            // is dropped so the library computes the right one.
            if (!right.isNull() && input.back() != right) {
                if (warning) {
                    *warning =
                        QStringLiteral("denetim hanesi yanlış: %1 yerine %2 basıldı").arg(input.back()).arg(right);
                }
                input.chop(1);
            } else {
                symbol->symbology = kind->symbology == BARCODE_EANX ? BARCODE_EANX_CHK : BARCODE_UPCA_CHK;
            }
        } else if (input.size() == kind->digits + 1) {
            // Reached only for UPC-E and the add-ons, which hasCheckDigit does not cover; for
            // UPC-E, 8 characters use its checking variant.
            symbol->symbology = kind->symbology == BARCODE_EANX   ? BARCODE_EANX_CHK
                                : kind->symbology == BARCODE_UPCA ? BARCODE_UPCA_CHK
                                : kind->symbology == BARCODE_UPCE ? BARCODE_UPCE_CHK
                                                                  : kind->symbology;
            if (kind->digits <= 5) {
                symbol->symbology = kind->symbology; // add-ons have no check digit
            }
        }
        // The longest accepted length is digits plus a check digit, or just digits for the
        // add-ons. For example, "123" for bcCodeUPC_Supp2 is too long.
        if (input.size() > kind->digits + (kind->digits > 5 ? 1 : 0)) {
            *error = reason(ZINT_ERROR_TOO_LONG, "");
            return items;
        }
    }
    // The later tests use kind->symbology, so they still see GS1-128 even when the symbol falls
    // back to Code 128.
    if (kind->symbology == BARCODE_GS1_128) {
        // Application identifiers in brackets or parentheses make GS1 data; anything else is plain Code 128.
        if (input.startsWith(u'(')) {
            symbol->input_mode = GS1_MODE | GS1PARENS_MODE;
        } else if (input.startsWith(u'[')) {
            symbol->input_mode = GS1_MODE;
        } else {
            symbol->symbology = BARCODE_CODE128;
        }
    }
    if (def.calcCheckSum && (kind->symbology == BARCODE_CODE39 || kind->symbology == BARCODE_EXCODE39 ||
                             kind->symbology == BARCODE_C25INTER || kind->symbology == BARCODE_C25IND ||
                             kind->symbology == BARCODE_C25STANDARD)) {
        // option_2 = 1 asks zint to add its check character for these kinds.
        symbol->option_2 = 1;
    }
    if (kind->symbology == BARCODE_QRCODE && def.errorLevel >= 1 && def.errorLevel <= 4) {
        symbol->option_1 = def.errorLevel;
    }
    if (kind->symbology == BARCODE_DATAMATRIX) {
        symbol->option_3 = DM_SQUARE; // the designer's automatic size picks square symbols
    }
    if (kind->symbology == BARCODE_MAXICODE) {
        symbol->option_1 = 4; // standard symbol: the data alone, no postal primary message
    }

    const QByteArray bytes = input.toUtf8();
    // A status below ZINT_ERROR is only a warning, so it still goes on to the vector output.
    int status =
        zint->encode(symbol.get(), reinterpret_cast<const unsigned char*>(bytes.constData()), int(bytes.size()));
    if (status < ZINT_ERROR) {
        status = zint->bufferVector(symbol.get(), 0);
    }
    if (status >= ZINT_ERROR || !symbol->vector) {
        *error = reason(status, symbol->errtxt);
        return items;
    }

    // The symbol's extent from what is drawn: the library's own size includes room that is not shown here.
    std::vector<Box> boxes;
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    auto extend = [&](double x, double y, double w, double h) {
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x + w);
        maxY = std::max(maxY, y + h);
    };
    // Only rectangles of positive size that are not skipped by their colour become bars and count
    // toward the extent.
    for (const zint_vector_rect* r = symbol->vector->rectangles; r; r = r->next) {
        if (r->colour == 8 || r->width <= 0 || r->height <= 0) {
            continue; // white
        }
        boxes.push_back({r->x, r->y, r->width, r->height});
        extend(r->x, r->y, r->width, r->height);
    }
    for (const zint_vector_hexagon* h = symbol->vector->hexagons; h; h = h->next) {
        extend(h->x - h->diameter / 2, h->y - h->diameter / 2, h->diameter, h->diameter);
    }
    for (const zint_vector_circle* c = symbol->vector->circles; c; c = c->next) {
        // A ring's outer edge lies half its width beyond its diameter on each side, so the extent
        // uses diameter plus width.
        const double d = c->diameter + c->width;
        extend(c->x - d / 2, c->y - d / 2, d, d);
    }
    if (maxX <= minX || maxY <= minY) {
        *error = reason(ZINT_ERROR_ENCODING_PROBLEM, symbol->errtxt);
        return items;
    }
    boxes = mergeColumns(std::move(boxes));

    const bool turned = def.rotation == 90 || def.rotation == 270;
    const double frameW = turned ? rectMm.height() : rectMm.width();
    const double frameH = turned ? rectMm.width() : rectMm.height();
    QString humanText = matrix ? QString() : QString::fromUtf8(reinterpret_cast<const char*>(symbol->text));
    if ((kind->symbology == BARCODE_CODE39 || kind->symbology == BARCODE_EXCODE39) && humanText.size() >= 2 &&
        humanText.startsWith(u'*') && humanText.endsWith(u'*')) {
        humanText = humanText.mid(1, humanText.size() - 2); // the data as written, without start and stop
    }
    // Text is drawn only unrotated, at 1.25 times the font size in mm; for example, 10 pt gives 10
    // × 25.4 / 72 × 1.25 ≈ 4.41 mm.
    const bool withText = def.showText && !humanText.isEmpty() && def.rotation == 0;
    const double textH = withText ? font.pointSize * 25.4 / 72.0 * 1.25 : 0.0;
    double sx = 0, sy = 0;
    // symbol->width counts modules, so the printed width is modules × pixelSize px converted with
    // kPxPerMm; for example, 21 modules at 4 px span 84 px. Without a module size, the smaller of
    // the two scales keeps modules square and the symbol inside the box.
    if (matrix && def.pixelSize > 0 && symbol->width > 0 &&
        (kind->symbology == BARCODE_QRCODE || kind->symbology == BARCODE_DATAMATRIX ||
         kind->symbology == BARCODE_AZTEC)) {
        // The module size the template gives (px a module) sets the printed size, whatever the box.
        sx = sy = symbol->width * def.pixelSize / kPxPerMm / (maxX - minX);
    } else if (matrix) {
        // Square modules, from the object's top-left corner.
        sx = sy = std::min(frameW / (maxX - minX), frameH / (maxY - minY));
    } else {
        // Linear codes stretch on both axes. Text takes room from the bars only when it needs less
        // than half the height; for example, a 15 mm frame with 4.41 mm of text leaves 10.59 mm of
        // bars.
        const double barsH = textH > 0 && textH < frameH / 2 ? frameH - textH : frameH;
        sx = frameW / (maxX - minX);
        sy = barsH / (maxY - minY);
    }
    const QTransform toBand = frameToBand(rectMm, def.rotation);
    auto place = [&](double x, double y, double w, double h) {
        // The rectangle is normalised because the rotated transforms yield negative widths or
        // heights.
        return toBand.mapRect(QRectF((x - minX) * sx, (y - minY) * sy, w * sx, h * sy)).normalized();
    };

    items.reserve(boxes.size() + 1);
    for (const Box& b : boxes) {
        items.push_back(filled(place(b.x, b.y, b.w, b.h), def.color, ShapeKind::Rectangle));
    }
    for (const zint_vector_hexagon* h = symbol->vector->hexagons; h; h = h->next) {
        // Hexagons print as ellipses at 90% of their diameter, so neighbouring modules keep a gap.
        const double d = h->diameter * 0.9;
        items.push_back(filled(place(h->x - d / 2, h->y - d / 2, d, d), def.color, ShapeKind::Ellipse));
    }
    // The bullseye's rings: outermost first, each a disc in the bars' colour or the background's.
    for (const zint_vector_circle* c = symbol->vector->circles; c; c = c->next) {
        const double d = c->diameter + c->width;
        const QColor color = c->colour ? QColor(Qt::white) : def.color;
        if (c->width > 0) {
            // With a width, the ring becomes an unfilled ellipse on the circle's diameter. Its
            // pen, scaled by sx, covers the band between the inner and outer edges.
            PageItem ring = filled(place(c->x - d / 2, c->y - d / 2, d, d), QColor(), ShapeKind::Ellipse);
            ring.rect = place(c->x - c->diameter / 2, c->y - c->diameter / 2, c->diameter, c->diameter);
            ring.pen.color = color;
            ring.pen.widthMm = c->width * sx;
            items.push_back(std::move(ring));
        } else {
            items.push_back(filled(place(c->x - d / 2, c->y - d / 2, d, d), color, ShapeKind::Ellipse));
        }
    }
    // This is the same half-height test as for barsH, so text appears only where room was left for
    // it, across the full object width at the bottom.
    if (withText && textH < frameH / 2) {
        PageItem text;
        text.kind = PageItem::Kind::Text;
        text.rect = QRectF(rectMm.left(), rectMm.bottom() - textH, rectMm.width(), textH);
        text.text = humanText;
        text.style.font = font;
        text.style.hAlign = HAlign::Center;
        text.style.vAlign = VAlign::Top;
        text.style.wordWrap = false;
        items.push_back(std::move(text));
    }
    return items;
}

} // namespace ruduzav::report

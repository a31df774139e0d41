/*
 * Builds demo seed data: Turkish name, place and report-text pools, plus RTF byte strings in code
 * page 1254 for a report and a doctor's signature block. rtfEscape turns each QString into RTF
 * bytes, and reportRtf and signatureRtf pass all their text through it. Their headers therefore
 * declare the same code page and charset that its \'hh escapes assume. drawSignature paints a
 * seeded scribble, and signatureRtf embeds that QImage as a hex-coded PNG picture.
 */
#include "demo/seeddata.h"

#include "common/textcodec.h"

#include <QBuffer>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>

namespace ruduzav::demo {

const QStringList kFirstNames = {
    QStringLiteral("Ayşe"),    QStringLiteral("Fatma"),   QStringLiteral("Emine"),  QStringLiteral("Hatice"),
    QStringLiteral("Zeynep"),  QStringLiteral("Şükran"),  QStringLiteral("Gülşen"), QStringLiteral("Çiğdem"),
    QStringLiteral("Özlem"),   QStringLiteral("Müge"),    QStringLiteral("İlknur"), QStringLiteral("Işıl"),
    QStringLiteral("Mehmet"),  QStringLiteral("Mustafa"), QStringLiteral("Ahmet"),  QStringLiteral("Ali"),
    QStringLiteral("Hüseyin"), QStringLiteral("İbrahim"), QStringLiteral("İsmail"), QStringLiteral("Oğuz"),
    QStringLiteral("Çağrı"),   QStringLiteral("Gökhan"),  QStringLiteral("Şahin"),  QStringLiteral("Ümit"),
    QStringLiteral("Tuğba"),   QStringLiteral("Duygu"),   QStringLiteral("Barış"),  QStringLiteral("Ilgaz"),
};

const QStringList kSurnames = {
    QStringLiteral("Yılmaz"), QStringLiteral("Kaya"),    QStringLiteral("Demir"),    QStringLiteral("Şahin"),
    QStringLiteral("Çelik"),  QStringLiteral("Yıldız"),  QStringLiteral("Yıldırım"), QStringLiteral("Öztürk"),
    QStringLiteral("Aydın"),  QStringLiteral("Özdemir"), QStringLiteral("Arslan"),   QStringLiteral("Doğan"),
    QStringLiteral("Kılıç"),  QStringLiteral("Aslan"),   QStringLiteral("Çetin"),    QStringLiteral("Kara"),
    QStringLiteral("Koç"),    QStringLiteral("Kurt"),    QStringLiteral("Özkan"),    QStringLiteral("Şimşek"),
    QStringLiteral("Güneş"),  QStringLiteral("Erdoğan"), QStringLiteral("Ağaoğlu"),  QStringLiteral("İnce"),
};

const QStringList kPlaces = {
    QStringLiteral("İstanbul"),  QStringLiteral("Ankara"),    QStringLiteral("İzmir"),     QStringLiteral("Muğla"),
    QStringLiteral("Eskişehir"), QStringLiteral("Çanakkale"), QStringLiteral("Şanlıurfa"), QStringLiteral("Iğdır"),
};

// kMacroscopy and kMicroscopy hold four texts each, while kDiagnoses below holds five.
const QStringList kMacroscopy = {
    QStringLiteral("Formalin içinde gönderilen, 2x1,5x0,8 cm ölçülerinde, kirli beyaz renkte, elastik kıvamlı doku "
                   "parçası. Kesit yüzü homojen görünümde. Tamamı takip edilmiştir."),
    QStringLiteral("Üzeri deri ile örtülü, 3,2x2x1 cm ölçülerinde eliptik eksizyon materyali. Ortasında 0,6 cm "
                   "çaplı, kahverengi, düzensiz sınırlı lezyon izlendi. Cerrahi sınırlar çini mürekkebi ile "
                   "boyandı."),
    QStringLiteral("Toplam 0,8 cm hacminde, çok sayıda, en büyüğü 0,3 cm çaplı, gri-beyaz renkli, yumuşak kıvamlı "
                   "küretaj materyali. Tamamı takip edildi."),
    QStringLiteral("4,5x3x2 cm ölçülerinde safra kesesi. Duvar kalınlığı 0,3 cm. Lümeninde en büyüğü 1,2 cm çaplı "
                   "üç adet sarı-yeşil renkte taş izlendi."),
};

const QStringList kMicroscopy = {
    QStringLiteral("Kesitlerde yüzeyi çok katlı yassı epitel ile örtülü doku izlenmiştir. Epitelde displazi "
                   "saptanmamıştır. Stromada hafif kronik iltihabi hücre infiltrasyonu görülmüştür."),
    QStringLiteral("Kesitlerde dermo-epidermal bileşkede ve dermiste yuvalar oluşturan, sitolojik atipi "
                   "göstermeyen névüs hücreleri izlenmiştir. Cerrahi sınırlar temizdir."),
    QStringLiteral("Proliferatif fazda endometrium. Atipi ve malignite izlenmemiştir."),
    QStringLiteral("Safra kesesi duvarında mukozada ülserasyon, Rokitansky-Aschoff sinüsleri ve transmural kronik "
                   "iltihabi infiltrasyon izlendi. Displazi saptanmadı."),
};

const QStringList kDiagnoses = {
    QStringLiteral("Kronik nonspesifik servisit."),
    QStringLiteral("İntradermal névüs (cerrahi sınırlar temiz)."),
    QStringLiteral("Proliferatif endometrium."),
    QStringLiteral("Kronik kolesistit, kolelitiazis."),
    QStringLiteral("Reaktif lenfoid hiperplazi. Malignite saptanmamıştır."),
};

QByteArray rtfEscape(const QString& text)
{
    QByteArray out;
    // The reserve is only a guess; any escape makes the output longer than the text.
    out.reserve(text.size() + 16);
    // The loop reads encoded at the same position as text, so it relies on one byte per UTF-16
    // code unit, with '?' marking a character the code page lacks.
    const QByteArray encoded = TextCodec::encode1254(text);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        // Backslash and braces are RTF syntax, so they are written escaped.
        if (c == u'\\' || c == u'{' || c == u'}') {
            out.append('\\').append(static_cast<char>(c));
        } else if (c == u'\n') {
            out.append("\\par\r\n");
        } else if (c < 0x80) {
            out.append(static_cast<char>(c));
        } else if (encoded.at(i) != '?') {
            out.append(QByteArray("\\'") + QByteArray::number(static_cast<unsigned char>(encoded.at(i)), 16));
        } else {
            out.append("\\u" + QByteArray::number(static_cast<short>(c)) + "?");
        }
    }
    return out;
}

QByteArray reportRtf(const ReportText& t)
{
    QByteArray rtf;
    rtf.reserve(4096);
    // Code page 1254 and charset 162 must match rtfEscape's encoding. Colour table entry 0 is the
    // default, 1 is navy (used by \cf1 on the heading) and 2 is dark red (used by \cf2 on the
    // diagnosis).
    rtf += "{\\rtf1\\ansi\\ansicpg1254\\deff0\\nouicompat\\deflang1055{\\fonttbl{\\f0\\fnil\\fcharset162 Tahoma;}"
           "{\\f1\\fnil\\fcharset162 Times New Roman;}}\r\n"
           "{\\colortbl ;\\red0\\green0\\blue128;\\red128\\green0\\blue0;}\r\n"
           "{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1 \r\n";
    // Font sizes are in half points: \fs24 is 12 pt for the heading, and \fs17 sets 8.5 pt for
    // what follows.
    rtf += "\\pard\\qc\\cf1\\b\\f0\\fs24 " + rtfEscape(t.heading) + "\\cf0\\b0\\fs17\\par\r\n";
    rtf += "\\pard\\sa100\\b Hasta:\\b0  " + rtfEscape(t.patient) + "\\tab\\b Protokol:\\b0  " + rtfEscape(t.protocol) +
           "\\par\r\n";
    // qMax makes a zero or negative blocks still write one macroscopy/microscopy pair; blocks = 3
    // repeats the same two texts three times.
    for (int block = 0; block < qMax(1, t.blocks); ++block) {
        // \sl276\slmult1 gives 276/240 = 1.15 line spacing, and \fi284 below indents each
        // paragraph's first line by 284 twips.
        rtf += "\\pard\\sa100\\sl276\\slmult1\\b\\ul MAKROSKOP\\'ddK\\ulnone\\b0\\par\r\n";
        rtf += "\\pard\\fi284\\sa100\\qj " + rtfEscape(t.macroscopy) + "\\par\r\n";
        rtf += "\\pard\\sa100\\b\\ul M\\'ddKROSKOP\\'ddK\\ulnone\\b0\\par\r\n";
        rtf += "\\pard\\fi284\\sa100\\qj " + rtfEscape(t.microscopy) + "\\par\r\n";
    }
    rtf += "\\pard\\sa60\\b Bulgular\\b0\\par\r\n";
    // The first row defines borders on the row and on both cells. Cell right edges lie at 3000 and
    // 6500 twips, and trleft-108 cancels trgaph108 so cell text lines up with the paragraph
    // margin.
    rtf += "\\trowd\\trgaph108\\trleft-108\\trbrdrl\\brdrs\\brdrw10 \\trbrdrt\\brdrs\\brdrw10 \\trbrdrr\\brdrs"
           "\\brdrw10 \\trbrdrb\\brdrs\\brdrw10 \\clbrdrl\\brdrw10\\brdrs\\clbrdrt\\brdrw10\\brdrs\\clbrdrr"
           "\\brdrw10\\brdrs\\clbrdrb\\brdrw10\\brdrs \\cellx3000\\clbrdrl\\brdrw10\\brdrs\\clbrdrt\\brdrw10"
           "\\brdrs\\clbrdrr\\brdrw10\\brdrs\\clbrdrb\\brdrw10\\brdrs \\cellx6500\r\n";
    rtf += "\\pard\\intbl\\b \\'d6l\\'e7\\'fc\\b0\\cell\\b De\\'f0er\\b0\\cell\\row\r\n";
    // Later rows repeat only the cell edges, without border words.
    rtf += "\\trowd\\trgaph108\\trleft-108\\cellx3000\\cellx6500\r\n";
    // sizeMm is written as a plain decimal, e.g. 12 gives "12 mm".
    rtf += "\\pard\\intbl Lezyon boyutu\\cell " + QByteArray::number(t.sizeMm) + " mm\\cell\\row\r\n";
    rtf += "\\trowd\\trgaph108\\trleft-108\\cellx3000\\cellx6500\r\n";
    rtf += "\\pard\\intbl Cerrahi s\\'fdn\\'fdr\\cell Temiz\\cell\\row\r\n";
    rtf += "\\pard\\sa100\\b\\ul TANI\\ulnone\\b0\\par\r\n";
    rtf += "\\pard\\sa100\\cf2\\b " + rtfEscape(t.diagnosis) + "\\cf0\\b0\\par\r\n";
    rtf += "\\pard\\sa100\\i Not: Bu rapor elektronik ortamda olu\\'feturulmu\\'fetur.\\i0\\par\r\n";
    // Closes the group opened by {\rtf1.
    rtf += "}\r\n";
    return rtf;
}

QImage drawSignature(const QString& name, int seed)
{
    QImage image(240, 90, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(20, 30, 120), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The multiply wraps in 32 bits, and the same seed always yields the same scribble, e.g. seed
    // 1 starts the generator at 7932.
    QRandomGenerator random(static_cast<quint32>(seed) * 7919u + 13u);
    QPainterPath path(QPointF(15, 60));
    qreal x = 15;
    // Strokes range from 6 to 10; an 11-character name gives 6 + 1 = 7 strokes of 180/7 ≈ 25.7 px
    // each, so x runs from 15 to 195.
    const int strokes = 6 + name.size() % 5;
    for (int i = 0; i < strokes; ++i) {
        const qreal step = 180.0 / strokes;
        // bounded(n) yields 0..n-1, so peaks lie at y 15..49, dips at 55..74 and stroke ends at
        // 40..64. Smaller y is higher in the image.
        const qreal up = 15 + random.bounded(35);
        const qreal down = 55 + random.bounded(20);
        path.cubicTo(x + step * 0.3, up, x + step * 0.6, down, x + step, 40 + random.bounded(25));
        x += step;
    }
    // moveTo starts a separate subpath, so the underline from (30,72) to (215,66) is not joined to
    // the scribble.
    path.moveTo(30, 72);
    path.quadTo(120, 82, 215, 66);
    painter.drawPath(path);
    return image;
}

QByteArray signatureRtf(const QString& name, const QString& title, const QImage& signature)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    signature.save(&buffer, "PNG");
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1254\\deff0\\nouicompat{\\fonttbl{\\f0\\fnil\\fcharset162 Tahoma;}}\r\n"
                     "{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1 \r\n\\pard\\qc ";
    // picw/pich are in pixels, while the goals are in twips at 15 per pixel, so 240×90 px shows as
    // 3600×1350 twips.
    rtf += "{\\pict\\pngblip\\picw" + QByteArray::number(signature.width()) + "\\pich" +
           QByteArray::number(signature.height()) + "\\picwgoal" + QByteArray::number(signature.width() * 15) +
           "\\pichgoal" + QByteArray::number(signature.height() * 15) + "\r\n";
    const QByteArray hex = png.toHex();
    // Hex is split into 128-character lines, which is 64 PNG bytes per line.
    for (qsizetype i = 0; i < hex.size(); i += 128) {
        rtf += hex.mid(i, 128) + "\r\n";
    }
    // Closes the picture group, then writes the name in bold and the title below it.
    rtf += "}\\par\r\n\\b\\f0\\fs18 " + rtfEscape(name) + "\\b0\\par\r\n" + rtfEscape(title) + "\\par\r\n}\r\n";
    return rtf;
}

} // namespace ruduzav::demo

#include "report/engine/xmlscanner.h"

#include "common/error.h"

#include <QString>
#include <cstring>

namespace ruduzav::report {

const QByteArray* XmlElement::attribute(const char* attributeName) const
{
    const qsizetype length = qsizetype(std::strlen(attributeName));
    for (const auto& [key, value] : attributes) {
        if (key.size() == length && qstrnicmp(key.constData(), attributeName, length) == 0) {
            return &value;
        }
    }
    return nullptr;
}

namespace {

[[noreturn]] void fail(const QString& why)
{
    throw Error(QStringLiteral("Rapor şablonu okunamadı: ") + why + u'!');
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool isNameChar(char c)
{
    return !isSpace(c) && c != '=' && c != '>' && c != '/' && c != '<' && c != '"' && c != '\'' && c != '\0';
}

void appendUtf8(QByteArray& out, uint code)
{
    if (code == 0) {
        out += ' '; // the designer writes NUL as a blank
    } else if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        if (code >= 0xD800 && code <= 0xDFFF) {
            code = 0xFFFD;
        }
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else if (code <= 0x10FFFF) {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        appendUtf8(out, 0xFFFD);
    }
}

QByteArray decodeEntities(const char* begin, const char* end)
{
    QByteArray out;
    out.reserve(end - begin);
    for (const char* p = begin; p < end; ++p) {
        if (*p != '&') {
            out += *p;
            continue;
        }
        const char* semi = p + 1;
        while (semi < end && semi - p < 12 && *semi != ';') {
            ++semi;
        }
        if (semi >= end || *semi != ';') {
            out += *p;
            continue;
        }
        const QByteArray name(p + 1, semi - p - 1);
        bool decoded = true;
        if (name.startsWith("#x") || name.startsWith("#X")) {
            bool ok = false;
            const uint code = name.mid(2).toUInt(&ok, 16);
            decoded = ok;
            if (ok) {
                appendUtf8(out, code);
            }
        } else if (name.startsWith('#')) {
            bool ok = false;
            const uint code = name.mid(1).toUInt(&ok, 10);
            decoded = ok;
            if (ok) {
                appendUtf8(out, code);
            }
        } else if (name == "quot") {
            out += '"';
        } else if (name == "amp") {
            out += '&';
        } else if (name == "lt") {
            out += '<';
        } else if (name == "gt") {
            out += '>';
        } else if (name == "apos") {
            out += '\'';
        } else {
            decoded = false;
        }
        if (decoded) {
            p = semi;
        } else {
            out += *p;
        }
    }
    return out;
}

class Parser
{
public:
    Parser(const char* begin, const char* end) : m_p(begin), m_end(end) {}

    XmlDocument run()
    {
        XmlDocument doc;
        if (m_end - m_p >= 3 && std::memcmp(m_p, "\xEF\xBB\xBF", 3) == 0) {
            m_p += 3;
        }
        skipSpace();
        if (m_end - m_p < 5 || std::memcmp(m_p, "<?xml", 5) != 0) {
            fail(QStringLiteral("dosya bir XML şablonu değil"));
        }
        const char* declEnd = find("?>");
        if (!declEnd) {
            fail(QStringLiteral("XML başlığı eksik"));
        }
        const QByteArray decl(m_p, declEnd - m_p);
        doc.hasStandalone = decl.contains("standalone");
        const qsizetype enc = decl.indexOf("encoding=");
        if (enc >= 0 && enc + 10 < decl.size()) {
            const char quote = decl.at(enc + 9);
            const qsizetype close = decl.indexOf(quote, enc + 10);
            if (close > enc) {
                doc.encoding = decl.mid(enc + 10, close - enc - 10).toLower();
            }
        }
        m_p = declEnd + 2;
        skipMisc();
        if (m_p >= m_end || *m_p != '<') {
            fail(QStringLiteral("kök eleman yok"));
        }
        doc.root = parseElement();
        return doc;
    }

private:
    const char* find(const char* needle) const
    {
        const size_t n = std::strlen(needle);
        for (const char* p = m_p; p + n <= m_end; ++p) {
            if (std::memcmp(p, needle, n) == 0) {
                return p;
            }
        }
        return nullptr;
    }

    void skipSpace()
    {
        while (m_p < m_end && isSpace(*m_p)) {
            ++m_p;
        }
    }

    // Comments, processing instructions, DOCTYPE and text between elements.
    void skipMisc()
    {
        for (;;) {
            while (m_p < m_end && *m_p != '<') {
                ++m_p;
            }
            if (m_end - m_p >= 4 && std::memcmp(m_p, "<!--", 4) == 0) {
                const char* close = find("-->");
                if (!close) {
                    fail(QStringLiteral("açıklama kapanmamış"));
                }
                m_p = close + 3;
            } else if (m_end - m_p >= 9 && std::memcmp(m_p, "<![CDATA[", 9) == 0) {
                const char* close = find("]]>");
                if (!close) {
                    fail(QStringLiteral("CDATA kapanmamış"));
                }
                m_p = close + 3;
            } else if (m_end - m_p >= 2 && (m_p[1] == '?' || m_p[1] == '!')) {
                const char* close = find(">");
                if (!close) {
                    fail(QStringLiteral("eleman kapanmamış"));
                }
                m_p = close + 1;
            } else {
                return;
            }
        }
    }

    QByteArray readName()
    {
        const char* start = m_p;
        while (m_p < m_end && isNameChar(*m_p)) {
            ++m_p;
        }
        return QByteArray(start, m_p - start);
    }

    // Reads "<name attr...>" up to and including its end; returns true when it was self-closing.
    bool readStartTag(XmlElement& element)
    {
        ++m_p; // '<'
        element.name = readName();
        if (element.name.isEmpty()) {
            fail(QStringLiteral("eleman adı yok"));
        }
        for (;;) {
            skipSpace();
            if (m_p >= m_end) {
                fail(QStringLiteral("dosya yarıda kesilmiş"));
            }
            if (*m_p == '>') {
                ++m_p;
                return false;
            }
            if (*m_p == '/') {
                ++m_p;
                if (m_p >= m_end || *m_p != '>') {
                    fail(QStringLiteral("eleman sonu bozuk"));
                }
                ++m_p;
                return true;
            }
            QByteArray key = readName();
            if (key.isEmpty()) {
                fail(QStringLiteral("özellik adı bozuk"));
            }
            skipSpace();
            if (m_p >= m_end || *m_p != '=') {
                fail(QStringLiteral("özellik değeri yok"));
            }
            ++m_p;
            skipSpace();
            if (m_p >= m_end || (*m_p != '"' && *m_p != '\'')) {
                fail(QStringLiteral("özellik değeri tırnaksız"));
            }
            const char quote = *m_p++;
            const char* start = m_p;
            const void* close = std::memchr(m_p, quote, size_t(m_end - m_p));
            if (!close) {
                fail(QStringLiteral("dosya yarıda kesilmiş"));
            }
            m_p = static_cast<const char*>(close);
            element.attributes.emplace_back(std::move(key), decodeEntities(start, m_p));
            ++m_p;
        }
    }

    std::unique_ptr<XmlElement> parseElement()
    {
        // Iterative, so that hostile nesting cannot exhaust the stack.
        auto root = std::make_unique<XmlElement>();
        if (readStartTag(*root)) {
            return root;
        }
        std::vector<XmlElement*> open{root.get()};
        while (!open.empty()) {
            skipMisc();
            if (m_p >= m_end) {
                fail(QStringLiteral("dosya yarıda kesilmiş"));
            }
            if (m_end - m_p >= 2 && m_p[1] == '/') {
                m_p += 2;
                const QByteArray name = readName();
                skipSpace();
                if (m_p >= m_end || *m_p != '>') {
                    fail(QStringLiteral("kapanış etiketi bozuk"));
                }
                ++m_p;
                if (name != open.back()->name) {
                    fail(QStringLiteral("kapanış etiketi eşleşmiyor (") + QString::fromLatin1(name) + u')');
                }
                open.pop_back();
                continue;
            }
            auto child = std::make_unique<XmlElement>();
            const bool selfClosing = readStartTag(*child);
            XmlElement* raw = child.get();
            open.back()->children.push_back(std::move(child));
            if (!selfClosing) {
                if (int(open.size()) >= XmlScanner::kMaxDepth) {
                    fail(QStringLiteral("elemanlar çok derin iç içe"));
                }
                open.push_back(raw);
            }
        }
        return root;
    }

    const char* m_p;
    const char* m_end;
};

} // namespace

XmlDocument XmlScanner::parse(const QByteArray& data)
{
    Parser parser(data.constData(), data.constData() + data.size());
    return parser.run();
}

} // namespace ruduzav::report

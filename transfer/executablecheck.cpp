#include "transfer/executablecheck.h"

#include <QFile>

#include <cstring>

namespace ruduzav::update {

namespace {

/// Little-endian fields of a byte block; every read is checked against the block's end.
class Bytes
{
public:
    Bytes(const uchar* data, qint64 size) : m_data(data), m_size(size) {}

    qint64 size() const { return m_size; }
    /// True when [offset, offset + length) lies inside the block (no overflow).
    bool holds(quint64 offset, quint64 length) const
    {
        return offset <= quint64(m_size) && length <= quint64(m_size) - offset;
    }
    quint64 le(quint64 offset, int width) const
    {
        quint64 value = 0;
        for (int i = width - 1; i >= 0; --i) {
            value = (value << 8) | m_data[offset + quint64(i)];
        }
        return value;
    }
    quint16 u16(quint64 offset) const { return quint16(le(offset, 2)); }
    quint32 u32(quint64 offset) const { return quint32(le(offset, 4)); }
    quint64 u64(quint64 offset) const { return le(offset, 8); }
    bool startsWith(const char* magic, int length) const
    {
        return m_size >= length && std::memcmp(m_data, magic, size_t(length)) == 0;
    }
    const uchar* data() const { return m_data; }

private:
    const uchar* m_data;
    qint64 m_size;
};

QString truncated(const QString& part, qint64 size)
{
    return QStringLiteral("indirilen program eksik ya da bozuk: %1 dosyanın sonunu aşıyor (dosya %2 bayt)")
        .arg(part)
        .arg(size);
}

/// Text or a web page rather than a program: the first bytes are printable characters or UTF-8.
bool looksLikeText(const Bytes& bytes)
{
    const qint64 length = qMin<qint64>(bytes.size(), 512);
    for (qint64 i = 0; i < length; ++i) {
        const uchar c = bytes.data()[i];
        if (c < 0x20 && c != '\n' && c != '\r' && c != '\t' && c != '\f') {
            return false;
        }
    }
    return length > 0;
}

QString notAProgram(const Bytes& bytes)
{
    if (looksLikeText(bytes)) {
        return QStringLiteral("indirilen dosya bir program değil, bir metin ya da web sayfası");
    }
    return QStringLiteral("indirilen dosya bir program değil");
}

QString machineName(quint16 machine)
{
    switch (machine) {
    case 3:
        return QStringLiteral("x86");
    case 40:
        return QStringLiteral("ARM");
    case 62:
        return QStringLiteral("x86-64");
    case 183:
        return QStringLiteral("ARM64");
    case 243:
        return QStringLiteral("RISC-V");
    default:
        return QStringLiteral("makine kodu %1").arg(machine);
    }
}

constexpr quint32 PtLoad = 1;
constexpr quint32 PtInterp = 3;
constexpr quint32 ShtNobits = 8;

} // namespace

ElfTarget hostElfTarget()
{
    ElfTarget target;
    target.wide = sizeof(void*) == 8;
#if defined(__x86_64__) || defined(_M_X64)
    target.machine = 62;
#elif defined(__aarch64__)
    target.machine = 183;
#elif defined(__i386__)
    target.machine = 3;
#elif defined(__arm__)
    target.machine = 40;
#elif defined(__riscv)
    target.machine = 243;
#elif defined(__powerpc64__)
    target.machine = 21;
#elif defined(__s390x__)
    target.machine = 22;
#endif
    return target;
}

QString elfProblem(const uchar* data, qint64 size, const ElfTarget& target)
{
    const Bytes file(data, size);
    if (size == 0) {
        return QStringLiteral("indirilen dosya boş");
    }
    if (!file.startsWith("\x7f"
                         "ELF",
                         4)) {
        if (file.startsWith("MZ", 2)) {
            return QStringLiteral("indirilen dosya bir Windows programı, bu bilgisayarda çalışmaz");
        }
        return notAProgram(file);
    }
    if (size < 16) {
        return truncated(QStringLiteral("program başlığı"), size);
    }
    const uchar elfClass = data[4];
    if (data[5] != 1 || data[6] != 1 || (elfClass != 1 && elfClass != 2)) {
        return QStringLiteral("indirilen programın başlığı bozuk ya da bu bilgisayarın bayt sırasına uymuyor");
    }
    const bool wide = elfClass == 2;
    if (wide != target.wide) {
        return QStringLiteral("indirilen program %1 bitlik, bu bilgisayarda %2 bitlik program gerekir")
            .arg(wide ? 64 : 32)
            .arg(target.wide ? 64 : 32);
    }
    const quint64 headerSize = wide ? 64 : 52;
    if (!file.holds(0, headerSize)) {
        return truncated(QStringLiteral("program başlığı"), size);
    }
    const quint16 type = file.u16(16);
    const quint16 machine = file.u16(18);
    if (machine != target.machine) {
        return QStringLiteral("indirilen program başka bir işlemci için (%1), bu bilgisayar %2 program ister")
            .arg(machineName(machine), machineName(target.machine));
    }
    if (file.u32(20) != 1) {
        return QStringLiteral("indirilen programın başlığı bozuk");
    }
    const quint64 phoff = wide ? file.u64(32) : file.u32(28);
    const quint64 shoff = wide ? file.u64(40) : file.u32(32);
    const quint16 ehsize = file.u16(wide ? 52 : 40);
    const quint16 phentsize = file.u16(wide ? 54 : 42);
    const quint16 phnum = file.u16(wide ? 56 : 44);
    const quint16 shentsize = file.u16(wide ? 58 : 46);
    quint64 shnum = file.u16(wide ? 60 : 48);
    const quint64 phentExpected = wide ? 56 : 32;
    const quint64 shentExpected = wide ? 64 : 40;
    if (type != 2 && type != 3) {
        return QStringLiteral("indirilen dosya çalıştırılabilir bir program değil (ELF türü %1)").arg(type);
    }
    if (ehsize != headerSize || phnum == 0 || phentsize != phentExpected ||
        (shoff != 0 && shentsize != shentExpected)) {
        return QStringLiteral("indirilen programın başlığı bozuk");
    }
    if (!file.holds(phoff, quint64(phnum) * phentsize)) {
        return truncated(QStringLiteral("program başlıkları"), size);
    }
    bool interpreter = false;
    for (quint64 i = 0; i < phnum; ++i) {
        const quint64 at = phoff + i * phentsize;
        const quint32 kind = file.u32(at);
        const quint64 offset = wide ? file.u64(at + 8) : file.u32(at + 4);
        const quint64 fileSize = wide ? file.u64(at + 32) : file.u32(at + 16);
        interpreter = interpreter || kind == PtInterp;
        if ((kind == PtLoad || kind == PtInterp) && !file.holds(offset, fileSize)) {
            return truncated(QStringLiteral("%1. yükleme parçası").arg(i + 1), size);
        }
    }
    // A position-independent file without an interpreter is a shared library, which does not start by itself.
    if (type == 3 && !interpreter) {
        return QStringLiteral("indirilen dosya bir kitaplık, program değil");
    }
    if (shoff != 0) {
        if (!file.holds(shoff, shentExpected)) {
            return truncated(QStringLiteral("bölüm tablosu"), size);
        }
        if (shnum == 0) {
            // More sections than the header's field holds: the count is in the first entry.
            shnum = wide ? file.u64(shoff + 32) : file.u32(shoff + 20);
        }
        if (shnum > quint64(size) / shentExpected || !file.holds(shoff, shnum * shentExpected)) {
            return truncated(QStringLiteral("bölüm tablosu"), size);
        }
        for (quint64 i = 0; i < shnum; ++i) {
            const quint64 at = shoff + i * shentExpected;
            const quint32 kind = file.u32(at + 4);
            const quint64 offset = wide ? file.u64(at + 24) : file.u32(at + 16);
            const quint64 sectionSize = wide ? file.u64(at + 32) : file.u32(at + 20);
            if (kind != ShtNobits && kind != 0 && !file.holds(offset, sectionSize)) {
                return truncated(QStringLiteral("%1. bölüm").arg(i), size);
            }
        }
    }
    return {};
}

QString peProblem(const uchar* data, qint64 size)
{
    const Bytes file(data, size);
    if (size == 0) {
        return QStringLiteral("indirilen dosya boş");
    }
    if (!file.startsWith("MZ", 2)) {
        if (file.startsWith("\x7f"
                            "ELF",
                            4)) {
            return QStringLiteral("indirilen dosya bir Linux programı, bu bilgisayarda çalışmaz");
        }
        return notAProgram(file);
    }
    if (!file.holds(0, 64)) {
        return truncated(QStringLiteral("program başlığı"), size);
    }
    const quint64 pe = file.u32(0x3C);
    if (!file.holds(pe, 24)) {
        return truncated(QStringLiteral("PE başlığı"), size);
    }
    if (std::memcmp(data + pe, "PE\0\0", 4) != 0) {
        return QStringLiteral("indirilen dosya bir Windows programı değil (eski bir DOS programı)");
    }
    const quint16 machine = file.u16(pe + 4);
    const quint64 sections = file.u16(pe + 6);
    const quint64 optionalSize = file.u16(pe + 20);
    const quint16 characteristics = file.u16(pe + 22);
    if (machine != 0x8664) {
        return QStringLiteral("indirilen program başka bir işlemci için (Windows makine kodu 0x%1), x86-64 program "
                              "gerekir")
            .arg(machine, 4, 16, QLatin1Char('0'));
    }
    if (!(characteristics & 0x0002)) {
        return QStringLiteral("indirilen dosya çalıştırılabilir bir program değil");
    }
    if (characteristics & 0x2000) {
        return QStringLiteral("indirilen dosya bir kitaplık (DLL), program değil");
    }
    const quint64 optional = pe + 24;
    if (optionalSize < 2 || !file.holds(optional, optionalSize)) {
        return truncated(QStringLiteral("isteğe bağlı başlık"), size);
    }
    const quint16 magic = file.u16(optional);
    if (magic == 0x10B) {
        return QStringLiteral("indirilen program 32 bitlik, bu bilgisayarda 64 bitlik program gerekir");
    }
    if (magic != 0x20B || optionalSize < 112) {
        return QStringLiteral("indirilen programın başlığı bozuk");
    }
    const quint64 sizeOfHeaders = file.u32(optional + 60);
    const quint16 subsystem = file.u16(optional + 68);
    const quint64 directories = file.u32(optional + 108);
    if (subsystem != 2 && subsystem != 3) {
        return QStringLiteral("indirilen dosya masaüstünde çalışan bir program değil (alt sistem %1)").arg(subsystem);
    }
    if (directories > 16 || 112 + directories * 8 > optionalSize) {
        return QStringLiteral("indirilen programın başlığı bozuk");
    }
    const quint64 table = optional + optionalSize;
    if (sections == 0 || sections > 96) {
        return QStringLiteral("indirilen programın bölüm tablosu bozuk");
    }
    if (!file.holds(table, sections * 40) || !file.holds(0, sizeOfHeaders)) {
        return truncated(QStringLiteral("bölüm tablosu"), size);
    }
    if (table + sections * 40 > sizeOfHeaders) {
        return QStringLiteral("indirilen programın bölüm tablosu başlıklarla uyuşmuyor");
    }
    for (quint64 i = 0; i < sections; ++i) {
        const quint64 at = table + i * 40;
        const quint64 rawSize = file.u32(at + 16);
        const quint64 rawOffset = file.u32(at + 20);
        if (rawSize != 0 && !file.holds(rawOffset, rawSize)) {
            const QByteArray name(reinterpret_cast<const char*>(data + at), 8);
            return truncated(QStringLiteral("'%1' bölümü").arg(QString::fromLatin1(name.constData()).trimmed()), size);
        }
    }
    // A program that keeps its symbols (as MinGW builds do unless stripped) ends in the symbol table and its
    // string table, which begins with its own length: a file cut there runs but is not what was published.
    const quint64 symbols = file.u32(pe + 12);
    const quint64 symbolCount = file.u32(pe + 16);
    if (symbols != 0 && symbolCount != 0) {
        const quint64 strings = symbols + symbolCount * 18;
        if (!file.holds(symbols, symbolCount * 18) || !file.holds(strings, 4) ||
            !file.holds(strings, file.u32(strings))) {
            return truncated(QStringLiteral("sembol tablosu"), size);
        }
    }
    // The certificate table is the one directory whose position is a file offset.
    if (directories > 4) {
        const quint64 certificates = file.u32(optional + 112 + 4 * 8);
        const quint64 certificatesSize = file.u32(optional + 112 + 4 * 8 + 4);
        if (certificatesSize != 0 && !file.holds(certificates, certificatesSize)) {
            return truncated(QStringLiteral("imza tablosu"), size);
        }
    }
    return {};
}

QString executableProblem(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QStringLiteral("indirilen dosya okunamadı (%1)").arg(file.errorString());
    }
    const qint64 size = file.size();
    QByteArray copy;
    const uchar* data = size > 0 ? file.map(0, size) : nullptr;
    if (!data && size > 0) {
        copy = file.readAll();
        if (copy.size() != size) {
            return QStringLiteral("indirilen dosya okunamadı (%1)").arg(file.errorString());
        }
        data = reinterpret_cast<const uchar*>(copy.constData());
    }
    static const uchar nothing = 0;
#ifdef Q_OS_WIN
    return peProblem(data ? data : &nothing, size);
#else
    return elfProblem(data ? data : &nothing, size, hostElfTarget());
#endif
}

} // namespace ruduzav::update

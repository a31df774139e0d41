#include "report/script/stringlist.h"

#include "report/script/functions.h"
#include "report/script/host.h"
#include "report/script/values.h"

#include "common/turkishcase.h"

#include <QCollator>
#include <algorithm>

namespace ruduzav::script {

namespace {

/// Lines a step of work covers when an operation walks or moves many lines.
constexpr qint64 kLinesPerStep = 64;
/// Lines a step covers when each is compared in the user's collation (slower than moving a line).
constexpr qint64 kComparesPerStep = 8;
/// Longest text Text or CommaText may build.
constexpr qsizetype kMaxText = 1 << 20;

const QCollator& collator()
{
    // The user's collation, as the designer's lists compare their lines. One for every thread: comparing is
    // read-only once the collator is set up (done here), and a thread_local object with a destructor
    // crashes a MinGW-built program when its thread ends.
    static const QCollator shared = [] {
        QCollator c;
        c.setCaseSensitivity(Qt::CaseSensitive);
        c.compare(QStringLiteral("a"), QStringLiteral("b"));
        return c;
    }();
    return shared;
}

QStringList splitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            lines << text.mid(start, i - start);
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') {
                ++i;
            }
            start = i + 1;
        }
    }
    if (start < text.size()) {
        lines << text.mid(start);
    }
    return lines;
}

} // namespace

StringList::StringList(std::shared_ptr<qint64> counter) : m_counter(std::move(counter)), m_bytes(kObjectBytes)
{
    *m_counter += m_bytes;
}

StringList::~StringList()
{
    *m_counter = std::max<qint64>(0, *m_counter - m_bytes);
}

qint64 StringList::lineBytes(const QString& s)
{
    return kSlotBytes + qint64(s.size()) * 2;
}

void StringList::change(qint64 delta, ListCost& cost)
{
    if (delta > 0) {
        cost.hold(delta);
    }
    m_bytes += delta;
    *m_counter = std::max<qint64>(0, *m_counter + delta);
}

int StringList::compare(const QString& a, const QString& b) const
{
    if (m_caseSensitive) {
        return collator().compare(a, b);
    }
    // Case folded by the Turkish rules on every platform: Windows' collation folds İ and ı its own way.
    return collator().compare(turkishLower(a), turkishLower(b));
}

qsizetype StringList::search(const QString& s, bool* found, ListCost& cost) const
{
    qsizetype low = 0;
    qsizetype high = m_lines.size() - 1;
    *found = false;
    cost.charge(1);
    while (low <= high) {
        const qsizetype mid = (low + high) / 2;
        const int c = compare(m_lines.at(mid), s);
        if (c < 0) {
            low = mid + 1;
        } else {
            high = mid - 1;
            if (c == 0) {
                *found = true;
                low = mid; // the first of equal lines
                if (m_duplicates != 1) {
                    break;
                }
            }
        }
    }
    return low;
}

qint64 StringList::indexOf(const QString& s, ListCost& cost) const
{
    if (m_sorted) {
        bool found = false;
        const qsizetype at = search(s, &found, cost);
        return found ? at : -1;
    }
    cost.charge(m_lines.size() / kComparesPerStep);
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        if (compare(m_lines.at(i), s) == 0) {
            return i;
        }
    }
    return -1;
}

void StringList::insertAt(qsizetype at, const QString& s, const QVariant& object, ListCost& cost)
{
    cost.charge(1 + (m_lines.size() - at) / (kLinesPerStep * 16));
    change(lineBytes(s), cost);
    m_lines.insert(at, s);
    m_objects.insert(at, object);
}

void StringList::removeAt(qsizetype at, ListCost& cost)
{
    cost.charge(1 + (m_lines.size() - at) / (kLinesPerStep * 16));
    change(-lineBytes(m_lines.at(at)), cost);
    m_lines.removeAt(at);
    m_objects.removeAt(at);
}

QVariant StringList::keptObject(const QVariant& object)
{
    if (isList(object)) {
        return QVariant::fromValue(ListLink{object.value<ListRef>().list});
    }
    if (object.isNull() || isObject(object) || object.typeId() == QMetaType::LongLong ||
        object.typeId() == QMetaType::Int) {
        return object.isNull() ? QVariant() : object;
    }
    double number = 0;
    if (!isStructured(object) && object.typeId() != QMetaType::QString && Values::toNumber(object, &number) &&
        number == double(qint64(number))) {
        return qint64(number);
    }
    throw Failure(QStringLiteral("satıra yalnız nesne ya da sayı bağlanabilir"));
}

QVariant StringList::readObject(const QVariant& kept)
{
    if (kept.metaType() == QMetaType::fromType<ListLink>()) {
        std::shared_ptr<StringList> list = kept.value<ListLink>().list.lock();
        if (!list || list->m_freed) {
            return {};
        }
        return QVariant::fromValue(ListRef{std::move(list)});
    }
    return kept;
}

bool StringList::find(const QString& s, qint64* index, ListCost& cost)
{
    if (m_freed) {
        throw Failure(QStringLiteral("liste serbest bırakılmış"));
    }
    if (m_sorted) {
        bool found = false;
        *index = search(s, &found, cost);
        return found;
    }
    const qint64 at = indexOf(s, cost);
    *index = at < 0 ? m_lines.size() : at;
    return at >= 0;
}

bool StringList::knows(const QString& key, bool indexed)
{
    static const char* const plain[] = {"COUNT",  "TEXT",       "COMMATEXT",     "DELIMITEDTEXT", "DELIMITER",
                                        "SORTED", "DUPLICATES", "CASESENSITIVE", "CAPACITY"};
    static const char* const withIndex[] = {"STRINGS", "NAMES", "VALUES", "VALUEFROMINDEX", "OBJECTS"};
    const auto has = [&key](const auto& names) {
        return std::any_of(std::begin(names), std::end(names),
                           [&key](const char* n) { return key == QLatin1String(n); });
    };
    return indexed ? has(withIndex) : has(plain);
}

bool StringList::hasMethod(const QString& key)
{
    static const char* const methods[] = {
        "ADD",          "APPEND",     "INSERT",         "DELETE",       "CLEAR",         "INDEXOF",
        "INDEXOFNAME",  "SORT",       "EXCHANGE",       "MOVE",         "ADDSTRINGS",    "ASSIGN",
        "FREE",         "DESTROY",    "ADDOBJECT",      "INSERTOBJECT", "INDEXOFOBJECT", "FIND",
        "LOADFROMFILE", "SAVETOFILE", "LOADFROMSTREAM", "SAVETOSTREAM", "BEGINUPDATE",   "ENDUPDATE"};
    for (const char* name : methods) {
        if (key == QLatin1String(name)) {
            return true;
        }
    }
    return false;
}

qint64 StringList::add(const QString& s, const QVariant& object, ListCost& cost)
{
    if (!m_sorted) {
        insertAt(m_lines.size(), s, object, cost);
        return m_lines.size() - 1;
    }
    bool found = false;
    const qsizetype at = search(s, &found, cost);
    if (found && m_duplicates == 0) {
        return at; // dupIgnore: the line is there already
    }
    if (found && m_duplicates == 2) {
        throw Failure(QStringLiteral("listede aynı satır var: ") + s.left(40));
    }
    insertAt(at, s, object, cost);
    return at;
}

void StringList::setLines(const QStringList& lines, ListCost& cost, const QVariantList& objects)
{
    qint64 current = 0;
    for (const QString& line : m_lines) {
        current += lineBytes(line);
    }
    cost.charge((m_lines.size() + lines.size()) / kLinesPerStep);
    change(-current, cost);
    m_lines.clear();
    m_objects.clear();
    if (m_sorted) {
        for (qsizetype i = 0; i < lines.size(); ++i) {
            add(lines.at(i), objects.value(i), cost);
        }
        return;
    }
    qint64 bytes = 0;
    for (const QString& line : lines) {
        bytes += lineBytes(line);
    }
    change(bytes, cost);
    m_lines = lines;
    m_objects = objects.size() == lines.size() ? objects : QVariantList(lines.size());
}

void StringList::sort(ListCost& cost)
{
    const qint64 n = m_lines.size();
    qint64 log = 1;
    while ((qint64(1) << log) < n) {
        ++log;
    }
    cost.charge(n * log / kComparesPerStep);
    std::vector<qsizetype> order(size_t(m_lines.size()));
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        order[size_t(i)] = i;
    }
    std::stable_sort(order.begin(), order.end(),
                     [this](qsizetype a, qsizetype b) { return compare(m_lines.at(a), m_lines.at(b)) < 0; });
    QStringList lines;
    QVariantList objects;
    lines.reserve(m_lines.size());
    objects.reserve(m_lines.size());
    for (qsizetype i : order) {
        lines << m_lines.at(i);
        objects << m_objects.at(i);
    }
    m_lines = std::move(lines);
    m_objects = std::move(objects); // each line keeps its object
}

qsizetype StringList::checkedIndex(const QVariant& value, qsizetype size) const
{
    const qint64 i = Functions::toInteger(value);
    if (i < 0 || i >= size) {
        throw Failure(QStringLiteral("liste dizini sınır dışında (%1)").arg(i));
    }
    return qsizetype(i);
}

QString StringList::text(ListCost& cost) const
{
    cost.charge(m_lines.size() / kLinesPerStep);
    qsizetype size = 0;
    for (const QString& line : m_lines) {
        size += line.size() + 2;
        if (size > kMaxText) {
            throw Failure(QStringLiteral("metin çok uzun"));
        }
    }
    QString text;
    text.reserve(size);
    for (const QString& line : m_lines) {
        text += line;
        text += QLatin1String("\r\n");
    }
    return text;
}

// Lines with the delimiter, a space or a quote are quoted; "" stands for a quote inside.
QString StringList::delimited(QChar delimiter, ListCost& cost) const
{
    cost.charge(m_lines.size() / kLinesPerStep);
    QString text;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const QString& line = m_lines.at(i);
        if (i > 0) {
            text += delimiter;
        }
        const bool quote = line.isEmpty() || line.contains(delimiter) || line.contains(u'"') ||
                           std::any_of(line.cbegin(), line.cend(), [](QChar c) { return c <= u' '; });
        if (quote) {
            text += u'"' + QString(line).replace(QLatin1String("\""), QLatin1String("\"\"")) + u'"';
        } else {
            text += line;
        }
        if (text.size() > kMaxText) {
            throw Failure(QStringLiteral("metin çok uzun"));
        }
    }
    return text;
}

// The delimiter and blanks separate items; a quoted item keeps its blanks and delimiters.
QStringList StringList::parseDelimited(const QString& text, QChar delimiter) const
{
    QStringList items;
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto blank = [](QChar c) { return c <= u' '; };
    while (i < n && blank(text.at(i))) {
        ++i;
    }
    while (i < n) {
        QString item;
        if (text.at(i) == u'"') {
            ++i;
            while (i < n) {
                if (text.at(i) == u'"') {
                    if (i + 1 < n && text.at(i + 1) == u'"') {
                        item += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text.at(i++);
            }
        } else {
            while (i < n && text.at(i) != delimiter && !blank(text.at(i))) {
                item += text.at(i++);
            }
        }
        items << item;
        while (i < n && blank(text.at(i))) {
            ++i;
        }
        if (i < n && text.at(i) == delimiter) {
            ++i;
            while (i < n && blank(text.at(i))) {
                ++i;
            }
            if (i >= n) {
                items << QString();
            }
        }
    }
    return items;
}

void StringList::release()
{
    m_freed = true;
    m_lines.clear();
    m_objects.clear();
    *m_counter = std::max<qint64>(0, *m_counter - (m_bytes - kObjectBytes));
    m_bytes = kObjectBytes;
}

bool StringList::property(const QString& key, const std::vector<QVariant>& index, QVariant* get, const QVariant* set,
                          ListCost& cost)
{
    if (m_freed) {
        throw Failure(QStringLiteral("liste serbest bırakılmış"));
    }
    const bool indexed = index.size() == 1;
    if (!index.empty() && !indexed) {
        return false;
    }
    if (key == QLatin1String("COUNT") && !indexed && !set) {
        *get = qint64(m_lines.size());
    } else if ((key == QLatin1String("STRINGS") || key.isEmpty()) && indexed) {
        const qsizetype i = checkedIndex(index[0], m_lines.size());
        if (!set) {
            *get = m_lines.at(i);
            return true;
        }
        if (m_sorted) {
            throw Failure(QStringLiteral("sıralı listede satır değiştirilemez"));
        }
        const QString line = Functions::toText(*set);
        change(lineBytes(line) - lineBytes(m_lines.at(i)), cost);
        m_lines[i] = line;
    } else if (key == QLatin1String("TEXT") && !indexed) {
        set ? setLines(splitLines(Functions::toText(*set)), cost) : void(*get = text(cost));
    } else if ((key == QLatin1String("COMMATEXT") || key == QLatin1String("DELIMITEDTEXT")) && !indexed) {
        const QChar delimiter = key == QLatin1String("COMMATEXT") ? QChar(u',') : m_delimiter;
        set ? setLines(parseDelimited(Functions::toText(*set), delimiter), cost)
            : void(*get = delimited(delimiter, cost));
    } else if (key == QLatin1String("DELIMITER") && !indexed) {
        if (set) {
            const QString d = Functions::toText(*set);
            if (d.size() != 1) {
                throw Failure(QStringLiteral("ayraç tek karakter olmalı"));
            }
            m_delimiter = d.at(0);
        } else {
            *get = QString(m_delimiter);
        }
    } else if (key == QLatin1String("SORTED") && !indexed) {
        if (!set) {
            *get = m_sorted;
            return true;
        }
        const bool sorted = Values::truthy(*set);
        if (sorted && !m_sorted) {
            sort(cost);
        }
        m_sorted = sorted;
    } else if (key == QLatin1String("DUPLICATES") && !indexed) {
        if (!set) {
            *get = qint64(m_duplicates);
            return true;
        }
        const qint64 value = Functions::toInteger(*set);
        if (value < 0 || value > 2) {
            throw Failure(QStringLiteral("geçersiz değer: %1").arg(value));
        }
        m_duplicates = int(value);
    } else if (key == QLatin1String("CASESENSITIVE") && !indexed) {
        if (!set) {
            *get = m_caseSensitive;
            return true;
        }
        m_caseSensitive = Values::truthy(*set);
        if (m_sorted) {
            sort(cost);
        }
    } else if (key == QLatin1String("NAMES") && indexed && !set) {
        const QString& line = m_lines.at(checkedIndex(index[0], m_lines.size()));
        const qsizetype eq = line.indexOf(u'=');
        *get = eq < 0 ? QString() : line.left(eq);
    } else if (key == QLatin1String("VALUEFROMINDEX") && indexed && !set) {
        const QString& line = m_lines.at(checkedIndex(index[0], m_lines.size()));
        const qsizetype eq = line.indexOf(u'=');
        *get = eq < 0 ? QString() : line.mid(eq + 1);
    } else if (key == QLatin1String("VALUES") && indexed) {
        const QString name = Functions::toText(index[0]);
        QVariant found;
        call(QStringLiteral("INDEXOFNAME"), {name}, &found, cost);
        const qint64 at = found.toLongLong();
        if (!set) {
            *get = at < 0 ? QString() : m_lines.at(at).mid(m_lines.at(at).indexOf(u'=') + 1);
            return true;
        }
        const QString value = Functions::toText(*set);
        if (at >= 0) {
            const QVariant object = m_objects.at(at);
            removeAt(qsizetype(at), cost);
            if (!value.isEmpty()) {
                insertAt(qsizetype(at), name + u'=' + value, object, cost);
            }
        } else if (!value.isEmpty()) {
            add(name + u'=' + value, QVariant(), cost);
        }
    } else if (key == QLatin1String("OBJECTS") && indexed) {
        const qsizetype i = checkedIndex(index[0], m_lines.size());
        set ? void(m_objects[i] = keptObject(*set)) : void(*get = readObject(m_objects.at(i)));
    } else if (key == QLatin1String("CAPACITY") && !indexed) {
        if (!set) {
            *get = qint64(m_lines.size());
        }
    } else {
        return false;
    }
    return true;
}

bool StringList::call(const QString& key, const std::vector<QVariant>& arguments, QVariant* result, ListCost& cost)
{
    if (key == QLatin1String("FREE") || key == QLatin1String("DESTROY")) {
        if (!arguments.empty()) {
            return false;
        }
        release();
        return true;
    }
    if (m_freed) {
        throw Failure(QStringLiteral("liste serbest bırakılmış"));
    }
    const size_t argc = arguments.size();
    if ((key == QLatin1String("ADD") || key == QLatin1String("APPEND")) && argc == 1) {
        const qint64 at = add(Functions::toText(arguments[0]), QVariant(), cost);
        if (key == QLatin1String("ADD")) {
            *result = at;
        }
    } else if (key == QLatin1String("ADDOBJECT") && argc == 2) {
        *result = add(Functions::toText(arguments[0]), keptObject(arguments[1]), cost);
    } else if ((key == QLatin1String("INSERT") && argc == 2) || (key == QLatin1String("INSERTOBJECT") && argc == 3)) {
        if (m_sorted) {
            throw Failure(QStringLiteral("sıralı listeye Insert yapılamaz"));
        }
        insertAt(checkedIndex(arguments[0], m_lines.size() + 1), Functions::toText(arguments[1]),
                 argc == 3 ? keptObject(arguments[2]) : QVariant(), cost);
    } else if (key == QLatin1String("INDEXOFOBJECT") && argc == 1) {
        cost.charge(m_lines.size() / kLinesPerStep);
        *result = qint64(-1);
        const QVariant wanted = keptObject(arguments[0]);
        for (qsizetype i = 0; i < m_objects.size() && !wanted.isNull(); ++i) {
            const QVariant& kept = m_objects.at(i);
            const bool same = isObject(wanted)
                                  ? isObject(kept) && kept.value<ObjectRef>().id == wanted.value<ObjectRef>().id &&
                                        kept.value<ObjectRef>().path == wanted.value<ObjectRef>().path
                              : wanted.metaType() == QMetaType::fromType<ListLink>()
                                  ? kept.metaType() == wanted.metaType() &&
                                        !kept.value<ListLink>().list.owner_before(wanted.value<ListLink>().list) &&
                                        !wanted.value<ListLink>().list.owner_before(kept.value<ListLink>().list)
                                  : kept.typeId() == QMetaType::LongLong && kept.toLongLong() == wanted.toLongLong();
            if (same) {
                *result = qint64(i);
                break;
            }
        }
    } else if ((key == QLatin1String("BEGINUPDATE") || key == QLatin1String("ENDUPDATE")) && argc == 0) {
        // nothing is drawn while a script fills a list
    } else if (key == QLatin1String("DELETE") && argc == 1) {
        removeAt(checkedIndex(arguments[0], m_lines.size()), cost);
    } else if (key == QLatin1String("CLEAR") && argc == 0) {
        setLines({}, cost);
    } else if (key == QLatin1String("INDEXOF") && argc == 1) {
        *result = indexOf(Functions::toText(arguments[0]), cost);
    } else if (key == QLatin1String("INDEXOFNAME") && argc == 1) {
        const QString name = Functions::toText(arguments[0]);
        cost.charge(m_lines.size() / kComparesPerStep);
        *result = qint64(-1);
        for (qsizetype i = 0; i < m_lines.size(); ++i) {
            const qsizetype eq = m_lines.at(i).indexOf(u'=');
            if (eq >= 0 && compare(m_lines.at(i).left(eq), name) == 0) {
                *result = qint64(i);
                break;
            }
        }
    } else if (key == QLatin1String("SORT") && argc == 0) {
        sort(cost);
    } else if (key == QLatin1String("EXCHANGE") && argc == 2) {
        if (m_sorted) {
            throw Failure(QStringLiteral("sıralı listede satır değiştirilemez"));
        }
        const qsizetype a = checkedIndex(arguments[0], m_lines.size());
        const qsizetype b = checkedIndex(arguments[1], m_lines.size());
        m_lines.swapItemsAt(a, b);
        m_objects.swapItemsAt(a, b);
    } else if (key == QLatin1String("MOVE") && argc == 2) {
        if (m_sorted) {
            throw Failure(QStringLiteral("sıralı listede satır değiştirilemez"));
        }
        const qsizetype from = checkedIndex(arguments[0], m_lines.size());
        const qsizetype to = checkedIndex(arguments[1], m_lines.size());
        cost.charge(1 + m_lines.size() / (kLinesPerStep * 16));
        m_lines.move(from, to);
        m_objects.move(from, to);
    } else if ((key == QLatin1String("ADDSTRINGS") || key == QLatin1String("ASSIGN")) && argc == 1) {
        if (!isList(arguments[0])) {
            throw Failure(QStringLiteral("liste bekleniyordu"));
        }
        const std::shared_ptr<StringList> other = arguments[0].value<ListRef>().list;
        if (!other || other->m_freed) {
            throw Failure(QStringLiteral("liste serbest bırakılmış"));
        }
        const QStringList lines = other->m_lines; // the list may be added to itself
        const QVariantList objects = other->m_objects;
        if (key == QLatin1String("ASSIGN")) {
            setLines({}, cost);
        }
        cost.charge(lines.size() / kLinesPerStep);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            add(lines.at(i), objects.value(i), cost);
        }
    } else if (key == QLatin1String("LOADFROMFILE") || key == QLatin1String("SAVETOFILE") ||
               key == QLatin1String("LOADFROMSTREAM") || key == QLatin1String("SAVETOSTREAM")) {
        throw Failure(QStringLiteral("betikler dosyalara erişemez"));
    } else {
        return false;
    }
    return true;
}

} // namespace ruduzav::script

#include "report/script/interpreter.h"

#include "report/script/functions.h"
#include "report/script/lexer.h"
#include "report/script/values.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace ruduzav::script {

namespace {

/// C++ recursion the evaluation may use (statements, expressions and calls together). Measured at about
/// 0.55 KB of stack a level in a release build (Interpreter::deepestStackBytes()), so the deepest run takes
/// about 350 KB: a wide margin below the 1 MB a Windows main thread has.
constexpr int kMaxNesting = 640;
/// Longest text a script may build by concatenation.
constexpr qsizetype kMaxText = 1 << 20;

const QHash<QString, QVariant>& constants()
{
    static const QHash<QString, QVariant> table = [] {
        QHash<QString, QVariant> t;
        t.insert(QStringLiteral("TRUE"), true);
        t.insert(QStringLiteral("FALSE"), false);
        t.insert(QStringLiteral("NIL"), QVariant());
        t.insert(QStringLiteral("NULL"), QVariant());
        t.insert(QStringLiteral("UNASSIGNED"), QVariant());
        // colours as the designer stores them: 0x00BBGGRR
        const std::pair<const char*, qint64> colors[] = {
            {"CLBLACK", 0x000000},         {"CLMAROON", 0x000080},      {"CLGREEN", 0x008000},
            {"CLOLIVE", 0x008080},         {"CLNAVY", 0x800000},        {"CLPURPLE", 0x800080},
            {"CLTEAL", 0x808000},          {"CLGRAY", 0x808080},        {"CLGREY", 0x808080},
            {"CLSILVER", 0xC0C0C0},        {"CLRED", 0x0000FF},         {"CLLIME", 0x00FF00},
            {"CLYELLOW", 0x00FFFF},        {"CLBLUE", 0xFF0000},        {"CLFUCHSIA", 0xFF00FF},
            {"CLAQUA", 0xFFFF00},          {"CLWHITE", 0xFFFFFF},       {"CLLTGRAY", 0xC0C0C0},
            {"CLDKGRAY", 0x808080},        {"CLMONEYGREEN", 0xC0DCC0},  {"CLSKYBLUE", 0xF0CAA6},
            {"CLCREAM", 0xF0FBFF},         {"CLMEDGRAY", 0xA4A0A0},     {"CLNONE", 0x1FFFFFFF},
            {"CLTRANSPARENT", 0x1FFFFFFF}, {"CLWINDOWTEXT", -16777208}, {"CLWINDOW", -16777211},
            {"CLBTNFACE", -16777201}};
        for (const auto& [name, value] : colors) {
            t.insert(QLatin1String(name), value);
        }
        const std::pair<const char*, qint64> enums[] = {
            // font styles and frame sides are bit masks, so [fsBold, fsItalic] and ftLeft + ftTop both work
            {"FSBOLD", 1},        {"FSITALIC", 2},       {"FSUNDERLINE", 4},  {"FSSTRIKEOUT", 8}, {"FTLEFT", 1},
            {"FTRIGHT", 2},       {"FTTOP", 4},          {"FTBOTTOM", 8},     {"HALEFT", 0},      {"HARIGHT", 1},
            {"HACENTER", 2},      {"HABLOCK", 3},        {"VATOP", 0},        {"VABOTTOM", 1},    {"VACENTER", 2},
            {"SMDONTSTRETCH", 0}, {"SMACTUALHEIGHT", 1}, {"SMMAXHEIGHT", 2},  {"FSSOLID", 0},     {"FSDASH", 1},
            {"FSDOT", 2},         {"FSDASHDOT", 3},      {"FSDASHDOTDOT", 4}, {"FSDOUBLE", 5},    {"RFREPLACEALL", 1},
            {"RFIGNORECASE", 2},  {"DUPIGNORE", 0},      {"DUPACCEPT", 1},    {"DUPERROR", 2}};
        for (const auto& [name, value] : enums) {
            t.insert(QLatin1String(name), value);
        }
        t.insert(QStringLiteral("CRLF"), QStringLiteral("\r\n"));
        return t;
    }();
    return table;
}

bool isTypeCast(const QString& key)
{
    static const char* const classes[] = {
        "TFRXMEMOVIEW",    "TFRXCOMPONENT",       "TFRXVIEW",          "TFRXBAND",          "TFRXMASTERDATA",
        "TFRXDATABAND",    "TFRXPICTUREVIEW",     "TFRXRICHVIEW",      "TFRXLINEVIEW",      "TFRXSHAPEVIEW",
        "TFRXSYSMEMOVIEW", "TFRXREPORTCOMPONENT", "TFRXPAGE",          "TFRXREPORTPAGE",    "TOBJECT",
        "TCOMPONENT",      "TFRXDETAILDATA",      "TFRXHEADER",        "TFRXFOOTER",        "TFRXCHILD",
        "TFRXGROUPHEADER", "TFRXGROUPFOOTER",     "TSTRINGLIST",       "TSTRINGS",          "TFRXPAGEHEADER",
        "TFRXPAGEFOOTER",  "TFRXREPORTTITLE",     "TFRXREPORTSUMMARY", "TFRXCUSTOMMEMOVIEW"};
    for (const char* c : classes) {
        if (key == QLatin1String(c)) {
            return true;
        }
    }
    return false;
}

bool isAggregate(const QString& key)
{
    return key == QLatin1String("SUM") || key == QLatin1String("COUNT") || key == QLatin1String("AVG") ||
           key == QLatin1String("MIN") || key == QLatin1String("MAX");
}

bool isText(const QVariant& v)
{
    return v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray || v.typeId() == QMetaType::QChar;
}

bool isBool(const QVariant& v)
{
    return v.typeId() == QMetaType::Bool;
}

// Exact integer arithmetic while it fits; the floating result otherwise.
QVariant integerOp(Node::Op op, qint64 a, qint64 b)
{
    qint64 r = 0;
    bool overflow = false;
    switch (op) {
    case Node::Op::Add:
        overflow = __builtin_add_overflow(a, b, &r);
        break;
    case Node::Op::Sub:
        overflow = __builtin_sub_overflow(a, b, &r);
        break;
    case Node::Op::Mul:
        overflow = __builtin_mul_overflow(a, b, &r);
        break;
    default:
        break;
    }
    if (overflow) {
        const double x = double(a);
        const double y = double(b);
        return op == Node::Op::Add ? x + y : op == Node::Op::Sub ? x - y : x * y;
    }
    return r;
}

bool emptyValue(const QVariant& v)
{
    return v.isNull() || (isArray(v) && static_cast<const ArrayValue*>(v.constData())->items().isEmpty());
}

int compareValues(const QVariant& a, const QVariant& b)
{
    if (isStructured(a) || isStructured(b)) {
        // lists are the same list or not; an empty dynamic array is nil
        if (isList(a) && isList(b)) {
            return a.value<ListRef>().list == b.value<ListRef>().list ? 0 : 1;
        }
        if (isArray(a) && isArray(b) && static_cast<const ArrayValue*>(a.constData())->shared &&
            static_cast<const ArrayValue*>(a.constData())->shared ==
                static_cast<const ArrayValue*>(b.constData())->shared) {
            return 0; // the same dynamic array
        }
        return emptyValue(a) && emptyValue(b) ? 0 : 1;
    }
    if (isObject(a) || isObject(b)) {
        const ObjectRef x = a.value<ObjectRef>();
        const ObjectRef y = b.value<ObjectRef>();
        return isObject(a) && isObject(b) && x.id == y.id && x.path == y.path ? 0 : 1;
    }
    if (isBool(a) && isBool(b)) {
        return int(a.toBool()) - int(b.toBool());
    }
    const bool aNum = Values::isNumeric(a) || isBool(a);
    const bool bNum = Values::isNumeric(b) || isBool(b);
    double x = 0;
    double y = 0;
    if ((Values::isDate(a) || Values::isDate(b)) && !isText(a) && !isText(b)) {
        x = a.isNull() ? 0 : Functions::toNumber(a);
        y = b.isNull() ? 0 : Functions::toNumber(b);
        return x < y ? -1 : x > y ? 1 : 0;
    }
    if ((aNum || bNum) && Values::toNumber(a.isNull() ? QVariant(0.0) : a, &x) &&
        Values::toNumber(b.isNull() ? QVariant(0.0) : b, &y)) {
        return x < y ? -1 : x > y ? 1 : 0;
    }
    const int c = Functions::toText(a).compare(Functions::toText(b));
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

qint64 bits(const QVariant& v)
{
    if (v.typeId() == QMetaType::QVariantList) {
        qint64 mask = 0;
        for (const QVariant& item : v.toList()) {
            mask |= Functions::toInteger(item);
        }
        return mask;
    }
    return Functions::toInteger(v);
}

// Dotted text of a chain of names ("hastaraporu.ADI", "ds."F""); empty when the chain holds anything else.
QString dotted(const Node& node, const Node** root)
{
    if (node.kind == Node::Kind::Name) {
        *root = &node;
        return node.text;
    }
    if (node.kind == Node::Kind::Member) {
        const QString base = dotted(*node.kids[0], root);
        return base.isEmpty() ? QString() : base + u'.' + node.text;
    }
    return {};
}

} // namespace

struct Interpreter::Abort
{
    QString message;
    int line = 0;
    bool fatal = false;
    QString routine;
};

class Interpreter::Nesting
{
public:
    explicit Nesting(Interpreter& i) : m_i(i)
    {
        const auto here = reinterpret_cast<std::uintptr_t>(this);
        if (m_i.m_stackTop == 0 || here > m_i.m_stackTop) {
            m_i.m_stackTop = here;
        }
        m_i.m_deepestStack = std::max<qint64>(m_i.m_deepestStack, qint64(m_i.m_stackTop - here));
        if (++m_i.m_nesting > kMaxNesting) {
            --m_i.m_nesting;
            throw Abort{QStringLiteral("çok derin özyineleme"), m_i.m_line, true, m_i.routineName()};
        }
    }
    ~Nesting() { --m_i.m_nesting; }

private:
    Interpreter& m_i;
};

Interpreter::Interpreter(NameResolver* names, ObjectHost* host) : m_names(names), m_host(host) {}

int Interpreter::maxNesting()
{
    return kMaxNesting;
}

bool Interpreter::constant(const QString& key, QVariant* value)
{
    const auto& table = constants();
    const auto it = table.constFind(key);
    if (it == table.constEnd()) {
        return false;
    }
    *value = it.value();
    return true;
}

QString Interpreter::routineName() const
{
    return !m_frames.empty() && m_frames.back().routine ? m_frames.back().routine->name : QStringLiteral("ana blok");
}

void Interpreter::fail(const QString& message) const
{
    throw Abort{message, m_line, false, routineName()};
}

void Interpreter::step()
{
    if (++m_steps > m_limits.steps) {
        throw Abort{QStringLiteral("adım sınırı aşıldı"), m_line, true, routineName()};
    }
    if ((m_steps & 63) == 0 || m_outOfTime) {
        checkClock();
    }
}

void Interpreter::checkClock()
{
    if (!m_reportClock.isValid()) {
        m_reportClock.start();
    }
    if (m_outOfTime || m_reportClock.elapsed() > m_limits.reportMs) {
        m_outOfTime = true;
        throw Abort{QStringLiteral("rapor için betik süresi (%1 sn) doldu").arg(m_limits.reportMs / 1000.0), m_line,
                    true, routineName()};
    }
}

void Interpreter::startReport()
{
    m_reportClock.start();
    m_outOfTime = false;
}

void Interpreter::charge(qint64 steps)
{
    m_steps += std::max<qint64>(0, steps);
    if (m_steps > m_limits.steps) {
        throw Abort{QStringLiteral("adım sınırı aşıldı"), m_line, true, routineName()};
    }
    checkClock();
}

qint64 Interpreter::textBytes(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
        return qint64(value.toString().size()) * 2;
    case QMetaType::QByteArray:
        return value.toByteArray().size();
    default:
        if (isArray(value)) {
            return static_cast<const ArrayValue*>(value.constData())->bytes();
        }
        if (isRecord(value)) {
            return static_cast<const RecordValue*>(value.constData())->bytes;
        }
        return 0;
    }
}

class Interpreter::Cost : public ListCost
{
public:
    explicit Cost(Interpreter& i) : m_i(i) {}
    void charge(qint64 steps) override
    {
        if (steps > 0) {
            m_i.charge(steps);
        }
    }
    void hold(qint64 bytes) override { m_i.checkRoom(bytes); }

private:
    Interpreter& m_i;
};

void Interpreter::outOfMemory() const
{
    throw Abort{QStringLiteral("betiğin bellek sınırı (%1 MB) aşıldı").arg(m_limits.bytes >> 20), m_line, true,
                routineName()};
}

void Interpreter::checkRoom(qint64 bytes) const
{
    if (bytes > 0 && heldBytes() + bytes > m_limits.bytes) {
        outOfMemory();
    }
}

QVariant Interpreter::make(const TypePtr& shape, const QString& type)
{
    if (!shape || shape->kind == TypeShape::Kind::Simple) {
        return initial(shape ? shape->name : type);
    }
    if (shape->kind == TypeShape::Kind::Record) {
        RecordValue record;
        record.type = shape;
        checkRoom(qint64(shape->fieldTypes.size()) * kSlotBytes);
        for (const TypePtr& field : shape->fieldTypes) {
            const QVariant value = make(field, QString());
            record.bytes += kSlotBytes + textBytes(value);
            record.fields << value;
        }
        return QVariant::fromValue(record);
    }
    ArrayValue array;
    array.dynamic = shape->dynamic;
    array.element = shape->element;
    if (!shape->dynamic) {
        const qint64 low = Functions::toInteger(eval(*shape->low));
        const qint64 high = Functions::toInteger(eval(*shape->high));
        if (high < low - 1 || high - low >= std::numeric_limits<qint32>::max()) {
            fail(QStringLiteral("dizi sınırları geçersiz: %1..%2").arg(low).arg(high));
        }
        array.low = low;
        const qint64 count = high - low + 1;
        checkRoom(count * kSlotBytes);
        const QVariant first = make(shape->element, QString());
        const qint64 each = kSlotBytes + textBytes(first);
        checkRoom(count * each);
        charge(count / 64);
        array.own = QVariantList(qsizetype(count), first);
        array.ownBytes = count * each;
    }
    return QVariant::fromValue(array);
}

// A value for a slot of a declared type: simple types convert, arrays and records must be such values (a set
// literal [1, 2, 3] makes an array).
QVariant Interpreter::convertTo(const TypePtr& shape, const QString& type, const QVariant& value)
{
    if (!shape || shape->kind == TypeShape::Kind::Simple) {
        if (isArray(value) || isRecord(value)) {
            return detached(value, 0); // a Variant holds its own copy, as the dialect's variant arrays do
        }
        return convert(shape ? shape->name : type, value);
    }
    if (shape->kind == TypeShape::Kind::Record) {
        if (isRecord(value) &&
            static_cast<const RecordValue*>(value.constData())->type->fieldKeys == shape->fieldKeys) {
            return value;
        }
        throw Failure(QStringLiteral("kayıt bekleniyordu"));
    }
    if (isArray(value)) {
        const auto* array = static_cast<const ArrayValue*>(value.constData());
        if (array->dynamic && !shape->dynamic) {
            throw Failure(QStringLiteral("dizi türü uyuşmuyor")); // a dynamic array into a static one
        }
        if (!sameShape(array->element, shape->element)) {
            throw Failure(QStringLiteral("dizi türü uyuşmuyor"));
        }
        if (!array->dynamic && shape->dynamic) {
            // a static array given where an open array is asked for (a parameter): its elements from 0
            ArrayValue copy;
            copy.dynamic = true;
            copy.element = shape->element;
            if (!array->own.isEmpty()) {
                checkRoom(array->ownBytes);
                copy.shared = std::make_shared<ArrayItems>(m_listBytes);
                copy.shared->items = array->own;
                copy.shared->add(array->ownBytes);
            }
            return QVariant::fromValue(copy);
        }
        return value;
    }
    if (value.isNull() && shape->dynamic) {
        return make(shape, QString());
    }
    if (value.typeId() == QMetaType::QVariantList) {
        ArrayValue array;
        array.dynamic = shape->dynamic;
        array.element = shape->element;
        array.low = shape->dynamic ? 0 : Functions::toInteger(eval(*shape->low));
        const QVariantList items = value.toList();
        checkRoom(qint64(items.size()) * kSlotBytes);
        QVariantList converted;
        qint64 bytes = 0;
        for (const QVariant& item : items) {
            const QVariant element = convertTo(shape->element, QString(), item);
            bytes += kSlotBytes + textBytes(element);
            converted << element;
        }
        checkRoom(bytes);
        if (shape->dynamic) {
            if (!converted.isEmpty()) {
                array.shared = std::make_shared<ArrayItems>(m_listBytes);
                array.shared->items = std::move(converted);
                array.shared->add(bytes);
            }
        } else {
            array.own = std::move(converted);
            array.ownBytes = bytes;
        }
        return QVariant::fromValue(array);
    }
    throw Failure(QStringLiteral("dizi bekleniyordu"));
}

// Arrays of the same kind: static or dynamic, of the same elements (simple types convert into each other).
bool Interpreter::sameShape(const TypePtr& a, const TypePtr& b)
{
    const bool simpleA = !a || a->kind == TypeShape::Kind::Simple;
    const bool simpleB = !b || b->kind == TypeShape::Kind::Simple;
    if (simpleA || simpleB) {
        return simpleA && simpleB;
    }
    if (a->kind != b->kind) {
        return false;
    }
    if (a->kind == TypeShape::Kind::Record) {
        return a->fieldKeys == b->fieldKeys;
    }
    return a->dynamic == b->dynamic && sameShape(a->element, b->element);
}

// A copy of an array or record for a Variant to hold: dynamic arrays in it get elements of their own, so that
// nothing a Variant holds is shared and no array can come to hold itself. Values nested deeper than a template
// ever needs are refused, so that a script building them in a loop stops with a reason.
QVariant Interpreter::detached(const QVariant& value, int depth)
{
    constexpr int kMaxValueDepth = 32;
    if (depth > kMaxValueDepth) {
        fail(QStringLiteral("iç içe dizi ya da kayıt çok derin"));
    }
    if (isRecord(value)) {
        const auto* record = static_cast<const RecordValue*>(value.constData());
        if (!std::any_of(record->fields.cbegin(), record->fields.cend(),
                         [](const QVariant& f) { return isArray(f) || isRecord(f); })) {
            return value;
        }
        RecordValue copy = *record;
        charge(copy.fields.size() / 64);
        for (QVariant& field : copy.fields) {
            if (isArray(field) || isRecord(field)) {
                field = detached(field, depth + 1);
            }
        }
        return QVariant::fromValue(copy);
    }
    if (!isArray(value)) {
        return value;
    }
    const auto* array = static_cast<const ArrayValue*>(value.constData());
    const QVariantList& items = array->items();
    const bool nested =
        std::any_of(items.cbegin(), items.cend(), [](const QVariant& i) { return isArray(i) || isRecord(i); });
    charge(items.size() / 64);
    if (!array->dynamic && !nested) {
        return value;
    }
    ArrayValue copy = *array;
    QVariantList elements = items;
    if (nested) {
        for (QVariant& element : elements) {
            if (isArray(element) || isRecord(element)) {
                element = detached(element, depth + 1);
            }
        }
    }
    if (array->dynamic) {
        copy.shared.reset();
        if (!elements.isEmpty()) {
            qint64 bytes = 0;
            for (const QVariant& element : elements) {
                bytes += kSlotBytes + textBytes(element);
            }
            checkRoom(bytes);
            copy.shared = std::make_shared<ArrayItems>(m_listBytes);
            copy.shared->items = std::move(elements);
            copy.shared->add(bytes);
        }
    } else {
        copy.own = std::move(elements);
    }
    return QVariant::fromValue(copy);
}

QVariant Interpreter::newList()
{
    checkRoom(kObjectBytes);
    return QVariant::fromValue(ListRef{std::make_shared<StringList>(m_listBytes)});
}

StringList& Interpreter::listOf(const QVariant& value, bool write)
{
    StringList* list = static_cast<const ListRef*>(value.constData())->list.get();
    if (!list) {
        fail(QStringLiteral("liste yok"));
    }
    if (write && list->counter() != m_listBytes) {
        fail(QStringLiteral("liste yalnız betikte değiştirilebilir"));
    }
    return *list;
}

bool Interpreter::isListClass(const Node& node)
{
    if (node.kind != Node::Kind::Name) {
        return false;
    }
    const QString key = node.key.isEmpty() ? identifierKey(node.text) : node.key;
    return (key == QLatin1String("TSTRINGLIST") || key == QLatin1String("TSTRINGS")) && !slot(key);
}

// Fields of records and properties of string lists.
bool Interpreter::structuredMember(const QVariant& base, const QString& member, const std::vector<QVariant>& index,
                                   QVariant* get, const QVariant* set)
{
    const QString key = identifierKey(member);
    if (isRecord(base) && !set && index.empty()) {
        const auto* record = static_cast<const RecordValue*>(base.constData());
        const int field = record->field(key);
        if (field < 0) {
            fail(QStringLiteral("bilinmeyen alan: ") + member);
        }
        *get = record->fields.at(field);
        return true;
    }
    if (isList(base)) {
        Cost cost(*this);
        return listOf(base, set != nullptr).property(key, index, get, set, cost);
    }
    return false;
}

QVariant Interpreter::indexed(const QVariant& value, const std::vector<QVariant>& index, const Node& where)
{
    QVariant v = value;
    for (size_t k = 0; k < index.size(); ++k) {
        if (isArray(v)) {
            const auto* array = static_cast<const ArrayValue*>(v.constData());
            const qint64 at = Functions::toInteger(index[k]);
            if (at < array->low || at - array->low >= array->items().size()) {
                m_line = where.line;
                fail(QStringLiteral("dizi dizini sınır dışında: %1").arg(at));
            }
            const QVariant next = array->items().at(qsizetype(at - array->low));
            v = next;
        } else if (isList(v) && k + 1 == index.size()) {
            QVariant line;
            structuredMember(v, QString(), {index[k]}, &line, nullptr);
            return line;
        } else if (isText(v) && k + 1 == index.size()) {
            const QString text = v.toString();
            const qint64 i = Functions::toInteger(index[k]);
            if (i < 1 || i > text.size()) {
                fail(QStringLiteral("dizin sınır dışında"));
            }
            return QString(text.at(qsizetype(i - 1)));
        } else {
            fail(QStringLiteral("dizinlenemeyen ifade"));
        }
    }
    return v;
}

bool Interpreter::assignInPlace(const Node& target, const QVariant& value)
{
    std::vector<const Node*> chain;
    const Node* root = &target;
    while (root->kind == Node::Kind::Index || root->kind == Node::Kind::Member) {
        chain.push_back(root);
        root = root->kids[0].get();
    }
    if (root->kind != Node::Kind::Name || chain.empty()) {
        return false;
    }
    Place place;
    if (!locate(*root, &place) || !isStructured(peek(place))) {
        return false;
    }
    std::reverse(chain.begin(), chain.end());
    std::vector<std::vector<QVariant>> indexes(chain.size());
    for (size_t i = 0; i < chain.size(); ++i) {
        if (chain[i]->kind == Node::Kind::Index) {
            indexes[i] = arguments(*chain[i]);
        }
    }
    m_line = target.line;
    // the index expressions may have run routines: find the place again
    if (!locate(*root, &place) || !isStructured(peek(place))) {
        return false;
    }
    Target held;
    reach(place, &held);
    if (held.isConst) {
        fail(QStringLiteral("sabite atama yapılamaz: ") + root->text);
    }
    QVariant* cur = held.value;
    TypePtr shape = held.shape;
    QString type = held.type;
    std::vector<qint64*> containers = held.containers;
    ArrayItems* shared = held.shared;
    QVariant leaf = value;
    size_t step = 0;
    for (; step < chain.size(); ++step) {
        const Node& n = *chain[step];
        if (n.kind == Node::Kind::Member) {
            if (!isRecord(*cur)) {
                break;
            }
            auto* record = static_cast<RecordValue*>(cur->data());
            const int field = record->field(identifierKey(n.text));
            if (field < 0) {
                fail(QStringLiteral("bilinmeyen alan: ") + n.text);
            }
            containers.push_back(&record->bytes);
            shape = record->type->fieldTypes[size_t(field)];
            type = QString();
            cur = &record->fields[field];
            continue;
        }
        std::vector<QVariant>& keys = indexes[step];
        size_t k = 0;
        for (; k < keys.size() && isArray(*cur); ++k) {
            const qint64 at = Functions::toInteger(keys[k]);
            const auto* peeked = static_cast<const ArrayValue*>(cur->constData());
            if (at < peeked->low || at - peeked->low >= peeked->items().size()) {
                fail(QStringLiteral("dizi dizini sınır dışında: %1").arg(at));
            }
            auto* array = static_cast<ArrayValue*>(cur->data());
            if (array->dynamic) {
                containers.clear(); // the elements count their own bytes
                shared = array->shared.get();
            } else {
                containers.push_back(&array->ownBytes);
            }
            shape = array->element;
            type = QString();
            cur = &array->items()[qsizetype(at - array->low)];
        }
        if (k < keys.size()) {
            keys.erase(keys.begin(), keys.begin() + qsizetype(k)); // what is left applies to *cur
            break;
        }
    }
    if (step < chain.size()) {
        const Node& n = *chain[step];
        const size_t left = chain.size() - step;
        const bool memberThenIndex =
            n.kind == Node::Kind::Member && left == 2 && chain[step + 1]->kind == Node::Kind::Index;
        if (left == 1 || memberThenIndex) {
            const QString member = n.kind == Node::Kind::Member ? n.text : QString();
            const std::vector<QVariant> index =
                memberThenIndex ? indexes[step + 1]
                                : (n.kind == Node::Kind::Index ? indexes[step] : std::vector<QVariant>{});
            if (isList(*cur)) {
                if (!structuredMember(*cur, member, index, nullptr, &value)) {
                    fail(QStringLiteral("bilinmeyen özellik: ") + (member.isEmpty() ? QStringLiteral("[]") : member));
                }
                return true;
            }
            if (step > 0 && isObject(*cur) && m_host && !member.isEmpty()) {
                if (!m_host->setMember(cur->value<ObjectRef>(), member, index, value)) {
                    fail(QStringLiteral("bilinmeyen özellik: ") + member);
                }
                return true;
            }
            if (step > 0 && isText(*cur) && n.kind == Node::Kind::Index && index.size() == 1) {
                QString text = cur->toString();
                const qint64 i = Functions::toInteger(index[0]);
                const QString c = Functions::toText(value);
                if (i < 1 || i > text.size() || c.size() != 1) {
                    fail(QStringLiteral("dizin sınır dışında"));
                }
                text[qsizetype(i - 1)] = c.at(0);
                leaf = text;
                step = chain.size();
            }
        }
        if (step < chain.size()) {
            if (step == 0) {
                return false; // not a structure: objects and texts go the usual way
            }
            fail(QStringLiteral("atanamayan ifade"));
        }
    }
    Target leafPlace;
    leafPlace.value = cur;
    leafPlace.shape = shape;
    leafPlace.type = type;
    leafPlace.containers = std::move(containers);
    leafPlace.shared = shared;
    store(leafPlace, leaf);
    return true;
}

// Gives a dynamic array elements of its own (SetLength does, as in the dialect), made or copied.
void Interpreter::unique(ArrayValue& array)
{
    if (!array.dynamic) {
        return;
    }
    if (!array.shared) {
        array.shared = std::make_shared<ArrayItems>(m_listBytes);
        return;
    }
    if (array.shared.use_count() == 1) {
        return;
    }
    const ArrayItems& from = *array.shared;
    checkRoom(from.bytes);
    charge(from.items.size() / 64);
    auto copy = std::make_shared<ArrayItems>(m_listBytes);
    copy->items = from.items;
    copy->add(from.bytes);
    array.shared = std::move(copy);
}

void Interpreter::resize(ArrayValue& array, const std::vector<qint64>& sizes, size_t level, qint64* delta)
{
    unique(array);
    QVariantList& items = array.items();
    const qint64 size = sizes[level];
    const qint64 old = items.size();
    const bool deeper = level + 1 < sizes.size();
    qint64 change = 0;
    if (deeper) {
        for (qsizetype i = 0; i < std::min(old, size); ++i) {
            if (isArray(items[i])) {
                resize(*static_cast<ArrayValue*>(items[i].data()), sizes, level + 1, &change);
            }
        }
    }
    if (size < old) {
        for (qsizetype i = qsizetype(size); i < qsizetype(old); ++i) {
            change -= kSlotBytes + textBytes(items.at(i));
        }
        items.resize(qsizetype(size));
    } else if (size > old) {
        checkRoom((size - old) * kSlotBytes);
        QVariant first = make(array.element, QString());
        const bool eachOwn = deeper && isArray(first) && static_cast<const ArrayValue*>(first.constData())->dynamic;
        if (deeper && isArray(first)) {
            qint64 ignored = 0;
            resize(*static_cast<ArrayValue*>(first.data()), sizes, level + 1, &ignored);
        }
        const qint64 each = kSlotBytes + textBytes(first);
        checkRoom((size - old) * each + change);
        charge((size - old) / 64);
        if (size - old > old) {
            items.reserve(qsizetype(size)); // growing by one keeps the list's own amortised growth
        }
        for (qint64 i = old; i < size; ++i) {
            if (eachOwn && i > old) {
                // every row of SetLength(t, n, m) is an array of its own
                QVariant row = make(array.element, QString());
                qint64 ignored = 0;
                resize(*static_cast<ArrayValue*>(row.data()), sizes, level + 1, &ignored);
                items.append(row);
            } else {
                items.append(first);
            }
        }
        change += (size - old) * each;
    }
    if (array.dynamic) {
        array.shared->add(change);
    } else {
        array.ownBytes += change;
        *delta += change;
    }
}

// SetLength(a, n [, m ...]) on a dynamic array (in place) or a text.
void Interpreter::setLength(const Node& target, const std::vector<qint64>& sizes)
{
    for (qint64 size : sizes) {
        if (size < 0 || size > std::numeric_limits<qint32>::max()) {
            fail(QStringLiteral("geçersiz uzunluk: %1").arg(size));
        }
    }
    QVariant current = eval(target);
    if (!isArray(current)) {
        if (sizes.size() != 1 || !(isText(current) || current.isNull())) {
            fail(QStringLiteral("SetLength: dizi ya da metin bekleniyordu"));
        }
        QString text = current.toString();
        if (sizes[0] > kMaxText) {
            fail(QStringLiteral("metin çok uzun"));
        }
        text.resize(qsizetype(sizes[0]), u' ');
        assign(target, text);
        return;
    }
    if (!static_cast<const ArrayValue*>(current.constData())->dynamic) {
        fail(QStringLiteral("SetLength yalnız dinamik dizilerde kullanılır"));
    }
    current = QVariant(); // a copy held here would make the resize copy the whole array
    // Resized where it is held, so that growing an array element by element takes linear time.
    std::vector<const Node*> chain;
    const Node* root = &target;
    while (root->kind == Node::Kind::Index || root->kind == Node::Kind::Member) {
        chain.push_back(root);
        root = root->kids[0].get();
    }
    if (root->kind != Node::Kind::Name) {
        fail(QStringLiteral("atanamayan ifade"));
    }
    std::reverse(chain.begin(), chain.end());
    std::vector<std::vector<QVariant>> indexes(chain.size());
    for (size_t i = 0; i < chain.size(); ++i) {
        if (chain[i]->kind == Node::Kind::Index) {
            indexes[i] = arguments(*chain[i]);
        }
    }
    Place place;
    if (!locate(*root, &place)) {
        fail(QStringLiteral("atanamayan ifade"));
    }
    Target held;
    reach(place, &held);
    if (held.isConst) {
        fail(QStringLiteral("atanamayan ifade"));
    }
    QVariant* cur = held.value;
    std::vector<qint64*> containers = held.containers;
    ArrayItems* shared = held.shared;
    for (size_t step = 0; step < chain.size(); ++step) {
        if (chain[step]->kind == Node::Kind::Member && isRecord(*cur)) {
            auto* record = static_cast<RecordValue*>(cur->data());
            const int field = record->field(identifierKey(chain[step]->text));
            if (field < 0) {
                fail(QStringLiteral("bilinmeyen alan: ") + chain[step]->text);
            }
            containers.push_back(&record->bytes);
            cur = &record->fields[field];
            continue;
        }
        for (const QVariant& key : indexes[step]) {
            if (!isArray(*cur)) {
                fail(QStringLiteral("atanamayan ifade"));
            }
            const qint64 at = Functions::toInteger(key);
            const auto* peeked = static_cast<const ArrayValue*>(cur->constData());
            if (at < peeked->low || at - peeked->low >= peeked->items().size()) {
                fail(QStringLiteral("dizi dizini sınır dışında: %1").arg(at));
            }
            auto* array = static_cast<ArrayValue*>(cur->data());
            if (array->dynamic) {
                containers.clear();
                shared = array->shared.get();
            } else {
                containers.push_back(&array->ownBytes);
            }
            cur = &array->items()[qsizetype(at - array->low)];
        }
    }
    if (!isArray(*cur)) {
        fail(QStringLiteral("atanamayan ifade"));
    }
    qint64 delta = 0;
    resize(*static_cast<ArrayValue*>(cur->data()), sizes, 0, &delta);
    for (qint64* bytes : containers) {
        *bytes += delta;
    }
    if (shared) {
        shared->add(delta);
    } else {
        m_slotBytes = std::max<qint64>(0, m_slotBytes + delta);
    }
}

Interpreter::Place Interpreter::scopePlace(size_t scope) const
{
    const WithScope& w = m_frames.back().with[scope];
    if (w.placed) {
        return w.place;
    }
    Place place;
    place.scope = int(scope);
    return place;
}

const QVariant& Interpreter::peek(const Place& place)
{
    const QVariant* cur = nullptr;
    if (place.scope >= 0) {
        cur = &m_frames.back().with[size_t(place.scope)].value;
    } else {
        const Slot* s = slot(place.rootKey);
        if (!s) {
            fail(QStringLiteral("bilinmeyen ad: ") + place.rootKey);
        }
        cur = &s->value;
    }
    for (const PathStep& step : place.steps) {
        if (step.field >= 0) {
            const auto* record = isRecord(*cur) ? static_cast<const RecordValue*>(cur->constData()) : nullptr;
            if (!record || step.field >= record->fields.size()) {
                fail(QStringLiteral("kayıt bekleniyordu"));
            }
            cur = &record->fields.at(step.field);
            continue;
        }
        const auto* array = isArray(*cur) ? static_cast<const ArrayValue*>(cur->constData()) : nullptr;
        if (!array) {
            fail(QStringLiteral("dizi bekleniyordu"));
        }
        if (step.index < array->low || step.index - array->low >= array->items().size()) {
            fail(QStringLiteral("dizi dizini sınır dışında: %1").arg(step.index));
        }
        cur = &array->items().at(qsizetype(step.index - array->low));
    }
    return *cur;
}

void Interpreter::reach(const Place& place, Target* target)
{
    if (place.scope >= 0) {
        target->value = &m_frames.back().with[size_t(place.scope)].value;
    } else {
        Slot* s = slot(place.rootKey);
        if (!s) {
            fail(QStringLiteral("bilinmeyen ad: ") + place.rootKey);
        }
        target->value = &s->value;
        target->shape = s->shape;
        target->type = s->type;
        target->isConst = s->isConst;
    }
    for (const PathStep& step : place.steps) {
        QVariant* cur = target->value;
        if (step.field >= 0) {
            if (!isRecord(*cur) || step.field >= static_cast<const RecordValue*>(cur->constData())->fields.size()) {
                fail(QStringLiteral("kayıt bekleniyordu"));
            }
            auto* record = static_cast<RecordValue*>(cur->data());
            target->containers.push_back(&record->bytes);
            target->shape = record->type->fieldTypes[size_t(step.field)];
            target->type.clear();
            target->value = &record->fields[step.field];
            continue;
        }
        if (!isArray(*cur)) {
            fail(QStringLiteral("dizi bekleniyordu"));
        }
        const auto* peeked = static_cast<const ArrayValue*>(cur->constData());
        if (step.index < peeked->low || step.index - peeked->low >= peeked->items().size()) {
            fail(QStringLiteral("dizi dizini sınır dışında: %1").arg(step.index));
        }
        auto* array = static_cast<ArrayValue*>(cur->data());
        if (array->dynamic) {
            target->containers.clear(); // the elements count their own bytes
            target->shared = array->shared.get();
        } else {
            target->containers.push_back(&array->ownBytes);
        }
        target->shape = array->element;
        target->type.clear();
        target->value = &array->items()[qsizetype(step.index - array->low)];
    }
}

void Interpreter::store(const Target& target, const QVariant& value)
{
    if (target.isConst) {
        fail(QStringLiteral("sabite atama yapılamaz"));
    }
    QVariant converted = convertTo(target.shape, target.type, value);
    const qint64 delta = textBytes(converted) - textBytes(*target.value);
    checkRoom(delta);
    *target.value = std::move(converted);
    for (qint64* bytes : target.containers) {
        *bytes += delta;
    }
    if (target.shared) {
        target.shared->add(delta);
    } else {
        m_slotBytes = std::max<qint64>(0, m_slotBytes + delta);
    }
}

bool Interpreter::locate(const Node& expression, Place* place)
{
    switch (expression.kind) {
    case Node::Kind::Name: {
        const QString key = expression.key.isEmpty() ? identifierKey(expression.text) : expression.key;
        if (!m_frames.empty()) {
            for (size_t i = m_frames.back().with.size(); i-- > 0;) {
                const WithScope& w = m_frames.back().with[i];
                if (w.kind == WithScope::Kind::Record) {
                    Place inner = scopePlace(i);
                    const QVariant& record = peek(inner);
                    const int field =
                        isRecord(record) ? static_cast<const RecordValue*>(record.constData())->field(key) : -1;
                    if (field >= 0) {
                        inner.steps.push_back({field, 0});
                        *place = std::move(inner);
                        return true;
                    }
                } else if (w.kind == WithScope::Kind::List) {
                    if (StringList::knows(key)) {
                        return false;
                    }
                } else if (m_host) {
                    const ObjectRef object = w.value.value<ObjectRef>();
                    QVariant ignored;
                    if (m_host->getMember(object, expression.text, {}, &ignored)) {
                        return false;
                    }
                }
            }
        }
        if (!slot(key)) {
            return false;
        }
        *place = Place();
        place->rootKey = key;
        return true;
    }
    case Node::Kind::Member: {
        if (!locate(*expression.kids[0], place)) {
            return false;
        }
        const QVariant& base = peek(*place);
        if (!isRecord(base)) {
            return false;
        }
        const int field = static_cast<const RecordValue*>(base.constData())->field(identifierKey(expression.text));
        if (field < 0) {
            m_line = expression.line;
            fail(QStringLiteral("bilinmeyen alan: ") + expression.text);
        }
        place->steps.push_back({field, 0});
        return true;
    }
    case Node::Kind::Index: {
        const std::vector<QVariant> index = arguments(expression);
        if (!locate(*expression.kids[0], place)) {
            return false;
        }
        for (const QVariant& at : index) {
            if (!isArray(peek(*place))) {
                return false;
            }
            place->steps.push_back({-1, Functions::toInteger(at)});
            peek(*place); // inside the array
        }
        return true;
    }
    default:
        return false;
    }
}

// with <expression> do: a record is opened where it is held (a variable, a field, an element), so that its
// fields are read and written there; a report object or a string list is opened as it is.
void Interpreter::enterWith(const Node& expression)
{
    m_line = expression.line;
    WithScope scope;
    Place place;
    QVariant value;
    if (locate(expression, &place)) {
        value = peek(place);
        if (isRecord(value)) {
            scope.kind = WithScope::Kind::Record;
            scope.placed = true;
            scope.place = std::move(place);
            m_frames.back().with.push_back(std::move(scope));
            return;
        }
    } else {
        value = eval(expression);
    }
    m_line = expression.line;
    if (isRecord(value)) {
        scope.kind = WithScope::Kind::Record; // a function's result: held by the statement itself
        holdSlot(QVariant(), value);
    } else if (isList(value)) {
        scope.kind = WithScope::Kind::List;
    } else if (isObject(value) && m_host) {
        scope.kind = WithScope::Kind::Object;
    } else if (value.isNull()) {
        fail(QStringLiteral("with: nesne atanmamış (nil)"));
    } else {
        fail(QStringLiteral("with: nesne ya da kayıt bekleniyordu"));
    }
    scope.value = std::move(value);
    m_frames.back().with.push_back(std::move(scope));
}

bool Interpreter::withMember(const Node& name, const std::vector<QVariant>& index, QVariant* get, const QVariant* set)
{
    if (m_frames.empty()) {
        return false;
    }
    const QString key = name.key.isEmpty() ? identifierKey(name.text) : name.key;
    for (size_t i = m_frames.back().with.size(); i-- > 0;) {
        const WithScope& w = m_frames.back().with[i];
        switch (w.kind) {
        case WithScope::Kind::Object: {
            const ObjectRef object = w.value.value<ObjectRef>();
            if (set ? m_host->setMember(object, name.text, index, *set)
                    : m_host->getMember(object, name.text, index, get)) {
                return true;
            }
            break;
        }
        case WithScope::Kind::List: {
            if (!StringList::knows(key, !index.empty())) {
                break;
            }
            const QVariant list = w.value;
            m_line = name.line;
            if (!structuredMember(list, name.text, index, get, set)) {
                fail(QStringLiteral("bilinmeyen özellik: ") + name.text);
            }
            return true;
        }
        case WithScope::Kind::Record: {
            if (!index.empty()) {
                break; // a field's element: read or written through the field's place
            }
            Place inner = scopePlace(i);
            const QVariant& record = peek(inner);
            const int field = isRecord(record) ? static_cast<const RecordValue*>(record.constData())->field(key) : -1;
            if (field < 0) {
                break;
            }
            if (get) {
                *get = static_cast<const RecordValue*>(record.constData())->fields.at(field);
                return true;
            }
            inner.steps.push_back({field, 0});
            Target target;
            reach(inner, &target);
            try {
                store(target, *set);
            } catch (const Failure& f) {
                fail(name.text + QStringLiteral(": ") + f.message());
            }
            return true;
        }
        }
    }
    return false;
}

bool Interpreter::withListCall(const QString& key, const Node& name, const Node* call, QVariant* result)
{
    if (m_frames.empty() || !StringList::hasMethod(key)) {
        return false;
    }
    const auto& scopes = m_frames.back().with;
    for (size_t i = scopes.size(); i-- > 0;) {
        if (scopes[i].kind == WithScope::Kind::List) {
            const QVariant list = scopes[i].value;
            m_line = name.line;
            *result = callListMethod(list, name.text, call, 1);
            return true;
        }
    }
    return false;
}

bool Interpreter::withObjectCall(const Node& name, const std::vector<QVariant>& arguments, QVariant* result)
{
    if (m_frames.empty() || !m_host) {
        return false;
    }
    for (size_t i = m_frames.back().with.size(); i-- > 0;) {
        const WithScope& w = m_frames.back().with[i];
        if (w.kind != WithScope::Kind::Object) {
            continue;
        }
        const ObjectRef object = w.value.value<ObjectRef>();
        if (m_host->callMethod(object, name.text, arguments, result)) {
            return true;
        }
    }
    return false;
}

// list.Method(arguments): Find gives the line's index back through its second argument.
QVariant Interpreter::callListMethod(const QVariant& list, const QString& method, const Node* call,
                                     size_t firstArgument)
{
    const QString key = identifierKey(method);
    std::vector<QVariant> args = call ? arguments(*call, firstArgument) : std::vector<QVariant>{};
    if (call) {
        m_line = call->line;
    }
    const bool find = key == QLatin1String("FIND");
    const bool write = !find && key != QLatin1String("INDEXOF") && key != QLatin1String("INDEXOFNAME") &&
                       key != QLatin1String("INDEXOFOBJECT");
    Cost cost(*this);
    QVariant result;
    if (find && call && args.size() == 2) {
        qint64 at = 0;
        result = listOf(list, false).find(Functions::toText(args[0]), &at, cost);
        assign(*call->kids[firstArgument + 1], at);
        return result;
    }
    if (!listOf(list, write).call(key, args, &result, cost)) {
        fail(QStringLiteral("bilinmeyen yöntem: ") + method);
    }
    return result;
}

void Interpreter::hold(qint64 bytes)
{
    if (bytes > 0 && heldBytes() + bytes > m_limits.bytes) {
        throw Abort{QStringLiteral("betiğin bellek sınırı (%1 MB) aşıldı").arg(m_limits.bytes >> 20), m_line, true,
                    routineName()};
    }
    m_hostBytes = std::max<qint64>(0, m_hostBytes + bytes);
}

void Interpreter::holdSlot(const QVariant& before, const QVariant& after)
{
    const qint64 delta = textBytes(after) - textBytes(before);
    if (delta > 0 && heldBytes() + delta > m_limits.bytes) {
        throw Abort{QStringLiteral("betiğin bellek sınırı (%1 MB) aşıldı").arg(m_limits.bytes >> 20), m_line, true,
                    routineName()};
    }
    m_slotBytes = std::max<qint64>(0, m_slotBytes + delta);
}

qint64 Interpreter::frameBytes(const Frame& frame) const
{
    qint64 bytes = 0;
    for (auto it = frame.vars.cbegin(); it != frame.vars.cend(); ++it) {
        bytes += textBytes(it->value);
    }
    return bytes;
}

// Only the globals outlive a run.
void Interpreter::recountSlots()
{
    qint64 bytes = 0;
    for (auto it = m_globals.cbegin(); it != m_globals.cend(); ++it) {
        bytes += textBytes(it->value);
    }
    m_slotBytes = bytes;
}

QVariant Interpreter::initial(const QString& type)
{
    static const char* const integers[] = {"INTEGER", "CARDINAL", "LONGINT",  "INT64",   "BYTE",
                                           "WORD",    "SMALLINT", "SHORTINT", "LONGWORD"};
    static const char* const floats[] = {"DOUBLE", "REAL", "EXTENDED", "SINGLE", "CURRENCY"};
    static const char* const texts[] = {"STRING", "ANSISTRING", "WIDESTRING", "UNICODESTRING", "CHAR", "WIDECHAR"};
    for (const char* t : integers) {
        if (type == QLatin1String(t)) {
            return qint64(0);
        }
    }
    for (const char* t : floats) {
        if (type == QLatin1String(t)) {
            return 0.0;
        }
    }
    for (const char* t : texts) {
        if (type == QLatin1String(t)) {
            return QString();
        }
    }
    if (type == QLatin1String("BOOLEAN")) {
        return false;
    }
    return {};
}

QVariant Interpreter::convert(const QString& type, const QVariant& value)
{
    if (type.isEmpty()) {
        return value;
    }
    const QVariant kind = initial(type);
    switch (kind.typeId()) {
    case QMetaType::LongLong:
        return Functions::toInteger(value);
    case QMetaType::Double:
        return Functions::toNumber(value);
    case QMetaType::QString:
        return Functions::toText(value);
    case QMetaType::Bool:
        return Values::truthy(value);
    default:
        return value;
    }
}

void Interpreter::load(std::shared_ptr<const Program> program, QStringList* errors)
{
    m_program = std::move(program);
    m_globals.clear();
    m_frames.clear();
    m_listBytes = std::make_shared<qint64>(0); // lists of an earlier run give their bytes back to its counter
    m_slotBytes = 0;
    if (!m_program) {
        return;
    }
    for (const VarDecl& decl : m_program->globals) {
        Slot s;
        s.type = decl.type;
        s.shape = decl.shape;
        s.isConst = decl.isConst;
        m_steps = 0;
        try {
            s.value = make(decl.shape, decl.type);
            if (decl.init) {
                s.value = convertTo(decl.shape, decl.type, evaluate(*decl.init));
            }
        } catch (const Failure& e) {
            if (errors) {
                *errors << QStringLiteral("Betik satır %1: %2").arg(decl.init ? decl.init->line : 0).arg(e.message());
            }
        } catch (const Abort& a) {
            if (errors) {
                *errors << QStringLiteral("Betik satır %1: %2: %3").arg(decl.line).arg(decl.name, a.message);
            }
        }
        m_slotBytes += textBytes(s.value);
        m_globals.insert(decl.key, s);
    }
}

bool Interpreter::hasRoutine(const QString& name) const
{
    return m_program && m_program->routine(identifierKey(name));
}

bool Interpreter::global(const QString& name, QVariant* value) const
{
    const auto it = m_globals.constFind(identifierKey(name));
    if (it == m_globals.constEnd()) {
        return false;
    }
    *value = it->value;
    return true;
}

bool Interpreter::runMain(QString* error)
{
    if (!m_program || !m_program->main) {
        return true;
    }
    m_steps = 0;
    m_frames.clear();
    recountSlots();
    try {
        exec(*m_program->main);
        return true;
    } catch (const Abort& a) {
        if (error) {
            *error = a.fatal ? QStringLiteral("Betik durduruldu: ana blok, satır %1: %2").arg(a.line).arg(a.message)
                             : QStringLiteral("Betik hatası: ana blok, satır %1: %2").arg(a.line).arg(a.message);
        }
    } catch (const Failure& f) {
        if (error) {
            *error = QStringLiteral("Betik hatası: ana blok, satır %1: %2").arg(m_line).arg(f.message());
        }
    }
    m_frames.clear();
    m_nesting = 0;
    return false;
}

bool Interpreter::run(const QString& name, const std::vector<QVariant>& arguments, QVariant* result, QString* error,
                      bool* stopped)
{
    if (stopped) {
        *stopped = false;
    }
    const Routine* routine = m_program ? m_program->routine(identifierKey(name)) : nullptr;
    if (!routine) {
        if (error) {
            *error = QStringLiteral("Betik yordamı bulunamadı: ") + name;
        }
        return false;
    }
    // A nested run (a script function called from an expression an event evaluates) shares the budget.
    const bool nested = m_running > 0;
    const size_t frames = m_frames.size();
    const int nesting = m_nesting;
    const int line = m_line;
    if (!nested) {
        m_steps = 0;
        m_frames.clear();
        m_nesting = 0;
        recountSlots();
    }
    struct Running
    {
        int& count;
        ~Running() { --count; }
    } running{++m_running};
    try {
        std::vector<QVariant> args = arguments;
        args.resize(std::min(args.size(), routine->params.size()));
        const QVariant value = callRoutine(*routine, nullptr, std::move(args));
        if (result) {
            *result = value;
        }
        m_line = line;
        return true;
    } catch (const Abort& a) {
        if (error) {
            const QString where =
                a.routine == routine->name ? a.routine : routine->name + QStringLiteral(" > ") + a.routine;
            *error = a.fatal
                         ? QStringLiteral("Betik durduruldu: %1, satır %2: %3").arg(where).arg(a.line).arg(a.message)
                         : QStringLiteral("Betik hatası: %1, satır %2: %3").arg(where).arg(a.line).arg(a.message);
        }
        if (stopped) {
            *stopped = a.fatal;
        }
    } catch (const Failure& f) {
        if (error) {
            *error = QStringLiteral("Betik hatası: %1, satır %2: %3").arg(routine->name).arg(m_line).arg(f.message());
        }
    }
    m_frames.resize(std::min(m_frames.size(), frames));
    m_nesting = nesting;
    m_line = line;
    return false;
}

QVariant Interpreter::evaluate(const Node& expression)
{
    try {
        return eval(expression);
    } catch (const Abort& a) {
        throw Failure(a.message);
    }
}

// ---- statements ----

Interpreter::Flow Interpreter::execBlock(const Node& node)
{
    for (const auto& kid : node.kids) {
        const Flow flow = exec(*kid);
        if (flow != Flow::Normal) {
            return flow;
        }
    }
    return Flow::Normal;
}

Interpreter::Flow Interpreter::exec(const Node& node)
{
    Nesting nesting(*this);
    m_line = node.line;
    step();
    try {
        return execStatement(node);
    } catch (const Failure& f) {
        throw Abort{f.message(), m_line, false, routineName()};
    }
}

Interpreter::Flow Interpreter::execStatement(const Node& node)
{
    switch (node.kind) {
    case Node::Kind::Block:
        return execBlock(node);
    case Node::Kind::Assign: {
        const QVariant value = eval(*node.kids[1]);
        m_line = node.line;
        assign(*node.kids[0], value);
        return Flow::Normal;
    }
    case Node::Kind::ExprStmt: {
        const Node& target = *node.kids[0];
        if (target.kind == Node::Kind::Call) {
            eval(target);
        } else if (target.kind == Node::Kind::Name) {
            const QString key = target.key.isEmpty() ? identifierKey(target.text) : target.key;
            std::vector<QVariant> none;
            if (!m_frames.empty() && !m_frames.back().with.empty()) {
                QVariant ignored;
                if (withListCall(key, target, nullptr, &ignored)) {
                    return Flow::Normal;
                }
                const bool own = m_program && m_program->routine(key);
                if (!own && withObjectCall(target, none, &ignored)) {
                    return Flow::Normal;
                }
            }
            bool found = false;
            callNamed(key, target, none, &found);
            if (!found) {
                fail(QStringLiteral("bilinmeyen yordam: ") + target.text);
            }
        } else {
            const QVariant base = eval(*target.kids[0]);
            const QString method = identifierKey(target.text);
            m_line = node.line;
            if (isList(base)) {
                callListMethod(base, target.text, nullptr, 1);
                return Flow::Normal;
            }
            if (base.isNull() && method == QLatin1String("FREE")) {
                return Flow::Normal; // nil.Free does nothing
            }
            const QVariant object = toObject(base, target);
            QVariant ignored;
            if (!m_host || !m_host->callMethod(object.value<ObjectRef>(), target.text, {}, &ignored)) {
                fail(QStringLiteral("bilinmeyen yöntem: ") + target.text);
            }
        }
        return Flow::Normal;
    }
    case Node::Kind::If:
        if (Values::truthy(eval(*node.kids[0]))) {
            return exec(*node.kids[1]);
        }
        if (node.kids.size() > 2) {
            return exec(*node.kids[2]);
        }
        return Flow::Normal;
    case Node::Kind::While:
        while (Values::truthy(eval(*node.kids[0]))) {
            const Flow flow = exec(*node.kids[1]);
            if (flow == Flow::Break) {
                break;
            }
            if (flow == Flow::Exit) {
                return flow;
            }
            step();
        }
        return Flow::Normal;
    case Node::Kind::Repeat:
        for (;;) {
            const Flow flow = execBlock(*node.kids[0]);
            if (flow == Flow::Break) {
                break;
            }
            if (flow == Flow::Exit) {
                return flow;
            }
            if (Values::truthy(eval(*node.kids[1]))) {
                break;
            }
            step();
        }
        return Flow::Normal;
    case Node::Kind::For: {
        const qint64 from = Functions::toInteger(eval(*node.kids[0]));
        const qint64 to = Functions::toInteger(eval(*node.kids[1]));
        const bool up = node.op == Node::Op::To;
        auto variable = std::make_unique<Node>(Node::Kind::Name, node.line);
        variable->text = node.text;
        variable->key = identifierKey(node.text);
        for (qint64 i = from; up ? i <= to : i >= to;) {
            assign(*variable, QVariant(i));
            const Flow flow = exec(*node.kids[2]);
            if (flow == Flow::Break) {
                break;
            }
            if (flow == Flow::Exit) {
                return flow;
            }
            step();
            if (i == (up ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min())) {
                break;
            }
            i += up ? 1 : -1;
        }
        return Flow::Normal;
    }
    case Node::Kind::Case: {
        const QVariant selector = eval(*node.kids[0]);
        for (size_t i = 1; i < node.kids.size(); ++i) {
            const Node& arm = *node.kids[i];
            if (arm.kind != Node::Kind::CaseArm) {
                return execBlock(arm); // else part
            }
            for (const auto& label : arm.kids[0]->kids) {
                bool match = false;
                if (label->kind == Node::Kind::Binary && label->op == Node::Op::Range) {
                    match = compareValues(selector, eval(*label->kids[0])) >= 0 &&
                            compareValues(selector, eval(*label->kids[1])) <= 0;
                } else {
                    match = compareValues(selector, eval(*label)) == 0;
                }
                if (match) {
                    return exec(*arm.kids[1]);
                }
            }
        }
        return Flow::Normal;
    }
    case Node::Kind::With: {
        if (m_frames.empty()) {
            m_frames.emplace_back(); // the main block's with statements
        }
        struct Close
        {
            Interpreter& i;
            size_t depth;
            ~Close()
            {
                if (i.m_frames.empty()) {
                    return;
                }
                auto& scopes = i.m_frames.back().with;
                for (size_t k = depth; k < scopes.size(); ++k) {
                    if (!scopes[k].placed) {
                        i.m_slotBytes = std::max<qint64>(0, i.m_slotBytes - textBytes(scopes[k].value));
                    }
                }
                scopes.resize(std::min(scopes.size(), depth));
            }
        } close{*this, m_frames.back().with.size()};
        const size_t count = node.kids.size() - 1;
        for (size_t i = 0; i < count; ++i) {
            enterWith(*node.kids[i]); // "with a, b do" is "with a do with b do": b is read inside a
        }
        return exec(*node.kids[count]);
    }
    case Node::Kind::Try: {
        const size_t withDepth = m_frames.empty() ? 0 : m_frames.back().with.size();
        const size_t frames = m_frames.size();
        if (node.op == Node::Op::Except) {
            try {
                return execBlock(*node.kids[0]);
            } catch (const Abort& a) {
                if (a.fatal) {
                    throw;
                }
            } catch (const Failure&) {
            }
            m_frames.resize(frames);
            if (!m_frames.empty()) {
                m_frames.back().with.resize(withDepth);
            }
            return execBlock(*node.kids[1]);
        }
        Flow flow = Flow::Normal;
        try {
            flow = execBlock(*node.kids[0]);
        } catch (...) {
            m_frames.resize(frames);
            execBlock(*node.kids[1]);
            throw;
        }
        const Flow after = execBlock(*node.kids[1]);
        return after != Flow::Normal ? after : flow;
    }
    case Node::Kind::Exit:
        if (!node.kids.empty()) {
            const QVariant value = eval(*node.kids[0]);
            if (m_frames.empty() || !m_frames.back().routine || !m_frames.back().routine->isFunction) {
                fail(QStringLiteral("Exit değeri yalnız işlevde verilebilir"));
            }
            Slot& result = m_frames.back().vars[QStringLiteral("RESULT")];
            result.value = convertTo(result.shape, result.type, value);
        }
        return Flow::Exit;
    case Node::Kind::Break:
        return Flow::Break;
    case Node::Kind::Continue:
        return Flow::Continue;
    default:
        return Flow::Normal;
    }
}

Interpreter::Slot* Interpreter::slot(const QString& key)
{
    if (!m_frames.empty()) {
        Frame& frame = m_frames.back();
        auto it = frame.vars.find(key);
        if (it != frame.vars.end()) {
            return &it.value();
        }
        if (frame.routine && frame.routine->isFunction && key == frame.routine->key) {
            auto result = frame.vars.find(QStringLiteral("RESULT"));
            if (result != frame.vars.end()) {
                return &result.value();
            }
        }
    }
    auto it = m_globals.find(key);
    return it == m_globals.end() ? nullptr : &it.value();
}

void Interpreter::assign(const Node& target, const QVariant& value)
{
    if (isObject(value) && target.kind != Node::Kind::Name) {
        fail(QStringLiteral("nesne bir özelliğe atanamaz"));
    }
    if (value.typeId() == QMetaType::QString && value.toString().size() > kMaxText) {
        fail(QStringLiteral("metin çok uzun"));
    }
    switch (target.kind) {
    case Node::Kind::Name: {
        const QString key = target.key.isEmpty() ? identifierKey(target.text) : target.key;
        if (!m_frames.empty() && !m_frames.back().with.empty() && withMember(target, {}, nullptr, &value)) {
            return;
        }
        Slot* s = slot(key);
        if (!s) {
            fail(QStringLiteral("bilinmeyen ad: ") + target.text);
        }
        if (s->isConst) {
            fail(QStringLiteral("sabite atama yapılamaz: ") + target.text);
        }
        QVariant converted;
        try {
            converted = convertTo(s->shape, s->type, value);
        } catch (const Failure& f) {
            fail(target.text + QStringLiteral(": ") + f.message());
        }
        holdSlot(s->value, converted);
        s->value = std::move(converted);
        return;
    }
    case Node::Kind::Member: {
        if (assignInPlace(target, value)) {
            return;
        }
        const QVariant base = eval(*target.kids[0]);
        m_line = target.line;
        if (isList(base)) {
            if (!structuredMember(base, target.text, {}, nullptr, &value)) {
                fail(QStringLiteral("bilinmeyen özellik: ") + target.text);
            }
            return;
        }
        const QVariant object = toObject(base, target);
        if (!m_host->setMember(object.value<ObjectRef>(), target.text, {}, value)) {
            fail(QStringLiteral("bilinmeyen özellik: ") + target.text);
        }
        return;
    }
    case Node::Kind::Index: {
        if (assignInPlace(target, value)) {
            return;
        }
        const Node& base = *target.kids[0];
        std::vector<QVariant> index = arguments(target);
        if (base.kind == Node::Kind::Name && !m_frames.empty() && !m_frames.back().with.empty() &&
            withMember(base, index, nullptr, &value)) {
            return;
        }
        if (base.kind == Node::Kind::Member) {
            const QVariant object = toObject(eval(*base.kids[0]), base);
            if (!m_host->setMember(object.value<ObjectRef>(), base.text, index, value)) {
                fail(QStringLiteral("bilinmeyen özellik: ") + base.text);
            }
            return;
        }
        QVariant text = eval(base);
        if (!isText(text) || index.size() != 1) {
            fail(QStringLiteral("dizinlenemeyen ifade"));
        }
        QString s = text.toString();
        const qint64 i = Functions::toInteger(index[0]);
        const QString c = Functions::toText(value);
        if (i < 1 || i > s.size() || c.size() != 1) {
            fail(QStringLiteral("dizin sınır dışında"));
        }
        s[qsizetype(i - 1)] = c.at(0);
        assign(base, s);
        return;
    }
    default:
        fail(QStringLiteral("atanamayan ifade"));
    }
}

QVariant Interpreter::toObject(const QVariant& value, const Node& where)
{
    if (!isObject(value) || !m_host) {
        m_line = where.line;
        fail(QStringLiteral("nesne değil: ") + (where.kind == Node::Kind::Name ? where.text : QStringLiteral("ifade")));
    }
    return value;
}

std::vector<QVariant> Interpreter::arguments(const Node& call, size_t from)
{
    std::vector<QVariant> args;
    args.reserve(call.kids.size() - std::min(call.kids.size(), from));
    for (size_t i = from; i < call.kids.size(); ++i) {
        args.push_back(eval(*call.kids[i]));
    }
    return args;
}

// ---- expressions ----

QVariant Interpreter::eval(const Node& node)
{
    Nesting nesting(*this);
    try {
        switch (node.kind) {
        case Node::Kind::Literal:
            return node.value;
        case Node::Kind::Name:
            return evalName(node);
        case Node::Kind::Reference: {
            QVariant value;
            if (m_names && m_names->resolve(node.text, &value)) {
                return value;
            }
            if (global(node.text, &value)) {
                return value;
            }
            m_line = node.line;
            fail(QStringLiteral("bilinmeyen ad: ") + node.text);
        }
        case Node::Kind::Member:
            return evalMember(node);
        case Node::Kind::Index:
            return evalIndex(node);
        case Node::Kind::Call:
            return evalCall(node);
        case Node::Kind::Unary:
            return evalUnary(node);
        case Node::Kind::Binary:
            return evalBinary(node);
        case Node::Kind::Set:
            return evalSet(node);
        default:
            fail(QStringLiteral("ifade bekleniyordu"));
        }
    } catch (const Failure& f) {
        m_line = std::max(m_line, node.line);
        throw Abort{f.message(), node.line, false, routineName()};
    }
}

QVariant Interpreter::evalName(const Node& node)
{
    const QString key = node.key.isEmpty() ? identifierKey(node.text) : node.key;
    if (!m_frames.empty()) {
        Frame& frame = m_frames.back();
        if (!frame.with.empty()) {
            QVariant value;
            if (withMember(node, {}, &value, nullptr)) {
                return value;
            }
        }
        const auto it = frame.vars.constFind(key);
        if (it != frame.vars.constEnd()) {
            return it->value;
        }
    }
    const auto g = m_globals.constFind(key);
    if (g != m_globals.constEnd()) {
        return g->value;
    }
    QVariant value;
    if (m_program) {
        if (const Routine* routine = m_program->routine(key)) {
            return callRoutine(*routine, nullptr, {});
        }
    }
    if (constant(key, &value)) {
        return value;
    }
    if (m_names && m_names->resolve(node.text, &value)) {
        return value;
    }
    if (m_host) {
        const int id = m_host->findObject(node.text);
        if (id >= 0) {
            return QVariant::fromValue(ObjectRef{id, QString()});
        }
    }
    std::vector<QVariant> none;
    if (Functions::call(key, none, &value)) {
        return value;
    }
    m_line = node.line;
    fail(QStringLiteral("bilinmeyen ad: ") + node.text);
}

QVariant Interpreter::evalMember(const Node& node)
{
    if (isListClass(*node.kids[0]) && identifierKey(node.text) == QLatin1String("CREATE")) {
        return newList();
    }
    const Node* root = nullptr;
    const QString name = dotted(node, &root);
    if (!name.isEmpty() && m_names) {
        // alias.FIELD unless the first name is the script's own
        const QString key = root->key.isEmpty() ? identifierKey(root->text) : root->key;
        Place place;
        const bool own = (!m_frames.empty() && m_frames.back().vars.contains(key)) || m_globals.contains(key) ||
                         (!m_frames.empty() && !m_frames.back().with.empty() && locate(*root, &place));
        QVariant value;
        if (!own && m_names->resolve(name, &value)) {
            return value;
        }
    }
    const QVariant base = eval(*node.kids[0]);
    if (isRecord(base) || isList(base)) {
        QVariant value;
        m_line = node.line;
        if (!structuredMember(base, node.text, {}, &value, nullptr)) {
            fail(QStringLiteral("bilinmeyen özellik: ") + node.text);
        }
        return value;
    }
    if (!isObject(base) || !m_host) {
        m_line = node.line;
        fail(QStringLiteral("bilinmeyen ad: ") + (name.isEmpty() ? node.text : name));
    }
    QVariant value;
    if (!m_host->getMember(base.value<ObjectRef>(), node.text, {}, &value)) {
        m_line = node.line;
        fail(QStringLiteral("bilinmeyen özellik: ") + node.text);
    }
    return value;
}

QVariant Interpreter::evalIndex(const Node& node)
{
    const Node& base = *node.kids[0];
    const std::vector<QVariant> index = arguments(node);
    if (base.kind == Node::Kind::Name && !m_frames.empty() && !m_frames.back().with.empty()) {
        QVariant value;
        if (withMember(base, index, &value, nullptr)) {
            return value; // Strings[i] of a list, Lines[i] of a memo the with opened
        }
    }
    if (base.kind == Node::Kind::Member) {
        const QVariant object = eval(*base.kids[0]);
        if (isList(object)) {
            QVariant value;
            m_line = node.line;
            if (!structuredMember(object, base.text, index, &value, nullptr)) {
                fail(QStringLiteral("bilinmeyen özellik: ") + base.text);
            }
            return value;
        }
        if (isObject(object) && m_host) {
            QVariant value;
            if (!m_host->getMember(object.value<ObjectRef>(), base.text, index, &value)) {
                m_line = node.line;
                fail(QStringLiteral("bilinmeyen özellik: ") + base.text);
            }
            return value;
        }
    }
    const QVariant value = eval(base);
    if (isArray(value) || isList(value)) {
        return indexed(value, index, node);
    }
    if (index.size() == 1 && isText(value)) {
        const QString s = value.toString();
        const qint64 i = Functions::toInteger(index[0]);
        if (i < 1 || i > s.size()) {
            fail(QStringLiteral("dizin sınır dışında"));
        }
        return QString(s.at(qsizetype(i - 1)));
    }
    if (index.size() == 1 && value.typeId() == QMetaType::QVariantList) {
        const QVariantList list = value.toList();
        const qint64 i = Functions::toInteger(index[0]);
        if (i < 0 || i >= list.size()) {
            fail(QStringLiteral("dizin sınır dışında"));
        }
        return list.at(qsizetype(i));
    }
    fail(QStringLiteral("dizinlenemeyen ifade"));
}

QVariant Interpreter::copyArray(const QVariant& value, const std::vector<QVariant>& arguments)
{
    const auto* array = static_cast<const ArrayValue*>(value.constData());
    const QVariantList& items = array->items();
    const qint64 size = items.size();
    const qint64 from = arguments.size() > 1 ? std::clamp<qint64>(Functions::toInteger(arguments[1]), 0, size) : 0;
    const qint64 count =
        arguments.size() > 2 ? std::clamp<qint64>(Functions::toInteger(arguments[2]), 0, size - from) : size - from;
    ArrayValue copy;
    copy.dynamic = true;
    copy.element = array->element;
    if (count > 0) {
        QVariantList elements = items.mid(qsizetype(from), qsizetype(count));
        qint64 bytes = 0;
        for (const QVariant& element : elements) {
            bytes += kSlotBytes + textBytes(element);
        }
        checkRoom(bytes);
        charge(count / 64);
        copy.shared = std::make_shared<ArrayItems>(m_listBytes);
        copy.shared->items = std::move(elements);
        copy.shared->add(bytes);
    }
    return QVariant::fromValue(copy);
}

bool Interpreter::callIntrinsic(const QString& key, const Node& call, QVariant* result)
{
    const size_t argc = call.kids.size() - 1;
    if (key == QLatin1String("IIF")) {
        if (argc != 3) {
            fail(QStringLiteral("IIF: bağımsız değişken sayısı yanlış"));
        }
        *result = Values::truthy(eval(*call.kids[1])) ? eval(*call.kids[2]) : eval(*call.kids[3]);
        return true;
    }
    if (key == QLatin1String("INC") || key == QLatin1String("DEC")) {
        if (argc < 1 || argc > 2) {
            fail(call.kids[0]->text + QStringLiteral(": bağımsız değişken sayısı yanlış"));
        }
        const QVariant current = eval(*call.kids[1]);
        const qint64 by = argc == 2 ? Functions::toInteger(eval(*call.kids[2])) : 1;
        const Node::Op op = key == QLatin1String("INC") ? Node::Op::Add : Node::Op::Sub;
        const QVariant next = Values::isInteger(current) || current.isNull()
                                  ? integerOp(op, current.toLongLong(), by)
                                  : QVariant(op == Node::Op::Add ? Functions::toNumber(current) + double(by)
                                                                 : Functions::toNumber(current) - double(by));
        assign(*call.kids[1], next);
        *result = QVariant();
        return true;
    }
    if (key == QLatin1String("SETLENGTH")) {
        if (argc < 2) {
            fail(QStringLiteral("SetLength: bağımsız değişken sayısı yanlış"));
        }
        std::vector<qint64> sizes;
        for (size_t i = 2; i <= argc; ++i) {
            sizes.push_back(Functions::toInteger(eval(*call.kids[i])));
        }
        setLength(*call.kids[1], sizes);
        *result = QVariant();
        return true;
    }
    if ((key == QLatin1String("LENGTH") || key == QLatin1String("HIGH") || key == QLatin1String("LOW")) && argc == 1) {
        const QVariant value = eval(*call.kids[1]);
        if (isArray(value)) {
            const auto* array = static_cast<const ArrayValue*>(value.constData());
            *result = key == QLatin1String("LENGTH") ? qint64(array->items().size())
                      : key == QLatin1String("LOW")  ? array->low
                                                     : array->low + array->items().size() - 1;
            return true;
        }
        if (key == QLatin1String("LENGTH")) {
            if (isStructured(value)) {
                fail(QStringLiteral("Length: dizi ya da metin bekleniyordu"));
            }
            Functions::call(key, {value}, result);
            return true;
        }
        if (!isText(value) && !value.isNull()) {
            fail(call.kids[0]->text + QStringLiteral(": dizi ya da metin bekleniyordu"));
        }
        *result = key == QLatin1String("LOW") ? qint64(1) : qint64(value.toString().size());
        return true;
    }
    if (key == QLatin1String("COPY") && argc >= 1 && argc <= 3) {
        const std::vector<QVariant> args = arguments(call);
        m_line = call.line;
        if (isArray(args[0])) {
            *result = copyArray(args[0], args);
        } else if (!Functions::call(key, args, result)) {
            fail(QStringLiteral("desteklenmeyen işlev: ") + call.kids[0]->text);
        }
        return true;
    }
    if (key == QLatin1String("FREEANDNIL") && argc == 1) {
        const QVariant value = eval(*call.kids[1]);
        if (isList(value)) {
            Cost cost(*this);
            QVariant ignored;
            listOf(value, true).call(QStringLiteral("FREE"), {}, &ignored, cost);
        }
        assign(*call.kids[1], QVariant());
        *result = QVariant();
        return true;
    }
    if (key == QLatin1String("ASSIGNED") && argc == 1) {
        *result = !eval(*call.kids[1]).isNull();
        return true;
    }
    if (key == QLatin1String("DELETE")) {
        if (argc != 3) {
            fail(QStringLiteral("Delete: bağımsız değişken sayısı yanlış"));
        }
        QString s = Functions::toText(eval(*call.kids[1]));
        const qint64 from = Functions::toInteger(eval(*call.kids[2]));
        const qint64 count = Functions::toInteger(eval(*call.kids[3]));
        if (from >= 1 && from <= s.size() && count > 0) {
            s.remove(qsizetype(from - 1), qsizetype(std::min<qint64>(count, s.size())));
        }
        assign(*call.kids[1], s);
        *result = QVariant();
        return true;
    }
    if (key == QLatin1String("INSERT")) {
        if (argc != 3) {
            fail(QStringLiteral("Insert: bağımsız değişken sayısı yanlış"));
        }
        const QString part = Functions::toText(eval(*call.kids[1]));
        QString s = Functions::toText(eval(*call.kids[2]));
        const qint64 at = std::clamp<qint64>(Functions::toInteger(eval(*call.kids[3])), 1, s.size() + 1);
        s.insert(qsizetype(at - 1), part);
        assign(*call.kids[2], s);
        *result = QVariant();
        return true;
    }
    return false;
}

QVariant Interpreter::callNamed(const QString& key, const Node& call, std::vector<QVariant>& args, bool* found)
{
    *found = true;
    QVariant result;
    if (m_program) {
        if (const Routine* routine = m_program->routine(key)) {
            return callRoutine(*routine, call.kind == Node::Kind::Call ? &call : nullptr, std::move(args));
        }
    }
    if (m_host && m_host->callFunction(key, args, &result)) {
        return result;
    }
    if (Functions::call(key, args, &result)) {
        return result;
    }
    if (m_names && m_names->call(key, args, &result)) {
        return result;
    }
    if (isTypeCast(key) && args.size() == 1) {
        return args[0];
    }
    if ((key == QLatin1String("INTEGER") || key == QLatin1String("LONGINT") || key == QLatin1String("CARDINAL") ||
         key == QLatin1String("INT64")) &&
        args.size() == 1 && (Values::isNumeric(args[0]) || args[0].isNull() || isBool(args[0]))) {
        return args[0].isNull() ? qint64(0) : Functions::toInteger(args[0]); // Integer(sl.Objects[i]), Integer(True)
    }
    *found = false;
    return {};
}

QVariant Interpreter::evalCall(const Node& node)
{
    const Node& callee = *node.kids[0];
    m_line = node.line;
    if (callee.kind == Node::Kind::Member) {
        const QString method = identifierKey(callee.text);
        if (isListClass(*callee.kids[0]) && method == QLatin1String("CREATE") && node.kids.size() == 1) {
            return newList();
        }
        const QVariant base = eval(*callee.kids[0]);
        if (isList(base)) {
            return callListMethod(base, callee.text, &node, 1);
        }
        if (base.isNull() && method == QLatin1String("FREE") && node.kids.size() == 1) {
            return {}; // nil.Free does nothing
        }
        const QVariant object = toObject(base, *callee.kids[0]);
        std::vector<QVariant> args = arguments(node);
        QVariant result;
        m_line = node.line;
        if (!m_host->callMethod(object.value<ObjectRef>(), callee.text, args, &result)) {
            fail(QStringLiteral("bilinmeyen yöntem: ") + callee.text);
        }
        return result;
    }
    const QString key = callee.key.isEmpty() ? identifierKey(callee.text) : callee.key;
    QVariant result;
    const bool own = m_program && m_program->routine(key);
    const bool scoped = !m_frames.empty() && !m_frames.back().with.empty();
    if (scoped && withListCall(key, callee, &node, &result)) {
        return result;
    }
    if (!own && callIntrinsic(key, node, &result)) {
        return result;
    }
    if (!own && isAggregate(key) && m_names) {
        if (m_names->aggregate(key, node.raw, &result)) {
            return result;
        }
        if (key == QLatin1String("SUM") || key == QLatin1String("COUNT") || key == QLatin1String("AVG") ||
            node.kids.size() != 3) {
            fail(callee.text + QStringLiteral(": toplam işlevi burada kullanılamaz"));
        }
    }
    if (!own && (key == QLatin1String("DATE") || key == QLatin1String("TIME")) && node.kids.size() == 1 && m_names &&
        m_names->resolve(callee.text, &result)) {
        return result; // the report's print moment
    }
    std::vector<QVariant> args;
    if (!own) {
        args = arguments(node);
        m_line = node.line;
        if (scoped && withObjectCall(callee, args, &result)) {
            return result;
        }
    }
    m_line = node.line;
    bool found = false;
    result = callNamed(key, node, args, &found);
    if (!found) {
        fail(QStringLiteral("desteklenmeyen işlev: ") + callee.text);
    }
    return result;
}

QVariant Interpreter::callRoutine(const Routine& routine, const Node* call, std::vector<QVariant> arguments)
{
    if (int(m_frames.size()) >= m_limits.calls) {
        throw Abort{QStringLiteral("çok derin özyineleme"), m_line, true, routine.name};
    }
    step();
    const size_t given = call ? call->kids.size() - 1 : arguments.size();
    if (given > routine.params.size()) {
        fail(routine.name + QStringLiteral(": bağımsız değişken sayısı yanlış"));
    }
    Frame frame;
    frame.routine = &routine;
    for (size_t i = 0; i < routine.params.size(); ++i) {
        const Param& p = routine.params[i];
        QVariant value;
        if (i < given) {
            value = call ? eval(*call->kids[i + 1]) : arguments[i];
        } else if (p.defaultValue) {
            value = eval(*p.defaultValue);
        } else if (call) {
            fail(routine.name + QStringLiteral(": bağımsız değişken sayısı yanlış"));
        } else {
            value = initial(p.type); // an event handler declared with fewer arguments than it is given
        }
        Slot s;
        s.type = p.type;
        s.shape = p.shape;
        s.value = isObject(value) ? value : convertTo(p.shape, p.type, value);
        holdSlot(QVariant(), s.value);
        frame.vars.insert(p.key, s);
    }
    for (const VarDecl& decl : routine.locals) {
        Slot s;
        s.type = decl.type;
        s.shape = decl.shape;
        s.isConst = decl.isConst;
        m_line = decl.line;
        try {
            s.value = decl.init ? convertTo(decl.shape, decl.type, eval(*decl.init)) : make(decl.shape, decl.type);
        } catch (Abort& a) {
            a.routine = routine.name; // the locals belong to the routine being entered
            throw;
        }
        holdSlot(QVariant(), s.value);
        frame.vars.insert(decl.key, s);
    }
    if (routine.isFunction) {
        Slot s;
        s.type = routine.resultType;
        s.shape = routine.resultSpec;
        s.value = make(routine.resultSpec, routine.resultType);
        frame.vars.insert(QStringLiteral("RESULT"), s);
    }
    m_frames.push_back(std::move(frame));
    struct Pop
    {
        Interpreter& i;
        size_t size;
        ~Pop()
        {
            while (i.m_frames.size() > size) {
                i.m_slotBytes = std::max<qint64>(0, i.m_slotBytes - i.frameBytes(i.m_frames.back()));
                i.m_frames.pop_back();
            }
        }
    } pop{*this, m_frames.size() - 1};
    exec(*routine.body);
    Frame& done = m_frames.back();
    const QVariant result = routine.isFunction ? done.vars.value(QStringLiteral("RESULT")).value : QVariant();
    // var parameters: copy the final values back to what the caller passed
    std::vector<std::pair<const Node*, QVariant>> back;
    if (call) {
        for (size_t i = 0; i < given; ++i) {
            if (routine.params[i].byRef) {
                back.emplace_back(call->kids[i + 1].get(), done.vars.value(routine.params[i].key).value);
            }
        }
    }
    m_slotBytes = std::max<qint64>(0, m_slotBytes - frameBytes(m_frames.back()));
    m_frames.pop_back();
    for (const auto& [target, value] : back) {
        if (target->kind == Node::Kind::Name || target->kind == Node::Kind::Member ||
            target->kind == Node::Kind::Index) {
            assign(*target, value);
        }
    }
    return result;
}

QVariant Interpreter::evalSet(const Node& node)
{
    QVariantList list;
    for (const auto& kid : node.kids) {
        if (kid->kind == Node::Kind::Binary && kid->op == Node::Op::Range) {
            const qint64 from = Functions::toInteger(eval(*kid->kids[0]));
            const qint64 to = Functions::toInteger(eval(*kid->kids[1]));
            if (to - from > 255 || to < from) {
                fail(QStringLiteral("küme aralığı desteklenmiyor"));
            }
            for (qint64 i = from; i <= to; ++i) {
                list << QVariant(i);
            }
        } else {
            list << eval(*kid);
        }
    }
    return list;
}

QVariant Interpreter::evalUnary(const Node& node)
{
    const QVariant v = eval(*node.kids[0]);
    switch (node.op) {
    case Node::Op::Not:
        if (isBool(v) || v.isNull()) {
            return !Values::truthy(v);
        }
        if (Values::isInteger(v)) {
            return qint64(~v.toLongLong());
        }
        return !Values::truthy(v);
    case Node::Op::Neg:
        if (Values::isInteger(v)) {
            const qint64 x = v.toLongLong();
            return x == std::numeric_limits<qint64>::min() ? QVariant(-double(x)) : QVariant(-x);
        }
        if (v.isNull()) {
            return qint64(0);
        }
        return -Functions::toNumber(v);
    default:
        return Values::isNumeric(v) ? v : QVariant(Functions::toNumber(v));
    }
}

QVariant Interpreter::evalBinary(const Node& node)
{
    const Node::Op op = node.op;
    const QVariant a = eval(*node.kids[0]);
    if ((op == Node::Op::And || op == Node::Op::Or) && isBool(a)) {
        // short-circuit, as the designer's compiler does
        if (op == Node::Op::And && !a.toBool()) {
            return false;
        }
        if (op == Node::Op::Or && a.toBool()) {
            return true;
        }
        return Values::truthy(eval(*node.kids[1]));
    }
    if (op == Node::Op::In) {
        const QVariant set = eval(*node.kids[1]);
        if (set.typeId() == QMetaType::QVariantList) {
            for (const QVariant& item : set.toList()) {
                if (compareValues(a, item) == 0) {
                    return true;
                }
            }
            return false;
        }
        const qint64 bit = Functions::toInteger(a);
        return bit != 0 && (bits(set) & bit) == bit;
    }
    const QVariant b = eval(*node.kids[1]);
    m_line = node.line;
    switch (op) {
    case Node::Op::Add: {
        if (isText(a) || isText(b)) {
            if (a.typeId() == QMetaType::QVariantList || b.typeId() == QMetaType::QVariantList) {
                fail(QStringLiteral("küme metne eklenemez"));
            }
            const QString left = Functions::toText(a);
            const QString right = Functions::toText(b);
            if (left.size() + right.size() > kMaxText) {
                fail(QStringLiteral("metin çok uzun"));
            }
            return QString(left + right);
        }
        if (a.typeId() == QMetaType::QVariantList || b.typeId() == QMetaType::QVariantList) {
            return bits(a) | bits(b); // set union
        }
        if (a.isNull() && b.isNull()) {
            return {};
        }
        if (Values::isDate(a) != Values::isDate(b)) {
            const QDateTime dt = Values::fromDays(Functions::toNumber(a) + Functions::toNumber(b));
            if (dt.isValid()) {
                return dt;
            }
        }
        [[fallthrough]];
    }
    case Node::Op::Sub:
    case Node::Op::Mul: {
        if ((Values::isInteger(a) || a.isNull()) && (Values::isInteger(b) || b.isNull())) {
            return integerOp(op, a.toLongLong(), b.toLongLong());
        }
        if (op == Node::Op::Sub && Values::isDate(a) && !Values::isDate(b)) {
            const QDateTime dt = Values::fromDays(Functions::toNumber(a) - Functions::toNumber(b));
            if (dt.isValid()) {
                return dt;
            }
        }
        const double x = Functions::toNumber(a);
        const double y = Functions::toNumber(b);
        return op == Node::Op::Add ? x + y : op == Node::Op::Sub ? x - y : x * y;
    }
    case Node::Op::Div: {
        const double y = Functions::toNumber(b);
        if (y == 0) {
            fail(QStringLiteral("sıfıra bölme"));
        }
        return Functions::toNumber(a) / y;
    }
    case Node::Op::IntDiv:
    case Node::Op::Mod: {
        const qint64 x =
            Values::isInteger(a) ? a.toLongLong() : Functions::toInteger(std::trunc(Functions::toNumber(a)));
        const qint64 y =
            Values::isInteger(b) ? b.toLongLong() : Functions::toInteger(std::trunc(Functions::toNumber(b)));
        if (y == 0) {
            fail(QStringLiteral("sıfıra bölme"));
        }
        if (y == -1) {
            return op == Node::Op::Mod
                       ? QVariant(qint64(0))
                       : (x == std::numeric_limits<qint64>::min() ? QVariant(-double(x)) : QVariant(-x));
        }
        return op == Node::Op::Mod ? x % y : x / y;
    }
    case Node::Op::And:
    case Node::Op::Or:
    case Node::Op::Xor:
        if ((Values::isInteger(a) || a.typeId() == QMetaType::QVariantList) &&
            (Values::isInteger(b) || b.typeId() == QMetaType::QVariantList)) {
            const qint64 x = bits(a);
            const qint64 y = bits(b);
            return op == Node::Op::And ? (x & y) : op == Node::Op::Or ? (x | y) : (x ^ y);
        }
        if (op == Node::Op::And) {
            return Values::truthy(a) && Values::truthy(b);
        }
        if (op == Node::Op::Or) {
            return Values::truthy(a) || Values::truthy(b);
        }
        return Values::truthy(a) != Values::truthy(b);
    case Node::Op::Shl:
    case Node::Op::Shr: {
        const quint64 x = quint64(Functions::toInteger(a));
        const qint64 n = Functions::toInteger(b);
        if (n < 0 || n > 63) {
            return qint64(0);
        }
        return qint64(op == Node::Op::Shl ? x << n : x >> n);
    }
    case Node::Op::Eq:
        return compareValues(a, b) == 0;
    case Node::Op::Ne:
        return compareValues(a, b) != 0;
    case Node::Op::Lt:
        return compareValues(a, b) < 0;
    case Node::Op::Le:
        return compareValues(a, b) <= 0;
    case Node::Op::Gt:
        return compareValues(a, b) > 0;
    case Node::Op::Ge:
        return compareValues(a, b) >= 0;
    default:
        fail(QStringLiteral("desteklenmeyen işleç"));
    }
}

} // namespace ruduzav::script

#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

namespace ruduzav::script {

/// One node of a parsed expression or statement. A small tagged node keeps the reader and the
/// interpreter simple; text and value hold what the kind needs.
struct Node
{
    enum class Kind {
        // expressions
        Literal,   ///< value
        Name,      ///< text: identifier
        Reference, ///< text: the inside of <...>, resolved by the report (fields, variables, system values)
        Member,    ///< kids[0].text; text: member name (a quoted field name keeps its quotes)
        Index,     ///< kids[0][kids[1..]]
        Call,      ///< kids[0] callee (Name or Member), kids[1..] arguments; raw: arguments as written
        Unary,     ///< op, kids[0]
        Binary,    ///< op, kids[0], kids[1]
        Set,       ///< [a, b, c..d]: kids; a range is a Binary with op Range
        // statements
        Block,    ///< kids
        Assign,   ///< kids[0] target, kids[1] value
        ExprStmt, ///< kids[0]: a call or a name of a procedure without arguments
        If,       ///< kids[0] condition, kids[1] then, kids[2] else (optional)
        Case,     ///< kids[0] selector, then CaseArm nodes, last an optional Block (else)
        CaseArm,  ///< kids[0] Set of labels, kids[1] statement
        For,      ///< text: variable; op: To or Downto; kids[0] from, kids[1] to, kids[2] body
        While,    ///< kids[0] condition, kids[1] body
        Repeat,   ///< kids[0] Block body, kids[1] condition
        With,     ///< kids[0..n-2] objects, kids[n-1] body
        Try,      ///< kids[0] body, kids[1] handler; op: Except or Finally
        Exit,
        Break,
        Continue,
        Empty
    };
    enum class Op {
        None,
        Add,
        Sub,
        Mul,
        Div,
        IntDiv,
        Mod,
        And,
        Or,
        Xor,
        Shl,
        Shr,
        Not,
        Neg,
        Plus,
        Eq,
        Ne,
        Lt,
        Le,
        Gt,
        Ge,
        In,
        Range,
        To,
        Downto,
        Except,
        Finally
    };

    Kind kind = Kind::Empty;
    Op op = Op::None;
    int line = 0;
    QString text;
    /// Name: the upper-cased name, read once.
    QString key;
    QVariant value;
    QStringList raw;
    std::vector<std::unique_ptr<Node>> kids;

    Node(Kind k, int l) : kind(k), line(l) {}
    /// A long chain of operators, members or indexes is a tree as deep as the chain is long: it is taken
    /// apart in a loop, so no length of text can exhaust the stack here.
    ~Node()
    {
        std::vector<std::unique_ptr<Node>> pending = std::move(kids);
        while (!pending.empty()) {
            std::unique_ptr<Node> node = std::move(pending.back());
            pending.pop_back();
            for (std::unique_ptr<Node>& kid : node->kids) {
                pending.push_back(std::move(kid));
            }
            node->kids.clear();
        }
    }
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    Node* add(std::unique_ptr<Node> kid)
    {
        kids.push_back(std::move(kid));
        return kids.back().get();
    }
};

using NodePtr = std::unique_ptr<Node>;

/// A declared type beyond the simple ones: an array (static with bounds, or dynamic) or a record. Simple
/// types (Integer, String, TStringList ...) are a Simple shape with the upper-cased name.
struct TypeShape
{
    enum class Kind { Simple, Array, Record };
    Kind kind = Kind::Simple;
    /// Simple: the upper-cased type name.
    QString name;
    /// Array: dynamic ("array of T") or static with bounds evaluated when a value is made.
    bool dynamic = false;
    std::shared_ptr<const Node> low;
    std::shared_ptr<const Node> high;
    std::shared_ptr<const TypeShape> element;
    /// Record: upper-cased field names, the names as written and their types, in declaration order.
    QStringList fieldKeys;
    QStringList fieldNames;
    std::vector<std::shared_ptr<const TypeShape>> fieldTypes;
};

using TypePtr = std::shared_ptr<const TypeShape>;

/// A declared variable or constant: upper-cased key, the name as written, its declared type (upper-cased,
/// empty when untyped) and an optional initial value.
struct VarDecl
{
    QString key;
    QString name;
    QString type;
    /// Arrays and records; null for simple types.
    TypePtr shape;
    NodePtr init;
    bool isConst = false;
    int line = 0;
};

struct Param
{
    QString key;
    QString name;
    QString type;
    TypePtr shape;
    bool byRef = false;
    NodePtr defaultValue;
};

/// A procedure or function of the script unit.
struct Routine
{
    QString key;
    QString name;
    bool isFunction = false;
    QString resultType;
    TypePtr resultSpec;
    int line = 0;
    std::vector<Param> params;
    std::vector<VarDecl> locals;
    NodePtr body;
};

/// A parsed script unit. Parts that could not be read are left out and named in warnings.
struct Program
{
    std::vector<VarDecl> globals;
    /// Types the unit declares (type TKisi = record ... end;), by upper-cased name.
    QHash<QString, TypePtr> types;
    std::vector<std::shared_ptr<Routine>> routines;
    /// The main begin ... end. block; null when the unit has none or it could not be read.
    NodePtr main;
    QStringList warnings;

    /// Upper-cased names of routines left out for a syntax error (already warned about).
    QStringList skipped;
    /// Upper-cased name to routine.
    QHash<QString, const Routine*> index;

    const Routine* routine(const QString& key) const { return index.value(key); }
};

} // namespace ruduzav::script

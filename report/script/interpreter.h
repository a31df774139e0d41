#pragma once

#include "report/script/ast.h"
#include "report/script/host.h"
#include "report/script/stringlist.h"
#include "report/script/structures.h"

#include <QElapsedTimer>
#include <QHash>
#include <cstdint>
#include <memory>
#include <vector>

namespace ruduzav::script {

/// Runs a parsed script unit, and evaluates expressions, inside the sandbox: a script reaches the report
/// only through the name resolver and the object host, never files, processes, the network or the
/// environment. Every run is bounded by a step budget and a call depth; all runs of one report together by a
/// time budget (costly host work counts its real cost) and a budget of bytes the script holds.
class Interpreter
{
public:
    struct Limits
    {
        /// Statements and loop rounds one run may take.
        qint64 steps = 2000000;
        /// Nested calls of script routines.
        int calls = 64;
        /// Bytes of text the script holds at once: its variables, and what the host keeps for it
        /// (Report.Variables, Set, messages).
        qint64 bytes = 128LL * 1024 * 1024;
        /// Time all runs of one report may take together, from startReport().
        qint64 reportMs = 20000;
    };

    /// Either may be null: then fields, variables and report objects are unknown names.
    explicit Interpreter(NameResolver* names = nullptr, ObjectHost* host = nullptr);

    void setLimits(const Limits& limits) { m_limits = limits; }
    void setNames(NameResolver* names) { m_names = names; }
    /// Takes a unit and gives its globals their initial values; an initialiser that fails is reported
    /// through *error and leaves that global empty.
    void load(std::shared_ptr<const Program> program, QStringList* errors = nullptr);
    const Program* program() const { return m_program.get(); }

    /// Runs the main begin ... end. block. False with *error naming the line when it stopped on an error.
    bool runMain(QString* error);
    bool hasRoutine(const QString& name) const;
    /// Runs a procedure or function by name (Sender as the first argument for events). False with *error
    /// naming the routine and the line when it stopped; true with *stopped set when the step budget or
    /// the call depth ran out.
    bool run(const QString& name, const std::vector<QVariant>& arguments, QVariant* result, QString* error,
             bool* stopped = nullptr);
    /// A global of the unit by name (case-insensitive).
    bool global(const QString& name, QVariant* value) const;

    /// Evaluates an expression tree. Throws Failure with the reason when it cannot be evaluated.
    QVariant evaluate(const Node& expression);

    /// Starts the report's time budget; held bytes stay as they are (the host gives its own back).
    void startReport();
    /// Work the host did for the script that costs more than a step (scanning a long text): counts as that
    /// many steps, and the time budget is looked at. Only while a run is in progress.
    void charge(qint64 steps);
    /// Bytes the host keeps for the script (positive) or gives back (negative); stops the run when the byte
    /// budget would be passed. Only while a run is in progress when positive.
    void hold(qint64 bytes);
    qint64 heldBytes() const { return m_slotBytes + m_hostBytes + *m_listBytes; }
    /// Stack the deepest evaluation so far took, from the outermost nesting level (for measuring the cap).
    qint64 deepestStackBytes() const { return m_deepestStack; }
    static int maxNesting();
    /// True once the report's time budget ran out: every later run stops at its first step.
    bool outOfTime() const { return m_outOfTime; }
    static qint64 textBytes(const QVariant& value);

    /// Named constants of the dialect (True, clRed, fsBold, ftLeft, haCenter ...); key upper-cased.
    static bool constant(const QString& key, QVariant* value);

private:
    struct Slot
    {
        QVariant value;
        QString type;
        TypePtr shape;
        bool isConst = false;
    };
    class Cost;
    friend class Cost;
    /// One step from a variable into what it holds: a record's field (field >= 0) or an array's element.
    struct PathStep
    {
        int field = -1;
        qint64 index = 0;
    };
    /// Where a value is held: a variable (local, global or the function's result) or the record a with
    /// statement holds itself (a function's result), and the steps into it.
    struct Place
    {
        QString rootKey;
        int scope = -1;
        std::vector<PathStep> steps;
    };
    /// What a with statement opened: a report object, a string list, or a record (where it is held, so that
    /// its fields are read and written there).
    struct WithScope
    {
        enum class Kind { Object, List, Record };
        Kind kind = Kind::Object;
        QVariant value;
        bool placed = false;
        Place place;
    };
    /// A held value reached through a place: the value, its declared type and the byte counts of the
    /// structures around it, to be kept up to date on a write.
    struct Target
    {
        QVariant* value = nullptr;
        TypePtr shape;
        QString type;
        bool isConst = false;
        std::vector<qint64*> containers;
        /// The innermost dynamic array on the way: its elements count the change (the containers are inside it).
        ArrayItems* shared = nullptr;
    };
    struct Frame
    {
        const Routine* routine = nullptr;
        QHash<QString, Slot> vars;
        std::vector<WithScope> with;
    };
    enum class Flow { Normal, Exit, Break, Continue };
    struct Abort;
    class Nesting;

    Flow exec(const Node& node);
    Flow execStatement(const Node& node);
    Flow execBlock(const Node& node);
    QVariant eval(const Node& node);
    QVariant evalName(const Node& node);
    QVariant evalMember(const Node& node);
    QVariant evalIndex(const Node& node);
    QVariant evalCall(const Node& node);
    QVariant evalBinary(const Node& node);
    QVariant evalUnary(const Node& node);
    QVariant evalSet(const Node& node);
    QVariant callRoutine(const Routine& routine, const Node* call, std::vector<QVariant> arguments);
    QVariant callNamed(const QString& name, const Node& call, std::vector<QVariant>& arguments, bool* found);
    bool callIntrinsic(const QString& key, const Node& call, QVariant* result);
    void assign(const Node& target, const QVariant& value);
    Slot* slot(const QString& key);
    QVariant toObject(const QVariant& value, const Node& where);
    std::vector<QVariant> arguments(const Node& call, size_t from = 1);
    void step();
    void checkClock();
    void holdSlot(const QVariant& before, const QVariant& after);
    qint64 frameBytes(const Frame& frame) const;
    void recountSlots();
    [[noreturn]] void fail(const QString& message) const;
    QString routineName() const;
    static QVariant convert(const QString& type, const QVariant& value);
    static QVariant initial(const QString& type);
    /// The initial value of a declared type: arrays with their elements, records with their fields.
    QVariant make(const TypePtr& shape, const QString& type);
    QVariant convertTo(const TypePtr& shape, const QString& type, const QVariant& value);
    void checkRoom(qint64 bytes) const;
    [[noreturn]] void outOfMemory() const;
    /// Writes into an element of an array or a field of a record in place; false when target is not one.
    bool assignInPlace(const Node& target, const QVariant& value);
    QVariant indexed(const QVariant& value, const std::vector<QVariant>& index, const Node& where);
    bool structuredMember(const QVariant& base, const QString& member, const std::vector<QVariant>& index,
                          QVariant* get, const QVariant* set);
    StringList& listOf(const QVariant& value, bool write);
    QVariant newList();
    bool isListClass(const Node& node);
    void setLength(const Node& target, const std::vector<qint64>& sizes);
    /// The place an expression names (a variable, a field, an element), the with statements' records first;
    /// false when it names no held value (a report object, a list's property, a computed value).
    bool locate(const Node& expression, Place* place);
    /// Walks to a place (reach: to write there; peek: to read); fails on an index no longer inside its array.
    void reach(const Place& place, Target* target);
    const QVariant& peek(const Place& place);
    /// Writes a value to a reached place, converted to its declared type, keeping the byte counts.
    void store(const Target& target, const QVariant& value);
    void enterWith(const Node& expression);
    Place scopePlace(size_t scope) const;
    /// The innermost with scope that knows name (with index for Strings[i], Lines[i], Value['F']): reads (get)
    /// or writes (set) it there. False when none does.
    bool withMember(const Node& name, const std::vector<QVariant>& index, QVariant* get, const QVariant* set);
    /// A method of a string list a with statement opened (call: the call with its arguments, or null).
    bool withListCall(const QString& key, const Node& name, const Node* call, QVariant* result);
    /// A method of a report object a with statement opened, with the arguments already evaluated.
    bool withObjectCall(const Node& name, const std::vector<QVariant>& arguments, QVariant* result);
    QVariant callListMethod(const QVariant& list, const QString& method, const Node* call, size_t firstArgument);
    void resize(ArrayValue& array, const std::vector<qint64>& sizes, size_t level, qint64* delta);
    void unique(ArrayValue& array);
    static bool sameShape(const TypePtr& a, const TypePtr& b);
    QVariant detached(const QVariant& value, int depth);
    /// Copy(a [, from [, count]]) of an array: a new array with the elements.
    QVariant copyArray(const QVariant& array, const std::vector<QVariant>& arguments);

    NameResolver* m_names = nullptr;
    ObjectHost* m_host = nullptr;
    std::shared_ptr<const Program> m_program;
    Limits m_limits;
    QHash<QString, Slot> m_globals;
    std::vector<Frame> m_frames;
    qint64 m_steps = 0;
    QElapsedTimer m_reportClock;
    bool m_outOfTime = false;
    qint64 m_slotBytes = 0;
    qint64 m_hostBytes = 0;
    /// Bytes the string lists of this interpreter hold; a list gives its bytes back when it goes.
    std::shared_ptr<qint64> m_listBytes = std::make_shared<qint64>(0);
    std::uintptr_t m_stackTop = 0;
    qint64 m_deepestStack = 0;
    int m_nesting = 0;
    int m_line = 0;
    /// Runs in progress: a memo expression may call a script function while an event runs.
    int m_running = 0;
};

} // namespace ruduzav::script

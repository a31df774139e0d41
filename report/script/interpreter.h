#pragma once

#include "report/script/ast.h"
#include "report/script/host.h"

#include <QHash>
#include <memory>
#include <vector>

namespace ruduzav::script {

/// Runs a parsed script unit, and evaluates expressions, inside the sandbox: a script reaches the report
/// only through the name resolver and the object host, never files, processes, the network or the
/// environment. Every run is bounded by a step budget and a call depth.
class Interpreter
{
public:
    struct Limits
    {
        /// Statements and loop rounds one run may take.
        qint64 steps = 2000000;
        /// Nested calls of script routines.
        int calls = 64;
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

    /// Named constants of the dialect (True, clRed, fsBold, ftLeft, haCenter ...); key upper-cased.
    static bool constant(const QString& key, QVariant* value);

private:
    struct Slot
    {
        QVariant value;
        QString type;
        bool isConst = false;
    };
    struct Frame
    {
        const Routine* routine = nullptr;
        QHash<QString, Slot> vars;
        std::vector<QVariant> with;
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
    [[noreturn]] void fail(const QString& message) const;
    QString routineName() const;
    static QVariant convert(const QString& type, const QVariant& value);
    static QVariant initial(const QString& type);

    NameResolver* m_names = nullptr;
    ObjectHost* m_host = nullptr;
    std::shared_ptr<const Program> m_program;
    Limits m_limits;
    QHash<QString, Slot> m_globals;
    std::vector<Frame> m_frames;
    qint64 m_steps = 0;
    int m_nesting = 0;
    int m_line = 0;
    /// Runs in progress: a memo expression may call a script function while an event runs.
    int m_running = 0;
};

} // namespace ruduzav::script

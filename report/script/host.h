#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <stdexcept>
#include <vector>

namespace ruduzav::script {

/// Thrown by a name resolver or an object host to say why a known name or member has no value; the
/// message reaches the warning in place of a generic "unknown name".
class Failure : public std::runtime_error
{
public:
    explicit Failure(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

/// Where expressions find the report's names: dataset fields ("ds."F"" or "ds.F"), system values (Date,
/// Time, Page#, TotalPages# ...), template variables and the script's globals.
class NameResolver
{
public:
    virtual ~NameResolver() = default;
    /// True when name is known; *value receives its value (a null QVariant for a null field). May throw
    /// Failure when the name is known but cannot be computed.
    virtual bool resolve(const QString& name, QVariant* value) = 0;
    /// The aggregate functions (SUM, COUNT, AVG, MIN, MAX) receive their arguments as written, not
    /// evaluated: the engine evaluates them per record of the band they name. True when handled; the
    /// default knows none.
    virtual bool aggregate(const QString& function, const QStringList& arguments, QVariant* value)
    {
        Q_UNUSED(function);
        Q_UNUSED(arguments);
        Q_UNUSED(value);
        return false;
    }
    /// Functions the report adds to the library (the script's own functions). True when handled.
    virtual bool call(const QString& function, const std::vector<QVariant>& arguments, QVariant* value)
    {
        Q_UNUSED(function);
        Q_UNUSED(arguments);
        Q_UNUSED(value);
        return false;
    }
};

/// A report object as scripts see it: the host's id for it and, for a part of it (Font, Frame, Memo),
/// the dotted path of that part.
struct ObjectRef
{
    int id = -1;
    QString path;
};

/// The report side of a script: its objects, their properties and methods, and the functions that act on
/// the report (Set, Get, ShowMessage). Nothing else is reachable from a script.
class ObjectHost
{
public:
    virtual ~ObjectHost() = default;
    /// The object with that name (a view, band, page, dataset, Engine, Report); id -1 when there is none.
    virtual int findObject(const QString& name) = 0;
    /// Reads object.member (with index for Lines[i], Value['F']); false when the object has no such
    /// member. A part (Font, Frame, Memo) is returned as an ObjectRef with its path.
    virtual bool getMember(const ObjectRef& object, const QString& member, const std::vector<QVariant>& index,
                           QVariant* value) = 0;
    /// Writes object.member; false when the object has no such member. May throw Failure for bad values.
    virtual bool setMember(const ObjectRef& object, const QString& member, const std::vector<QVariant>& index,
                           const QVariant& value) = 0;
    /// Calls object.method(arguments); false when the object has no such method.
    virtual bool callMethod(const ObjectRef& object, const QString& method, const std::vector<QVariant>& arguments,
                            QVariant* result) = 0;
    /// Report functions: Set, Get, ShowMessage ...; false when the host has no such function.
    virtual bool callFunction(const QString& name, const std::vector<QVariant>& arguments, QVariant* result) = 0;
};

} // namespace ruduzav::script

Q_DECLARE_METATYPE(ruduzav::script::ObjectRef)

namespace ruduzav::script {

inline bool isObject(const QVariant& value)
{
    return value.metaType() == QMetaType::fromType<ObjectRef>();
}

} // namespace ruduzav::script

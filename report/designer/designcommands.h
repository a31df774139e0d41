#pragma once

#include "report/designer/designdocument.h"

#include <QUndoCommand>
#include <memory>
#include <optional>
#include <vector>

namespace ruduzav::report {

/// One attribute of one element, before and after a change; an empty value means "not written".
struct AttributeChange
{
    XmlElement* element = nullptr;
    QByteArray name;
    std::optional<QByteArray> before;
    std::optional<QByteArray> after;
};

/// Changes attributes of elements (moving, resizing, every property of the inspector).
class SetAttributesCommand : public QUndoCommand
{
public:
    /// Fills in each change's before value from the tree; changes that change nothing are dropped.
    SetAttributesCommand(DesignDocument& doc, std::vector<AttributeChange> changes, const QString& text,
                         QUndoCommand* parent = nullptr);
    bool isEmpty() const { return m_changes.empty(); }
    void redo() override;
    void undo() override;

private:
    DesignDocument& m_doc;
    std::vector<AttributeChange> m_changes;
    /// The elements' attributes as they were, so that undo restores their order too.
    std::vector<std::pair<XmlElement*, std::vector<std::pair<QByteArray, QByteArray>>>> m_before;
};

/// Puts elements into the tree or takes them out; the command owns the elements that are out of the tree.
class StructureCommand : public QUndoCommand
{
public:
    enum class Kind { Insert, Remove };
    struct Entry
    {
        XmlElement* parent = nullptr;
        int index = 0;
        XmlElement* element = nullptr;
        std::unique_ptr<XmlElement> held;
    };

    /// Insert: entries hold the new elements (index: position under parent). Remove: entries name the
    /// elements; the parents and positions are looked up.
    StructureCommand(DesignDocument& doc, Kind kind, std::vector<Entry> entries, const QString& text,
                     QUndoCommand* parent = nullptr);
    void redo() override;
    void undo() override;

private:
    void insertAll();
    void removeAll();

    DesignDocument& m_doc;
    Kind m_kind;
    std::vector<Entry> m_entries;
};

/// Moves elements to the end of another parent (an object dragged from one band onto another).
class ReparentCommand : public QUndoCommand
{
public:
    struct Move
    {
        XmlElement* element = nullptr;
        XmlElement* from = nullptr;
        int fromIndex = 0;
        XmlElement* to = nullptr;
    };
    /// Each move's from and fromIndex are looked up.
    ReparentCommand(DesignDocument& doc, std::vector<Move> moves, QUndoCommand* parent = nullptr);
    void redo() override;
    void undo() override;

private:
    DesignDocument& m_doc;
    std::vector<Move> m_moves;
};

} // namespace ruduzav::report

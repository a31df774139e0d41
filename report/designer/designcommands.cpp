#include "report/designer/designcommands.h"

#include <algorithm>
#include <functional>

namespace ruduzav::report {

SetAttributesCommand::SetAttributesCommand(DesignDocument& doc, std::vector<AttributeChange> changes,
                                           const QString& text, QUndoCommand* parent)
    : QUndoCommand(text, parent), m_doc(doc)
{
    for (AttributeChange& change : changes) {
        change.before = DesignDocument::rawAttribute(*change.element, change.name);
        if (change.before != change.after) {
            const bool seen =
                std::any_of(m_before.begin(), m_before.end(), [&](const auto& b) { return b.first == change.element; });
            if (!seen) {
                m_before.emplace_back(change.element, change.element->attributes);
            }
            m_changes.push_back(std::move(change));
        }
    }
}

void SetAttributesCommand::redo()
{
    for (const AttributeChange& change : m_changes) {
        m_doc.setAttribute(change.element, change.name, change.after);
    }
}

void SetAttributesCommand::undo()
{
    for (const auto& [element, attributes] : m_before) {
        m_doc.setAttributes(element, attributes);
    }
}

StructureCommand::StructureCommand(DesignDocument& doc, Kind kind, std::vector<Entry> entries, const QString& text,
                                   QUndoCommand* parent)
    : QUndoCommand(text, parent), m_doc(doc), m_kind(kind), m_entries(std::move(entries))
{
    if (m_kind == Kind::Insert) {
        for (Entry& entry : m_entries) {
            entry.element = entry.held.get();
        }
    } else {
        for (Entry& entry : m_entries) {
            entry.parent = m_doc.parentOf(entry.element);
            entry.index = m_doc.indexOf(entry.element);
        }
        // A parent and its child both removed: the child goes with its parent.
        std::vector<bool> keep(m_entries.size(), true);
        for (size_t i = 0; i < m_entries.size(); ++i) {
            if (!m_entries[i].parent) {
                keep[i] = false;
                continue;
            }
            for (XmlElement* p = m_entries[i].parent; p && keep[i]; p = m_doc.parentOf(p)) {
                for (const Entry& other : m_entries) {
                    if (p == other.element) {
                        keep[i] = false;
                    }
                }
            }
        }
        std::vector<Entry> kept;
        for (size_t i = 0; i < m_entries.size(); ++i) {
            if (keep[i]) {
                kept.push_back(std::move(m_entries[i]));
            }
        }
        m_entries = std::move(kept);
    }
    // Back to front under each parent, so that each index stays valid while elements are taken out;
    // putting them back runs front to back.
    std::stable_sort(m_entries.begin(), m_entries.end(), [](const Entry& a, const Entry& b) {
        return a.parent != b.parent ? std::less<XmlElement*>()(a.parent, b.parent) : a.index > b.index;
    });
}

void StructureCommand::insertAll()
{
    // Front to back under each parent: the reverse of the removal order.
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
        if (it->held) {
            m_doc.insertChild(it->parent, it->index, std::move(it->held));
        }
    }
}

void StructureCommand::removeAll()
{
    for (Entry& entry : m_entries) {
        if (!entry.held) {
            entry.held = m_doc.takeChild(entry.parent, m_doc.indexOf(entry.element));
        }
    }
}

void StructureCommand::redo()
{
    if (m_kind == Kind::Insert) {
        insertAll();
    } else {
        removeAll();
    }
}

void StructureCommand::undo()
{
    if (m_kind == Kind::Insert) {
        removeAll();
    } else {
        insertAll();
    }
}

ReparentCommand::ReparentCommand(DesignDocument& doc, std::vector<Move> moves, QUndoCommand* parent)
    : QUndoCommand(parent), m_doc(doc), m_moves(std::move(moves))
{
    for (Move& move : m_moves) {
        move.from = m_doc.parentOf(move.element);
        move.fromIndex = m_doc.indexOf(move.element);
    }
}

void ReparentCommand::redo()
{
    for (const Move& move : m_moves) {
        m_doc.insertChild(move.to, int(move.to->children.size()),
                          m_doc.takeChild(move.from, m_doc.indexOf(move.element)));
    }
}

void ReparentCommand::undo()
{
    // In reverse, so that each element goes back to the position it had.
    for (auto it = m_moves.rbegin(); it != m_moves.rend(); ++it) {
        m_doc.insertChild(it->from, it->fromIndex, m_doc.takeChild(it->to, m_doc.indexOf(it->element)));
    }
}

} // namespace ruduzav::report

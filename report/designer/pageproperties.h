#pragma once

#include "report/designer/designdocument.h"

#include <QWidget>

class QComboBox;
class QDoubleSpinBox;
class QUndoStack;

namespace ruduzav::report {

/// The inspector's part for a page: the paper (a named size or a size of its own), the orientation and the
/// four margins. Each change is one undoable step; the bands take the new printable width.
class PageProperties : public QWidget
{
    Q_OBJECT

public:
    PageProperties(DesignDocument& doc, QUndoStack& undo, QWidget* parent = nullptr);

    /// The page shown (nullptr: none).
    void setPage(XmlElement* page);
    XmlElement* page() const { return m_page; }
    /// Shows the page's values again.
    void reload();

    /// A paper the list offers: its Windows paper number and its portrait size (mm).
    struct Paper
    {
        int code;
        const char* name;
        double widthMm;
        double heightMm;
    };
    static const std::vector<Paper>& papers();

private:
    /// Writes the values the fields hold; refuses margins that leave no room (the fields show the page's
    /// values again).
    void apply(int paperCode);

    DesignDocument& m_doc;
    QUndoStack& m_undo;
    XmlElement* m_page = nullptr;
    bool m_loading = false;
    QComboBox* m_paper = nullptr;
    QDoubleSpinBox* m_width = nullptr;
    QDoubleSpinBox* m_height = nullptr;
    QComboBox* m_orientation = nullptr;
    QDoubleSpinBox* m_margins[4] = {};
};

} // namespace ruduzav::report

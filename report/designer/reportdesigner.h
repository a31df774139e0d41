#pragma once

#include "report/designer/designdocument.h"
#include "report/engine/datasource.h"

#include <QDialog>
#include <QPointF>
#include <QUndoStack>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QComboBox;
class QTabBar;
class QTreeWidget;

namespace ruduzav::report {

class DesignScene;
class DesignView;
class PropertyPanel;

/// The report designer: the template's pages with their bands and objects as they print, rulers, grid
/// and zoom; selecting, moving, sizing, copying and deleting objects; the object inspector; inserting
/// objects and bands; the data tree whose fields are dragged onto bands; preview again. Every change is
/// undoable. It saves only to ".fr3" files and never writes anywhere else.
class ReportDesigner : public QDialog
{
    Q_OBJECT

public:
    /// Opens the designer on a copy of the template; throws ruduzav::Error when the bytes are not a
    /// template. A template made from a parent template shows the parent's objects when parents finds it
    /// (marked as the parent's: they may change but not go), and says so above the page when it does not.
    explicit ReportDesigner(const QByteArray& templateBytes, QWidget* parent = nullptr,
                            TemplateLoader parents = TemplateLoader());
    /// A designer on a new report with one empty page.
    explicit ReportDesigner(QWidget* parent = nullptr);
    ~ReportDesigner() override;

    DesignDocument& document() const { return *m_doc; }
    DesignScene& scene() const { return *m_scene; }
    DesignView& view() const { return *m_view; }
    QUndoStack& undoStack() { return m_undo; }
    /// The template as it stands now, in the file format.
    QByteArray templateBytes() const { return m_doc->toBytes(); }
    /// Changed since it was opened or last saved.
    bool isModified() const { return !m_undo.isClean(); }

    /// The datasets the template may use: their fields fill the data tree, and "preview again" prepares
    /// the pages from them. Not owned; they must outlive the designer.
    void setDataSources(std::vector<const DataSource*> sources);
    /// What closing with unsaved changes asks (by default: that nothing was saved to a file).
    void setCloseQuestion(const QString& question) { m_closeQuestion = question; }
    /// Replaces what "preview again" does (by default: prepare from the data sources and show the preview).
    void setPreviewHandler(std::function<void(const QByteArray&)> handler) { m_previewHandler = std::move(handler); }

    /// Asks for a file name (".fr3" is added when missing) and saves; false when cancelled or failed
    /// (the error box says why).
    bool save();
    /// Writes the template to fileName, which must end in ".fr3"; a failed write leaves an existing file
    /// untouched. Throws ruduzav::Error.
    void saveTo(const QString& fileName);
    /// The name a save writes to for the name the user gave: ".fr3" added unless it is there.
    static QString fr3FileName(const QString& fileName);

    /// Shows the page with the given index (0-based) of the template.
    void showPage(int index);
    /// The inspector shows the page on the screen: its paper, orientation and margins.
    void inspectPage();

    // Inserting (each into the band of the selection, else the first band; one undoable step).
    enum class ObjectKind { Memo, RichText, Picture, Line, Shape, Barcode };
    XmlElement* insertObject(ObjectKind kind);
    /// The same at a point of a band (or of the page), in its coordinates, snapped to the grid.
    XmlElement* insertObjectAt(ObjectKind kind, XmlElement* container, QPointF local);
    XmlElement* insertBand(BandKind kind);
    XmlElement* insertPage();
    void deleteSelection();
    void copySelection();
    void paste();
    void previewAgain();

public Q_SLOTS:
    /// Closing without keeping the changes (the window's close button, Escape) asks first when there are
    /// unsaved changes.
    void reject() override;

private:
    void build();
    void updatePageTabs();
    void updateDataTree();
    void updateActions();
    bool inspectingPage() const;
    QAction* addAction(const QString& name, const QString& text, const QKeySequence& shortcut,
                       const std::function<void()>& slot);

    std::unique_ptr<DesignDocument> m_doc;
    QUndoStack m_undo;
    DesignScene* m_scene = nullptr;
    DesignView* m_view = nullptr;
    PropertyPanel* m_inspector = nullptr;
    QTreeWidget* m_dataTree = nullptr;
    QTabBar* m_pageTabs = nullptr;
    QComboBox* m_zoom = nullptr;
    std::vector<const DataSource*> m_sources;
    std::function<void(const QByteArray&)> m_previewHandler;
    TemplateLoader m_parents;
    QString m_lastFileName;
    QString m_closeQuestion;
    std::vector<QAction*> m_selectionActions;
};

} // namespace ruduzav::report

#pragma once

#include <QFont>
#include <QHeaderView>
#include <QList>
#include <QPointer>
#include <utility>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QTimer;

namespace ruduzav {

class ReportListModel;

/// Column headers of the report list with the filter row under them: one cell per column, kept under its
/// column through resizes and scrolling, and a filter drop-down button in every header section that lists
/// the column's values to pick from. Typing is applied after a short pause; changes made by the program
/// apply at once.
class FilterHeader : public QHeaderView
{
    Q_OBJECT

public:
    explicit FilterHeader(QWidget* parent = nullptr);

    /// Creates the filter cells for the model's columns.
    void setListModel(ReportListModel* model);

    static QString placeholderText();
    /// The pause after a keystroke before the filter applies.
    static constexpr int kTypingDelayMs = 200;

    QLineEdit* filterEdit(int column) const { return m_edits.value(column); }
    /// Sets a column's filter text and applies it at once; exact: the text is a value, not a pattern.
    void setFilterText(int column, const QString& text, bool exact = false);
    /// Empties every filter cell and shows all rows.
    void clearAllFilters();
    /// Applies typed text that is still waiting for its pause.
    void applyPendingFilters();
    /// True while the filter row shows "Aranacak Değeri Giriniz".
    bool isPlaceholderShown() const;

    /// Opens a column's value list under its header section; returns it (owned by the header).
    QListWidget* showDropDown(int column);
    QListWidget* dropDown() const;
    /// The drop-down button of a section, in viewport coordinates.
    QRect dropDownButtonRect(int logicalIndex) const;

    QSize sizeHint() const override;

protected:
    void updateGeometries() override;
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    QSize sectionSizeFromContents(int logicalIndex) const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeEdits();
    void updatePlaceholder();
    int editHeight() const;
    int gripWidth() const;
    QRect buttonRect(const QRect& section) const;
    /// True where a press starts resizing a section.
    bool isOnGrip(const QPoint& pos) const;
    void restoreSortBeforeClick();

    ReportListModel* m_model = nullptr;
    QList<QLineEdit*> m_edits;
    QList<bool> m_pending;
    QLabel* m_placeholder = nullptr;
    QTimer* m_typingTimer = nullptr;
    QPointer<QListWidget> m_dropDown;
    std::pair<int, Qt::SortOrder> m_sortBeforeClick{-1, Qt::AscendingOrder};
    std::pair<int, Qt::SortOrder> m_sortBeforePreviousClick{-1, Qt::AscendingOrder};
    quint64 m_lastPressAt = 0;
    bool m_restoreSort = false;
    /// The style's size of each section for its caption, and what it was measured with.
    struct CaptionSize
    {
        QString caption;
        QFont font;
        const QStyle* style = nullptr;
        bool sortIndicator = false;
        QSize size;
    };
    mutable std::vector<CaptionSize> m_captionSizes;
};

} // namespace ruduzav

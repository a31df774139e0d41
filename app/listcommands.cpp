#include "app/listcommands.h"

#include "app/listclipboard.h"
#include "app/listexport.h"
#include "app/reportlistmodel.h"
#include "common/dialogs.h"
#include "common/error.h"
#include "db/reportquery.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QClipboard>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QTableView>
#include <algorithm>

namespace ruduzav {

namespace {

QAction* addCommand(QTableView* view, const char* name, const QString& text, const QKeySequence& shortcut)
{
    auto* action = new QAction(text, view);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(shortcut);
    // Anywhere in the window: after "Bul" the focus is still in a field of the top panel.
    action->setShortcutContext(Qt::WindowShortcut);
    view->addAction(action);
    return action;
}

/// The wait cursor while a long list is read and written.
struct BusyCursor
{
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

/// Export and print take the whole result: while a search is still reading rows they wait for it.
void requireCompleteList(const QTableView& view)
{
    const auto* model = qobject_cast<const ReportListModel*>(view.model());
    if (model && model->query()->isLoading()) {
        throw Error(QStringLiteral("Arama sürüyor; satırların tamamı gelince tekrar deneyiniz!"));
    }
}

} // namespace

ListCommands::ListCommands(QTableView* view, Host host) : QObject(view), m_view(view), m_host(std::move(host))
{
    setObjectName(QStringLiteral("listCommands"));
    m_copy = addCommand(view, "actListeKopyala", QStringLiteral("Satırları &Kopyala"), QKeySequence::Copy);
    m_xlsx = addCommand(view, "actListeExcel", QStringLiteral("&Excel Dosyasına Aktar..."),
                        QKeySequence(Qt::CTRL | Qt::Key_E));
    m_csv = addCommand(view, "actListeCsv", QStringLiteral("&CSV Dosyasına Aktar..."),
                       QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
    // Not Ctrl+P: that may print the current row's report from the window.
    m_print = addCommand(view, "actListeYazdir", QStringLiteral("Listeyi &Yazdır..."),
                         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
    view->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(m_copy, &QAction::triggered, this, [this] { run([this] { copyRows(); }); });
    connect(m_xlsx, &QAction::triggered, this, [this] { run([this] { exportXlsx(); }); });
    connect(m_csv, &QAction::triggered, this, [this] { run([this] { exportCsv(); }); });
    connect(m_print, &QAction::triggered, this, [this] { run([this] { printList(); }); });
    qApp->installEventFilter(this);
}

bool ListCommands::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ShortcutOverride) {
        return QObject::eventFilter(watched, event);
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != m_view->window()) {
        return false;
    }
    // A text field takes some of the list's keys for itself (Ctrl+E moves to the end of a line on Linux):
    // the list's commands win, except that Ctrl+C in a text field copies the field's text.
    const auto* key = static_cast<QKeyEvent*>(event);
    const QKeySequence pressed(key->keyCombination());
    const bool textField = qobject_cast<QLineEdit*>(widget) || qobject_cast<QTextEdit*>(widget) ||
                           qobject_cast<QPlainTextEdit*>(widget) || qobject_cast<QAbstractSpinBox*>(widget);
    for (const QAction* action : m_view->actions()) {
        if (action->shortcutContext() != Qt::WindowShortcut || !action->isEnabled() ||
            !action->shortcuts().contains(pressed)) {
            continue;
        }
        if (textField && pressed.matches(QKeySequence::Copy) == QKeySequence::ExactMatch) {
            return false;
        }
        event->ignore();
        return true;
    }
    return false;
}

void ListCommands::run(const std::function<void()>& command)
{
    if (m_host.guard) {
        m_host.guard(command);
    } else {
        command();
    }
}

void ListCommands::copyRows()
{
    const report::ListTable table = readListTable(*m_view, ListRows::Selection);
    if (table.rows.empty()) {
        return;
    }
    QGuiApplication::clipboard()->setMimeData(listMimeData(table));
}

QString ListCommands::askFileName(const QString& caption, const QString& extension, const QString& filter) const
{
    const QString suggested = QDir::current().filePath(
        QStringLiteral("RaporListesi_") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + u'.' + extension);
    QString fileName = Dialogs::saveFileName(m_view->window(), caption, suggested, filter);
    if (!fileName.isEmpty() && QFileInfo(fileName).suffix().isEmpty()) {
        fileName += u'.' + extension;
    }
    return fileName;
}

bool ListCommands::exportXlsx()
{
    requireCompleteList(*m_view);
    const QString fileName = askFileName(QStringLiteral("Excel Dosyasına Aktar"), QStringLiteral("xlsx"),
                                         QStringLiteral("Excel Çalışma Kitabı (*.xlsx)"));
    if (fileName.isEmpty()) {
        return false;
    }
    const BusyCursor busy;
    writeListXlsx(readListTable(*m_view, ListRows::ShownOrSelection), fileName);
    return true;
}

bool ListCommands::exportCsv()
{
    requireCompleteList(*m_view);
    const QString fileName = askFileName(QStringLiteral("CSV Dosyasına Aktar"), QStringLiteral("csv"),
                                         QStringLiteral("CSV Dosyası (*.csv)"));
    if (fileName.isEmpty()) {
        return false;
    }
    const BusyCursor busy;
    writeListCsv(readListTable(*m_view, ListRows::ShownOrSelection), fileName);
    return true;
}

report::PreparedReport ListCommands::listPages() const
{
    requireCompleteList(*m_view);
    const report::ListTable table = readListTable(*m_view, ListRows::ShownOrSelection);
    report::ListPrintInfo info = m_host.printInfo ? m_host.printInfo() : report::ListPrintInfo();
    // Time fields left blank show only their mask characters.
    if (std::none_of(info.timeRange.begin(), info.timeRange.end(), [](QChar c) { return c.isDigit(); })) {
        info.timeRange.clear();
    }
    if (!info.printedAt.isValid()) {
        info.printedAt = QDateTime::currentDateTime();
    }
    // The legend counts the printed rows of each state colour.
    if (info.legend.empty()) {
        const std::pair<const ContentStyle*, QString> states[] = {
            {&cxFATURA_BEKLIYOR, QStringLiteral("Teslim bekliyor: %1")},
            {&cxFATURA_KESILDI, QStringLiteral("Teslim alındı: %1")},
        };
        for (const auto& [style, text] : states) {
            const QColor colour = style->background;
            const auto count =
                std::count_if(table.rows.begin(), table.rows.end(),
                              [&colour](const report::ListTable::Row& row) { return row.fill == colour; });
            info.legend.emplace_back(colour, text.arg(count));
        }
    }
    // A search lists one institution's reports: its name, when the rows agree on one, follows its number.
    for (size_t c = 0; c < table.columns.size() && !table.rows.empty(); ++c) {
        if (table.columns[c].caption != QStringLiteral("Kurum Adı")) {
            continue;
        }
        const QString name = table.rows.front().cells.value(qsizetype(c));
        const bool same = std::all_of(table.rows.begin(), table.rows.end(), [&](const report::ListTable::Row& row) {
            return row.cells.value(qsizetype(c)) == name;
        });
        if (same && !name.isEmpty()) {
            info.institution = info.institution.isEmpty() ? name : info.institution + QStringLiteral(" - ") + name;
        }
    }
    return report::ListPrint::build(table, info);
}

void ListCommands::printList()
{
    report::PreparedReport pages;
    {
        const BusyCursor busy;
        pages = listPages();
    }
    if (m_host.showPages) {
        m_host.showPages(std::move(pages));
    }
}

} // namespace ruduzav

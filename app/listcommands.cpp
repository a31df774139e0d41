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
#include <QClipboard>
#include <QDate>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTextEdit>
#include <algorithm>
#include <cmath>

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

/// Export and print take the whole result: while a search is still reading rows they wait for it.
void requireCompleteList(const QTableView& view)
{
    const auto* model = qobject_cast<const ReportListModel*>(view.model());
    if (model && model->query()->isLoading()) {
        throw Error(QStringLiteral("Arama sürüyor; satırların tamamı gelince tekrar deneyiniz!"));
    }
}

/// The colour a row's state prints in: the waiting rows' red as a light tint, the rest as on screen.
QColor printedFill(const QColor& screen)
{
    return screen == cxFATURA_BEKLIYOR.background ? QColor(255, 214, 214) : screen;
}

/// Column widths for paper from the values (the longest of each column, the caption at least), so a column
/// such as "Kurum Adı" is not folded onto two lines in every row; the printed list shares the page width in
/// these proportions.
void fitPrintedColumns(report::ListTable& table)
{
    QFont face(QStringLiteral("Arial"));
    face.setPointSizeF(8);
    const QFontMetricsF metrics(face);
    QFont bold = face;
    bold.setBold(true);
    const QFontMetricsF captionMetrics(bold);
    for (size_t c = 0; c < table.columns.size(); ++c) {
        const QString* longest = nullptr;
        for (const report::ListTable::Row& row : table.rows) {
            if (qsizetype(c) < row.cells.size() && (!longest || row.cells[qsizetype(c)].size() > longest->size())) {
                longest = &row.cells[qsizetype(c)];
            }
        }
        double width = captionMetrics.horizontalAdvance(table.columns[c].caption);
        if (longest) {
            width = std::max(width, metrics.horizontalAdvance(longest->left(60)));
        }
        table.columns[c].widthPx = int(std::ceil(width)) + 8;
    }
}

QString countText(qint64 count)
{
    return QLocale(QLocale::Turkish, QLocale::Turkey).toString(qlonglong(count));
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
    const ListSnapshot rows(*m_view, ListRows::Selection);
    const qint64 count = rows.rowCount();
    if (count == 0) {
        return;
    }
    QString text;
    QString html;
    auto build = [&](WorkProgress* progress) {
        const report::ListTable table = rows.read(progress);
        text = listTabText(table);
        html = listHtml(table);
    };
    // A few rows at once; many (Ctrl+A over a whole result) aside, while the window answers. Rows still
    // arriving are added on the window's thread, so a selection is then read there.
    const auto* model = qobject_cast<const ReportListModel*>(m_view->model());
    if (count < kRowsReadAtOnce || (model && model->query()->isLoading())) {
        build(nullptr);
    } else if (!runInBackground(
                   m_view->window(), {{QStringLiteral("Satırlar okunuyor..."), count}},
                   [&](WorkProgress& progress) { build(&progress); }, m_progressDelayMs)) {
        tell(QStringLiteral("Kopyalama iptal edildi"));
        return;
    }
    auto* data = new QMimeData;
    data->setText(text);
    data->setHtml(html);
    QGuiApplication::clipboard()->setMimeData(data);
    tell(QStringLiteral("%1 satır panoya kopyalandı").arg(countText(count)));
}

qsizetype ListCommands::readRowCount() const
{
    const QItemSelectionModel* selection = m_view->selectionModel();
    const qsizetype selected = selection ? selection->selectedRows().size() : 0;
    return selected > 1 ? selected : (m_view->model() ? m_view->model()->rowCount() : 0);
}

void ListCommands::tell(const QString& text) const
{
    if (m_host.reportResult) {
        m_host.reportResult(text);
    }
}

QString ListCommands::askFileName(const QString& caption, const QString& extension, const QString& filter) const
{
    const QString suggested =
        QStringLiteral("RaporListesi_") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + u'.' + extension;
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
    // Read and written on a thread of its own: the window keeps answering, with progress and a cancel.
    const ListSnapshot rows(*m_view, ListRows::ShownOrSelection);
    const qint64 count = rows.rowCount();
    if (!runInBackground(
            m_view->window(),
            {{QStringLiteral("Satırlar okunuyor..."), count}, {QStringLiteral("Excel dosyası yazılıyor..."), count}},
            [&](WorkProgress& progress) {
                const report::ListTable table = rows.read(&progress);
                progress.nextStage();
                writeListXlsx(table, fileName, &progress);
            },
            m_progressDelayMs)) {
        tell(QStringLiteral("Excel dosyasına aktarma iptal edildi"));
        return false;
    }
    tell(
        QStringLiteral("%1 satır Excel dosyasına aktarıldı: %2").arg(countText(count), QFileInfo(fileName).fileName()));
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
    const ListSnapshot rows(*m_view, ListRows::ShownOrSelection);
    const qint64 count = rows.rowCount();
    if (!runInBackground(
            m_view->window(),
            {{QStringLiteral("Satırlar okunuyor..."), count}, {QStringLiteral("CSV dosyası yazılıyor..."), count}},
            [&](WorkProgress& progress) {
                const report::ListTable table = rows.read(&progress);
                progress.nextStage();
                writeListCsv(table, fileName, &progress);
            },
            m_progressDelayMs)) {
        tell(QStringLiteral("CSV dosyasına aktarma iptal edildi"));
        return false;
    }
    tell(QStringLiteral("%1 satır CSV dosyasına aktarıldı: %2").arg(countText(count), QFileInfo(fileName).fileName()));
    return true;
}

report::PreparedReport ListCommands::listPages() const
{
    requireCompleteList(*m_view);
    return pagesOf(readListTable(*m_view, ListRows::ShownOrSelection), printInfo());
}

report::ListPrintInfo ListCommands::printInfo() const
{
    report::ListPrintInfo info = m_host.printInfo ? m_host.printInfo() : report::ListPrintInfo();
    // Time fields left blank show only their mask characters.
    if (std::none_of(info.timeRange.begin(), info.timeRange.end(), [](QChar c) { return c.isDigit(); })) {
        info.timeRange.clear();
    }
    if (!info.printedAt.isValid()) {
        info.printedAt = QDateTime::currentDateTime();
    }
    return info;
}

report::PreparedReport ListCommands::pagesOf(report::ListTable table, report::ListPrintInfo info,
                                             const report::ListPrint::PageStarted& pageStarted)
{
    fitPrintedColumns(table);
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
            info.legend.emplace_back(printedFill(colour), text.arg(count));
        }
    }
    // On paper a waiting row is a light tint of the screen's red, so its text stays easy to read.
    for (report::ListTable::Row& row : table.rows) {
        row.fill = printedFill(row.fill);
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
    return report::ListPrint::build(table, info, pageStarted);
}

void ListCommands::printList()
{
    // A long list is many pages: the clerk says so before they are built.
    const int rows = static_cast<int>(readRowCount());
    const int pagesAbout = rows / kPrintedRowsPerPage + 1;
    if (pagesAbout > kPrintPagesToAsk &&
        !Dialogs::ask(m_view->window(),
                      QStringLiteral("Liste %1 satır, yaklaşık %2 sayfa. Yazdırma önizlemesi hazırlansın mı?")
                          .arg(QLocale(QLocale::Turkish, QLocale::Turkey).toString(rows),
                               QLocale(QLocale::Turkish, QLocale::Turkey).toString(pagesAbout)))) {
        return;
    }
    requireCompleteList(*m_view);
    // Read and laid out on a thread of their own: the window keeps answering, with progress and a cancel.
    const ListSnapshot snapshot(*m_view, ListRows::ShownOrSelection);
    const report::ListPrintInfo info = printInfo();
    report::PreparedReport pages;
    if (!runInBackground(
            m_view->window(),
            {{QStringLiteral("Satırlar okunuyor..."), snapshot.rowCount()},
             {QStringLiteral("Sayfalar hazırlanıyor..."), 0}},
            [&](WorkProgress& progress) {
                report::ListTable table = snapshot.read(&progress);
                progress.nextStage();
                // The pages are counted as they are laid out; "İptal" stops the layout at the next page.
                const auto pageStarted = [&progress](int pagesDone) {
                    if (progress.cancelled()) {
                        throw WorkCancelled();
                    }
                    progress.set(pagesDone);
                };
                pages = pagesOf(std::move(table), info, pageStarted);
                if (progress.cancelled()) {
                    throw WorkCancelled();
                }
            },
            m_progressDelayMs)) {
        tell(QStringLiteral("Liste yazdırma iptal edildi"));
        return;
    }
    if (m_host.showPages) {
        m_host.showPages(std::move(pages));
    }
}

} // namespace ruduzav
